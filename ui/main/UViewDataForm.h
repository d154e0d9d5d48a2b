// UViewDataForm.h — the "View Data" window: the rows of one query in a read-only grid with a
// navigator and the count of its rows, read 50 at a time as the grid scrolls (the destination
// pages show a table's data with it).
#pragma once
#include <QDialog>
#include <memory>
#include <string>

class QLabel;
class TDBNavigator;
class TDBObjectFactory;
class TPanDBGrid;
class TQueryDataModel;

class TViewDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TViewDataForm(QWidget* parent = nullptr);
    ~TViewDataForm() override;

    // The database whose connection the query uses (not owned).
    void SetDBObjectFactory(TDBObjectFactory* factory) { factory_ = factory; }
    // Opens `sqlText`, shows its rows and their count modally, and closes the query again.
    // Throws an Exception with the database's message when the query cannot be opened.
    bool ShowQuery(const std::string& sqlText);
    // Opens `sqlText` and fills the window without showing it (ShowQuery's first half).
    void OpenQuery(const std::string& sqlText);
    void CloseQuery();

    TPanDBGrid* Grid() const { return grdData_; }
    QLabel* CountText() const { return txtCount_; }

private:
    TDBObjectFactory* factory_ = nullptr;
    TDBNavigator* dbnvgr1_;
    QLabel* txtCount_;
    TPanDBGrid* grdData_;
    std::unique_ptr<TQueryDataModel> model_;
};
