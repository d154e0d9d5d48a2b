#include "UAboutBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QSysInfo>
#include <ctime>

#include "UGuard.h"
#include "UProcess.h"
#include "USystemHelpers.h"
#include "UUserDialogs.h"

TVersionLabel::TVersionLabel(QWidget* parent) : QLabel(parent) { UpdateText(); }

void TVersionLabel::SetFileName(const std::string& value) {
    if (QString::fromStdString(value).compare(QString::fromStdString(fileName_), Qt::CaseInsensitive) == 0) return;
    fileName_ = ProgramFilePath();
    UpdateText();
}

void TVersionLabel::SetMask(const std::string& value) {
    if (value == mask_) return;
    mask_ = value;
    UpdateText();
}

void TVersionLabel::UpdateText() {
    const TVersionParts parts = SplitVersion(GetFileVersion(fileName_.empty() ? ProgramFilePath() : fileName_));
    QString text = QString::fromStdString(mask_);
    for (const std::string* part : {&parts.Major, &parts.Minor, &parts.Release, &parts.Rest}) {
        const int at = text.indexOf("%s");
        if (at < 0) break;
        text.replace(at, 2, QString::fromStdString(*part));
    }
    setText(text);
}

THyperLink::THyperLink(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    Paint("#0000ff");
}

void THyperLink::Paint(const char* color) {
    setStyleSheet(QString("color: %1; text-decoration: underline; font-size: 8pt;").arg(color));
}

void THyperLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    Guarded([this] { OnClick ? OnClick() : Click(); });
}

void THyperLink::Click() {
    if (url_.empty()) return;
    OpenUrl(url_);
    visited_ = true;
    Paint("#800080");
}

bool THyperLink::OpenUrl(const std::string& target) {
    if (UserDialogs().OpenUrl(target)) return true;
    UserDialogs().ShowMessage("There is no application associated with the given filename extension.");
    return false;
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAboutBox");
    setWindowTitle("About");
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName("ProgramIcon");
    icon->setPixmap(QPixmap(":/icons/quillmoor.png").scaled(48, 48));
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    ProductName = label("ProductName");
    QFont bold = ProductName->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    ProductName->setFont(bold);
    VersionLabel1 = new TVersionLabel(this);
    VersionLabel1->setObjectName("VersionLabel1");
    Copyright = label("Copyright");
    Comments = label("Comments");
    Comments->setWordWrap(true);
    HyperType = label("HyperType");
    HyperLink1 = new THyperLink(this);
    HyperLink1->setObjectName("HyperLink1");
    grid->addWidget(ProductName, 0, 1, 1, 2);
    grid->addWidget(VersionLabel1, 1, 1, 1, 2);
    grid->addWidget(Copyright, 2, 1, 1, 2);
    grid->addWidget(Comments, 3, 1, 1, 2);
    grid->addWidget(HyperType, 4, 1);
    grid->addWidget(HyperLink1, 4, 2);
    grid->setColumnStretch(2, 1);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKButton");
    ok->setDefault(true);
    grid->addWidget(ok, 5, 2, Qt::AlignRight);
    setMinimumWidth(360);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    HyperLink1->OnClick = [this] { HyperLink1Click(); };
}

void TAboutBox::HyperLink1Click() {
    const std::string kind = HyperType->text().toStdString();
    const std::string text = HyperLink1->text().toStdString();
    if (kind == "Homepage:")
        HyperLink1->OpenUrl(text);
    else if (kind == "Support:")
        HyperLink1->OpenUrl("mailto:" + text);
}

void TAboutBoxDialog::Fill(TAboutBox& box) const {
    box.ProductName->setText(QString::fromStdString(ProductName) + " (" + QSysInfo::currentCpuArchitecture() + ")");
    box.Copyright->setText(QString::fromStdString(Copyright));
    box.Comments->setText(QString::fromStdString(Comments));
    box.HyperType->setText(QString::fromStdString(HyperType));
    box.HyperLink1->setText(QString::fromStdString(URL));
    box.VersionLabel1->SetFileName(ProgramFilePath());
    box.setWindowIcon(QIcon(":/icons/quillmoor.png"));
}

bool TAboutBoxDialog::Execute() {
    TAboutBox box(QApplication::activeWindow());
    Fill(box);
    box.exec();
    return true;
}

std::string CopyrightNotice(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    return "Copyright (C) 2019-" + std::to_string(1900 + local.tm_year) + " Harrowell Software";
}
