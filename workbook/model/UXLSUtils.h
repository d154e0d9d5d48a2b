// UXLSUtils.h — base helpers of the workbook library: the CRC-32 text hash, character search,
// unit conversions, the index-keeping object list behind the model's lists, a read-only stream
// over foreign memory and the zip signature test that tells .xlsx from .xls.
#pragma once
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "UException.h"

// An index into one of the library's lists was outside the list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// CRC-32 of the reflected polynomial 0xEDB88320, started at 0xFFFFFFFF and not inverted at the
// end (the complement of the usual CRC-32); no bytes give 0xFFFFFFFF.
uint32_t CalcCRC32(const void* buffer, size_t size);

// 1-based position (in code points) of the first / last occurrence of `ch`; -1 when absent.
int CPos(char32_t ch, std::string_view text);
int RCPos(char32_t ch, std::string_view text);
// The part before the first `ch`; `text` keeps the part after it. Without `ch` the whole text
// is returned and `text` emptied.
std::string SplitAtChar(char32_t ch, std::string& text);

double EmuToCm(int64_t emu);
int64_t CmToEmu(double cm);
// True when every code point is at most U+00FF (an empty text included).
bool IsByteString(std::string_view text);
int ClampInt(int value, int minimum, int maximum);
// 2 × level blanks, the indent of the style objects' debug texts.
std::string MakeIndent(int level);
// Reads 4 bytes and moves back: true for "PK" 03 04. Fewer than 4 bytes left: false.
bool IsZipStream(std::istream& stream);

// A list of integers with pop.
class TIntegerList {
public:
    void Add(int value) { items_.push_back(value); }
    int GetItems(size_t index) const;
    int Pop();
    size_t Count() const { return items_.size(); }
    void Clear() { items_.clear(); }

private:
    std::vector<int> items_;
};

// An item that knows its position in its list.
class TIndexObject {
public:
    virtual ~TIndexObject() = default;
    // The owned object of the requested kind; none here.
    virtual void* QueryObject(int /*kind*/) { return nullptr; }
    int Index() const { return index_; }
    void SetIndex(int index) { index_ = index; }

private:
    int index_ = 0;
};

// An owning list whose items carry their positions; every insertion or removal keeps them so.
class TIndexObjectList {
public:
    TIndexObjectList() = default;
    TIndexObjectList(const TIndexObjectList&) = delete;
    TIndexObjectList& operator=(const TIndexObjectList&) = delete;
    virtual ~TIndexObjectList() = default;

    int Count() const { return int(items_.size()); }
    // Appends and takes ownership; the item's index becomes its position. Returns that index.
    int Add(std::unique_ptr<TIndexObject> item);
    // Frees the item at `index` and renumbers the rest. Throws EListError when out of range.
    void Delete(int index);
    // Removes the item at `index` without freeing it; renumbers the rest.
    std::unique_ptr<TIndexObject> Extract(int index);
    void Clear();
    // Sets the index of every item from `start` on to its position (empty positions skipped).
    void ReIndex(int start);
    // The item at `index`; throws EListError naming the kind of item when out of range.
    TIndexObject* Get(int index) const;
    // What the items are, for messages ("Font", "Cell format", ...).
    virtual const char* ItemName() const { return "List"; }

protected:
    virtual void Changed() {}

private:
    std::vector<std::unique_ptr<TIndexObject>> items_;
};

// A read-only stream over memory it does not own (seekable).
class TPointerMemoryStream : public std::istream {
public:
    TPointerMemoryStream() : std::istream(&buf_) {}
    TPointerMemoryStream(const void* data, size_t size) : std::istream(&buf_) { SetData(data, size); }
    void SetData(const void* data, size_t size);

private:
    class TBuf : public std::streambuf {
    public:
        void Set(char* begin, size_t size) { setg(begin, begin, begin + size); }

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
            return seekoff(off_type(pos), std::ios_base::beg, mode);
        }
    };
    TBuf buf_;
};
