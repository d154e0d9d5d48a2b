// UXPGDocXLink.cpp — the external-link document.
#include "UXPGDocXLink.h"

#include "UStreams.h"
#include "UXPGReader.h"

namespace xlink {

TXPGDocXLink::TXPGDocXLink()
    : root_(std::make_unique<T__ROOT__>(this)),
      reader_(std::make_unique<TXPGReader>(*this, root_.get(), XPGXLinkNamespaces())) {}

TXPGDocXLink::~TXPGDocXLink() = default;

void TXPGDocXLink::LoadFromStream(TStream& stream) {
    reader_->Clear();
    reader_->LoadFromStream(stream);
}

bool TXPGDocXLink::Complete() const { return reader_->Depth() == 0; }

void TXPGDocXLink::LoadFromBytes(std::string_view bytes) {
    reader_->Clear();
    reader_->LoadFromBytes(bytes);
}

}  // namespace xlink
