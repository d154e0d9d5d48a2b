#include "UXLSMMUBlockManager.h"

#include <algorithm>
#include <new>

#include "UXLSErrorManager.h"

namespace {

constexpr std::array<uint8_t, 256> MakeTypeSizes() {
    std::array<uint8_t, 256> t{};
    const uint8_t sizes[13] = {0, 0, 1, 2, 4, 4, 4, 4, 8, 2, 4, 1, 1};
    for (int k = 1; k <= 12; ++k) {
        t[size_t(k)] = sizes[k];
        t[size_t(k | 0x40)] = uint8_t(sizes[k] + 2);
    }
    return t;
}

// Bytes taken by a gap of n columns.
int GapBytes(int n) { return n / MMU_MAX_RUN + (n % MMU_MAX_RUN ? 1 : 0); }

uint8_t* WriteGap(uint8_t* p, int n) {
    for (int i = 0; i < n / MMU_MAX_RUN; ++i) *p++ = 0xFF;
    if (n % MMU_MAX_RUN) *p++ = uint8_t(0x80 | (n % MMU_MAX_RUN));
    return p;
}

// Largest block buffer: keeps every offset and size far inside int32.
constexpr int64_t kMaxBlockBytes = int64_t(1) << 30;

}  // namespace

const std::array<uint8_t, 256> XLSMMUTypeSize = MakeTypeSizes();
const uint8_t XLSMMURowTemplate[MMU_ROW_HEADER] = {0, 0, 0, 0, 300 & 0xFF, 300 >> 8};

int MMUItemSize(const uint8_t* item) {
    if (item[0] & 0x80) return 1;
    if (item[1] & MMU_VAR_ITEM) return 4 + GetU16LE(item + 2);
    return 2 + item[0] * XLSMMUTypeSize[item[1]];
}

int MMUVectorSize(const uint8_t* vector) {
    if (GetU16LE(vector) == 0) return MMU_FIRST_ITEM;
    const int32_t last = GetI32LE(vector + 2);
    return last + MMUItemSize(vector + last);
}

void TXLSMMUBlock::Trim() {
    if (Capacity == Size) return;
    if (Size == 0) {
        std::free(Buffer);
        Buffer = nullptr;
    } else if (auto* p = static_cast<uint8_t*>(std::realloc(Buffer, size_t(Size)))) {
        Buffer = p;
    } else {
        return;
    }
    Capacity = Size;
}

void TXLSMMUBlock::Reserve(int64_t size) {
    if (size <= Capacity) return;
    if (size > kMaxBlockBytes) throw EXLSError("Worksheet rows hold too much data (a block of 256 rows passed 1 GB)");
    int64_t cap = std::max<int64_t>({size, int64_t(Capacity) + Capacity / 2, 256});
    cap = std::min(cap, kMaxBlockBytes);
    auto* p = static_cast<uint8_t*>(std::realloc(Buffer, size_t(cap)));
    if (!p) throw std::bad_alloc();
    Buffer = p;
    Capacity = int32_t(cap);
}

bool TXLSMMUBlock::HasRows() const {
    for (int32_t o : Offsets)
        if (o >= 0) return true;
    return false;
}

// ---- iterator ----

void TXLSMMUVectorIterator::SetVector(const uint8_t* vector) {
    vec_ = vector;
    item_ = nullptr;
    first_ = count_ = 0;
}

void TXLSMMUVectorIterator::Decode() {
    const uint8_t b = item_[0];
    gap_ = b & 0x80;
    count_ = gap_ ? b & 0x7F : b;
    type_ = gap_ ? 0 : item_[1];
}

bool TXLSMMUVectorIterator::Seek(int& col, const uint8_t*& data, uint8_t& type) {
    if (!vec_) return false;
    const int n = GetU16LE(vec_);
    if (col < 0 || col >= n) return false;
    if (!item_ || col < first_) {
        item_ = vec_ + MMU_FIRST_ITEM;
        first_ = 0;
        Decode();
    }
    while (col >= first_ + count_) {
        item_ += MMUItemSize(item_);
        first_ += count_;
        Decode();
    }
    if (gap_) {
        col = first_ + count_ - 1;
        return false;
    }
    type = type_;
    data = (type_ & MMU_VAR_ITEM) ? item_ + 2 : item_ + 2 + (col - first_) * XLSMMUTypeSize[type_];
    return true;
}

