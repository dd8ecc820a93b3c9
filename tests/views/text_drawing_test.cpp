// Drawing item text: what is drawn of inlined text, the page band of a printout, and the
// laid-out systems kept for big texts.
#include "cell_test_support.h"

#include "model/ModelHooks.h"
#include "views/text/TextDrawingManager.h"
#include "views/text/TextGeometryManager.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Rows of the picture that hold dark pixels.
int lowestInkedRow(const QImage& image)
{
    // Scans from the bottom up and stops at the first row with a dark pixel. Rows count from the
    // top, so a larger result means ink further down; -1 stands for a blank picture.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return y;
    return -1;
}

QImage drawn(const AttributedString& string, bool inlined)
{
    QImage image(200, 120, QImage::Format_ARGB32);
    // The white ground matters: darkness is judged without alpha, so a transparent pixel would
    // count as ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    TextDrawingManager::sharedInstance().drawText(
        painter, &string, QSizeF(200, 120), QPointF(0, 0), inlined, false);
    return image;
}

} // namespace

TEST(TextDrawing, InlinedTextDrawsItsFirstLineOnly)
{
    const Ref<AttributedString> lines = text(QStringLiteral("first\nsecond\nthird"));
    const int all = lowestInkedRow(drawn(*lines, false));
    const int first = lowestInkedRow(drawn(*lines, true));
    // Three lines must reach below pixel row 30, while the first alone must leave some ink and end
    // above row 20. The loose bounds leave room for different fonts.
    EXPECT_GT(all, 30);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 20);
}

