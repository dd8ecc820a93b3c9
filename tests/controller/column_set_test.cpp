// The column set as commands: the built-in columns, adding, removing and pasting columns, the
// column selection, the header's display mode and the column menus as data.
#include "styling_fixture.h"

#include "model/Columns.h"
#include "model/ModelDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "platform/services/UserEvent.h"
#include "platform/values/Archiver.h"

#include <QTemporaryDir>

namespace ziv::test {

namespace {

// Each test gets a new fixture with p below root and c1 and c2 below p. Three columns are shown at
// the start, from left to right _column_front, the outline column and _column_note; the expected
// positions and counts in the tests rest on this order.
class ColumnSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.child("root", "p");
        f.children("p", "c", 2);
        f.settle();
    }
    Columns& columns() { return f.document->columns(); }
    QStringList shown() { return columns().visibleColumnsIdentifiers(); }
    // Gives an x position for a click on a column. The columns are laid out first because their
    // location is stale after one was added or hidden, so it should be called anew for each click.
    // The added 1 puts the point inside the column instead of on its left edge: a location of 40
    // gives 41.
    double xOf(const QString& identifier)
    {
        f.placeColumns();
        return columns().columnsDictionary()->dictionaryForKey(identifier)->doubleForKey(QStringLiteral("location")) + 1;
    }
    // Runs the command as a user event and finds the new column by comparing the user columns
    // before and after. A null string means that no column was added. The tests show type 0 as
    // text, 1 as bool, 3 as number and 4 as button.
    QString addColumn(int type)
    {
        const QStringList before = f.controller->customColumnIdentifiers();
        f.userEvent([&] { f.controller->addColumn(type); });
        for (const QString& identifier : f.controller->customColumnIdentifiers())
            if (!before.contains(identifier))
                return identifier;
        return QString();
    }
    // The identifier must be in the columns dictionary, as the looked-up entry is used without a
    // check; a column whose title is not an attributed string gives a null string.
    QString titleOf(const QString& identifier)
    {
        Ref<AttributedString> title = columns().columnsDictionary()->dictionaryForKey(identifier)->objectForKey(
            QStringLiteral("title")).as<AttributedString>();
        return title ? title->string() : QString();
    }

    StylingFixture f;
};

} // namespace

// Turns on all ten optional columns through the defaults and registers the columns from nothing,
// so the order seen is the one that registration produces.
TEST(BuiltInColumns, EveryColumnShownStandsInTheFixedOrder)
{
    QTemporaryDir folder;
    // The defaults live in a temporary folder, which keeps the user's real settings out of the
    // test and the test out of them.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    Dictionary all;
    for (const char* key : {"global.isItemNumberShownOnColumn", "global.isCharCountShownOnColumn",
             "global.isWordCountShownOnColumn", "global.isLineNumberShownOnColumn", "global.isIndentLevelShownOnColumn",
             "global.isCreatedDateShownOnColumn", "global.isModifiedDateShownOnColumn", "global.isCheckboxShownOnColumn",
             "global.isTagShownOnColumn", "global.isValueShownOnColumn"})
        all.setObject(true, QString::fromLatin1(key));
    defaults.registerDefaults(all);
    // Must come before the columns are registered, since which of them are shown is read from
    // these defaults.
    model_defaults::setUserDefaults(&defaults);

    StylingFixture f;
    Columns& columns = f.document->columns();
    // Throws away the columns the fixture came with; otherwise the list would mix them with the
    // newly registered ones.
    columns.setColumnsDictionary(Dictionary::create());
    columns.setSerializedColumnDictWithIdentifiersArray(Array::create());
    f.controller->registerSpecialColumnDictionaries();
    f.controller->registerTitlesForSpecialColumns();
    // defaults is a local object, so the global pointer to it is withdrawn before it goes out of
    // scope, and before an assertion could end the test early.
    model_defaults::setUserDefaults(nullptr);

    // Eleven columns are expected: the ten switched on above and the outline column, which needs
    // no switch.
    EXPECT_EQ(columns.visibleColumnsIdentifiers(),
        (QStringList {ColumnSerialNumber, ColumnWordCount, ColumnCharacterCount, ColumnLevel, ColumnLineNumber, ColumnTag,
            ColumnCheckbox, ColumnOutline, ColumnValue, ColumnCreationDate, ColumnModificationDate}));
    Ref<Dictionary> checkbox = columns.columnsDictionary()->dictionaryForKey(ColumnCheckbox);
    EXPECT_EQ(checkbox->objectForKey(QStringLiteral("title")).as<AttributedString>()->string(), QStringLiteral("✓"));
    EXPECT_EQ(checkbox->stringForKey(QStringLiteral("cell")), QStringLiteral("checkbox"));
    // The row number stays first whatever is shown later.
    f.controller->setColumnVisible(false, ColumnSerialNumber);
    f.controller->setColumnVisible(false, ColumnValue);
    f.controller->setColumnVisible(true, ColumnSerialNumber);
    f.controller->setColumnVisible(true, ColumnValue);
    EXPECT_EQ(columns.visibleColumnsIdentifiers().first(), ColumnSerialNumber);
    // Counted from 0, eight columns stand before the value column, from the row number to the
    // outline, so it has returned to its old place and not to the end.
    EXPECT_EQ(columns.visibleColumnsIdentifiers().at(8), ColumnValue);
}

