// UXPGDocXLSX.cpp — the SpreadsheetML document.
#include "UXPGDocXLSX.h"

#include "UXLSStream.h"
#include "UXPGReader.h"

TXPGDocXLSX::TXPGDocXLSX()
    : root_(std::make_unique<T__ROOT__>(this)),
      reader_(std::make_unique<TXPGReader>(*this, root_.get(), XPGSmlNamespaces())) {}

TXPGDocXLSX::~TXPGDocXLSX() = default;

void TXPGDocXLSX::LoadFromStream(TXLSStream& stream) {
    reader_->Clear();
    reader_->LoadFromStream(stream);
}

void TXPGDocXLSX::LoadFromBytes(std::string_view bytes) {
    reader_->Clear();
    reader_->LoadFromBytes(bytes);
}
