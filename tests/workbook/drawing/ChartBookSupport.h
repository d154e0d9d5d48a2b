// ChartBookSupport.h — for the chart tests: the drawing group of a loaded .xls workbook, and a
// walk over a shape tree.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "../xls/XLSReaderTestUtil.h"
#include "UBIFFRecordIds.h"
#include "UEscherGroup.h"
#include "UEscherShape.h"

// Loads into `group` the workbook's drawing group: its MSODRAWINGGROUP record and the
// CONTINUE records after it, joined.
inline void LoadDrawingGroup(xlsread::Book& book, TEscherGroup& group) {
    std::vector<uint8_t> bytes;
    TBaseRecordStorage& globals = book.biff->Globals();
    bool inGroup = false;
    for (int i = 0; i < globals.Count(); ++i) {
        const TRecordData* r = globals.GetItems(i);
        if (!r) continue;
        inGroup = r->RecId == brMsoDrawingGroup || (inGroup && r->RecId == brContinue);
        if (inGroup) bytes.insert(bytes.end(), r->Data.begin(), r->Data.end());
    }
    if (!bytes.empty()) group.Load(bytes.data(), bytes.size());
}

// Calls `f` for every shape below `shape`, depth first.
inline void Walk(TShape& shape, const std::function<void(TShape&)>& f) {
    for (auto& c : shape.children) {
        f(*c);
        Walk(*c, f);
    }
}