TEST_F(ColumnSet, AddedColumnStandsLeftOfTheRightmostSelectedColumnAndIsTitledByTypeAndCount)
{
    const QString first = addColumn(0);
    EXPECT_EQ(shown().last(), first); // nothing selected: at the end
    // The number in the title is the count of columns before the new one: three at the start give
    // "text 3", and the next column, added to four, becomes "✓ 4".
    EXPECT_EQ(titleOf(first), QStringLiteral("text 3"));
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(ColumnOutline), 0)); });
    // Two columns are now selected, the outline column and _column_note. The note column is the
    // one further right, so the new column has to land directly left of it.
    f.userEvent([&] { f.controller->addSelectedColumnAt(QPointF(xOf(QStringLiteral("_column_note")), 0)); });
    const QString check = addColumn(1);
    EXPECT_EQ(shown().indexOf(check) + 1, shown().indexOf(QStringLiteral("_column_note")));
    // Adding a column also clears the column selection.
    EXPECT_TRUE(f.controller->selectedColumnIdentifiers()->isEmpty());
    EXPECT_EQ(titleOf(check), QStringLiteral("✓ 4"));
    // The type of a column is read from the root item, which holds it under the column's
    // identifier.
    EXPECT_EQ(fieldTypeForItem(f.root, check), QStringLiteral("bool"));
    // The row-number column selected: nothing is added.
    columns().addColumnWithIdentifier(ColumnSerialNumber, 54, QStringLiteral("text"), false, true, QString(), QString(), Value());
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(ColumnSerialNumber), 0)); });
    // Selecting a column can itself be undone. The stack is emptied after the click so that
    // canUndo() speaks about addColumn alone.
    f.owner.undo.removeAllActions();
    EXPECT_TRUE(addColumn(3).isNull());
    EXPECT_FALSE(f.owner.undo.canUndo());
}

