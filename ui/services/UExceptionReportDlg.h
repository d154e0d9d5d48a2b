// UExceptionReportDlg.h — the exception report's window ("Error Message"): the message, advice
// when there is some, a screenshot of the window that was active and the debug log, each of
// the last two with a box that leaves it out. "Send Report" uploads the report (TExceptionReport)
// to the maker's site and the reply page is shown afterwards; without a report address the
// report is saved as a folder in the per-user folder, and the window says where.
#pragma once
#include <QDialog>
#include <QLabel>
#include <functional>
#include <string>

#include "UExceptionReport.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// A label that runs OnClick (in the guard) when clicked.
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent = nullptr);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TExceptionReportDlg : public QDialog {
    Q_OBJECT
public:
    // Puts the debug memory log into memLog.
    explicit TExceptionReportDlg(QWidget* parent = nullptr);

    // The whole report: the screenshot of the active window, the window, and the reply page
    // (maximised when advice was found). A report asked for while one is open is an error box.
    static void ShowReport(const std::string& message);

    void SetMessage(const std::string& message);
    // With a path the image shows the file and "Include Screenshot" is checked; without,
    // both are off.
    void SetScreenshot(const std::string& path);
    // Fills the message, the report fields and the advice.
    void FillDialog();
    // FillDialog, then shows the window modally.
    int ShowDialog();
    // Takes the screenshot and the log as the boxes say, then uploads or saves the report.
    void SendReport();
    void UploadReport();

    void OKBtnClick();
    void lblNotifyClick();
    void chkLogClick();
    void chkScreenshotClick();
    void imgScreenshotClick();

    TExceptionReport& Report() { return report_; }
    // The reply page; empty until a report was sent (and when it was saved instead).
    const std::string& Reply() const { return reply_; }

    QLabel* lblMessage;
    TClickLabel* lblNotify;
    TClickLabel* imgScreenshot;
    QLabel* lblSaveTo;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QCheckBox* chkScreenshot;
    QCheckBox* chkLog;
    QPlainTextEdit* memLog;

private:
    // Saves the report in the reports folder and says where; `reason` is why it was not sent.
    void SaveReport(const std::string& reason);

    TExceptionReport report_;
    std::string screenshot_;
    std::string reply_;
};

// The screenshot of the active window as "screenshot.jpg" in the per-user folder; its path,
// or empty when no window is active or the file cannot be written.
std::string CaptureActiveForm();
// The widget as drawn (QWidget::grab) written as a JPEG of quality 70 through libjpeg.
// Throws Exception when it cannot be written.
void CaptureWidgetToJpeg(QWidget* widget, const std::string& fileName);
