// The file destination and the folder container as a destination type that writes files
// puts them together: its export options, package and controller (test stand-ins of a "Txt"
// type) beside the file or folder part; made by the session object factory, saved and loaded
// with their "Fields", handing a run's writer its file, encoding and fields, each folder item
// given its own file, and the page parts filled over in-memory controls.
#include <gtest/gtest.h>

#include "../platform/TestTempDir.h"
#include "FakeControls.h"
#include "ScriptedSessionUI.h"
#include "UDestFileController.h"
#include "UDestFileView.h"
#include "UDestFolderController.h"
#include "UDestFolderView.h"
#include "UFileDestController.h"
#include "UFileDestOptions.h"
#include "UFileExportOptions.h"
#include "UFileSourceOptions.h"
#include "UFileUtils.h"
#include "UFolderContainOptions.h"
#include "UIniFile.h"
#include "UMyIniFile.h"
#include "USessionObjectFactory.h"
#include "USessionUI.h"
#include "UTextFile.h"

namespace {

class TTestCsvWriter : public TFileWriter {};

// The export of the "Txt" test type: one key of its own, the delimiter.
class TTestCsvExportOptions : public TFileExportOptions {
public:
    std::string Delimiter = ",";
    std::string DestFile;  // as handed over
    int configured = 0;
    void SetDestFile(const std::string& fileName) override { DestFile = fileName; }
    void CreateWriter() override { SetWriter(std::make_unique<TTestCsvWriter>()); }
    void ConfigWriter() override {
        ++configured;
        Writer()->SetFieldNames(TableStruct().FieldNames);
    }
    std::string GetFormatDescription() override { return "(CSV, \"" + Delimiter + "\")"; }
    std::string GetFileType() override { return fileType; }
    std::string GetFileExt() override { return "csv"; }
    void Assign(TFileExportOptions& source) override {
        Delimiter = dynamic_cast<TTestCsvExportOptions&>(source).Delimiter;
    }
    void SetItemText(const std::string& text) override { itemText = text; }
    void SaveToFile(const std::string& fileName, const std::string& section) override {
        TIniFile(fileName).WriteString(section, "Delimiter", Delimiter);
    }
    void LoadFromFile(const std::string& fileName, const std::string& section) override {
        Delimiter = TMyIniFile(fileName).ReadString(section, "Delimiter", ",");
    }
    bool SameAs(TDataConvertModel& other) override {
        return Delimiter == SameAsCast<TTestCsvExportOptions>(other).Delimiter;
    }
    std::string fileType = "csv", itemText;
};

class TTestCsvExportUIPackage : public TPartUIPackage {
public:
    void Bind(IFormControl* form) override {
        TPartUIPackage::Bind(form);
        edtDelimiter = Find<ITextControl>("edtDelimiter");
    }
    ITextControl* edtDelimiter = nullptr;
};

class TTestCsvExportController : public TFileExportController {
public:
    std::vector<std::string> told;
    void DestFileChanged(const std::string& fileName) override { told.push_back("file " + fileName); }
    void SourceChanged(TSourceOptions* source) override { told.push_back(source ? "source" : "no source"); }
    void InitUI() override {
        auto* package = PackageAs<TTestCsvExportUIPackage>();
        package->edtDelimiter->SetEvent("OnChange", [this](IControl* sender) { ViewChange(sender); });
        TFileExportController::InitUI();
    }

protected:
    void DoSaveSessionOptions() override {
        CheckedCast<TTestCsvExportOptions>(Model())->Delimiter =
            PackageAs<TTestCsvExportUIPackage>()->edtDelimiter->Text();
    }
};

class TPartsFactory : public TConvertSessionObjectFactory {
protected:
    void RegisterExtensions() override {}
    void RegisterSessionFileSettings() override {}
    void RegisterFormClasses() override {}
    void RegisterTypeClasses() override {
        RegisterDestTypeClass("Txt", "DestOptions", "FileDestOptions");
        RegisterDestTypeClass("Txt", "DestUIPackage", "FileDestUIPackage");
        RegisterDestTypeClass("Txt", "DestController", "FileDestController");
        RegisterDestTypeClass("Txt", "FileExportOptions", "TestCsvExportOptions");
        RegisterDestTypeClass("Txt", "FileExportUIPackage", "TestCsvExportUIPackage");
        RegisterDestTypeClass("Txt", "FileExportController", "TestCsvExportController");
        RegisterDestTypeClass("Txt", "DestSetContainOptions", "FolderContainOptions");
        RegisterDestTypeClass("Txt", "DestSetContainUIPackage", "FolderContainUIPackage");
        RegisterDestTypeClass("Txt", "DestSetContainController", "FolderContainController");
        TRttiUtil::RegisterClass<TTestCsvExportOptions>();
        TRttiUtil::RegisterClass<TTestCsvExportUIPackage>();
        TRttiUtil::RegisterClass<TTestCsvExportController>();
    }
};

// The factory installed for one test.
struct TFactoryScope {
    std::unique_ptr<TPartsFactory> factory = TConvertSessionObjectFactory::Create<TPartsFactory>();
    TFactoryScope() { SetConvertSessionObjectFactory(factory.get()); }
    ~TFactoryScope() { SetConvertSessionObjectFactory(nullptr); }
};

class TBookSource : public TFileSourceOptions {
public:
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void PrepareDataReader() override {}
    std::string GetSourceItemName() override { return item; }
    std::string item;
};

std::string Section(const std::string& file) {
    std::string text = ReadFileBytes(file);
    std::erase(text, '\r');
    return text;
}

}  // namespace

