// Clicks in the fields of an item: what each press runs and under which undo name, "bool"
// toggles, value pop-ups, links of locked items, the cursor, and where pickers open.
#include "cell_test_support.h"

#include "support/qt_printers.h"
#include "views/outline/OutlineCellController.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Records what the cell asks for, one line per command.
class FakeController : public OutlineCellController {
public:
    void resetCurrentFindTarget() override { }
    // The forced flag becomes a suffix of the log line, so a test can tell a plain activation,
    // "edit column_1", from one that insists on text editing, "edit column_1 forced".
    void changeActiveTextTo(OutlineItem*, const QString& field, bool force) override
    {
        log << QStringLiteral("edit %1%2").arg(field, force ? QStringLiteral(" forced") : QString());
    }
    void reactivatePreviousEditingText() override { }
    QRectF fieldEditorFrame() const override { return editorFrame; }
    // Ten points make one character and the cast drops the fraction, so x = 60 gives index 6.
    // Nothing is limited here: the fake's text has 5 characters, and bringing 6 down to 5 is left
    // to the cell, which the dispatch test relies on.
    int fieldEditorIndexAtPoint(QPointF point) const override { return int(point.x() / 10); }
    int fieldEditorTextLength() const override { return 5; }
    void setFieldEditorSelection(Range range) override
    {
        log << QStringLiteral("select %1 %2").arg(range.location).arg(range.length);
    }
    // In screen coordinates, unlike editorFrame. Together with the panel size and the screen below
    // it fixes where a picker must appear: x stays 100 and y is 300 - 150 - 8 = 142.
    QRectF fieldEditorScreenRect() const override { return QRectF(100, 300, 200, 20); }
    QRectF screenFrame() const override { return QRectF(0, 0, 1000, 800); }
    QSizeF pickerSize(PickerKind) const override { return QSizeF(180, 150); }
    void showPicker(PickerKind kind, const QString& value, QPointF at) override
    {
        log << QStringLiteral("picker %1 '%2' at %3,%4")
                   .arg(kind == PickerKind::Date ? QStringLiteral("date") : QStringLiteral("duration"), value)
                   .arg(at.x())
                   .arg(at.y());
    }
    // Applies each record to the item besides logging it, because the cell works out the next
    // toggle from the stored value. Without the write, a second press on a "true" field would ask
    // for "false" again.
    void setCellObjectWithPointersAndObjects(const Ref<Array>& records) override
    {
        for (const Value& record : *records) {
            Ref<Dictionary> d = record.toDictionary();
            const QString field = d->stringForKey(PointerField);
            Ref<Dictionary> object = d->dictionaryForKey(QStringLiteral("object"));
            log << QStringLiteral("set %1 %2")
                       .arg(field, object->objectForKey(KeyValue).as<AttributedString>()->string());
            // The pointer is null until Clicking has created its item; a record that arrives
            // without one is only logged.
            if (item)
                item->setObject(object->objectForKey(KeyValue), KeyValue, field);
        }
    }
    // Logs how many items would be changed, not which, and changes none of them, so the clicked
    // item keeps its value from one click of a test to the next.
    void setTag(const Value& value, const std::vector<OutlineItem*>& items, const QString& field) override
    {
        log << QStringLiteral("tag %1 '%2' on %3").arg(field, value.toString()).arg(items.size());
    }
    std::vector<OutlineItem*> selectedItems() const override { return selected; }
    Ref<Array> documentTags() const override { return tags; }
    bool isFieldSelected(const QString&, OutlineItem*) const override { return fieldSelected; }
    QRectF rectForField(const QString&, OutlineItem*) const override { return fieldRect; }
    // Keeps a copy of the entries before answering, so a test can inspect the menu after the click
    // has returned. The answer is the tag of an entry: 0 and up for the listed values, -1 for the
    // entry that clears, and an empty optional when the menu closes without a choice.
    std::optional<int> popUpFieldMenu(const QList<FieldMenuEntry>& entries) override
    {
        menu = entries;
        log << QStringLiteral("menu");
        return choice;
    }
    void setActionName(const QString& key) override { log << QStringLiteral("undo %1").arg(key); }
    void redisplayAfterClick() override { }
    void followLink(const Value& link, qsizetype index) override
    {
        // Both values go into one call of arg, which fills the places in a single pass. Chained
        // calls would search the inserted link again, and a link such as
        // "https%3A%2F%2Fexample.org" holds %2 and %3, which would be taken for places to fill.
        log << QStringLiteral("link %1 at %2").arg(link.toString(), QString::number(index));
    }

