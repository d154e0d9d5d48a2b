#include "UChartRecords.h"

#include <algorithm>

#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"
#include "URecordStorage.h"
#include "UXc12Fonts.h"

namespace {

// Real charts nest a few levels (chart, axis parent, axis, text...).
constexpr int kMaxDepth = 64;
constexpr size_t kMaxRecordData = 8224;

class TChartReader {
public:
    TChartReader(const TBaseRecordStorage& in, TXc12Fonts* fonts) : in_(in), fonts_(fonts) {}

    void ReadLevel(TChartRecord& parent, int depth) {
        while (pos_ < in_.Count()) {
            const TRecordData* r = in_.GetItems(pos_++);
            if (!r) continue;
            switch (r->RecId) {
                case crEOF:
                    if (depth > 0) throw EFormatError("The chart ends inside a BEGIN block");
                    Add(parent, *r);
                    ended_ = true;
                    return;
                case crBegin: {
                    if (parent.Count() == 0) throw EFormatError("A chart BEGIN record follows no record");
                    if (depth >= kMaxDepth) throw EFormatError("Chart BEGIN blocks are nested too deeply");
                    TChartRecord& owner = parent.Items(parent.Count() - 1);
                    owner.HasBlock = true;
                    ReadLevel(owner, depth + 1);
                    if (ended_) return;
                    break;
                }
                case crEnd:
                    if (depth == 0) throw EFormatError("A chart END record has no BEGIN");
                    return;
                case crGelFrame: ReadGelFrame(parent, *r); break;
                default: Add(parent, *r); break;
            }
        }
        throw EFormatError(depth > 0 ? "The chart ends inside a BEGIN block" : "The chart has no EOF record");
    }

private:
    void Add(TChartRecord& parent, const TRecordData& r) {
        TChartRecord& child = parent.Add(std::make_unique<TChartRecord>(&parent, r.RecId, r.Data));
        if (r.RecId == crFontX && r.Data.size() >= 2) {
            const int index = GetU16LE(r.Data.data());
            TXc12Font* font = parent.FindFBI(index);
            child.SetFont(font ? font : FontAt(index));
        } else if (r.RecId == crFBI && r.Data.size() >= 10) {
            TXc12Font* font = FontAt(GetU16LE(r.Data.data() + 8));
            if (font) font->SetLocked(true);
            child.SetFont(font);
        }
    }

    void ReadGelFrame(TChartRecord& parent, const TRecordData& first) {
        auto frame = std::make_unique<TChartRecordUpdate>(&parent, crGelFrame, first.Data);
        frame->Segments.emplace_back(first.RecId, first.Length());
        while (pos_ < in_.Count()) {
            const TRecordData* next = in_.GetItems(pos_);
            if (!next || (next->RecId != crGelFrame && next->RecId != crContinue)) break;
            frame->Data().insert(frame->Data().end(), next->Data.begin(), next->Data.end());
            frame->Segments.emplace_back(next->RecId, next->Length());
            ++pos_;
        }
        parent.Add(std::move(frame));
    }

    TXc12Font* FontAt(int index) const {
        return fonts_ && index >= 0 && index < fonts_->Count() ? fonts_->Items(index) : nullptr;
    }