// A column's data sits in three places: its entry in the columns dictionary, the values in the
// items and the type on the root. Removing has to clear all three, and one undo has to bring them
// back.
TEST_F(ColumnSet, UndoOfAddingAndRemovingTakesTheValuesAlong)
{
    const QString id = addColumn(3);
    f["c1"]->setObject(QStringLiteral("5"), KeyValue, id);
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(id), 0)); });
    f.userEvent([&] { f.controller->removeColumn(); });
    EXPECT_FALSE(columns().columnsDictionary()->containsKey(id));
    EXPECT_FALSE(f["c1"]->itemRawDictionary()->containsKey(id));
    // The root carries the column's type, so its entry must go as well or the removed column would
    // leave a trace behind.
    EXPECT_FALSE(f.root->itemRawDictionary()->containsKey(id));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(shown().contains(id));
    EXPECT_EQ(f["c1"]->objectForKeyDirectly(KeyValue, id), Value(QStringLiteral("5")));
    // The type must return with the column; without it the restored "5" would no longer belong to
    // a number column.
    EXPECT_EQ(fieldTypeForItem(f.root, id), QStringLiteral("number"));
    // The outline column alone cannot go; with another column it is hidden.
    f.controller->deselectAllColumns();
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(ColumnOutline), 0)); });
    // Clears the record of the click, so that an empty stack after removeColumn() proves that the
    // command did nothing.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->removeColumn(); });
    EXPECT_FALSE(f.owner.undo.canUndo());
    // The outline column is still selected from the click above, so both are now selected when the
    // command runs.
    f.userEvent([&] { f.controller->addSelectedColumnAt(QPointF(xOf(id), 0)); });
    f.userEvent([&] { f.controller->removeColumn(); });
    EXPECT_FALSE(shown().contains(ColumnOutline));
    // Hidden, not removed: its entry stays in the dictionary and the column can be shown again.
    EXPECT_TRUE(columns().columnsDictionary()->containsKey(ColumnOutline));
}

// Follows one selection through its changes. The first clicked column is the anchor, and a range
// runs from the clicked column to that anchor.
TEST_F(ColumnSet, ClickShiftClickAndCommandClickSelectColumns)
{
    const QString a = QStringLiteral("_column_front");
    const QString n = QStringLiteral("_column_note");
    // A lambda and not a stored list, so that each check reads the selection as it is at that
    // moment.
    auto selected = [&] { return f.controller->selectedColumnIdentifiers()->allKeys(); };
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(n), 0)); });
    // The anchor is the note column at the right end and the click is on the front column at the
    // left end, so the outline column between them is selected too.
    f.userEvent([&] { f.controller->rangeSelectedColumnAt(QPointF(xOf(a), 0)); });
    EXPECT_EQ(selected().size(), 3); // from the clicked column to the anchor
    EXPECT_EQ(f.controller->selectedColumnsClusters().size(), 1u);
    // The outline column is already selected, so this click takes it out. Front and note remain
    // with a gap between them, hence two clusters.
    f.userEvent([&] { f.controller->addSelectedColumnAt(QPointF(xOf(ColumnOutline), 0)); });
    EXPECT_EQ(f.controller->selectedColumnsClusters().size(), 2u);
    // Front stands further left, but the answer is still the note column: "first" means the
    // anchor, not the position.
    EXPECT_EQ(f.controller->firstSelectedColumnIdentifier(), n);
    // A range from the anchor to itself shrinks the selection to that one column.
    f.userEvent([&] { f.controller->rangeSelectedColumnAt(QPointF(xOf(n), 0)); });
    EXPECT_EQ(selected(), QStringList {n});
    // Clicking the only selected column again clears the selection.
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(n), 0)); });
    EXPECT_TRUE(selected().isEmpty());
    // Changes to the column selection are undoable commands, so clearing it by a click can be
    // taken back like any other.
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(selected(), QStringList {n});
    EXPECT_EQ(f.owner.undo.redoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Select Column")));
}