    QStringList log;
    // Begins at x = 40 while column() puts its column at 100, so a press at x = 0 of a field falls
    // 100 - 40 = 60 points into the editor.
    QRectF editorFrame {40, 0, 200, 20};
    OutlineItem* item = nullptr;
    std::vector<OutlineItem*> selected;
    Ref<Array> tags = Array::create();
    bool fieldSelected = false;
    QRectF fieldRect {100, 0, 80, 20};
    QList<FieldMenuEntry> menu;
    // Empty unless a test sets it: the menu then closes without a choice and the press logs just
    // "menu".
    std::optional<int> choice;
};

const QString Column = QStringLiteral("column_1");

// Builds a stylesheet in which one field has the given type. The optional properties go inside the
// type's own rule, beside its value; that is where the list of a pop-up comes from.
Ref<Dictionary> typedSheet(
    const QString& field, const QString& type, const Ref<Dictionary>& properties = nullptr)
{
    auto cache = compiledStylesheet();
    auto rule = Dictionary::create({{KeyValue, type}});
    if (properties)
        rule->setObject(properties, QStringLiteral("properties"));
    // The entry is stored whole under the field, so it has to bring a font along with the type.
    cache->setObject(Dictionary::create({{QStringLiteral("field-type"), rule},
                         {QStringLiteral("font"), Dictionary::create({{KeyValue, fontAttributes()}})}}),
        field);
    return cache;
}

// Describes the clicked column as the cell receives it. The location of 100 is what turns a
// position within the field into one in the editor; the width of 80 centres the bool square.
Ref<Dictionary> column(bool editable = true, const QString& identifier = Column)
{
    return Dictionary::create(
        {{QStringLiteral("identifier"), identifier}, {QStringLiteral("location"), 100.0},
            {QStringLiteral("width"), 80.0}, {QStringLiteral("editable"), editable}});
}

// One item wired to a fake controller. The controller is declared before the tree, so it is built
// first and destroyed last, and the pointer the tree's host keeps to it stays valid for the whole
// life of the tree.
struct Clicking {
    explicit Clicking(const QString& field, const QString& type, const Ref<Dictionary>& properties = nullptr)
    {
        tree.host.commands = &controller;
        item = tree.child("root", "a", typedSheet(field, type, properties));
        controller.item = item;
        // Gives the row its frames before the first click. A test that replaces the text
        // afterwards and needs the text frame lays the tree out again.
        tree.layout(300);
    }
    // Presses once and returns only what that press logged, since the log is emptied first. The
    // position is relative to the field, not to the outline; the column's location is added later.
    QStringList click(const QString& field, QPointF at, Qt::KeyboardModifiers modifiers = {},
        const Ref<Dictionary>& columnDict = column())
    {
        controller.log.clear();
        item->outlineCell()->clickField(field, at, columnDict, modifiers);
        return controller.log;
    }
    FakeController controller;
    CellTree tree;
    OutlineCellItem* item = nullptr;
};

} // namespace

