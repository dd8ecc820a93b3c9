// Items an undone deletion brings back are made from its records' entries at once, their
// compiled stylesheets handed over as they are; the plain route makes each from a dictionary of
// its fields. A window on either route must end the deletion, each undo and each redo with the
// same items (fields, compiled stylesheets, labels, notes, order) and the same rows laid out.
#include "context_menu_support.h"
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "controller/RestoredRuns.h"
#include "controller/SelectedFieldsItems.h"
#include "controller/SelectionAfterChange.h"
#include "controller/StructureSupport.h"
#include "model/HeadSums.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

// A namespace of its own: the window tests are compiled several files together.
namespace ziv::test::deletion_restore {
namespace {

struct FlatRouteRestored {
    ~FlatRouteRestored() { structure_support::setGivenEntriesMadeFlat(true); }
};

// One item as a save, the styles and the layout see it; by its text.
struct Row {
    QString fields;
    QString stylesheet; // the first item holding the same compiled stylesheet
    QString label;
    int number = 0;
    QString frame; // the row's frames, where it has a cell
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "label \"" << row.label.toStdString() << "\" number " << row.number << " frame "
         << row.frame.toStdString() << " fields " << row.fields.toStdString() << " stylesheet of "
         << row.stylesheet.toStdString();
}

struct DeletionSeen {
    std::map<QString, Row> rows;
    QStringList shown;
    QStringList order; // every item's text in outline order, with its level
};

QString framesOf(OutlineViewItemCell& cell)
{
    QString frames;
    for (const QRectF& r : {cell.itemFrame(), cell.textFrame(), cell.labelFrame(), cell.commentFrame()})
        frames += QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return frames;
}

DeletionSeen deletionSeenIn(DocumentWindow& window)
{
    DeletionSeen seen;
    Outline& outline = window.outlinerDocument().document().outline();
    std::map<const Dictionary*, QString> sharers; // each compiled stylesheet by its first holder
    for (OutlineItem* item : outline.items()) {
        const QString text = textOf(item);
        seen.order.append(QStringLiteral("%1:%2").arg(text).arg(item->indentLevel()));
        Row& row = seen.rows[text];
        // What two windows opened apart can agree on: the fields' names with the texts and notes,
        // and which items share one compiled stylesheet (those are numbered window by window).
        QStringList names = item->namesOfAllFields();
        names.sort();
        row.fields = names.join(QLatin1Char(' ')) + QStringLiteral(" | ") + plain(item, FieldText)
            + QStringLiteral(" | ") + plain(item, FieldComment);
        if (const Dictionary* compiled = static_cast<StyledItem*>(item)->stylesheetArrayCache().get())
            row.stylesheet = sharers.emplace(compiled, text).first->second;
        row.label = static_cast<StyledItem*>(item)->labelString();
        row.number = static_cast<StyledItem*>(item)->headingNumber();
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item))
            row.frame = framesOf(*cell);
    }
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    return seen;
}

void expectSame(const DeletionSeen& quick, const DeletionSeen& plain, const QString& when)
{
    SCOPED_TRACE(qPrintable(when));
    EXPECT_EQ(quick.shown, plain.shown);
    EXPECT_EQ(quick.order, plain.order);
    ASSERT_EQ(quick.rows.size(), plain.rows.size());
    int differing = 0;
    for (const auto& [name, row] : quick.rows)
        if (!(row == plain.rows.at(name)) && ++differing <= 5)
            ADD_FAILURE() << name.toStdString() << "\n  quick " << ::testing::PrintToString(row)
                          << "\n  plain " << ::testing::PrintToString(plain.rows.at(name));
    EXPECT_EQ(differing, 0);
}

// The styled families the deletion tests start from: "a" and "b" with children, "shut" collapsed
// with one child, then "c" and "d".
std::vector<std::pair<QString, int>> styledFamilyRows()
{
    return {{"a", 1}, {"a1", 2}, {"a11", 3}, {"a2", 2}, {"b", 1}, {"b1", 2}, {"b2", 2}, {"shut", 1},
        {"shut1", 2}, {"c", 1}, {"d", 1}};
}

// A numbered family, a family in a larger type with notes, a collapsed family, and plain rows
// around them: their items hold compiled stylesheets of several kinds.
// With hundreds of plain rows, a deletion is large enough for its data to be made on several cores.
QString writeStyledTree(const QString& folder, int plainRows = 30)
{
    std::vector<std::pair<QString, int>> rows = styledFamilyRows();
    for (int i = 1; i <= plainRows; ++i)
        rows.emplace_back(QStringLiteral("r%1").arg(i), i % 7 == 0 ? 3 : 2);
    return writeTree(folder, rows, {QStringLiteral("shut")});
}

