// fuzz_tabledest.cpp — a session file's table destination section of any bytes: the keys and
// the destination field list are read and saved; what was saved reads back unchanged (an
// update key without Update or Upsert is not saved, so the first reading may differ).
#include <unistd.h>

#include <cstdint>
#include <string>

#include "UDataConvertModel.h"
#include "UException.h"
#include "UTableDestOptions.h"
#include "UTextFile.h"

namespace {

bool SameFields(TTableDestOptions& a, TTableDestOptions& b) {
    if (a.GetFieldCount() != b.GetFieldCount()) return false;
    for (int i = 0; i < a.GetFieldCount(); ++i)
        if (a.GetFieldName(i) != b.GetFieldName(i) || a.GetFieldFormat(i) != b.GetFieldFormat(i) ||
            a.GetFieldNullIf(i) != b.GetFieldNullIf(i))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/quillmoor-fuzz-tabledest-" + std::to_string(::getpid()) + ".xlf";
    try {
        WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size));
        const std::string section = TDataConvertModel::GetSessionSection(path);
        TTableDestOptions options(TFormatSettings::UsEnglish());
        options.LoadFromFile(path, section);
        options.SaveToFile(path, "Fuzz");
        TTableDestOptions saved(TFormatSettings::UsEnglish()), again(TFormatSettings::UsEnglish());
        saved.LoadFromFile(path, "Fuzz");
        saved.SaveToFile(path, "Again");
        again.LoadFromFile(path, "Again");
        if (!SameFields(options, saved) || !SameFields(saved, again) ||
            !again.TableOptions().SameAs(saved.TableOptions()))
            __builtin_trap();
    } catch (const Exception&) {
    }
    ::unlink(path.c_str());
    return 0;
}
