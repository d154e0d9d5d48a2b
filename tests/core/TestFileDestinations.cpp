// The file and folder destinations' own parts over in-memory controls: their session keys
// with the older fall-backs, the file name following the file type and the source item, the
// check of the output file, and the controllers' load and save.
#include <gtest/gtest.h>

#include <fstream>

#include "../platform/TestTempDir.h"
#include "FakeControls.h"
#include "UDestFileController.h"
#include "UDestFileOptions.h"
#include "UDestFileView.h"
#include "UDestFolderController.h"
#include "UDestFolderOptions.h"
#include "UDestFolderView.h"
#include "UFileUtils.h"
#include "UTextFile.h"

namespace {

const std::vector<std::string> kEncodings = {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"};

// A page with the encoding box and, unless told otherwise, the file edit.
struct TFilePage {
    FakeForm form;
    FakeFileEdit* edit = nullptr;
    FakeComboBox* encoding = nullptr;
    TDestFileUIPackage package;
    explicit TFilePage(bool withEdit = true) {
        if (withEdit) edit = form.Add<FakeFileEdit>("edtDataFile");
        encoding = form.Add<FakeComboBox>("cbbEncoding");
        encoding->SetItems(kEncodings);
        package.Bind(&form);
    }
};

}  // namespace

TEST(FileDestinations, OptionsReadTheirKeysAndTheOlderOnes) {
    TTestUserHome home;
    const struct {
        const char* section;
        const char* file;
        const char* folder;
        const char* encoding;
    } cases[] = {
        {"DestFile=/o/a.csv\nDestFolder=/o\nEncoding=UTF-8\n", "/o/a.csv", "/o", "UTF-8"},
        {"DataFile=/o/b.csv\nDataFolder=/p\nUseUnicode=1\n", "/o/b.csv", "/p", "Unicode"},
        {"DataFile=/o/c.csv\nUseUnicode=0\n", "/o/c.csv", "", "ANSI"},
        {"", "", "", "ANSI"},  // nothing at all: the default encoding
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const std::string file = home.Dir().File("case.xlf");
        WriteFileBytes(file, std::string("[Load]\n") + c.section);
        TDestFileOptions fileOptions;
        fileOptions.LoadFromFile(file, "Load");
        EXPECT_EQ(fileOptions.DestFile, c.file);
        EXPECT_EQ(fileOptions.Encoding, c.encoding);
        TDestFolderOptions folderOptions;
        folderOptions.LoadFromFile(file, "Load");
        EXPECT_EQ(folderOptions.DestFolder, c.folder);
        EXPECT_EQ(folderOptions.Encoding, c.encoding);
    }
    TDestFileOptions a, b;
    a.DestFile = "/o/a.csv";
    a.Encoding = "UTF-8";
    const std::string saved = home.Dir().File("saved.xlf");
    a.SaveToFile(saved, "Load");
    EXPECT_EQ(ReadFileBytes(saved), "[Load]\r\nDestFile=/o/a.csv\r\nEncoding=UTF-8\r\n");
    b.LoadFromFile(saved, "Load");
    EXPECT_TRUE(a.SameAs(b));
    EXPECT_EQ(TDestFolderOptions().DestFolder, home.Dir().File("home") + "/Documents/export_tables");
}

TEST(FileDestinations, TheFileNameFollowsTheTypeAndTheItem) {
    const struct {
        const char* before;
        const char* type;
        const char* after;
        const char* filter;
    } types[] = {
        {"out.txt", "sql loader file", "out.ctl", "Control file (*.ctl)|*.ctl"},
        {"/o/out.txt", "XLSX (Excel 2007)", "/o/out.xlsx", "Excel 2007 file (*.xlsx)|*.xlsx"},
        {"/o/out.csv", "Json", "/o/out.json", ""},            // any other type is its own extension
        {"/data/v1.2/out", "csv", "/data/v1.2/out", "CSV file (*.csv)|*.csv"},  // a dot of the folder
        {"", "tsv", "", "TSV file (*.tsv)|*.tsv"},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.before + std::string(" ") + t.type);
        TFilePage page;
        TDestFileView view(page.package);
        view.SetFileName(t.before);
        view.SetFileType(t.type);
        EXPECT_EQ(view.GetFileName(), t.after);
        EXPECT_EQ(page.edit->filter, t.filter);
    }
    TTestUserHome home;
    TFilePage page;
    TDestFileView view(page.package);
    view.SetFileType("csv");
    view.SetFileName("/out/a.csv");
    view.ProposeFileName("Sales/2020 Q1");
    EXPECT_EQ(view.GetFileName(), "/out/sales_2020 q1.csv");
    view.SetFileName("");
    view.ProposeFileName("\"A*B|C\\\\D\"");
    EXPECT_EQ(view.GetFileName(), home.Dir().File("home") + "/Documents/a_b_c__d.csv");
}

