// Rules and sets moving in and out of the stylesheet editor: copy and paste, dragging rules inside
// their field, the style-sheet library and files; and the chart drawn from the rules.
#include "editor_support.h"

#include "platform/values/Archiver.h"
#include "stylesheet_editors/StyleSheetEditorViews.h"

#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

// Exercises a stylesheet editor from outside: a fixture holds the set, a pasteboard, a library and
// an owner that records change reports, while tests click rows, run actions and then read the set
// back. Rows count a field's own row and then its rules, so the five text rules made here are rows
// 1 to 5 and the comment field is row 6. Pasting and dragging are checked through the order and
// identity of rules and through partial reports, library and file imports through whole reports.
// The chart tests work in pixels, with a 16-point ruler, 32 points per rule and 40 points per
// level.
Ref<Dictionary> fiveRules()
{
    return setOf({field("_field_text", "text",
                      {rule("font-size", 0, 0, 10.0), rule("font-size", 1, 1, 11.0), rule("font-size", 2, 2, 12.0),
                          rule("font-size", 3, 3, 13.0), rule("font-size", 4, 4, 14.0)}),
        field("_field_comment", "comment", {rule("font-size", 0, 999, 9.0)})});
}

// Drags the rules at the given indexes of the text field (rows 1 + index) and drops them at k.
std::vector<const void*> dragAndDrop(EditorFixture& f, std::vector<int> indexes, const QString& dropField, int k, bool* accepted)
{
    // Row 0 is the text field itself, so rule index 3, for example, is row 4.
    std::vector<int> rows;
    for (int index : indexes)
        rows.push_back(1 + index);
    // The drag has a pasteboard of its own, so it does not touch the one that copy and paste use
    // in the fixture.
    MemoryPasteboard board;
    EXPECT_TRUE(f.editor->writeRowsToPasteboard(rows, board));
    // The target is looked up by key because a drop is given the field's dictionary and not a row.
    // On the next line acceptDrop runs only when validateDrop has agreed, the order of a real
    // drop.
    const Ref<Dictionary> target = f.set->dictionaryForKey(dropField);
    *accepted = f.editor->validateDrop(board, target, k) && f.editor->acceptDrop(board, target, k);
    // The text field is read back whatever the drop field was, so a refused drop can be compared
    // with the order before it.
    return identities(rulesOf(f.set, QStringLiteral("_field_text")));
}

} // namespace

// Rows here are the item field (0), its two rules (1 and 2), the comment field (3) and its rule
// (4). Pasting with a field row selected puts the block before the rules already there, so the two
// copies take indexes 0 and 1 and the old rule moves to 2.
TEST(StyleSheetEditorTransfer, CopiedRulesPasteAtTheTopOfAFieldInOrder)
{
    EditorFixture f(setOf({field("_field_item", "item", {rule("margin-left", 0, 999, 4.0), rule("color-label", 0, 0, 2)}),
        field("_field_comment", "comment", {rule("font-size", 0, 999, 9.0)})}));
    f.clickRow(1);
    f.clickRow(2, Qt::ShiftModifier);
    f.editor->performAction(QStringLiteral("copy:"));
    // Stops the test here if the copy put no rules on the pasteboard, since the paste below would
    // then prove nothing.
    ASSERT_TRUE(f.pasteboard.availableType(StyleSheetRulePBoardType));
    f.clickRow(3); // the comment field row
    f.editor->performAction(QStringLiteral("paste:"));
    const Ref<Array> comment = rulesOf(f.set, QStringLiteral("_field_comment"));
    ASSERT_EQ(comment->count(), 3);
    EXPECT_EQ(comment->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("format")), QStringLiteral("margin-left"));
    EXPECT_EQ(comment->objectAtIndex(1).toDictionary()->stringForKey(QStringLiteral("format")), QStringLiteral("color-label"));
    // The pasted rules are copies: the item field's rules are untouched.
    EXPECT_NE(comment->objectAtIndex(0).toObjectPointer(), rulesOf(f.set, QStringLiteral("_field_item"))->objectAtIndex(0).toObjectPointer());
    // One paste makes one partial report that carries both rules, not a report for each rule.
    ASSERT_EQ(f.owner.partialReports.size(), 1u);
    EXPECT_EQ(f.owner.partialReports[0]->arrayForKey(QStringLiteral("rules"))->count(), 2);
}

