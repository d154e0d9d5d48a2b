// UChartRecords.h — the records of an .xls chart substream kept as a tree: each record holds its
// bytes, and as children the records between the BEGIN and END records that follow it. FONTX and
// FBI records refer to a font of the workbook's font list and are written back with the font's
// current index; a GELFRAME with the GELFRAME and CONTINUE records after it is one record. Written
// back unchanged, a tree gives the records it was read from, byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "UBIFFRecordIds.h"

class TBaseRecordStorage;
class TXc12Font;
class TXc12Fonts;

// Chart record ids the tree treats in a special way; those the worksheet shares are its own.
enum : uint16_t {
    crEOF = brEOF, crContinue = brContinue, crMsoDrawing = brMsoDrawing, crBOF = brBOF, crFontX = 0x1026,
    crBegin = 0x1033, crEnd = 0x1034, crFBI = 0x1060, crGelFrame = 0x1066, crRoot = 0xFFFA,
};

class TChartRecord {
public:
    // `parent` is null for a root (id crRoot).
    TChartRecord(TChartRecord* parent, uint16_t id, std::vector<uint8_t> data);
    virtual ~TChartRecord() = default;
    TChartRecord(const TChartRecord&) = delete;
    TChartRecord& operator=(const TChartRecord&) = delete;

    uint16_t Id() const { return id_; }
    TChartRecord* Parent() const { return parent_; }
    // The record's bytes. For FONTX and FBI with a font, the font index in them is refreshed
    // from the font when the record is written.
    std::vector<uint8_t>& Data() { return data_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    size_t Length() const { return data_.size(); }
    // The font a FONTX or FBI record refers to; null for other records and for an index that
    // names no font (its bytes are then written as read).
    TXc12Font* Font() const { return font_; }
    void SetFont(TXc12Font* font) { font_ = font; }

    int Count() const { return int(items_.size()); }
    // Throws Exception when `index` is out of range.
    TChartRecord& Items(int index) const;
    // Appends a child record (the tree owns it) and returns it.
    TChartRecord& Add(std::unique_ptr<TChartRecord> child);
    // Inserts a child at `index` (below 0 or past the end: at the end): an update record when
    // `update` is set, with `length` zero bytes.
    TChartRecord& InsertRecord(int index, uint16_t id, bool update, size_t length);
    // Removes the child at `index` with its own children. Throws Exception when out of range.
    void Delete(int index);
    // Adds `delta` to the length: bytes cut from the end or zeros appended. Throws Exception when
    // the length would fall below 0.
    void Resize(int delta);
    // The nearest record, this one included, whose id is crRoot; null when none.
    TChartRecord* GetRoot();
    // Among the direct children of the root, the font of the first FBI whose font index is
    // `fontIndex`; null when none.
    TXc12Font* FindFBI(int fontIndex);
    // Kind 3 appends the five records of a default data-point format (3DBARSHAPE, LINEFORMAT,
    // AREAFORMAT, PIEFORMAT, MARKERFORMAT); other kinds add nothing.
    void AddDefaults(int kind);

    // A BEGIN and END pair followed the record in the file, even an empty one.
    bool HasBlock = false;
    // For a joined GELFRAME: the id and length of each record it was read from, so that it is
    // split the same way again while its length stays the same.
    std::vector<std::pair<uint16_t, uint16_t>> Segments;

private:
    TChartRecord* parent_;
    uint16_t id_;
    std::vector<uint8_t> data_;
    TXc12Font* font_ = nullptr;
    std::vector<std::unique_ptr<TChartRecord>> items_;
};

// A record that is brought up to date before it is written (roots and GELFRAME records).
class TChartRecordUpdate : public TChartRecord {
public:
    using TChartRecord::TChartRecord;
    std::function<void(TChartRecord&)> OnUpdate;
};

// Reads a chart substream's records (BOF to EOF, as the .xls reader keeps them) into `root`.
// `fonts` may be null (no font references). Throws EFormatError for a BEGIN after no record, an
// END without BEGIN, BEGIN blocks nested more than 64 deep, a substream without EOF or one that
// ends inside a BEGIN block.
void ReadChartRecords(TChartRecord& root, const TBaseRecordStorage& records, TXc12Fonts* fonts);

// Writes the children of `root` as records: each child, and after a child with children (or
// with HasBlock) a BEGIN record, its children and an END record. A GELFRAME is split into
// records of at most 8,224 bytes, continued by CONTINUE records, unless it still has the length
// it was read with.
void WriteChartRecords(TChartRecord& root, TBaseRecordStorage& out);
