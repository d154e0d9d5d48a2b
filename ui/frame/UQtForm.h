// UQtForm.h — a Qt window seen through IFormControl: its controls are found by objectName and
// wrapped in adapters that keep the event semantics the pages rely on (an edit's or spin
// edit's "OnChange" and a check box's or radio group's "OnClick" also fire on changes made by
// the program; a combo box's "OnChange" only on the user's choice or typing). Every handler
// runs inside the guard. Include only from the user interface's own units.
#pragma once
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "UUIControls.h"

class TQtForm : public IFormControl {
public:
    // `root` is borrowed: the window whose children are the controls; `name` is the form's
    // name in messages ("frmLogon").
    TQtForm(QWidget* root, std::string name);
    ~TQtForm() override;

    std::string Name() const override { return name_; }
    // The adapter of the child widget of that objectName; nullptr when there is none.
    IControl* FindControl(const std::string& name) override;
    void ShowMessage(const std::string& text) override;
    void SetBusyCursor(bool busy) override;
    std::string Caption() const override;
    void SetCaption(const std::string& text) override;
    // A dialog runs modally; any other window is shown.
    void ShowModal() override;
    void Close() override;
    QWidget* Root() const { return root_; }

protected:
    // For forms that build their window after the adapter.
    void SetRoot(QWidget* root) { root_ = root; }

private:
    QPointer<QWidget> root_;
    std::string name_;
    bool busy_ = false;
    std::map<std::string, std::unique_ptr<IControl>> controls_;
};

// A form that owns its window (a dialog made for one logon form, say).
class TQtOwnedForm : public TQtForm {
public:
    TQtOwnedForm(std::unique_ptr<QWidget> window, std::string name)
        : TQtForm(window.get(), std::move(name)), window_(std::move(window)) {}

private:
    std::unique_ptr<QWidget> window_;
};

// The adapter of one widget (nullptr for a widget class no adapter knows); exposed for tests.
std::unique_ptr<IControl> NewControlAdapter(QWidget* widget);
