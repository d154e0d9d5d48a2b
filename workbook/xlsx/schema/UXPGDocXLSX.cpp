// UXPGDocXLSX.cpp — the SpreadsheetML document.
#include "UXPGDocXLSX.h"

#include "UStreams.h"
#include "UXPGReader.h"

TXPGDocXLSX::TXPGDocXLSX()
    : root_(std::make_unique<T__ROOT__>(this)),
      reader_(std::make_unique<TXPGReader>(*this, root_.get(), XPGSmlNamespaces())) {}

TXPGDocXLSX::~TXPGDocXLSX() = default;

void TXPGDocXLSX::LoadFromStream(TStream& stream) {
    reader_->Clear();
    reader_->LoadFromStream(stream);
}

bool TXPGDocXLSX::Complete() const { return reader_->Depth() == 0; }

void TXPGDocXLSX::LoadFromBytes(std::string_view bytes) {
    reader_->Clear();
    reader_->LoadFromBytes(bytes);
}

TXPGBase* TXPGDocXLSX::FilledRoot() {
    TXPGBase* const roots[] = {root_->styleSheet.get(), root_->sst.get(),        root_->workbook.get(),
                               root_->comments.get(),   root_->table.get(),      root_->chartsheet.get(),
                               root_->dialogsheet.get(), root_->worksheet.get()};
    for (TXPGBase* r : roots)
        if (r->Available())
            return r;
    return nullptr;
}
