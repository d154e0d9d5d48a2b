// The XML writer, the value lists and the simple DOM.
#include <gtest/gtest.h>

#include "UException.h"
#include "UStreams.h"
#include "UXpgSimpleDOM.h"
#include "UXpgValueLists.h"
#include "UXpgWriteXML.h"

namespace {
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
}

TEST(XpgWriteXML, WritesTagsAttributesAndEscapedText) {
    TMemoryStream out;
    TXpgWriteXML w;
    w.SetStream(&out);
    w.AddAttribute("a", "1");
    w.AddAttribute("b", "say \"x\" & y");
    w.BeginTag("root");
    w.EmptyTag("empty");
    w.SetText("t<1>");
    w.EmptyTag("withText");
    w.SimpleTag("s", "it's");
    w.SetText("inner");
    w.EndTag();
    EXPECT_EQ(out.Bytes(), kDecl + "<root a=\"1\" b=\"say &quot;x&quot; &amp; y\" >\r<empty/>\r<withText>t&lt;1&gt;</withText>\r"
                                  "<s>it&apos;s</s>\rinner</root>\r");
    try {
        w.EndTag();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Empty stack");
    }
    try {
        w.AddRawText(std::string(40000, 'x'));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Write XML buffer owerflow");
    }
}

TEST(XpgValueLists, TypedListsFromDelimitedText) {
    TBooleanXpgList b;
    int errors = 0;
    b.SetOnError([&](TBaseXpgList&) { ++errors; });
    b.SetDelimitedText("true false 1");
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(b.GetDelimitedText(), "True False");
    EXPECT_EQ(b.GetAsString(0), "true");
    errors = 0;
    b.SetDelimitedText("true  false");  // two delimiters: an empty token
    EXPECT_EQ(errors, 1);
    EXPECT_THROW(b.AddText("yes"), Exception);

    TLongwordXpgList l;
    EXPECT_EQ(l.GetDelimitedText(), "");
    l.Add(1), l.Add(2);
    EXPECT_EQ(l.GetDelimitedText(), "1 2");
    l.SetDelimiter(',');
    l.SetDelimitedText("7,x,9");
    EXPECT_EQ(l.GetDelimitedText(), "7 9");
    l.Clear();
    EXPECT_EQ(l.GetCount(), 0);
    EXPECT_THROW(l.AddText("1.5"), EConvertError);

    TExtendedXpgList x;
    TFormatSettings comma = TFormatSettings::UsEnglish();
    comma.DecimalSeparator = ',';
    x.SetFormatSettings(comma);
    x.SetDelimitedText("1.5 abc 2");
    EXPECT_EQ(x.GetCount(), 2);
    EXPECT_EQ(x.GetAsString(0), "1.5");
    EXPECT_EQ(x.GetDelimitedText(), "1,5 2");
    x.AddText("bad");
    EXPECT_EQ(x.Items(2), 0.0);

    TTDateTimeXpgList d;
    EXPECT_THROW(d.SetDelimitedText("2024-01-01"), Exception);
    d.AddText("2024-01-02T03:04:05Z");
    EXPECT_EQ(d.GetAsString(0), "2024-01-02T03:04:05Z");
}

TEST(XpgValueLists, StringList) {
    TStringXpgList s;
    s.AddAttribute("xmlns", "http://x");
    s.Add("b");
    EXPECT_EQ(s.Items(0), "xmlns=\"http://x\" ");
    EXPECT_EQ(s.GetText(), "xmlns=\"http://x\" \r\nb\r\n");
    s.SetDelimitedText("one two  \"three four\"");
    ASSERT_EQ(s.GetCount(), 4);
    EXPECT_EQ(s.Items(2), "");
    EXPECT_EQ(s.Items(3), "three four");
    EXPECT_EQ(s.GetDelimitedText(), "one two  \"three four\"");
}

TEST(XpgSimpleDOM, BuildsTreeWithTrimmedTextAndNormalisedAttributes) {
    TXpgSimpleDOM dom;
    dom.LoadFromString("<?xml version=\"1.0\"?><v:shape id=\"a\tb\r\nc\" n=\"x\"><v:text>  hello  </v:text>"
                       "<x:Row>3</x:Row><x:Row>4</x:Row></v:shape>");
    TXpgDOMNode& root = dom.Root();
    EXPECT_EQ(root.Name(), "__ROOT__");
    ASSERT_EQ(root.GetCount(), 1);
    TXpgDOMNode& shape = root.Items(0);
    EXPECT_EQ(shape.Name(), "v:shape");
    EXPECT_EQ(shape.Attributes().GetValue("id"), "ab c");
    EXPECT_EQ(shape.Attributes().GetIntValue("n", 5), 0);
    EXPECT_EQ(shape.Attributes().GetIntValue("missing", 5), 5);
    EXPECT_EQ(shape.GetCount(), 3);
    ASSERT_NE(root.Find("v:shape/v:text"), nullptr);
    EXPECT_EQ(root.Find("v:shape/v:text")->Text(), "hello");
    EXPECT_EQ(root.Find("v:shape/x:Row")->Text(), "3");
    EXPECT_EQ(root.Find("shape/text"), nullptr);
    EXPECT_EQ(root.Find("v:shape/none"), nullptr);
    try {
        root.Find("v:shape/none/deeper", true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "XML error: Can not find expected node \"none/deeper\"");
    }
    std::unique_ptr<TXpgDOMNode> taken = shape.Extract(0);
    EXPECT_EQ(taken->Name(), "v:text");
    EXPECT_EQ(shape.GetCount(), 2);
    dom.LoadFromString("<a/>");
    EXPECT_EQ(dom.Root().GetCount(), 1);
    EXPECT_EQ(dom.Root().Items(0).Name(), "a");
}

// Elements nested 300,000 deep (a 4.5 KB workbook can hold them): read, walked and freed
// without a stack overflow.
TEST(XpgSimpleDOM, ATreeNestedFarDeeperThanTheStackIsFreedAndWalked) {
    constexpr int kDepth = 300000;
    std::string xml;
    for (int i = 0; i < kDepth; ++i) xml += "<a>";
    for (int i = 0; i < kDepth; ++i) xml += "</a>";
    auto dom = std::make_unique<TXpgSimpleDOM>();
    dom->LoadFromString(xml);
    std::string path = "a";
    for (int i = 1; i < 1000; ++i) path += "/a";
    EXPECT_NE(dom->Root().Find(path), nullptr);
    int depth = 0;
    for (TXpgDOMNode* n = &dom->Root(); n->GetCount() > 0; n = &n->Items(0)) ++depth;
    EXPECT_EQ(depth, kDepth);
    dom->LoadFromString(xml);  // Clear frees the first tree
    dom.reset();
}

TEST(XpgSimpleDOM, ReaderErrorsPassThroughAndKeepWhatWasRead) {
    TXpgSimpleDOM dom;
    EXPECT_THROW(dom.LoadFromString("<a><b>x</b><c attr=\"open"), Exception);
    ASSERT_EQ(dom.Root().GetCount(), 1);
    EXPECT_EQ(dom.Root().Items(0).GetCount(), 1);
    dom.LoadFromString("<a></a></extra><b/>");  // a stray end tag never pops the root
    EXPECT_EQ(dom.Root().GetCount(), 2);
}