void styleTree(DocumentWindow& window)
{
    styleLabelsOf(window, itemNamed(window, QStringLiteral("a")), listRule(2, 1, 99));
    styleLabelsOf(window, itemNamed(window, QStringLiteral("d")), listRule(0, 1, 1));
    styleField(window, itemNamed(window, QStringLiteral("b")), FieldText,
        Dictionary::create(
            {{QStringLiteral("format"), QStringLiteral("font-size")}, {QStringLiteral("level from"), 0},
                {QStringLiteral("level to"), 999}, {QStringLiteral("value"), 24.0}}));
    setFieldText(itemNamed(window, QStringLiteral("b1")), FieldComment, QStringLiteral("a note of b1"));
    setFieldText(itemNamed(window, QStringLiteral("shut1")), FieldComment, QStringLiteral("a hidden note"));
}

// The rows named deleted (as whole items, or by the field given), then undone and redone twice,
// on the route `setRoute` sets: what `look` sees in the window after each step. With
// `selectedFirst`, they are selected in an event of their own before the deletion, as a user
// selects and then deletes; else in the deletion's event.
template <class Look>
auto deletionSteps(const QString& path, bool quick, const std::function<void(bool)>& setRoute,
    const QStringList& deleted, const Look& look, bool selectedFirst = false, const QString& field = {})
{
    std::vector<decltype(look(std::declval<DocumentWindow&>()))> seen;
    RouteWindow w(path, quick, setRoute);
    if (!w.open->opened)
        return seen;
    w.run(styleTree);
    const auto select = [&deleted, &field](DocumentWindow& window) {
        Ref<Array> selection = Array::create();
        for (const QString& name : deleted) {
            ControllerItem* item = itemNamed(window, name);
            selection->addObject(field.isNull() ? item->pointerDictionary() : item->pointerDictionaryWithField(field));
        }
        window.documentController().setSelectedObjectsWithUndo(selection);
    };
    if (selectedFirst)
        w.run(select);
    w.window().undoManager()->removeAllActions();
    seen.push_back(look(w.window()));
    w.run([&](DocumentWindow& window) {
        if (!selectedFirst)
            select(window);
        window.documentController().deleteSelectedItems();
    });
    seen.push_back(look(w.window()));
    for (int round = 0; round < 2; ++round) {
        w.run([](DocumentWindow& window) { window.undoManager()->undo(); });
        seen.push_back(look(w.window()));
        w.run([](DocumentWindow& window) { window.undoManager()->redo(); });
        seen.push_back(look(w.window()));
    }
    return seen;
}

std::vector<DeletionSeen> deletionHistory(
    const QString& path, bool quick, const std::function<void(bool)>& setRoute, const QStringList& deleted)
{
    return deletionSteps(path, quick, setRoute, deleted, deletionSeenIn);
}