// The copied margin-left rule is row 1 and the text field's font-size rule is row 3. The text
// field does not take margin-left, so its count stays at 1.
TEST(StyleSheetEditorTransfer, PastedRulesOfFormatsTheFieldLacksAreDropped)
{
    EditorFixture f(setOf({field("_field_item", "item", {rule("margin-left", 0, 999, 4.0)}),
        field("_field_text", "text", {rule("font-size", 0, 999, 12.0)})}));
    f.clickRow(1);
    f.editor->performAction(QStringLiteral("copy:"));
    f.clickRow(3);
    f.editor->performAction(QStringLiteral("paste:"));
    EXPECT_EQ(rulesOf(f.set, QStringLiteral("_field_text"))->count(), 1);
}

// A selected rule sets the insertion point just behind itself, unlike a selected field row, which
// pastes at the top. The pasted rule has level 7, which none of the five has, so its place can be
// found by level.
TEST(StyleSheetEditorTransfer, PasteAfterTheSelectedRule)
{
    EditorFixture f(fiveRules());
    f.pasteboard.declareTypes({StyleSheetRulePBoardType});
    // The pasteboard format is an archived array of rule dictionaries, even for a single rule.
    f.pasteboard.setData(archivedDataWithRootObject(Array::create({Value(rule("font-size", 7, 7, 7.0))})), StyleSheetRulePBoardType);
    f.clickRow(2); // the second rule
    f.editor->performAction(QStringLiteral("paste:"));
    const Ref<Array> rules = rulesOf(f.set, QStringLiteral("_field_text"));
    ASSERT_EQ(rules->count(), 6);
    // Row 2 is index 1, so the pasted rule lands at index 2.
    EXPECT_EQ(rules->objectAtIndex(2).toDictionary()->integerForKey(QStringLiteral("level from")), 7);
    // With six rules after the first paste, row 6 is now the last rule and no longer the comment
    // field. Pasting behind it appends at index 6.
    f.clickRow(6); // the last rule
    f.editor->performAction(QStringLiteral("paste:"));
    // The array fetched before the second paste is read again, so this also relies on the editor
    // inserting into that same array and not putting a new one in its place.
    EXPECT_EQ(rules->objectAtIndex(6).toDictionary()->integerForKey(QStringLiteral("level from")), 7);
}

// Two kinds of damage are tried: bytes that do not unarchive, and a well-formed archive whose
// elements are a string and a number instead of rule dictionaries. Both pastes must leave the five
// rules as they are.
TEST(StyleSheetEditorTransfer, DamagedPasteboardDataChangesNothing)
{
    EditorFixture f(fiveRules());
    f.pasteboard.declareTypes({StyleSheetRulePBoardType});
    // The length is given because the text has a zero byte in it: 7 + 1 + 7 = 15. Without it the
    // array would end after the first seven characters.
    f.pasteboard.setData(QByteArray("ZIVARCH\0garbage", 15), StyleSheetRulePBoardType);
    f.clickRow(0);
    f.editor->performAction(QStringLiteral("paste:"));
    f.pasteboard.setData(archivedDataWithRootObject(Array::create({Value(QStringLiteral("not a rule")), Value(7)})), StyleSheetRulePBoardType);
    f.editor->performAction(QStringLiteral("paste:"));
    EXPECT_EQ(rulesOf(f.set, QStringLiteral("_field_text"))->count(), 5);
}

