// UXpgWriteXML.h — the XML writer of the element classes and the package layer: tags,
// attributes and escaped UTF-8 text written to a stream, each line ended by a carriage return.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TXLSStream;

// A stack of strings (the open tags).
class TXpgStrStack {
public:
    void Push(std::string s) { items_.push_back(std::move(s)); }
    // Raises "Empty stack" when there is nothing to pop.
    std::string Pop();
    size_t Count() const { return items_.size(); }

private:
    std::vector<std::string> items_;
};

class TXpgWriteXML {
public:
    TXpgWriteXML() = default;
    TXpgWriteXML(const TXpgWriteXML&) = delete;
    TXpgWriteXML& operator=(const TXpgWriteXML&) = delete;
    ~TXpgWriteXML();

    // Attaches the output stream (owned when `owns`) and writes the XML declaration.
    void SetStream(TXLSStream* stream, bool owns = false);
    // Text that the next EndTag or EmptyTag writes as the element's content, then clears.
    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& Text() const { return text_; }

    // Buffers name="value" and a blank for the next tag. Raises "Write XML buffer owerflow"
    // past 32,767 buffered bytes.
    void AddAttribute(std::string_view name, std::string_view value);
    // Buffers text as it stands.
    TXpgWriteXML& AddRawText(std::string_view text);
    void BeginTag(const std::string& name);
    // Raises "Empty stack" without a matching BeginTag.
    void EndTag();
    void SimpleTag(const std::string& name, std::string_view text);
    void EmptyTag(const std::string& name);

    // XML escaping of quotes, apostrophes, "&", "<" and ">".
    static std::string Escape(std::string_view text);

private:
    void Out(std::string_view bytes);
    void Append(std::string_view bytes);
    std::string OpenTag(const std::string& name);

    TXLSStream* stream_ = nullptr;
    std::unique_ptr<TXLSStream> owned_;
    std::string text_;
    std::string attributes_;
    TXpgStrStack tags_;
};
