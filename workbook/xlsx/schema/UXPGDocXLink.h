// UXPGDocXLink.h — one parsed external-link part (root externalLink): the book, DDE or OLE link
// it describes, with the cached values of the book's cells. Create one document per part,
// call LoadFromStream, then read GetExternalLink(); nothing is streamed, the rows and cells
// stay in their lists until the document is freed.
#pragma once
#include <memory>
#include <string_view>

#include "UXPGBase.h"
#include "UXPGXLink.h"

class TStream;
class TXPGReader;

namespace xlink {

class TXPGDocXLink : public TXPGDocBase {
public:
    TXPGDocXLink();
    ~TXPGDocXLink() override;

    // Parses the stream from its position as one part. Raises the XML reader's exceptions;
    // unknown names and bad values are only reported (OnWarning, Errors).
    void LoadFromStream(TStream& stream);
    void LoadFromBytes(std::string_view bytes);
    // False when the last part read ended inside an element (a part cut short).
    bool Complete() const;

    T__ROOT__& Root() { return *root_; }
    // Not Available when the part's document element was no externalLink.
    TCT_ExternalLink* GetExternalLink() { return root_->externalLink.get(); }

private:
    std::unique_ptr<T__ROOT__> root_;
    std::unique_ptr<TXPGReader> reader_;
};

}  // namespace xlink
