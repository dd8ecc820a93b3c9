// After a command the changed rows are labelled again; a row whose labelling left its label as
// it was is not read a second time, a row without children is labelled without a walk,
// siblings put in another order are laid out again only where their labels follow the order, and
// an undo or redo does not have the queued jobs test again the items whose filtered flag alone it
// gave back. A window on that route and one on the plain route must end every command, undo and
// redo with the same labels, numbers, frames, rows shown and list of items to save.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "controller/RecordRestoring.h"
#include "controller/ReorderLayout.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "stylesheet/FilterKeys.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace ziv::test {
namespace {

// What a save, the layout and readers see of one item's label.
struct RowLabel {
    QString label;
    QString title;
    int number = 0;
    bool hasCell = false;
    double width = 0, height = 0;
    float widest = 0;
    bool operator==(const RowLabel&) const = default;
};

void PrintTo(const RowLabel& row, std::ostream* out)
{
    *out << "label \"" << row.label.toStdString() << "\" title \"" << row.title.toStdString() << "\" number "
         << row.number << (row.hasCell ? " frame " : " no cell ") << row.width << "x" << row.height << " widest "
         << row.widest;
}

// The labels as they stand (read straight from the items: reading through the readers would
// make labels still due), the rows shown and the items the next save writes.
struct LabelSeen {
    std::map<QString, RowLabel> rows;
    QStringList shown;
    QStringList modified;
};

LabelSeen labelSeenIn(DocumentWindow& window)
{
    LabelSeen seen;
    Outline& outline = window.outlinerDocument().document().outline();
    for (OutlineItem* item : outline.items()) {
        if (item->isAttributeItem())
            continue;
        RowLabel& row = seen.rows[textOf(item)];
        const Value label = item->objectForKeyDirectly(KeyValue, FieldLabel);
        if (Ref<AttributedString> text = label.as<AttributedString>())
            row.label = text->string();
        else
            row.label = label.isNil() ? QStringLiteral("<none>") : label.toString();
        row.title = static_cast<StyledItem*>(item)->labelString();
        row.number = static_cast<StyledItem*>(item)->headingNumber();
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item)) {
            row.hasCell = true;
            row.width = cell->labelFrame().width();
            row.height = cell->labelFrame().height();
            row.widest = cell->maxLabelWidth();
        }
    }
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    for (const QString& key : outline.modifiedItems()->allKeys()) {
        OutlineItem* item = outline.itemWithUniqueID(key.toULongLong());
        seen.modified.append(item ? textOf(item) : key);
    }
    seen.modified.sort();
    return seen;
}

void expectSame(const LabelSeen& quick, const LabelSeen& plain, const QString& when)
{
    SCOPED_TRACE(qPrintable(when));
    EXPECT_EQ(quick.shown, plain.shown);
    EXPECT_EQ(quick.modified, plain.modified);
    ASSERT_EQ(quick.rows.size(), plain.rows.size());
    int differing = 0;
    for (const auto& [name, row] : quick.rows)
        if (!(row == plain.rows.at(name)) && ++differing <= 5)
            ADD_FAILURE() << name.toStdString() << "\n  quick " << ::testing::PrintToString(row)
                          << "\n  plain " << ::testing::PrintToString(plain.rows.at(name));
    EXPECT_EQ(differing, 0);
}