TEST(FileDestinationParts, TheFactoryMakesThemAndTheFieldsGoBackAndForth) {
    TTestUserHome home;
    TFactoryScope scope;
    auto made = scope.factory->NewDestOptions("Txt");
    auto* options = dynamic_cast<TFileDestOptions*>(made.get());
    ASSERT_NE(options, nullptr);
    ASSERT_NE(dynamic_cast<TTestCsvExportOptions*>(&options->ExportOptions()), nullptr);
    EXPECT_NE(dynamic_cast<TFileDateFormatMatcher*>(options->DateFormatMatcher()), nullptr);
    EXPECT_NE(dynamic_cast<TFileDestController*>(scope.factory->NewDestController("Txt").get()), nullptr);
    EXPECT_NE(dynamic_cast<TFolderContainOptions*>(scope.factory->NewDestSetContainOptions("Txt").get()), nullptr);
    EXPECT_NE(dynamic_cast<TFolderContainUIPackage*>(scope.factory->NewDestSetContainUIPackage("Txt").get()), nullptr);
    EXPECT_NE(dynamic_cast<TFolderContainController*>(scope.factory->NewDestSetContainController("Txt").get()),
              nullptr);
    auto kind = TConvertTypeOptions::CreateFromConvertType("ExcelToTxt");
    EXPECT_NE(dynamic_cast<TFileDestUIPackage*>(scope.factory->NewDestAreaUIPackage(*kind).get()), nullptr);

    options->FileOptions().DestFile = "/out/sales.csv";
    options->FileOptions().Encoding = "UTF-8";
    dynamic_cast<TTestCsvExportOptions&>(options->ExportOptions()).Delimiter = ";";
    options->RestoreField({"a", "yyyy-mm-dd", "", false});
    options->RestoreField({"b", "", "NULL", false});
    options->RestoreField({"c*d", "", "", false});
    EXPECT_EQ(options->GetTargetDescription(), "File: /out/sales.csv (CSV, \";\")");
    EXPECT_EQ(options->GetTargetName(), "sales.csv");
    const std::string file = home.Dir().File("csv.xlf");
    options->SaveToFile(file, "Load");
    EXPECT_EQ(Section(file), "[Load]\nDestFile=/out/sales.csv\nEncoding=UTF-8\nDelimiter=;\n"
                             "Fields=a**yyyy-mm-dd*|b***NULL|c%2Ad***\n");

    TFileDestOptions loaded("Txt");
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.SameAs(*options));
    EXPECT_EQ(loaded.GetFieldName(2), "c*d");
    EXPECT_EQ(dynamic_cast<TTestCsvExportOptions&>(loaded.ExportOptions()).DestFile, "/out/sales.csv");

    // A field of three parts stops the loading.
    WriteFileBytes(file, "[Load]\nDestFile=/out/a.csv\nFields=a**yyyy-mm-dd*|b**NULL\n");
    try {
        loaded.LoadFromFile(file, "Load");
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TFileDestOptions.LoadFromFile, Parse Fields Error.");
    }
    // No fields at all is no field.
    WriteFileBytes(file, "[Load]\nDataFile=/out/old.csv\nUseUnicode=1\n");
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.GetFieldCount(), 0);
    EXPECT_EQ(loaded.FileOptions().DestFile, "/out/old.csv");
    EXPECT_EQ(loaded.FileOptions().Encoding, "Unicode");
}

