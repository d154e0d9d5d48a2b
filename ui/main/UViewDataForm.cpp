#include "UViewDataForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UDBNavigator.h"
#include "UDrvRecordSet.h"
#include "UException.h"
#include "UPanDBGrid.h"
#include "UQueryDataModel.h"
#include "USqlRunner.h"

TViewDataForm::TViewDataForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmViewData");
    setWindowTitle("View Data");
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    grdData_ = new TPanDBGrid(this);
    grdData_->setObjectName("grdData");
    dbnvgr1_ = new TDBNavigator(grdData_, this);
    txtCount_ = new QLabel(this);
    txtCount_->setObjectName("txtCount");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    top->addWidget(dbnvgr1_);
    top->addSpacing(12);
    top->addWidget(txtCount_, 1);
    top->addWidget(close);
    layout->addLayout(top);
    layout->addWidget(grdData_, 1);
}

TViewDataForm::~TViewDataForm() { CloseQuery(); }

void TViewDataForm::OpenQuery(const std::string& sqlText) {
    CloseQuery();
    if (factory_ == nullptr) throw Exception("View Data: no database");
    TSqlRunner runner(factory_->GetDriver());
    runner.SetCountRows(factory_->GetDBDictionary().NeedQueryRecCount(sqlText));
    TSqlRunResult result = runner.Run(sqlText);
    if (!result.Error.empty()) throw Exception(result.Error);
    if (!result.Rows) throw Exception("The statement gives no rows:\n" + sqlText);
    model_ = std::make_unique<TQueryDataModel>(std::move(result.Rows));
    grdData_->SetDataModel(model_.get());
    txtCount_->setText(result.RecordCount >= 0 ? QString::number(result.RecordCount) + " Records" : QString());
    grdData_->LimitColumnWidths();
}

bool TViewDataForm::ShowQuery(const std::string& sqlText) {
    OpenQuery(sqlText);
    exec();
    CloseQuery();
    return true;
}

void TViewDataForm::CloseQuery() {
    grdData_->SetDataModel(nullptr);
    model_.reset();
}
