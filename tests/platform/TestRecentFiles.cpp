#include <gtest/gtest.h>

#include "TestTempDir.h"
#include "URecentFiles.h"

TEST(RecentFiles, NewestFirstWithoutRepeatsAndBounded) {
    TTestTempDir dir;
    TRegistryStore store(dir.File("registry.ini"));
    TRecentFiles recent(&store);
    recent.Add("/a.xlf");  // no key yet: nothing
    EXPECT_TRUE(recent.Files().IsEmpty());
    recent.SetRegistryKey("Software\\Harrowell\\Quillmoor\\SessionList");
    recent.SetMaxCount(3);
    for (const char* file : {"/a.xlf", "/b.xlf", "/c.xlf", "/a.xlf", "/d.xlf"}) recent.Add(file);
    EXPECT_EQ(recent.Files().Items(), (std::vector<std::string>{"/d.xlf", "/a.xlf", "/c.xlf"}));
    // Another list over the same key sees the entries, stored as File1 … FileN.
    TRecentFiles other(&store);
    other.SetRegistryKey("software/harrowell/quillmoor/SessionList");
    EXPECT_EQ(other.Files().Count(), 3);
    std::string first;
    ASSERT_TRUE(store.ReadString("Software\\Harrowell\\Quillmoor\\SessionList", "File1", first));
    EXPECT_EQ(first, "/d.xlf");
    other.Remove("/a.xlf");
    EXPECT_EQ(recent.Files().Items(), (std::vector<std::string>{"/d.xlf", "/c.xlf"}));
    recent.Clear();
    EXPECT_TRUE(other.Files().IsEmpty());
}
