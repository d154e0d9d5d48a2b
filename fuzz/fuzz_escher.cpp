// fuzz_escher.cpp — OfficeArt bytes read as a drawing group with its pictures; as BIFF records
// (id, length, data) of a sheet drawing, written back and read again; then as a shape property table whose count and length
// come from the first bytes, the rest walked as a list of records kept raw.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "UEscherDrawing.h"
#include "UEscherGroup.h"
#include "UEscherWriter.h"
#include "UEscherOPT.h"
#include "UException.h"
#include "UMSORecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEscherCursor in(data, size, "fuzz");
    size_t seen = 0;
    try {
        TEscherGroup group;
        group.Load(data, size);
        for (int i = 0; i < group.Count(); ++i) seen += group.Items(i).FileImage().size();
    } catch (const Exception&) {
    }
    try {
        const TMSOHeader h = in.Header();
        TOPT opt;
        opt.Load(in, h.length, h.Instance());
        std::vector<uint8_t> out;
        opt.WriteTo(out);
        seen += out.size() + opt.GetStringById(opShapeName).size() + size_t(opt.GetBlipId() & 1);
    } catch (const Exception&) {
    }
    {
        // Records as the sheet keeps them; a bare MSODRAWING of the whole input comes first, so
        // that OfficeArt seeds reach the shape reader too.
        std::vector<std::vector<uint8_t>> blocks{std::vector<uint8_t>(data, data + size)};
        std::vector<uint16_t> ids{ridMsoDrawing};
        for (size_t at = 0; at + 4 <= size;) {
            const size_t length = std::min<size_t>(size_t(data[at + 2] | data[at + 3] << 8), size - at - 4);
            ids.push_back(uint16_t(data[at] | data[at + 1] << 8));
            blocks.emplace_back(data + at + 4, data + at + 4 + length);
            at += 4 + length;
        }
        std::vector<TDrawingRecord> records;
        for (size_t i = 0; i < blocks.size(); ++i) records.push_back({ids[i], &blocks[i]});
        TEscherGroup group;
        try {
            TEscherDrawing drawing(&group);
            drawing.Load(records);
            seen += size_t(drawing.ShapeCount());
            // What was read writes back and reads again.
            const std::vector<TDrawingRecordOut> written = WriteDrawingRecords(drawing);
            std::vector<TDrawingRecord> again;
            for (const TDrawingRecordOut& r : written) again.push_back({r.id, &r.data});
            TEscherDrawing reread(nullptr);
            reread.Load(again);
            seen += size_t(reread.ShapeCount());
            drawing.RemapBlipIds({0, 1, 2});
        } catch (const Exception&) {
        }
    }
    try {
        TMSORecords records;
        while (in.Remaining() > 0) {
            const TMSOHeader h = in.Header();
            records.Add(h, h.IsContainer() ? nullptr : in.Bytes(h.length));
        }
        seen += records.DataSize();
    } catch (const Exception&) {
    }
    return seen == size_t(-1);
}
