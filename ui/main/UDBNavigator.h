// UDBNavigator.h — the data navigator above a result grid: first, prior, next and last
// record, and refresh. Its editing buttons (insert, delete, edit, post, cancel) stay off,
// because the grids are read-only: an edit would look saved without reaching the table.
#pragma once
#include <QToolBar>
#include <functional>

class QTableView;
class TQueryDataModel;

class TDBNavigator : public QToolBar {
    Q_OBJECT
public:
    // Moves in `grid` (not owned), whose model must be a TQueryDataModel or none.
    explicit TDBNavigator(QTableView* grid, QWidget* parent = nullptr);

    // Runs the query again; the refresh button is off while it is unset.
    void SetRefresh(std::function<void()> refresh);

    void First();
    void Prior();
    // Reads the next block when the current row is the last one read.
    void Next();
    // Reads every row that is left.
    void Last();

private:
    QAction* AddButton(const char* name, const char* icon, const QString& hint, std::function<void()> click);
    TQueryDataModel* Model() const;
    void MoveTo(int row);

    QTableView* grid_;
    QAction* refresh_ = nullptr;
    std::function<void()> onRefresh_;
};
