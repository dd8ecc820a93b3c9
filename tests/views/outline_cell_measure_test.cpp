// Field measurement: the records that answer repeated requests (and what must miss them), typed
// fields, folded and edited texts, line numbers by paragraph, and field rectangles.
#include "cell_test_support.h"

#include "platform/text/ParagraphStyle.h"
#include "views/text/TextGeometryManager.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// How many measurements a call made (0 when the record answered).
template<class F> int measured(F&& call)
{
    // The counter is read through the class and not through a cell, so the tests compare two
    // readings. A measurement made by another cell during the call would be counted too.
    const int before = OutlineViewItemCell::measurementCount();
    call();
    return OutlineViewItemCell::measurementCount() - before;
}

// Builds a stylesheet whose entry for `field` holds a type and a font. The caller hands it to
// `CellTree::child`, and the cell then picks its way of measuring from the type.
Ref<Dictionary> typed(const QString& field, const QString& type)
{
    auto cache = compiledStylesheet();
    cache->setObject(
        Dictionary::create({{QStringLiteral("field-type"), Dictionary::create({{KeyValue, type}})},
            {QStringLiteral("font"), Dictionary::create({{KeyValue, fontAttributes()}})}}),
        field);
    return cache;
}

// The tests below rely on this text wrapping at widths from 100 to 160. A shorter text would fit
// on one line and take the one-line path of the records instead.
const QString LongText
    = QStringLiteral("a text long enough to wrap over more than one line in a narrow column");

} // namespace

// The steps run in order on one cell, so each starts from the record the step before it left.
// Moving or removing a step changes what the later counts mean.
TEST(OutlineCellMeasure, RecordsAnswerRepeatsAndMissOnEveryChange)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    OutlineViewItemCell* cell = item->outlineCell();
    item->setObject(text(QStringLiteral("short")), KeyValue, FieldText);
    EXPECT_EQ(measured([&] { cell->sizeOfField(FieldText, 150, nullptr); }), 1);

    // `change` runs first and is not counted. The field is then sized at `width`, and
    // `measurements` is the expected number of real measurements, 0 meaning that the record was
    // enough.
    struct Step {
        const char* name;
        std::function<void()> change;
        float width;
        int measurements;
    } steps[] = {
        {"same text, same width", [] {}, 150, 0},
        {"one line, wider", [] {}, 200, 0},
        {"one line, narrower but still fits", [] {}, 120, 0},
        {"narrower than its one line", [] {}, 20, 1},
        {"a new text object", [&] { item->setObject(text(LongText), KeyValue, FieldText); }, 150, 1},
        {"wrapped text, same width", [] {}, 150, 0},
        {"wrapped text, another width", [] {}, 160, 1},
        {"the stored text edited in place",
            [&] {
                // The text is changed inside the object the item already holds, without a call to
                // `setObject`. A record that compared object identity alone would answer with the
                // size of the old text.
                item->objectForKey(KeyValue, FieldText)
                    .as<AttributedString>()
                    ->appendAttributedString(*text(QStringLiteral(" more")));
            },
            160, 1},
        {"typing attributes set",
            [&] { item->setObject(fontAttributes(14), QStringLiteral("typing attributes"), FieldText); }, 160,
            1},
        {"typing attributes edited in place",
            [&] {
                // The same trap for the typing attributes: the dictionary stays the same object
                // and its font entry is replaced, so the record has to notice a change within it.
                item->objectForKey(QStringLiteral("typing attributes"), FieldText)
                    .toDictionary()
                    ->setObject(
                        Value(Font::fontWithName(QStringLiteral("DejaVu Sans"), 20)), FontAttributeName);
            },
            160, 1},
        {"folded", [&] { item->setBool(true, QStringLiteral("fold"), FieldItem); }, 160, 1},
        {"unchanged again", [] {}, 160, 0},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(measured([&] { cell->sizeOfField(FieldText, step.width, nullptr); }), step.measurements)
            << step.name;
    }
    // Row segments always measure.
    std::vector<QRectF> segments;
    // The last step showed that width 160 is answered from the record when no segments are wanted.
    // The one measurement here is therefore due to the segments argument.
    EXPECT_EQ(measured([&] { cell->sizeOfField(FieldText, 160, &segments); }), 1);
    EXPECT_EQ(cell->measurementForField(FieldText)->lastWidth, 160);
}