TEST(FileDestinations, TheOutputFileMustBeNamedAndCreatable) {
    TTestTempDir dir;
    {
        TFilePage page(false);
        EXPECT_TRUE(TDestFileView(page.package).Validate()) << "a page without a file edit";
    }
    TFilePage page;
    TDestFileView view(page.package);
    EXPECT_FALSE(view.Validate());
    EXPECT_EQ(page.form.messages.back(), "Please input data file name.");
    EXPECT_EQ(page.edit->focusCount, 1);
    const std::string existing = dir.File("old.csv");
    WriteFileBytes(existing, "kept");
    view.SetFileName(existing);
    EXPECT_TRUE(view.Validate());
    EXPECT_EQ(ReadFileBytes(existing), "kept");
    view.SetFileName(dir.File("no/such/folder/new.csv"));
    EXPECT_FALSE(view.Validate());
    EXPECT_EQ(page.form.messages.back().rfind("Can not create data file \"" + dir.File("no/such/folder/new.csv") + "\" : ", 0), 0u)
        << page.form.messages.back();
    // A file that can be made passes, and the check leaves nothing behind.
    view.SetFileName(dir.File("new.csv"));
    EXPECT_TRUE(view.Validate());
    EXPECT_FALSE(FileExists(dir.File("new.csv")));
}

TEST(FileDestinations, ControllersFillTheirPartsQuietlyAndSaveThemBack) {
    TTestUserHome home;
    TFilePage page;
    TDestFileOptions fileOptions;
    TDestFileController file;
    int changes = 0;
    file.OnChange = [&](IControl*) { ++changes; };
    file.SetModel(&fileOptions);
    page.edit->SetText("/o/start.csv");
    file.Init(&page.package);
    EXPECT_EQ(fileOptions.DestFile, "/o/start.csv") << "an empty model takes the page's file";
    fileOptions.DestFile = "/o/loaded.txt";
    fileOptions.Encoding = "UTF-8 + BOM";
    file.LoadSessionOptions();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(page.edit->Text(), "/o/loaded.txt");
    EXPECT_EQ(page.encoding->Text(), "UTF-8 + BOM");
    page.encoding->Pick(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(fileOptions.Encoding, "UTF-8");
    file.SetFileType("html");
    file.SaveSessionOptions();
    EXPECT_EQ(fileOptions.DestFile, "/o/loaded.html");

    FakeForm form;
    auto* folderEdit = form.Add<FakeText>("edtDataFolder");
    form.Add<FakeComboBox>("cbbEncoding")->SetItems(kEncodings);
    TDestFolderUIPackage folderPackage;
    folderPackage.Bind(&form);
    TDestFolderOptions folderOptions;
    TDestFolderController folder;
    folder.SetModel(&folderOptions);
    folder.Init(&folderPackage);
    EXPECT_TRUE(DirectoryExists(home.Dir().File("home") + "/Documents/export_tables"));
    folderOptions.DestFolder = "/o/tables";
    folderOptions.Encoding = "Unicode";
    folder.LoadSessionOptions();
    EXPECT_EQ(folderEdit->Text(), "/o/tables");
    folderEdit->SetText("/o/other");
    folder.SaveSessionOptions();
    EXPECT_EQ(folderOptions.DestFolder, "/o/other");
    EXPECT_EQ(folderOptions.Encoding, "Unicode");

    TPartUIPackage plain;
    TDestFileController wrong;
    wrong.SetModel(&fileOptions);
    try {
        wrong.Init(&plain);
        ADD_FAILURE() << "a plain package was taken";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cast Error: TPartUIPackage to TDestFileUIPackage, Real type: TPartUIPackage");
    }
}
