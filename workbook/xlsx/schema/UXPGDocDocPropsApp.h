// UXPGDocDocPropsApp.h — the application ("extended") properties of a package (docProps/app.xml,
// root Properties): producing application and version, company, document statistics, the
// titles of the parts and the heading pairs that count them. The package bookkeeping keeps one;
// a new or cleared document holds only the part's two namespace declarations.
#pragma once
#include <memory>
#include <string_view>

#include "UXPGBase.h"
#include "UXPGDocPropsApp.h"

class TStream;
class TXPGReader;

namespace docprops {

class TXPGDocDocPropsApp : public TXPGDocBase {
public:
    // The namespace declarations a new document carries (xmlns and xmlns:vt).
    static constexpr std::string_view kNamespace =
        "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
    static constexpr std::string_view kVTypesNamespace =
        "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

    TXPGDocDocPropsApp();
    ~TXPGDocDocPropsApp() override;

    // Empties the properties and puts the two default declarations back.
    void Clear();
    // Clears, then parses the stream from its position as the part; the part's own
    // declarations replace the defaults. Raises the XML reader's exceptions; unknown names and
    // bad values are only reported (OnWarning, Errors).
    void LoadFromStream(TStream& stream);
    void LoadFromBytes(std::string_view bytes);
    // False when the last part read ended inside an element (a part cut short).
    bool Complete() const;

    T__ROOT__& Root() { return *root_; }
    // Not Available until a part with a Properties element was read.
    TCT_Properties* GetProperties() { return root_->Properties.get(); }

private:
    std::unique_ptr<T__ROOT__> root_;
    std::unique_ptr<TXPGReader> reader_;
};

}  // namespace docprops