bool TXLSMMUVectorIterator::SeekNext(int& col, const uint8_t*& data, uint8_t& type) {
    if (!vec_) return false;
    const int n = GetU16LE(vec_);
    for (; col < n; ++col)
        if (Seek(col, data, type)) return true;
    return false;
}

// ---- rebuild workspace ----

int TXLSMMURebuildVector::EntrySize(int32_t at) const {
    const uint8_t t = buf_[size_t(at)];
    return (t & MMU_VAR_ITEM) ? GetU16LE(&buf_[size_t(at) + 1]) : XLSMMUTypeSize[t];
}

void TXLSMMURebuildVector::Expand(const uint8_t* vector) {
    const int n = GetU16LE(vector);
    slots_.assign(size_t(n), -1);
    buf_.clear();
    const uint8_t* p = vector + MMU_FIRST_ITEM;
    for (int col = 0; col < n;) {
        if (p[0] & 0x80) {
            col += p[0] & 0x7F;
            ++p;
            continue;
        }
        const uint8_t t = p[1];
        if (t & MMU_VAR_ITEM) {
            const int len = GetU16LE(p + 2);
            slots_[size_t(col++)] = int32_t(buf_.size());
            buf_.push_back(t);
            buf_.insert(buf_.end(), p + 2, p + 4 + len);
            p += 4 + len;
            continue;
        }
        const int size = XLSMMUTypeSize[t];
        const uint8_t* v = p + 2;
        for (int k = 0; k < p[0]; ++k, v += size) {
            slots_[size_t(col++)] = int32_t(buf_.size());
            buf_.push_back(t);
            buf_.insert(buf_.end(), v, v + size);
        }
        p = v;
    }
}

void TXLSMMURebuildVector::SetSlot(int col, uint8_t type, int varLength) {
    slots_[size_t(col)] = int32_t(buf_.size());
    buf_.push_back(type);
    if (type & MMU_VAR_ITEM) {
        buf_.push_back(uint8_t(varLength & 0xFF));
        buf_.push_back(uint8_t(varLength >> 8));
        buf_.resize(buf_.size() + size_t(varLength));
    } else {
        buf_.resize(buf_.size() + XLSMMUTypeSize[type]);
    }
}

int TXLSMMURebuildVector::EncodedSize() const {
    const int n = int(slots_.size());
    int size = MMU_FIRST_ITEM;
    for (int i = 0; i < n;) {
        if (slots_[size_t(i)] < 0) {
            int j = i;
            while (j < n && slots_[size_t(j)] < 0) ++j;
            size += GapBytes(j - i);
            i = j;
            continue;
        }
        const uint8_t t = buf_[size_t(slots_[size_t(i)])];
        if (t & MMU_VAR_ITEM) {
            size += 4 + EntrySize(slots_[size_t(i)]);
            ++i;
            continue;
        }
        int j = i;
        while (j < n && j - i < MMU_MAX_RUN && slots_[size_t(j)] >= 0 && buf_[size_t(slots_[size_t(j)])] == t) ++j;
        size += 2 + (j - i) * XLSMMUTypeSize[t];
        i = j;
    }
    return size;
}

uint8_t* TXLSMMURebuildVector::Write(uint8_t* vector, int col) const {
    const int n = int(slots_.size());
    uint8_t* p = vector + MMU_FIRST_ITEM;
    uint8_t* last = p;
    uint8_t* result = nullptr;
    for (int i = 0; i < n;) {
        if (slots_[size_t(i)] < 0) {
            int j = i;
            while (j < n && slots_[size_t(j)] < 0) ++j;
            p = WriteGap(p, j - i);
            i = j;
            continue;
        }
        const uint8_t* e = &buf_[size_t(slots_[size_t(i)])];
        const uint8_t t = e[0];
        last = p;
        if (t & MMU_VAR_ITEM) {
            const int len = GetU16LE(e + 1);
            p[0] = 1;
            p[1] = t;
            std::memcpy(p + 2, e + 1, size_t(2 + len));
            if (i == col) result = p + 2;
            p += 4 + len;
            ++i;
            continue;
        }
        const int size = XLSMMUTypeSize[t];
        int j = i;
        while (j < n && j - i < MMU_MAX_RUN && slots_[size_t(j)] >= 0 && buf_[size_t(slots_[size_t(j)])] == t) ++j;
        p[0] = uint8_t(j - i);
        p[1] = t;
        p += 2;
        for (int k = i; k < j; ++k, p += size) {
            std::memcpy(p, &buf_[size_t(slots_[size_t(k)]) + 1], size_t(size));
            if (k == col) result = p;
        }
        i = j;
    }
    PutU16LE(vector, uint16_t(n));
    PutI32LE(vector + 2, int32_t(last - vector));
    return result;
}

