// Bold and italic runs of an RTF document without a font table keep their emphasis: they take
// the user font's bold or italic face instead of its regular one.
#include "platform/rtf/RtfReader.h"
#include "platform/text/Font.h"

#include <gtest/gtest.h>

using namespace ziv;

TEST(RtfReader, EmphasisWithoutAFontTableIsKept)
{
    const Ref<AttributedString> text = attributedStringWithRTF("{\\rtf1 plain {\\b bold} {\\i italic} {\\b\\i both}}");
    ASSERT_TRUE(text);
    ASSERT_EQ(text->string(), QStringLiteral("plain bold italic both"));
    struct Case {
        qsizetype at;
        bool bold, italic;
    };
    for (const Case& c : {Case {0, false, false}, Case {6, true, false}, Case {11, false, true}, Case {18, true, true}}) {
        SCOPED_TRACE(c.at);
        const Ref<Font> font = text->attributeAtIndex(FontAttributeName, c.at).as<Font>();
        if (!c.bold && !c.italic && !font)
            continue;
        ASSERT_TRUE(font);
        EXPECT_EQ(font->isBold(), c.bold);
        EXPECT_EQ(font->isItalic(), c.italic);
    }
}
