#include "UXpgWriteXML.h"

#include "UException.h"
#include "UXLSStream.h"

namespace {
// The attribute buffer holds 65,535 bytes of which writes may fill half.
constexpr size_t kBufferLimit = 32767;
}

std::string TXpgStrStack::Pop() {
    if (items_.empty()) throw Exception("Empty stack");
    std::string s = std::move(items_.back());
    items_.pop_back();
    return s;
}

TXpgWriteXML::~TXpgWriteXML() = default;

void TXpgWriteXML::SetStream(TXLSStream* stream, bool owns) {
    owned_.reset(owns ? stream : nullptr);
    stream_ = stream;
    Out("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r");
}

void TXpgWriteXML::Out(std::string_view bytes) {
    if (!stream_) throw Exception("XML writer has no stream");
    stream_->WriteString(bytes);
}

void TXpgWriteXML::Append(std::string_view bytes) {
    if (attributes_.size() + bytes.size() > kBufferLimit) throw Exception("Write XML buffer owerflow");
    attributes_ += bytes;
}

std::string TXpgWriteXML::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

void TXpgWriteXML::AddAttribute(std::string_view name, std::string_view value) {
    const std::string escaped = Escape(value);
    std::string item;
    item.reserve(name.size() + escaped.size() + 4);
    item.append(name).append("=\"").append(escaped).append("\" ");
    Append(item);
}

TXpgWriteXML& TXpgWriteXML::AddRawText(std::string_view text) {
    Append(text);
    return *this;
}

std::string TXpgWriteXML::OpenTag(const std::string& name) {
    std::string s = "<" + name;
    if (!attributes_.empty()) s += " " + attributes_;
    attributes_.clear();
    return s;
}

void TXpgWriteXML::BeginTag(const std::string& name) {
    Out(OpenTag(name) + ">\r");
    tags_.Push(name);
}

void TXpgWriteXML::EndTag() {
    if (!text_.empty()) {
        Out(Escape(text_));
        text_.clear();
    }
    Out("</" + tags_.Pop() + ">\r");
}

void TXpgWriteXML::SimpleTag(const std::string& name, std::string_view text) {
    Out(OpenTag(name) + ">" + Escape(text) + "</" + name + ">\r");
}

void TXpgWriteXML::EmptyTag(const std::string& name) {
    if (!text_.empty()) {
        const std::string t = std::move(text_);
        text_.clear();
        SimpleTag(name, t);
        return;
    }
    Out(OpenTag(name) + "/>\r");
}
