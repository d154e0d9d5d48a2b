// UUIControls.h — the few things the progress display needs of the window's controls: a
// progress bar, a label, a memo of output lines and a grid of set items. The user interface
// implements them over its widgets; tests implement them in memory. Colours are 0x00BBGGRR.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class IProgressBarControl {
public:
    virtual ~IProgressBarControl() = default;
    virtual int Max() const = 0;
    virtual void SetMax(int value) = 0;
    virtual int Position() const = 0;
    virtual void SetPosition(int value) = 0;
    // Paints at once (the message loop does not run during a record).
    virtual void Repaint() = 0;
};

class ILabelControl {
public:
    virtual ~ILabelControl() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetHint(const std::string& text) = 0;
    virtual void SetFontColor(uint32_t color) = 0;
    virtual void Repaint() = 0;
};

class IMemoControl {
public:
    virtual ~IMemoControl() = default;
    virtual void AddLine(const std::string& text) = 0;
    virtual void Clear() = 0;
};

// A grid of items: rows from 1 (row 0 holds the titles), columns from 0.
class IItemGridControl {
public:
    // Asked for the text colour of a cell while it is painted.
    using TCellColorHandler = std::function<void(int column, int row, uint32_t& color)>;

    virtual ~IItemGridControl() = default;
    virtual int RowCount() const = 0;
    virtual std::string Cell(int column, int row) const = 0;
    virtual void SetCell(int column, int row, const std::string& text) = 0;
    // True for a column whose cells choose from a list of texts.
    virtual bool IsListColumn(int column) const = 0;
    // Adds the text to a list column's choices when it is not there yet.
    virtual void AddChoice(int column, const std::string& text) = 0;
    // Installs (or, with an empty handler, removes) the cell-colour handler.
    virtual void SetCellColorHandler(TCellColorHandler handler) = 0;
};
