// URecordStorage.cpp — raw record lists with templates and markers.
#include "URecordStorage.h"

#include <cstring>

#include "UBIFFRecordIds.h"
#include "UByteOrder.h"
#include "UException.h"
#include "UFormat.h"
#include "UUnicode.h"
#include "UXLSStream.h"

namespace {

// Both throw std::out_of_range, as vector::at does, when the record ends before the value.
void PutWord(std::vector<uint8_t>& d, size_t at, uint16_t v) {
    (void)d.at(at + 1);
    PutU16LE(&d[at], v);
}
void PutDWord(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    (void)d.at(at + 3);
    PutU32LE(&d[at], v);
}
void PutDouble(std::vector<uint8_t>& d, size_t at, double v) {
    (void)d.at(at + 7);
    PutF64LE(&d[at], v);
}

void FillBOF(TRecordData& r, uint16_t type) {
    PutWord(r.Data, 0, 0x0600);
    PutWord(r.Data, 2, type);
    PutWord(r.Data, 4, 6319);
    PutWord(r.Data, 6, 1997);
    PutDWord(r.Data, 8, 0x80C9);
    PutDWord(r.Data, 12, 0x0106);
}

// WRITEACCESS body: UTF-16 name of at most 104 characters over spaces, ending "5246" and 0.
void FillWriteAccess(TRecordData& r, const std::u16string& name) {
    std::fill(r.Data.begin(), r.Data.end(), uint8_t(0x20));
    const size_t n = std::min<size_t>(name.size(), 104);
    PutWord(r.Data, 0, uint16_t(n));
    r.Data[2] = 1;
    for (size_t i = 0; i < n && 3 + 2 * i + 1 < 107; ++i) PutWord(r.Data, 3 + 2 * i, name[i]);
    std::memcpy(r.Data.data() + 107, "5246", 4);
    r.Data[111] = 0;
}

}  // namespace

TRecordData* TBaseRecordStorage::AddRec(uint16_t recId, uint16_t length, const uint8_t* data) {
    auto rec = std::make_unique<TRecordData>();
    rec->RecId = recId;
    if (data)
        rec->Data.assign(data, data + length);
    else
        rec->Data.assign(length, 0);
    items_.push_back(std::move(rec));
    return items_.back().get();
}

int TBaseRecordStorage::FindRec(uint16_t recId) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && items_[i]->RecId == recId) return int(i);
    return -1;
}

void TBaseRecordStorage::UpdateRec(int index, uint16_t length, const uint8_t* data) {
    TRecordData* rec = items_.at(size_t(index)).get();
    if (!rec) throw Exception("Record storage: no record at that index");
    if (data)
        rec->Data.assign(data, data + length);
    else
        rec->Data.assign(length, 0);
}

void TBaseRecordStorage::CopyTo(TBaseRecordStorage& dest) const {
    for (const auto& r : items_)
        if (r)
            dest.AddRec(r->RecId, r->Length(), r->Data.data());
        else
            dest.items_.push_back(nullptr);
}

int64_t TBaseRecordStorage::TotalSize() const {
    int64_t total = 0;
    for (const auto& r : items_)
        if (r) total += int64_t(r->Data.size()) + 4;
    return total;
}

void TBaseRecordStorage::WriteRec(int index, TXLSStream& stream) const {
    const TRecordData* r = items_.at(size_t(index)).get();
    if (!r) return;
    stream.WriteHeader(r->RecId, r->Length());
    if (!r->Data.empty()) stream.Write(r->Data.data(), int(r->Data.size()));
}

void TBaseRecordStorage::SaveToStream(TXLSStream& stream) const {
    for (int i = 0; i < Count(); ++i) WriteRec(i, stream);
}

void TRecordStorageDefault::Clear() {
    TBaseRecordStorage::Clear();
    templates_.Clear();
}

TRecordData* TRecordStorageDefault::AddDefault(uint16_t recId, uint16_t length) {
    return templates_.AddRec(recId, length, nullptr);
}

TRecordData* TRecordStorageDefault::AddDefaultWord(uint16_t recId, uint16_t value) {
    TRecordData* r = AddDefault(recId, 2);
    PutWord(r->Data, 0, value);
    return r;
}