TEST(FileDestinationParts, ARunsWriterGetsTheFileTheEncodingAndTheFields) {
    TFactoryScope scope;
    TFileDestOptions options("Txt");
    auto& csv = dynamic_cast<TTestCsvExportOptions&>(options.ExportOptions());
    options.FileOptions().DestFile = "/out/#yyyy#.csv";
    options.FileOptions().Encoding = "UTF-8 + BOM";
    options.AddField({"NAME", "", "", false});
    options.AddField({"DAY", "", "-", false});
    options.NTo1Run = true;
    options.PrepareDataWriter();
    auto* writer = dynamic_cast<TTestCsvWriter*>(options.DataWriter());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer, csv.Writer());
    EXPECT_EQ(writer->FileNameSpec(), "/out/#yyyy#.csv");
    EXPECT_EQ(writer->Encoding(), "UTF-8 + BOM");
    EXPECT_EQ(writer->GetFieldNames().Items(), (std::vector<std::string>{"NAME", "DAY"}));
    EXPECT_EQ(csv.TableStruct().NullIfs.Values("DAY"), "-");
    EXPECT_TRUE(csv.NTo1Run);
    EXPECT_EQ(csv.DestFile, "/out/#yyyy#.csv");
    // The first item's columns become the fields of the rest of the run.
    options.RefreshAfterNTo1First(TStringList({"A", "B", "C"}));
    EXPECT_EQ(writer->GetFieldNames().Count(), 3);
    EXPECT_EQ(csv.configured, 2);
    options.FreeDataWriters();
    EXPECT_EQ(options.DataWriter(), nullptr);
    EXPECT_EQ(csv.Writer(), nullptr);
}

TEST(FileDestinationParts, EachFolderItemGetsItsFileAndTheFolderExportSettings) {
    TTestUserHome home;
    TFactoryScope scope;
    EXPECT_EQ(TDestSetContainOptions::GetSafeItemName("a/b\\c"), "a_b_c");
    TFolderContainOptions folder("Txt");
    folder.FolderOptions().DestFolder = "/out/tables";
    folder.FolderOptions().Encoding = "Unicode";
    dynamic_cast<TTestCsvExportOptions&>(folder.ExportOptions()).Delimiter = "|";
    EXPECT_EQ(folder.GetLocation(), "/out/tables");
    TFileDestOptions item("Txt");
    folder.ConfigItemDest(item, {"Sales/2020", "Sheet1"});
    EXPECT_EQ(item.FileOptions().DestFile, "/out/tables/Sales_2020.csv");
    EXPECT_EQ(item.FileOptions().Encoding, "Unicode");
    auto& itemCsv = dynamic_cast<TTestCsvExportOptions&>(item.ExportOptions());
    EXPECT_EQ(itemCsv.Delimiter, "|");
    EXPECT_EQ(itemCsv.itemText, "Sheet1");

    const std::string file = home.Dir().File("folder.xlf");
    folder.SaveToFile(file, "Load");
    EXPECT_EQ(Section(file), "[Load]\nDestFolder=/out/tables\nEncoding=Unicode\nDelimiter=|\n");
    TFolderContainOptions loaded("Txt");
    loaded.LoadFromFile(file, "Load");
    EXPECT_TRUE(loaded.SameAs(folder));
    dynamic_cast<TTestCsvExportOptions&>(loaded.ExportOptions()).Delimiter = ",";
    EXPECT_FALSE(loaded.SameAs(folder));
}

namespace {

// The page of a file destination of the "Txt" type: file edit, encoding and the delimiter.
struct TFileDestPage {
    TFactoryScope scope;
    FakeForm form;
    FakeFileEdit* file = form.Add<FakeFileEdit>("edtDataFile");
    FakeComboBox* encoding = form.Add<FakeComboBox>("cbbEncoding");
    FakeText* delimiter = form.Add<FakeText>("edtDelimiter");
    TFileDestOptions options{"Txt"};
    TFileDestUIPackage package{"Txt"};
    TFileDestController controller{"Txt"};
    int changes = 0;
    TFileDestPage() {
        encoding->SetItems({"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"});
        package.Bind(&form);
        controller.SetModel(&options);
        controller.OnChange = [this](IControl*) { ++changes; };
    }
    TTestCsvExportController& Export() { return dynamic_cast<TTestCsvExportController&>(controller.ExportController()); }
};

}  // namespace