// The tail indent of 300 reaches past the 120 wide column. Measuring has to cope with that without
// writing a smaller indent back into the text the item holds.
TEST(OutlineCellMeasure, NarrowingAColumnNeverRewritesTheStoredText)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    Ref<ParagraphStyle> style = ParagraphStyle::create();
    style->setTailIndent(300);
    style->setMutable(false);
    Ref<AttributedString> stored = text(LongText);
    stored->addAttribute(ParagraphStyleAttributeName, Value(style), {0, stored->length()});
    item->setObject(stored, KeyValue, FieldText);
    // The value is read back from the item instead of using `stored`, so the comparison holds
    // whether or not `setObject` keeps the same object.
    const Value before = item->objectForKey(KeyValue, FieldText);
    const std::uint64_t changes = before.as<AttributedString>()->changeCount();

    item->outlineCell()->sizeOfField(FieldText, 120, nullptr);
    const Value after = item->objectForKey(KeyValue, FieldText);
    // Three checks catch three kinds of damage: identity shows a replaced text, the change count
    // shows an edit in place, and the indent shows a change made inside the style object itself.
    EXPECT_TRUE(after.isIdenticalTo(before));
    EXPECT_EQ(after.as<AttributedString>()->changeCount(), changes);
    EXPECT_EQ(after.as<AttributedString>()
                  ->attributeAtIndex(ParagraphStyleAttributeName, 0)
                  .as<ParagraphStyle>()
                  ->tailIndent(),
        300);
}

// The line fragments describe the latest sizing, so every stage calls `sizeOfField` before it
// looks at them.
TEST(OutlineCellMeasure, FoldedEditedAndEmptyTexts)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    OutlineViewItemCell* cell = item->outlineCell();
    item->setObject(text(LongText), KeyValue, FieldText);
    const double wrapped = cell->sizeOfField(FieldText, 100, nullptr).height();
    EXPECT_GT(cell->lineFragmentsArray().size(), 1u);

    item->setBool(true, QStringLiteral("fold"), FieldItem);
    const double folded = cell->sizeOfField(FieldText, 100, nullptr).height();
    EXPECT_EQ(cell->lineFragmentsArray().size(), 1u);
    EXPECT_LT(folded, wrapped / 2);
    item->setBool(false, QStringLiteral("fold"), FieldItem);

    // The host now reports this item and field as being edited. The cell must then take the height
    // from the host, 77, and not from its own text.
    tree.host.editing = item;
    tree.host.cursored = FieldText;
    tree.host.editorHeight = 77;
    EXPECT_EQ(cell->sizeOfField(FieldText, 110, nullptr).height(), 77) << "the field editor's height";
    // Editing has to end here. The next check asks for a height above 10, which the editor's 77
    // would also meet, so it would say nothing about the empty text.
    tree.host.editing = nullptr;

    item->setObject(text(QString()), KeyValue, FieldText);
    // An empty text still takes up a line, so the row does not collapse, and it has one fragment
    // with the empty range {0, 0}.
    EXPECT_GT(cell->sizeOfField(FieldText, 110, nullptr).height(), 10);
    ASSERT_EQ(cell->lineFragmentsArray().size(), 1u);
    EXPECT_EQ(cell->lineFragmentsArray().front().range, (Range {0, 0}));
}

TEST(OutlineCellMeasure, LineNumbersCountParagraphsInLineNumberMode)
{
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a");
    OutlineViewItemCell* cell = item->outlineCell();
    item->setObject(text(LongText + QStringLiteral("\n") + LongText), KeyValue, FieldText);
    cell->sizeOfField(FieldText, 120, nullptr);
    const size_t lines = cell->lineFragmentsArray().size();
    // Two paragraphs that each wrap at 120 give at least 2 + 2 lines.
    EXPECT_GE(lines, 4u);
    tree.host.attributes->setBool(true, QStringLiteral("editor.line_number_mode"));
    // A new text object is set after the mode is switched, because with the same text and width
    // the record could answer and leave the fragments of the previous mode in place.
    item->setObject(text(LongText + QStringLiteral("\n") + LongText), KeyValue, FieldText);
    cell->sizeOfField(FieldText, 120, nullptr);
    EXPECT_EQ(cell->lineFragmentsArray().size(), 2u);
    // The result is the start plus the number of fragments: 10 + 2 paragraphs = 12.
    EXPECT_EQ(cell->setLineNumberWith(10), 12);
}