TRecordData* TRecordStorageDefault::RecordOf(uint16_t recId) const {
    const int i = FindRec(recId);
    if (i >= 0) return GetItems(i);
    const int t = templates_.FindRec(recId);
    return t >= 0 ? templates_.GetItems(t) : nullptr;
}

// A record of a template's id: overwrite the placed record (same length only), or place every
// unplaced template up to this one, this one with the given data.
void TRecordStorageDefault::UpdateDefaultRec(uint16_t recId, uint16_t length, const uint8_t* data) {
    const int placed = FindRec(recId);
    if (placed >= 0) {
        TRecordData* r = GetItems(placed);
        if (r->Length() != length) throw Exception(Format("Size missmatch on default record %.4X", recId));
        if (data && length) std::memcpy(r->Data.data(), data, length);
        return;
    }
    const int t = templates_.FindRec(recId);
    if (t < 0) throw Exception(Format("Excpected default record %.4X not found.", recId));
    for (int i = 0; i <= t; ++i) {
        std::unique_ptr<TRecordData>& tpl = templates_.items_[size_t(i)];
        if (!tpl) continue;
        if (i == t)
            AddRec(recId, length, data);
        else
            items_.push_back(std::move(tpl));
        tpl.reset();
    }
}

void TRecordStorageGlobals::SetDefaultData() {
    Clear();
    FillBOF(*AddDefault(brBOF, 16), bstGlobals);
    FillWriteAccess(*AddDefault(brWriteAccess, 112), u"");
    AddDefaultWord(brCodePage, 1200);
    AddDefaultWord(brDSF, 0);
    AddDefault(brTabId, 0);
    AddDefaultWord(brFnGroupCount, 14);
    AddDefaultWord(brWindowProtect, 0);
    AddDefaultWord(brProtect, 0);
    AddDefaultWord(brPassword, 0);
    AddDefaultWord(brProt4Rev, 0);
    TRecordData* w1 = AddDefault(brWindow1, 18);
    PutWord(w1->Data, 0, 100);
    PutWord(w1->Data, 2, 100);
    PutWord(w1->Data, 4, 10000);
    PutWord(w1->Data, 6, 7000);
    PutWord(w1->Data, 8, 0x0038);
    PutWord(w1->Data, 10, 0);
    PutWord(w1->Data, 12, 0);
    PutWord(w1->Data, 14, 1);
    PutWord(w1->Data, 16, 600);
    AddDefaultWord(brBackup, 0);
    AddDefaultWord(brHideObj, 0);
    AddDefaultWord(brDateMode, 0);
    AddDefaultWord(brPrecision, 1);
    AddDefaultWord(brRefreshAll, 0);
    AddDefaultWord(brBookBool, 0);
    AddDefault(0x8001, 0);
    AddDefault(0x8002, 0);
    TRecordData* country = AddDefault(brCountry, 4);
    PutWord(country->Data, 0, 1);
    PutWord(country->Data, 2, 46);
    TRecordData* recalc = AddDefault(brRecalcId, 8);
    PutWord(recalc->Data, 0, brRecalcId);  // the record repeats its id
    PutWord(recalc->Data, 2, 0);
    PutDWord(recalc->Data, 4, 0xFFFFFF);
    AddDefault(0x8003, 0);
    AddDefault(0x8004, 0);
    AddDefault(0x8005, 0);
    AddDefault(brEOF, 0);
}

void TRecordStorageGlobals::UpdateDefault(uint16_t recId, uint16_t length, const uint8_t* data) {
    switch (recId) {
        case brBOF: case brWriteAccess: case brCodePage: case brDSF: case brTabId: case brFnGroupCount:
        case brWindowProtect: case brProtect: case brPassword: case brProt4Rev: case brWindow1: case brBackup:
        case brHideObj: case brDateMode: case brPrecision: case brRefreshAll: case brBookBool: case brCountry:
        case brRecalcId: case brEOF:
            UpdateDefaultRec(recId, length, data);
            break;
        default:
            break;
    }
}

void TRecordStorageGlobals::PlaceMarker(uint16_t marker) {
    if (marker >= 0x8001 && marker <= 0x8005) UpdateDefaultRec(marker, 0, nullptr);
}

void TRecordStorageGlobals::SetUserName(const std::string& name) {
    TRecordData* r = RecordOf(brWriteAccess);
    if (!r || r->Data.size() < 112) return;
    FillWriteAccess(*r, Utf8ToUtf16(name));
}