    const TBaseRecordStorage& in_;
    TXc12Fonts* fonts_;
    int pos_ = 0;
    bool ended_ = false;
};

void WriteGelFrame(TChartRecord& frame, TBaseRecordStorage& out) {
    const std::vector<uint8_t>& d = frame.Data();
    size_t kept = 0;
    for (const auto& s : frame.Segments) kept += s.second;
    size_t at = 0;
    if (kept == d.size() && !frame.Segments.empty()) {
        for (const auto& [id, length] : frame.Segments) {
            out.AddRec(id, length, d.data() + at);
            at += length;
        }
        return;
    }
    do {
        const size_t n = std::min(kMaxRecordData, d.size() - at);
        out.AddRec(at == 0 ? crGelFrame : crContinue, uint16_t(n), d.data() + at);
        at += n;
    } while (at < d.size());
}

void WriteLevel(TChartRecord& parent, TBaseRecordStorage& out) {
    for (int i = 0; i < parent.Count(); ++i) {
        TChartRecord& r = parent.Items(i);
        if (auto* update = dynamic_cast<TChartRecordUpdate*>(&r); update && update->OnUpdate) update->OnUpdate(r);
        std::vector<uint8_t>& d = r.Data();
        if (r.Font() && r.Id() == crFontX && d.size() >= 2) PutU16LE(d.data(), uint16_t(r.Font()->Index()));
        if (r.Font() && r.Id() == crFBI && d.size() >= 10) PutU16LE(d.data() + 8, uint16_t(r.Font()->Index()));
        if (r.Id() == crGelFrame) {
            WriteGelFrame(r, out);
        } else {
            if (d.size() > 0xFFFF) throw EFormatError(Format("Chart record %.4X is longer than a record can be", r.Id()));
            out.AddRec(r.Id(), uint16_t(d.size()), d.data());
        }
        if (r.Count() > 0 || r.HasBlock) {
            out.AddRec(crBegin, 0, nullptr);
            WriteLevel(r, out);
            out.AddRec(crEnd, 0, nullptr);
        }
    }
}

}  // namespace

TChartRecord::TChartRecord(TChartRecord* parent, uint16_t id, std::vector<uint8_t> data)
    : parent_(parent), id_(id), data_(std::move(data)) {}

TChartRecord& TChartRecord::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception(Format("Chart record index out of bounds (%d)", index));
    return *items_[size_t(index)];
}

TChartRecord& TChartRecord::Add(std::unique_ptr<TChartRecord> child) {
    items_.push_back(std::move(child));
    return *items_.back();
}

TChartRecord& TChartRecord::InsertRecord(int index, uint16_t id, bool update, size_t length) {
    std::unique_ptr<TChartRecord> r = update ? std::make_unique<TChartRecordUpdate>(this, id, std::vector<uint8_t>(length))
                                             : std::make_unique<TChartRecord>(this, id, std::vector<uint8_t>(length));
    const auto at = index < 0 || index >= Count() ? items_.end() : items_.begin() + index;
    return **items_.insert(at, std::move(r));
}

void TChartRecord::Delete(int index) {
    Items(index);  // range check
    items_.erase(items_.begin() + index);
}

void TChartRecord::Resize(int delta) {
    if (delta < 0 && size_t(-delta) > data_.size())
        throw Exception(Format("Chart record %.4X can not lose %d of its %zu bytes", id_, -delta, data_.size()));
    data_.resize(size_t(int64_t(data_.size()) + delta));
}

TChartRecord* TChartRecord::GetRoot() {
    for (TChartRecord* r = this; r; r = r->parent_)
        if (r->id_ == crRoot) return r;
    return nullptr;
}

TXc12Font* TChartRecord::FindFBI(int fontIndex) {
    TChartRecord* root = GetRoot();
    if (!root) return nullptr;
    for (const auto& child : root->items_)
        if (child->id_ == crFBI && child->data_.size() >= 10 && GetU16LE(child->data_.data() + 8) == fontIndex) return child->font_;
    return nullptr;
}

void TChartRecord::AddDefaults(int kind) {
    if (kind != 3) return;
    const struct {
        uint16_t id;
        std::vector<uint8_t> data;
    } defaults[] = {
        {0x105F, {0x00, 0x00}},
        {0x1007, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x4F, 0x00}},
        {0x100A, {0xCC, 0xFF, 0xCC, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x09, 0x00}},
        {0x100B, {0x00, 0x00}},
        {0x1009, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x4D, 0x00, 0x4D, 0x00,
                  0x3C, 0x00, 0x00, 0x00}},
    };
    for (const auto& d : defaults) Add(std::make_unique<TChartRecord>(this, d.id, d.data));
}

void ReadChartRecords(TChartRecord& root, const TBaseRecordStorage& records, TXc12Fonts* fonts) {
    TChartReader(records, fonts).ReadLevel(root, 0);
}

void WriteChartRecords(TChartRecord& root, TBaseRecordStorage& out) {
    if (auto* update = dynamic_cast<TChartRecordUpdate*>(&root); update && update->OnUpdate) update->OnUpdate(root);
    WriteLevel(root, out);
}
