// Trace tests of the streaming XML reader: every hook call is written into one line.
#include <gtest/gtest.h>

#include <string>

#include "UException.h"
#include "UXLSStream.h"
#include "UXpgReadXML.h"

namespace {

class TTraceReader : public TXpgReadXML {
public:
    std::string trace;

protected:
    void ProcessingInstruction() override {
        trace += "?" + GetLocalName() + " ";
        TXpgReadXML::ProcessingInstruction();
    }
    void BeginTag() override {
        trace += "<" + GetQName();
        for (int i = 0; i < Attributes().Count(); ++i) trace += " " + Attributes().GetAsText(i);
        if (HasContent()) trace += "[" + GetContent() + "]";
        trace += "> ";
    }
    void EndTag() override { trace += "</" + GetQName() + "> "; }
    void Comment() override { trace += "!" + std::string(CommentText()) + " "; }
};

std::string Trace(const std::string& xml, size_t bufferSize = 65536) {
    TTraceReader r;
    r.SetBufferSize(bufferSize);
    r.LoadFromBytes(xml);
    return r.trace;
}

std::string ErrorOf(const std::string& xml) {
    try {
        Trace(xml);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

const struct {
    const char* name;
    const char* xml;
    const char* trace;
} kTraceCases[] = {
    {"declaration and BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "?xml <a> </a> "},
    {"encoding in any case", "<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>", "?xml <a> </a> "},
    {"no encoding", "<?xml version=\"1.0\"?>\r\n<a>x</a>", "?xml <a[x]> </a> "},
    {"both quotes", "<c r=\"A1\" t='s'/>", "<c r=\"A1\" t=\"s\"> </c> "},
    {"blanks around equals", "<c r = \"A1\"\n\tt=\"s\" >x</c>", "<c r=\"A1\" t=\"s\"[x]> </c> "},
    {"quote and gt inside value", "<a v='say \"hi\" > /'/>", "<a v=\"say \"hi\" > /\"> </a> "},
    {"prefixes", "<x:f><g/><y:h/></x:f>", "<x:f> <g> </g> <y:h> </y:h> </x:f> "},
    {"entities", "<t>a&amp;b&lt;c&gt;d&apos;e&quot;f</t>", "<t[a&b<c>d'e\"f]> </t> "},
    {"numeric references", "<t>&#65;&#x263A;&#10;&#X42;</t>", "<t[A\xE2\x98\xBA\nB]> </t> "},
    {"entity in attribute", "<a v=\"1&amp;2&#x41;\"/>", "<a v=\"1&2A\"> </a> "},
    {"unknown entity dropped, lone ampersand kept", "<t>a&nbsp;b & c</t>", "<t[ab & c]> </t> "},
    {"blanks kept", "<t>  x  </t>", "<t[  x  ]> </t> "},
    {"mixed content", "<p>one<b>two</b>three</p>", "<p[one]> <b[two]> </b> </p> "},
    {"whitespace is content", "<r>\n <c/>\n</r>", "<r[\n ]> <c> </c> </r> "},
    {"empty element has no content", "<a/>text<b>x</b>", "<a> </a> <b[x]> </b> "},
    {"cdata is text", "<t><![CDATA[a<b>&amp;]]></t>", "<t[a<b>&amp;]> </t> "},
    {"cdata between text", "<t>x<![CDATA[<y>]]>z</t>", "<t[x<y>z]> </t> "},
    {"comment", "<a><!-- note -- here --><b/></a>", "<a> ! note -- here  <b> </b> </a> "},
    {"doctype skipped", "<!DOCTYPE a [<!ELEMENT a (#PCDATA)> <!ENTITY e \"x>\">]><a>t</a>", "<a[t]> </a> "},
    {"end tag with blank", "<a></a >", "<a> </a> "},
    {"one-byte names", "<x:ab><c>1</c></x:ab>", "<x:ab> <c[1]> </c> </x:ab> "},
    {"document under 3 bytes", "<a", ""},
};

}  // namespace

TEST(XpgReadXML, TracesSnippets) {
    for (const auto& c : kTraceCases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "document under 3 bytes") {
            EXPECT_EQ(ErrorOf(c.xml), "Unexcpected end of file in XML");
            continue;
        }
        EXPECT_EQ(Trace(c.xml), c.trace);
    }
}

// Every case read with buffers of 1 to 40 bytes gives the same trace: tags, attributes and
// texts cut by a chunk boundary are carried over to the next chunk.
TEST(XpgReadXML, ChunkBoundariesChangeNothing) {
    for (const auto& c : kTraceCases) {
        if (std::string(c.name) == "document under 3 bytes") continue;
        SCOPED_TRACE(c.name);
        for (size_t size = 1; size <= 40; ++size) EXPECT_EQ(Trace(c.xml, size), c.trace) << "buffer " << size;
    }
}

TEST(XpgReadXML, TokensLongerThanTheBufferAreWhole) {
    const std::string text(200000, 'x');
    const std::string value(100000, 'v');
    const std::string name(70000, 'n');
    std::string xml = "<root>";
    for (int i = 0; i < 3; ++i) xml += "<" + name + " a=\"" + value + "\">" + text + "</" + name + ">";
    xml += "</root>";

    struct TLong : TXpgReadXML {
        int seen = 0;
        std::string name, value, text;
        void BeginTag() override {
            if (LocalName() == "root") return;
            ++seen;
            EXPECT_EQ(LocalName(), name);
            EXPECT_EQ(Attributes().Values(0), value);
            EXPECT_EQ(GetContent(), text);
        }
    } r;
    r.name = name, r.value = value, r.text = text;
    TXLSMemoryStream s(xml);
    EXPECT_EQ(r.LoadFromStream(s), int64_t(xml.size()));
    EXPECT_EQ(r.seen, 3);
}

TEST(XpgReadXML, RaisesClearErrors) {
    const struct {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
         "Unsupported encoding of xml: \"ISO-8859-1\". Must be utf-8"},
        {"\xFF\xFE<\0a\0/\0>\0", "Unsupported encoding of xml: \"UTF-16\". Must be utf-8"},
        {"just some text", "Syntax error in XML: can not find \"<\""},
        {"<a><b c=\"unterminated", "Unexcpected end of file in XML"},
        {"<a><!-- open comment", "Unexcpected end of file in XML"},
        {"<a><![CDATA[ open", "Unexcpected end of file in XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(ErrorOf(std::string(c.xml, c.xml[0] == '\xFF' ? 10 : std::char_traits<char>::length(c.xml))),
                  c.message);
    }
}

TEST(XpgReadXML, HooksSeeNamesHashesAndAttributes) {
    struct TCheck : TXpgReadXML {
        int calls = 0;
        void BeginTag() override {
            if (LocalName() != "f") return;
            ++calls;
            EXPECT_EQ(GetHashA(), 280u);  // "x" + ":" + "f"
            EXPECT_EQ(Prefix(), "x");
            EXPECT_TRUE(IsTagName("f"));
            ASSERT_EQ(Attributes().Count(), 3);
            EXPECT_EQ(Attributes().HashA(0), 114u);
            EXPECT_EQ(Attributes().HashA(1), 377u);  // "r:id"
            EXPECT_EQ(Attributes().RawValues(2), "a&amp;b");
            EXPECT_EQ(Attributes().Values(2), "a&b");
            EXPECT_EQ(Attributes().IndexOf("r:id"), 1);
        }
    } r;
    r.LoadFromBytes("<w><x:f r=\"1\" r:id=\"rId1\" s=\"a&amp;b\">t</x:f><c/><v/></w>");
    EXPECT_EQ(r.calls, 1);
}

TEST(XpgReadXML, StopEndsTheParse) {
    struct TStopper : TXpgReadXML {
        int begins = 0;
        void BeginTag() override {
            if (++begins == 2) Stop();
        }
    } r;
    r.LoadFromBytes("<a><b/><c/><d/></a>");
    EXPECT_EQ(r.begins, 2);
    r.Clear();
    EXPECT_FALSE(r.Stopped());
}

TEST(XpgReadXML, LenientLoopTakesUnquotedValues) {
    struct TLenient : TTraceReader {} r;
    TXLSMemoryStream s(std::string("<a v=1 w=\"2\">\r\nx</a>"));
    r.LoadFromStreamLenient(s);
    EXPECT_EQ(r.trace, "<a v=\"1\" w=\"2\"[x]> </a> ");
    TTraceReader strict;
    strict.LoadFromBytes("<a v=1 w=\"2\">\r\nx</a>");
    EXPECT_EQ(strict.trace, "<a w=\"2\"[\r\nx]> </a> ");
}

TEST(XpgReadXML, MalformedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(Trace("<t>a\xFF" "b</t>"), "<t[a\xEF\xBF\xBD" "b]> </t> ");
}
