// The CSS of items: declarations from compiled rules, border sides, colours, hidden columns, and
// the class names of items with and without rules of their own.
#include "controller_item_support.h"

#include "platform/text/Color.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Wraps a value in a one-entry dictionary under KeyValue, the shape in which the compiled rules
// below hold a style's value. A border rule nests a dictionary of sides in the same place.
Ref<Dictionary> rule(const Value& value)
{
    return Dictionary::create({{KeyValue, value}});
}

// Describes just the outline and comment columns. A column left out of it is not thereby hidden:
// the column_1 case below still gets its block, whereas a comment column with visible set to false
// gets none.
Ref<Dictionary> columns(bool commentVisible = true)
{
    return Dictionary::create({
        {ColumnOutline,
            Dictionary::create({{QStringLiteral("visible"), true}, {QStringLiteral("width"), 300}})},
        {FieldComment, Dictionary::create({{QStringLiteral("visible"), commentVisible}})},
    });
}

// Builds one border side with a solid style. A nil thickness or a null colour leaves its key out
// altogether, which differs from a thickness of 0: that one is stored and comes out as a width of
// 0px.
Ref<Dictionary> side(const Value& thickness, const Ref<Color>& color = nullptr)
{
    Ref<Dictionary> line = Dictionary::create({{QStringLiteral("style"), QStringLiteral("solid")}});
    if (!thickness.isNil())
        line->setObject(thickness, QStringLiteral("thickness"));
    if (color)
        line->setObject(color, QStringLiteral("color"));
    return line;
}

