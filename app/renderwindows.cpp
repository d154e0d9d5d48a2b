// renderwindows — developer tool: renders every window, dialog and wizard page of the program
// with sample data into PNG files, offscreen, so that the whole interface can be looked at
// without a display. Usage: renderwindows OUTPUT_FOLDER
#include <stdlib.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "UAboutBox.h"
#include "UAppWiring.h"
#include "UWindowWiring.h"
#include "UBatchFileWindow.h"
#include "UConvertWizard.h"
#include "UCreateTableDlg.h"
#include "UEditGrid.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDrvConnection.h"
#include "UExceptionReportDlg.h"
#include "UFileEdit.h"
#include "UFileSourceOptions.h"
#include "UFileViewerForm.h"
#include "ULog.h"
#include "ULogonBatchFileCreator.h"
#include "ULogonWindow.h"
#include "UMainDialogs.h"
#include "UDBObjectView.h"
#include "UMainForm.h"
#include "UNotifyUpdateDlg.h"
#include "UOfficeVersionSolution.h"
#include "UPanDBGrid.h"
#include "UQtForm.h"
#include "UQtProgram.h"
#include "UQuillmoor.h"
#include "USessionSaveDlg.h"
#include "USessionSaveWindow.h"
#include "USqlForm.h"
#include "USqlMessageForm.h"
#include "UStartTaskDlg.h"
#include "UDestTableView.h"
#include "UTableDestController.h"
#include "UTableCreator.h"
#include "UTableDestOptions.h"
#include "UTableFieldMapController.h"
#include "UTextFile.h"
#include "UStrUtils.h"
#include "UTextViewerForm.h"
#include "UUpdateCheck.h"
#include "UUserDialogs.h"
#include "UViewDataForm.h"
#include "UWebBrowserForm.h"

