// Fuzz target of the zip archive reader and the package layer: opens the bytes as an archive,
// reads (a bounded prefix of) every entry, then opens them as a spreadsheet package and reads
// every part it names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UException.h"
#include "UOPCContainer.h"
#include "UXLSZipArchive.h"

namespace {
void Drain(TXLSStream& in) {
    char buf[65536];
    size_t total = 0;
    while (total < (size_t(4) << 20)) {
        const size_t n = in.Read(buf, sizeof buf);
        if (n == 0) break;
        total += n;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        TXLSMemoryStream s(bytes);
        TXLSZipArchive zip;
        zip.LoadFromStream(s);
        zip.FindFile("[Content_Types].xml");
        for (int i = 0; i < zip.Count(); ++i) {
            try {
                if (auto in = zip.Items(i).NewDataStream()) Drain(*in);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    try {
        TXLSMemoryStream s(bytes);
        TOPC_XLSX opc;
        opc.SetMarkUsed(true);
        opc.OpenRead(s);
        std::vector<TOPCItem*> stack{&opc.Root()};
        while (!stack.empty()) {
            TOPCItem* item = stack.back();
            stack.pop_back();
            for (int i = 0; i < item->GetCount(); ++i) stack.push_back(&item->Childs(i));
            if (item == &opc.Root() || item->IsExternal()) continue;
            try {
                Drain(*opc.GetItemStream(*item));
            } catch (const Exception&) {
            }
        }
        TOPCItemList unused;
        opc.LoadUnusedItems(unused);
    } catch (const Exception&) {
    }
    return 0;
}
