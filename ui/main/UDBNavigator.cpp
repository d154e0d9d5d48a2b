#include "UDBNavigator.h"

#include <QAction>
#include <algorithm>
#include <QTableView>

#include "UGuard.h"
#include "UQueryDataModel.h"

namespace {

const char* const kReadOnly = "The result is read-only: an edit here would not reach the table.";

}  // namespace

TDBNavigator::TDBNavigator(QTableView* grid, QWidget* parent) : QToolBar(parent), grid_(grid) {
    setObjectName("dbnvgr1");
    setIconSize(QSize(16, 16));
    setMovable(false);
    AddButton("nbFirst", "nav_first", "First record", [this] { First(); });
    AddButton("nbPrior", "nav_prior", "Prior record", [this] { Prior(); });
    AddButton("nbNext", "nav_next", "Next record", [this] { Next(); });
    AddButton("nbLast", "nav_last", "Last record", [this] { Last(); });
    const struct {
        const char *name, *icon, *hint;
    } editing[] = {{"nbInsert", "nav_insert", "Insert record"}, {"nbDelete", "nav_delete", "Delete record"},
                   {"nbEdit", "nav_edit", "Edit record"},       {"nbPost", "nav_post", "Post edit"},
                   {"nbCancel", "nav_cancel", "Cancel edit"}};
    for (const auto& button : editing)
        AddButton(button.name, button.icon, QString(button.hint) + " — " + kReadOnly, [] {})->setEnabled(false);
    refresh_ = AddButton("nbRefresh", "nav_refresh", "Refresh data", [this] {
        if (onRefresh_) onRefresh_();
    });
    refresh_->setEnabled(false);
}

QAction* TDBNavigator::AddButton(const char* name, const char* icon, const QString& hint, std::function<void()> click) {
    QAction* action = addAction(QIcon(QString(":/icons/") + icon + ".png"), hint);
    action->setObjectName(name);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [click] { Guarded(click); });
    return action;
}

void TDBNavigator::SetRefresh(std::function<void()> refresh) {
    onRefresh_ = std::move(refresh);
    refresh_->setEnabled(bool(onRefresh_));
}

TQueryDataModel* TDBNavigator::Model() const { return dynamic_cast<TQueryDataModel*>(grid_->model()); }

void TDBNavigator::MoveTo(int row) {
    TQueryDataModel* model = Model();
    if (model == nullptr || model->rowCount() == 0) return;
    row = std::clamp(row, 0, model->rowCount() - 1);
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 0;
    const QModelIndex target = model->index(row, column);
    grid_->setCurrentIndex(target);
    grid_->scrollTo(target);
}

void TDBNavigator::First() { MoveTo(0); }

void TDBNavigator::Prior() { MoveTo(grid_->currentIndex().isValid() ? grid_->currentIndex().row() - 1 : 0); }

void TDBNavigator::Next() {
    TQueryDataModel* model = Model();
    if (model == nullptr) return;
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() + 1 : 0;
    if (row >= model->rowCount() && model->canFetchMore(QModelIndex())) model->fetchMore(QModelIndex());
    MoveTo(row);
}

void TDBNavigator::Last() {
    TQueryDataModel* model = Model();
    if (model == nullptr) return;
    model->FetchAll();
    MoveTo(model->rowCount() - 1);
}
