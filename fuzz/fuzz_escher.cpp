// fuzz_escher.cpp — OfficeArt bytes read as a drawing group with its pictures; then as a shape
// property table whose count and length come from the first bytes, the rest walked as a list of
// records kept raw.
#include <cstddef>
#include <cstdint>

#include "UEscherGroup.h"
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
