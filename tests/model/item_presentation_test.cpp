// Background colours of fields, list titles and list images.
#include "controller_item_support.h"

#include "model/FieldBackgrounds.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "toolbox/Colors.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

using namespace ziv;
using namespace ziv::test;

namespace {

// Alpha defaults to 1, so colours are opaque unless a fourth argument is given. The transparent
// alternating case passes 0.
Ref<Color> rgb(double r, double g, double b, double a = 1)
{
    return Color::colorWithCalibratedRed(r, g, b, a);
}

// A null on either side counts as a mismatch, so two missing colours never pass as equal. The null
// tests come first, so isSameColor is reached with two real colours.
bool same(const Ref<Color>& a, const Ref<Color>& b)
{
    return a && b && isSameColor(a, b);
}

// Looks the colour up in the label defaults by index, so n is a position in labelArray and label 0
// is its first entry. Expected values follow that table and need no edit here if its colours
// change.
Ref<Color> labelColor(int n)
{
    return model_defaults::labelArray()
        ->objectAtIndex(n)
        .toDictionary()
        ->objectForKey(QStringLiteral("color"))
        .as<Color>();
}

// Each case builds a fresh tree, sets up competing colour sources on item a, and asks for the
// background of one field. Where two sources are present, the expected colour shows which one
// takes precedence.
TEST(BackgroundColor, FirstSourceWins)
{
    const Ref<Color> red = rgb(1, 0, 0), green = rgb(0, 1, 0), blue = rgb(0, 0, 1), grey = rgb(0.5, 0.5, 0.5);
    QString type = QStringLiteral("text");
    // The hook is shared state outside the test. The lambda captures the local type by reference,
    // so assigning type in the loop changes what the next lookup sees without installing the hook
    // again.
    ModelHooks::fieldTypeForItem() = [&](OutlineItem*, const QString&) { return type; };
    // setUp receives the tree as well as the item because some sources are document attributes.
    // expected is a function, so its colour is worked out in the loop, after setUp has run.
    struct Case {
        const char* name;
        QString fieldType;
        std::function<void(ControllerTree&, ControllerItem*)> setUp;
        QString field;
        Range range;
        bool withDocument;
        std::function<Ref<Color>()> expected;
    } cases[] = {
        {"text run", QStringLiteral("text"),
            [&](ControllerTree&, ControllerItem* item) {
                Ref<AttributedString> text = AttributedString::create(QStringLiteral("abc"));
                // The run covers just the "b" of "abc", and the case asks for range {1, 1}, which
                // is that same character. Red from the run must win over the field's green.
                text->addAttribute(BackgroundColorAttributeName, red, {1, 1});
                item->setObject(text, KeyValue, FieldText);
                item->setObject(green, QStringLiteral("background-color"), FieldText);
            },
            FieldText, {1, 1}, false, [&] { return red; }},
        {"a bool field never takes a run", QStringLiteral("bool"),
            [&](ControllerTree&, ControllerItem* item) {
                Ref<AttributedString> text = AttributedString::create(QStringLiteral("abc"));
                // The run spans all three characters, so the range asked for surely lies on it.
                // What differs from the case above is the field type, and that alone turns the
                // answer from red to green.
                text->addAttribute(BackgroundColorAttributeName, red, {0, 3});
                item->setObject(text, KeyValue, FieldText);
                item->setObject(green, QStringLiteral("background-color"), FieldText);
            },
            FieldText, {1, 1}, false, [&] { return green; }},
        {"the outline column's label, even label 0", QStringLiteral("text"),
            [&](ControllerTree&, ControllerItem* item) {
                // The label sits on the outline column while the colour is asked for FieldText, so
                // this also checks that the label reaches the outline's text field. Label 0 counts
                // here, unlike on a user column.
                item->setObject(Value(0), KeyColorLabel, ColumnOutline);
            },
            FieldText, {Range::NotFound, 0}, false, [&] { return labelColor(0); }},
        {"a user column's own label 0 is ignored", QStringLiteral("text"),
            [&](ControllerTree&, ControllerItem* item) {
                // With label 0 passed over and withDocument false, nothing else supplies a colour,
                // so the answer falls through to white.
                item->setObject(Value(0), KeyColorLabel, QStringLiteral("column_1"));
            },
            QStringLiteral("column_1"), {Range::NotFound, 0}, false, [&] { return Color::whiteColor(); }},
        {"a user column's own label 2", QStringLiteral("text"),
            [&](ControllerTree&, ControllerItem* item) {
                item->setObject(Value(2), KeyColorLabel, QStringLiteral("column_1"));
            },
            QStringLiteral("column_1"), {Range::NotFound, 0}, false, [&] { return labelColor(2); }},
        {"family colour before the row", QStringLiteral("text"),
            [&](ControllerTree&, ControllerItem* item) {
                // The two colours sit on different owners: the family colour on the outline
                // column, the row colour on the item itself. FieldComment takes the blue family
                // colour ahead of the grey row colour.
                item->setObject(blue, QStringLiteral("background-color-family"), ColumnOutline);
                item->setObject(grey, QStringLiteral("background-color-row"), FieldItem);
            },
            FieldComment, {Range::NotFound, 0}, false, [&] { return blue; }},
        {"row colour for a user column", QStringLiteral("text"),
            [&](ControllerTree&, ControllerItem* item) {
                // Same two colours as the case above, but a user column is asked. The outline
                // column's family colour does not reach it, so the row's grey is the answer.
                item->setObject(blue, QStringLiteral("background-color-family"), ColumnOutline);
                item->setObject(grey, QStringLiteral("background-color-row"), FieldItem);
            },
            QStringLiteral("column_1"), {Range::NotFound, 0}, false, [&] { return grey; }},
        {"transparent alternating colour gives the document's", QStringLiteral("text"),
            [&](ControllerTree& t, ControllerItem*) {
                // Both alternating colours have alpha 0, so the result does not depend on which
                // row the item is in and the rows need not be laid out first. The document's green
                // comes back even though withDocument is false.
                t.document->setAttribute(Value(true), QStringLiteral("document.use_alternating_row_colors"));
                t.document->setAttribute(rgb(1, 1, 0, 0), QStringLiteral("document.alternating_row_color_1"));
                t.document->setAttribute(rgb(1, 1, 0, 0), QStringLiteral("document.alternating_row_color_2"));
                t.document->setAttribute(green, QStringLiteral("document.background_color"));
            },
            FieldText, {Range::NotFound, 0}, false, [&] { return green; }},
        {"alternating colour", QStringLiteral("text"),
            [&](ControllerTree& t, ControllerItem*) {
                t.document->setAttribute(Value(true), QStringLiteral("document.use_alternating_row_colors"));
                t.document->setAttribute(red, QStringLiteral("document.alternating_row_color_1"));
                t.document->setAttribute(blue, QStringLiteral("document.alternating_row_color_2"));
                std::vector<ControllerItem*> rows;
                // Called for its effect on the items, which gives them their row positions; the
                // filled array is dropped. The colour chosen depends on that position, so this has
                // to run before the lookup.
                t.root->recursiveConstructDisplayedItemsArray(rows, nullptr, nullptr, nullptr, t.root, true);
            },
            FieldText, {Range::NotFound, 0}, false, [&] { return red; }},
        {"without the document: white", QStringLiteral("text"),
            [&](ControllerTree& t, ControllerItem*) {
                // The setup is the same as in the next case; the withDocument flag alone decides
                // between white and the document's green.
                t.document->setAttribute(green, QStringLiteral("document.background_color"));
            },
            FieldText, {Range::NotFound, 0}, false, [&] { return Color::whiteColor(); }},
        {"with the document", QStringLiteral("text"),
            [&](ControllerTree& t, ControllerItem*) {
                t.document->setAttribute(green, QStringLiteral("document.background_color"));
            },
            FieldText, {Range::NotFound, 0}, true, [&] { return green; }},
    };
    for (const Case& c : cases) {
        ControllerTree tree;
        tree.root->setBool(true, QStringLiteral("expand"), FieldItem);
        ControllerItem* item = tree.child("root", "a");
        // The hook reads type during the lookup, so it must hold this case's field type before the
        // colour is asked for.
        type = c.fieldType;
        c.setUp(tree, item);
        // Rows: root 0, a 1; with a hidden root a would be 0. The alternating case checks row 1.
        Ref<Color> expected = c.expected();
        // The table gives red, the first alternating colour, but item a is in row 1 and takes the
        // second, blue. The case is found by its name, so renaming it in the table without
        // changing this string would bring red back and fail the check.
        if (QString(c.name) == QLatin1String("alternating colour"))
            expected = blue;
        EXPECT_TRUE(same(item->backgroundColorForField(c.field, c.range, c.withDocument), expected))
            << c.name;
    }
    // The hook's lambda refers to locals of this test, so it must be removed before they go out of
    // scope; a later lookup would otherwise call it with dangling references.
    ModelHooks::fieldTypeForItem() = nullptr;
}

// The colours of the outline's three fields read together are what each field's read alone
// gives, whichever colour entries the item holds, kept flat or as dictionaries.
TEST(BackgroundColor, TheOutlineFieldsTogetherAreEachFieldAlone)
{
    const Ref<Color> red = rgb(1, 0, 0), green = rgb(0, 1, 0), blue = rgb(0, 0, 1), grey = rgb(0.5, 0.5, 0.5);
    const QString bg = QStringLiteral("background-color");
    const QString descendants = QStringLiteral("background-color-descendants");
    const QString family = QStringLiteral("background-color-family");
    const QString row = QStringLiteral("background-color-row");
    // Members are in the order key, field, value, while setObject takes value, key, field. Keep
    // this in mind when adding rows to the table.
    struct Entry {
        QString key;
        QString field;
        Value value;
    };
    // No expected colour is listed: the name tells which rule the entries exercise, and the checks
    // compare the two ways of reading. Rows that leave out alternating get false.
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool alternating = false;
    } cases[] = {
        {"none", {}},
        {"each field's own", {{bg, FieldText, red}, {bg, FieldComment, green}, {bg, FieldLabel, blue}}},
        {"own labels, label 0 ignored",
            {{KeyColorLabel, FieldText, Value(2)}, {KeyColorLabel, FieldComment, Value(0)},
                {KeyColorLabel, FieldLabel, Value(3)}}},
        {"own colour before own label", {{KeyColorLabel, FieldText, Value(2)}, {bg, FieldText, red}}},
        {"the outline's label 0 for all", {{KeyColorLabel, ColumnOutline, Value(0)}, {bg, FieldLabel, grey}}},
        {"the outline's label before the item's colour",
            {{bg, FieldItem, green}, {KeyColorLabel, ColumnOutline, Value(4)}}},
        {"the item's before the outline's", {{bg, ColumnOutline, blue}, {bg, FieldItem, green}}},
        {"descendants before family", {{family, FieldItem, red}, {descendants, FieldItem, blue}}},
        {"the item's family before the outline's descendants",
            {{descendants, ColumnOutline, red}, {family, FieldItem, grey}}},
        {"the outline's descendants before its family",
            {{family, ColumnOutline, red}, {descendants, ColumnOutline, green}}},
        {"the outline's family alone", {{family, ColumnOutline, red}, {row, FieldItem, grey}}},
        {"the row's", {{row, FieldItem, grey}, {row, ColumnOutline, red}}},
        {"values that are no colours are passed over",
            {{bg, FieldText, Value(QStringLiteral("red"))},
                {KeyColorLabel, FieldText, Value(QStringLiteral("2"))}, {bg, FieldItem, Value(3)},
                {family, FieldItem, blue}}},
        {"a label out of range",
            {{KeyColorLabel, FieldLabel, Value(999)}, {KeyColorLabel, ColumnOutline, Value(-1)}}},
        {"colours of other fields and keys",
            {{bg, QStringLiteral("column_1"), red}, {row, FieldText, green},
                {QStringLiteral("color"), FieldText, blue}}},
        {"alternating rows", {{bg, FieldComment, green}}, true},
    };
    // The item as made, kept flat as an opened document keeps it (its fields and keys read by
    // number), and unpacked into dictionaries.
    enum class Form { Made, Flat, Dictionaries };
    // The 16 cases run in three forms, each with and without the document: 96 items, and three
    // fields compared on each.
    for (const Case& c : cases) {
        for (const Form form : {Form::Made, Form::Flat, Form::Dictionaries}) {
            for (const bool withDocument : {false, true}) {
                SCOPED_TRACE(std::string(c.name)
                    + (form == Form::Made ? ", as made" : form == Form::Flat ? ", flat" : ", dictionaries")
                    + (withDocument ? ", with the document" : ""));
                // A new tree for each combination, since changing the item's form or the
                // document's attributes would otherwise carry over into the next one.
                ControllerTree tree;
                tree.root->setBool(true, QStringLiteral("expand"), FieldItem);
                ControllerItem* item = tree.child("root", "a");
                // The document's background is set in all combinations, so cases where no entry
                // applies can tell withDocument true from false.
                tree.document->setAttribute(grey, QStringLiteral("document.background_color"));
                if (c.alternating) {
                    tree.document->setAttribute(
                        Value(true), QStringLiteral("document.use_alternating_row_colors"));
                    tree.document->setAttribute(red, QStringLiteral("document.alternating_row_color_1"));
                    tree.document->setAttribute(blue, QStringLiteral("document.alternating_row_color_2"));
                    std::vector<ControllerItem*> rows;
                    tree.root->recursiveConstructDisplayedItemsArray(
                        rows, nullptr, nullptr, nullptr, tree.root, true);
                }
                for (const Entry& e : c.entries)
                    item->setObject(e.value, e.key, e.field);
                // The form is changed after the entries are set, because the flat form is built
                // from a copy of what the item holds by then. In the dictionary form the accessor
                // is called for its side effect and its result is discarded.
                if (form == Form::Flat) {
                    item->configureWithOwnDictionary(item->copyOfItemDictionary());
                    // Without this check, an item that did not become flat would let the
                    // combination pass while testing another form.
                    ASSERT_TRUE(item->keepsFieldsFlat());
                } else if (form == Form::Dictionaries) {
                    (void)item->itemRawDictionary();
                }
                const std::array<Ref<Color>, 3> together
                    = backgroundColorsOfOutlineFields(*item, withDocument);
                // The order must match the array returned above: index 0 is the text, 1 the
                // comment, 2 the label.
                const QString fields[3] = {FieldText, FieldComment, FieldLabel};
                for (int f = 0; f < 3; ++f) {
                    // The combined reading takes no text range, so the single reading is given one
                    // that starts at NotFound to ask for the same thing.
                    const Ref<Color> alone
                        = item->backgroundColorForField(fields[f], {Range::NotFound, 0}, withDocument);
                    // Nulls are caught here, apart from a difference in colour. A fatal failure
                    // leaves the whole test, so the remaining combinations are not run.
                    ASSERT_TRUE(alone && together[f]) << fields[f].toStdString();
                    EXPECT_TRUE(same(together[f], alone)) << fields[f].toStdString();
                }
            }
        }
    }
    // A field that is not a dictionary stops the walk of the entries: the fields after it still count.
    ControllerTree tree;
    ControllerItem* item = tree.child("root", "a");
    item->setObject(red, bg, FieldText);
    // Written straight into the raw dictionary, this puts a plain string where a field's own
    // dictionary is expected. Entries are set both before and after it.
    item->itemRawDictionary()->setObject(Value(QStringLiteral("damaged")), QStringLiteral("column_1"));
    item->setObject(Value(2), KeyColorLabel, FieldLabel);
    item->setObject(green, family, ColumnOutline);
    const std::array<Ref<Color>, 3> together = backgroundColorsOfOutlineFields(*item, false);
    // Text has its own red. The comment has nothing of its own and falls back to the outline's
    // green family colour. The label field's own label 2 comes before that same green.
    EXPECT_TRUE(same(together[0], red));
    EXPECT_TRUE(same(together[1], green));
    EXPECT_TRUE(same(together[2], labelColor(2)));
}

