#include "UXpgReadXML.h"

#include <cstring>

#include "UException.h"
#include "UFormat.h"
#include "UStrUtils.h"
#include "UUnicode.h"
#include "UStreams.h"
#include "UXpgXmlUtils.h"

namespace {

// The buffer starts at 64 KB and grows only while one token (a tag with its content, a
// comment, a declaration) does not fit; this bound keeps a damaged part from taking memory
// without limit.
constexpr size_t kMaxTokenSize = size_t(64) << 20;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end an element name: white space, ">" and "/".
struct TNameEndTable {
    bool v[256] = {};
    constexpr TNameEndTable() {
        v[uint8_t(' ')] = v[uint8_t('\t')] = v[uint8_t('\n')] = v[uint8_t('\r')] = true;
        v[uint8_t('>')] = v[uint8_t('/')] = true;
    }
};
constexpr TNameEndTable kNameEnd;

// Bytes that end an attribute name: white space, "=", ">", "/" and quotes.
struct TAttrEndTable {
    bool v[256] = {};
    constexpr TAttrEndTable() {
        v[uint8_t(' ')] = v[uint8_t('\t')] = v[uint8_t('\n')] = v[uint8_t('\r')] = true;
        v[uint8_t('>')] = v[uint8_t('/')] = v[uint8_t('=')] = true;
        v[uint8_t('"')] = v[uint8_t('\'')] = v[uint8_t('?')] = true;
    }
};
constexpr TAttrEndTable kAttrEnd;

// The first `c` in [p, e), or null. Most spans the reader scans (attribute values, a cell's
// text, an end tag's name) are a few bytes long: those are scanned in line, where a call of
// memchr would cost more than the scan.
inline const char* FindChar(const char* p, const char* e, char c) {
    const char* const inLine = e - p > 16 ? p + 16 : e;
    for (; p < inLine; ++p)
        if (*p == c) return p;
    return p < e ? static_cast<const char*>(std::memchr(p, c, size_t(e - p))) : nullptr;
}

const char* Search(const char* from, const char* end, const char* needle, size_t len) {
    while (from < end) {
        const char* q = static_cast<const char*>(std::memchr(from, needle[0], size_t(end - from)));
        if (!q || size_t(end - q) < len) return nullptr;
        if (std::memcmp(q, needle, len) == 0) return q;
        from = q + 1;
    }
    return nullptr;
}

[[noreturn]] void RaiseUnexpectedEnd() { throw EFormatError("Unexcpected end of file in XML"); }

void MendUtf8(std::string& s) {
    if (!IsAscii(s) && !IsValidUtf8(s)) s = Utf16ToUtf8(Utf8ToUtf16(s));
}

bool IsRefChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
           c == '_' || c == '-' || c == '.';
}

// Decodes one reference "&name;" starting at raw[i] == '&'. Returns the index after it, or i
// when it is not a complete reference (the "&" then stands for itself).
size_t DecodeReference(std::string_view raw, size_t i, std::string& out) {
    size_t j = i + 1;
    while (j < raw.size() && j - i <= 32 && raw[j] != ';' && IsRefChar(raw[j])) ++j;
    if (j >= raw.size() || raw[j] != ';') return i;
    const std::string_view name = raw.substr(i + 1, j - i - 1);
    if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "amp") out += '&';
    else if (name == "apos") out += '\'';
    else if (name == "quot") out += '"';
    else if (name.size() >= 2 && name[0] == '#') {
        uint32_t cp = 0;
        bool ok = true;
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) ok = false;
        for (char c : digits) {
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else { ok = false; break; }
            cp = cp * (hex ? 16 : 10) + uint32_t(d);
            if (cp > 0x10FFFF) { ok = false; break; }
        }
        if (!ok || cp == 0) cp = 0xFFFD;
        AppendUtf8(out, char32_t(cp));
    }
    // Any other name is not defined without a document type: it is dropped.
    return j + 1;
}

}  // namespace

// ---- TXpgXMLAttributeList ----