TEST_F(ColumnSet, DisplayModeDecidesTheHeader)
{
    struct Case {
        Value mode;
        int shownColumns;
        bool header;
    };
    // Mode 0 hides the header even with three columns and 1 shows it even with one. Mode -1 goes
    // by the count: hidden with one column, shown with two. The value 7 is none of these and still
    // shows the header with three columns.
    const Case cases[] {{0, 3, false}, {1, 1, true}, {-1, 1, false}, {-1, 2, true}, {7, 3, true}};
    for (const Case& c : cases) {
        // The rows share one fixture, so each starts from the columns the last one left. This loop
        // hides from the right until few enough are shown, and the next one shows columns until
        // there are enough; together they reach the wanted count from either side.
        while (columns().numberOfColumns() > c.shownColumns)
            columns().setColumnVisible(false, columns().columns()->lastObject().toDictionary());
        for (const QString& id : {ColumnOutline, QStringLiteral("_column_note"), QStringLiteral("_column_front")})
            if (columns().numberOfColumns() < c.shownColumns)
                columns().setColumnVisible(true, columns().columnsDictionary()->dictionaryForKey(id));
        f.controller->setColumnHeaderDisplayMode(c.mode.toInt());
        EXPECT_EQ(f.controller->isColumnHeaderShown(), c.header) << c.mode.toInt() << " " << c.shownColumns;
        // The result has to reach the services as well, not just the controller's own answer.
        EXPECT_EQ(f.services.header, c.header);
    }
    f.controller->setColumnHeaderShown(true);
    // With the header shown, the toolbar command goes to mode 0, which hides it. With Option held,
    // as below, it sets -1 and leaves the decision to the column count.
    f.userEvent([&] { f.controller->setColumnHeaderDisplayModeFromToolbar(); });
    EXPECT_EQ(f.document->attributeForKey(QStringLiteral("document.column_display_mode")).toInt(), 0);
    f.userEvent([&] { f.controller->setColumnHeaderDisplayModeFromToolbar(); },
        eventOf(EventType::LeftMouseUp, ModifierFlag::Option));
    EXPECT_EQ(f.document->attributeForKey(QStringLiteral("document.column_display_mode")).toInt(), -1);
}

// Covers the column menu as data: titles, tags and states, then flushing, rebuilding and toggling
// by tag.
TEST_F(ColumnSet, MenusListUserColumnsUnderDistinctTitlesAndAreReplacedWhole)
{
    const QString a = addColumn(0);
    const QString b = addColumn(0);
    const QString c = addColumn(0);
    f.controller->setColumnTitleTo(columns().columnsDictionary()->dictionaryForKey(a), AttributedString::create(QStringLiteral("Same")));
    f.controller->setColumnTitleTo(columns().columnsDictionary()->dictionaryForKey(b), AttributedString::create(QStringLiteral("Same")));
    f.controller->setColumnTitleTo(columns().columnsDictionary()->dictionaryForKey(c), AttributedString::create(QString()));
    // A copy, not a reference: the menu is flushed and rebuilt below, and the tags read here are
    // still needed afterwards.
    const std::vector<MenuEntry> entries = f.services.menuEntries;
    ASSERT_EQ(entries.size(), 3u);
    QStringList titles;
    for (const MenuEntry& entry : entries) {
        titles.append(entry.title);
        EXPECT_EQ(entry.action, QStringLiteral("toggleCustomColumn:"));
        // The title has just been appended, so size() - 1 is the entry's position: the tags run 0,
        // 1, 2 in menu order.
        EXPECT_EQ(entry.tag, int(titles.size() - 1));
        EXPECT_EQ(entry.state, 1);
    }
    // A column with an empty title is listed under its identifier in parentheses, so that its
    // entry is never blank.
    EXPECT_TRUE(titles.contains(QStringLiteral("(%1)").arg(c)));
    EXPECT_TRUE(titles.contains(QStringLiteral("Same")));
    // Two columns are called "Same". The second gets an ideographic space (U+3000) at its end,
    // which keeps the titles distinct while they look almost alike.
    EXPECT_TRUE(titles.contains(QStringLiteral("Same") + QChar(0x3000)));
    // Flushing leaves no item of this document behind; rebuilding does not add to what was there.
    f.controller->flushMenusForColumn();
    EXPECT_TRUE(f.services.menuEntries.empty());
    f.controller->constructMenusForColumn();
    // Built twice on purpose: there must still be three entries and not six.
    f.controller->constructMenusForColumn();
    EXPECT_EQ(f.services.menuEntries.size(), 3u);
    // The menu item toggles the column at its tag.
    f.userEvent([&] { f.controller->toggleCustomColumn(entries[0].tag); });
    // Toggling also refreshes the menu, so the entry's state goes from 1 to 0 without a call to
    // rebuild it.
    EXPECT_EQ(f.services.menuEntries[0].state, 0);
    f.owner.undo.removeAllActions();
    // With three columns the valid tags are 0 to 2. The tags 3 and -1 lie just outside on either
    // side and must change nothing and record nothing.
    f.controller->toggleCustomColumn(3);
    f.controller->toggleCustomColumn(-1);
    EXPECT_FALSE(f.owner.undo.canUndo());
}

