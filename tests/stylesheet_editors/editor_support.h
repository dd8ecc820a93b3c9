// Fixtures of the stylesheet editor tests: small stylesheet sets, an editor over one with its
// reports recorded, and helpers that reach the rule list's rows and buttons as a user would.
#pragma once

#include "controller/StyleExtrasServices.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/Pasteboard.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"
#include "stylesheet/StyleSheetManager.h"
#include "stylesheet_editors/StyleSheetEditor.h"

#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ziv::test {

// Writes the keys as plain strings, in the form stylesheets store them. The levels come before the
// value here.
inline Ref<Dictionary> rule(const QString& format, int from, int to, const Value& value = Value(), bool attribute = false)
{
    Ref<Dictionary> r = Dictionary::create(
        {{QStringLiteral("format"), format}, {QStringLiteral("level from"), from}, {QStringLiteral("level to"), to}});
    // A nil value leaves the key out altogether, so a rule without a value can be told from one
    // that has it. The attribute flag is likewise present only when set.
    if (!value.isNil())
        r->setObject(value, QStringLiteral("value"));
    if (attribute)
        r->setBool(true, QStringLiteral("rule for attribute"));
    return r;
}

// The name falls back to the id. A field without rules gets no "stylesheet" key, so rulesOf
// returns null for it and not an empty array.
inline Ref<Dictionary> field(const QString& id, const QString& type, std::initializer_list<Ref<Dictionary>> rules,
    const QString& name = QString())
{
    Ref<Dictionary> entry = Dictionary::create({{QStringLiteral("field"), id}, {QStringLiteral("type"), type}});
    entry->setObject(name.isEmpty() ? id : name, QStringLiteral("name"));
    if (rules.size() > 0) {
        Ref<Array> array = Array::create();
        for (const Ref<Dictionary>& r : rules)
            array->addObject(r);
        entry->setObject(array, QStringLiteral("stylesheet"));
    }
    return entry;
}

// Entries are keyed by their own "field" string, so of two entries with the same id only the later
// one remains.
inline Ref<Dictionary> setOf(std::initializer_list<Ref<Dictionary>> entries)
{
    Ref<Dictionary> set = Dictionary::create();
    for (const Ref<Dictionary>& entry : entries)
        set->setObject(entry, entry->stringForKey(QStringLiteral("field")));
    return set;
}

// Null stands for both a field that is not in the set and one that has no rules.
inline Ref<Array> rulesOf(const Ref<Dictionary>& set, const QString& id)
{
    const Ref<Dictionary> entry = set->dictionaryForKey(id);
    return entry ? entry->arrayForKey(QStringLiteral("stylesheet")) : nullptr;
}

// The rules of a field by identity, for comparisons of order.
inline std::vector<const void*> identities(const Ref<Array>& rules)
{
    // The pointers keep nothing alive, so compare them only while the rules still exist. A rule
    // that was moved keeps its pointer, whereas an equal copy has another; null rules give an
    // empty list.
    std::vector<const void*> result;
    if (!rules)
        return result;
    for (const Value& value : *rules)
        result.push_back(value.toObjectPointer());
    return result;
}

// The editor asks this owner about undo, and undo() only counts the calls. The two report lists
// are filled by the actions that EditorFixture installs.
struct RecordingOwner : StyleSheetEditorTarget {
    std::vector<Ref<Dictionary>> partialReports;
    std::vector<Ref<Dictionary>> wholeReports;
    int undos = 0;
    bool undoable = false;
    bool canUndo() const override { return undoable; }
    void undo() override { ++undos; }
};

// Stands in for the library and the file dialogs. Saving only appends to the vectors and does not
// add to the list, so a test sets the list and the chosen file itself before the editor asks for
// them.
class FakeLibrary : public StyleExtrasServices {
public:
    Ref<Array> list = Array::create();
    std::vector<Ref<Dictionary>> saved;
    std::vector<Ref<Dictionary>> savedToFile;
    QString chosenFile;
    Ref<Array> styleSheetLibraryList() const override { return list; }
    void saveToLibrary(const Ref<Dictionary>& object, const QString&, const QString&, const QString&) override
    {
        saved.push_back(object);
    }
    void saveToFile(const Ref<Dictionary>& object, const QString&, const QString&, const QString&) override
    {
        savedToFile.push_back(object);
    }
    QString chooseFileWithExtensions(const QStringList&) override { return chosenFile; }
};

// The tag of a format in the add menus of a kind of field.
inline int indexOfFormat(const QString& kind, const QString& format)
{
    // The tag is the format's position in the list for that kind, which must exist. A format that
    // is not in it gives -1.
    const Ref<Array> formats = availableFormatsForFields()->arrayForKey(kind);
    for (int i = 0; i < formats->count(); ++i)
        if (formats->objectAtIndex(i).toString() == format)
            return i;
    return -1;
}