// ---- block manager ----

TXLSMMUBlockManager::TXLSMMUBlockManager() = default;
TXLSMMUBlockManager::~TXLSMMUBlockManager() = default;

void TXLSMMUBlockManager::SetBlock(TXLSMMUBlock* block) {
    block_ = block;
    row_ = -1;
    iter_.SetVector(nullptr);
}

void TXLSMMUBlockManager::SelectRow(int row) {
    if (row == row_) return;
    row_ = row;
    iter_.SetVector(nullptr);
}

uint8_t* TXLSMMUBlockManager::CurrentVector() const {
    const int32_t off = block_->Offsets[row_];
    return off < 0 ? nullptr : block_->Buffer + off;
}

uint8_t* TXLSMMUBlockManager::Vector(int row) {
    if (!block_->Buffer) return nullptr;
    SelectRow(row);
    return CurrentVector();
}

TXLSRowRecord TXLSMMUBlockManager::FindRow(int row) {
    SelectRow(row);
    uint8_t* vec = CurrentVector();
    return TXLSRowRecord(vec ? vec + MMU_VEC_HEAD : nullptr);
}

TXLSRowRecord TXLSMMUBlockManager::FindOrAddRow(int row) {
    SelectRow(row);
    if (uint8_t* vec = CurrentVector()) return TXLSRowRecord(vec + MMU_VEC_HEAD);
    iter_.SetVector(nullptr);
    const int32_t off = AppendSpace(MMU_FIRST_ITEM);
    uint8_t* vec = block_->Buffer + off;
    PutU16LE(vec, 0);
    PutI32LE(vec + 2, MMU_FIRST_ITEM);
    std::memcpy(vec + MMU_VEC_HEAD, XLSMMURowTemplate, MMU_ROW_HEADER);
    block_->Offsets[row_] = off;
    return TXLSRowRecord(vec + MMU_VEC_HEAD);
}

uint8_t* TXLSMMUBlockManager::AddCell(int row, int col, uint8_t type) { return Place(row, col, type, -1); }

uint8_t* TXLSMMUBlockManager::AddVarCell(int row, int col, uint8_t type, int length) {
    if (length < 0 || length > 0xFFFF) throw EXLSError("Cell item is too large to store");
    return Place(row, col, type, length);
}

bool TXLSMMUBlockManager::FindCell(int row, int col, const uint8_t*& data, uint8_t& type) {
    SelectRow(row);
    const uint8_t* vec = CurrentVector();
    if (!vec) return false;
    if (iter_.Vector() != vec) iter_.SetVector(vec);
    int c = col;
    return iter_.Seek(c, data, type);
}

int TXLSMMUBlockManager::NextRow(int row) {
    for (int r = row < 0 ? 0 : row; r < 256; ++r)
        if (block_->Offsets[r] >= 0) {
            SelectRow(r);
            return r;
        }
    return -1;
}