TEST(OutlineCellClicks, PressesDispatchByTypeAndModifiers)
{
    const Qt::KeyboardModifiers option = Qt::AltModifier;
    // Each row gives the whole expected log, so an extra or misplaced command fails as well as a
    // missing one. In the picker rows the selection is "0 8", the full length of "3/5/2024" and
    // not the fake's text length of 5, and the picker takes the place of the undo name. An unknown
    // type expects an empty log: the press does nothing.
    struct Case {
        const char* name;
        QString field, type;
        Qt::KeyboardModifiers modifiers;
        bool editable;
        QStringList expected;
    } cases[] = {
        {"text", FieldText, QStringLiteral("text"), {}, true,
            {QStringLiteral("edit _field_text"), QStringLiteral("select 5 0"),
                QStringLiteral("undo Edit Field")}},
        {"option-click on text forces editing", FieldText, QStringLiteral("text"), option, true,
            {QStringLiteral("edit _field_text forced"), QStringLiteral("select 5 0"),
                QStringLiteral("undo Edit Field")}},
        {"number", Column, QStringLiteral("number"), {}, true,
            {QStringLiteral("edit column_1"), QStringLiteral("select 0 0"),
                QStringLiteral("undo Edit Field")}},
        {"option-click on a date of an editable column", Column, QStringLiteral("date"), option, true,
            {QStringLiteral("edit column_1"), QStringLiteral("select 0 8"),
                QStringLiteral("picker date '3/5/2024' at 100,142")}},
        {"option-click on a date of a fixed column only activates", Column, QStringLiteral("date"), option,
            false,
            {QStringLiteral("edit column_1"), QStringLiteral("select 0 0"),
                QStringLiteral("undo Edit Field")}},
        {"option-click on a duration", Column, QStringLiteral("duration"), option, true,
            {QStringLiteral("edit column_1"), QStringLiteral("select 0 8"),
                QStringLiteral("picker duration '3/5/2024' at 100,142")}},
        {"a pop-up value", Column, QStringLiteral("button"), {}, true, {QStringLiteral("menu")}},
        {"option-click edits a pop-up value as text", Column, QStringLiteral("button"), option, true,
            {QStringLiteral("edit column_1 forced"), QStringLiteral("select 0 0"),
                QStringLiteral("undo Edit Field")}},
        {"named styles", ColumnTag, QStringLiteral("text"), {}, true, {QStringLiteral("menu")}},
        {"an unknown type", Column, QStringLiteral("picture"), {}, true, {}},
    };
    for (const Case& c : cases) {
        // A new fixture for each row, so that no editor, menu or item state is carried into the
        // next case.
        Clicking clicking(c.field, c.type);
        clicking.item->setObject(text(QStringLiteral("3/5/2024")), KeyValue, c.field);
        // The click lands 60 points into the editor: index 6 by the fake, limited to its 5 characters.
        EXPECT_EQ(clicking.click(c.field, QPointF(0, 0), c.modifiers,
                      column(c.editable, c.field == FieldText ? ColumnOutline : Column)),
            c.expected)
            << c.name;
    }
}

TEST(OutlineCellClicks, BoolSquareTogglesWithUndoNamesAndLeavesOtherClicksAlone)
{
    Clicking clicking(Column, QStringLiteral("bool"));
    clicking.item->setObject(text(QStringLiteral("true")), KeyValue, Column);
    const QRectF square = clicking.item->outlineCell()->boolSquare(Column, column());
    // The square is centred in the 80 points of the column: (80 - 24) / 2 = 28. It reaches from -4
    // to 20 vertically, so its centre is (40, 8), the point pressed below.
    EXPECT_EQ(square, QRectF(28, -4, 24, 24));
    const QPointF inside = square.center();
    EXPECT_EQ(clicking.click(Column, inside),
        QStringList({QStringLiteral("set column_1 false"), QStringLiteral("undo Uncheck")}));
    // The same press now checks again, because the fake stored "false" after the first one. The
    // undo name follows the new state, not the old one.
    EXPECT_EQ(clicking.click(Column, inside),
        QStringList({QStringLiteral("set column_1 true"), QStringLiteral("undo Check")}));

    // Just outside the square: the field is activated and nothing changes (no modification date).
    const Value modified = clicking.item->objectForKey(KeyValue, ColumnModificationDate);
    // The square ends at x = 28 + 24 = 52, so this press at 53 is the nearest whole point that
    // must miss it.
    EXPECT_EQ(clicking.click(Column, QPointF(square.right() + 1, inside.y())),
        QStringList({QStringLiteral("edit column_1")}));
    EXPECT_EQ(clicking.item->objectForKey(KeyValue, ColumnModificationDate), modified);

    // Locked: neither the item's lock nor the document's lets a click toggle.
    clicking.item->setBool(true, KeyLock, FieldItem);
    EXPECT_TRUE(clicking.click(Column, inside).isEmpty());
    // The item is unlocked again before the document is locked; otherwise the item's own lock
    // would hide whether the document's has an effect.
    clicking.item->setBool(false, KeyLock, FieldItem);
    clicking.tree.host.attributes->setBool(true, QStringLiteral("document.is_locked"));
    EXPECT_TRUE(clicking.click(Column, inside).isEmpty());
}