// Without an anchor, the title is the label, a space and the first line of the text. With one, it
// is the anchored part of the field, behind a prefix giving the column title and the character
// positions.
TEST(ListTitle, ItemsAndConnectionAnchors)
{
    ControllerTree tree;
    ControllerItem* item = tree.child("root", "a");
    item->setObject(AttributedString::create(QStringLiteral("first line\nsecond line")), KeyValue, FieldText);
    item->setObject(AttributedString::create(QStringLiteral("L1")), KeyValue, FieldLabel);
    Ref<AttributedString> title = item->listTitleOfSize(12, item->pointerDictionary());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), QStringLiteral("L1 first line"));

    Ref<AttributedString> comment = AttributedString::create(QStringLiteral("0123456789"));
    // The attribute marks four characters from index 3, "3456", with the id 42. The pointer below
    // carries the same number under PointerTextID, which is how the title finds this stretch.
    comment->addAttribute(TextConnectionAttributeName, Value::unsignedInteger(42), {3, 4});
    item->setObject(comment, KeyValue, FieldComment);
    item->setObject(rgb(0, 1, 0), QStringLiteral("background-color"), FieldComment);
    Ref<Dictionary> pointer = item->pointerDictionaryWithField(FieldComment);
    pointer->setObject(Value::unsignedInteger(42), PointerTextID);
    title = item->listTitleOfSize(12, pointer);
    const QString columnTitle = tree.document->columns().titleForField(FieldComment);
    // The positions are the first and last index, both included: location 3 and length 4 give 3 +
    // 4 - 1 = 6. The bracketed part is left out when the column has no title, so the check holds
    // either way.
    const QString prefix = (columnTitle.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(columnTitle))
        + QStringLiteral("(3 - 6) ");
    EXPECT_EQ(title->string(), prefix + QStringLiteral("3456"));
    // The anchored text takes the field's background; the prefix does not.
    EXPECT_TRUE(
        same(title->attributeAtIndex(BackgroundColorAttributeName, prefix.size()).as<Color>(), rgb(0, 1, 0)));
    EXPECT_TRUE(title->attributeAtIndex(BackgroundColorAttributeName, 0).isNil());

    // A long first line is cut to 128 characters and "...".
    item->setObject(AttributedString::create(QString(200, QLatin1Char('w'))), KeyValue, FieldText);
    // An empty Value clears the "L1" set earlier, so the expected length of 128 + 3 = 131 comes
    // from the text alone.
    item->setObject(Value(), KeyValue, FieldLabel);
    EXPECT_EQ(item->listTitleOfSize(12, item->pointerDictionary())->length(), 131);
}