TEST(StyleSheetEditorTransfer, DraggedRulesMoveAsOneBlockInsideTheirField)
{
    // k is an insertion index in the order before the move, from 0 to 5 for five rules; expected
    // lists the old indexes in their new order. With rules 1 and 3 dragged to k = 5, the others
    // close up as 0, 2, 4 and the block follows.
    struct Case {
        int k;
        std::vector<int> expected;
    };
    const Case cases[] = {{0, {1, 3, 0, 2, 4}}, {5, {0, 2, 4, 1, 3}}, {2, {0, 1, 3, 2, 4}},
        // Dropped onto its own first rule: the block stays before the next rule that does not move.
        {1, {0, 1, 3, 2, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        // A new fixture for each case, because a drop reorders the set and the next case needs the
        // original order.
        EditorFixture f(fiveRules());
        const std::vector<const void*> before = identities(rulesOf(f.set, QStringLiteral("_field_text")));
        bool accepted = false;
        const std::vector<const void*> after = dragAndDrop(f, {1, 3}, QStringLiteral("_field_text"), c.k, &accepted);
        EXPECT_TRUE(accepted);
        std::vector<const void*> expected;
        // The old indexes are turned into object identities, so the test fails if a move puts
        // copies in place of the rules.
        for (int i : c.expected)
            expected.push_back(before[size_t(i)]);
        EXPECT_EQ(after, expected);
        ASSERT_EQ(f.owner.partialReports.size(), 1u);
        EXPECT_EQ(f.owner.partialReports[0]->arrayForKey(QStringLiteral("rules"))->count(), 2);
        // The moved rules are selected as one block.
        const std::vector<int> selected = f.editor->selectedRows();
        ASSERT_EQ(selected.size(), 2u);
        EXPECT_EQ(selected[1], selected[0] + 1);
        // The block keeps its inner order, so its first selected row holds old rule 1.
        EXPECT_EQ(f.editor->itemAtRow(selected[0]).get(), before[1]);
    }
}

TEST(StyleSheetEditorTransfer, DropsOutsideTheDraggedFieldOrOfFieldRowsAreRefused)
{
    EditorFixture f(fiveRules());
    // Starts as true so that the check below passes only if the refusal really wrote false.
    bool accepted = true;
    const std::vector<const void*> before = identities(rulesOf(f.set, QStringLiteral("_field_text")));
    EXPECT_EQ(dragAndDrop(f, {1}, QStringLiteral("_field_comment"), 0, &accepted), before);
    EXPECT_FALSE(accepted);
    MemoryPasteboard board;
    // Row 0 is a field, and its presence refuses the whole selection although row 1 is a rule.
    EXPECT_FALSE(f.editor->writeRowsToPasteboard({0, 1}, board));
    // Indexes that name no rule are refused whole.
    board.declareTypes({StyleSheetRuleIndexesPBoardType});
    // Index 1 names a rule but 42 lies beyond the last index, 4. Moving just the valid one would
    // change the order, which the last check would notice.
    board.setData(archivedDataWithRootObject(Array::create({Value(1), Value(42)})), StyleSheetRuleIndexesPBoardType);
    // acceptDrop is called without validateDrop before it, so the refusal has to come from
    // acceptDrop itself.
    EXPECT_FALSE(f.editor->acceptDrop(board, f.set->dictionaryForKey(QStringLiteral("_field_text")), 0));
    EXPECT_EQ(identities(rulesOf(f.set, QStringLiteral("_field_text"))), before);
}

TEST(StyleSheetEditorTransfer, LibrarySetReplacesOnlyItsFields)
{
    EditorFixture f(fiveRules());
    const Ref<Dictionary> librarySet = setOf({field("_field_text", "text", {rule("text-color", 0, 999)})});
    // A library entry pairs the stored document under "object", with its title and set, with the
    // path it came from.
    f.library.list->addObject(Dictionary::create({{QStringLiteral("object"),
                                                     Dictionary::create({{QStringLiteral("stylesheet"), librarySet},
                                                         {QStringLiteral("title"), QStringLiteral("Plain")}})},
        {QStringLiteral("path"), QStringLiteral("/lib/Plain.ziv2_stylesheet")}}));
    // The menu is built from the list as it stands, so it is constructed again after the entry is
    // added.
    f.editor->constructMenuForStyleSheetLibrary();
    // Two fixed items come first, so the first library entry is at position 2. value() gives null
    // when the menu is shorter, which the next check catches.
    QAction* entry = f.editor->importMenu()->actions().value(2);
    ASSERT_TRUE(entry);
    EXPECT_EQ(menuItemTitle(entry), QStringLiteral("Plain"));
    entry->trigger();
    const Ref<Dictionary> shown = f.editor->styleSheets();
    // The library's one text-color rule takes the place of all five font-size rules; the comment
    // field, which the library set lacks, keeps its rule.
    EXPECT_EQ(rulesOf(shown, QStringLiteral("_field_text"))->count(), 1);
    EXPECT_EQ(rulesOf(shown, QStringLiteral("_field_comment"))->count(), 1);
    // The library's own set is not the one now edited.
    EXPECT_NE(shown->dictionaryForKey(QStringLiteral("_field_text")).get(), librarySet->dictionaryForKey(QStringLiteral("_field_text")).get());
    // A library import touches whole fields and is reported as a whole change, not as a partial
    // one.
    ASSERT_EQ(f.owner.wholeReports.size(), 1u);
    EXPECT_TRUE(f.owner.partialReports.empty());
}

TEST(StyleSheetEditorTransfer, LibraryEntriesOfOneTitleShowTheirPaths)
{
    EditorFixture f(fiveRules());
    for (const char* path : {"/lib/a.ziv2_stylesheet", "/lib/b.ziv2_stylesheet"})
        f.library.list->addObject(Dictionary::create(
            {{QStringLiteral("object"), Dictionary::create({{QStringLiteral("title"), QStringLiteral("Same")}, {QStringLiteral("stylesheet"), Dictionary::create()}})},
                {QStringLiteral("path"), QString::fromLatin1(path)}}));
    f.library.list->addObject(Dictionary::create({{QStringLiteral("object"), Dictionary::create()}, {QStringLiteral("path"), QStringLiteral("/lib/c.ziv2_stylesheet")}}));
    f.editor->constructMenuForStyleSheetLibrary();
    const QList<QAction*> items = f.editor->importMenu()->actions();
    // Two fixed items and three library entries. The equal titles get their path without its
    // extension, while the entry with no title is shown as "Untitled" without a path, as nothing
    // else bears that name.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(menuItemTitle(items[2]), QStringLiteral("Same (/lib/a)"));
    EXPECT_EQ(menuItemTitle(items[3]), QStringLiteral("Same (/lib/b)"));
    EXPECT_EQ(menuItemTitle(items[4]), QStringLiteral("Untitled"));
}

TEST(StyleSheetEditorTransfer, FilesAreReadWholeAndBadOnesLeaveTheSet)
{
    QTemporaryDir folder;
    EditorFixture f(fiveRules());
    const QString good = folder.filePath(QStringLiteral("good.ziv2_stylesheet"));
    {
        // The inner block destroys the QFile, which closes it and writes out its buffer before the
        // editor reads the path.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(archivedDataWithRootObject(Dictionary::create(
            {{QStringLiteral("stylesheet"), setOf({field("_field_item", "item", {rule("bookmark", 0, 0, true)})})}})));
    }
    const QString bad = folder.filePath(QStringLiteral("bad.ziv2_stylesheet"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an archive");
    }
    EXPECT_FALSE(f.editor->pasteStyleSheetsFromFileAtPath(bad));
    EXPECT_FALSE(f.editor->pasteStyleSheetsFromFileAtPath(folder.filePath(QStringLiteral("missing"))));
    // Neither the unreadable file nor the missing one changed the two fields or caused a report.
    EXPECT_EQ(f.editor->numberOfFields(), 2);
    EXPECT_TRUE(f.owner.wholeReports.empty());
    // Stands in for the user's choice in the file dialog that the first import item asks the
    // library for.
    f.library.chosenFile = good;
    f.editor->importMenu()->actions().value(0)->trigger();
    // The file's item field joins the text and comment fields, which it does not name and so
    // leaves alone: 2 + 1 = 3.
    EXPECT_EQ(f.editor->numberOfFields(), 3);
    EXPECT_EQ(f.owner.wholeReports.size(), 1u);
    // Saving to a file hands over a copy of every field.
    f.editor->exportMenu()->actions().value(1)->trigger();
    ASSERT_EQ(f.library.savedToFile.size(), 1u);
    EXPECT_EQ(f.library.savedToFile[0]->dictionaryForKey(QStringLiteral("stylesheet"))->count(), 3);
}