// Pastes the same pasteboard twice: into the document it was copied from, where the values come
// along, and into another one, where they do not.
TEST_F(ColumnSet, PastedColumnsGetNewIdentifiersAndValuesOnlyInTheirOwnDocument)
{
    const QString id = addColumn(3);
    f["c1"]->setObject(QStringLiteral("5"), KeyValue, id);
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(id), 0)); });
    MemoryPasteboard board;
    ASSERT_TRUE(f.controller->writeColumnsToPasteboard(board));
    // Pasted into the same document right after the selected column, selected without an anchor.
    f.userEvent([&] { f.controller->pasteColumnFromPasteboard(board); });
    const QStringList users = f.controller->customColumnIdentifiers();
    ASSERT_EQ(users.size(), 2);
    // The list is ordered by the characters of the identifiers and not by age, so the new column
    // may stand on either side of the old one.
    const QString pasted = users.at(0) == id ? users.at(1) : users.at(0);
    EXPECT_EQ(shown().indexOf(pasted), shown().indexOf(id) + 1);
    EXPECT_EQ(f["c1"]->objectForKeyDirectly(KeyValue, pasted), Value(QStringLiteral("5")));
    EXPECT_EQ(fieldTypeForItem(f.root, pasted), QStringLiteral("number"));
    EXPECT_EQ(f.controller->selectedColumnIdentifiers()->allKeys(), QStringList {pasted});
    // The pasted column is selected but was never clicked, so there is no anchor for a following
    // range selection.
    EXPECT_TRUE(f.controller->firstSelectedColumnIdentifier().isNull());
    EXPECT_EQ(f["c1"]->objectForKeyDirectly(KeyValue, id), Value(QStringLiteral("5")));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f["c1"]->itemRawDictionary()->containsKey(pasted));
    // The same undo also restores the selection from before the paste, which was the copied
    // column.
    EXPECT_EQ(f.controller->selectedColumnIdentifiers()->allKeys(), QStringList {id});

    // Another document holding items with the same ids (a copy) gets the column, not the values.
    StylingFixture copy;
    copy.child("root", "p");
    // Gives p the unique id of c1, so that an item matching the copied value exists in this
    // document too.
    copy["p"]->itemRawDictionary()->dictionaryForKey(FieldItem)->setObject(f["c1"]->uniqueId(), KeyUniqueId);
    // The id was written straight into the raw dictionary. Taking the item out and adding it again
    // lets the outline take it in under the new id.
    copy.document->outline().removeItem(copy["p"], false, true);
    copy.document->outline().addItem(copy["p"], false, true);
    copy.settle();
    copy.userEvent([&] { copy.controller->pasteColumnFromPasteboard(board); });
    ASSERT_EQ(copy.controller->customColumnIdentifiers().size(), 1);
    const QString there = copy.controller->customColumnIdentifiers().first();
    // p has the id the value was copied from, yet stays empty: matching ids are not enough when
    // the document is a different one.
    EXPECT_FALSE(copy["p"]->itemRawDictionary()->containsKey(there));
    EXPECT_FALSE(copy.root->itemRawDictionary()->containsKey(there));
}