TEST(TextDrawing, PrintBandKeepsLinesMostlyOnThePage)
{
    // Each line covers 10 characters from its location, so the expected ranges can be read off the
    // table: lines at 0 and 10 together give {0, 20}.
    auto line = [](double top, double bottom, qsizetype location) {
        return LineFragment {QRectF(0, top, 100, bottom - top), 3, {location, 10}};
    };
    // The band runs from 0 to 100, so a tenth of it is 10. Two cases share a line ending at 105:
    // starting at 90 it is still printed, starting at 90.5 it is left out and the range shrinks to
    // {0, 10}. A line that merely touches the top edge does not count, and when no line qualifies
    // the result is nullopt rather than an empty range.
    struct Case {
        const char* name;
        LineFragments lines;
        std::optional<Range> printed;
    } cases[] = {
        {"a line crossing the bottom by less than a tenth of the band", {line(80, 90, 0), line(90, 105, 10)},
            Range {0, 20}},
        {"a line that starts too close to the bottom", {line(80, 90, 0), line(90.5, 105, 10)}, Range {0, 10}},
        {"a line ending on the top edge", {line(-12, 0, 0), line(0, 12, 10)}, Range {10, 10}},
        {"nothing reaches the band", {line(-30, -10, 0)}, std::nullopt},
        {"a line below the page", {line(120, 130, 0)}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printRangeForLines(c.lines, 0, 100), c.printed) << c.name;
}

TEST(TextDrawing, BigTextsKeepTheirLayoutUntilTheirTextChanges)
{
    TextDrawingManager& manager = TextDrawingManager::sharedInstance();
    BigTextCache cache;
    QImage image(300, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    const QString field = FieldText;
    // Returns how many layouts this one draw caused. The manager is shared by the whole process,
    // so the difference of its counter is used and not the total.
    auto draw = [&](const AttributedString& string, double width) {
        const int before = manager.bigTextLayouts();
        manager.drawText(painter, &string, {0, string.length()}, QSizeF(width, 200), QPointF(), false, false,
            nullptr, &cache, nullptr, field);
        return manager.bigTextLayouts() - before;
    };
    // The two texts sit on either side of the limit: 2501 characters get a kept layout, 2500 do
    // not.
    const Ref<AttributedString> big = text(QString(2501, QLatin1Char('x')));
    const Ref<AttributedString> limit = text(QString(2500, QLatin1Char('x')));

    EXPECT_EQ(draw(*big, 300), 1) << "over 2500 characters: a system of its own";
    EXPECT_TRUE(cache.count(field));
    EXPECT_EQ(draw(*big, 300), 0) << "kept";
    EXPECT_EQ(draw(*big, 250), 0) << "a new width only resizes it";
    EXPECT_EQ(cache[field].width, 250);
    // The text object stays the same and just its contents change, so comparing the pointer alone
    // would miss this edit.
    big->appendAttributedString(*text(QStringLiteral("y")));
    EXPECT_EQ(draw(*big, 250), 1) << "an edit in place is laid out, never drawn stale";
    // The copy has equal contents, yet it is laid out again: equal text in a different object does
    // not reuse the entry kept under the field.
    const Ref<AttributedString> other = big->mutableCopy();
    EXPECT_EQ(draw(*other, 250), 1) << "another text object";
    draw(*limit, 250);
    EXPECT_FALSE(cache.count(field)) << "2500 characters use the shared system and drop the entry";
}

TEST(TextDrawing, ControlCharacterMarksOnlyForTextFieldsWhenAsked)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    // Spaces and a line break leave no ink of their own, so whatever is counted must come from the
    // marks.
    const Ref<AttributedString> spaces = text(QStringLiteral("      \n      "));
    // Captures item by reference, so assigning another item further down changes what later calls
    // draw.
    auto ink = [&](const QString& field) {
        QImage image(200, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&image);
            TextDrawingManager::sharedInstance().drawText(painter, spaces.get(), {0, spaces->length()},
                QSizeF(200, 60), QPointF(), false, false, &tree.host, nullptr, item, field);
        }
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) != QColor(Qt::white);
        return count;
    };
    EXPECT_EQ(ink(FieldText), 0) << "spaces draw nothing";
    tree.host.attributes->setBool(true, QStringLiteral("editor.show_control_characters"));
    EXPECT_GT(ink(FieldText), 0) << "marks over the spaces and the line break";
    // This stylesheet gives column_1 the field type number, which the hook installed below reads
    // back.
    auto sheet = compiledStylesheet();
    sheet->setObject(Dictionary::create({{QStringLiteral("field-type"),
                         Dictionary::create({{KeyValue, QStringLiteral("number")}})}}),
        QStringLiteral("column_1"));
    OutlineCellItem* numbered = tree.child("root", "b", sheet);
    item = numbered;
    // The hook is shared by the process, so the installed one is kept and put back at the end. The
    // check in between is an EXPECT, which does not leave the test early on failure.
    const auto installed = ModelHooks::fieldTypeForItem();
    // Looks up the field's entry in the item's stylesheet, then its field-type rule, and answers
    // "text" when either is absent.
    ModelHooks::fieldTypeForItem() = [](OutlineItem* it, const QString& field) {
        auto* styled = static_cast<StyledItem*>(it);
        Ref<Dictionary> entry = styled->stylesheetArrayCache()->dictionaryForKey(field);
        Ref<Dictionary> rule = entry ? entry->dictionaryForKey(QStringLiteral("field-type")) : nullptr;
        return rule ? rule->stringForKey(KeyValue) : QStringLiteral("text");
    };
    EXPECT_EQ(ink(QStringLiteral("column_1")), 0) << "no marks in a number field";
    ModelHooks::fieldTypeForItem() = installed;
}