// Compares whole strings, so the order of blocks and declarations, the tabs and the blank line
// after a block are all part of what is checked.
TEST(ItemCss, BlocksFromCompiledRules)
{
    ControllerTree tree;
    ControllerItem* item = tree.child("root", "a");
    // The red part of 0.5 is 127.5 of 255 and is expected as 7F, that is 127: the fraction is cut
    // off, not rounded up to 80.
    const Ref<Color> violet = Color::colorWithCalibratedRed(0.5, 0, 1, 1);
    // The expected texts pin several conversions: a thickness of 0.25 becomes 1px, font-style 3
    // gives both weight 900 and italic, font-weight 14 gives 900, and text-align 2 gives center.
    // In the outline column case, background and border go to both the cell class and the column
    // class, font-weight to the column class alone, and a line-height of 1.0 writes nothing. A
    // margin-top becomes padding for the comment but is dropped for column_1.
    struct Case {
        const char* name;
        Ref<Dictionary> compiled;
        Ref<Dictionary> columns;
        QString expected;
    } cases[] = {
        {"row background only",
            Dictionary::create(
                {{FieldItem, Dictionary::create({{QStringLiteral("background-color-row"), rule(violet)}})}}),
            columns(), QStringLiteral(".k {\n\tbackground: #7F00FF;\n}\n\n")},
        {"border row with only a left side",
            Dictionary::create({{FieldItem,
                Dictionary::create({{QStringLiteral("border-row"),
                    rule(Dictionary::create({{QStringLiteral("left"), side(Value(0.25))}}))}})}}),
            columns(),
            QStringLiteral(
                ".k-leftmost-column {\n\tborder-left-style: solid;\n\tborder-left-width: 1px;\n}\n\n")},
        {"hidden column writes nothing",
            Dictionary::create(
                {{FieldComment, Dictionary::create({{QStringLiteral("font-size"), rule(Value(12.0))}})}}),
            columns(false), QString()},
        {"bold italic comment with padding",
            Dictionary::create({{FieldComment,
                Dictionary::create({
                    {QStringLiteral("font-style"), rule(Value(3))},
                    {QStringLiteral("margin-top"), rule(Value(4.0))},
                    {QStringLiteral("text-align"), rule(Value(2))},
                })}}),
            columns(),
            QStringLiteral(".k-_field_comment {\n\tfont-weight: 900;\n\tfont-style: italic;\n\tpadding-top: "
                           "4px;\n\ttext-align: center;\n}\n\n")},
        {"outline column cell and field",
            Dictionary::create({{ColumnOutline,
                Dictionary::create({
                    {QStringLiteral("background-color"), rule(violet)},
                    {QStringLiteral("font-weight"), rule(Value(14))},
                    {QStringLiteral("line-height"), rule(Value(1.0))},
                    {QStringLiteral("border"),
                        rule(Dictionary::create({{QStringLiteral("top"), side(Value(0), violet)}}))},
                })}}),
            columns(),
            QStringLiteral(
                ".k-cell {\n\tbackground: #7F00FF;\n\tborder-top-style: solid;\n\tborder-top-width: "
                "0px;\n\tborder-top-color: #7F00FF;\n}\n\n"
                ".k-_column_outline {\n\tbackground: #7F00FF;\n\tfont-weight: 900;\n\tborder-top-style: "
                "solid;\n\tborder-top-width: 0px;\n\tborder-top-color: #7F00FF;\n}\n\n")},
        {"text of a user column falls back to the outline column",
            Dictionary::create({{QStringLiteral("column_1"),
                Dictionary::create({{QStringLiteral("font-family"), rule(QStringLiteral("Serif"))},
                    {QStringLiteral("margin-top"), rule(Value(3.0))}})}}),
            columns(), QStringLiteral(".k-column_1 {\n\tfont-family: Serif;\n}\n\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(item->cssStringForClassName(QStringLiteral("k"), c.compiled, c.columns), c.expected)
            << c.name;
    // Without a class name there is no selector to write, so even the rules of the first case,
    // which gave a block above, must give an empty string.
    EXPECT_EQ(item->cssStringForClassName(QString(), cases[0].compiled, columns()), QString());
    EXPECT_EQ(item->cssStringForClassName(QStringLiteral("k"), Dictionary::create(), columns()), QString());
}

// A side writes only the declarations it has entries for: bottom has a thickness and no style or
// colour, left only a colour. The unknown side "diagonal" is skipped though it is complete.
TEST(ItemCss, BorderDeclarations)
{
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    Ref<Dictionary> borders = Dictionary::create({
        {QStringLiteral("bottom"), Dictionary::create({{QStringLiteral("thickness"), Value(2.6)}})},
        {QStringLiteral("diagonal"), side(Value(3))},
        {QStringLiteral("left"), Dictionary::create({{QStringLiteral("color"), red}})},
    });
    // Left comes before bottom although bottom was listed first, so the order of sides is fixed by
    // the writer. The thickness 2.6 becomes 3px.
    EXPECT_EQ(cssStringFromBordersDictionary(borders),
        QStringLiteral("\tborder-left-color: #FF0000;\n\tborder-bottom-width: 3px;\n"));
    EXPECT_EQ(cssStringFromBordersDictionary(nullptr), QString());
}

// Only a has rules of its own. Its child and that child's attribute take class names built on a's
// id, while b, a sibling with no owner above it, gets no name and writes no CSS.
TEST(ItemCss, ClassNamesFollowTheOwnerOfTheCompiledStylesheet)
{
    CompiledEngine engine;
    ControllerTree tree;
    ControllerItem* a = tree.child("root", "a");
    ControllerItem* a1 = tree.child("a", "a1");
    ControllerItem* attribute = tree.attribute("a1", "note");
    ControllerItem* b = tree.child("root", "b");
    engine.give(a,
        Dictionary::create(
            {{FieldItem, Dictionary::create({{QStringLiteral("page-break-before"), rule(Value(true))}})}}));
    // Has to come after the rules are given to a and before class names are asked for, as it works
    // down from the root to update what the items keep about their stylesheets.
    tree.root->recursiveUpdateStylesheetArrayCacheWithColumns(nullptr, tree.root);

    // The id is read back from the item because the tree hands out no fixed ids. After it, the
    // name counts levels from the owner, a being 1 and a1 being 2, and ends in 1 for the attribute
    // and 0 for the others.
    const QString aId = QString::number(a->uniqueIdValue());
    EXPECT_EQ(a->cssClassNameWithColumns(columns()), QStringLiteral("i%1-1-0").arg(aId));
    EXPECT_EQ(a1->cssClassNameWithColumns(columns()), QStringLiteral("i%1-2-0").arg(aId));
    EXPECT_EQ(attribute->cssClassNameWithColumns(columns()), QStringLiteral("i%1-2-1").arg(aId));
    EXPECT_EQ(b->cssClassNameWithColumns(columns()), QString());

    // a writes its own class and one class per family entry it keeps.
    const QString css = a->cssStringFromStyleSheetsWithColumns(columns());
    EXPECT_TRUE(css.contains(QStringLiteral(".i%1-1-0 {\n\tpage-break-before: always;\n}\n\n").arg(aId)));
    // Only the opening of these two blocks is checked, as their declarations are not the point
    // here; the block of a itself is compared in full above.
    EXPECT_TRUE(css.contains(QStringLiteral(".i%1-2-0 {\n").arg(aId)));
    EXPECT_TRUE(css.contains(QStringLiteral(".i%1-2-1 {\n").arg(aId)));
    EXPECT_EQ(b->cssStringFromStyleSheetsWithColumns(columns()), QString());
}

} // namespace
