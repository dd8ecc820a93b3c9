// Sorting a family whose rows were never labelled (rows not shown since the document opened)
// leaves their labels due instead of labelling every moved row: each is labelled when its row is
// made or its label read, from its place then; and the moved rows keep their minima. Whatever is
// read, and whenever, must be what labelling and walking every moved row at once gives: labels,
// titles, numbers, frames, minima, the widest label of each family, the rows shown and the items
// the next save writes.
#include "window_test_support.h"

#include "controller/ReorderLayout.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/UndoManager.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/ReorderMinima.h"

#include <QTemporaryDir>

#include <functional>
#include <map>

namespace ziv::test {
// Named: the tests of a folder are compiled together, and their helpers' names meet.
namespace sort_unlabelled_rows {

struct RowSeen {
    QString label;
    QString title;
    int number = 0;
    double width = 0, height = 0;
    float widest = 0;
    std::vector<float> minima;
    bool operator==(const RowSeen&) const = default;
};

struct SortSeen {
    QStringList order; // every item, in outline order
    QStringList shown;
    QStringList modified;
    std::map<QString, RowSeen> rows; // read through the readers, which make labels still due
};

QString labelText(const Value& label)
{
    if (Ref<AttributedString> text = label.as<AttributedString>())
        return text->string();
    return label.isNil() ? QStringLiteral("<none>") : label.toString();
}

// The order, the rows shown and the items to save; with `everyRow`, every row's label as its
// readers see it (which labels the rows still due), else the shown rows' alone.
SortSeen sortSeenIn(DocumentWindow& window, bool everyRow)
{
    SortSeen seen;
    Outline& outline = window.outlinerDocument().document().outline();
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    for (const QString& key : outline.modifiedItems()->allKeys()) {
        OutlineItem* item = outline.itemWithUniqueID(key.toULongLong());
        seen.modified.append(item ? textOf(item) : key);
    }
    seen.modified.sort();
    for (OutlineItem* item : outline.items()) {
        seen.order.append(textOf(item));
        if (!everyRow && !seen.shown.contains(textOf(item)))
            continue;
        RowSeen& row = seen.rows[textOf(item)];
        row.label = labelText(item->objectForKey(KeyValue, FieldLabel));
        row.title = static_cast<StyledItem*>(item)->labelString();
        row.number = static_cast<StyledItem*>(item)->headingNumber();
        if (OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(item)) {
            row.width = cell->labelFrame().width();
            row.height = cell->labelFrame().height();
            row.widest = cell->maxLabelWidth();
            row.minima = {cell->minOutlineOrigin(), cell->minContentOrigin(), cell->minOutlineOriginForDescendants(),
                cell->minContentOriginForDescendants()};
        }
    }
    return seen;
}

void expectSame(const SortSeen& quick, const SortSeen& plain, const QString& when)
{
    SCOPED_TRACE(qPrintable(when));
    EXPECT_EQ(quick.order, plain.order);
    EXPECT_EQ(quick.shown, plain.shown);
    EXPECT_EQ(quick.modified, plain.modified);
    ASSERT_EQ(quick.rows.size(), plain.rows.size());
    int differing = 0;
    for (const auto& [name, row] : quick.rows) {
        const auto found = plain.rows.find(name);
        const bool same = found != plain.rows.end() && row == found->second;
        if (!same && ++differing <= 5)
            ADD_FAILURE() << name.toStdString() << ": label \"" << row.label.toStdString() << "\" title \""
                          << row.title.toStdString() << "\" number " << row.number << " frame " << row.width
                          << "x" << row.height << " widest " << row.widest << " minima "
                          << (row.minima.empty() ? -1.0f : row.minima.front());
    }
    EXPECT_EQ(differing, 0);
}

const char* const Words[] = {"pear", "apple", "fig", "cat", "note", "window", "sat"};

// A family of 240 handle rows (some with children, one child numbered), a collapsed family, a
// numbered family and more top rows than the window shows.
QString writeFamilies(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows {{"first", 1}, {"fam", 1}};
    for (int i = 0; i < 240; ++i) {
        rows.emplace_back(QStringLiteral("%1 f%2").arg(QString::fromLatin1(Words[(i * 5) % 7])).arg(i), 2);
        if (i % 40 == 7) {
            rows.emplace_back(QStringLiteral("kid %1").arg(i), 3);
            rows.emplace_back(QStringLiteral("apple kid %1").arg(i), 3);
        }
    }
    rows.emplace_back(QStringLiteral("col"), 1);
    for (int i = 0; i < 30; ++i)
        rows.emplace_back(QStringLiteral("%1 c%2").arg(QString::fromLatin1(Words[(i * 3) % 7])).arg(i), 2);
    rows.emplace_back(QStringLiteral("num"), 1);
    for (int i = 0; i < 30; ++i)
        rows.emplace_back(QStringLiteral("%1 n%2").arg(QString::fromLatin1(Words[(i * 4) % 7])).arg(i), 2);
    for (int i = 0; i < 60; ++i)
        rows.emplace_back(QStringLiteral("%1 t%2").arg(QString::fromLatin1(Words[(i * 2) % 7])).arg(i), 1);
    const QString path = writeTree(folder, rows, {QStringLiteral("col")});
    OpenWindow styling(path);
    if (!styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    styleLabelsOf(window, itemNamed(window, QStringLiteral("num")), listRule(2, 1, 1));
    styleLabelsOf(window, itemNamed(window, QStringLiteral("kid 127")), listRule(3, 0, 0));
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

// Quick: rows never labelled are left due and the moved rows of chains that keep their labels
// keep their minima; plain: every moved row is labelled and walked.
void setSortRoutes(bool quick)
{
    reorder_layout::unlabelledRowsRoute.set(quick);
    reorder_minima::quickRoute.set(quick);
}

struct RouteRestored {
    ~RouteRestored() { setSortRoutes(true); }
};

TEST(SortUnlabelledRows, LabelsReadAnyTimeAfterAreThoseOfLabellingEveryMovedRow)
{
    const RouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeFamilies(folder.path());
    ASSERT_FALSE(path.isEmpty());
    using Step = std::function<void(DocumentWindow&)>;
    const auto sortFamily = [](const char* name, int tag) -> Step {
        return [name, tag](DocumentWindow& window) { sortChildrenOf(window, QString::fromLatin1(name), tag); };
    };
    const struct {
        const char* name;
        Step command;
    } cases[] = {
        {"a large family of handles sorted", sortFamily("fam", 0)},
        {"a large family of handles sorted down", sortFamily("fam", 1)},
        {"a collapsed family sorted", sortFamily("col", 0)},
        {"a numbered family sorted down", sortFamily("num", 1)},
        {"the top rows sorted", sortFamily("", 0)},
        {"a family sorted, then numbered, then sorted again",
            [sortFamily](DocumentWindow& window) {
                sortFamily("fam", 0)(window);
                styleLabelsOf(window, itemNamed(window, QStringLiteral("fam")), listRule(2, 1, 1));
                sortFamily("fam", 1)(window);
            }},
    };
    // Each route in a window of its own (the windows of one program share the generation of
    // their labels). Every row is read from step `everyRowFrom` on: reading labels them all, so
    // one history reads them right after the command and another only after the last redo.
    const auto history = [&path](bool quick, const Step& command, size_t everyRowFrom, bool& unlabelledSeen) {
        std::vector<SortSeen> seen;
        RouteWindow w(path, quick, setSortRoutes);
        if (!w.open->opened)
            return seen;
        for (OutlineItem* item : w.window().outlinerDocument().document().outline().items())
            if (StyledItem* styled = item->asStyledItem(); styled && !styled->labelledYet())
                unlabelledSeen = true;
        const auto read = [&] { seen.push_back(sortSeenIn(w.window(), seen.size() >= everyRowFrom)); };
        read();
        w.run(command);
        read();
        for (int round = 0; round < 2; ++round) {
            w.run([](DocumentWindow& window) { window.undoManager()->undo(); });
            read();
            w.run([](DocumentWindow& window) { window.undoManager()->redo(); });
            read();
        }
        return seen;
    };
    for (const auto& c : cases)
        for (size_t everyRowFrom : {size_t(1), size_t(5)}) {
            SCOPED_TRACE(std::string(c.name) + (everyRowFrom == 1 ? ", read at once" : ", read at the end"));
            bool unlabelledSeen = false;
            expectBothRoutesAlike(
                [&](bool quick) { return history(quick, c.command, everyRowFrom, unlabelledSeen); }, expectSame);
            // The fixture shows the case: rows not labelled when the command runs.
            EXPECT_TRUE(unlabelledSeen);
        }
}

} // namespace sort_unlabelled_rows
} // namespace ziv::test