void TXpgXMLAttributeList::Assign(TXpgXmlAttributeArray& array, int count) {
    items_.swap(array);
    count_ = count;
    if (array.size() < items_.size()) array.resize(items_.size());
}

void TXpgXMLAttributeList::Add(std::string name, std::string value) {
    if (size_t(count_) == items_.size()) items_.resize(items_.size() + 255);
    TXpgXmlAttribute& a = items_[size_t(count_++)];
    a.name = std::move(name);
    a.value = std::move(value);
    a.rawName = a.name;
    a.rawValue = std::string_view();
    a.owned = true;
    a.tag = 0;
}

void TXpgXMLAttributeList::AddAttributes(const TXpgXmlAttributeArray& array, int n) {
    for (int i = 0; i < n && size_t(i) < array.size(); ++i) {
        const TXpgXmlAttribute& a = array[size_t(i)];
        if (a.owned) Add(a.name, a.value);
        else Add(std::string(a.rawName), TXpgReadXML::DecodeText(a.rawValue, false));
    }
}

const TXpgXmlAttribute& TXpgXMLAttributeList::At(int index) const {
    if (index < 0 || index >= count_)
        throw EFormatError(Format("Attribute index %d out of bounds (0..%d)", index, count_ - 1));
    return items_[size_t(index)];
}

std::string_view TXpgXMLAttributeList::Attributes(int index) const {
    const TXpgXmlAttribute& a = At(index);
    return a.owned ? std::string_view(a.name) : a.rawName;
}

std::string TXpgXMLAttributeList::Values(int index) const {
    std::string value;
    ValueInto(index, value);
    return value;
}

void TXpgXMLAttributeList::ValueInto(int index, std::string& value) const {
    const TXpgXmlAttribute& a = At(index);
    if (a.owned) value = a.value;
    else TXpgReadXML::DecodeTextInto(a.rawValue, false, value);
}

std::string_view TXpgXMLAttributeList::RawValues(int index) const {
    const TXpgXmlAttribute& a = At(index);
    return a.owned ? std::string_view(a.value) : a.rawValue;
}

uint32_t TXpgXMLAttributeList::HashA(int index) const { return XmlHashA(Attributes(index)); }
uint32_t TXpgXMLAttributeList::HashB(int index) const { return XmlHashB(Attributes(index)); }

int TXpgXMLAttributeList::IndexOf(std::string_view name) const {
    for (int i = 0; i < count_; ++i)
        if (Attributes(i) == name) return i;
    return -1;
}

std::string TXpgXMLAttributeList::GetAsText(int index) const {
    return std::string(Attributes(index)) + "=\"" + Values(index) + "\"";
}

// ---- TXpgReadXML ----

TXpgReadXML::TXpgReadXML() = default;
TXpgReadXML::~TXpgReadXML() = default;

void TXpgReadXML::Clear() { stopped_ = false; }

int64_t TXpgReadXML::LoadFromStream(TStream& stream) { return Parse(stream, false); }
int64_t TXpgReadXML::LoadFromStreamLenient(TStream& stream) { return Parse(stream, true); }

int64_t TXpgReadXML::LoadFromBytes(std::string_view bytes) {
    TMemoryStream s{std::string(bytes)};
    return LoadFromStream(s);
}

std::string TXpgReadXML::DecodeText(std::string_view raw, bool cdata) {
    std::string out;
    DecodeTextInto(raw, cdata, out);
    return out;
}

void TXpgReadXML::DecodeTextInto(std::string_view raw, bool cdata, std::string& out) {
    const bool hasAmp = FindChar(raw.data(), raw.data() + raw.size(), '&') != nullptr;
    if (!hasAmp && !cdata) {
        out.assign(raw);
        MendUtf8(out);
        return;
    }
    out.clear();
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '<' && cdata && raw.substr(i, 9) == "<![CDATA[") {
            size_t close = raw.find("]]>", i + 9);
            if (close == std::string_view::npos) close = raw.size();
            out.append(raw.substr(i + 9, close - i - 9));
            i = std::min(raw.size(), close + 3);
        } else if (c == '&') {
            const size_t next = DecodeReference(raw, i, out);
            if (next == i) out += '&', ++i;
            else i = next;
        } else {
            out += c;
            ++i;
        }
    }
    MendUtf8(out);
}

