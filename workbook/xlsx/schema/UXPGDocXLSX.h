// UXPGDocXLSX.h — one parsed SpreadsheetML part (workbook, worksheet, chartsheet, dialogsheet,
// style sheet, shared strings, comments, table): the root holder with one object per root
// element, the tag reader, and the events through which bulk items leave the parse one at a time.
// Create one document per part, set the events, call LoadFromStream, then read the roots.
#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "UXPGBase.h"
#include "UXPGSml.h"

class TStream;
class TXPGReader;

class TXPGDocXLSX : public TXPGDocBase {
public:
    TXPGDocXLSX();
    ~TXPGDocXLSX() override;

    // Parses the stream from its position as one part. Raises the XML reader's exceptions;
    // unknown names and bad values are only reported (OnWarning, Errors).
    void LoadFromStream(TStream& stream);
    // The same for a part held in memory.
    void LoadFromBytes(std::string_view bytes);
    // False when the last part read ended inside an element (a part cut short).
    bool Complete() const;

    // The root holder; a root whose element the part did not have is not Available.
    T__ROOT__& Root() { return *root_; }
    TCT_Stylesheet* GetStylesheet() { return root_->styleSheet.get(); }
    TCT_Sst* GetSst() { return root_->sst.get(); }
    TCT_Workbook* GetWorkbook() { return root_->workbook.get(); }
    TCT_Comments* GetComments() { return root_->comments.get(); }
    TCT_Table* GetTable() { return root_->table.get(); }
    TCT_Chartsheet* GetChartsheet() { return root_->chartsheet.get(); }
    TCT_Dialogsheet* GetDialogsheet() { return root_->dialogsheet.get(); }
    TCT_Worksheet* GetWorksheet() { return root_->worksheet.get(); }

    // The root that the part's document element filled, or null when the document element
    // was none of the roots (or the part was empty). A caller that expects a root and finds
    // none should fail the part rather than read it as empty.
    TXPGBase* FilledRoot();

    // A worksheet holds most of its bytes in cells, a shared-string part in its items: the
    // plain ones (a cell with attributes r, s and t and at most a <v>; an item with one <t>;
    // no references) are read straight from the text, past the element classes, to the same
    // effect. On by default; off, every element goes through the classes (a check of the
    // shortcuts compares the two).
    void SetPlainElementShortcuts(bool on);

    // Called as each <col> of a worksheet closes, whichever <cols> holds it.
    std::function<void(TCT_Col&)> OnCol;

private:
    std::unique_ptr<T__ROOT__> root_;
    std::unique_ptr<TXPGReader> reader_;
};
