// Name hashes, attribute-text conversions, string helpers and the error collector.
#include <gtest/gtest.h>

#include "UException.h"
#include "UXpgXmlUtils.h"

TEST(XpgXmlUtils, HashesNames) {
    EXPECT_EQ(XmlHashA("x:f"), 280u);
    EXPECT_EQ(XmlHashA("r"), 114u);
    EXPECT_EQ(XmlHashA("s"), 115u);
    EXPECT_EQ(XmlHashA("t"), 116u);
    EXPECT_EQ(XmlStrHashA("Relationship"), 1266u);
    EXPECT_EQ(XmlStrHashA("Relationships"), 1381u);
    EXPECT_EQ(XmlStrHashA("TargetMode"), 1004u);
    EXPECT_EQ(XmlStrHashA("countASubtotal"), XmlStrHashA("stdDevSubtotal"));
    EXPECT_NE(XmlHashB("countASubtotal"), XmlHashB("stdDevSubtotal"));
    // h = h*a + b with a = 63689, then a *= 378551, in 32-bit arithmetic.
    EXPECT_EQ(XmlHashB("ab"), uint32_t(97u * uint32_t(63689u * 378551u) + 98u));
    // Non-ASCII: UTF-16 unit U+00E9 sums its low and high byte.
    EXPECT_EQ(XmlStrHashA("\xC3\xA9"), 0xE9u);
    EXPECT_EQ(XmlStrHashB("\xC3\xA9"), 0xE9u);
}

TEST(XpgXmlUtils, ConvertsBooleans) {
    EXPECT_TRUE(XmlStrToBool("T"));
    EXPECT_TRUE(XmlStrToBool("1"));
    EXPECT_FALSE(XmlStrToBool("False"));
    try {
        XmlStrToBool("yes");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid boolean value \"yes\"");
    }
    bool b = false;
    EXPECT_TRUE(TryXmlStrToBool("TRUE", b) && b);
    EXPECT_FALSE(TryXmlStrToBool("1", b));
}

TEST(XpgXmlUtils, ConvertsNumbers) {
    const struct {
        const char* text;
        bool ok;
        int32_t value;
    } ints[] = {
        {" 12", true, 12}, {"-5", true, -5}, {"0x10", true, 16}, {"$FF", true, 255}, {"x1F", true, 31},
        {"$FFFFFFFF", true, -1}, {"12 ", false, 0}, {"1e3", false, 0}, {"12.5", false, 0},
        {"2147483648", false, 0}, {"-2147483648", true, INT32_MIN}, {"", false, 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.text);
        int32_t v = 0;
        EXPECT_EQ(TryXmlStrToInt(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    EXPECT_EQ(XmlStrToIntDef("#FF", 7), 255);
    EXPECT_EQ(XmlStrToIntDef("12a", 7), 7);
    EXPECT_EQ(XmlStrToFloat("1.5"), 1.5);
    EXPECT_EQ(XmlStrToFloat("1,5"), 0.0);
    EXPECT_EQ(XmlStrToFloat("-2.5E3"), -2500.0);
    EXPECT_EQ(XmlFloatToStr(0.1), "0.1");
    EXPECT_EQ(XmlFloatToStr(1e20), "1E20");
    EXPECT_EQ(XmlFloatToStr(-1.5e-7), "-1.5E-7");
    EXPECT_EQ(XmlFloatToStr(1.0 / 3), "0.333333333333333");
}

TEST(XpgXmlUtils, ConvertsDateTimes) {
    const TDateTime d = XmlStrToDateTime("2024-02-29T13:45:10Z");
    EXPECT_EQ(XmlDateTimeToStr(d), "2024-02-29T13:45:10Z");
    EXPECT_EQ(XmlStrToDateTime("not a date"), 0.0);
    TDateTime v;
    EXPECT_THROW(TryXmlStrToDateTime("2024-01-01", v), Exception);
}

TEST(XpgXmlUtils, StringHelpers) {
    EXPECT_EQ(XmlCharPos('/', "a/b/c"), 2);
    EXPECT_EQ(XmlCharPosLast('/', "a/b/c"), 4);
    EXPECT_EQ(XmlCharPos('x', "abc"), -1);
    std::string s = "one two";
    EXPECT_EQ(XmlSplitFirst(' ', s), "one");
    EXPECT_EQ(s, "two");
    EXPECT_EQ(XmlSplitFirst(' ', s), "two");
    EXPECT_EQ(s, "");
    EXPECT_EQ(XmlStripPrefix("r:id"), "id");
    EXPECT_EQ(XmlStripPrefix("id"), "id");
    EXPECT_EQ(XmlNormalizeSpace("a\tb"), "ab");
    EXPECT_EQ(XmlNormalizeSpace("\r\nline1\r\nline2\n"), "line1 line2");
    EXPECT_EQ(XmlNormalizeSpace("a\rb\nc\n\rd"), "a b c d");
}

TEST(XpgXmlUtils, ErrorCollectorKeepsTheLastError) {
    TXpgPErrors errors;
    int calls = 0;
    errors.SetOnError([&](TXpgPErrors& sender) {
        ++calls;
        EXPECT_EQ(&sender, &errors);
    });
    errors.Error(TXpgPErrors::xekUnknownElement, "foo", 0);
    EXPECT_EQ(errors.LastError(), "Row 0: Unknown Element \"foo\"");
    errors.Error(TXpgPErrors::xekUnknownAttribute, "bar", 3);
    EXPECT_EQ(errors.LastError(), "Row 3: Unknown Attribute \"bar\"");
    EXPECT_EQ(calls, 2);
}
