#include "UExceptionReportDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include "UDebugHelper.h"
#include "UException.h"
#include "UGuard.h"
#include "UJpegWriter.h"
#include "USpecialFolders.h"
#include "UStrUtils.h"
#include "UUserDialogs.h"
#include "UWebBrowserForm.h"

namespace {

// A report with its log and screenshot may take a while on a slow line.
constexpr long kUploadTimeoutMs = 30000;
// The screenshot's size in the window; the file keeps the whole picture.
constexpr int kThumbWidth = 200, kThumbHeight = 130;
// A longer message is cut in the window (the log and the report keep all of it).
constexpr int kMaxShownMessage = 600;
const char* const kNotifyText = "Report error and search the solution";

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string NotSentPrefix(const std::string& reason) {
    return reason.empty() ? std::string() : "The report could not be sent: " + reason + "\n";
}

}  // namespace

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnClick) Guarded(OnClick);
}

TExceptionReportDlg::TExceptionReportDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("frmExceptionReport");
    setWindowTitle("Error Message");
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setHorizontalSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(40, 40));
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMessage->setFixedWidth(460);
    QFont bold = lblMessage->font();
    bold.setBold(true);
    lblMessage->setFont(bold);
    lblNotify = new TClickLabel(this);
    lblNotify->setObjectName("lblNotify");
    lblNotify->setTextFormat(Qt::PlainText);
    lblNotify->setWordWrap(true);
    lblNotify->setFixedWidth(460);
    lblNotify->setStyleSheet("color: #0000ff; text-decoration: underline;");
    lblNotify->setText(kNotifyText);
    lblNotify->setToolTip(kNotifyText);
    lblNotify->OnClick = [this] { lblNotifyClick(); };
    grid->addWidget(lblMessage, 0, 1);
    grid->addWidget(lblNotify, 1, 1);

    imgScreenshot = new TClickLabel(this);
    imgScreenshot->setObjectName("imgScreenshot");
    imgScreenshot->setToolTip("Open the screenshot");
    imgScreenshot->setFrameShape(QFrame::Box);
    imgScreenshot->OnClick = [this] { imgScreenshotClick(); };
    grid->addWidget(imgScreenshot, 2, 1, Qt::AlignLeft);

    auto* boxes = new QHBoxLayout;
    chkScreenshot = new QCheckBox("Include Screenshot", this);
    chkScreenshot->setObjectName("chkScreenshot");
    chkScreenshot->setChecked(true);
    chkLog = new QCheckBox("Include Log", this);
    chkLog->setObjectName("chkLog");
    chkLog->setChecked(true);
    boxes->addWidget(chkScreenshot);
    boxes->addSpacing(16);
    boxes->addWidget(chkLog);
    boxes->addStretch(1);
    grid->addLayout(boxes, 3, 1);

    memLog = new QPlainTextEdit(this);
    memLog->setObjectName("memLog");
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memLog->setFixedSize(460, 150);
    grid->addWidget(memLog, 4, 1);

    lblSaveTo = new QLabel(this);
    lblSaveTo->setObjectName("lblSaveTo");
    lblSaveTo->setTextFormat(Qt::PlainText);
    lblSaveTo->setWordWrap(true);
    lblSaveTo->setFixedWidth(460);
    grid->addWidget(lblSaveTo, 5, 1);

    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("Send Report", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Close", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 6, 0, 1, 2);

    connect(OKBtn, &QPushButton::clicked, this, [this] { Guarded([this] { OKBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkLog, &QCheckBox::toggled, this, [this] { Guarded([this] { chkLogClick(); }); });
    connect(chkScreenshot, &QCheckBox::toggled, this, [this] { Guarded([this] { chkScreenshotClick(); }); });

    memLog->setPlainText(Q(TDebugHelper::GetLogText()).replace("\r\n", "\n"));
    // The last lines led to the error.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());

    // Without an address the report stays on this machine.
    if (TExceptionReport::ConfiguredAddress().empty()) {
        OKBtn->setText("Save Report");
        std::string folder = "the per-user folder";
        Guarded([&] { folder = "\"" + TExceptionReport::ReportsFolder() + "\""; });
        lblSaveTo->setText(Q("No report address is set, so the report is saved in " + folder + "."));
    } else {
        lblSaveTo->hide();
    }
}

void TExceptionReportDlg::SetMessage(const std::string& message) { report_.SetMessage(message); }

void TExceptionReportDlg::SetScreenshot(const std::string& path) {
    screenshot_ = path;
    const QPixmap picture = path.empty() ? QPixmap() : QPixmap(Q(path));
    if (!picture.isNull())
        imgScreenshot->setPixmap(
            picture.scaled(kThumbWidth, kThumbHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    chkScreenshot->setChecked(!picture.isNull());
    chkScreenshot->setEnabled(!picture.isNull());
    imgScreenshot->setVisible(!picture.isNull());
}

int TExceptionReportDlg::ShowDialog() {
    FillDialog();
    return exec();
}

void TExceptionReportDlg::FillDialog() {
    const std::string& message = report_.Message();
    QString shown = Q(TExceptionReport::DisplayText(message));
    if (shown.size() > kMaxShownMessage) shown = shown.left(kMaxShownMessage) + QChar(0x2026);
    lblMessage->setText(shown);
    lblMessage->setToolTip(Q(message));
    report_.FillReportFields();
    const std::string advice = report_.FindSolution(TDebugHelper::GetLogText());
    if (!advice.empty()) {
        lblNotify->setText(Q(advice));
        lblNotify->setToolTip(Q(advice));
    } else if (TExceptionReport::ConfiguredAddress().empty()) {
        // Nothing to search for without the site; the button saves the report.
        lblNotify->hide();
    }
}

void TExceptionReportDlg::SendReport() {
    report_.AddScreenshotField(chkScreenshot->isChecked(), screenshot_);
    report_.AddLogField(chkLog->isChecked());
    UploadReport();
}

void TExceptionReportDlg::UploadReport() {
    const std::string address = TExceptionReport::ConfiguredAddress();
    if (address.empty()) {
        SaveReport(std::string());
        return;
    }
    std::string failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        THttpOptions options;
        options.TimeoutMs = kUploadTimeoutMs;
        reply_ = report_.Upload(address, options);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    QApplication::restoreOverrideCursor();
    // A report that did not arrive is kept here rather than lost.
    if (!failure.empty()) SaveReport(failure);
}

void TExceptionReportDlg::SaveReport(const std::string& reason) {
    std::string saved;
    try {
        saved = report_.SaveToFolder(TExceptionReport::ReportsFolder());
    } catch (const std::exception& e) {
        UserDialogs().ShowError("Error Message", NotSentPrefix(reason) + "The report could not be saved: " + e.what());
        return;
    }
    UserDialogs().ShowMessage(NotSentPrefix(reason) + "The report was saved in \"" + saved + "\".");
}

void TExceptionReportDlg::OKBtnClick() {
    SendReport();
    accept();
}

void TExceptionReportDlg::lblNotifyClick() {
    lblNotify->setCursor(Qt::WaitCursor);
    SendReport();
    accept();
}

void TExceptionReportDlg::chkLogClick() { memLog->setVisible(chkLog->isChecked()); }

void TExceptionReportDlg::chkScreenshotClick() { imgScreenshot->setVisible(chkScreenshot->isChecked()); }

void TExceptionReportDlg::imgScreenshotClick() {
    if (!screenshot_.empty()) UserDialogs().OpenUrl(screenshot_);
}

void TExceptionReportDlg::ShowReport(const std::string& message) {
    static bool showing = false;
    if (showing) {
        UserDialogs().ShowError("Error Message", message);
        return;
    }
    showing = true;
    struct TReset {
        ~TReset() { showing = false; }
    } reset;
    const std::string screenshot = CaptureActiveForm();
    std::string keyword, reply;
    {
        TExceptionReportDlg dialog;
        dialog.SetMessage(message);
        dialog.SetScreenshot(screenshot);
        dialog.ShowDialog();
        keyword = dialog.Report().Field("keyword");
        reply = dialog.Reply();
    }
    // A blank page has nothing to show.
    if (!Trim(reply).empty()) ShowHtml(reply, !keyword.empty());
}

std::string CaptureActiveForm() {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) return std::string();
    try {
        const std::string path = PerUserFolder() + "screenshot.jpg";
        CaptureWidgetToJpeg(window, path);
        return path;
    } catch (const std::exception&) {
        return std::string();  // the report goes without a screenshot
    }
}

void CaptureWidgetToJpeg(QWidget* widget, const std::string& fileName) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) throw Exception("The window could not be drawn");
    SaveJpeg({image.constBits(), image.width(), image.height(), int(image.bytesPerLine())}, 70, fileName);
}