// The rule for an attribute comes last although its levels end at 3, and of the other two the one
// ending at level 2 precedes the one ending at 999. The chart's order thus differs from the
// field's, so rows are found through rowForItem.
TEST(StyleSheetEditorTransfer, ChartOrdersBarsAndHitsBands)
{
    EditorFixture f(setOf({field("_field_text", "text",
        {rule("font-size", 0, 999, 12.0), rule("font-size", 2, 2, 14.0), rule("font-size", 3, 3, 9.0, true)})}));
    f.clickRow(1);
    const std::vector<Ref<Dictionary>> order = f.editor->chartRules();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->integerForKey(QStringLiteral("level to")), 2);
    EXPECT_EQ(order[1]->integerForKey(QStringLiteral("level to")), 999);
    EXPECT_TRUE(order[2]->boolForKey(QStringLiteral("rule for attribute")));
    // Bands start below the 16-point ruler and are 32 high: y 20 is in the first (16 to 48), y 50
    // in the second (48 to 80), y 113 below the third and y 8 on the ruler. At x 10 the first
    // rule's bar, which starts at level 2, is not under the point, so the band counts and not the
    // bar.
    EXPECT_EQ(f.editor->clickedRowOnChartView(QPointF(10, 20)), f.editor->rowForItem(order[0]));
    EXPECT_EQ(f.editor->clickedRowOnChartView(QPointF(10, 50)), f.editor->rowForItem(order[1]));
    EXPECT_EQ(f.editor->clickedRowOnChartView(QPointF(10, 16 + 32 * 3 + 1)), -1);
    EXPECT_EQ(f.editor->clickedRowOnChartView(QPointF(10, 8)), -1);

    // In the chart, a click on the second band selects that rule.
    QTest::mouseClick(f.editor->viewMatrix()->button(1), Qt::LeftButton);
    f.editor->updateRuleBrowserViewSize();
    // Levels 0 to 999 at 40 points each: 1000 * 40 = 40000.
    EXPECT_EQ(f.editor->chartView()->width(), 40000);
    EXPECT_GE(f.editor->chartView()->height(), 16 + 32 * 3);
    QTest::mouseClick(f.editor->chartView(), Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(f.editor->itemAtRow(f.editor->selectedRow()).get(), order[1].get());
}

