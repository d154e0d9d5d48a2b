// Fuzz target: a session file's logon section read into the DBF logon option (INI text, the
// encrypted password's hexadecimal digits and the SSH settings).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "UCryptUtil.h"
#include "UDBFDBLogonOption.h"
#include "UException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = "/tmp/quillmoor-fuzz-logon-" + std::to_string(::getpid()) + ".xlf";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    try {
        TDBFDBLogonOption option;
        option.LoadFromIni(file, "TargetDB");
        (void)option.GetCmdLineText();
    } catch (const Exception&) {
    }
    try {
        (void)DecryptString(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
    }
    std::remove(file.c_str());
    return 0;
}
