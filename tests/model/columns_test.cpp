// Column placement by preferred neighbours, titles, and the editing order across a row.
#include "model/Columns.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/OutlineItem.h"

#include <gtest/gtest.h>

using namespace ziv;

namespace {

// Builds small Columns objects and checks what they answer about placement, titles, neighbours and
// the steps between fields. Each test fills a fresh object through add, so the order of those
// calls decides the starting order of the row. Columns are then named by identifier, by field, or
// by the dictionary that columnsDictionary holds for them. The navigation test also sets a
// program-wide hook for field types and has to clear it again.
void add(Columns& columns, const QString& identifier, bool visible = true, const QString& before = {},
    const QString& after = {}, const Value& title = {})
{
    // The width has a fraction on purpose: 80.4 goes in and a later check expects 80.0 in the
    // column's dictionary.
    columns.addColumnWithIdentifier(
        identifier, 80.4f, QStringLiteral("text"), true, visible, before, after, title);
}

} // namespace

TEST(Columns, PlacementByPreferredNeighbours)
{
    struct Case {
        const char* name;
        QString before, after;
        QStringList expected;
    };
    // The visible row is a, outline, b before "new" comes. With both neighbours named, before "a"
    // and after "b", the result is new, a, outline, b, so the right neighbour decided. A hidden
    // neighbour has no place in the row, and the outline column stands in for it on the same side.
    const Case cases[] = {
        {"no preference appends", {}, {}, {"a", "_column_outline", "b", "new"}},
        {"before a visible column", "b", {}, {"a", "_column_outline", "new", "b"}},
        {"before a hidden column: before the outline", "hidden", {}, {"a", "new", "_column_outline", "b"}},
        {"right wins over left", "a", "b", {"new", "a", "_column_outline", "b"}},
        {"after a visible column", {}, "a", {"a", "new", "_column_outline", "b"}},
        {"after the last column appends", {}, "b", {"a", "_column_outline", "b", "new"}},
        {"after a hidden column: after the outline", {}, "hidden", {"a", "_column_outline", "new", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Columns columns;
        add(columns, "a");
        add(columns, ColumnOutline);
        add(columns, "b");
        // This must be added before "new", since two cases name it as a neighbour; being hidden,
        // it appears in none of the expected lists.
        add(columns, "hidden", false);
        add(columns, "new", true, c.before, c.after);
        EXPECT_EQ(columns.visibleColumnsIdentifiers(), c.expected);
    }
}

TEST(Columns, SerialNumberColumnGoesFirstAndExistingIdsAreKept)
{
    Columns columns;
    add(columns, ColumnOutline);
    add(columns, "a", true, {}, {}, Value("first title"));
    // Adding a known identifier again leaves the first entry in place, so the title read next is
    // still the first one.
    add(columns, "a", true, {}, {}, Value("second title"));
    EXPECT_EQ(columns.titleForField("a"), QStringLiteral("first title"));
    // The call asks for a place after the outline, but the serial number column comes first
    // whatever neighbour is named.
    add(columns, ColumnSerialNumber, true, {}, ColumnOutline);
    EXPECT_EQ(columns.visibleColumnsIdentifiers().first(), ColumnSerialNumber);
    EXPECT_EQ(columns.columnsDictionary()->dictionaryForKey("a")->objectForKey("width"), Value(80.0));

    // Hiding keeps the entry: the column answers index 1000000 instead of a position, yet still
    // stands first among the serialized columns. The visible row is now outline, a.
    columns.setColumnVisible(false, columns.columnsDictionary()->dictionaryForKey(ColumnSerialNumber));
    EXPECT_EQ(columns.indexOfColumnForField(ColumnSerialNumber), 1000000);
    EXPECT_EQ(columns.serializedDictionariesOfAllColumns()->objectAtIndex(0).toDictionary()->stringForKey(
                  "identifier"),
        ColumnSerialNumber);
    // The comment field has no column here and is looked up through the outline column, which
    // moved from 1 to 0 when the serial number column was hidden.
    EXPECT_EQ(columns.indexOfColumnForField(FieldComment), 0);
    EXPECT_FALSE(columns.isColumnForIdentifierVisible(QString()));
    EXPECT_FALSE(columns.isColumnForIdentifierVisible("unknown"));

    // Unlike hiding, removal takes the column out of the dictionary as well as out of the visible
    // row.
    columns.removeColumnWithIdentifier("a");
    EXPECT_EQ(columns.visibleColumnsIdentifiers(), QStringList {ColumnOutline});
    EXPECT_FALSE(columns.columnsDictionary()->containsKey("a"));
}

TEST(Columns, NeighboursAndFieldsMapping)
{
    Columns columns;
    add(columns, "a");
    add(columns, ColumnOutline);
    add(columns, "hidden", false);
    const Ref<Dictionary> a = columns.columnsDictionary()->dictionaryForKey("a");
    const Ref<Dictionary> outline = columns.columnsDictionary()->dictionaryForKey(ColumnOutline);
    EXPECT_EQ(columns.leftColumnDictionaryOf(a), nullptr);
    EXPECT_EQ(columns.rightColumnDictionaryOf(a), outline);
    EXPECT_EQ(columns.leftColumnDictionaryOf(outline), a);
    EXPECT_EQ(columns.rightColumnDictionaryOf(outline), nullptr);
    // A hidden column has no neighbours, although the outline was added just before it.
    EXPECT_EQ(
        columns.leftColumnDictionaryOf(columns.columnsDictionary()->dictionaryForKey("hidden")), nullptr);
    EXPECT_EQ(Columns::columnIdentifierForField(QString()), ColumnOutline);
    EXPECT_EQ(Columns::columnIdentifierForField(FieldText), ColumnOutline);
    EXPECT_EQ(Columns::columnIdentifierForField("a"), QStringLiteral("a"));
    // Text, comment and the null field all belong to the outline column, while FieldItem belongs
    // to no column and gives null.
    EXPECT_EQ(columns.columnsDictionaryForField(FieldComment), outline);
    EXPECT_EQ(columns.columnsDictionaryForField(FieldItem), nullptr);
}

TEST(Columns, TitlesAreMadeUnique)
{
    Columns columns;
    for (const char* identifier : {"x", "y", "z"})
        add(columns, identifier, true, {}, {}, Value("Same"));
    // Equal titles are told apart by trailing spaces, one more for each repeat: x keeps "Same", y
    // gets one space and z two.
    const Ref<Dictionary> titles = columns.titlesForColumns();
    EXPECT_EQ(titles->stringForKey("x"), QStringLiteral("Same"));
    EXPECT_EQ(titles->stringForKey("y"), QStringLiteral("Same "));
    EXPECT_EQ(titles->stringForKey("z"), QStringLiteral("Same  "));
    add(columns, "untitled");
    // A column added without a title still answers one, of 8 characters; a field without a column
    // answers a null string.
    EXPECT_EQ(columns.titleForField("untitled").size(), 8);
    EXPECT_TRUE(columns.titleForField("missing").isNull());
}

TEST(Columns, RowNavigation)
{
    Columns columns;
    add(columns, "left");
    add(columns, ColumnOutline);
    add(columns, "date");
    add(columns, "right");
    struct Case {
        const char* name;
        // A pointer to the member function lets one table drive both directions.
        QString (Columns::*step)(const QString&) const;
        QString from, expected;
    };
    // The outline cell holds two fields, text and comment, and a null field stands between the
    // column and its text. Going right, the steps are left, outline, null, text, comment, date,
    // right, and then left again. Going back from date they are comment, text, null, outline,
    // left.
    const Case cases[] = {
        {"next of nil", &Columns::nextFieldTo, {}, FieldText},
        {"next of item", &Columns::nextFieldTo, FieldItem, FieldText},
        {"next of text", &Columns::nextFieldTo, FieldText, FieldComment},
        {"next of comment", &Columns::nextFieldTo, FieldComment, "date"},
        {"next of outline", &Columns::nextFieldTo, ColumnOutline, {}},
        {"next of left", &Columns::nextFieldTo, "left", ColumnOutline},
        {"next of last wraps", &Columns::nextFieldTo, "right", "left"},
        {"previous of comment", &Columns::previousFieldTo, FieldComment, FieldText},
        {"previous of text", &Columns::previousFieldTo, FieldText, {}},
        {"previous of nil", &Columns::previousFieldTo, {}, ColumnOutline},
        {"previous of outline", &Columns::previousFieldTo, ColumnOutline, "left"},
        {"previous of date", &Columns::previousFieldTo, "date", FieldComment},
        {"previous of first wraps", &Columns::previousFieldTo, "left", "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((columns.*c.step)(c.from), c.expected);
    }
    EXPECT_TRUE(columns.isLeftmostField("left"));
    EXPECT_TRUE(columns.isRightmostField("right"));

    Ref<OutlineItem> item = makeRef<OutlineItem>();
    // The hook makes "date" the one field that is not text, so the text steps below have something
    // to skip.
    ModelHooks::fieldTypeForItem() = [](OutlineItem*, const QString& field) {
        return field == QLatin1String("date") ? QStringLiteral("date") : QStringLiteral("text");
    };
    // The plain step from comment gives date; its type is not text, so the search goes on to
    // right.
    EXPECT_EQ(columns.nextTextFieldTo(FieldComment, item.get()), QStringLiteral("right"));
    // The search passes over the outline column and the null field, which plain steps would give
    // first, and ends at the text.
    EXPECT_EQ(columns.nextTextFieldTo("left", item.get()), FieldText);
    // The text steps stop at either end of the row with a null string, where the plain steps wrap
    // round.
    EXPECT_EQ(columns.nextTextFieldTo("right", item.get()), QString());
    EXPECT_EQ(columns.nextTextFieldTo({}, nullptr), QString());
    EXPECT_EQ(columns.previousTextFieldTo("right", item.get()), FieldComment);
    EXPECT_EQ(columns.previousTextFieldTo(FieldText, item.get()), QStringLiteral("left"));
    EXPECT_EQ(columns.previousTextFieldTo("left", item.get()), QString());
    // The hook outlives this test, so it is cleared here. The checks above are EXPECT ones, which
    // do not return on failure, so this line is still reached.
    ModelHooks::fieldTypeForItem() = nullptr;
}

TEST(Columns, PrintOrderPutsPreferredLeftNeighbourFirst)
{
    Columns columns;
    add(columns, "b");
    // Column c does not exist yet, so this call cannot place a beside it. The expected print order
    // c, a, b therefore depends on the preference outlasting the call.
    add(columns, "a", true, {}, "c");
    add(columns, "c");
    QStringList order;
    const Ref<Array> printable = columns.printableColumnDictArray();
    for (const Value& column : *printable)
        order.append(column.toDictionary()->stringForKey("identifier"));
    EXPECT_EQ(order, (QStringList {"c", "a", "b"}));
}
