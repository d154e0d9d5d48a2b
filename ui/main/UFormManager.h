// UFormManager.h — the window managers of the main window. TFormManager is the abstract base
// (activate a page, count pages, close all); TMDIFormManager works over the tabbed child area;
// TConvertFormManager adds the scheduled tasks and the log viewer; TDBConvertFormManager opens
// query windows, which are made by an installable maker (the query window is its own unit).
// TWorkspace is bound to the window manager and holds nothing else.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "UMDIPager.h"

class TDBObjectFactory;

class TFormManager {
public:
    virtual ~TFormManager() = default;
    virtual void ActivatePage(int index) = 0;
    virtual int PageCount() = 0;
    virtual void CloseAll() = 0;
};

class TMDIFormManager : public TFormManager {
public:
    TMDIFormManager(QMdiArea* area, QTabBar* tabs) : pager_(std::make_unique<TMDIPager>(area, tabs)) {}
    void ActivatePage(int index) override { pager_->SetActivePage(index); }
    int PageCount() override { return pager_->PageCount(); }
    void CloseAll() override { pager_->CloseAll(); }
    TMDIPager& Pager() { return *pager_; }

private:
    std::unique_ptr<TMDIPager> pager_;
};

class TConvertFormManager : public TMDIFormManager {
public:
    using TMDIFormManager::TMDIFormManager;
    // Lists, read-only, the crontab lines that run this program (or says that cron is not
    // installed). The program never edits a crontab.
    void ShowTaskList();
    // The debug log in the "Log" window.
    void ShowLog();
};

// What the window manager needs of a query window; the window's widget implements it.
class IQueryWindow {
public:
    virtual ~IQueryWindow() = default;
    virtual void SetDBObjectFactory(TDBObjectFactory* factory) = 0;
    virtual void LoadSqlFile(const std::string& fileName) = 0;
    virtual void SetSqlText(const std::string& text) = 0;
    virtual void Run() = 0;
};

// Makes a new query window: a widget that also implements IQueryWindow.
using TQueryWindowMaker = std::function<QWidget*()>;

class TDBConvertFormManager : public TConvertFormManager {
public:
    using TConvertFormManager::TConvertFormManager;
    // The maker of query windows (none until the query window is part of the program).
    static void SetQueryWindowMaker(TQueryWindowMaker maker);
    static TQueryWindowMaker QueryWindowMaker();
    static bool HasQueryWindow();

    // The destination side's factory (not owned), handed to each query window.
    void SetDBObjectFactory(TDBObjectFactory* factory) { factory_ = factory; }
    // A tab " Query".
    IQueryWindow* NewQuery();
    // A tab " " + the file name without its folder, showing the file.
    IQueryWindow* OpenSqlFile(const std::string& fileName);
    // A tab " " + the text, which the window runs at once.
    IQueryWindow* RunSql(const std::string& sqlText);

private:
    IQueryWindow* AddQuery(const std::string& caption);
    TDBObjectFactory* factory_ = nullptr;
};

// The crontab lines that run this program, or why there are none.
std::string ScheduledTaskLines();

class TWorkspace {
public:
    explicit TWorkspace(TFormManager& manager) : manager_(manager) {}
    TFormManager& Manager() { return manager_; }

private:
    TFormManager& manager_;
};
