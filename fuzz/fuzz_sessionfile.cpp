// fuzz_sessionfile.cpp — session-file text of any bytes through the session kind, the column
// selection (read, saved and read back), the rows selection and the miscellaneous options.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "UConvertOptions.h"
#include "UException.h"
#include "UTextFile.h"

namespace {

class TFuzzSourceOptions : public TSourceOptions {
public:
    std::unique_ptr<TDataReader> CreateDataReader() override { return nullptr; }
    void PrepareDataReader() override {}
    std::string GetSourceDescription() override { return ""; }
    std::string GetSourceItemName() override { return ""; }
    void SetSourceItem(const std::string&) override {}
    void SetSourceProperty(const std::string&, const std::string&) override {}
    std::string GetSourceProperty(const std::string&) override { return ""; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/quillmoor-fuzz-session-" + std::to_string(::getpid()) + ".xlf";
    try {
        WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size));
        auto type = TConvertTypeOptions::CreateFromSessionFile(path);
        const std::string section = TDataConvertModel::GetSessionSection(path);
        TConvertRowsSelectOptions rows;
        rows.LoadFromFile(path, section);
        TConvertMiscOptions misc;
        misc.LoadFromFile(path, section);
        TFuzzSourceOptions source, again;
        source.LoadFromFile(path, section);
        source.SaveToFile(path, "Fuzz");
        again.LoadFromFile(path, "Fuzz");
        // A selection whose names and indexes pair up reads back as itself.
        if (!source.SelectedNames.IsEmpty() && source.SelectedNames.Count() == source.SelectedIndexes.Count() &&
            !again.SameAs(source))
            __builtin_trap();
    } catch (const Exception&) {
    }
    ::unlink(path.c_str());
    return 0;
}