namespace {

std::string gFolder;

void Save(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    const std::string file = gFolder + "/" + name + ".png";
    if (!widget.grab().save(QString::fromStdString(file))) std::fprintf(stderr, "renderwindows: cannot write %s\n", file.c_str());
    std::printf("%s\n", file.c_str());
    widget.hide();
}

template <class T>
T* Find(QWidget* parent, const char* name) {
    return parent->findChild<T*>(name);
}

void SetText(QWidget* parent, const char* name, const char* text) {
    if (auto* edit = Find<TFileEdit>(parent, name)) edit->Edit()->setText(text);
    else if (auto* line = Find<QLineEdit>(parent, name)) line->setText(text);
    else if (auto* label = Find<QLabel>(parent, name)) label->setText(text);
    else if (auto* memo = Find<QPlainTextEdit>(parent, name)) memo->setPlainText(text);
}

void FillTable(QTableWidget* table, const QStringList& header, const QList<QStringList>& rows) {
    if (!table) return;
    table->setColumnCount(int(header.size()));
    table->setHorizontalHeaderLabels(header);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    table->resizeColumnsToContents();
}

void RenderMainWindow() {
    TMainForm main(nullptr);
    main.EnableDBActions();
    Save(main, "main_window");
}

void RenderLogon() {
    auto form = NewQtLogonWindow("TDBFLogonForm");
    auto* window = dynamic_cast<TQtForm&>(*form).Root();
    auto* formats = Find<QComboBox>(window, "cbbDBFFormat");
    formats->addItems({"Auto", "dBaseIII", "dBaseIV", "dBaseV", "dBaseVII", "FoxPro2", "VisualFoxPro"});
    formats->setCurrentText("VisualFoxPro");
    Find<QComboBox>(window, "cbbRecentDatabases")->addItem("/home/user/tables");
    SetText(window, "edtDbfPath", "/home/user/tables");
    SetText(window, "edtUsername", "clerk");
    window->setWindowTitle("Logon - Quillmoor");
    Save(*window, "logon_form");
}

void RenderDialogs() {
    TMainForm main(nullptr);
    TStartTaskDlg start(main);
    Save(start, "start_dialog");
    TAboutBoxDialog about;
    about.ProductName = "Quillmoor";
    about.Copyright = CopyrightNotice(std::time(nullptr));
    TAboutBox box;
    about.Fill(box);
    Save(box, "about_box");
    TLoadOptionDlg options;
    Save(options, "options_dialog");
    TSelectSourceFileTypeDlg select;
    select.HideFormat();
    Save(select, "select_convert_type");
    TDBInfoDlg info;
    Save(info, "database_information");
    TSessionSaveDlg saveState;
    saveState.FileNameEdit = "/home/user/Documents/Quillmoor/orders.xlf";
    saveState.Description = "Save Session (From File: orders.xlsx Sheet Orders,  To Table: [orders])";
    TSessionSaveWindow save(saveState);
    Save(save, "save_session");
    TLogonBatchFileCreateDlg batchState;
    batchState.SetSessionFile("/home/user/Documents/Quillmoor/orders.xlf");
    batchState.DestDBTypeLabel = "DBF (Target DB)";
    batchState.DestDBOptionLabel = " dbf_username=\"\" dbf_password=\"******\" dbf_database=\"/home/user/tables\"";
    TBatchFileWindow batch(batchState);
    Save(batch, "create_batch_file");
}

// The update check's window in both forms, the exception report (plain, and with the driver
// advice of a machine that has one) and the reply page's window.
void RenderServiceDialogs() {
    TNotifyUpdateDlg available;
    available.ShowUpdateAvailable("0.2", "https://example.org/quillmoor/");
    Save(available, "update_available");
    TNotifyUpdateDlg latest;
    latest.setWindowTitle("Check Update");
    latest.ShowLatestVersion(TUpdateCheck::ReadCurrentVersion(),
                             "https://example.org/quillmoor/update_news.php?product=Quillmoor");
    Save(latest, "update_latest");

    TMainForm main(nullptr);
    main.EnableDBActions();
    main.show();
    QApplication::processEvents();
    const std::string shot = gFolder + "/screenshot.jpg";
    CaptureWidgetToJpeg(&main, shot);
    main.hide();
    TLog::GlobalLogger().Debug("TGridDataConverter.Init DataReader.Open /home/user/books/orders.xlsx");
    TLog::GlobalLogger().Error("Table \"orders\" is in use by another program");
    TExceptionReportDlg report;
    report.SetMessage("Table \"orders\" is in use by another program: /home/user/tables/orders.dbf");
    report.SetScreenshot(shot);
    report.FillDialog();
    Save(report, "exception_report");

    TExceptionReport::SetAdviser(DriverAdviser({"x64", "x86", "x64", "v16.0.4266 build 1001"}));
    TExceptionReportDlg advised;
    advised.SetMessage("Cannot open C:\\data\\stock.accdb");
    advised.SetScreenshot("");
    advised.FillDialog();
    Save(advised, "exception_report_advice");
    TExceptionReport::SetAdviser(nullptr);

    TWebBrowserForm browser;
    browser.LoadHtml("<html><body><h2>Known problem</h2><p>The table is opened by another program. Close it and "
                     "run the session again.</p><p>See <a href=\"https://example.org/faq\">the questions</a>.</p>"
                     "</body></html>");
    Save(browser, "web_browser");
}

// Message boxes would wait for a click that never comes offscreen: they are printed instead.
class TPrintedDialogs : public IUserDialogs {
public:
    void ShowMessage(const std::string& text) override { std::fprintf(stderr, "renderwindows: message: %s\n", text.c_str()); }
    void ShowError(const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "renderwindows: %s: %s\n", title.c_str(), text.c_str());
    }
    bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
    bool Confirm(const std::string&) override { return false; }
    bool ConfirmOkCancel(const std::string&) override { return false; }
    bool OpenFileName(const std::string&, const std::string&, std::string&) override { return false; }
    bool SaveFileName(const std::string&, const std::string&, std::string&) override { return false; }
    bool ChooseFolder(std::string&) override { return false; }
    bool OpenUrl(const std::string&) override { return false; }
    void SetClipboardText(const std::string&) override {}
    std::time_t Now() override { return std::time(nullptr); }
};

