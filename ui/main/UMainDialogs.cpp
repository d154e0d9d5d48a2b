#include "UMainDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "UApp.h"
#include "UDBConvertApp.h"
#include "UDBObjectFactory.h"
#include "UDBSettings.h"
#include "UGuard.h"
#include "UTableCreator.h"
#include "UUserDialogs.h"

namespace {

QGroupBox* RadioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items, int columns,
                      QButtonGroup* group) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* layout = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        layout->addWidget(button, i / columns, i % columns);
        if (group) group->addButton(button, i);
    }
    return box;
}

}  // namespace

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSelectSourceFileType");
    setWindowTitle("Select Convert Type");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Source Type", this));
    rgSourceFormat_ = RadioGroup(this, "rgSourceFormat", "Format", {"TXT", "CSV", "TSV", "Excel", "XML", "JSON"}, 6,
                                 nullptr);
    layout->addWidget(rgSourceFormat_);
    sourceFrom_ = new QButtonGroup(this);
    layout->addWidget(RadioGroup(this, "rgSourceFrom", "From", {"File", "Url"}, 2, sourceFrom_));
    sourceFrom_->button(0)->setChecked(true);
    auto* next = new QPushButton("OK", this);
    next->setObjectName("btnNext");
    next->setDefault(true);
    layout->addWidget(next, 0, Qt::AlignRight);
    connect(next, &QPushButton::clicked, this, [this] { Guarded([this] { NextClick(); }); });
}

void TSelectSourceFileTypeDlg::HideFormat() { rgSourceFormat_->hide(); }

std::string TSelectSourceFileTypeDlg::GetSourceFrom() const {
    QAbstractButton* checked = sourceFrom_->checkedButton();
    return checked ? checked->text().toStdString() : std::string();
}

void TSelectSourceFileTypeDlg::NextClick() {
    confirmed_ = true;
    accept();
}

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDBInfo");
    setWindowTitle("Database Information");
    resize(460, 300);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    memInfo_ = new QPlainTextEdit(pages);
    memInfo_->setObjectName("memInfo");
    memInfo_->setReadOnly(true);
    pages->addTab(memInfo_, " Info");
    layout->addWidget(pages, 1);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    auto* copy = new QPushButton("Copy", this);
    copy->setObjectName("btnCopy");
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(copy, &QPushButton::clicked, this, [this] { Guarded([this] { CopyClick(); }); });
    FillInfo();
}

void TDBInfoDlg::FillInfo() {
    memInfo_->clear();
    auto* app = dynamic_cast<TDBConvertApp*>(TApp::Instance());
    if (app == nullptr) return;
    QString text;
    const std::string source = app->GetSourceDBInfo();
    if (!source.empty()) text += "[Source DB]\n" + QString::fromStdString(source) + "\n\n";
    const std::string dest = app->GetDestDBInfo();
    if (!dest.empty()) text += "[Target DB]\n" + QString::fromStdString(dest) + "\n\n";
    memInfo_->setPlainText(text.replace("\r\n", "\n"));
}

QString TDBInfoDlg::InfoText() const { return memInfo_->toPlainText(); }

void TDBInfoDlg::CopyClick() { UserDialogs().SetClipboardText(InfoText().toStdString()); }

TLoadOptionDlg::TLoadOptionDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLoadOption");
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    auto* form = new QFormLayout(frame);
    cbbDefaultFieldType_ = new QComboBox(frame);
    cbbDefaultFieldType_->setObjectName("cbbDefaultFieldType");
    cbbDefaultFieldType_->setMinimumWidth(180);
    auto* label = new QLabel("Default Field Type", frame);
    label->setObjectName("lblDefaultFieldType");
    form->addRow(label, cbbDefaultFieldType_);
    layout->addWidget(frame);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOKBtn");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancelBtn");
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* app = dynamic_cast<TDBConvertApp*>(TApp::Instance());
    const std::string kind = app ? app->DestDBType() : std::string("DBF");
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::CreateTableCreator(kind.empty() ? "DBF" : kind);
    const TStringList& types = creator->FieldTypes();
    for (int i = 0; i < types.Count(); ++i) cbbDefaultFieldType_->addItem(QString::fromStdString(types[i]));
    // The stored choice is shown again, so that OK never resets it silently.
    const std::string stored = TDBImportSettings::DefaultFieldType();
    int index = cbbDefaultFieldType_->findText(QString::fromStdString(stored));
    if (index < 0) index = cbbDefaultFieldType_->findText(QString::fromStdString(creator->DefaultFieldType()));
    cbbDefaultFieldType_->setCurrentIndex(index);
}

void TLoadOptionDlg::OKClick() {
    TDBImportSettings::SetDefaultFieldType(cbbDefaultFieldType_->currentText().toStdString());
    TDBImportSettings::Save();
    accept();
}
