#include "UXc12DataSST.h"

#include <cstring>
#include <functional>

#include "UFormat.h"
#include "UUnicode.h"
#include "UXLSErrorManager.h"
#include "UXc12DataStyleSheet.h"

namespace {
constexpr size_t kChunk = 1 << 20;
size_t HashOf(std::string_view s) { return std::hash<std::string_view>()(s); }
}  // namespace

void TStringHash::Clear() {
    slots_.clear();
    count_ = 0;
}

template <class F>
void TStringHash::Grow(const F& textOf) {
    std::vector<int32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    for (int32_t v : old) {
        if (!v) continue;
        size_t i = HashOf(textOf(v - 1)) & mask;
        while (slots_[i]) i = (i + 1) & mask;
        slots_[i] = v;
    }
}

template <class F>
void TStringHash::Add(std::string_view key, int32_t index, const F& textOf) {
    if ((count_ + 1) * 2 > slots_.size()) Grow(textOf);
    const size_t mask = slots_.size() - 1;
    size_t i = HashOf(key) & mask;
    while (slots_[i]) {
        if (textOf(slots_[i] - 1) == key) {
            slots_[i] = index + 1;
            return;
        }
        i = (i + 1) & mask;
    }
    slots_[i] = index + 1;
    ++count_;
}

template <class F>
int32_t TStringHash::ValueOf(std::string_view key, const F& textOf) const {
    if (slots_.empty()) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashOf(key) & mask; slots_[i]; i = (i + 1) & mask)
        if (textOf(slots_[i] - 1) == key) return slots_[i] - 1;
    return -1;
}

const TXc12DynFontRunArray* TXc12LoadedStrings::FontRuns(int index) const {
    const int32_t r = items_[size_t(index)].Runs;
    return r < 0 ? nullptr : &runs_[size_t(r)];
}

int TXc12LoadedStrings::Find(std::string_view text) const {
    const auto textOf = [this](int32_t i) { return items_[size_t(i)].View(); };
    std::call_once(hashOnce_, [&] {
        // In index order, so the highest index of equal texts wins.
        for (int32_t i = 0; i < Count(); ++i)
            if (items_[size_t(i)].Runs < 0) hash_.Add(textOf(i), i, textOf);
    });
    return hash_.ValueOf(text, textOf);
}

TXc12DataSST::TXc12DataSST(TXc12DataStyleSheet* styleSheet) : styleSheet_(styleSheet) {}

// Fonts belong to the style sheet, which may already be gone: nothing is released here.
TXc12DataSST::~TXc12DataSST() = default;

const char* TXc12DataSST::Store(std::string_view text) {
    if (text.empty()) return "";
    if (text.size() > kChunk / 4) {
        // A long text gets a chunk of its own; the current chunk goes on being filled.
        std::unique_ptr<char[]> big(new char[text.size()]);
        std::memcpy(big.get(), text.data(), text.size());
        const char* p = big.get();
        chunks_.insert(chunks_.end() - (chunks_.empty() ? 0 : 1), std::move(big));
        return p;
    }
    if (chunks_.empty() || chunkSize_ - chunkUsed_ < text.size()) {
        chunks_.push_back(std::unique_ptr<char[]>(new char[kChunk]));
        chunkSize_ = kChunk;
        chunkUsed_ = 0;
    }
    char* p = chunks_.back().get() + chunkUsed_;
    std::memcpy(p, text.data(), text.size());
    chunkUsed_ += text.size();
    return p;
}

int TXc12DataSST::Append(std::string_view text, int32_t runs) {
    if (size_t(Count()) >= size_t(INT32_MAX)) throw EXLSError("Too many shared strings");
    if (text.size() > UINT32_MAX) throw EXLSError("Shared string is too long");
    items_.push_back({Store(text), uint32_t(text.size()), runs});
    return Count() - 1;
}

int TXc12DataSST::AppendString(std::string_view text) { return Append(text, -1); }

int TXc12DataSST::AppendFormatted(std::string_view text, const TXc12DynFontRunArray& runs) {
    runs_.push_back(runs);
    return Append(text, int32_t(runs_.size()) - 1);
}

