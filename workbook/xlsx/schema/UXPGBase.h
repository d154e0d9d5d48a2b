// UXPGBase.h — the base of the generated element classes: one object per XML element type,
// filled from a streaming parse, with owning lists for repeating elements, the document base
// that owns the error collector, and the conversions from attribute text to values.
// The classes themselves are generated from schema tables (*.xpg) by gen/xpggen.py.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UXpgXmlUtils.h"

class TXPGReader;
class TXPGDocBase;

// The value of an integer attribute or text that the part did not give, where the schema has
// no default of its own (a value no file writes: EMU, angles and percentages stay far below).
constexpr int32_t kXPGUnset = 0x7FFFFFF0;

// Raises Exception "List index out of bounds ..." for the lists below.
[[noreturn]] void XPGListIndexError(int index, int count);

// One element object. Flags (FAssigned): 1 a member holds values, 2 an attribute holds a
// value, 4 the own text is set (these three only from CheckAssigned), 8 the element was met,
// 16 the owner's event for this member has fired.
class TXPGBase {
public:
    explicit TXPGBase(TXPGDocBase* doc) : FDoc(doc) {}
    TXPGBase(const TXPGBase&) = delete;
    TXPGBase& operator=(const TXPGBase&) = delete;
    virtual ~TXPGBase() = default;

    // Counts the members that hold values and sets flags 1, 2 and 4; the base answers 1.
    virtual int CheckAssigned() { return 1; }
    // The object that takes the child element whose start tag the reader has just read.
    // The base takes every child as its own, silently.
    virtual TXPGBase* HandleElement(TXPGReader& reader);
    // Takes the attributes of the start tag (only called when the tag has some).
    virtual void HandleAttributes(TXPGReader& reader);
    // Called when the object becomes current again because one of its children ended.
    virtual void AfterTag() {}

    // True when the element was met in the XML (flag 8).
    bool Available() const { return (FAssigned & 8) != 0; }

    TXPGDocBase* FDoc;           // the owning document; not owned
    int32_t FElementCount = 0;   // child element names of the class (informative)
    int32_t FAttributeCount = 0; // attribute names of the class (informative)
    uint8_t FAssigned = 0;
};

// The owning list of one repeating element type; items are created with the list's document.
template <class T>
class TXPGList {
public:
    explicit TXPGList(TXPGDocBase* doc) : doc_(doc) {}
    TXPGList(const TXPGList&) = delete;
    TXPGList& operator=(const TXPGList&) = delete;

    // Appends a new item with its constructor values and returns it.
    T* Add() {
        items_.push_back(std::make_unique<T>(doc_));
        return items_.back().get();
    }
    // The item at a 0-based index; raises Exception for an index out of range.
    T& GetItems(int index) const {
        if (index < 0 || size_t(index) >= items_.size())
            XPGListIndexError(index, int(items_.size()));
        return *items_[size_t(index)];
    }
    T& operator[](int index) const { return GetItems(index); }
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }
    // Drops the last item (one that was offered an element and did not take it).
    void RemoveLast() {
        if (!items_.empty())
            items_.pop_back();
    }
    // The sum of the items' CheckAssigned; sets FAssigned when it is above 0.
    int CheckAssigned() {
        int n = 0;
        for (auto& item : items_)
            n += item->CheckAssigned();
        FAssigned = n > 0 ? 1 : 0;
        return n;
    }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    uint8_t FAssigned = 0;

private:
    TXPGDocBase* doc_;
    std::vector<std::unique_ptr<T>> items_;
};

// A plain owning list of element objects of any class, in the order they were added (items of
// a vocabulary whose repeating members mix classes).
class TXPGBaseList {
public:
    TXPGBaseList() = default;
    TXPGBaseList(const TXPGBaseList&) = delete;
    TXPGBaseList& operator=(const TXPGBaseList&) = delete;

