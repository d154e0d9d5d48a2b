// UXc12DataXLinks.h — a workbook's external links: other workbooks (sheet names, defined
// names, cached cell values), DDE and OLE links. The formula layer resolves [1]Sheet1!A1 and
// [Book.xlsx]Sheet1!A1 through TXc12DataXLinks::Find; cached values are held, not shown.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "UXc12Lists.h"
#include "UXc12Utils.h"

template <class T>
using TXc12XList = TXc12OwnList<T>;

enum TXc12XValueType : uint8_t { xvtNil = 0, xvtBoolean = 1, xvtError = 2, xvtNumber = 3, xvtString = 4 };

// A cached value; new and cleared it is the number 0.
class TXc12XCellValue {
public:
    void Clear();
    void SetAsBoolean(bool v);
    void SetAsError(TXc12CellError v);
    void SetAsFloat(double v);
    void SetAsString(const std::string& v);
    // Nil when `isNil`, else the number 0.
    void SetIsNil(bool isNil);
    TXc12XValueType ValueType() const { return type_; }
    bool AsBoolean() const { return byte_ != 0; }
    TXc12CellError AsError() const { return TXc12CellError(byte_); }
    double AsFloat() const { return number_; }
    const std::string& AsString() const { return text_; }

private:
    TXc12XValueType type_ = xvtNumber;
    uint8_t byte_ = 0;
    std::string text_;
    double number_ = 0;
};

class TXc12XCell : public TXc12XCellValue {
public:
    // Col and Row from an A1 reference; false when it does not parse.
    bool SetRef(std::string_view ref) { return RefStrToColRow(ref, Col, Row); }
    int Col = 0, Row = 0;
    int32_t VM = 0;
};

class TXc12XRow : public TXc12XList<TXc12XCell> {
public:
    int Row = 0;
};

class TXc12XSheetData : public TXc12XList<TXc12XRow> {
public:
    int32_t SheetId = 0;
    bool RefreshError = false;
};

using TXc12XSheetDataSet = TXc12XList<TXc12XSheetData>;

struct TXc12XDefinedName {
    std::string Name, RefersTo;
    int32_t SheetId = 0;
};
using TXc12XDefinedNames = TXc12XList<TXc12XDefinedName>;

class TXc12XExternalBook {
public:
    // The position of the sheet name, ASCII case ignored; -1 when none.
    int FindSheet(std::string_view name) const;
    std::vector<std::string> SheetNames;
    TXc12XDefinedNames DefinedNames;
    TXc12XSheetDataSet SheetDataSet;
    std::string Target;  // the other workbook's file name
};

class TXc12DdeValue : public TXc12XCellValue {};

class TXc12DdeValues : public TXc12XList<TXc12DdeValue> {
public:
    int32_t Cols = 0, Rows = 0;
};

struct TXc12DdeItem {
    std::string Name;
    bool Ole = false, Advise = false, PreferPic = false;
    TXc12DdeValues Values;
};

class TXc12DdeLink : public TXc12XList<TXc12DdeItem> {
public:
    std::string DdeService, DdeTopic;
};

struct TXc12OleItem {
    std::string Name;
    bool Icon = false, Advise = false, PreferPic = false;
};

class TXc12OleLink : public TXc12XList<TXc12OleItem> {
public:
    std::string Target, ProgId;
};

struct TXc12ExternalLink {
    TXc12XExternalBook Book;
    TXc12DdeLink DdeLink;
    TXc12OleLink OleLink;
};

class TXc12DataXLinks : public TXc12XList<TXc12ExternalLink> {
public:
    // A whole number n gives n - 1 when 1 <= n <= Count (else -1); any other text the first
    // link whose book target equals it, ASCII case ignored; -1 when none.
    int Find(std::string_view ref) const;
};