std::string_view TXpgReadXML::QName() const {
    if (prefixLen_ == 0) return LocalName();
    return {prefix_, size_t(local_ + localLen_ - prefix_)};
}

std::string TXpgReadXML::GetQName() const { return std::string(QName()); }

std::string TXpgReadXML::GetContent() const {
    std::string content;
    ContentInto(content);
    return content;
}

void TXpgReadXML::ContentInto(std::string& content) const {
    if (hasContent_) DecodeTextInto(std::string_view(content_, contentLen_), contentCData_, content);
    else content.clear();
}

uint32_t TXpgReadXML::GetHashA() const { return XmlHashA(QName()); }
uint32_t TXpgReadXML::GetHashB() const { return XmlHashB(QName()); }

std::string TXpgReadXML::GetPIAttribute(std::string_view name) const {
    for (int i = 0; i < rawCount_; ++i)
        if (raw_[size_t(i)].rawName == name) return std::string(raw_[size_t(i)].rawValue);
    return std::string();
}

void TXpgReadXML::ProcessingInstruction() {
    if (LocalName() != "xml") return;
    const std::string encoding = GetPIAttribute("encoding");
    if (!encoding.empty() && LowerCase(encoding) != "utf-8")
        throw EFormatError(Format("Unsupported encoding of xml: \"%s\". Must be utf-8", encoding.c_str()));
}

void TXpgReadXML::SetName(const char* start, const char* end) {
    const char* colon = nullptr;
    for (const char* q = end; q > start;)
        if (*--q == ':') { colon = q; break; }
    if (colon) {
        prefix_ = start;
        prefixLen_ = size_t(colon - start);
        local_ = colon + 1;
        localLen_ = size_t(end - colon - 1);
    } else {
        prefix_ = start;
        prefixLen_ = 0;
        local_ = start;
        localLen_ = size_t(end - start);
    }
}

