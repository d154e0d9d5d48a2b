// UXPGReader.cpp — stack discipline of the element classes and namespace resolution.
#include "UXPGReader.h"

#include <algorithm>

#include "UException.h"

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kCompatibilityNamespace = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Calls `f` with each blank-separated token of `list`.
template <class F>
void ForEachToken(std::string_view list, F f) {
    size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && (list[at] == ' ' || list[at] == '\t' || list[at] == '\r' || list[at] == '\n'))
            ++at;
        size_t end = at;
        while (end < list.size() && list[end] != ' ' && list[end] != '\t' && list[end] != '\r' && list[end] != '\n')
            ++end;
        if (end > at)
            f(list.substr(at, end - at));
        at = end;
    }
}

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
    ignorable_.clear();
    alternates_.clear();
    compatibilityBindings_ = 0;
    depth_ = 0;
    skipFrom_ = 0;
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
        const std::string uri = list.Values(i);
        TBinding b{std::string(prefix), {}, depth_, uri == kCompatibilityNamespace};
        compatibilityBindings_ += b.Compatibility ? 1 : 0;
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

bool TXPGReader::IsCompatibility(std::string_view prefix) const {
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
        if (it->Prefix == prefix)
            return it->Compatibility;
    return false;
}

bool TXPGReader::IsIgnorable(std::string_view canonical) const {
    if (canonical.empty() || canonical[0] != '?')
        return false;  // a namespace of the vocabulary is understood, never ignored
    for (const TIgnorable& i : ignorable_)
        if (i.Canonical == canonical)
            return true;
    return false;
}

bool TXPGReader::Understood(std::string_view prefixes) const {
    bool all = true;
    ForEachToken(prefixes, [&](std::string_view p) {
        const auto it = std::find_if(bindings_.rbegin(), bindings_.rend(),
                                     [&](const TBinding& b) { return b.Prefix == p; });
        if (it == bindings_.rend() || it->Canonical.empty() || it->Canonical[0] == '?')
            all = false;
    });
    return all;
}

bool TXPGReader::ReadCompatibilityAttributes() {
    const TXpgXMLAttributeList& list = Attributes();
    bool any = false;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string_view name = list.Attributes(i);
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos || !IsCompatibility(name.substr(0, colon)))
            continue;
        any = true;
        if (name.substr(colon + 1) != "Ignorable")
            continue;
        ForEachToken(list.Values(i), [&](std::string_view p) {
            const std::string_view c = Resolve(p);
            if (!c.empty() && c[0] == '?')
                ignorable_.push_back({std::string(c), depth_});
        });
    }
    return any;
}

bool TXPGReader::EnterCompatibilityElement() {
    const std::string_view local = LocalName();
    if (local == "AlternateContent") {
        alternates_.push_back({depth_, false});
        return true;
    }
    // A branch stands directly in its AlternateContent; anything else of the namespace
    // (or a branch elsewhere) carries nothing for the vocabulary.
    if (alternates_.empty() || alternates_.back().Depth + 1 != depth_)
        return false;
    TAlternate& alt = alternates_.back();
    if (alt.Taken)
        return false;
    if (local == "Choice") {
        const TXpgXMLAttributeList& list = Attributes();
        for (int i = 0; i < list.Count(); ++i)
            if (list.Attributes(i) == "Requires" && !Understood(list.Values(i)))
                return false;
    } else if (local != "Fallback") {
        return false;
    }
    alt.Taken = true;
    return true;
}