// The rule list's row as the user sees it (fields, then the rules of expanded fields).
inline QTreeWidgetItem* ruleListItem(const StyleSheetEditor& editor, int row)
{
    // Counts rows from the top, where a collapsed field takes one row and an expanded one also a
    // row for each rule. With two rules in an expanded first field, the second field is row 3;
    // collapsed, it is row 1. A row past the end gives null.
    int index = 0;
    QTreeWidget* list = editor.ruleList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* f = list->topLevelItem(i);
        if (index++ == row)
            return f;
        if (f->isExpanded())
            for (int j = 0; j < f->childCount(); ++j)
                if (index++ == row)
                    return f->child(j);
    }
    return nullptr;
}

// An editor over a set, reporting to a recording owner; the rule editor answered by `answer`.
struct EditorFixture {
    std::unique_ptr<StyleSheetEditor> editor = std::make_unique<StyleSheetEditor>();
    RecordingOwner owner;
    MemoryPasteboard pasteboard;
    FakeLibrary library;
    Ref<Dictionary> set;
    std::vector<Ref<Dictionary>> ruleEditorCalls;

    // Pass false for partial to leave the editor without an action for partial changes. The
    // actions capture this fixture, so it has to stay where it was built.
    explicit EditorFixture(const Ref<Dictionary>& stylesheets, bool partial = true)
        : set(stylesheets)
    {
        editor->setPasteboard(&pasteboard);
        editor->setLibraryServices(&library);
        editor->setTarget(&owner);
        editor->setAction([this](const Ref<Dictionary>& s) { owner.wholeReports.push_back(s); });
        if (partial)
            editor->setActionForPartialChange([this](const Ref<Dictionary>& r) { owner.partialReports.push_back(r); });
        editor->initPanelWithStylesheets(set);
        editor->resize(600, 400);
        // The list needs a size and a visible window, because the clicks below are aimed at the
        // rectangles of its rows.
        editor->show();
        // By default the rule editor answers with an unchanged copy, as if the user had confirmed
        // at once. Tests replace this to cancel or edit.
        answerRuleEditorWith([](const Ref<Dictionary>& r) { return r->mutableCopy(); });
    }
    // Both handlers belong to the classes and outlive the fixture. The answer captures this, so
    // leaving it installed would let the next test call into a destroyed object.
    ~EditorFixture()
    {
        QUR_stylesheetRuleEditor::setAnswerForTesting(nullptr);
        StyleSheetEditor::popUpHandlerForTesting() = nullptr;
    }
    // Each rule is recorded before it is answered, so a test can also see calls whose answer is
    // null. The answer is captured by value because it runs long after this function has returned.
    void answerRuleEditorWith(std::function<Ref<Dictionary>(const Ref<Dictionary>&)> answer)
    {
        QUR_stylesheetRuleEditor::setAnswerForTesting([this, answer](const Ref<Dictionary>& r) {
            ruleEditorCalls.push_back(r);
            return answer(r);
        });
    }

    QTreeWidgetItem* treeItem(int row) const { return ruleListItem(*editor, row); }
    // A click on the row's text, with the modifiers given.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on. The row's
        // rectangle is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list.
        QTreeWidget* list = editor->ruleList();
        QTreeWidgetItem* item = treeItem(row);
        ASSERT_TRUE(item);
        const QRect rect = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, QPoint(rect.left() + 40, rect.center().y()));
    }
    QPushButton* button(int row, int column) const
    {
        return qobject_cast<QPushButton*>(editor->ruleList()->itemWidget(treeItem(row), column));
    }
    // Clicks the row's add button and chooses the menu item with that action and tag.
    void chooseFromAddButton(int row, const QString& action, int tag)
    {
        // The handler must be in place before the click, which opens the menu. Action and tag must
        // both match, since a tag is only a position and may occur under several actions.
        StyleSheetEditor::popUpHandlerForTesting() = [action, tag](QMenu* menu) {
            for (QAction* item : menu->actions())
                if (menuItemAction(item) == action && menuItemTag(item) == tag) {
                    item->trigger();
                    return;
                }
            ADD_FAILURE() << "no item " << action.toStdString() << " " << tag;
        };
        QPushButton* add = button(row, 3);
        ASSERT_TRUE(add);
        QTest::mouseClick(add, Qt::LeftButton);
        // Cleared again so that a later click on another button does not choose this item.
        StyleSheetEditor::popUpHandlerForTesting() = nullptr;
    }
    // Chooses an item of the value pop-up of a rule row by its title.
    void chooseValue(int row, const QString& title)
    {
        // The click selects the row first, so that the chosen value goes to its rule. The row must
        // be a rule's, because the menu is found by the rule's format.
        clickRow(row);
        QMenu* menu = editor->dataCellForType(editor->itemAtRow(row)->stringForKey(QStringLiteral("format")));
        ASSERT_TRUE(menu);
        for (QAction* item : menu->actions())
            if (menuItemTitle(item) == title) {
                item->trigger();
                return;
            }
        ADD_FAILURE() << "no value " << title.toStdString();
    }
};

} // namespace ziv::test