// Two sample workbooks in a folder of the output, for the source pages to read.
std::string MakeSampleBooks() {
    const std::string folder = gFolder + "/sample-books";
    std::filesystem::create_directories(folder);
    for (const char* name : {"2024-01.xlsx", "2024-02.xlsx"})
        std::filesystem::copy_file(QUILLMOOR_SAMPLE_BOOK, folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    return folder;
}

// The destination pages are filled by hand; the summary shows what a table page would have
// chosen: the sheet's first columns onto fields of the same names.
void ChooseSampleDestination(TConvertWizard& wizard) {
    TSourceOptions& source = wizard.Session().SourceSetOptions().SourceOptions();
    TDestOptions& dest = wizard.Session().DestSetOptions().DestOptions();
    source.MapColumns = true;
    source.ClearSelection();
    dest.ClearFields();
    for (int i = 0; i < std::min(6, source.OriginColumnCount()); ++i) {
        source.SelectColumn(i, source.ColumnNames[i]);
        dest.RestoreField({UpperCase(source.ColumnNames[i]), "", "", false});
    }
    wizard.ViewConfiguration().PreviewController().LoadSessionOptions();
    wizard.SummaryPage().ShowSession(wizard.Session());
}

// Every page of both wizards: the source pages through their controllers over sample
// workbooks, the other pages filled with sample data.
// The field map's first column as the page shows it: a check box per row, no text.
void ShowIncludeAsChecks(QTableWidget* table) {
    if (!table) return;
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        table->setItem(row, 0, item);
    }
}

void RenderWizard(const char* convertType, const char* store, const char* prefix) {
    auto options = TConvertTypeOptions::CreateFromConvertType(convertType);
    options->SourceStoreType = store;
    std::unique_ptr<TConvertWizard> wizard;
    const std::string books = MakeSampleBooks();
    if (options->Is1To1()) {
        auto one = TConvertWizard::Create<T1To1Wizard>(*options);
        one->ViewConfiguration().SourceSetController().SetFileName(books + "/2024-01.xlsx");
        if (one->UrlPage()) {
            one->UrlPage()->SetUrl("https://example.org/reports/2024-01.xlsx");
            one->UrlPage()->SetSaveToFile("/home/user/.config/Quillmoor/2024-01.xlsx");
        }
        wizard = std::move(one);
    } else {
        auto set = TConvertWizard::Create<TNTo1Wizard>(*options);
        QWidget* page = set->SetPage().Window();
        Find<TFileEdit>(page, "edtDataFolder")->Edit()->setText(QString::fromStdString(books));
        Find<QComboBox>(page, "cbbFilter")->setCurrentText("*.xlsx");
        Find<QPushButton>(page, "btnPreview")->click();
        set->ViewConfiguration().SourceSetController().CommitSetChoice();
        set->Session().SourceSetOptions().SelectItem(0);
        wizard = std::move(set);
    }
    ChooseSampleDestination(*wizard);
    for (const auto& page : wizard->Pages()) {
        QWidget* w = page->Window();
        if (auto* table = Find<QComboBox>(w, "cbbDestTable")) table->addItems({"orders", "customers"});
        FillTable(Find<QTableWidget>(w, "grdFields"), {"Include", "File Column", "Table Field", "Date/Number Format", "NULLIF"},
                  {{"Yes", "Name", "NAME", "", ""}, {"Yes", "Count", "COUNT", "", ""},
                   {"Yes", "Day", "DAY", "yyyy-mm-dd", ""}});
        ShowIncludeAsChecks(Find<QTableWidget>(w, "grdFields"));
        if (auto* bar = Find<QProgressBar>(w, "pbConvert")) bar->setValue(62);
        if (auto* bar = Find<QProgressBar>(w, "pbBatch")) bar->setValue(40);
        if (auto* bar = Find<QProgressBar>(w, "pgSaveFile")) bar->setValue(35);
        SetText(w, "lblPercent", "62 %");
        SetText(w, "lblBatchPercent", "1 / 2");
        SetText(w, "lblMessage", page->Name() == "OpenUrlDlg"
                                     ? "14,336 bytes,    Elapsed: 00:00:00.412,    Remaining: 00:00:00.760"
                                     : "15 records,    Elapsed: 00:00:00.250,    Remaining: 00:00:00.150");
        SetText(w, "lblBatchMessage", "2024-01.xlsx");
        SetText(w, "memOutput", "Converting...\nTotal Convert Records: 15");
        Save(*w, std::string(prefix) + "_" + page->Name());
    }
    // The folder page after its folder changed: the counts wait for a Preview.
    if (auto* set = dynamic_cast<TNTo1Wizard*>(wizard.get())) {
        QWidget* page = set->SetPage().Window();
        Find<QComboBox>(page, "cbbFilter")->setCurrentText("*.xls");
        emit Find<QComboBox>(page, "cbbFilter")->activated(0);
        Save(*page, std::string(prefix) + "_OpenFolderDlg_changed");
    }
}