// Shorter texts drawn again (or drawn after they were measured) keep their layout while they are
// unchanged, and draw what a fresh layout draws; an edit in place, another object or a text pushed
// out by newer ones is laid out.
TEST(TextDrawing, ShortTextsDrawnAgainKeepTheirLayoutAndDrawAsLaidOutAfresh)
{
    // The switch is shared too, and the test ends with it off. The destructor turns it on again
    // however the test is left, so later tests do not run without kept layouts.
    struct RouteRestored {
        ~RouteRestored() { KeptTextSystems::route.set(true); }
    } restored;
    TextDrawingManager& manager = TextDrawingManager::sharedInstance();
    auto draw = [&](const AttributedString& string, double width, int* layouts = nullptr) {
        QImage image(220, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const int before = manager.drawnTextLayouts();
        manager.drawText(painter, &string, {0, string.length()}, QSizeF(width, 60), QPointF(), false, false,
            nullptr, nullptr, nullptr, QString());
        if (layouts)
            *layouts = manager.drawnTextLayouts() - before;
        return image;
    };
    // Draws with keeping switched off to get a reference picture, then switches it on whatever it
    // was before. It must therefore not be called in the last part of the test, which needs the
    // switch off.
    auto fresh = [&](const AttributedString& string, double width) {
        KeptTextSystems::route.set(false);
        QImage image = draw(string, width);
        KeptTextSystems::route.set(true);
        return image;
    };
    const Ref<AttributedString> first = text(QStringLiteral("first text of a row"));
    const Ref<AttributedString> second = text(QStringLiteral("a second, longer text that wraps in a narrow field"));
    // Starts at -1, so a count that was not written cannot pass for 0.
    int layouts = -1;
    draw(*first, 200);
    draw(*second, 200);

    // The arguments may be evaluated in either order; fresh passes no counter, so layouts belongs
    // to the draw under test.
    EXPECT_EQ(draw(*first, 200, &layouts), fresh(*first, 200));
    EXPECT_EQ(layouts, 0) << "drawn again unchanged";
    // The text was laid out at a width of 200; wrapping it at 80 has to give the right picture
    // without counting as another layout.
    EXPECT_EQ(draw(*second, 80, &layouts), fresh(*second, 80)) << "a narrower field wraps it anew";
    EXPECT_EQ(layouts, 0);

    first->appendAttributedString(*text(QStringLiteral(" grown")));
    const QImage edited = draw(*first, 200, &layouts);
    EXPECT_EQ(layouts, 1) << "an edit in place";
    EXPECT_EQ(edited, fresh(*first, 200));
    // Shows that the edit is visible at all; otherwise the comparison above could hold for two
    // equally outdated pictures.
    EXPECT_NE(edited, fresh(*text(QStringLiteral("first text of a row")), 200)) << "never drawn stale";

    EXPECT_EQ(draw(*first->mutableCopy(), 200, &layouts), edited);
    EXPECT_EQ(layouts, 1) << "another object";

    // Holds on to the texts so that they remain distinct, living objects while the kept layouts
    // are filled.
    std::vector<Ref<AttributedString>> newer;
    // As many new texts as there are places push out the earlier ones, among them the second text
    // drawn next.
    for (std::size_t i = 0; i < KeptTextSystems::Capacity; ++i) {
        newer.push_back(text(QString::number(i)));
        draw(*newer.back(), 200);
    }
    EXPECT_EQ(draw(*second, 80, &layouts), fresh(*second, 80));
    EXPECT_EQ(layouts, 1) << "pushed out by newer texts";
    EXPECT_EQ(draw(*newer.back(), 200, &layouts), fresh(*newer.back(), 200));
    EXPECT_EQ(layouts, 0);

    // A row measured and then drawn lays its text in once.
    const Ref<AttributedString> measured = text(QStringLiteral("a text measured before it is drawn"));
    TextGeometryManager measurer;
    // Measured with unlimited height but drawn in a field 60 high: the layout made for measuring
    // still serves the draw at the same width.
    const QSizeF size = measurer.requiredSizeImpl(measured.get(), QSizeF(200, UnlimitedContainerHeight), nullptr,
        false, false, nullptr);
    EXPECT_EQ(draw(*measured, 200, &layouts), fresh(*measured, 200));
    EXPECT_EQ(layouts, 0);
    // Measuring must give the same size without kept layouts. The switch stays off for the draws
    // that follow.
    KeptTextSystems::route.set(false);
    EXPECT_EQ(measurer.requiredSizeImpl(measured.get(), QSizeF(200, UnlimitedContainerHeight), nullptr, false,
                  false, nullptr),
        size);

    draw(*second, 80);
    draw(*first, 200);
    // With a single system, the first text has displaced the second, so this third draw lays the
    // second in again.
    draw(*second, 80, &layouts);
    EXPECT_EQ(layouts, 1) << "off, one system lays in each text drawn after another";
}