int64_t TXpgReadXML::Parse(TStream& stream, bool lenient) {
    stream_ = &stream;
    lenient_ = lenient;
    cap_ = firstBufferSize_;
    buf_.reset(new char[cap_]);
    pos_ = end_ = 0;
    eof_ = false;
    sawTag_ = false;
    consumed_ = 0;
    rawCount_ = 0;
    struct TRelease {
        TXpgReadXML& r;
        ~TRelease() { r.buf_.reset(), r.cap_ = 0, r.pos_ = r.end_ = 0, r.stream_ = nullptr; }
    } release{*this};

    // A byte-order mark: UTF-8 is skipped; UTF-16 cannot be read by this reader.
    while (end_ < 3 && !eof_) Fill();
    if (end_ >= 3 && std::memcmp(buf_.get(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    else if (end_ >= 2 && (std::memcmp(buf_.get(), "\xFF\xFE", 2) == 0 || std::memcmp(buf_.get(), "\xFE\xFF", 2) == 0))
        throw EFormatError("Unsupported encoding of xml: \"UTF-16\". Must be utf-8");

    while (!stopped_) {
        if (pos_ == end_) {
            if (eof_) break;
            Fill();
            continue;
        }
        if (Step()) continue;
        if (eof_) {
            if (pos_ < end_) RaiseUnexpectedEnd();
            break;
        }
        Fill();
    }
    return consumed_;
}

bool TXpgReadXML::Fill() {
    char* base = buf_.get();
    if (pos_ > 0) {
        std::memmove(base, base + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == cap_) {
        if (cap_ >= kMaxTokenSize)
            throw EFormatError(Format("XML tag or text longer than %zu bytes", kMaxTokenSize));
        std::unique_ptr<char[]> bigger(new char[cap_ * 2]);
        std::memcpy(bigger.get(), base, end_);
        buf_ = std::move(bigger);
        cap_ *= 2;
    }
    const size_t before = end_;
    while (end_ < cap_) {
        const size_t got = stream_->Read(buf_.get() + end_, cap_ - end_);
        if (got == 0) {
            eof_ = true;
            break;
        }
        end_ += got;
        consumed_ += int64_t(got);
    }
    return end_ > before;
}

// Tokenises one tag at pos_ (skipping text before it). Returns false when the token is not
// complete in the buffer; pos_ then stands at its start.
bool TXpgReadXML::Step() {
    char* const base = buf_.get();
    const char* p = base + pos_;
    const char* const e = base + end_;
    if (*p != '<') {
        // Text that follows an end tag or a child element is not reported.
        const char* q = FindChar(p, e, '<');
        if (!q) {
            if (eof_ && !sawTag_) {
                for (const char* t = p; t < e; ++t)
                    if (!IsBlank(*t)) throw EFormatError("Syntax error in XML: can not find \"<\"");
            }
            pos_ = end_;
            return false;
        }
        p = q;
        pos_ = size_t(p - base);
    }
    if (e - p < 2) return false;
    const char c = p[1];
    if (c == '/') {
        const char* gt = FindChar(p + 2, e, '>');
        if (!gt) return false;
        const char* n = p + 2;
        while (n < gt && IsBlank(*n)) ++n;
        const char* ne = n;
        while (ne < gt && !IsBlank(*ne)) ++ne;
        SetName(n, ne);
        hasContent_ = false;
        emptyElement_ = false;
        sawTag_ = true;
        pos_ = size_t(gt + 1 - base);
        EndTag();
        return true;
    }
    if (c == '!') {
        if (e - p < 4) return false;
        if (p[2] == '-' && p[3] == '-') {
            const char* close = Search(p + 4, e, "-->", 3);
            if (!close) return false;
            comment_ = p + 4;
            commentLen_ = size_t(close - comment_);
            sawTag_ = true;
            pos_ = size_t(close + 3 - base);
            Comment();
            return true;
        }
        if (e - p < 9 && !eof_) return false;
        if (e - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            // A CDATA section that is not the content of a start tag (after a child element).
            const char* close = Search(p + 9, e, "]]>", 3);
            if (!close) return false;
            pos_ = size_t(close + 3 - base);
            return true;
        }
        // A document type or other declaration: skipped to its own ">", past quoted texts
        // and an internal subset in brackets.
        int depth = 0;
        char quote = 0;
        const char* q = p + 2;
        for (; q < e; ++q) {
            const char ch = *q;
            if (quote) {
                if (ch == quote) quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '[') {
                ++depth;
            } else if (ch == ']') {
                --depth;
            } else if (ch == '>' && depth <= 0) {
                break;
            }
        }
        if (q == e) return false;
        sawTag_ = true;
        pos_ = size_t(q + 1 - base);
        return true;
    }
    if (c == '?') {
        const char* close = Search(p + 2, e, "?>", 2);
        if (!close) return false;
        const char* n = p + 2;
        const char* ne = n;
        while (ne < close && !IsBlank(*ne)) ++ne;
        SetName(n, ne);
        rawCount_ = 0;
        const char* q = ne;
        ScanAttributes(q, close, true);
        hasContent_ = false;
        emptyElement_ = false;
        sawTag_ = true;
        pos_ = size_t(close + 2 - base);
        ProcessingInstruction();
        rawCount_ = 0;
        return true;
    }
    if (const char* end = ReadWholeElement(p, e)) {
        sawTag_ = true;
        pos_ = size_t(end - base);
        return true;
    }
    return StartTag(p, e);
}

// Records the attributes from q up to the tag's ">" (for a processing instruction, up to
// `e`). Returns false when the buffer ends first. On success q stands at the ">".
bool TXpgReadXML::ScanAttributes(const char*& q, const char* e, bool pi) {
    emptyElement_ = false;
    for (;;) {
        while (q < e && IsBlank(*q)) ++q;
        if (q >= e) return pi;
        const char ch = *q;
        if (ch == '>') return true;
        if (ch == '/') {
            ++q;
            emptyElement_ = true;
            continue;
        }
        emptyElement_ = false;
        if (ch == '"' || ch == '\'') {
            // A stray quoted text without a name: skipped.
            const char* close = static_cast<const char*>(std::memchr(q + 1, ch, size_t(e - q - 1)));
            if (!close) return pi;
            q = close + 1;
            continue;
        }
        const char* nameStart = q;
        while (q < e && !kAttrEnd.v[uint8_t(*q)]) ++q;
        if (q == nameStart) {
            ++q;  // a lone "=" or "?"
            continue;
        }
        const char* nameEnd = q;
        while (q < e && IsBlank(*q)) ++q;
        if (q >= e) return pi;
        if (*q != '=') continue;  // a name without a value is ignored
        ++q;
        while (q < e && IsBlank(*q)) ++q;
        if (q >= e) return pi;
        const char* valueStart;
        const char* valueEnd;
        if (*q == '"' || *q == '\'') {
            const char* close = FindChar(q + 1, e, *q);
            if (!close) return pi;
            valueStart = q + 1;
            valueEnd = close;
            q = close + 1;
        } else {
            valueStart = q;
            while (q < e && !IsBlank(*q) && *q != '>') ++q;
            if (q >= e && !pi) return false;
            valueEnd = q;
            if (!lenient_) continue;  // unquoted values are taken only by the lenient loop
        }
        if (size_t(rawCount_) == raw_.size()) raw_.resize(raw_.size() + 255);
        TXpgXmlAttribute& a = raw_[size_t(rawCount_++)];
        a.rawName = std::string_view(nameStart, size_t(nameEnd - nameStart));
        a.rawValue = std::string_view(valueStart, size_t(valueEnd - valueStart));
        a.owned = false;
        a.tag = 0;
    }
}

bool TXpgReadXML::StartTag(const char* p, const char* e) {
    char* const base = buf_.get();
    const char* n = p + 1;
    while (n < e && IsBlank(*n)) ++n;
    const char* ne = n;
    while (ne < e && !kNameEnd.v[uint8_t(*ne)]) ++ne;
    if (ne >= e) return false;
    rawCount_ = 0;
    const char* q = ne;
    if (!ScanAttributes(q, e, false)) return false;
    const char* gt = q;
    const char* contentEnd = gt + 1;
    bool cdata = false;
    if (!emptyElement_) {
        const char* c = gt + 1;
        for (;;) {
            const char* lt = FindChar(c, e, '<');
            if (!lt) {
                if (!eof_) return false;
                contentEnd = e;
                break;
            }
            if (e - lt < 9) {
                if (!eof_) return false;
                contentEnd = lt;
                break;
            }
            if (std::memcmp(lt, "<![CDATA[", 9) != 0) {
                contentEnd = lt;
                break;
            }
            const char* close = Search(lt + 9, e, "]]>", 3);
            if (!close) {
                if (!eof_) return false;
                RaiseUnexpectedEnd();
            }
            cdata = true;
            c = close + 3;
        }
    }
    SetName(n, ne);
    content_ = gt + 1;
    contentLen_ = size_t(contentEnd - content_);
    if (lenient_ && !keepLineBreaks_)
        while (contentLen_ > 0 && (*content_ == '\r' || *content_ == '\n')) ++content_, --contentLen_;
    hasContent_ = contentLen_ > 0;
    contentCData_ = cdata;
    attributes_.Assign(raw_, rawCount_);
    rawCount_ = 0;
    sawTag_ = true;
    pos_ = size_t(contentEnd - base);
    const bool empty = emptyElement_;
    BeginTag();
    if (empty) {
        hasContent_ = false;
        emptyElement_ = true;
        EndTag();
    }
    return true;
}