TEST(StyleSheetEditorTransfer, ChartDrawsBarsOverTheirLevels)
{
    EditorFixture f(setOf({field("_field_text", "text", {rule("font-size", 3, 3, 12.0)})}));
    f.clickRow(0);
    QImage image(400, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter is destroyed at the end of this block, so drawing has ended before pixels
        // are read from the image.
        QPainter painter(&image);
        f.editor->drawRuleChart(painter, QRectF(0, 0, 400, 80));
    }
    // Levels 3 to 3 cover x 120 to 160: inside the bar is coloured, beside it white.
    auto isWhite = [&image](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::white); };
    // y 26 lies in the first band, 16 to 48. x 140 is in level 3, while 100 and 180 are in levels
    // 2 and 4 on either side.
    EXPECT_FALSE(isWhite(140, 16 + 4 + 6));
    EXPECT_TRUE(isWhite(100, 16 + 4 + 6));
    EXPECT_TRUE(isWhite(180, 16 + 4 + 6));
    // The ruler along the top.
    EXPECT_EQ(image.pixelColor(5, 8).red(), QColor::fromRgbF(0.9, 0.9, 0.9).red());
    // A right click below the rules offers the add items and the field list.
    QMenu* menu = f.editor->menuForChartView(QPointF(10, 300));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuItemTitle(menu->actions().last()), QStringLiteral("[Column 0] text"));
}
