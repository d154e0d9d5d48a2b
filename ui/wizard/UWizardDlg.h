// UWizardDlg.h — the page forms of the conversion wizard. TWizardDlg is the frame of every
// page: the step list on the left, the page's own controls (pnlWork) and the button bar
// (Back, Next, Cancel); TSummaryDlg shows a session's description and TConvertDlg is the run
// page with Stop, Close, Save Session and View. Pages are modeless windows that the wizard
// shows and hides; their controls are found by name (IFormControl).
#pragma once
#include <QDialog>
#include <functional>
#include <memory>

#include "UObject.h"
#include "UQtForm.h"
#include "UStringList.h"

class QLabel;
class TTaskSession;
class TWizardDlg;

// The page's window: hands its close to the page, which may refuse it.
class TWizardWindow : public QDialog {
    Q_OBJECT
public:
    std::function<void(bool& accept)> OnCloseRequest;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
};

class TWizardDlg : public TObject, public TQtForm {
public:
    enum TButtons { bbNext, bbNextNoBack, bbRun };
    // `work` (owned by the page) holds the page's own controls; `formName` names the form.
    TWizardDlg(const std::string& formName, std::unique_ptr<QWidget> work, TButtons buttons = bbNext);
    ~TWizardDlg() override;

    std::function<void(TWizardDlg* page)> OnBack, OnNext;
    // Raised when the page closes; `accept` false keeps it open.
    std::function<void(TWizardDlg* page, bool& accept)> OnClose;

    // Steps are lines name=text; the step list shows them with `index` selected, and the
    // caption becomes that step's name.
    void SetSteps(const TStringList& steps, int index);
    std::vector<std::string> StepNames() const { return stepNames_; }
    int SelectedStep() const { return selectedStep_; }
    // Hides the control "btnBack" (the page must have one).
    void HideBack();
    void DoBack();
    void DoNext();

    void Show();
    void Hide();
    void BringToFront();
    bool IsShown() const;
    TWizardWindow* Window() const { return window_.get(); }

protected:
    void AddButton(const char* name, const QString& text, std::function<void()> click);
    // The named control; raises "Can not find" when the page has none.
    IControl* RequiredControl(const std::string& name);
    QWidget* ButtonBar() const { return buttonBar_; }
    // Close asked by the window or a button: OnClose decides.
    virtual void CloseRequest(bool& accept);

private:
    void PaintSteps();

    std::unique_ptr<TWizardWindow> window_;
    QLabel* steps_ = nullptr;
    QWidget* buttonBar_ = nullptr;
    std::vector<std::string> stepNames_, stepTexts_;
    int selectedStep_ = -1;
};

class TSummaryDlg : public TWizardDlg {
public:
    using TWizardDlg::TWizardDlg;
    // memSummary shows the session's description.
    virtual void ShowSession(TTaskSession& session);
};

class TConvertDlg : public TWizardDlg {
public:
    TConvertDlg(const std::string& formName, std::unique_ptr<QWidget> work);

    std::function<void(TWizardDlg*)> OnStop, OnSaveSession, OnView;
    // Asked by Close; `canClose` arrives false and the handler sets it.
    std::function<void(TWizardDlg*, bool& canClose)> OnCloseQuery;

    // Back, Close, Save Session and View off, Stop on.
    virtual void BeginConvert();
    // The reverse.
    virtual void EndConvert();
    bool Converting() const { return converting_; }
    void StopClick();
    void CloseClick();

protected:
    // A page whose run is in progress refuses to close and says why.
    void CloseRequest(bool& accept) override;

private:
    void SetRunButtons(bool running);
    bool converting_ = false;
};

// A new page form of the class ("TOpenExcelDlg", "TOpenFolderDlg", "TSetTableDlg",
// "TSimpleSummaryDlg", "TPreviewSummaryDlg", "TOutputDlg", "TOutputAllDlg"); throws for an
// unknown class.
std::unique_ptr<TWizardDlg> NewWizardPage(const std::string& formClass);

// The message shown when a window is closed during a run.
extern const char* const kRunInProgressMessage;
// True while any wizard runs a conversion (the main window then refuses to close).
bool ConversionRunning();
