// FakeControls.h — page controls in memory for tests of views and controllers.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UUIControls.h"

template <class Base>
class FakeControlBase : public Base {
public:
    explicit FakeControlBase(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool value) override { enabled_ = value; }
    void SetFocus() override { ++focusCount; }
    bool Visible() const override { return visible_; }
    void SetVisible(bool value) override { visible_ = value; }
    TControlEvent Event(const std::string& eventName) const override {
        auto it = events_.find(eventName);
        return it == events_.end() ? TControlEvent{} : it->second;
    }
    void SetEvent(const std::string& eventName, TControlEvent handler) override {
        events_[eventName] = std::move(handler);
    }
    // Runs the named event as the user's action would.
    void Fire(const std::string& eventName) {
        auto handler = Event(eventName);
        if (handler) handler(this);
    }
    int focusCount = 0;

private:
    std::string name_;
    bool enabled_ = true;
    bool visible_ = true;
    std::map<std::string, TControlEvent> events_;
};

// A text control of interface `Base`: like an edit, a different text fires "OnChange".
template <class Base>
class FakeTextControl : public FakeControlBase<Base> {
public:
    using FakeControlBase<Base>::FakeControlBase;
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override {
        if (text == text_) return;
        text_ = text;
        this->Fire("OnChange");
    }

private:
    std::string text_;
};

using FakeText = FakeTextControl<ITextControl>;

// A file edit: as FakeText, keeping the default extension and filter it was given.
class FakeFileEdit : public FakeTextControl<IFileEditControl> {
public:
    using FakeTextControl::FakeTextControl;
    void SetDefaultExt(const std::string& ext) override { defaultExt = ext; }
    void SetFilter(const std::string& value) override { filter = value; }
    std::string defaultExt, filter;
};

class FakeComboBox : public FakeControlBase<IComboBoxControl> {
public:
    using FakeControlBase::FakeControlBase;
    std::vector<std::string> Items() const override { return items_; }
    void SetItems(const std::vector<std::string>& items) override { items_ = items; index_ = -1; }
    int ItemIndex() const override { return index_; }
    void SetItemIndex(int index) override { index_ = index; }
    std::string Text() const override {
        return index_ >= 0 && index_ < static_cast<int>(items_.size()) ? items_[index_] : "";
    }
    // The user picks an item.
    void Pick(int index) { index_ = index; Fire("OnChange"); }

private:
    std::vector<std::string> items_;
    int index_ = -1;
};

class FakeCheckBox : public FakeControlBase<ICheckBoxControl> {
public:
    using FakeControlBase::FakeControlBase;
    bool Checked() const override { return checked_; }
    void SetChecked(bool value) override {
        if (value == checked_) return;
        checked_ = value;
        Fire("OnClick");
    }

private:
    bool checked_ = false;
};

class FakeStringGrid : public FakeControlBase<IStringGridControl> {
public:
    using FakeControlBase::FakeControlBase;
    int ColCount() const override { return cols_; }
    void SetColCount(int value) override { cols_ = value; }
    int RowCount() const override { return rows_; }
    void SetRowCount(int value) override { rows_ = value; }
    std::string Cell(int c, int r) const override {
        auto it = cells_.find({c, r});
        return it == cells_.end() ? "" : it->second;
    }
    void SetCell(int c, int r, const std::string& text) override { cells_[{c, r}] = text; }
    int ColWidth(int c) const override {
        auto it = widths_.find(c);
        return it == widths_.end() ? 64 : it->second;
    }
    void SetColWidth(int c, int width) override { widths_[c] = width; }
    int FontSize() const override { return 8; }
    void SetButtonColumn(int column) override { buttonColumn = column; }
    int SelectedRow() const override { return selected_; }
    // The user presses the button of the row's cell (a grid without a button column has none).
    void Press(int row) {
        if (buttonColumn < 0) return;
        selected_ = row;
        Fire("OnButtonClick");
    }
    int buttonColumn = -1;

private:
    int selected_ = -1;
    int cols_ = 5, rows_ = 5;
    std::map<std::pair<int, int>, std::string> cells_;
    std::map<int, int> widths_;
};

// A spin edit: a different value fires "OnChange", as the window's does.
class FakeSpinEdit : public FakeControlBase<ISpinEditControl> {
public:
    using FakeControlBase::FakeControlBase;
    int Value() const override { return value_; }
    void SetValue(int value) override {
        if (value == value_) return;
        value_ = value;
        Fire("OnChange");
    }

private:
    int value_ = 0;
};

class FakeButton : public FakeControlBase<IControl> {
public:
    using FakeControlBase::FakeControlBase;
};

// The field-map grid: rows of a check, three texts and a list index; columns 64 wide.
class FakeFieldMapGrid : public FakeControlBase<IFieldMapGridControl> {
public:
    using FakeControlBase::FakeControlBase;
    int RowCount() const override { return int(rows_.size()); }
    void SetRowCount(int value) override { rows_.resize(size_t(value)); }
    bool Checked(int row) const override { return rows_.at(size_t(row)).checked; }
    void SetChecked(int row, bool value) override { rows_.at(size_t(row)).checked = value; }
    std::string Cell(int column, int row) const override { return rows_.at(size_t(row)).texts.at(size_t(column)); }
    void SetCell(int column, int row, const std::string& text) override {
        rows_.at(size_t(row)).texts.at(size_t(column)) = text;
    }
    int ListIndex(int row) const override { return rows_.at(size_t(row)).index; }
    void SetListIndex(int row, int index) override { rows_.at(size_t(row)).index = index; }
    int EditedListIndex() const override { return edited; }
    std::vector<std::string> Choices(int column) const override { return choices_.at(size_t(column)); }
    void SetChoices(int column, const std::vector<std::string>& items) override { choices_.at(size_t(column)) = items; }
    bool ColumnVisible(int column) const override { return columnShown_.at(size_t(column)); }
    void SetColumnVisible(int column, bool value) override { columnShown_.at(size_t(column)) = value; }
    int ColWidth(int column) const override { return widths_.at(size_t(column)); }
    void SetColWidth(int column, int width) override { widths_.at(size_t(column)) = width; }
    int SelectedRow() const override { return selected_; }
    void SelectRow(int row) override { selected_ = row; }

    int edited = -1;  // the item the user picks in the open editor

private:
    struct Row {
        bool checked = false;
        std::vector<std::string> texts = std::vector<std::string>(5);
        int index = -1;
    };
    std::vector<Row> rows_;
    std::vector<std::vector<std::string>> choices_ = std::vector<std::vector<std::string>>(5);
    std::vector<bool> columnShown_ = std::vector<bool>(5, true);
    std::vector<int> widths_ = std::vector<int>(5, 64);
    int selected_ = -1;
};

class FakeForm : public IFormControl {
public:
    explicit FakeForm(std::string name = "frmPage") : name_(std::move(name)) {}
    template <class T>
    T* Add(const std::string& name) {
        auto control = std::make_unique<T>(name);
        T* raw = control.get();
        controls_[name] = std::move(control);
        return raw;
    }
    void Remove(const std::string& name) { controls_.erase(name); }
    std::string Name() const override { return name_; }
    IControl* FindControl(const std::string& name) override {
        auto it = controls_.find(name);
        return it == controls_.end() ? nullptr : it->second.get();
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetBusyCursor(bool busy) override { busy ? ++busyCount : --busyCount; }
    std::vector<std::string> messages;
    int busyCount = 0;

private:
    std::string name_;
    std::map<std::string, std::unique_ptr<IControl>> controls_;
};