int TXc12DataSST::AppendCompressed(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (unsigned char c : bytes) AppendUtf8(text, c);
    return AppendString(text);
}

int TXc12DataSST::AppendUncompressed(std::u16string_view units) { return AppendString(Utf16ToUtf8(units)); }

void TXc12DataSST::HashPending() {
    const auto textOf = [this](int32_t i) { return OwnText(i); };
    // In index order, so the highest index of equal texts wins.
    for (; hashed_ < int(items_.size()); ++hashed_)
        if (items_[size_t(hashed_)].Runs < 0) hash_.Add(textOf(hashed_), hashed_, textOf);
}

int TXc12DataSST::AddString(std::string_view text) {
    const auto textOf = [this](int32_t i) { return OwnText(i); };
    // Own items appended since the last lookup join the hash first; they stand above the
    // loaded strings, so an equal one of them wins.
    HashPending();
    const int32_t own = hash_.ValueOf(text, textOf);
    if (own >= 0) return loadedCount_ + own;
    if (loaded_) {
        const int found = loaded_->Find(text);
        if (found >= 0) return found;
    }
    const int index = AppendString(text);
    hash_.Add(textOf(index - loadedCount_), index - loadedCount_, textOf);
    hashed_ = int(items_.size());
    return index;
}

void TXc12DataSST::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EXLSError(Format("Shared string index %d is out of range (the table has %d)", index, Count()));
}

void TXc12DataSST::AddRef(int index) {
    CheckIndex(index);
    if (size_t(index) >= refs_.size()) refs_.resize(size_t(index) + 1, 0);
    ++refs_[size_t(index)];
}

int TXc12DataSST::RefCount(int index) const {
    CheckIndex(index);
    return size_t(index) < refs_.size() ? refs_[size_t(index)] : 0;
}

std::string_view TXc12DataSST::ItemText(int index) const {
    if (index < 0 || index >= Count()) throw EXLSError("Index out of range");
    return index < loadedCount_ ? loaded_->ItemText(index) : OwnText(index - loadedCount_);
}

const TXc12DynFontRunArray* TXc12DataSST::FontRuns(int index) const {
    CheckIndex(index);
    if (index < loadedCount_) return loaded_->FontRuns(index);
    const int32_t r = items_[size_t(index - loadedCount_)].Runs;
    return r < 0 ? nullptr : &runs_[size_t(r)];
}

void TXc12DataSST::Freeze() {
    if (loaded_ || items_.empty()) return;
    auto loaded = std::make_shared<TXc12LoadedStrings>();
    // A copy sized to the items, not to the vector's growth.
    loaded->items_.assign(items_.begin(), items_.end());
    loaded->runs_ = std::move(runs_);
    loaded->chunks_ = std::move(chunks_);
    loadedCount_ = loaded->Count();
    loaded_ = std::move(loaded);
    std::vector<TItem>().swap(items_);
    runs_.clear();
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
    hash_.Clear();
    hashed_ = 0;
}

void TXc12DataSST::Share(std::shared_ptr<const TXc12LoadedStrings> loaded) {
    if (Count() != 0) throw EXLSError("Shared strings can be shared only by an empty table");
    if (loaded && loaded->HasFormatted()) throw EXLSError("Formatted shared strings can not be shared");
    loadedCount_ = loaded ? loaded->Count() : 0;
    loaded_ = std::move(loaded);
}

void TXc12DataSST::RebuildHash() {
    hash_.Clear();
    hashed_ = 0;
    HashPending();
}

void TXc12DataSST::Clear() {
    if (styleSheet_) {
        for (const auto& runs : runs_) styleSheet_->XFEditor().ReleaseFontRuns(runs);
        // Only the table that loaded them has formatted loaded strings (Share refuses them).
        if (loaded_)
            for (const auto& runs : loaded_->runs_) styleSheet_->XFEditor().ReleaseFontRuns(runs);
    }
    loaded_.reset();
    loadedCount_ = 0;
    items_.clear();
    runs_.clear();
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
    refs_.clear();
    hash_.Clear();
    hashed_ = 0;
}