void TXPGReader::BeginTag() {
    ++depth_;
    if (skipFrom_ != 0) {
        PassOver();
        return;
    }
    const TXpgXMLAttributeList& list = Attributes();
    const int count = list.Count();
    bool declarations = false;
    for (int i = 0; i < count && !declarations; ++i) {
        const std::string_view name = list.Attributes(i);
        declarations = name.size() >= 5 && name.compare(0, 5, "xmlns") == 0;
    }
    bool compatibility = false;
    if (declarations) {
        ReadDeclarations();
        compatibility = ReadCompatibilityAttributes();
    } else if (compatibilityBindings_ > 0) {
        compatibility = ReadCompatibilityAttributes();
    }

    const std::string_view prefix = Prefix();
    elementPrefix_ = Resolve(prefix);
    if (!prefix.empty() && (IsIgnorable(elementPrefix_) || IsCompatibility(prefix))) {
        // Skipped with its content, or passed over (a wrapper or the branch taken).
        if (IsIgnorable(elementPrefix_) || !EnterCompatibilityElement())
            skipFrom_ = depth_;
        PassOver();
        return;
    }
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
        list.ValueInto(i, a.Value);
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            // Unprefixed attributes belong to no namespace: the table writes them bare.
            a.Prefix = {};
            a.LocalAt = 0;
        } else {
            const std::string_view p = std::string_view(a.Name).substr(0, colon);
            a.Prefix = Resolve(p);
            if ((compatibility && IsCompatibility(p)) || IsIgnorable(a.Prefix)) {
                --attrCount_;  // a directive of markup compatibility, or an ignorable extension
                continue;
            }
            a.LocalAt = colon + 1;
        }
        a.HashA = QNameHash(a.Prefix, a.Local());
    }

    stack_.push_back(current_);
    // A group object is current inside a text child it took (a label's separator); it answers
    // null for an element there, which is then an unknown element of that text child.
    if (TXPGBase* next = current_->HandleElement(*this)) {
        current_ = next;
    } else {
        UnknownElement();
    }
    if (attrCount_ > 0 && skipFrom_ == 0)
        current_->HandleAttributes(*this);
}

void TXPGReader::EndTag() {
    if (stack_.empty())
        throw EFormatError("XML end tag </" + std::string(QName()) + "> without a start tag");
    current_ = stack_.back();
    stack_.pop_back();
    // Tags of the compatibility namespace and skipped content are invisible to the elements.
    const bool invisible = skipFrom_ != 0 || (!alternates_.empty() && alternates_.back().Depth >= depth_) ||
                           (!Prefix().empty() && IsCompatibility(Prefix()));
    if (skipFrom_ == depth_)
        skipFrom_ = 0;
    while (!alternates_.empty() && alternates_.back().Depth >= depth_)
        alternates_.pop_back();
    while (!bindings_.empty() && bindings_.back().Depth >= depth_) {
        compatibilityBindings_ -= bindings_.back().Compatibility ? 1 : 0;
        bindings_.pop_back();
    }
    while (!ignorable_.empty() && ignorable_.back().Depth >= depth_)
        ignorable_.pop_back();
    if (depth_ > 0)
        --depth_;
    if (!invisible)
        current_->AfterTag();
}

void TXPGReader::SetWholeElementReader(TXPGBase* parent, TWholeElementReader read) {
    std::erase_if(wholeReaders_, [parent](const TWholeReader& r) { return r.Parent == parent; });
    if (read) wholeReaders_.push_back({parent, std::move(read)});
}

const char* TXPGReader::ReadWholeElement(const char* p, const char* e) {
    for (const TWholeReader& r : wholeReaders_) {
        if (r.Parent != current_) continue;
        if (skipFrom_ != 0 || !alternates_.empty() || Lenient() || !Resolve({}).empty()) return nullptr;
        return r.Read(p, e);
    }
    return nullptr;
}

void TXPGReader::AppendAttributesAsText(TStringXpgList& out) const {
    const TXpgXMLAttributeList& list = Attributes();
    for (int i = 0; i < list.Count(); ++i)
        out.Add(list.GetAsText(i));
}

void TXPGReader::UnknownElement() { doc_.ReportUnknown(1, QName()); }

void TXPGReader::UnknownAttribute(const TXPGAttr& attr) { doc_.ReportUnknown(0, attr.Name); }

void TXPGReader::InvalidValue(const TXPGAttr& attr) { doc_.ReportInvalidValue(attr.Name, attr.Value); }