TEST_F(ColumnSet, APastedColumnNeverTakesOverAnExistingIdentifier)
{
    const QString id = addColumn(0);
    f["c2"]->setObject(QStringLiteral("kept"), KeyValue, id);
    // A record naming the existing column, as any program could write it.
    Ref<Dictionary> column = columns().columnsDictionary()->dictionaryForKey(id)->mutableCopy();
    // The record is a changed copy of the live column. It keeps the identifier and differs in the
    // title, so a takeover would show up as "Other" on the existing column.
    column->setObject(QStringLiteral("Other"), QStringLiteral("title"));
    Ref<Dictionary> record = Dictionary::create();
    record->setObject(column, QStringLiteral("column"));
    Ref<Array> records = Array::create();
    records->addObject(record);
    MemoryPasteboard board;
    // The archive is put on the board directly, not through writeColumnsToPasteboard, so the paste
    // has to deal with a record the controller did not write.
    board.setData(archivedDataWithRootObject(records), ColumnsDataPasteboardType);
    f.userEvent([&] { f.controller->pasteColumnFromPasteboard(board); });
    // Two columns now exist: the record came in under another identifier, while the old column
    // kept its title and its value in c2.
    EXPECT_EQ(f.controller->customColumnIdentifiers().size(), 2);
    EXPECT_EQ(titleOf(id), QStringLiteral("text 3"));
    EXPECT_EQ(f["c2"]->objectForKeyDirectly(KeyValue, id), Value(QStringLiteral("kept")));
}

// The argument is the wanted numbering mode. The column is hidden only if it is shown and already
// in that mode; otherwise the mode is switched and the column is shown or stays shown.
TEST_F(ColumnSet, LineNumberItemsShowHideOrSwitchTheNumbering)
{
    columns().addColumnWithIdentifier(ColumnLineNumber, 40, QStringLiteral("line number"), false, false, ColumnOutline,
        QString(), Value());
    f.userEvent([&] { f.controller->toggleLineNumber(1); }); // hidden, other mode: switch and show
    EXPECT_TRUE(columns().isColumnForIdentifierVisible(ColumnLineNumber));
    EXPECT_EQ(f.document->attributeForKey(QStringLiteral("editor.line_number_mode")).toInt(), 1);
    f.userEvent([&] { f.controller->toggleLineNumber(0); }); // shown, other mode: stays shown
    EXPECT_TRUE(columns().isColumnForIdentifierVisible(ColumnLineNumber));
    f.userEvent([&] { f.controller->toggleLineNumber(0); }); // shown, this mode: hides
    EXPECT_FALSE(columns().isColumnForIdentifierVisible(ColumnLineNumber));
}

// A cursor left in a hidden column would point at a field that is no longer on screen, so the
// command moves it to the text field.
TEST_F(ColumnSet, HidingTheCursoredColumnMovesTheCursorToTheText)
{
    const QString note = QStringLiteral("_column_note");
    f.controller->setCursoredItemPointer(f.pointer("c1", note), false);
    f.controller->setCursoredField(note);
    f.userEvent([&] { f.controller->setColumnVisible(false, note); });
    EXPECT_EQ(f.controller->cursoredField(), FieldText);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(shown().contains(note));
}

} // namespace ziv::test

