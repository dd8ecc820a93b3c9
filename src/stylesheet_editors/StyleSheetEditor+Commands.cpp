// The commands that change the rules of one field. Rule order is precedence order, so where a
// command puts a rule is part of its meaning.
#include "stylesheet_editors/StyleSheetEditor.h"

#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/Pasteboard.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/StylesheetKeys.h"
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"
#include "stylesheet_editors/StyleSheetPanel.h"

#include <QTreeWidget>

#include <algorithm>

namespace ziv {

namespace {

// Finds the rule by identity, since a duplicated rule has equal content and a comparison by value
// could pick the wrong one. Gives -1 for a null argument or a rule that is not in the array.
qsizetype indexOfRule(const Ref<Array>& rules, const Ref<Dictionary>& rule)
{
    if (!rules || !rule)
        return -1;
    for (qsizetype i = 0; i < rules->count(); ++i)
        if (rules->objectAtIndex(i).toObjectPointer() == rule.get())
            return i;
    return -1;
}

// The form in which changes are reported: an array of records, each with the rule and the name of
// its field. deleteRule builds the same records, one for each rule removed.
Ref<Array> oneRecord(const Ref<Dictionary>& rule, const QString& field)
{
    return Array::create({Value(Dictionary::create({{QStringLiteral("rule"), rule}, {QStringLiteral("field"), field}}))});
}

// The field's rule array, made when the field has none.
Ref<Array> rulesOfEntry(const Ref<Dictionary>& entry)
{
    Ref<Array> rules = entry->arrayForKey(EntryStylesheet);
    // The new array is stored in the entry before it is returned, so what the caller adds lands in
    // the style sheet. deleteRule removes the key again once the array is empty.
    if (!rules) {
        rules = Array::create();
        entry->setObject(rules, EntryStylesheet);
    }
    return rules;
}

} // namespace

// The last level a new rule covers when it starts at level 0: formats in the list apply to level 0
// alone, the others to levels 0 to 999.
int StyleSheetEditor::defaultLevelToForFormat(const QString& format)
{
    static const QStringList ownLevelOnly = {FormatColorLabel, FormatBookmark, FormatPageBreakBefore,
        FormatBackgroundColorDescendants, FormatBackgroundColorFamily, FormatBackgroundColorRow, FormatBorder,
        FormatBorderDescendants, FormatBorderFamily, FormatBorderRow, FormatStyleTag, FormatSortChildrenItem,
        FormatSortChildren};
    return ownLevelOnly.contains(format) ? 0 : 999;
}

void StyleSheetEditor::replaceSelectedRuleWithRule(const Ref<Dictionary>& rule)
{
    const int row = selectedRow();
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(row);
    const Ref<Dictionary> old = itemAtRow(row);
    if (!rule || !entry || !entry->containsKey(EntryStylesheet) || !entry->containsKey(EntryField))
        return;
    const Ref<Array> rules = entry->arrayForKey(EntryStylesheet);
    const qsizetype index = indexOfRule(rules, old);
    // A field row may be selected instead of a rule; its dictionary is not in the array, so
    // nothing is replaced.
    if (index < 0)
        return;
    rules->replaceObjectAtIndex(index, rule);
    // The list is reloaded first, because the row of the new dictionary can be found only once the
    // list holds it.
    reloadRuleList();
    selectRowOfRule(rule);
    reportChange(oneRecord(rule, entry->stringForKey(EntryField)));
}

// The tag is an index into formatsForKind for the field's type, the same list
// appendMenuForAddingRuleForFieldType numbers its items by. The new rule stays out of the field
// until the rule editor has returned it.
void StyleSheetEditor::addNewRule(int tag)
{
    const int row = selectedRow();
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(row);
    if (!entry)
        return;
    const Ref<Dictionary> selected = itemAtRow(row);
    const QStringList formats = formatsForKind(entry->stringForKey(EntryType));
    if (tag < 0 || tag >= formats.size())
        return;
    const QString format = formats[tag];
    const Ref<Dictionary> rule = defaultRuleWithTypeAndLevels(format, 0, defaultLevelToForFormat(format));
    const Ref<Dictionary> added = QUR_stylesheetRuleEditor::sharedInstance()->configureRule(rule);
    if (!added)
        return;
    endEditing();
    const Ref<Array> rules = rulesOfEntry(entry);
    // -1 means no place was found, and the rule goes to the end.
    qsizetype at = -1;
    if (isRuleRow(selected)) {
        // With a rule selected, the new one takes its place and pushes it down, whatever their
        // formats. With a field selected and rules of formats A, B, B, a new B goes to index 1,
        // ahead of both others.
        at = indexOfRule(rules, selected);
    } else {
        // Before the first rule of the same format and kind, so the new rule takes precedence.
        const bool attribute = added->boolForKey(RuleForAttribute);
        const QString addedFormat = added->stringForKey(RuleFormat);
        for (qsizetype i = 0; i < rules->count(); ++i) {
            const Ref<Dictionary> r = rules->objectAtIndex(i).toDictionary();
            if (r && r->stringForKey(RuleFormat) == addedFormat && r->boolForKey(RuleForAttribute) == attribute) {
                at = i;
                break;
            }
        }
    }
    if (at < 0)
        rules->addObject(added);
    else
        rules->insertObject(added, at);
    reloadRuleList();
    // The field is expanded before the selection, as the new rule may belong to a collapsed one.
    expandField(entry);
    selectRowOfRule(added);
    reportChange(oneRecord(added, entry->stringForKey(EntryField)));
}

void StyleSheetEditor::duplicateRule()
{
    const int row = selectedRow();
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(row);
    const Ref<Dictionary> rule = itemAtRow(row);
    if (!entry || !isRuleRow(rule))
        return;
    // A deep copy shares no nested value with the original, and as a separate object it can be
    // told apart by indexOfRule.
    const Ref<Dictionary> copy = Value(rule).deepCopy().toDictionary();
    endEditing();
    const Ref<Array> rules = rulesOfEntry(entry);
    const qsizetype index = indexOfRule(rules, rule);
    // The copy goes right after the original, which therefore keeps precedence over it.
    if (index < 0 || index + 1 >= rules->count())
        rules->addObject(copy);
    else
        rules->insertObject(copy, index + 1);
    reloadRuleList();
    expandField(entry);
    selectRowOfRule(copy);
    reportChange(oneRecord(copy, entry->stringForKey(EntryField)));
}

void StyleSheetEditor::editRule()
{
    const int row = selectedRow();
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(row);
    const Ref<Dictionary> rule = itemAtRow(row);
    if (!entry || !entry->containsKey(EntryStylesheet) || !isRuleRow(rule))
        return;
    if (entry->stringForKey(EntryField) == QLatin1String("_column_tag") && rule->stringForKey(RuleFormat) == FormatFieldType) {
        // The named-style column's type rule: the named styles are what the user means to edit.
        StyleSheetPanel* panel = StyleSheetPanel::sharedInstance();
        if (!panel->isVisible()) {
            Responder* delegate = ActionDispatcher::sharedDispatcher().applicationDelegate();
            // The application's delegate gets the first chance to open the panel; it is shown
            // directly only when there is no delegate or the delegate doesn't handle the action.
            if (!delegate || !delegate->performAction(QStringLiteral("editStylesheet:"), this))
                panel->show();
        }
        panel->showNamedStyles();
        return;
    }
    const Ref<Dictionary> edited = QUR_stylesheetRuleEditor::sharedInstance()->configureRule(rule);
    if (!edited)
        return;
    endEditing();
    const Ref<Array> rules = entry->arrayForKey(EntryStylesheet);
    // Looked up after the rule editor has returned: if the rule is no longer in the array, the
    // edit is dropped.
    const qsizetype index = indexOfRule(rules, rule);
    if (index < 0)
        return;
    rules->replaceObjectAtIndex(index, edited);
    reloadRuleList();
    selectRowOfRule(edited);
    reportChange(oneRecord(edited, entry->stringForKey(EntryField)));
}

void StyleSheetEditor::deleteRule()
{
    endEditing();
    Ref<Array> removed = Array::create();
    std::vector<int> rows = selectedRows();
    // From the last row to the first, so that a removal does not shift the rows still to be
    // handled. Field rows in the selection are skipped.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const Ref<Dictionary> rule = itemAtRow(*it);
        if (!isRuleRow(rule))
            continue;
        const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(*it);
        const Ref<Array> rules = entry ? entry->arrayForKey(EntryStylesheet) : nullptr;
        if (!rules || rules->isEmpty())
            continue;
        const qsizetype index = indexOfRule(rules, rule);
        if (index < 0)
            continue;
        if (entry->containsKey(EntryField))
            removed->addObject(Dictionary::create({{QStringLiteral("rule"), rule}, {QStringLiteral("field"), entry->stringForKey(EntryField)}}));
        rules->removeObjectAtIndex(index);
        // A field without rules has no array at all, the state rulesOfEntry starts from.
        if (rules->isEmpty())
            entry->removeObjectForKey(EntryStylesheet);
    }
    reloadRuleList();
    // The old row numbers would now point at other rules, so the selection is cleared.
    selectRows({});
    reportDelete(removed);
    redrawChart();
}