TEST(OutlineCellMeasure, TypedFields)
{
    const QString column = QStringLiteral("column_1");
    // Each call builds its own tree, so no record is carried from one type to the next. Size and
    // segments are returned by value because the tree ends with the call.
    auto measureAs = [&](const QString& type, const QString& value) {
        CellTree tree;
        OutlineCellItem* item = tree.child("root", "a", typed(column, type));
        item->setObject(text(value), KeyValue, column);
        std::vector<QRectF> segments;
        const QSizeF size = item->outlineCell()->sizeOfField(column, 100, &segments);
        return std::make_pair(size, segments);
    };
    auto [boolSize, boolSegments] = measureAs(QStringLiteral("bool"), QStringLiteral("1"));
    EXPECT_EQ(boolSize, QSizeF(100, 16));
    ASSERT_EQ(boolSegments.size(), 1u);
    // The box is a 16 square centred in the column: (100 - 16) / 2 = 42.
    EXPECT_EQ(boolSegments.front(), QRectF(42, 0, 16, 16));

    // A number shows formatted; text that holds no number is measured as it stands.
    auto width = [](const QString& shown) {
        // The reference width comes from the text geometry code directly. At 1000 wide these short
        // strings stay on one line, which makes the result comparable with `singleLineWidth`.
        return TextGeometryManagerCluster::sharedTextGeometryManagerCluster()
            .requiredSize(text(shown).get(), QSizeF(1000, 0), nullptr, true, false, nullptr)
            .width();
    };
    CellTree tree;
    OutlineCellItem* item = tree.child("root", "a", typed(column, QStringLiteral("number")));
    item->setObject(text(QStringLiteral("12.5")), KeyValue, column);
    item->outlineCell()->sizeOfField(column, 300, nullptr);
    // The stored "12.5" is shown as "12.50", so the recorded width has to be that of the longer
    // string.
    EXPECT_NEAR(item->outlineCell()->measurementForField(column)->singleLineWidth,
        width(QStringLiteral("12.50")), 0.01);
    item->setObject(text(QStringLiteral("abc")), KeyValue, column);
    item->outlineCell()->sizeOfField(column, 300, nullptr);
    EXPECT_NEAR(item->outlineCell()->measurementForField(column)->singleLineWidth,
        width(QStringLiteral("abc")), 0.01);
}

TEST(OutlineCellMeasure, FieldRectanglesInPaneCoordinates)
{
    CellTree tree;
    // The pane's front offset moves field rectangles to the right by 50. Row "b" is the second
    // one, so a forgotten vertical offset would show as well.
    tree.host.front = 50;
    OutlineCellItem* item = tree.child("root", "a");
    item->setObject(text(QStringLiteral("hello world")), KeyValue, FieldText);
    tree.child("root", "b");
    tree.layout(300);
    OutlineViewItemCell* cell = tree.cell("b");
    const QRectF frame = cell->textFrame();
    const QRectF whole(frame.x() + 50, cell->itemFrame().y() + frame.y(), frame.width(), frame.height());
    EXPECT_EQ(cell->rectOfField(FieldText, {Range::NotFound, 0}), whole);
    EXPECT_EQ(cell->rectOfField(FieldText, {0, 99}), whole) << "a range beyond the text";
    // The whole item gives its own frame whatever the range is, and without the shift of 50 that
    // the text field gets.
    EXPECT_EQ(cell->rectOfField(FieldItem, {0, 1}), cell->itemFrame());
    // Range {6, 5} is "world" in "hello world": it starts well right of the text's left edge and
    // is narrower than the whole frame.
    const QRectF part = tree.cell("a")->rectOfField(FieldText, {6, 5});
    EXPECT_GT(part.x(), tree.cell("a")->textFrame().x() + 50 + 10);
    EXPECT_LT(part.width(), tree.cell("a")->textFrame().width());
}