namespace ziv::test {

// Gives the cells of c1 in two neighbouring columns different backgrounds and borders, adds a
// column between them and checks which rules the new cell receives.
TEST_F(ColumnSet, ColumnAddedBetweenTwoTakesTheirBackgroundAndTheBorderSidesTheyShare)
{
    const QString left = ColumnOutline;
    const QString right = QStringLiteral("_column_note");
    // Builds a new dictionary at each call, so no two border sides share one object.
    auto side = [] {
        Ref<Dictionary> line = Dictionary::create();
        line->setObject(QStringLiteral("solid"), QStringLiteral("style"));
        line->setObject(1, QStringLiteral("thickness"));
        return line;
    };
    // Packs one rule and the column it is meant for into the form that changeStyleSheetRules
    // takes.
    auto request = [](const QString& format, const Value& value, const QString& field) {
        Ref<Dictionary> rule = Dictionary::create();
        rule->setObject(format, QStringLiteral("format"));
        rule->setObject(0, QStringLiteral("level from"));
        rule->setObject(0, QStringLiteral("level to"));
        rule->setObject(value, QStringLiteral("value"));
        Ref<Dictionary> entry = Dictionary::create();
        entry->setObject(rule, QStringLiteral("rule"));
        entry->setObject(field, PointerField);
        return entry;
    };
    Ref<Dictionary> leftBorder = Dictionary::create();
    leftBorder->setObject(side(), QStringLiteral("right"));
    Ref<Dictionary> rightBorder = Dictionary::create();
    for (const char* name : {"left", "right", "top", "left diagonal"})
        rightBorder->setObject(side(), QString::fromLatin1(name));
    Ref<Array> requests = Array::create();
    requests->addObject(request(QStringLiteral("background-color"), Color::blackColor(), left));
    requests->addObject(request(QStringLiteral("background-color"), Color::whiteColor(), right));
    requests->addObject(request(QStringLiteral("border"), leftBorder, left));
    requests->addObject(request(QStringLiteral("border"), rightBorder, right));
    Ref<Array> pointers = Array::create();
    pointers->addObject(f.pointer("c1"));
    f.userEvent([&] { ASSERT_TRUE(f.controller->changeStyleSheetRules(requests, pointers, nullptr)); });

    // A new column goes left of the selected one, so selecting the right neighbour places it
    // between the two.
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(right), 0)); });
    const QString added = addColumn(0);
    ASSERT_EQ(shown().indexOf(added), shown().indexOf(right) - 1);
    Ref<Dictionary> background = f.ownRule("c1", added, QStringLiteral("background-color"));
    ASSERT_TRUE(background);
    // The neighbours disagree, black on the left and white on the right, and the new column takes
    // the left one's color.
    EXPECT_EQ(background->objectForKey(QStringLiteral("value")), Value(Color::blackColor()));
    Ref<Dictionary> border = f.ownRule("c1", added, QStringLiteral("border"));
    ASSERT_TRUE(border);
    EXPECT_EQ(border->dictionaryForKey(QStringLiteral("value"))->allKeys(),
        (QStringList {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top")})); // no diagonals
    // The rules were set for c1 only, so the new column must not give c2 any.
    EXPECT_FALSE(f.ownRules("c2", added));
}

// A click on an unselected user column selects it before the menu opens, and the kind of menu
// follows the type of the column.
TEST_F(ColumnSet, ContextMenuOfAColumnSelectsItAndNamesItsKind)
{
    f.userEvent([&] { f.controller->showContextualMenuForColumnAt(QPointF(xOf(QStringLiteral("_column_note")), 0)); });
    EXPECT_EQ(f.controller->selectedColumnIdentifiers()->allKeys(), QStringList {QStringLiteral("_column_note")});
    const QString number = addColumn(3);
    f.userEvent([&] { f.controller->showContextualMenuForColumnAt(QPointF(xOf(number), 0)); });
    f.userEvent([&] { f.controller->showContextualMenuForColumnAt(QPointF(xOf(ColumnOutline), 0)); });
    EXPECT_EQ(f.services.contextMenus,
        (std::vector<QString> {QStringLiteral("text column"), QStringLiteral("non-text column"), QStringLiteral("window")}));
    // The click on the outline column opened the window menu and left the selection alone, so the
    // number column from the click before is still selected.
    EXPECT_EQ(f.controller->selectedColumnIdentifiers()->allKeys(), QStringList {number});
}

// Hiding works as a toggle on the selected columns, which is possible only because they remain
// selected while hidden.
TEST_F(ColumnSet, HidingSelectedColumnsKeepsThemSelectedSoTheSameCommandShowsThemAgain)
{
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(ColumnOutline), 0)); });
    f.userEvent([&] { f.controller->addSelectedColumnAt(QPointF(xOf(QStringLiteral("_column_note")), 0)); });
    f.userEvent([&] { f.controller->hideSelectedColumn(); });
    EXPECT_EQ(shown(), QStringList {QStringLiteral("_column_front")});
    // Both hidden columns are still in the selection; the next call depends on it to know what to
    // show again.
    EXPECT_EQ(f.controller->selectedColumnIdentifiers()->count(), 2);
    f.userEvent([&] { f.controller->hideSelectedColumn(); });
    EXPECT_EQ(shown().size(), 3);
}