// Handles at the top, a counted row, a numbered family with an invisible row, a handle, bullets
// and a custom style among its rows and grandchildren, a collapsed family, a family of handles
// whose rows have numbered and handle children, and a run of handle rows with counted and
// unlabelled rows among them.
QString writeLabelledTree(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows {{"h1", 1}, {"counted", 1}, {"num", 1}, {"apple a1", 2},
        {"pear a2", 2}, {"fig a2x", 3}, {"apple a2y", 3}, {"cat a3", 2}, {"apple a4", 2}, {"sat a5", 2},
        {"b1", 3}, {"apple b2", 3}, {"b3", 3}, {"note a6", 2}, {"c1", 3}, {"apple c2", 3}, {"a7", 2},
        {"col", 1}, {"d1", 2}, {"apple d2", 2}, {"hs", 1}, {"pie hs1", 2}, {"fig hs1a", 3}, {"cat hs1b", 3},
        {"apple hs2", 2}, {"note hs2a", 3}, {"cat hs3", 2}};
    for (int i = 1; i <= 40; ++i)
        rows.emplace_back(QStringLiteral("%1 r%2").arg(i % 3 ? QStringLiteral("pie") : QStringLiteral("apple")).arg(i), 1);
    const QString path = writeTree(folder, rows, {QStringLiteral("col")});
    OpenWindow styling(path);
    if (!styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    auto item = [&](const QString& name) { return itemNamed(window, name); };
    const Ref<Dictionary> custom = Dictionary::create({{QStringLiteral("style"), 1},
        {QStringLiteral("prefix"), QStringLiteral("(")}, {QStringLiteral("hyphen"), QStringLiteral("-")},
        {QStringLiteral("suffix"), QStringLiteral(")")}});
    styleLabelsOf(window, item("counted"), listRule(2, 0, 0));
    styleLabelsOf(window, item("num"), listRule(2, 1, 99));
    styleLabelsOf(window, item("apple a4"), listRule(-1000, 0, 0));
    styleLabelsOf(window, item("apple b2"), listRule(9, 0, 0));
    styleLabelsOf(window, item("note a6"), listRule(-1, 0, 2, custom));
    styleLabelsOf(window, item("pie hs1"), listRule(2, 1, 1));
    for (int i = 5; i <= 40; i += 9) {
        styleLabelsOf(window, item(QStringLiteral("pie r%1").arg(i)), listRule(3, 0, 0));
        styleLabelsOf(window, item(QStringLiteral("%1 r%2")
                                       .arg((i + 2) % 3 ? QStringLiteral("pie") : QStringLiteral("apple"))
                                       .arg(i + 2)),
            listRule(0, 0, 0));
    }
    item("pear a2")->setInvisible(true);
    item("a7")->setInvisible(true);
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

Ref<Array> wordFilter(const QString& word)
{
    Ref<Array> rules = Array::create();
    rules->addObject(Dictionary::create(
        {{FilterRuleType, TypeText}, {FilterRuleCondition, ConditionContains}, {FilterRuleValue, word}}));
    Ref<Dictionary> filter = Dictionary::create();
    filter->setObject(QStringLiteral("word"), FilterTitle);
    filter->setObject(rules, FilterRules);
    filter->setObject(2.0, FilterVersion);
    return Array::create({Value(filter)});
}

// Puts the program's route back whatever the test leaves.
struct LabelRouteRestored {
    ~LabelRouteRestored()
    {
        label_refresh::quickRoute.set(true);
        reorder_layout::quickRoute.set(true);
        record_restoring::filteredFlagAloneRoute.set(true);
    }
};

// Every switch these tests compare, turned together.
void setLabelRoutes(bool quick)
{
    label_refresh::quickRoute.set(quick);
    reorder_layout::quickRoute.set(quick);
    record_restoring::filteredFlagAloneRoute.set(quick);
}

TEST(LabelRefreshRoutes, CommandsUndoAndRedoLabelAsReadingEveryLabelAgain)
{
    const LabelRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeLabelledTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    // The children of the item named (the top item's for none) sorted by their text.
    const auto sortFamily = [](const char* name, int tag) {
        return [name, tag](DocumentWindow& window) { sortChildrenOf(window, QString::fromLatin1(name), tag); };
    };
    const struct {
        const char* name;
        Step command;
    } cases[] = {
        // The top item changes: the whole outline is labelled again, most labels as they were.
        {"a document filter by a word",
            [](DocumentWindow& window) {
                window.documentController().document()->setAttribute(
                    Value(wordFilter(QStringLiteral("apple"))), QStringLiteral("document.filters"));
                window.documentController().selectDocumentFilterForDocument(0);
            }},
        {"the top rows numbered",
            [](DocumentWindow& window) {
                styleLabelsOf(window, window.outlinerDocument().document().outline().topItem(), listRule(5, 1, 1));
            }},
        {"a numbered family sorted down", sortFamily("num", 1)},
        {"the top rows sorted", sortFamily(nullptr, 0)},
        // Handles in any order keep their labels; their children's numbers are their own.
        {"a family of handles sorted", sortFamily("hs", 0)},
        {"a family of handles sorted down", sortFamily("hs", 1)},
        {"a collapsed family of handles sorted", sortFamily("col", 0)},
        {"a family of handles sorted, then its first child numbered",
            [sortFamily](DocumentWindow& window) {
                sortFamily("hs", 0)(window);
                styleLabelsOf(window, itemNamed(window, QStringLiteral("apple hs2")), listRule(2, 0, 0));
                sortFamily("hs", 1)(window);
            }},
        // Undo restores the rows, whose cells are made and labelled as the rows are labelled.
        {"rows of a numbered family and counted top rows deleted",
            [](DocumentWindow& window) {
                ControllerDocument& controller = window.documentController();
                Ref<Array> selection = Array::create();
                for (const char* name : {"cat a3", "apple a4", "sat a5", "note a6", "counted", "pie r4", "pie r5",
                         "apple r6", "pie r7"})
                    selection->addObject(itemNamed(window, QString::fromLatin1(name))->pointerDictionary());
                controller.setSelectedObjectsWithUndo(selection);
                controller.deleteSelectedItems();
            }},
        {"a numbered family given a custom style",
            [](DocumentWindow& window) {
                const Ref<Dictionary> custom = Dictionary::create({{QStringLiteral("style"), 4},
                    {QStringLiteral("prefix"), QStringLiteral("[")}, {QStringLiteral("suffix"), QStringLiteral("]")}});
                styleLabelsOf(window, itemNamed(window, QStringLiteral("num")), listRule(-1, 1, 3, custom));
            }},
    };
    // Each route in a window of its own, one after the other: the windows of one program share
    // the generation of their labels, and a command in one would leave the other's stale.
    const auto history = [&path](bool quick, const Step& command) {
        std::vector<LabelSeen> seen;
        RouteWindow w(path, quick, setLabelRoutes);
        if (!w.open->opened)
            return seen;
        seen.push_back(labelSeenIn(w.window()));
        w.window().outlinerDocument().document().outline().clearModifiedItemsList();
        w.run(command);
        seen.push_back(labelSeenIn(w.window()));
        for (int round = 0; round < 2; ++round) {
            w.run([](DocumentWindow& window) { window.undoManager()->undo(); });
            seen.push_back(labelSeenIn(w.window()));
            w.run([](DocumentWindow& window) { window.undoManager()->redo(); });
            seen.push_back(labelSeenIn(w.window()));
        }
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike([&](bool quick) { return history(quick, c.command); }, expectSame);
    }
}

} // namespace
} // namespace ziv::test
