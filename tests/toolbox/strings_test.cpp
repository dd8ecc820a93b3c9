/*
 * Checks helpers that count, convert, mark up and shorten text. Plain strings come first; the rest
 * is attributed text, where links, ID marks, images, colours and tab stops are attributes over
 * ranges of characters. Some helpers change the text they are given, others return a new one, so a
 * test may look at the original as well as the result.
 */
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/Strings.h"

#include <gtest/gtest.h>

using namespace ziv;

TEST(Strings, Counting)
{
    // Blanks separate words but a carriage return does not, so "a\rb" is one word.
    const std::pair<const char*, qsizetype> words[]
        = {{" ", 0}, {"a", 1}, {"a ", 1}, {" a", 1}, {"a b", 2}, {"a\rb", 1}, {"", 0}};
    for (auto [text, n] : words)
        EXPECT_EQ(countWordsInString(QString::fromUtf8(text)), n) << text;
    EXPECT_EQ(countWordsInString(QString()), 0);
    EXPECT_EQ(countCharactersInStringIgnoringSpaces(QStringLiteral(" \t\n\r\u2028\u3000")), 0);
    EXPECT_EQ(countCharactersInStringIgnoringSpaces(QStringLiteral("a b")), 2);
    // Each UTF-16 unit gives four hex digits: A is 0041 and the accented e is 00e9.
    EXPECT_EQ(hexStringFromString(QStringLiteral("A\u00e9")), QStringLiteral("004100e9"));
    EXPECT_EQ(stringReplacingCharactersInString(QStringLiteral("abc"), Dictionary()), QStringLiteral("abc"));
    // The replacement contains "&" itself, which must not be replaced again.
    EXPECT_EQ(stringReplacingCharactersInString(
                  QStringLiteral("a&b"), *Dictionary::create({{QStringLiteral("&"), Value("&amp;")}})),
        QStringLiteral("a&amp;b"));
    QString s = QStringLiteral("a\tb\nc");
    stringReplacingTabsAndReturns(s);
    EXPECT_EQ(s, QStringLiteral("a b c"));
}

TEST(Strings, LinksAndRanges)
{
    auto text = AttributedString::create(QStringLiteral("see mailto:x and http:"));
    EXPECT_TRUE(extractURLandFromString(*text, true));
    Range r;
    Value link = text->attributeAtIndex(LinkAttributeName, 4, &r);
    // "see " takes 4 characters and "mailto:x" 8, hence {4, 8}. The stored link is
    // percent-encoded, with the colon as %3A. Index 18 lies in the bare "http:", which has nothing
    // after it and gets no link.
    EXPECT_EQ(r, (Range {4, 8}));
    EXPECT_EQ(link.toString(), QStringLiteral("mailto%3Ax"));
    EXPECT_TRUE(text->attributeAtIndex(LinkAttributeName, 18).isNil());
    auto inside = AttributedString::create(QStringLiteral("ago:x"));
    extractURLandFromString(*inside, true);
    EXPECT_FALSE(inside->attributeAtIndex(LinkAttributeName, 1).isNil());
    // With false the call takes the links away instead of adding them.
    EXPECT_TRUE(extractURLandFromString(*text, false));
    EXPECT_TRUE(text->attributeAtIndex(LinkAttributeName, 4).isNil());
    EXPECT_FALSE(extractURLandFromString(*AttributedString::create(), true));

    auto marked = AttributedString::create(QStringLiteral("0123456789"));
    marked->addAttribute(QStringLiteral("text ID"), Value::unsignedInteger(7), {2, 3});
    marked->addAttribute(QStringLiteral("text ID"), Value::unsignedInteger(7), {8, 2});
    marked->addAttribute(QStringLiteral("text ID"), Value::unsignedInteger(9), {6, 1});
    // The range runs from the first mark with ID 7 to the end of the last, 2 up to 10, across the
    // gaps and the 9 between them.
    EXPECT_EQ(maxRangeForAttributeInText(*marked, QStringLiteral("text ID"), 7), (Range {2, 8}));
    EXPECT_EQ(maxRangeForAttributeInText(*marked, QStringLiteral("text ID"), 8).location, MaxRangeNotFound);
    EXPECT_EQ(
        maxRangeForAttributeInText(*marked->copy(), QStringLiteral("text ID"), 7).location, MaxRangeNotFound);
}

