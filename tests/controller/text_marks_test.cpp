// The marks laid over a field's text while it is drawn: colour labels, selected runs, find matches
// and the current result, links and connection anchors, and when each is left out.
#include "controller_fakes.h"
#include "find_support.h"

#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/Color.h"
#include "toolbox/Colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// Shared setup for the tests below: the find services fake is hooked to the owner, looks for "ana"
// and shows its panel, and one item holding "banana" is laid out. Tests change the fields of
// services after construction, and the next call to marks picks the change up.
struct MarksFixture : ControllerFixture {
    FakeFindServices services;
    ControllerItem* item = nullptr;
    MarksFixture()
    {
        owner.find = &services;
        services.find = QStringLiteral("ana");
        services.panelShown = true;
        item = child("root", "banana");
        relayout();
    }
    // Each call starts with an empty TemporaryTextMarks, so the list holds just what this one
    // drawing added. The text handed in need not be the item's own; a null item stands for the
    // fixture's "banana" item.
    QList<TemporaryTextMark> marks(const Ref<AttributedString>& text, Range range,
        ControllerItem* on = nullptr, const QString& field = FieldText)
    {
        TemporaryTextMarks marks;
        controller->addAttributesToDrawAttributedString(text.get(), on ? on : item, field, marks, range);
        return marks.marks();
    }
    // Compares colours exactly, alpha included, so marks of another kind in the same list drop
    // out. A selected run drawn at alpha 0.9 does not count as the opaque highlight colour.
    QList<Range> rangesWithBackground(const QList<TemporaryTextMark>& marks, const QColor& color)
    {
        QList<Range> ranges;
        for (const TemporaryTextMark& mark : marks)
            if (mark.background == color)
                ranges.append(mark.range);
        return ranges;
    }
};

// Reads the defaults anew on each call, so the expected colour follows whatever preference is in
// force.
QColor highlightColor()
{
    return colorFromString(
        model_defaults::copiedDefaults()->stringForKey(QStringLiteral("findPanel.highlightColor")))
        ->toQColor();
}

QColor selectedText()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

TEST(TextMarks, EveryOccurrenceIsMarkedOverlappingOnesToo)
{
    MarksFixture f;
    const Ref<AttributedString> text = AttributedString::create(QStringLiteral("banana"));
    // In "banana" the matches start at 1 and 3 and share the letter at index 3, so a search that
    // resumed after the end of the first match would miss the second. With the shorter range {0,
    // 5} the second match, which ends at 6, no longer fits, while the first ends at 4 and stays.
    EXPECT_EQ(
        f.rangesWithBackground(f.marks(text, {0, 6}), highlightColor()), (QList<Range> {{1, 3}, {3, 3}}));
    // Drawing part of the text marks only what lies wholly in that part.
    EXPECT_EQ(f.rangesWithBackground(f.marks(text, {0, 5}), highlightColor()), (QList<Range> {{1, 3}}));
}

TEST(TextMarks, TheHighlightColourPreferenceTakesEffectAtTheNextDrawing)
{
    QTemporaryDir home;
    UserDefaults defaults(home.filePath(QStringLiteral("test.defaults")));
    // The global defaults now point at a local object, so they must be reset before this test
    // returns. The checks in between are EXPECT, which carries on after a failure; an ASSERT would
    // leave the function early and skip the reset.
    model_defaults::setUserDefaults(&defaults);
    MarksFixture f;
    const Ref<AttributedString> text = AttributedString::create(QStringLiteral("banana"));
    defaults.setObject(QStringLiteral("[1.0] [0.0] [0.0] [1.0]"), QStringLiteral("findPanel.highlightColor"));
    // The colour is spelled out here instead of taken from highlightColor(), so the reading of the
    // stored string is tested too. Both matches must carry it, hence 2.
    EXPECT_EQ(f.rangesWithBackground(f.marks(text, {0, 6}), QColor(Qt::red)).size(), 2);
    defaults.setObject(QStringLiteral("[0.0] [0.0] [1.0] [1.0]"), QStringLiteral("findPanel.highlightColor"));
    EXPECT_EQ(f.rangesWithBackground(f.marks(text, {0, 6}), QColor(Qt::blue)).size(), 2);
    // An unreadable colour draws black.
    defaults.setObject(QStringLiteral("no colour"), QStringLiteral("findPanel.highlightColor"));
    EXPECT_EQ(f.rangesWithBackground(f.marks(text, {0, 6}), QColor(Qt::black)).size(), 2);
    model_defaults::setUserDefaults(nullptr);
}