void TRecordStorageSheet::SetDefaultData() {
    Clear();
    FillBOF(*AddDefault(brBOF, 16), bstWorksheet);
    AddDefaultWord(brCalcMode, 1);
    AddDefaultWord(brCalcCount, 100);
    AddDefaultWord(brRefMode, 1);
    AddDefaultWord(brIteration, 0);
    PutDouble(AddDefault(brDelta, 8)->Data, 0, 0.001);
    AddDefaultWord(brSaveRecalc, 1);
    AddDefaultWord(brPrintGridlines, 0);
    AddDefaultWord(brPrintHeaders, 0);
    AddDefaultWord(brGridSet, 1);
    AddDefault(brGuts, 8);
    TRecordData* drh = AddDefault(brDefaultRowHeight, 4);
    PutWord(drh->Data, 2, 255);
    AddDefaultWord(brWsBool, 0x04C1);
    AddDefault(0x8101, 0);
    AddDefault(0x8102, 0);
    AddDefault(0x8103, 0);
    AddDefaultWord(brHCenter, 0);
    AddDefaultWord(brVCenter, 0);
    TRecordData* setup = AddDefault(brSetup, 34);
    PutWord(setup->Data, 0, 0);
    PutWord(setup->Data, 2, 100);
    PutWord(setup->Data, 4, 1);
    PutWord(setup->Data, 6, 1);
    PutWord(setup->Data, 8, 1);
    PutWord(setup->Data, 10, 0x06B6);
    PutWord(setup->Data, 12, 600);
    PutWord(setup->Data, 14, 600);
    PutDouble(setup->Data, 16, 0.5);
    PutDouble(setup->Data, 24, 0.5);
    PutWord(setup->Data, 32, 0);
    AddDefaultWord(brProtect, 0);
    AddDefaultWord(brDefColWidth, 8);
    AddDefault(brDimensions, 14);  // all zero, the two trailing bytes included
    AddDefault(0x8104, 0);
    AddDefault(0x8105, 0);
    TRecordData* w2 = AddDefault(brWindow2, 18);
    PutWord(w2->Data, 0, 0x04B6);
    PutDWord(w2->Data, 6, 64);
    AddDefault(0x8106, 0);
    AddDefault(brEOF, 0);
}

void TRecordStorageSheet::UpdateDefault(uint16_t recId, uint16_t length, const uint8_t* data) {
    if ((recId & 0xFF) == 0x09) {
        UpdateDefaultRec(brBOF, length, data);
        return;
    }
    switch (recId) {
        case brCalcMode: case brCalcCount: case brRefMode: case brIteration: case brDelta: case brSaveRecalc:
        case brPrintGridlines: case brPrintHeaders: case brGridSet: case brGuts: case brDefaultRowHeight:
        case brWsBool: case brHCenter: case brVCenter: case brSetup: case brProtect: case brDefColWidth:
        case brDimensions: case brWindow2: case brEOF:
            UpdateDefaultRec(recId, length, data);
            break;
        default:
            break;
    }
}

void TRecordStorageSheet::PlaceMarker(uint16_t marker) {
    if (marker >= 0x8101 && marker <= 0x8106) UpdateDefaultRec(marker, 0, nullptr);
}

void TRecordStorageSheet::SetDelta(double value) {
    if (TRecordData* r = RecordOf(brDelta); r && r->Data.size() >= 8) PutDouble(r->Data, 0, value);
}

uint16_t TRecordStorageSheet::WSBool() const {
    const TRecordData* r = RecordOf(brWsBool);
    return r && r->Data.size() >= 2 ? GetU16LE(r->Data.data()) : 0;
}

void TRecordStorageSheet::SetWSBool(uint16_t value) {
    if (TRecordData* r = RecordOf(brWsBool); r && r->Data.size() >= 2) PutWord(r->Data, 0, value);
}

uint16_t TRecordStorageSheet::DefColWidth() const {
    const TRecordData* r = RecordOf(brDefColWidth);
    return r && r->Data.size() >= 2 ? GetU16LE(r->Data.data()) : 0;
}

void TRecordStorageSheet::SetDefColWidth(uint16_t value) {
    if (TRecordData* r = RecordOf(brDefColWidth); r && r->Data.size() >= 2) PutWord(r->Data, 0, value);
}