// A folder of sample tables for the query window and the data viewers.
std::string MakeSampleDatabase(TDBObjectFactory& factory) {
    const std::string folder = gFolder + "/sample-tables";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    TStringList logon{"dbf_database=" + folder, "dbf_format=dfVisualFoxPro"};
    factory.GetDBLogon().LogonByCmd(logon);
    TDrvConnection& db = factory.GetDriver();
    db.ExecuteSQL("create table orders (ORDER_ID numeric(6, 0), CUSTOMER char(24), AMOUNT numeric(10, 2), "
                  "ODATE date, PAID logical, NOTE memo)");
    const char* const customers[] = {"Ames Hardware", "Brook & Sons", "Calder Books", "Dunmore Farm Supply",
                                     "Eastgate Pharmacy", "Fenwick Joinery"};
    for (int i = 1; i <= 120; ++i) {
        const std::string note = i % 4 == 1 ? "'Deliver to the back door.\nCall before noon.'" : "NULL";
        db.ExecuteSQL("insert into orders values (" + std::to_string(1000 + i) + ", '" + customers[i % 6] + "', " +
                      std::to_string(i * 17 % 500) + "." + std::to_string(10 + i % 90) + ", '2024-" +
                      (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" + std::to_string(10 + i % 18) +
                      "', " + (i % 3 ? "1" : "0") + ", " + note + ")");
    }
    return folder;
}

// Sample columns of a workbook sheet, for the destination pages.
class TSampleSheet : public TFileSourceOptions {
public:
    TSampleSheet() {
        ColumnNames = {"Order ID", "Customer", "Amount", "Order.Date", "Paid", "Remarks"};
        SampleRows = {{"1001", "Ames Hardware", "120.50", "2024-01-03", "1", ""},
                      {"1002", "Brook & Sons", "98.00", "2024-01-04", "0", "call first"}};
    }
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void PrepareDataReader() override {}
    std::string GetSourceItemName() override { return "Orders"; }
};

// The destination table page run by its own controllers over the sample tables: appending to
// a table, then updating it by key into an SQL file.
void RenderDestTablePage(TDBObjectFactory& factory) {
    auto page = NewWizardPage("TSetTableDlg");
    page->SetSteps({"Source=Source", "Target=Target", "Summary=Summary", "Convert=Convert"}, 1);
    TSampleSheet sheet;
    TTableDestOptions options;
    options.SetFactories(&factory, nullptr);
    TTableDestUIPackage destPackage;
    TFieldMapUIPackage fieldPackage;
    destPackage.Bind(page.get());
    fieldPackage.Bind(page.get());
    TTableDestController dest;
    TTableFieldMapController fields;
    dest.SetModel(&options);
    dest.SetSourceOptions(&sheet);
    fields.SetSourceOptions(&sheet);
    fields.SetDestOptions(&options);
    dest.OnChange = [&](IControl*) { fields.DestChanged(); };
    dest.Init(&destPackage);
    fields.Init(&fieldPackage);
    dest.LoadSessionOptions();
    fields.LoadSessionOptions();
    QWidget* w = page->Window();
    auto pick = [w](const char* box, const char* text) {
        auto* combo = Find<QComboBox>(w, box);
        combo->setCurrentIndex(combo->findText(text));
        emit combo->activated(combo->currentIndex());
    };
    Save(*w, "dest_table_empty");
    pick("cbbDestTable", "orders");
    Save(*w, "dest_table_append");
    pick("cbbLoadType", "Update");
    pick("cbbUpdateKey", "ORDER_ID");
    Find<QAbstractButton>(w, "rbSqlFile")->click();
    SetText(w, "edtSqlFile", "/home/user/Documents/orders.sql");
    pick("cbbEncoding", "UTF-8");
    Save(*w, "dest_table_update_sql");
    // A key typed into the box instead of picked.
    auto* key = Find<QComboBox>(w, "cbbUpdateKey");
    key->lineEdit()->setText("CUSTOMER");
    emit key->lineEdit()->textEdited(key->lineEdit()->text());
    Save(*w, "dest_table_typed_key");
}

// The Create Table dialog over the sample sheet's proposal: the columns, a key and an index,
// and the SQL it would run.
void RenderCreateTableDialog(TDBObjectFactory& factory) {
    auto creator = TDBObjectFactory::CreateTableCreator("DBF");
    creator->SetExecutor(&factory.GetSqlExecutor());
    auto dialog = NewCreateTableDlg();
    dialog->SetTableCreator(creator.get());
    dialog->SetDictionary(&factory.GetDBDictionary());
    dialog->SetTableName("Orders");
    const TStringList columns{"Order ID=integer", "Customer=varchar(254)", "Amount=float", "Order.Date=datetime",
                              "Paid=logical", "Remarks=memo"};
    dialog->SetColumns(&columns);
    dialog->LoadColumns();
    auto& form = dynamic_cast<TQtForm&>(dynamic_cast<TCreateTableDlg&>(*dialog).Form());
    QWidget* w = form.Root();
    // Away from the offscreen pointer, which rests at the screen's corner.
    w->move(80, 80);
    auto* grid = Find<TEditGrid>(w, "grdColumns");
    grid->SetChecked(4, 0, true);
    grid->SetCell(1, 1, "Varchar(40)");
    Save(*w, "create_table");
    Find<QAbstractButton>(w, "btnInsertIndex")->click();
    auto* indexes = Find<TEditGrid>(w, "grdIndexes");
    indexes->SetCell(0, 0, "BYCUST");
    indexes->SetCell(1, 0, "Customer");
    indexes->SetListIndex(2, 0, 1);
    Find<QTabWidget>(w, "pcTable")->setCurrentIndex(1);
    Save(*w, "create_table_indexes");
    Find<QTabWidget>(w, "pcTable")->setCurrentIndex(0);
    w->findChild<QAction*>("pmiViewSQL")->trigger();
    Save(*w, "create_table_sql");
}

void RenderQueryWindows() {
    TDBObjectFactory factory("DBF");
    const std::string folder = MakeSampleDatabase(factory);
    RenderDestTablePage(factory);
    RenderCreateTableDialog(factory);
    {
        TSqlForm form;
        form.SetDBObjectFactory(&factory);
        form.resize(900, 560);
        // Away from the offscreen pointer, which rests at the screen's corner and would hover a tool button.
        form.move(80, 80);
        form.SetSqlText("-- Orders of the spring\nselect ORDER_ID, CUSTOMER, AMOUNT, ODATE, PAID, NOTE\n  from orders\n"
                        " where ODATE >= '2024-03-01'\n order by ORDER_ID");
        form.show();
        form.Run();
        Save(form, "query_window_results");
        // A click on a title selects the column for "Copy".
        emit form.Grid()->horizontalHeader()->sectionClicked(1);
        Save(form, "query_window_column_selected");
        emit form.Grid()->verticalHeader()->sectionClicked(2);
        Save(form, "query_window_row_selected");
        form.SetSqlText("DEFINE tab = orders\nupdate &&tab set PAID = 1 where AMOUNT > 400;\n"
                        "update &&tab set NOTE = 'checked' where CUSTOMER = 'Ames Hardware';\n"
                        "delete from invoices where ODATE < '2020-01-01';");
        form.Run();
        Save(form, "query_window_script_error");
        TTextViewerForm& viewer = form.TextViewer();
        viewer.Memo()->setPlainText("Deliver to the back door.\nCall before noon.\n\nThe driver has a key to the gate; "
                                    "ring twice if nobody answers.");
        Save(viewer, "text_viewer");
    }
    TViewDataForm view;
    view.SetDBObjectFactory(&factory);
    view.OpenQuery("select ORDER_ID, CUSTOMER, AMOUNT, ODATE from orders");
    Save(view, "view_data");
    view.CloseQuery();
    TSqlMessageForm message;
    message.SetSql("CREATE TABLE customers (\n  CUST_ID NUMERIC(6, 0),\n  NAME CHAR(40),\n  NOTE MEMO\n)");
    message.SetMessage("Table \"customers\" exists already.", true);
    Save(message, "sql_message");
    const std::string sqlFile = folder + "/orders.sql";
    WriteFileBytes(sqlFile, "-- Orders written by Quillmoor\nINSERT INTO orders (ORDER_ID, CUSTOMER, AMOUNT)\n"
                            "  VALUES (1001, 'Ames Hardware', 120.50);\nINSERT INTO orders (ORDER_ID, CUSTOMER, AMOUNT)\n"
                            "  VALUES (1002, 'Brook & Sons', 98.00);\n");
    TFileViewerForm fileViewer;
    fileViewer.LoadFile(sqlFile);
    Save(fileViewer, "file_viewer");
    {
        // Without a database of its own the window shows no logon or start dialog on screen.
        TMainForm main(nullptr);
        main.FormManager().SetDBObjectFactory(&factory);
        main.EnableDBActions();
        main.resize(1100, 700);
        main.show();
        main.RunQuery("select * from orders");
        Save(main, "main_window_query");
    }
    {
        // The database tree of a logged-on folder, a table selected, and its context menu.
        TDrvConnection& db = factory.GetDriver();
        db.ExecuteSQL("create table customers (CUST_ID numeric(6, 0), NAME char(40))");
        db.ExecuteSQL("create table [order lines] (ORDER_ID numeric(6, 0), ITEM char(20), QTY numeric(8, 2))");
        TMainForm main(nullptr);
        main.FormManager().SetDBObjectFactory(&factory);
        main.EnableDBActions();
        main.DBObjectView().Bind(factory);
        main.resize(1100, 700);
        main.show();
        const QList<QTreeWidgetItem*> orders = main.DBTree()->findItems("orders", Qt::MatchExactly | Qt::MatchRecursive);
        if (!orders.isEmpty()) main.DBTree()->setCurrentItem(orders[0]);
        main.RunQuery("select * from orders");
        Save(main, "main_window_tree");
        main.show();
        main.TreeMenu()->popup(main.DBTree()->viewport()->mapToGlobal(QPoint(60, 90)));
        Save(*main.TreeMenu(), "main_window_tree_menu");
        main.TreeMenu()->hide();
    }
    factory.GetDBLogon().Logoff();
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: renderwindows OUTPUT_FOLDER\n");
        return 2;
    }
    gFolder = argv[1];
    std::filesystem::create_directories(gFolder);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* program[] = {argv[0]};
    StartProgram(1, program);
    InstallWindow();
    TQuillmoor::GetInstance();
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    InstallQtForms();
    TPrintedDialogs dialogs;
    SetUserDialogs(&dialogs);
    RenderMainWindow();
    RenderLogon();
    RenderDialogs();
    RenderQueryWindows();
    RenderServiceDialogs();
    RenderWizard("ExcelToTable", "File", "wizard_1to1");
    RenderWizard("ExcelToTable", "Url", "wizard_url");
    RenderWizard("ExcelSetToTable", "", "wizard_nto1");
    SetUserDialogs(nullptr);
    UninstallQtForms();
    UninstallWindow();
    StopProgram();
    return 0;
}