TEST(TextMarks, FindMarksNeedAllResultsShownAndAVisibleFindPlace)
{
    // One row per combination: marks need allResults, a non-empty find string and at least one of
    // the three places. The first three rows turn on a single place each, and each of the last
    // three takes away one requirement.
    struct Case {
        bool allResults, panel, toolbar, filterPane;
        QString find;
        bool marked;
    };
    const Case cases[] = {
        {true, true, false, false, QStringLiteral("ana"), true},
        {true, false, true, false, QStringLiteral("ana"), true},
        {true, false, false, true, QStringLiteral("ana"), true},
        {true, false, false, false, QStringLiteral("ana"), false},
        {false, true, true, true, QStringLiteral("ana"), false},
        {true, true, true, true, QString(), false},
    };
    for (const Case& c : cases) {
        // A fresh fixture per row keeps results and marks of one case out of the next.
        MarksFixture f;
        f.services.allResults = c.allResults;
        f.services.panelShown = c.panel;
        f.services.toolbarField = c.toolbar;
        f.services.filterPane = c.filterPane;
        f.services.find = c.find;
        f.controller->setFindResultRange({1, 3});
        const QList<TemporaryTextMark> marks
            = f.marks(AttributedString::create(QStringLiteral("banana")), {0, 6});
        // The check looks at marks of any kind, so in an unmarked row the result range set above
        // must not be drawn either. The four flags differ from row to row and so tell which one
        // failed.
        EXPECT_EQ(marks.isEmpty(), !c.marked) << c.allResults << c.panel << c.toolbar << c.filterPane;
    }
}

TEST(TextMarks, WordModeAndCaseOfThePanelApply)
{
    MarksFixture f;
    const Ref<AttributedString> text = AttributedString::create(QStringLiteral("Ana banana ana"));
    f.services.caseInsensitive = false;
    // Matching case leaves out "Ana" at 0 but still finds both overlapping matches inside
    // "banana", at 5 and 7, and the last word at 11.
    EXPECT_EQ(f.rangesWithBackground(f.marks(text, {0, 14}), highlightColor()),
        (QList<Range> {{5, 3}, {7, 3}, {11, 3}}));
    f.services.caseInsensitive = true;
    // In this word mode the matches at 5 and 7 go, as they lie inside a longer word. Ignoring case
    // brings in "Ana" at 0.
    f.services.word = 3;
    EXPECT_EQ(
        f.rangesWithBackground(f.marks(text, {0, 14}), highlightColor()), (QList<Range> {{0, 3}, {11, 3}}));
}

TEST(TextMarks, TheCurrentResultIsMarkedUnlessTheFieldIsEdited)
{
    MarksFixture f;
    const Ref<AttributedString> text = AttributedString::create(QStringLiteral("banana"));
    // A find puts the result into this item.
    f.userEvent([&] { f.controller->findStringForward(findOptions({.find = QStringLiteral("ana")})); });
    // Stops the test if the find did not land here, since the check for no mark that follows would
    // then pass without proving anything.
    ASSERT_EQ(f.controller->findResultRangeForItem(f.item, FieldText), (Range {1, 3}));
    EXPECT_TRUE(f.rangesWithBackground(f.marks(text, {0, 6}), selectedText()).isEmpty());
    // Ending the edit is the sole change between the two checks: the result range is kept, and its
    // mark appears once the field is no longer edited.
    f.userEvent([&] { f.owner.editor.setEditingItem(nullptr); });
    EXPECT_EQ(f.rangesWithBackground(f.marks(text, {0, 6}), selectedText()), (QList<Range> {{1, 3}}));
    // Not drawn for another field of the item.
    EXPECT_TRUE(
        f.rangesWithBackground(f.marks(text, {0, 6}, f.item, FieldComment), selectedText()).isEmpty());
}