TEST_F(ColumnSet, CancelledValueTypeEditorChangesNothing)
{
    const QString id = addColumn(0);
    f.userEvent([&] { f.controller->setSelectedColumnAt(QPointF(xOf(id), 0)); });
    // Adding and selecting the column were both recorded; with those gone, canUndo() tells whether
    // the cancelled editor recorded anything.
    f.owner.undo.removeAllActions();
    // Prepares the answer for the next editor: an empty optional stands for Cancel.
    f.services.ruleAnswers = {std::nullopt};
    f.userEvent([&] { f.controller->configureSelectedColumn(); });
    EXPECT_FALSE(f.owner.undo.canUndo());
    ASSERT_EQ(f.services.rulesShown.size(), 1u);
    // The editor was opened once and started from the column's present type, so the lack of change
    // comes from the cancel and not from an editor that never opened.
    EXPECT_EQ(f.services.rulesShown[0]->stringForKey(QStringLiteral("value")), QStringLiteral("text"));
    EXPECT_EQ(fieldTypeForItem(f.root, id), QStringLiteral("text"));
}

} // namespace ziv::test

namespace ziv::test {

// Adding this type runs in steps: the column is added, the value type editor opens, and the title
// edit follows because the header is shown.
TEST_F(ColumnSet, PopUpColumnWithTheHeaderShownOpensTheValueTypeEditorThenTheTitleEdit)
{
    f.controller->setColumnHeaderShown(true);
    f.document->setAttribute(1, QStringLiteral("document.column_display_mode"));
    // The editor is cancelled here, and the column must still be there afterwards: cancelling ends
    // the editor, not the adding.
    f.services.ruleAnswers = {std::nullopt};
    const QString id = addColumn(4);
    ASSERT_FALSE(id.isNull());
    ASSERT_EQ(f.services.rulesShown.size(), 1u);
    EXPECT_EQ(f.services.rulesShown[0]->stringForKey(QStringLiteral("value")), QStringLiteral("button"));
    ASSERT_EQ(f.services.titleEdits.size(), 1u);
    // The editor and the title edit come after the adding, but the step to undo must still carry
    // the name of the adding.
    EXPECT_EQ(f.owner.undo.undoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Add Column")));
}

// Of the five identifiers only two count as user columns: "column_" in small letters followed by
// digits. A different start, other characters at the end or nothing after the underscore keeps a
// column out of the list.
TEST_F(ColumnSet, UserColumnsAreListedByTheirCharactersNotTheirNumbers)
{
    for (const char* id : {"column_9", "column_10", "Column_2x", "_column_other", "column_"})
        columns().addColumnWithIdentifier(QString::fromLatin1(id), 40, QStringLiteral("text"), true, false, QString(),
            QString(), Value());
    // Compared by characters, "1" comes before "9", so column_10 stands before column_9.
    EXPECT_EQ(f.controller->customColumnIdentifiers(), (QStringList {QStringLiteral("column_10"), QStringLiteral("column_9")}));
}

} // namespace ziv::test
