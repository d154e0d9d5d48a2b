// fuzz_inifile.cpp — INI text of any bytes through the profile-rule reader and one write.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "UException.h"
#include "UIniFile.h"
#include "UTextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/quillmoor-fuzz-inifile-" + std::to_string(::getpid()) + ".ini";
    try {
        WriteFileBytes(path, std::string(reinterpret_cast<const char*>(data), size));
        TIniFile ini(path);
        TStringList sections, pairs;
        ini.ReadSections(sections);
        for (const auto& section : sections.Items()) {
            ini.ReadSectionValues(section, pairs);
            for (int i = 0; i < pairs.Count(); ++i) ini.ReadProfileString(section, pairs.Names(i), "", 8);
        }
        ini.WriteString(sections.IsEmpty() ? "Fuzz" : sections[0], "Key", " value ");
        if (ini.ReadString(sections.IsEmpty() ? "Fuzz" : sections[0], "Key", "") != " value ") __builtin_trap();
    } catch (const Exception&) {
    }
    ::unlink(path.c_str());
    return 0;
}
