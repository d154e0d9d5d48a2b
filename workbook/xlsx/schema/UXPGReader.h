// UXPGReader.h — the tag reader that drives the generated element classes: it keeps the
// current element object and a stack of the open ones, and hands each tag to the current
// object. Names are matched by namespace: each prefix a file binds is replaced by the prefix
// that the vocabulary's table uses for that namespace before the name is hashed and compared.
// Markup compatibility is applied as a consumer that knows only the vocabulary's namespaces:
// elements and attributes of namespaces a file declares ignorable are skipped silently, and of
// the branches of an AlternateContent the first understood Choice, else the Fallback, is read
// as if it stood in the wrapper's place.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "UXPGBase.h"
#include "UXpgReadXML.h"
#include "UXpgValueLists.h"

// One attribute of the current start tag, its name resolved to the table's prefix.
struct TXPGAttr {
    std::string Name;         // as written in the file
    std::string Value;        // decoded
    std::string_view Prefix;  // the table's prefix of the attribute's namespace ("" for none)
    size_t LocalAt = 0;       // where the local name starts in Name
    uint32_t HashA = 0;       // byte sum of Prefix, ":" when Prefix is set, and the local name

    std::string_view Local() const { return std::string_view(Name).substr(LocalAt); }
    bool Is(std::string_view prefix, std::string_view local) const {
        return Prefix == prefix && Local() == local;
    }
};

class TXPGReader : public TXpgReadXML {
public:
    // `root` is the first current element; `namespaces` those of the vocabulary being read.
    TXPGReader(TXPGDocBase& doc, TXPGBase* root, std::span<const TXPGNamespace> namespaces);

    // Back to the root with an empty stack and no namespace bindings.
    void Clear() override;

    // The current tag, for HandleElement.
    uint32_t HashA() const { return hashA_; }
    // True when the element's namespace has the table prefix `prefix` and its local name is `local`.
    bool ElementIs(std::string_view prefix, std::string_view local) const {
        return elementPrefix_ == prefix && LocalName() == local;
    }
    bool LocalBeginsWith(char c) const {
        const std::string_view l = LocalName();
        return !l.empty() && l[0] == c;
    }
    // The text between the start tag and the next tag, decoded; "" when there is none.
    std::string Content() const { return GetContent(); }

    // The attributes of the current start tag, namespace declarations left out.
    int AttrCount() const { return attrCount_; }
    const TXPGAttr& Attr(int index) const { return attrs_[size_t(index)]; }
    // Appends name="value" of every attribute of the current tag, declarations included.
    void AppendAttributesAsText(TStringXpgList& out) const;

    // Skips the element whose start tag was just read, with its content: no element sees it.
    void SkipContent() { skipFrom_ = depth_; }

    // Reports through the document; the parse goes on.
    void UnknownElement();
    void UnknownAttribute(const TXPGAttr& attr);
    void InvalidValue(const TXPGAttr& attr);

    // Lets `read` take the child elements of `parent` whole, straight from the text (see
    // TXpgReadXML::ReadWholeElement), where no markup compatibility or skipped content is in
    // effect and unprefixed names are the vocabulary's; it returns null for an element it
    // leaves to the classes. An empty `read` drops the parent's reader.
    using TWholeElementReader = std::function<const char*(const char* p, const char* e)>;
    void SetWholeElementReader(TXPGBase* parent, TWholeElementReader read);

    TXPGBase* Current() const { return current_; }
    // Open elements; 0 between parts of a well-formed document.
    size_t Depth() const { return stack_.size(); }

protected:
    void BeginTag() override;
    void EndTag() override;
    const char* ReadWholeElement(const char* p, const char* e) override;

private:
    struct TBinding {
        std::string Prefix;     // as declared in the file ("" for the default namespace)
        std::string Canonical;  // the table's prefix, or "?" + Prefix for a foreign namespace
        size_t Depth;           // element depth of the declaring element
        bool Compatibility;     // the markup-compatibility namespace
    };
    // A foreign namespace that an element declared ignorable, in scope below that element.
    struct TIgnorable {
        std::string Canonical;
        size_t Depth;
    };
    // An open AlternateContent: whether one of its branches has been taken.
    struct TAlternate {
        size_t Depth;
        bool Taken;
    };

    void ReadDeclarations();
    std::string_view Resolve(std::string_view prefix) const;
    std::string Canonical(std::string_view uri, std::string_view prefix) const;
    bool IsCompatibility(std::string_view prefix) const;
    bool IsIgnorable(std::string_view canonical) const;
    // Takes the Ignorable list of a tag's compatibility attributes; true when it has any.
    bool ReadCompatibilityAttributes();
    // For an element of the compatibility namespace: true when the element itself is to be
    // passed over (its content read in its place), false when it and its content are skipped.
    bool EnterCompatibilityElement();
    // True when all the blank-separated prefixes name namespaces of the vocabulary.
    bool Understood(std::string_view prefixes) const;
    // Leaves the current tag transparent: its children go to the current element.
    void PassOver() { stack_.push_back(current_); }

    TXPGDocBase& doc_;
    TXPGBase* root_;
    TXPGBase* current_;
    std::vector<TXPGBase*> stack_;
    std::span<const TXPGNamespace> namespaces_;
    std::vector<TBinding> bindings_;
    std::vector<TIgnorable> ignorable_;
    std::vector<TAlternate> alternates_;
    size_t depth_ = 0;
    size_t skipFrom_ = 0;
    int compatibilityBindings_ = 0;  // bindings of the compatibility namespace in scope  // depth of an element skipped with its content; 0 when none

    struct TWholeReader {
        TXPGBase* Parent;
        TWholeElementReader Read;
    };
    std::vector<TWholeReader> wholeReaders_;

    uint32_t hashA_ = 0;
    std::string_view elementPrefix_;
    std::vector<TXPGAttr> attrs_;  // reused; only the first attrCount_ entries are current
    int attrCount_ = 0;
};
