// Fuzz target of the streaming XML reader: every hook asks for everything it can.
#include <cstddef>
#include <cstdint>
#include <string>

#include "UException.h"
#include "UXpgReadXML.h"

namespace {
class TFuzzReader : public TXpgReadXML {
protected:
    void BeginTag() override {
        sink_ += GetQName().size() + GetContent().size() + GetHashA() + GetHashB();
        for (int i = 0; i < Attributes().Count(); ++i)
            sink_ += Attributes().Values(i).size() + Attributes().HashA(i) + Attributes().GetAsText(i).size();
    }
    void EndTag() override { sink_ += GetLocalName().size(); }
    void Comment() override { sink_ += CommentText().size(); }

private:
    size_t sink_ = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (size_t buffer : {size_t(65536), size_t(7)}) {
        TFuzzReader r;
        r.SetBufferSize(buffer);
        try {
            r.LoadFromBytes(bytes);
        } catch (const Exception&) {
        }
    }
    return 0;
}