TEST(Strings, ShorteningAndAttachments)
{
    auto text = AttributedString::create(QStringLiteral("\n\n\tabc\ndef"));
    // Leading line ends and tabs are dropped and the text stops at the next line end, leaving
    // "abc". The dots come on top of the limit: 2 gives "ab...".
    EXPECT_EQ(attributedStringInLimitedLength(text, 3)->string(), QStringLiteral("abc"));
    EXPECT_EQ(attributedStringInLimitedLength(text, 2)->string(), QStringLiteral("ab..."));
    EXPECT_EQ(
        attributedStringInLimitedLength(AttributedString::create(QStringLiteral("\n\t")), 5)->length(), 0);
    EXPECT_EQ(attributedStringInLimitedLength(nullptr, 5)->length(), 0);

    auto attachments = AttributedString::create();
    appendImageToAttributedString(QImage(2, 2, QImage::Format_RGB32), *attachments);
    appendImageToAttributedString(QImage(2, 2, QImage::Format_RGB32), *attachments);
    EXPECT_EQ(attachments->string(), QStringLiteral("\uFFFC\uFFFC"));
    auto wrapper
        = attachments->attributeAtIndex(AttachmentAttributeName, 0).as<TextAttachment>()->fileWrapper();
    EXPECT_EQ(wrapper->preferredFilename(), QStringLiteral("dummy.tif"));
    // TIFF data begins with II or MM, depending on its byte order.
    EXPECT_TRUE(
        wrapper->regularFileContents().startsWith("II") || wrapper->regularFileContents().startsWith("MM"));
    // A text made only of attachments becomes an empty text, while one that was empty to begin
    // with gives null.
    EXPECT_EQ(attributedStringRemovingAttachments(attachments)->length(), 0);
    EXPECT_FALSE(attributedStringRemovingAttachments(AttributedString::create()));
}

TEST(Strings, BuildersAndTabs)
{
    auto text = attributedStringWithString(QStringLiteral("x y"));
    EXPECT_TRUE(text->attributeAtIndex(FontAttributeName, 0).as<Font>());
    text->addAttribute(BackgroundColorAttributeName, Value(Color::whiteColor()), {0, 1});
    appendBackgroundColorToAttributedString(Color::colorWithCalibratedRed(1, 0, 0, 0.2), *text);
    // The helper fills in only where no background is set, so white stays at 0. At 2 the new
    // colour arrives with its alpha raised from 0.2 to 1.
    EXPECT_EQ(text->attributeAtIndex(BackgroundColorAttributeName, 0).as<Color>(), Color::whiteColor());
    EXPECT_EQ(text->attributeAtIndex(BackgroundColorAttributeName, 2).as<Color>()->alphaComponent(), 1.0);

    auto style = ParagraphStyle::create();
    style->setTabStops(Array::create({Value(TextTab::create(TextTabType::Right, 10))}));
    text->addAttribute(ParagraphStyleAttributeName, Value(style), {0, 1});
    // The doubled tab, 10 * 2, must sit in a style of its own: writing into `style` would change
    // `text` as well.
    auto doubled = multiplyTabLocationsIn(*text, 2);
    auto tab = doubled->attributeAtIndex(ParagraphStyleAttributeName, 0)
                   .as<ParagraphStyle>()
                   ->tabStops()
                   ->firstObject()
                   .as<TextTab>();
    EXPECT_EQ(tab->location(), 20);
    EXPECT_EQ(tab->tabStopType(), TextTabType::Right);
    EXPECT_EQ(style->tabStops()->firstObject().as<TextTab>()->location(), 10); // the original is untouched
    EXPECT_FALSE(isSameTabStops(style->tabStops(), nullptr));
    EXPECT_FALSE(isSameTabStops(style->tabStops(), ParagraphStyle::defaultParagraphStyle()->tabStops()));
}
