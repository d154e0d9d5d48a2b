// UXPGReader.cpp — stack discipline of the element classes and namespace resolution.
#include "UXPGReader.h"

#include "UException.h"

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlPrefix = "xml";

uint32_t ByteSum(std::string_view s) {
    uint32_t h = 0;
    for (unsigned char c : s)
        h += c;
    return h;
}

uint32_t QNameHash(std::string_view prefix, std::string_view local) {
    return (prefix.empty() ? 0 : ByteSum(prefix) + ':') + ByteSum(local);
}

}  // namespace

TXPGReader::TXPGReader(TXPGDocBase& doc, TXPGBase* root, std::span<const TXPGNamespace> namespaces)
    : doc_(doc), root_(root), current_(root), namespaces_(namespaces) {}

void TXPGReader::Clear() {
    TXpgReadXML::Clear();
    current_ = root_;
    stack_.clear();
    bindings_.clear();
    depth_ = 0;
}

std::string TXPGReader::Canonical(std::string_view uri, std::string_view prefix) const {
    for (const TXPGNamespace& ns : namespaces_)
        if (ns.Uri == uri)
            return std::string(ns.Prefix);
    if (uri == kXmlNamespace)
        return std::string(kXmlPrefix);
    // A namespace the vocabulary does not know: its names must match nothing of the table,
    // whatever prefix the file gives them.
    std::string foreign(1, '?');
    foreign.append(prefix);
    return foreign;
}

void TXPGReader::ReadDeclarations() {
    const TXpgXMLAttributeList& list = Attributes();
    for (int i = 0; i < list.Count(); ++i) {
        const std::string_view name = list.Attributes(i);
        if (name.size() < 5 || name.compare(0, 5, "xmlns") != 0)
            continue;
        std::string_view prefix;
        if (name.size() == 5)
            prefix = {};
        else if (name[5] == ':')
            prefix = name.substr(6);
        else
            continue;
        TBinding b{std::string(prefix), {}, depth_};
        const std::string uri = list.Values(i);
        // xmlns="" puts unprefixed names back in no namespace, which the tables write bare,
        // as they do for parts that declare no namespace at all
        if (!uri.empty() || !prefix.empty())
            b.Canonical = Canonical(uri, prefix);
        bindings_.push_back(std::move(b));
    }
}

std::string_view TXPGReader::Resolve(std::string_view prefix) const {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->Prefix == prefix)
            return it->Canonical;
    if (prefix == kXmlPrefix)
        return kXmlPrefix;
    // An undeclared prefix stays as written, so that it matches only names the table writes
    // with it; no binding for the default namespace means no namespace at all.
    return prefix;
}

void TXPGReader::BeginTag() {
    ++depth_;
    const TXpgXMLAttributeList& list = Attributes();
    const int count = list.Count();
    bool declarations = false;
    for (int i = 0; i < count && !declarations; ++i) {
        const std::string_view name = list.Attributes(i);
        declarations = name.size() >= 5 && name.compare(0, 5, "xmlns") == 0;
    }
    if (declarations)
        ReadDeclarations();

    const std::string_view prefix = Prefix();
    elementPrefix_ = Resolve(prefix);
    hashA_ = QNameHash(elementPrefix_, LocalName());

    attrCount_ = 0;
    for (int i = 0; i < count; ++i) {
        const std::string_view name = list.Attributes(i);
        if (declarations && name.size() >= 5 && name.compare(0, 5, "xmlns") == 0 &&
            (name.size() == 5 || name[5] == ':'))
            continue;
        if (size_t(attrCount_) == attrs_.size())
            attrs_.emplace_back();
        TXPGAttr& a = attrs_[size_t(attrCount_++)];
        a.Name.assign(name);
        a.Value = list.Values(i);
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            // Unprefixed attributes belong to no namespace: the table writes them bare.
            a.Prefix = {};
            a.LocalAt = 0;
        } else {
            a.Prefix = Resolve(std::string_view(a.Name).substr(0, colon));
            a.LocalAt = colon + 1;
        }
        a.HashA = QNameHash(a.Prefix, a.Local());
    }

    stack_.push_back(current_);
    current_ = current_->HandleElement(*this);
    if (attrCount_ > 0)
        current_->HandleAttributes(*this);
}

void TXPGReader::EndTag() {
    if (stack_.empty())
        throw EFormatError("XML end tag </" + std::string(QName()) + "> without a start tag");
    current_ = stack_.back();
    stack_.pop_back();
    while (!bindings_.empty() && bindings_.back().Depth >= depth_)
        bindings_.pop_back();
    if (depth_ > 0)
        --depth_;
    current_->AfterTag();
}

void TXPGReader::AppendAttributesAsText(TStringXpgList& out) const {
    const TXpgXMLAttributeList& list = Attributes();
    for (int i = 0; i < list.Count(); ++i)
        out.Add(list.GetAsText(i));
}

void TXPGReader::UnknownElement() { doc_.ReportUnknown(1, QName()); }

void TXPGReader::UnknownAttribute(const TXPGAttr& attr) { doc_.ReportUnknown(0, attr.Name); }

void TXPGReader::InvalidValue(const TXPGAttr& attr) { doc_.ReportInvalidValue(attr.Name, attr.Value); }