TEST(OutlineCellClicks, PopUpValuesMarkTheCurrentOnesAndSpareLockedItems)
{
    const Ref<Dictionary> properties = Dictionary::create({{QStringLiteral("list"),
        Array::create(
            {Value(QStringLiteral("red")), Value(QStringLiteral("green")), Value(QStringLiteral("blue"))})}});
    Clicking clicking(Column, QStringLiteral("button"), properties);
    // A pop-up field can hold several values, one to a line; here the first and the last of the
    // list.
    clicking.item->setObject(text(QStringLiteral("red\nblue")), KeyValue, Column);
    // Tags count the listed values from 0, so 1 stands for "green". No items are selected yet, and
    // the expected count of 1 is the clicked item alone.
    clicking.controller.choice = 1;
    EXPECT_EQ(clicking.click(Column, {5, 5}),
        QStringList({QStringLiteral("menu"), QStringLiteral("tag column_1 'green' on 1")}));
    const QList<FieldMenuEntry>& menu = clicking.controller.menu;
    // Five entries: the one that clears, a separator and the three colours. This has to stop the
    // test on failure, because the lines below index into the list.
    ASSERT_EQ(menu.size(), 5);
    EXPECT_EQ(menu[0].tag, -1);
    EXPECT_FALSE(menu[0].checked);
    EXPECT_TRUE(menu[1].separator);
    EXPECT_TRUE(menu[2].checked && !menu[3].checked && menu[4].checked)
        << "both lines of the value are marked";

    // The choice goes to the selected items and the clicked one, locked items left out.
    std::vector<OutlineCellItem*> others {
        clicking.tree.child("root", "b"), clicking.tree.child("root", "c"), clicking.tree.child("root", "d")};
    // Assigned one by one because a vector of OutlineCellItem pointers does not convert to a
    // vector of OutlineItem pointers. The clicked item is not among them, so the count is 3 + 1 =
    // 4, and 3 once "c" is locked.
    clicking.controller.selected = {others[0], others[1], others[2]};
    EXPECT_EQ(clicking.click(Column, {5, 5}).last(), QStringLiteral("tag column_1 'green' on 4"));
    others[1]->setBool(true, KeyLock, FieldItem);
    EXPECT_EQ(clicking.click(Column, {5, 5}).last(), QStringLiteral("tag column_1 'green' on 3"));
    clicking.controller.choice = -1;
    EXPECT_EQ(clicking.click(Column, {5, 5}).last(), QStringLiteral("tag column_1 '' on 3")) << "None clears";

    // Closed without a choice (Escape, a click outside): nothing is set, and the next click is the
    // user's own again; the row once took it for the gesture that closed the menu and dropped it.
    clicking.controller.choice.reset();
    EXPECT_EQ(clicking.click(Column, {5, 5}), QStringList {QStringLiteral("menu")});
    // Checked between two clicks on purpose: a popup still marked as open would make the row
    // swallow the second press.
    EXPECT_FALSE(clicking.item->outlineCell()->isPopupOpen());
    EXPECT_EQ(clicking.click(Column, {5, 5}), QStringList {QStringLiteral("menu")});

    // A locked item opens no menu.
    clicking.item->setBool(true, KeyLock, FieldItem);
    EXPECT_TRUE(clicking.click(Column, {5, 5}).isEmpty());
}

// The link goes to the one follower as it is stored: a relative path decided here, away from the
// document's folder, was lost.
TEST(OutlineCellClicks, LinksOfLockedItemsGoToTheFollowerAsStored)
{
    // Web, mail, file, absolute, relative, percent-encoded and script links all have to reach the
    // follower letter for letter. The cell neither resolves, decodes nor filters them.
    const char* const links[] = {
        "https://example.org/a",
        "mailto:someone@example.org",
        "file:///home/me/notes.ziv2",
        "/home/me/run.sh",
        "notes/x.txt",
        "https%3A%2F%2Fexample.org",
        "javascript:alert(1)",
    };
    for (const char* link : links) {
        Clicking clicking(FieldText, QStringLiteral("text"));
        Ref<AttributedString> linked = text(QStringLiteral("WWWWWWWWWW"));
        linked->addAttribute(LinkAttributeName, Value(QString::fromLatin1(link)), {0, 10});
        clicking.item->setObject(linked, KeyValue, FieldText);
        clicking.item->setBool(true, KeyLock, FieldItem);
        // The text was replaced after the fixture's layout, so the frame read next must come from
        // a new one.
        clicking.tree.layout(300);
        const QRectF frame = clicking.item->outlineCell()->textFrame();
        const QStringList log
            = clicking.click(FieldText, frame.topLeft() + QPointF(20, 5), {}, column(true, ColumnOutline));
        // Three entries are needed before the log can be indexed; a failure here ends the whole
        // test, not only this link.
        ASSERT_EQ(log.size(), 3) << link;
        EXPECT_EQ(log[0], QStringLiteral("edit _field_text")) << link;
        // Only the start is compared, because the character index after "at" depends on the width
        // of the font's letters.
        EXPECT_TRUE(log[1].startsWith(QStringLiteral("link ") + QString::fromLatin1(link) + QStringLiteral(" at ")))
            << log[1].toStdString();
        EXPECT_EQ(log[2], QStringLiteral("undo Edit Field"));
    }

    // Text without a link under the click follows nothing.
    Clicking clicking(FieldText, QStringLiteral("text"));
    clicking.item->setObject(text(QStringLiteral("WWWWWWWWWW")), KeyValue, FieldText);
    clicking.item->setBool(true, KeyLock, FieldItem);
    clicking.tree.layout(300);
    const QRectF frame = clicking.item->outlineCell()->textFrame();
    // A locked item gets no "select" line, in contrast to the editable text of the dispatch test;
    // the undo name is still set.
    EXPECT_EQ(clicking.click(FieldText, frame.topLeft() + QPointF(20, 5), {}, column(true, ColumnOutline)),
        (QStringList {QStringLiteral("edit _field_text"), QStringLiteral("undo Edit Field")}));
}

