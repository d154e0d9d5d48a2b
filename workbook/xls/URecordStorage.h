// URecordStorage.h — the raw records of an .xls workbook that the model does not hold: one
// list for the workbook globals and one per sheet, kept in file order. Each storage also holds
// template records (the records a globals or worksheet substream must have, with defaults)
// and zero-length markers for record groups moved elsewhere; a file record with a template
// takes the template's place, the templates before it being placed first.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TXLSStream;

// One raw BIFF record.
struct TRecordData {
    uint16_t RecId = 0;
    std::vector<uint8_t> Data;
    uint16_t Length() const { return uint16_t(Data.size()); }
};

// An owning list of records; null entries are allowed.
class TBaseRecordStorage {
public:
    virtual ~TBaseRecordStorage() = default;
    // Appends a copy of `length` bytes of `data` (null: zeros) under `recId`.
    TRecordData* AddRec(uint16_t recId, uint16_t length, const uint8_t* data);
    // Index of the first record of that id, -1 when none.
    int FindRec(uint16_t recId) const;
    TRecordData* GetItems(int index) const { return items_.at(size_t(index)).get(); }
    void SetItems(int index, std::unique_ptr<TRecordData> rec) { items_.at(size_t(index)) = std::move(rec); }
    // Gives the record at `index` a new length and data.
    void UpdateRec(int index, uint16_t length, const uint8_t* data);
    void CopyTo(TBaseRecordStorage& dest) const;
    // The sum of length + 4 over all records.
    int64_t TotalSize() const;
    void WriteRec(int index, TXLSStream& stream) const;
    virtual void SaveToStream(TXLSStream& stream) const;
    virtual void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }

protected:
    friend class TRecordStorageDefault;
    std::vector<std::unique_ptr<TRecordData>> items_;
};

class TRecordStorage : public TBaseRecordStorage {
public:
    // Fills the templates (the main list emptied).
    virtual void SetDefaultData() = 0;
    // Finishing step after a load.
    virtual int Finish() = 0;
    // A record of a template's id arrived; other ids are ignored.
    virtual void UpdateDefault(uint16_t recId, uint16_t length, const uint8_t* data) = 0;
    // The place of a marker is reached; unknown markers are ignored.
    virtual void PlaceMarker(uint16_t marker) = 0;
};

// A storage with templates. Templates are placed at most once; a later record of a placed id
// overwrites its data when the lengths agree.
class TRecordStorageDefault : public TRecordStorage {
public:
    void Clear() override;
    TRecordData* AddDefault(uint16_t recId, uint16_t length);
    TRecordData* AddDefaultWord(uint16_t recId, uint16_t value);
    // Raises "Size missmatch on default record %.4X" or "Excpected default record %.4X not
    // found." (see the .cpp).
    void UpdateDefaultRec(uint16_t recId, uint16_t length, const uint8_t* data);
    const TBaseRecordStorage& Templates() const { return templates_; }
    // The record that stands for `recId`: the placed one, else its template; null when none.
    TRecordData* RecordOf(uint16_t recId) const;

protected:
    TBaseRecordStorage templates_;
};

class TRecordStorageGlobals : public TRecordStorageDefault {
public:
    TRecordStorageGlobals() { SetDefaultData(); }
    void SetDefaultData() override;
    int Finish() override { return 0; }
    void UpdateDefault(uint16_t recId, uint16_t length, const uint8_t* data) override;
    void PlaceMarker(uint16_t marker) override;
    // The first 104 characters as the WRITEACCESS template's UTF-16 name.
    void SetUserName(const std::string& name);
    const TRecordData* BOF() const { return RecordOf(0x0809); }
    const TRecordData* Window1() const { return RecordOf(0x003D); }
    const TRecordData* Country() const { return RecordOf(0x008C); }
    const TRecordData* RecalcId() const { return RecordOf(0x01C1); }
};

class TRecordStorageSheet : public TRecordStorageDefault {
public:
    TRecordStorageSheet() { SetDefaultData(); }
    void SetDefaultData() override;
    int Finish() override { return -1; }
    void UpdateDefault(uint16_t recId, uint16_t length, const uint8_t* data) override;
    void PlaceMarker(uint16_t marker) override;
    void SetDelta(double value);
    const TRecordData* BOF() const { return RecordOf(0x0809); }
    const TRecordData* Guts() const { return RecordOf(0x0080); }
    const TRecordData* DefaultRowHeight() const { return RecordOf(0x0225); }
    const TRecordData* Setup() const { return RecordOf(0x00A1); }
    const TRecordData* Dimensions() const { return RecordOf(0x0200); }
    const TRecordData* Window2() const { return RecordOf(0x023E); }
    uint16_t WSBool() const;
    void SetWSBool(uint16_t value);
    uint16_t DefColWidth() const;
    void SetDefColWidth(uint16_t value);
};
