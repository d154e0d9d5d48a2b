// fuzz_dbf_variants.cpp — the variant table readers over arbitrary bytes: the input is
// detected (and checked against every variant), then opened with every variant's class (dBase VII descriptors and properties,
// Visual FoxPro binary fields and null flags, Codebase and HiPer-Six records) and every value
// and field description read. Small inputs double as the memo file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "UDBFCodebase.h"
#include "UDBFDBase.h"
#include "UDBFTableLayout.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/quillmoor_fuzz_dbfv_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void Save(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void ReadAs(TDBFFormat format) {
    try {
        auto t = TDBFDBase::GetFileClass(format)(Folder(), "fuzz.dbf");
        t->Prepare();
        t->Open(true, false);
        int idx = 1;
        for (int f = 0; f < t->FieldCount(); ++f) {
            try {
                TVirtualFieldDesc d;
                t->DescribeField(f, idx, d);
            } catch (const Exception&) {
            }
        }
        int budget = 16;
        for (t->First(); !t->Eof() && t->RecNo() >= 0 && budget > 0; t->Next(), --budget) {
            if (!t->ReadRecord()) break;
            for (int f = 0; f < t->FieldCount(); ++f) {
                try {
                    t->GetFieldNull(f);
                    t->GetFieldValue(f);
                } catch (const EDBFDataError&) {
                } catch (const EFormatError&) {
                }
            }
        }
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Save(Folder() + "/fuzz.dbf", data, size);
    for (const char* ext : {"/fuzz.dbt", "/fuzz.fpt", "/fuzz.smt"}) {
        if (size <= 65536)
            Save(Folder() + ext, data, size);
        else
            std::remove((Folder() + ext).c_str());
    }
    try {
        DetectTableFormat(Folder() + "/fuzz.dbf");
        const TDBFTableLayout layout = ReadTableLayout(Folder() + "/fuzz.dbf");
        DetectVariant(layout);
        for (int f = 1; f < kDBFFormatCount; ++f) LayoutMismatch(layout, TDBFFormat(f));
    } catch (const Exception&) {
    }
    for (TDBFFormat format : {dfdBaseV, dfdBaseVII, dfClipper, dfFoxPro2, dfVisualFoxPro, dfCodebase, dfHiPerSix})
        ReadAs(format);
    return 0;
}
