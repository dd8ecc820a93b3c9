// Attribute-only replacements in the Qt text of the field editor and the font configurer: the
// characters stay, the runs and paragraph styles arrive, and the change is one edit.
#include <gtest/gtest.h>

#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextDocumentBridge.h"
#include "views/editor/TextReplacements.h"
#include "views/editor/YX_fontAttrConfTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

namespace ziv::test {

// Replaces attributed text at two levels and reads the result back. The first test works on a bare
// QTextDocument: fill it, replace a range, compare, then undo and redo. The second goes through
// the font configurer's view, whose textResponder() has the attached document refill the text
// first when a reload is flagged. Target ranges count from the start of the document, while
// attributes inside a replacement count from the replacement's own start.
TEST(TextReplacements, RunsAndParagraphStylesArriveAndTheCharactersStay)
{
    QTextDocument document;
    const Ref<AttributedString> start = AttributedString::create(QStringLiteral("one two\nthree"),
        Dictionary::create({{FontAttributeName, Font::fontWithName(QStringLiteral("DejaVu Sans"), 12)}}));
    setTextDocumentFromAttributedString(document, *start);
    document.documentLayout(); // as in a text view: changes are announced to a layout
    // The counter is connected after the first fill, so it counts the replacement's changes and
    // not the setup.
    int changes = 0;
    QObject::connect(&document, &QTextDocument::contentsChange, [&changes](int, int, int) { ++changes; });

    // The range covers "two\nthree", characters 4 to 12 of 13. Inside the copy "two" is {0, 3} and
    // "three" is {4, 5}, which land at 4 and 8 in the document.
    Ref<AttributedString> replacement = start->attributedSubstringFromRange({4, 9})->mutableCopy();
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    replacement->addAttribute(ForegroundColorAttributeName, red, {0, 3});
    Ref<ParagraphStyle> clip = ParagraphStyle::create();
    clip->setLineBreakMode(LineBreakMode::ByClipping);
    replacement->addAttribute(ParagraphStyleAttributeName, clip, {4, 5});
    replaceAttributedStringsInTextDocument(document, {{{4, 9}, replacement}});

    const Ref<AttributedString> result = attributedStringFromTextDocument(document);
    EXPECT_EQ(result->string(), start->string());
    Range run;
    const Ref<Color> colour = result->attributeAtIndex(ForegroundColorAttributeName, 4, &run).as<Color>();
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->toQColor(), red->toQColor());
    // The colour run keeps its exact extent: local {0, 3} moved by 4 gives {4, 3}, without
    // spreading to the break or to "one".
    EXPECT_EQ(run, (Range {4, 3}));
    EXPECT_TRUE(result->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    const Ref<ParagraphStyle> style
        = result->attributeAtIndex(ParagraphStyleAttributeName, 10).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->lineBreakMode(), LineBreakMode::ByClipping);
    EXPECT_GT(changes, 0);
    // One undo takes the whole replacement back.
    document.undo();
    EXPECT_TRUE(attributedStringFromTextDocument(document)
                    ->attributeAtIndex(ForegroundColorAttributeName, 4)
                    .isNil());
    const Ref<ParagraphStyle> undone = attributedStringFromTextDocument(document)
                                           ->attributeAtIndex(ParagraphStyleAttributeName, 10)
                                           .as<ParagraphStyle>();
    // Reading back may give no style or one with another line break mode; both mean that the
    // clipping is gone.
    EXPECT_TRUE(!undone || undone->lineBreakMode() != LineBreakMode::ByClipping);
    document.redo();

    // A replacement past the end is left out.
    replaceAttributedStringsInTextDocument(
        document, {{{10, 40}, AttributedString::create(QString(40, QLatin1Char('x')))}});
    // The range {10, 40} starts inside the text but would end at 50 of 13 characters. It is
    // dropped whole, not trimmed to fit, although its string has the matching length.
    EXPECT_EQ(attributedStringFromTextDocument(document)->string(), start->string());
}

TEST(TextReplacements, TheConfigurerRefillsBeforeTheCommandsReadIt)
{
    // Counts the refills the view asks for and answers each by setting the text. It is declared
    // before the view, so it is destroyed after it and the view's pointer to it stays valid.
    struct Filler : FontConfigurerDocument {
        int fills = 0;
        YX_fontAttrConfTextView* view = nullptr;
        void updateFontConfiguraterTextView() override
        {
            ++fills;
            view->setAttributedText(AttributedString::create(QStringLiteral("field text\n")));
        }
        void performEditAction(const QString&, QObject*) override { }
    } filler;
    YX_fontAttrConfTextView view;
    filler.view = &view;
    view.setDocument(&filler);
    view.setNeedsReloadText(true);
    // Asking for the responder is what triggers the flagged refill, so the text is already in
    // place when the call returns.
    TextResponder* text = view.textResponder();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(filler.fills, 1);
    EXPECT_EQ(text->textStorage()->string(), QStringLiteral("field text\n"));
    text->setSelectedRangesWithoutScroll({{0, 5}});
    EXPECT_EQ(text->selectedRanges().front(), (Range {0, 5}));
    Ref<AttributedString> struck = AttributedString::create(QStringLiteral("field"));
    struck->addAttribute(StrikethroughStyleAttributeName, 1, {0, 5});
    text->replaceAttributedStrings({{{0, 5}, struck}});
    // Index 2 lies inside the struck range {0, 5}, so the attribute reached the view's own
    // storage.
    EXPECT_EQ(text->textStorage()->attributeAtIndex(StrikethroughStyleAttributeName, 2).toInt(), 1);
    // The one refill cleared the flag. Another would have set the plain text again and lost the
    // strikethrough.
    EXPECT_EQ(filler.fills, 1) << "no refill while the flag is clear";
}

} // namespace ziv::test