TEST(FileDestinationParts, TheFilePageProposesItsFileFromTheSourceAndFollowsTheExport) {
    TTestUserHome home;
    TFileDestPage p;
    p.controller.Init(&p.package);
    EXPECT_EQ(ExtractFileName(p.file->Text()), "query.csv");
    p.Export().told.clear();
    p.file->SetText("/out/a.csv");
    EXPECT_EQ(p.options.FileOptions().DestFile, "/out/a.csv");
    EXPECT_EQ(p.Export().told.back(), "file /out/a.csv");
    EXPECT_GT(p.changes, 0);

    TBookSource source;
    source.item = "Sales/2020 Q1";
    p.controller.SetSourceOptions(&source);
    p.controller.SourceChanged();
    EXPECT_EQ(p.file->Text(), "/out/sales_2020 q1.csv");
    EXPECT_EQ(p.Export().told, (std::vector<std::string>{"file /out/a.csv", "file /out/sales_2020 q1.csv",
                                                         "file /out/sales_2020 q1.csv", "source"}));
    // A source file that the proposal would overwrite gets "_1".
    source.item = "book";
    source.SourceFile = "/out/book.csv";
    p.controller.SourceChanged();
    EXPECT_EQ(p.options.FileOptions().DestFile, "/out/book_1.csv");

    // The export's file type changes the file's extension.
    dynamic_cast<TTestCsvExportOptions&>(p.options.ExportOptions()).fileType = "sql loader file";
    p.delimiter->SetText(";");
    EXPECT_EQ(p.file->Text(), "/out/book_1.ctl");
    p.controller.SaveSessionOptions();
    EXPECT_EQ(dynamic_cast<TTestCsvExportOptions&>(p.options.ExportOptions()).Delimiter, ";");

    // The result in the installed viewer; a type shown by its own program opens as a document.
    std::vector<std::string> viewed;
    SetFileResultViewer([&](const std::string& f) { viewed.push_back(f); });
    p.controller.ViewResult();
    SetFileResultViewer(nullptr);
    EXPECT_EQ(viewed, std::vector<std::string>{"/out/book_1.ctl"});
    TScriptedSessionUI ui;
    SetSessionUI(&ui);
    TFileDestController excel("Excel", std::make_unique<TFileExportController>());
    excel.SetModel(&p.options);
    excel.ViewResult();
    SetSessionUI(nullptr);
    EXPECT_EQ(ui.Opened, std::vector<std::string>{"/out/book_1.ctl"});
}

TEST(FileDestinationParts, LoadedQuietlyAndRefusingAWrongPackage) {
    TTestUserHome home;
    TFileDestPage p;
    p.controller.Init(&p.package);
    p.changes = 0;
    p.options.FileOptions().DestFile = "/data/x.csv";
    p.options.FileOptions().Encoding = "UTF-8";
    p.controller.LoadSessionOptions();
    EXPECT_EQ(p.file->Text(), "/data/x.csv");
    EXPECT_EQ(p.encoding->Text(), "UTF-8");
    EXPECT_EQ(p.changes, 0);

    TFileDestController other("Txt");
    TPartUIPackage plain;
    other.SetModel(&p.options);
    try {
        other.Init(&plain);
        ADD_FAILURE() << "initialised";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cast Error: TPartUIPackage to TFileDestUIPackage, Real type: TPartUIPackage");
    }

    // The folder container's page: folder, encoding and the export's part.
    FakeForm form;
    auto* folder = form.Add<FakeText>("edtDataFolder");
    auto* encoding = form.Add<FakeComboBox>("cbbEncoding");
    encoding->SetItems({"ANSI", "UTF-8"});
    auto* delimiter = form.Add<FakeText>("edtDelimiter");
    TFolderContainOptions options("Txt");
    TFolderContainUIPackage package("Txt");
    TFolderContainController controller("Txt");
    package.Bind(&form);
    controller.SetModel(&options);
    int changes = 0;
    controller.OnChange = [&](IControl*) { ++changes; };
    controller.Init(&package);
    options.FolderOptions().DestFolder = "/data/out";
    options.FolderOptions().Encoding = "UTF-8";
    controller.LoadSessionOptions();
    EXPECT_EQ(folder->Text(), "/data/out");
    EXPECT_EQ(changes, 0);
    delimiter->SetText("\t");
    EXPECT_EQ(changes, 1);
    folder->SetText("/data/other");
    controller.SaveSessionOptions();
    EXPECT_EQ(options.FolderOptions().DestFolder, "/data/other");
    EXPECT_EQ(dynamic_cast<TTestCsvExportOptions&>(options.ExportOptions()).Delimiter, "\t");
    TBookSource source;
    controller.SourceChanged(&source);
    EXPECT_EQ(dynamic_cast<TTestCsvExportController&>(controller.ExportController()).told.back(), "source");
}
