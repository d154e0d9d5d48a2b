// UXpgReadXML.h — the streaming UTF-8 XML reader behind every XML part of a package.
// A descendant overrides the hooks; during a hook the accessors describe the tag just read.
// Names, contents and attribute spans point into the reader's buffer and are valid only
// during the hook in which they are seen (attributes until the next start tag).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// One attribute: raw spans into the reader's buffer, or owned strings when added by name.
struct TXpgXmlAttribute {
    std::string_view rawName;
    std::string_view rawValue;  // without its quotes, not decoded
    std::string name;           // owned copies, used when `owned` is set
    std::string value;
    bool owned = false;
    int32_t tag = 0;
};
using TXpgXmlAttributeArray = std::vector<TXpgXmlAttribute>;

// The attributes of the current start tag. Values are decoded (entities, character
// references) when asked for; names are returned as written, prefix included.
class TXpgXMLAttributeList {
public:
    void Clear() { count_ = 0; }
    int GetCount() const { return count_; }
    int Count() const { return count_; }

    // Takes over `array` and its first `count` entries (the reader's raw attributes).
    void Assign(TXpgXmlAttributeArray& array, int count);
    // Appends a name and a value given as strings.
    void Add(std::string name, std::string value);
    // Appends the first `n` entries of another array.
    void AddAttributes(const TXpgXmlAttributeArray& array, int n);
    // name="value" of the attribute at `index`.
    std::string GetAsText(int index) const;

    std::string_view Attributes(int index) const;
    std::string Values(int index) const;
    // The same value into `value`, reusing its storage.
    void ValueInto(int index, std::string& value) const;
    // The value as written between its quotes, before decoding.
    std::string_view RawValues(int index) const;
    uint32_t HashA(int index) const;
    uint32_t HashB(int index) const;
    // Index of the first attribute named `name` (as written), or -1.
    int IndexOf(std::string_view name) const;

private:
    const TXpgXmlAttribute& At(int index) const;
    TXpgXmlAttributeArray items_;
    int count_ = 0;
};

class TXpgReadXML {
public:
    TXpgReadXML();
    TXpgReadXML(const TXpgReadXML&) = delete;
    TXpgReadXML& operator=(const TXpgReadXML&) = delete;
    virtual ~TXpgReadXML();

    // Clears the stopped flag; descendants reset their own state too.
    virtual void Clear();
    // Parses `stream` from its current position to its end (or until stopped). Returns the
    // bytes consumed. Raises the reader's errors and whatever a hook raises.
    virtual int64_t LoadFromStream(TStream& stream);
    // The same parse with unquoted attribute values accepted and leading line breaks of a
    // content dropped (unless KeepLineBreaks).
    virtual int64_t LoadFromStreamLenient(TStream& stream);

    // Parses a whole document held in memory.
    int64_t LoadFromBytes(std::string_view bytes);

    // Size of the first buffer (64 KB); it grows only for a token longer than it. Tests use
    // tiny sizes to put chunk boundaries everywhere.
    void SetBufferSize(size_t size) { firstBufferSize_ = size ? size : 1; }
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }
    bool KeepText() const { return keepText_; }
    void SetKeepText(bool on) { keepText_ = on; }
    bool KeepLineBreaks() const { return keepLineBreaks_; }
    void SetKeepLineBreaks(bool on) { keepLineBreaks_ = on; }

    // Accessors for the hooks.
    std::string GetQName() const;
    // The qualified name as written (prefix, colon, local name), without copying.
    std::string_view QName() const;
    std::string_view Prefix() const { return {prefix_, prefixLen_}; }
    std::string GetLocalName() const { return std::string(LocalName()); }
    std::string_view LocalName() const { return {local_, localLen_}; }
    // The text after the start tag up to the next tag, decoded; empty when there is none.
    std::string GetContent() const;
    // The same text into `content`, reusing its storage.
    void ContentInto(std::string& content) const;
    bool HasContent() const { return hasContent_; }
    // The content as written (entities and CDATA markers not processed).
    std::string_view RawContent() const { return hasContent_ ? std::string_view(content_, contentLen_) : std::string_view(); }
    // For the Comment hook: the text between "<!--" and "-->".
    std::string_view CommentText() const { return {comment_, commentLen_}; }
    uint32_t GetHashA() const;
    uint32_t GetHashB() const;
    bool IsTagName(std::string_view text) const { return LocalName() == text; }
    bool LocalNameBeginsWithC() const { return localLen_ > 0 && local_[0] == 'c'; }
    bool LocalNameBeginsWithV() const { return localLen_ > 0 && local_[0] == 'v'; }
    bool IsEmptyElement() const { return emptyElement_; }
    // For ProcessingInstruction: the raw value of the instruction's attribute `name`.
    std::string GetPIAttribute(std::string_view name) const;
    TXpgXMLAttributeList& Attributes() { return attributes_; }
    const TXpgXMLAttributeList& Attributes() const { return attributes_; }

    // Entity and character-reference decoding of a text; CDATA sections kept verbatim when
    // `cdata` is set. Malformed UTF-8 becomes U+FFFD.
    static std::string DecodeText(std::string_view raw, bool cdata);
    // The same decoding into `out`, reusing its storage.
    static void DecodeTextInto(std::string_view raw, bool cdata, std::string& out);

protected:
    // The hooks. ProcessingInstruction checks the XML declaration's encoding.
    virtual void ProcessingInstruction();
    virtual void BeginTag() {}
    virtual void EndTag() {}
    virtual void Comment() {}
    // Offered each start tag at p (the "<") before it is tokenised, with the bytes read so far
    // up to e: a descendant that reads the element whole itself returns where the element
    // ends; null leaves it to the tokeniser, as it must when the element does not end before e.
    virtual const char* ReadWholeElement(const char* /*p*/, const char* /*e*/) { return nullptr; }
    // Unquoted attribute values and dropped line breaks (LoadFromStreamLenient).
    bool Lenient() const { return lenient_; }

private:
    int64_t Parse(TStream& stream, bool lenient);
    bool Fill();
    bool Step();
    bool StartTag(const char* p, const char* e);
    bool ScanAttributes(const char*& q, const char* e, bool pi);
    void SetName(const char* start, const char* end);

    bool stopped_ = false;
    bool keepText_ = false;
    bool keepLineBreaks_ = false;
    bool lenient_ = false;

    // Buffer: bytes [pos_, end_) are read and not yet tokenised.
    TStream* stream_ = nullptr;
    std::unique_ptr<char[]> buf_;
    size_t cap_ = 0;
    size_t firstBufferSize_ = 65536;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool sawTag_ = false;
    int64_t consumed_ = 0;

    // The current tag.
    const char* prefix_ = nullptr;
    size_t prefixLen_ = 0;
    const char* local_ = nullptr;
    size_t localLen_ = 0;
    const char* content_ = nullptr;
    size_t contentLen_ = 0;
    bool hasContent_ = false;
    bool contentCData_ = false;
    bool emptyElement_ = false;
    const char* comment_ = nullptr;
    size_t commentLen_ = 0;

    // Grows by 255 entries when an element needs more: an XML reader that is never run (the
    // DOM of every worksheet) costs no attribute slots.
    TXpgXmlAttributeArray raw_;
    int rawCount_ = 0;
    TXpgXMLAttributeList attributes_;
};
