// UXPGDocDocPropsApp.cpp — the application-properties document.
#include "UXPGDocDocPropsApp.h"

#include "UStreams.h"
#include "UXPGReader.h"

namespace docprops {

TXPGDocDocPropsApp::TXPGDocDocPropsApp()
    : root_(std::make_unique<T__ROOT__>(this)),
      reader_(std::make_unique<TXPGReader>(*this, root_.get(), XPGDocPropsAppNamespaces())) {
    Clear();
}

TXPGDocDocPropsApp::~TXPGDocDocPropsApp() = default;

void TXPGDocDocPropsApp::Clear() {
    root_->Clear();
    // As the parse keeps the document element's attributes: name="value".
    root_->NsList.Add("xmlns=\"" + std::string(kNamespace) + "\"");
    root_->NsList.Add("xmlns:vt=\"" + std::string(kVTypesNamespace) + "\"");
}

void TXPGDocDocPropsApp::LoadFromStream(TStream& stream) {
    root_->Clear();
    reader_->Clear();
    reader_->LoadFromStream(stream);
}

bool TXPGDocDocPropsApp::Complete() const { return reader_->Depth() == 0; }

void TXPGDocDocPropsApp::LoadFromBytes(std::string_view bytes) {
    root_->Clear();
    reader_->Clear();
    reader_->LoadFromBytes(bytes);
}

}  // namespace docprops
