#include <gtest/gtest.h>

#include "TestTempDir.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UTextFile.h"

TEST(FileUtils, PathPartsUseSlashAndTheFinalExtension) {
    const struct { const char* path; const char* dir; const char* name; const char* ext; const char* changed; } cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt", ".txt", "/a/b/c.csv"},
        {"/a.d/b/c.tar.gz", "/a.d/b/", "c.tar.gz", ".gz", "/a.d/b/c.tar.csv"},
        {"/a.d/b/noext", "/a.d/b/", "noext", "", "/a.d/b/noext.csv"},  // a dot in a folder is no extension
        {"rel/.profile", "rel/", ".profile", "", "rel/.profile.csv"},
        {"x.xls.xls", "", "x.xls.xls", ".xls", "x.xls.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFilePath(c.path), c.dir);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
        EXPECT_EQ(ChangeFileExt(c.path, ".csv"), c.changed);
    }
    EXPECT_EQ(ExtractFileDir("/a/b/c"), "/a/b");
    EXPECT_EQ(ExtractFileDir("/c"), "/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
}

TEST(FileUtils, MoveFileToNeverReplaces) {
    TTestTempDir dir;
    WriteFileBytes(dir.File("a"), "a");
    WriteFileBytes(dir.File("b"), "b");
    ForceDirectories(dir.File("sub"));
    EXPECT_EQ(MoveFileTo(dir.File("a"), dir.File("sub/a")), "");
    EXPECT_EQ(ReadFileBytes(dir.File("sub/a")), "a");
    EXPECT_FALSE(FileExists(dir.File("a")));
    EXPECT_EQ(MoveFileTo(dir.File("b"), dir.File("sub/a")), "the target exists already");
    EXPECT_EQ(ReadFileBytes(dir.File("sub/a")), "a");
    EXPECT_EQ(MoveFileTo(dir.File("gone"), dir.File("sub/gone")), "No such file or directory");
    // Another file system, when /dev/shm is one: copied, then the source removed.
    if (DirectoryExists("/dev/shm")) {
        const std::string target = "/dev/shm/" + ExtractFileName(dir.Path()) + "-moved";
        EXPECT_EQ(MoveFileTo(dir.File("b"), target), "");
        EXPECT_EQ(ReadFileBytes(target), "b");
        EXPECT_FALSE(FileExists(dir.File("b")));
        DeleteFile(target);
    }
}

TEST(FileUtils, FoldersFilesSizesAndListings) {
    TTestTempDir dir;
    const std::string deep = dir.File("x/y/z");
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_FALSE(FileExists(deep));
    WriteFileBytes(dir.File("b.XLS"), "12345");
    WriteFileBytes(dir.File("a.xls"), "");
    WriteFileBytes(dir.File("c.txt"), "");
    EXPECT_EQ(FileSize(dir.File("b.XLS")), 5u);
    EXPECT_THROW(FileSize(dir.File("none")), EFileError);
    const auto files = FindFiles(dir.Path(), "*.xls");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "a.xls");
    EXPECT_EQ(files[1], "b.XLS");
    TDateTime t = 0;
    EXPECT_TRUE(FileModifiedTime(dir.File("a.xls"), t));
    EXPECT_GT(t, EncodeDate(2020, 1, 1));
    EXPECT_FALSE(FileModifiedTime(dir.File("none"), t));
    EXPECT_TRUE(RenameFile(dir.File("c.txt"), dir.File("x/c.txt")));
    EXPECT_TRUE(DeleteFile(dir.File("x/c.txt")));
    EXPECT_FALSE(FileExists(dir.File("x/c.txt")));
}