TEST(TextMarks, StoredMarksColourLabelsSelectedRunsLinksAndAnchors)
{
    MarksFixture f;
    // Without a find string no match marks mix with the stored ones, so the whole list can be
    // compared.
    f.services.find.clear();
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("label none sel link anchor"));
    text->addAttribute(QStringLiteral("QUR Color Label"), 1, {0, 5});
    // Label 0 means no label: "none" at {6, 4} has no entry in the expected list.
    text->addAttribute(QStringLiteral("QUR Color Label"), 0, {6, 4});
    text->addAttribute(TextSelectionIdAttributeName, QStringLiteral("t1"), {11, 3});
    text->addAttribute(LinkAttributeName, QStringLiteral("https://example.org"), {15, 4});
    text->addAttribute(TextConnectionAttributeName, QStringLiteral("c1"), {20, 6});

    const QList<TemporaryTextMark> marks = f.marks(text, {0, text->length()});
    const Ref<Dictionary> label = model_defaults::labelArray()->objectAtIndex(1).toDictionary();
    QColor labelColor = label->objectForKey(QStringLiteral("color")).as<Color>()->toQColor();
    // A label is drawn opaque whatever alpha its stored colour has, whereas a selected run gets
    // the palette's highlight at 0.9.
    labelColor.setAlphaF(1.0);
    QColor selected = selectedText();
    selected.setAlphaF(0.9);
    // The comparison covers order as well: label, selected run, link, anchor. The first two colour
    // the background, the last two the foreground.
    const QList<TemporaryTextMark> expected {
        {{0, 5}, labelColor, {}, false},
        {{11, 3}, selected, {}, false},
        {{15, 4}, {}, QColor(Qt::blue), true},
        {{20, 6}, {}, QColor::fromRgbF(0.0f, 0.4f, 0.0f, 1.0f), true},
    };
    EXPECT_EQ(marks, expected);

    // In the edited field the link goes unmarked; the anchor stays.
    f.userEvent([&] { f.controller->changeActiveTextTo(f.item, FieldText); });
    ASSERT_EQ(f.owner.editor.editing, f.item);
    const QList<TemporaryTextMark> edited = f.marks(text, {0, text->length()});
    EXPECT_EQ(edited.size(), 3);
    // The count alone would not tell which mark went. The anchor comes last, so had it been
    // dropped instead of the link, the last mark would be the blue one.
    EXPECT_FALSE(edited.last().foreground == QColor(Qt::blue));
    // A label beyond the list adds nothing.
    Ref<AttributedString> far = AttributedString::create(QStringLiteral("x"));
    far->addAttribute(QStringLiteral("QUR Color Label"), 1000, {0, 1});
    EXPECT_TRUE(f.marks(far, {0, 1}).isEmpty());
}

TEST(TextMarks, DrawingPartOfATextClearsOnlyThatPart)
{
    MarksFixture f;
    f.services.find.clear();
    TemporaryTextMarks marks;
    // The marks are filled by hand because the fixture's helper would start from an empty set.
    // Drawing {3, 4} clears 3 to 6 and cuts this mark into {0, 3} and {7, 3}, both keeping their
    // colour.
    marks.add({{0, 10}, QColor(Qt::red), {}, false});
    const Ref<AttributedString> text = AttributedString::create(QStringLiteral("0123456789"));
    f.controller->addAttributesToDrawAttributedString(text.get(), f.item, FieldText, marks, {3, 4});
    const QList<TemporaryTextMark> expected {
        {{0, 3}, QColor(Qt::red), {}, false},
        {{7, 3}, QColor(Qt::red), {}, false},
    };
    EXPECT_EQ(marks.marks(), expected);
    // An empty text or a range past its end adds and clears nothing.
    f.controller->addAttributesToDrawAttributedString(
        AttributedString::create().get(), f.item, FieldText, marks, {0, 4});
    // The text is 10 long, so a range from 12 has nothing to draw. The empty text before it was
    // given {0, 4}, which overlaps the remaining mark at {0, 3}, so clearing by range alone would
    // show up below.
    f.controller->addAttributesToDrawAttributedString(text.get(), f.item, FieldText, marks, {12, 4});
    EXPECT_EQ(marks.marks(), expected);
}

} // namespace
} // namespace ziv::test