    // Takes `item` and returns it.
    TXPGBase* Add(std::unique_ptr<TXPGBase> item) {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    // The item at a 0-based index; raises Exception for an index out of range.
    TXPGBase& GetItems(int index) const {
        if (index < 0 || size_t(index) >= items_.size())
            XPGListIndexError(index, int(items_.size()));
        return *items_[size_t(index)];
    }
    int Count() const { return int(items_.size()); }
    // Brings every item's assigned flags up to date.
    void CheckAssigned() {
        for (auto& item : items_)
            item->CheckAssigned();
    }

private:
    std::vector<std::unique_ptr<TXPGBase>> items_;
};

// The document of one parsed part: owns the error collector through which unknown names and
// invalid values are reported. Reports never stop a parse.
class TXPGDocBase {
public:
    TXPGDocBase() = default;
    TXPGDocBase(const TXPGDocBase&) = delete;
    TXPGDocBase& operator=(const TXPGDocBase&) = delete;
    virtual ~TXPGDocBase() = default;

    // Unknown element (kind 1) or attribute (kind 0): through the collector, then OnWarning.
    void ReportUnknown(int kind, std::string_view name);
    // An enumerated attribute whose text is no value of its enumeration.
    void ReportInvalidValue(std::string_view name, std::string_view value);

    TXpgPErrors Errors;  // the collector; its callback sees unknown names
    // Called with the text of every report ("Row 0: Unknown Element \"x\"" and the like).
    std::function<void(const std::string& message)> OnWarning;
    int WarningCount() const { return warnings_; }

private:
    int warnings_ = 0;
};

// Attribute text conversions of the element classes. None raises; text that does not convert
// gives 0 or false.
// Leading blanks, optional sign, decimal digits, or hexadecimal after "$", "x" or "0x";
// anything else (a trailing blank too) or a value outside 32 bits gives 0.
int32_t XPGStrToInt(std::string_view text);
// Optional sign and decimal digits within 64 bits (the variant types' 8-byte integers),
// blanks around them allowed; anything else gives 0.
int64_t XPGStrToInt64(std::string_view text);
// The text read as hexadecimal digits (at most 8, the bit pattern kept): "CC1A", "FF000000".
int32_t XPGHexToInt(std::string_view text);
// An ARGB colour written as up to 8 hexadecimal digits; same as XPGHexToInt.
inline int32_t XPGStrToColor(std::string_view text) { return XPGHexToInt(text); }
// Decimal with "." whatever the locale.
inline double XPGStrToReal(std::string_view text) { return XmlStrToFloat(text); }
// "true", "1", "t" in any case give true; anything else false.
bool XPGStrToBool(std::string_view text);
// As XPGStrToBool, except that a text other than "false", "0" and "f" gives true.
bool XPGStrToBoolProp(std::string_view text);

// ASCII case-insensitive equality.
bool XPGSameAscii(std::string_view a, std::string_view b);
// The index of `text` among `values` (ASCII case ignored), or -1.
int XPGFindEnumValue(const std::string_view* values, int count, std::string_view text);

// A coordinate or angle that is a number or the name of a shape guide. Kind: -1 not given,
// 0 a number, 1 a guide name.
struct TXPGAdjValue {
    std::string Guide;
    int32_t Kind = -1;
    int32_t Number = 0;
};
// A 32-bit integer text gives a number, any other non-empty text a guide name; an empty text
// leaves `value` as it is.
void XPGStrToAdj(std::string_view text, TXPGAdjValue& value);

// An element of another vocabulary kept as read: its qualified name as written, its text, and
// the attributes of it and of every element inside it, in document order (the names and texts
// of those inner elements are not kept).
class TXPGAnyElement final : public TXPGBase {
public:
    using TXPGBase::TXPGBase;
    int CheckAssigned() override { return 1; }
    void HandleAttributes(TXPGReader& reader) override;

    std::string QName;
    std::string Text;
    std::vector<std::pair<std::string, std::string>> Attributes;  // name as written, value
};

// A namespace of a vocabulary and the prefix its names carry in the generated classes.
struct TXPGNamespace {
    std::string_view Uri;
    std::string_view Prefix;
};