TEST(OutlineCellClicks, CursorOverFields)
{
    // The "command" rows use Qt::ControlModifier, which Qt maps to the Command key on macOS. For
    // the bool type the square covers x from 28 to 52 in a column of 80, so 40 is inside it and 75
    // beside it.
    struct Case {
        const char* name;
        QString type;
        QPointF at;
        Qt::KeyboardModifiers modifiers;
        bool locked, selected;
        CellCursor cursor;
    } cases[] = {
        {"text", QStringLiteral("text"), {30, 8}, {}, false, false, CellCursor::IBeam},
        {"command selects", QStringLiteral("text"), {30, 8}, Qt::ControlModifier, false, false,
            CellCursor::Select},
        {"command over a selected field deselects", QStringLiteral("text"), {30, 8}, Qt::ControlModifier,
            false, true, CellCursor::Deselect},
        {"locked text selects", QStringLiteral("text"), {30, 8}, {}, true, false, CellCursor::Select},
        {"pop-up", QStringLiteral("button"), {30, 8}, {}, false, false, CellCursor::Popup},
        {"bool square", QStringLiteral("bool"), {40, 8}, {}, false, false, CellCursor::PointingHand},
        {"beside the bool square", QStringLiteral("bool"), {75, 8}, {}, false, false, CellCursor::Rev},
    };
    Columns columns;
    columns.addColumnWithIdentifier(
        Column, 80, QStringLiteral("text"), true, true, QString(), QString(), Value(QStringLiteral("C")));
    columns.columnsDictionary()->dictionaryForKey(Column)->setDouble(100, QStringLiteral("location"));
    for (const Case& c : cases) {
        Clicking clicking(Column, c.type);
        // The columns are declared outside the loop and so outlive each fixture that points at
        // them.
        clicking.tree.host.columns = &columns;
        clicking.item->setBool(c.locked, KeyLock, FieldItem);
        clicking.controller.fieldSelected = c.selected;
        EXPECT_EQ(clicking.item->outlineCell()->mouseCursorForField(Column, c.at, c.modifiers), c.cursor)
            << c.name;
    }
}

TEST(OutlineCellClicks, PickersOpenAboveTheEditorInsideTheScreen)
{
    const QRectF screen(0, 0, 1000, 800);
    const QSizeF panel(180, 150);
    // The panel sits 8 points above the editor: 300 - 150 - 8 = 142. With the editor at 60 that
    // would be -98, off the screen, so it opens at the lower edge, 60 + 20 = 80, without a gap. At
    // the right it keeps 32 points from the screen's edge: 1000 - 180 - 32 = 788.
    struct Case {
        const char* name;
        QRectF editor;
        QPointF origin;
    } cases[] = {
        {"room above", QRectF(100, 300, 200, 20), {100, 142}},
        {"near the top it opens below", QRectF(100, 60, 200, 20), {100, 80}},
        {"near the right edge it is pulled in", QRectF(900, 300, 200, 20), {1000 - 180 - 32, 142}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickerOrigin(c.editor, panel, screen), c.origin) << c.name;
}
