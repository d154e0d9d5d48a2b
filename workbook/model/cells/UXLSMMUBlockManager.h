// UXLSMMUBlockManager.h — the byte-level engine beneath a worksheet's cell store. Rows live in
// blocks of 256; each block is one byte buffer holding a run-length encoded vector per row:
//   vector: [uint16 column count][int32 offset of the last item][6-byte row record][items]
//   items:  gap byte 0x80|n (n empty columns, 1..127)
//           run [k 1..127][type][k values of TypeSize[type] bytes]
//           variable item [1][type|0x80][uint16 L][L bytes]
// Vectors lie in the buffer in the order their rows were created; the offset table is the
// only index. Every pointer into a buffer is invalid after any write to the block.
#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "UByteOrder.h"

constexpr int MMU_ROW_HEADER = 6;                       // size of the row record
constexpr int MMU_VEC_HEAD = 6;                         // column count + last-item offset
constexpr int MMU_FIRST_ITEM = MMU_VEC_HEAD + MMU_ROW_HEADER;
constexpr int MMU_MAX_RUN = 127;
constexpr uint8_t MMU_VAR_ITEM = 0x80;

// Bytes per cell of each fixed-size storage type (the XF field included); 0 for the rest.
extern const std::array<uint8_t, 256> XLSMMUTypeSize;
// The row record every new row starts with: flags 0, XF 0, outline level 0, height 300.
extern const uint8_t XLSMMURowTemplate[MMU_ROW_HEADER];

// A view of a 6-byte row record: flags (1 hidden, 2 custom height, 4 collapsed, 8 thick top,
// 16 thick bottom, 32 phonetic), XF, outline level, height in twips (0xFFFF = none).
class TXLSRowRecord {
public:
    explicit TXLSRowRecord(uint8_t* p = nullptr) : p_(p) {}
    explicit operator bool() const { return p_ != nullptr; }
    uint8_t* Data() const { return p_; }
    uint8_t Flags() const { return p_[0]; }
    void SetFlags(uint8_t v) { p_[0] = v; }
    uint16_t XF() const { return GetU16LE(p_ + 1); }
    void SetXF(uint16_t v) { PutU16LE(p_ + 1, v); }
    uint8_t OutlineLevel() const { return p_[3]; }
    void SetOutlineLevel(uint8_t v) { p_[3] = v; }
    uint16_t Height() const { return GetU16LE(p_ + 4); }
    void SetHeight(uint16_t v) { PutU16LE(p_ + 4, v); }

private:
    uint8_t* p_;
};

// One block of 256 rows.
struct TXLSMMUBlock {
    TXLSMMUBlock() { std::memset(Offsets, 0xFF, sizeof Offsets); }
    ~TXLSMMUBlock() { std::free(Buffer); }
    TXLSMMUBlock(const TXLSMMUBlock&) = delete;
    TXLSMMUBlock& operator=(const TXLSMMUBlock&) = delete;
    // Gives spare capacity back (the buffer shrinks to its used size).
    void Trim();
    // Makes room for `size` bytes (growing by half at least); throws EXLSError past 1 GB.
    void Reserve(int64_t size);
    bool HasRows() const;

    int32_t Size = 0;      // used bytes
    int32_t Capacity = 0;  // allocated bytes
    uint8_t* Buffer = nullptr;
    int32_t Offsets[256];  // by row mod 256: offset of the row's vector, -1 for none
};

// Finds columns in one row vector and walks its cells left to right; keeps its place, so a
// left-to-right walk reads each item once.
class TXLSMMUVectorIterator {
public:
    // Starts over on `vector` (null: no row).
    void SetVector(const uint8_t* vector);
    const uint8_t* Vector() const { return vec_; }
    // The cell at `col`: its data pointer (a fixed cell's first byte; a variable item's length
    // field) and type byte (0x80 set for variable items). Inside a gap: false, and `col`
    // becomes the gap's last column.
    bool Seek(int& col, const uint8_t*& data, uint8_t& type);
    // The first stored cell at or after `col`.
    bool SeekNext(int& col, const uint8_t*& data, uint8_t& type);

private:
    void Decode();
    const uint8_t* vec_ = nullptr;
    const uint8_t* item_ = nullptr;
    int first_ = 0;
    int count_ = 0;
    bool gap_ = false;
    uint8_t type_ = 0;
};

// Scratch space that expands a row to one slot per column, replaces one column and encodes
// the row again (writes left of a row's last column).
class TXLSMMURebuildVector {
public:
    // Expands the items of `vector` into slots.
    void Expand(const uint8_t* vector);
    // Points slot `col` at a new entry; returns the pointer to its bytes (a variable entry: its
    // length field, already set).
    void SetSlot(int col, uint8_t type, int varLength);
    // Bytes of the vector as it will be encoded.
    int EncodedSize() const;
    // Writes header and items behind the row record of `vector`; returns column `col`'s data
    // pointer.
    uint8_t* Write(uint8_t* vector, int col) const;

private:
    int EntrySize(int32_t at) const;
    std::vector<int32_t> slots_;  // offset of the column's entry in buf_, -1 for empty
    std::vector<uint8_t> buf_;    // entries: [type][bytes] or [type|0x80][uint16 L][L bytes]
};

// The current block and row; creates rows and cells, moves bytes and keeps the offsets right.
// Rows here are rows within the block (0..255).
class TXLSMMUBlockManager {
public:
    TXLSMMUBlockManager();
    ~TXLSMMUBlockManager();

    void SetBlock(TXLSMMUBlock* block);
    TXLSMMUBlock* Block() const { return block_; }

    void SelectRow(int row);
    // The row record of `row`, or null when the row has no vector.
    TXLSRowRecord FindRow(int row);
    // As FindRow; a row without a vector gets an empty one (its record from the template).
    TXLSRowRecord FindOrAddRow(int row);
    // Creates or replaces a fixed-size cell; returns its first byte (TypeSize[type] bytes).
    uint8_t* AddCell(int row, int col, uint8_t type);
    // Creates or replaces a variable item of `length` bytes; returns its uint16 length field.
    uint8_t* AddVarCell(int row, int col, uint8_t type, int length);
    // The cell's data pointer and type byte; false when the row or the cell is absent.
    bool FindCell(int row, int col, const uint8_t*& data, uint8_t& type);
    // The first row at or after `row` that has a vector, selected; -1 when there is none.
    int NextRow(int row);
    // The vector of `row` (null when none).
    uint8_t* Vector(int row);

private:
    uint8_t* Place(int row, int col, uint8_t type, int varLength);
    uint8_t* CurrentVector() const;
    void Reserve(int32_t size);
    void InsertSpace(int32_t at, int32_t n);
    void ShiftTail(int32_t e, int32_t e2);
    int32_t AppendSpace(int32_t n);

    TXLSMMUBlock* block_ = nullptr;
    int row_ = -1;
    TXLSMMUVectorIterator iter_;
    std::unique_ptr<TXLSMMURebuildVector> rebuild_;
};

// Size in bytes of the item whose header is at `item`.
int MMUItemSize(const uint8_t* item);
// Size in bytes of a whole vector.
int MMUVectorSize(const uint8_t* vector);