// Extends the selection to all rules of one field, that of the first selected row; rows selected
// in other fields stay selected.
void StyleSheetEditor::selectAll()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !isRuleRow(itemAtRow(rows.front())))
        return;
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(rows.front());
    std::vector<int> all = rows;
    if (const Ref<Array> rules = entry->arrayForKey(EntryStylesheet))
        for (const Value& value : *rules) {
            const int row = rowForItem(value.toDictionary());
            if (row >= 0 && std::find(all.begin(), all.end(), row) == all.end())
                all.push_back(row);
        }
    std::sort(all.begin(), all.end());
    selectRows(all);
}

void StyleSheetEditor::cut()
{
    copy();
    deleteRule();
}

void StyleSheetEditor::undo()
{
    // A pending edit is ended before canUndo is asked, so that the answer takes it into account.
    endEditing();
    if (_target && _target->canUndo())
        _target->undo();
}

void StyleSheetEditor::redo()
{
    endEditing();
    if (_target && _target->canRedo())
        _target->redo();
}

// The order of the tests matters: separators are off in any case, and without a target so is
// everything else. Copy needs every selected row to be a rule, while delete and cut need only one,
// as deleteRule passes over the others.
std::optional<bool> StyleSheetEditor::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    if (action.isEmpty() || action == QLatin1String("dummy2:"))
        return false;
    if (!_target)
        return false;
    const std::vector<int> rows = selectedRows();
    if (action == QLatin1String("undo:"))
        return _target->canUndo();
    if (action == QLatin1String("redo:"))
        return _target->canRedo();
    if (action == QLatin1String("copy:")) {
        if (rows.empty())
            return false;
        for (int row : rows)
            if (!isRuleRow(itemAtRow(row)))
                return false;
        return true;
    }
    if (action == QLatin1String("delete:") || action == QLatin1String("cut:")) {
        for (int row : rows)
            if (isRuleRow(itemAtRow(row)))
                return true;
        return false;
    }
    if (action == QLatin1String("paste:"))
        return !rows.empty() && pasteboard()->availableType(StyleSheetRulePBoardType);
    if (action == QLatin1String("selectAll:")) {
        if (rows.empty() || !isRuleRow(itemAtRow(rows.front())))
            return false;
        const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(rows.front());
        const Ref<Array> rules = entry ? entry->arrayForKey(EntryStylesheet) : nullptr;
        // Off once as many rows are selected as the field has rules, since there is nothing left
        // to add.
        return rules && qsizetype(rows.size()) < rules->count();
    }
    if (action == QLatin1String("pasteStyleSheetsFromLibrary:") || action == QLatin1String("saveStyleSheetsToLibrary:")
        || action == QLatin1String("dummy1:"))
        return true;
    return respondsToAction(action);
}

} // namespace ziv