TEST(DeletionRestoreRoutes, UndoneDeletionsBringBackTheSameItemsAndRowsOnBothRoutes)
{
    const FlatRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const struct {
        const char* name;
        QStringList deleted;
    } cases[] = {
        {"a numbered family and a styled one", {"a", "b"}},
        {"numbered rows, a row with a note and a collapsed family", {"a1", "a2", "b1", "shut"}},
        {"a run of plain rows with their children", {"r3", "r4", "r5", "r6", "r7", "r8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike(
            [&](bool quick) {
                return deletionHistory(path, quick, structure_support::setGivenEntriesMadeFlat, c.deleted);
            },
            expectSame);
    }
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

struct AlongsideRouteRestored {
    ~AlongsideRouteRestored() { structure_support::setDeletionDataMadeAlongside(true); }
};

// The data of a large deletion made on several cores or one by one: both bring back the same
// items (fields, compiled stylesheets, labels, notes, order) and the same rows laid out.
TEST(DeletionRestoreRoutes, LargeDeletionsWithDataMadeOnSeveralCoresBringBackWhatOneByOneDoes)
{
    const AlongsideRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path(), 400);
    ASSERT_FALSE(path.isEmpty());
    const struct {
        const char* name;
        std::function<QStringList()> deleted;
    } cases[] = {
        {"every top family",
            [] {
                return QStringList {"a", "b", "shut", "c", "d"};
            }},
        {"rows with gaps and a styled family",
            [] {
                QStringList names {"b"};
                for (int i = 1; i <= 400; ++i)
                    if (i % 7 != 0 && i % 10 != 5)
                        names.append(QStringLiteral("r%1").arg(i));
                return names;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike(
            [&](bool quick) {
                return deletionHistory(
                    path, quick, structure_support::setDeletionDataMadeAlongside, c.deleted());
            },
            expectSame);
    }
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

struct FreedAsideRouteRestored {
    ~FreedAsideRouteRestored() { structure_support::setDeletionRecordsFreedAside(true); }
};

// The records of a large deletion freed on a thread of their own once each undo or redo is done,
// or where the step goes: the window shows the same items and rows after each step.
TEST(DeletionRestoreRoutes, LargeDeletionsWithRecordsFreedAsideBringBackWhatFreeingInPlaceDoes)
{
    const FreedAsideRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path(), 400);
    ASSERT_FALSE(path.isEmpty());
    QStringList deleted {"a", "shut"};
    for (int i = 1; i <= 400; ++i)
        if (i % 3 != 0)
            deleted.append(QStringLiteral("r%1").arg(i));
    expectBothRoutesAlike(
        [&](bool quick) {
            return deletionHistory(path, quick, structure_support::setDeletionRecordsFreedAside, deleted);
        },
        expectSame);
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

struct MadeAlongsideRouteRestored {
    ~MadeAlongsideRouteRestored() { structure_support::setGivenItemsMadeAlongside(true); }
};

// The items of a large undone deletion made from its records on several cores before they are
// placed, or each as it is placed: the window shows the same items and lays out the same rows.
TEST(DeletionRestoreRoutes, LargeDeletionsWithItemsMadeOnSeveralCoresBringBackWhatOneByOneDoes)
{
    const MadeAlongsideRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path(), 400);
    ASSERT_FALSE(path.isEmpty());
    QStringList deleted {"a", "b", "shut"};
    for (int i = 1; i <= 400; ++i)
        if (i % 4 != 1)
            deleted.append(QStringLiteral("r%1").arg(i));
    expectBothRoutesAlike(
        [&](bool quick) {
            return deletionHistory(path, quick, structure_support::setGivenItemsMadeAlongside, deleted);
        },
        expectSame);
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

struct DueHandlesRouteRestored {
    ~DueHandlesRouteRestored() { label_refresh::dueHandlesRoute.set(true); }
};

// What a user meets after a step: the rows as laid out, then every label as a reader (a copy, a
// save) gets it; with `click`, the row a click on the handle of the last row selects once the
// outline is scrolled to its end (a click changes the selection, which a later undo would undo).
struct RestoredRowsSeen {
    DeletionSeen rows;
    QString clicked;
    QString clickedFrame;
};

RestoredRowsSeen restoredRowsSeenIn(DocumentWindow& window, bool click = false)
{
    RestoredRowsSeen seen;
    // The frames before any label is read: a label still due must have left its row the room
    // the label takes once made.
    seen.rows = deletionSeenIn(window);
    Outline& outline = window.outlinerDocument().document().outline();
    for (OutlineItem* item : outline.items()) {
        (void)item->objectForKey(KeyValue, FieldLabel);
        Row& row = seen.rows.rows[textOf(item)];
        row.label = static_cast<StyledItem*>(item)->labelString();
        row.number = static_cast<StyledItem*>(item)->headingNumber();
    }
    const std::vector<ControllerItem*>& displayed = window.documentController().displayedItemsArray();
    if (!click || displayed.empty())
        return seen;
    scrollOutlineToEnd(window);
    QApplication::processEvents();
    ControllerItem* last = displayed.back();
    QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {}, itemHandlePoint(window, last));
    QApplication::processEvents();
    for (ControllerItem* item : window.documentController().selectedItems())
        seen.clicked += textOf(item) + QLatin1Char(' ');
    if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(last))
        seen.clickedFrame = framesOf(*cell);
    return seen;
}

// Rows brought back by an undone deletion take their handles' frames and leave the handles to
// be made when laid out or read, or have them made at once: either way the same rows, labels,
// numbers and frames, and a click far down selects the same row.
TEST(DeletionRestoreRoutes, RestoredRowsWithTheirHandlesDueLayOutAndLabelAsWithHandlesMadeAtOnce)
{
    const DueHandlesRouteRestored restore;
    QTemporaryDir folder;
    // The styled families, then long rows of handles under the top item, some with a child and
    // one with a checkbox. Past a thousand changed rows, the rows off screen are not laid out
    // after the undo: their handles stay due until they come into view or are read.
    std::vector<std::pair<QString, int>> rows = styledFamilyRows();
    for (int i = 1; i <= 1500; ++i)
        rows.emplace_back(QStringLiteral("p%1").arg(i), i % 9 == 0 ? 2 : 1);
    const QString path = writeTree(folder.path(), rows, {QStringLiteral("shut")}, {QStringLiteral("p3")});
    ASSERT_FALSE(path.isEmpty());
    const struct {
        const char* name;
        std::function<QStringList()> deleted;
    } cases[] = {
        {"rows of handles with gaps, and rows of numbered and styled families",
            [] {
                QStringList names {"a1", "b2"};
                for (int i = 1; i <= 1500; ++i)
                    if (i % 5 != 0)
                        names.append(QStringLiteral("p%1").arg(i));
                return names;
            }},
        {"the rows of handles at the end, the checkbox's among them",
            [] {
                QStringList names;
                for (int i = 2; i <= 1500; ++i)
                    names.append(QStringLiteral("p%1").arg(i));
                return names;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike(
            [&](bool quick) {
                std::vector<RestoredRowsSeen> seen;
                RouteWindow w(path, quick, [](bool on) { label_refresh::dueHandlesRoute.set(on); });
                if (!w.open->opened)
                    return seen;
                w.run(styleTree);
                w.window().undoManager()->removeAllActions();
                seen.push_back(restoredRowsSeenIn(w.window()));
                const QStringList deleted = c.deleted();
                w.run([&deleted](DocumentWindow& window) {
                    Ref<Array> selection = Array::create();
                    for (const QString& name : deleted)
                        selection->addObject(itemNamed(window, name)->pointerDictionary());
                    window.documentController().setSelectedObjectsWithUndo(selection);
                    window.documentController().deleteSelectedItems();
                });
                seen.push_back(restoredRowsSeenIn(w.window()));
                for (int round = 0; round < 2; ++round) {
                    w.run([](DocumentWindow& window) { window.undoManager()->undo(); });
                    seen.push_back(restoredRowsSeenIn(w.window(), round == 1));
                    w.run([](DocumentWindow& window) { window.undoManager()->redo(); });
                    seen.push_back(restoredRowsSeenIn(w.window()));
                }
                return seen;
            },
            [](const RestoredRowsSeen& quick, const RestoredRowsSeen& plain, const QString& when) {
                expectSame(quick.rows, plain.rows, when);
                EXPECT_EQ(quick.clicked, plain.clicked) << qPrintable(when);
                if (when == QStringLiteral("undone again"))
                    EXPECT_FALSE(quick.clicked.isEmpty());
                EXPECT_EQ(quick.clickedFrame, plain.clickedFrame) << qPrintable(when);
            });
    }
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

// Both routes this test compares: items made ahead read on the cores that make them, and a flat
// family's head summed run by run.
void setReadAlongsideAndHeadSums(bool quick)
{
    structure_support::setGivenItemsReadAlongside(quick);
    head_sums::quickRoute.set(quick);
}

struct ReadAlongsideRoutesRestored {
    ~ReadAlongsideRoutesRestored() { setReadAlongsideAndHeadSums(true); }
};

// What the outline holds beyond its rows: every item's id, bookmark and counts as the statistics
// columns and summaries show them, by its text, and the bookmarks list in order.
struct CountedSeen {
    DeletionSeen rows;
    std::map<QString, QString> counts;
    QStringList bookmarks;
};

CountedSeen countedSeenIn(DocumentWindow& window)
{
    CountedSeen seen;
    seen.rows = deletionSeenIn(window);
    // A user column's field is named at random, window by window.
    static const QRegularExpression userColumn(QStringLiteral("\\bcolumn_[0-9]+"));
    for (auto& [name, row] : seen.rows.rows)
        row.fields.replace(userColumn, QStringLiteral("a user column"));
    ControllerDocument& controller = window.documentController();
    for (OutlineItem* item : controller.outline().items()) {
        auto* counted = static_cast<AttributedItem*>(item);
        QStringList line {QString::number(item->uniqueIdValue()),
            item->boolForKey(KeyBookmark, FieldItem) ? QStringLiteral("bookmarked") : QStringLiteral("-")};
        for (const QString& key : {StatFamilyItemCount, StatFamilyCharacterCount, StatFamilyWordCount, StatCheckCount,
                 StatCheckboxCount, StatInvisibleItemCount})
            line.append(QString::number(counted->statistic(key, FieldItem)));
        for (const QString& key : {StatCharacterCount, StatWordCount, StatFamilyCharacterCount})
            line.append(QString::number(counted->statistic(key, FieldText)));
        seen.counts[textOf(item)] = line.join(QLatin1Char(' '));
    }
    for (ControllerItem* item : controller.bookmarkedItems())
        seen.bookmarks.append(textOf(item));
    return seen;
}

// An undone deletion of most of an outline of 17,000 rows with a user column: its items are made
// ahead and read for their bookmarks beside being made, and the whole outline is recounted, the
// top item's many children summed into it run by run; or both on the plain routes. Either way
// the same rows, ids, bookmarks (in the list's order) and counts after every step.
TEST(DeletionRestoreRoutes, LargeUndoneDeletionsCountAndBookmarkAsOnThePlainRoutes)
{
    const ReadAlongsideRoutesRestored restore;
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows = styledFamilyRows();
    for (int i = 1; i <= 17000; ++i)
        rows.emplace_back(QStringLiteral("r%1 %2").arg(i).arg(i % 3 == 0 ? QStringLiteral("two words") : QString()),
            i % 6 == 0 ? 2 : 1);
    QStringList checkboxes;
    for (int i = 4; i <= 17000; i += 97)
        checkboxes.append(QStringLiteral("r%1 ").arg(i));
    const QString path = writeTree(folder.path(), rows, {QStringLiteral("shut")}, checkboxes);
    ASSERT_FALSE(path.isEmpty());
    expectBothRoutesAlike(
        [&](bool quick) {
            std::vector<CountedSeen> seen;
            RouteWindow w(path, quick, setReadAlongsideAndHeadSums);
            if (!w.open->opened)
                return seen;
            w.run([](DocumentWindow& window) {
                styleTree(window);
                ControllerDocument& controller = window.documentController();
                controller.addColumn(2);
                // Bookmarks on rows that go and rows that stay, in an order of their own.
                std::vector<ControllerItem*> marked;
                for (const QString& name : {QStringLiteral("r9001 "), QStringLiteral("b1"),
                         QStringLiteral("r10 "), QStringLiteral("r11 "), QStringLiteral("r15000 two words")})
                    marked.push_back(itemNamed(window, name));
                controller.setBookmark(true, marked, QStringLiteral("Bookmark"));
            });
            w.window().undoManager()->removeAllActions();
            seen.push_back(countedSeenIn(w.window()));
            w.run([](DocumentWindow& window) {
                Ref<Array> selection = Array::create();
                for (const QString& name : {QStringLiteral("a"), QStringLiteral("b1"), QStringLiteral("shut")})
                    selection->addObject(itemNamed(window, name)->pointerDictionary());
                for (OutlineItem* item = window.documentController().outline().topItem()->child(); item;
                     item = item->lower())
                    if (textOf(item).startsWith(QLatin1Char('r')) && !textOf(item).startsWith(QStringLiteral("r10 ")))
                        selection->addObject(item->pointerDictionary());
                window.documentController().setSelectedObjectsWithUndo(selection);
                window.documentController().deleteSelectedItems();
            });
            seen.push_back(countedSeenIn(w.window()));
            for (int round = 0; round < 2; ++round) {
                w.run([](DocumentWindow& window) { window.undoManager()->undo(); });
                seen.push_back(countedSeenIn(w.window()));
                w.run([](DocumentWindow& window) { window.undoManager()->redo(); });
                seen.push_back(countedSeenIn(w.window()));
            }
            return seen;
        },
        [](const CountedSeen& quick, const CountedSeen& plain, const QString& when) {
            expectSame(quick.rows, plain.rows, when);
            EXPECT_EQ(quick.bookmarks, plain.bookmarks) << qPrintable(when);
            ASSERT_EQ(quick.counts.size(), plain.counts.size()) << qPrintable(when);
            int differing = 0;
            for (const auto& [name, line] : quick.counts)
                if (line != plain.counts.at(name) && ++differing <= 5)
                    ADD_FAILURE() << qPrintable(when) << " " << name.toStdString() << "\n  quick " << line.toStdString()
                                  << "\n  plain " << plain.counts.at(name).toStdString();
            EXPECT_EQ(differing, 0) << qPrintable(when);
            if (when == QStringLiteral("opened"))
                EXPECT_EQ(quick.bookmarks.size(), 5) << "every bookmark set";
            if (when == QStringLiteral("done") || when == QStringLiteral("redone again"))
                EXPECT_EQ(quick.bookmarks, QStringList {QStringLiteral("r10 ")}) << "only the row kept stays listed";
            if (when == QStringLiteral("undone again")) {
                EXPECT_EQ(quick.bookmarks.size(), 5) << "every bookmark back";
                EXPECT_GT(quick.counts.size(), size_t(16384)) << "a pass large enough to sum run by run";
            }
        });
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

struct AddedIdsRouteRestored {
    ~AddedIdsRouteRestored() { Outline::setAddedIdsListedWhenRead(true); }
};

// What the next save reads after each step: the modified list (texts of the items it names, in
// its order, with the ids it lists them under) and the selection's items.
struct ListedSeen {
    QStringList modified;
    QStringList selected;
};

ListedSeen listedSeenIn(DocumentWindow& window)
{
    ListedSeen seen;
    ControllerDocument& controller = window.documentController();
    Outline& register_ = controller.outline();
    register_.modifiedItems()->forEach([&](const QString& text, const Value& id) {
        OutlineItem* item = register_.itemWithUniqueID(id);
        seen.modified << text + u'=' + (item ? textOf(item) : QStringLiteral("(none)"));
    });
    for (const Value& entry : *controller.selectedObjects()) {
        ControllerItem* item = controller.itemWithPointer(entry.toDictionary());
        seen.selected << (item ? textOf(item) : QStringLiteral("(none)"));
    }
    return seen;
}

// The ids of items an undo brings back enter the modified list when it is read, or one by one as
// each item is registered: the list a save reads after the deletion, each undo (the first after
// a save, so that it alone lists the items) and each redo, and the selection, are the same.
TEST(DeletionRestoreRoutes, UndoneDeletionsListForTheNextSaveWhatListingOnRegisteringDoes)
{
    const AddedIdsRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path(), 300);
    ASSERT_FALSE(path.isEmpty());
    expectBothRoutesAlike(
        [&](bool quick) {
            std::vector<ListedSeen> seen;
            RouteWindow w(path, quick, [](bool on) { Outline::setAddedIdsListedWhenRead(on); });
            if (!w.open->opened)
                return seen;
            w.run(styleTree);
            w.window().undoManager()->removeAllActions();
            seen.push_back(listedSeenIn(w.window()));
            w.run([](DocumentWindow& window) {
                Ref<Array> selection = Array::create();
                for (const QString& name : {QStringLiteral("a"), QStringLiteral("b1"), QStringLiteral("shut")})
                    selection->addObject(itemNamed(window, name)->pointerDictionary());
                for (int i = 20; i <= 250; ++i)
                    selection->addObject(itemNamed(window, QStringLiteral("r%1").arg(i))->pointerDictionary());
                window.documentController().setSelectedObjectsWithUndo(selection);
                window.documentController().deleteSelectedItems();
            });
            seen.push_back(listedSeenIn(w.window()));
            for (int round = 0; round < 2; ++round) {
                // As a save leaves it: only what the undo changes is listed.
                w.window().documentController().outline().clearModifiedItemsList();
                w.run([](DocumentWindow& window) { window.undoManager()->undo(); });
                seen.push_back(listedSeenIn(w.window()));
                w.run([](DocumentWindow& window) { window.undoManager()->redo(); });
                seen.push_back(listedSeenIn(w.window()));
            }
            return seen;
        },
        [](const ListedSeen& quick, const ListedSeen& plain, const QString& when) {
            EXPECT_EQ(quick.modified, plain.modified) << qPrintable(when);
            EXPECT_EQ(quick.selected, plain.selected) << qPrintable(when);
            if (when == QStringLiteral("undone") || when == QStringLiteral("undone again"))
                EXPECT_GT(quick.modified.size(), 230) << qPrintable(when);
        });
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

struct ShownSelectionRouteRestored {
    ~ShownSelectionRouteRestored() { structure_support::setShownSelectionKeptAgain(true); }
};

// The selection as the commands read it: its entries, the items and whole-field entries derived
// from them, by text and in their order.
struct SelectionSeen {
    QStringList entries;
    QStringList items;
    QStringList fields;
    bool operator==(const SelectionSeen&) const = default;
};

void PrintTo(const SelectionSeen& seen, std::ostream* out)
{
    *out << "entries " << seen.entries.join(u' ').toStdString() << " items " << seen.items.join(u' ').toStdString()
         << " fields " << seen.fields.join(u' ').toStdString();
}

SelectionSeen selectionSeenIn(DocumentWindow& window)
{
    SelectionSeen seen;
    ControllerDocument& controller = window.documentController();
    const auto nameOf = [&controller](const Value& value) {
        const Ref<Dictionary> entry = value.toDictionary();
        ControllerItem* item = entry ? controller.itemWithPointer(entry) : nullptr;
        return (item ? textOf(item) : QStringLiteral("(none)")) + u'/' + (entry ? entry->stringForKey(PointerField) : QString());
    };
    for (const Value& entry : *controller.selectedObjects())
        seen.entries << nameOf(entry);
    for (ControllerItem* item : controller.selectedItems())
        seen.items << textOf(item);
    for (const Value& entry : *controller.selectedFields())
        seen.fields << nameOf(entry);
    return seen;
}

// The end of a deletion's undo sets the shown selection again, every entry still shown; the
// redo then keeps those entries as they are, or sets them again on the plain route. The items,
// rows and selection after the deletion, each undo and each redo are the same on both, the
// selection set in an event of its own before the deletion, as a user selects and then deletes.
TEST(DeletionRestoreRoutes, RedoneDeletionsKeepingTheShownSelectionEndAsSettingItAgainDoes)
{
    const ShownSelectionRouteRestored restore;
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    const struct {
        const char* name;
        QStringList selected;
        QString field; // the entries' field, none for whole items
    } cases[] = {
        {"rows of several families", {"a2", "b", "r3", "r4", "r5", "r6"}, {}},
        {"a collapsed family and a numbered row", {"a1", "shut", "r7"}, {}},
        {"whole items by their item field", {"b1", "c", "r9"}, FieldItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        using Seen = std::pair<DeletionSeen, SelectionSeen>;
        expectBothRoutesAlike(
            [&](bool quick) {
                return deletionSteps(
                    path, quick, structure_support::setShownSelectionKeptAgain, c.selected,
                    [](DocumentWindow& window) { return Seen {deletionSeenIn(window), selectionSeenIn(window)}; },
                    true, c.field);
            },
            [](const Seen& quick, const Seen& plain, const QString& when) {
                expectSame(quick.first, plain.first, when);
                EXPECT_EQ(quick.second, plain.second) << qPrintable(when);
            });
    }
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

// What a step leaves besides the items and rows: each item's id in outline order, the selection,
// and the pane as painted (the selected fields' marks among it).
struct RestoredSeen {
    DeletionSeen rows;
    QStringList ids;
    SelectionSeen selection;
    QImage painted;
};

RestoredSeen restoredSeenIn(DocumentWindow& window)
{
    RestoredSeen seen {deletionSeenIn(window), {}, selectionSeenIn(window), {}};
    for (OutlineItem* item : window.outlinerDocument().document().outline().items())
        seen.ids.append(textOf(item) + u':' + QString::number(item->uniqueIdValue()));
    seen.painted = paneOf(window)->grab().toImage();
    return seen;
}

void expectSameRestored(const RestoredSeen& quick, const RestoredSeen& plain, const QString& when)
{
    expectSame(quick.rows, plain.rows, when);
    EXPECT_EQ(quick.ids, plain.ids) << qPrintable(when);
    EXPECT_EQ(quick.selection, plain.selection) << qPrintable(when);
    EXPECT_FALSE(quick.painted.isNull()) << qPrintable(when);
    EXPECT_TRUE(quick.painted == plain.painted) << qPrintable(when);
}

// Rows with gaps between runs of deleted siblings, families with children, a collapsed family
// and rows of several levels: enough to put a record after a sibling that stayed.
QStringList rowsWithGaps(int every)
{
    QStringList names {"a1", "a2", "b", "shut"};
    for (int i = 1; i <= 30; ++i)
        if (i % every != 0)
            names.append(QStringLiteral("r%1").arg(i));
    return names;
}

struct RestoredCase {
    const char* name;
    QStringList selected; // selected in an event of their own, then deleted
    QString field; // the entries' field, none for whole items
};

// Each case deleted, undone and redone twice on both routes of `route`, which is left on.
void expectRestoredAlike(RouteSwitch& route, std::initializer_list<RestoredCase> cases)
{
    struct RouteLeftOn {
        RouteSwitch& route;
        ~RouteLeftOn() { route.set(true); }
    } const leftOn {route};
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path());
    ASSERT_FALSE(path.isEmpty());
    for (const RestoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectBothRoutesAlike(
            [&](bool quick) {
                return deletionSteps(
                    path, quick, [&route](bool on) { route.set(on); }, c.selected, restoredSeenIn, true,
                    c.field);
            },
            expectSameRestored);
    }
}

// The records of siblings deleted together gathered into runs in one pass, or each next record
// compared with the run as it grows: the deletion, each undo and each redo end with the same
// items (ids, fields, styles, labels, order), rows, selection and painted pane.
TEST(DeletionRestoreRoutes, RunsOfRestoredSiblingsGatheredInOnePassEndAsGrowingThemDoes)
{
    expectRestoredAlike(restored_runs::quickRoute,
        {
            {"runs of rows broken by every third row", rowsWithGaps(3), {}},
            {"runs broken by every seventh row, selected by text", rowsWithGaps(7), FieldText},
            {"every family of the top level", {"a", "b", "shut", "c", "d"}, {}},
            {"single rows apart", {"a2", "b1", "r2", "r5", "r11"}, FieldText},
        });
}

// The items of the selected fields kept from the set that made the selection, or looked up at
// every paint: the pane paints the same selection after the deletion, each undo and each redo.
TEST(DeletionRestoreRoutes, SelectedFieldsPaintAlikeWhetherTheirItemsAreKeptOrLookedUpAgain)
{
    expectRestoredAlike(selected_fields_items::quickRoute,
        {
            {"texts of rows and of a collapsed family", {"a1", "shut", "r3", "r4"}, FieldText},
            {"whole items of several levels", {"a", "b2", "r7", "r8"}, FieldItem},
        });
}

// The selection a deletion emptied put back after its items are back, or before them and then
// set again as shown: the deletion, each undo and each redo end with the same items, rows,
// selection and painted pane. A selected row inside a collapsed family is not shown, and comes
// back unselected on both.
TEST(DeletionRestoreRoutes, SelectionsPutBackAfterTheirItemsEndAsPuttingThemBackBeforeDoes)
{
    expectRestoredAlike(selection_after_change::quickRoute,
        {
            {"whole items of several levels", {"a", "b2", "r7", "r8"}, {}},
            {"texts of runs broken by every third row", rowsWithGaps(3), FieldText},
            {"a row hidden in a collapsed family among shown ones", {"shut1", "a2", "r3", "c"}, {}},
            {"whole items by their item field", {"b1", "c", "r9"}, FieldItem},
        });
}

} // namespace
} // namespace ziv::test::deletion_restore

namespace ziv::test::deletion_restore {
namespace {

// What an undo puts back of the outline before a deletion: its items, their order and labels,
// and the rows shown. Not the frames: rows brought back out of view keep an estimated height
// until they come into view, where the opening had laid every row out. Of the fields, the texts
// and notes: the row the text cursor went to after the deletion holds an empty note field since.
// Nor the label of the top item, which is no row here (the root hidden) and keeps the dot it took
// when it lost its last child.
DeletionSeen putBackIn(DocumentWindow& window)
{
    DeletionSeen seen = deletionSeenIn(window);
    for (auto& [name, row] : seen.rows) {
        row.frame.clear();
        row.fields = row.fields.section(QStringLiteral(" | "), 1);
    }
    seen.rows[QStringLiteral("top")].label.clear();
    return seen;
}

// Large deletions, undone twice: each undo ends with the items, rows and labels the outline had
// before the deletion, whether the rows brought back run on as one family's siblings (walked
// well past the rows the walk loads ahead), are broken by rows that stayed, or bring their
// children with them.
TEST(DeletionRestoreRoutes, LargeUndoneDeletionsEndAsTheOutlineWasBefore)
{
    QTemporaryDir folder;
    const QString path = writeStyledTree(folder.path(), 400);
    ASSERT_FALSE(path.isEmpty());
    const auto rowsWhere = [](const std::function<bool(int)>& deleted) {
        QStringList names;
        for (int i = 1; i <= 400; ++i)
            if (deleted(i))
                names.append(QStringLiteral("r%1").arg(i));
        return names;
    };
    const struct {
        const char* name;
        QStringList deleted;
    } cases[] = {
        {"every top family", {"a", "b", "shut", "c", "d"}},
        {"a long run of siblings with their children", rowsWhere([](int i) { return i >= 20 && i <= 380; })},
        {"runs broken by every fifth row", rowsWhere([](int i) { return i % 5 != 0; }) + QStringList {"a1", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DeletionSeen> seen = deletionSteps(path, true, [](bool) { }, c.deleted, putBackIn);
        ASSERT_EQ(seen.size(), 6u);
        EXPECT_LT(seen[1].order.size(), seen[0].order.size());
        expectSame(seen[2], seen[0], QStringLiteral("first undo"));
        expectSame(seen[4], seen[0], QStringLiteral("second undo"));
        expectSame(seen[3], seen[1], QStringLiteral("first redo"));
    }
}

} // namespace
} // namespace ziv::test::deletion_restore