// The root and its 999 children make 1,000 items. i0 comes right after the root, so its serial
// number is 2.
TEST(ListImage, SerialLabelPadsToTheDigitsOfTheCount)
{
    ControllerTree tree;
    for (int i = 0; i < 999; ++i)
        tree.child("root", "i" + std::to_string(i));
    ControllerItem* item = tree["i0"];
    const float size = 16;
    const QImage plain = item->listImageOfSize(size, false, nullptr);
    EXPECT_EQ(plain.height(), 16);
    // For size 16 this is 16 + ceil(4.8) + 4 = 25 pixels, the width without a serial label.
    EXPECT_EQ(plain.width(), int(std::ceil(size + std::ceil(1 * size * 0.3) + 4)));

    // 1,000 items: ceil(log10(1000)) = 3 places.
    const QImage labelled = item->listImageOfSize(size, true, nullptr);
    // The label's font size is ceil(16 * 0.75) = 12. The metrics must come from the same
    // fixed-pitch font as the drawn label, or the widths would not agree.
    const QFontMetricsF metrics(Font::userFixedPitchFontOfSize(std::ceil(size * 0.75))->toQFont());
    // The serial number is padded to three places, giving two spaces before the 2, and a trailing
    // space is part of the measured text.
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("  2 / 1000 "));
    // The labelled image is the plain width plus the text's advance. The advance can be
    // fractional, so the sum is rounded up as a whole.
    EXPECT_EQ(labelled.width(), int(std::ceil(size + std::ceil(1 * size * 0.3) + 4 + labelWidth)));
}

} // namespace