uint8_t* TXLSMMUBlockManager::Place(int row, int col, uint8_t type, int varLength) {
    SelectRow(row);
    iter_.SetVector(nullptr);
    const bool var = varLength >= 0;
    const int cellBytes = var ? varLength : XLSMMUTypeSize[type];
    const uint8_t typeByte = var ? uint8_t(type | MMU_VAR_ITEM) : type;
    const int itemBytes = (var ? 4 : 2) + cellBytes;
    uint8_t* vec = CurrentVector();
    const int n = vec ? GetU16LE(vec) : 0;

    if (n == 0) {
        // First cell of the row: [header][record][gap bytes][item].
        const int g = GapBytes(col);
        int32_t off;
        if (!vec) {
            off = AppendSpace(MMU_FIRST_ITEM + g + itemBytes);
            block_->Offsets[row_] = off;
            std::memcpy(block_->Buffer + off + MMU_VEC_HEAD, XLSMMURowTemplate, MMU_ROW_HEADER);
        } else {
            off = block_->Offsets[row_];
            InsertSpace(off + MMU_FIRST_ITEM, g + itemBytes);
        }
        vec = block_->Buffer + off;
        uint8_t* p = WriteGap(vec + MMU_FIRST_ITEM, col);
        PutU16LE(vec, uint16_t(col + 1));
        PutI32LE(vec + 2, int32_t(p - vec));
        p[0] = 1;
        p[1] = typeByte;
        if (var) PutU16LE(p + 2, uint16_t(varLength));
        return p + 2;
    }

    const int32_t off = block_->Offsets[row_];
    if (col < n) {
        if (!var) {
            // The same fixed type again: the encoding does not change, write in place.
            iter_.SetVector(vec);
            int c = col;
            const uint8_t* data = nullptr;
            uint8_t t = 0;
            if (iter_.Seek(c, data, t) && t == type) return const_cast<uint8_t*>(data);
            iter_.SetVector(nullptr);
        }
        if (!rebuild_) rebuild_ = std::make_unique<TXLSMMURebuildVector>();
        rebuild_->Expand(vec);
        rebuild_->SetSlot(col, typeByte, varLength);
        const int oldSize = MMUVectorSize(vec);
        const int newSize = rebuild_->EncodedSize();
        ShiftTail(off + oldSize, off + newSize);
        return rebuild_->Write(block_->Buffer + off, col);
    }

    const int32_t lastOff = GetI32LE(vec + 2);
    const int32_t end = off + lastOff + MMUItemSize(vec + lastOff);
    if (col == n && !var && vec[lastOff + 1] == type && vec[lastOff] < MMU_MAX_RUN) {
        // Grow the last run by one cell.
        InsertSpace(end, cellBytes);
        vec = block_->Buffer + off;
        ++vec[lastOff];
        PutU16LE(vec, uint16_t(col + 1));
        return block_->Buffer + end;
    }
    const int g = GapBytes(col - n);
    InsertSpace(end, g + itemBytes);
    vec = block_->Buffer + off;
    uint8_t* p = WriteGap(block_->Buffer + end, col - n);
    PutU16LE(vec, uint16_t(col + 1));
    PutI32LE(vec + 2, int32_t(p - vec));
    p[0] = 1;
    p[1] = typeByte;
    if (var) PutU16LE(p + 2, uint16_t(varLength));
    return p + 2;
}

void TXLSMMUBlockManager::Reserve(int32_t size) { block_->Reserve(size); }

int32_t TXLSMMUBlockManager::AppendSpace(int32_t n) {
    Reserve(block_->Size + n);
    const int32_t off = block_->Size;
    block_->Size += n;
    return off;
}

void TXLSMMUBlockManager::InsertSpace(int32_t at, int32_t n) {
    Reserve(block_->Size + n);
    const bool atEnd = at == block_->Size;
    if (!atEnd) std::memmove(block_->Buffer + at + n, block_->Buffer + at, size_t(block_->Size - at));
    block_->Size += n;
    if (atEnd) return;  // appended: no vector moved
    const int32_t cur = block_->Offsets[row_];
    for (int32_t& o : block_->Offsets)
        if (o > cur) o += n;
}

void TXLSMMUBlockManager::ShiftTail(int32_t e, int32_t e2) {
    const int32_t d = e2 - e;
    if (d == 0) return;
    if (d > 0) Reserve(block_->Size + d);
    std::memmove(block_->Buffer + e2, block_->Buffer + e, size_t(block_->Size - e));
    block_->Size += d;
    const int32_t cur = block_->Offsets[row_];
    for (int32_t& o : block_->Offsets)
        if (o > cur) o += d;
}
