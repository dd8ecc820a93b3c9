// Copied items pasted into a window: the records read from the pasteboard are freed on a thread
// of their own once the items are made, and the sums of items only added under the top item are
// added to its counts; the plain route frees the records on the main thread and sums the top
// item's children again. Either way the paste, each undo and each redo must leave the same items
// (fields, checkboxes, notes, compiled stylesheets, labels, clones, order, statistics), the rows
// laid out as a full pass lays them out and the statistics as a full recount counts them.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "controller/FamilyStatistics.h"
#include "controller/StructureSupport.h"
#include "model/AttributedItem.h"
#include "model/CloneItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <tuple>

// A namespace of its own: the window tests are compiled several files together.
namespace ziv::test::paste_routes {
namespace {

void setPasteRoutes(bool quick)
{
    structure_support::setPastedRecordsFreedAside(quick);
    family_statistics::quickRoute.set(quick);
}

struct FreedAsideRestored {
    ~FreedAsideRestored() { setPasteRoutes(true); }
};

// One item as a save, the styles, the clones and the layout see it.
struct Row {
    QString fields;
    QString stylesheet; // the first item holding the same compiled stylesheet
    QString label;
    QString runs; // the text's runs with their attributes
    QString statistics; // the family's counts
    int number = 0;
    int cloneMembers = 0; // the items of its clone group, itself among them
    // The row's frames and minima, where it has a cell. Rows far down are placed by sums of
    // heights in single precision, which a full pass adds in another order: they are compared
    // to a hundredth of a point.
    std::vector<double> frame;
    bool operator==(const Row& other) const
    {
        if (std::tie(fields, stylesheet, label, runs, statistics, number, cloneMembers)
                != std::tie(other.fields, other.stylesheet, other.label, other.runs, other.statistics, other.number,
                    other.cloneMembers)
            || frame.size() != other.frame.size())
            return false;
        for (size_t i = 0; i < frame.size(); ++i)
            if (std::abs(frame[i] - other.frame[i]) > 0.01)
                return false;
        return true;
    }
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << "label \"" << row.label.toStdString() << "\" statistics " << row.statistics.toStdString() << " number " << row.number << " clones " << row.cloneMembers
         << " frame";
    for (double v : row.frame)
        *out << ' ' << v;
    *out << " fields " << row.fields.toStdString() << " runs " << row.runs.toStdString() << " stylesheet of "
         << row.stylesheet.toStdString();
}

struct PasteSeen {
    std::vector<Row> rows; // every item, in outline order
    QStringList shown;
};

std::vector<double> pasteFramesOf(OutlineViewItemCell& cell)
{
    std::vector<double> frames;
    for (const QRectF& r : {cell.itemFrame(), cell.checkboxFrame(), cell.labelFrame(), cell.textFrame(),
             cell.commentFrame(), cell.descendantsFrame()})
        frames.insert(frames.end(), {r.x(), r.y(), r.width(), r.height()});
    frames.insert(frames.end(), {cell.minOutlineOrigin(), cell.minContentOrigin()});
    return frames;
}

// The text's runs, each with its attributes, and whether those are held unchanged.
QString pasteRunsOf(OutlineItem* item)
{
    const Ref<AttributedString> text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    if (!text)
        return {};
    QString runs = text->description();
    for (qsizetype at = 0; at < text->length();) {
        Range range;
        const Ref<Dictionary> attributes = text->attributesAtIndex(at, &range);
        runs += attributes->isMutable() ? QStringLiteral(" mutable") : QStringLiteral(" frozen");
        at = range.location + std::max<qsizetype>(range.length, 1);
    }
    return runs;
}

PasteSeen pasteSeenIn(DocumentWindow& window)
{
    PasteSeen seen;
    std::map<const Dictionary*, QString> sharers; // each compiled stylesheet by its first holder
    int n = 0;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        Row row;
        const QString place = QStringLiteral("%1 %2:%3").arg(++n).arg(textOf(item)).arg(item->indentLevel());
        QStringList names = item->namesOfAllFields();
        names.sort();
        row.fields = place + QStringLiteral(" | ") + names.join(QLatin1Char(' ')) + QStringLiteral(" | ")
            + plain(item, FieldComment) + QStringLiteral(" | box %1 check %2")
                  .arg(static_cast<StyledItem*>(item)->hasCheckbox())
                  .arg(item->objectForKeyDirectly(KeyCheck, FieldItem).toBool());
        auto* styled = static_cast<StyledItem*>(item);
        if (const Dictionary* compiled = styled->stylesheetArrayCache().get())
            row.stylesheet = sharers.emplace(compiled, place).first->second;
        row.label = styled->labelString();
        row.runs = pasteRunsOf(item);
        row.number = styled->headingNumber();
        if (const AttributedItem* counted = item->asAttributedItem()) {
            for (const QString& key : {StatFamilyItemCount, StatFamilyCharacterCount, StatFamilyWordCount,
                     StatCheckCount, StatCheckboxCount})
                row.statistics += QStringLiteral("%1 ").arg(counted->statistic(key, FieldItem));
            row.statistics += QString::number(counted->statistic(StatFamilyCharacterCount, FieldText));
        }
        if (CloneItem* clone = item->asCloneItem(); clone && clone->isCloned())
            row.cloneMembers = int(clone->cloneItems().size());
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item))
            row.frame = pasteFramesOf(*cell);
        seen.rows.push_back(row);
    }
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    return seen;
}

void expectSame(const PasteSeen& one, const PasteSeen& other, const QString& when)
{
    SCOPED_TRACE(qPrintable(when));
    EXPECT_EQ(one.shown, other.shown);
    ASSERT_EQ(one.rows.size(), other.rows.size());
    int differing = 0;
    for (size_t i = 0; i < one.rows.size(); ++i)
        if (!(one.rows[i] == other.rows[i]) && ++differing <= 5)
            ADD_FAILURE() << "item " << i << "\n  one   " << ::testing::PrintToString(one.rows[i]) << "\n  other "
                          << ::testing::PrintToString(other.rows[i]);
    EXPECT_EQ(differing, 0);
}

// A few hundred items: a numbered family, a family in a larger type with notes, checkboxes (some
// checked) in a family and on plain rows, a collapsed family, and plain rows around them.
QString writeMixedTree(const QString& folder, QStringList& boxes)
{
    std::vector<std::pair<QString, int>> rows {{"num", 1}, {"num a", 2}, {"num a1", 3}, {"num b", 2}, {"big", 1},
        {"big a", 2}, {"big b", 2}, {"shut", 1}, {"shut a", 2}, {"shut b", 2}, {"boxes", 1}};
    for (int i = 1; i <= 12; ++i) {
        rows.emplace_back(QStringLiteral("box %1").arg(i), 2);
        boxes.append(QStringLiteral("box %1").arg(i));
    }
    for (int i = 1; i <= 300; ++i) {
        // Every eleventh row heads a family; every fifth one is a grandchild, unless its row above
        // heads a family.
        rows.emplace_back(QStringLiteral("r%1").arg(i), i % 11 == 0 ? 1 : i % 5 == 0 && (i - 1) % 11 != 0 ? 3 : 2);
        if (i % 13 == 0)
            boxes.append(QStringLiteral("r%1").arg(i));
    }
    rows.emplace_back(QStringLiteral("end"), 1);
    return writeTree(folder, rows, {QStringLiteral("shut")}, boxes);
}

void styleTree(DocumentWindow& window, const QStringList& boxes)
{
    styleLabelsOf(window, itemNamed(window, QStringLiteral("num")), listRule(2, 1, 99));
    styleField(window, itemNamed(window, QStringLiteral("big")), FieldText,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("font-size")}, {QStringLiteral("level from"), 0},
            {QStringLiteral("level to"), 999}, {QStringLiteral("value"), 24.0}}));
    setFieldText(itemNamed(window, QStringLiteral("big a")), FieldComment, QStringLiteral("a note of big a"));
    setFieldText(itemNamed(window, QStringLiteral("shut b")), FieldComment, QStringLiteral("a hidden note"));
    for (int i = 0; i < boxes.size(); i += 3)
        itemNamed(window, boxes[i])->setObject(Value(true), KeyCheck, FieldItem);
    // Texts with runs of bold and of colour, each text with sets of its own, as typed ones have:
    // a copy writes the equal sets out again for every item.
    for (int i = 2; i <= 300; i += 4) {
        const QString name = QStringLiteral("r%1").arg(i);
        Ref<AttributedString> text = AttributedString::create(
            name, Dictionary::create({{QStringLiteral("NSFont"), Font::fontWithName(QStringLiteral("Helvetica"), 13)}}));
        text->addAttribute(
            QStringLiteral("NSFont"), Value(Font::fontWithName(QStringLiteral("Helvetica-Bold"), 13)), Range {0, 1});
        if (i % 8 == 2)
            text->addAttribute(QStringLiteral("NSColor"), Value(Color::colorWithDeviceRed(1, 0, 0, 1)), Range {1, 1});
        itemNamed(window, name)->setObject(Value(text), KeyValue, FieldText);
    }
    // A clone of a family with children: the paste copies a group with members outside it.
    ControllerDocument& controller = window.documentController();
    controller.setCursoredItemPointer(itemNamed(window, QStringLiteral("num a"))->pointerDictionary(), false);
    controller.cloneSelectedItems();
    controller.hideObjectCursor();
}

void selectWhole(DocumentWindow& window, const std::vector<ControllerItem*>& items)
{
    Ref<Array> selection = Array::create();
    for (ControllerItem* item : items) {
        Ref<Dictionary> pointer = item->pointerDictionary();
        pointer->setObject(FieldItem, PointerField);
        selection->addObject(pointer);
    }
    window.documentController().setSelectedObjectsWithUndo(selection);
}

// The rows as a full pass over the same outline lays them out, and its statistics as a full
// recount counts them.
PasteSeen afterAFullPass(DocumentWindow& window)
{
    if (auto* top = static_cast<AttributedItem*>(window.documentController().rootItem()))
        top->recursiveUpdateStatisticsFromItem(top);
    window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
    paneOf(window)->repaint();
    return pasteSeenIn(window);
}

TEST(PasteRoutes, PastedItemsAreAlikeOnBothRoutesAndLaidOutAsAFullPassLaysThemOut)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    const FreedAsideRestored restore;
    QTemporaryDir folder;
    QStringList boxes;
    const QString path = writeMixedTree(folder.path(), boxes);
    ASSERT_FALSE(path.isEmpty());
    using Names = std::vector<const char*>;
    const struct {
        const char* name;
        Names copied; // whole items, with their families
        const char* after; // the item the copies are pasted after
    } cases[] = {
        {"every family, pasted at the end", {"num", "big", "shut", "boxes"}, "end"},
        {"a clone, a collapsed family and rows, pasted inside the numbered family", {"num a", "shut", "r11"}, "num b"},
        {"rows with checkboxes, pasted among them", {"box 2", "box 3", "r13", "r26"}, "box 1"},
        {"families of rows with bold and red runs, pasted after them", {"r11", "r22", "r33", "r44", "r55"}, "r66"},
    };
    const auto history = [&](bool aside, const Names& copied, const char* after) {
        std::vector<PasteSeen> seen;
        RouteWindow w(path, aside, setPasteRoutes);
        if (!w.open->opened)
            return seen;
        w.run([&boxes](DocumentWindow& window) { styleTree(window, boxes); });
        w.run([&](DocumentWindow& window) {
            std::vector<ControllerItem*> items;
            for (const char* name : copied)
                items.push_back(itemNamed(window, QString::fromLatin1(name)));
            selectWhole(window, items);
            chooseFromMenu(window, QStringLiteral("copy:"));
            ControllerDocument& controller = window.documentController();
            controller.setCursoredItemPointer(nullptr, false);
            selectWhole(window, {itemNamed(window, QString::fromLatin1(after))});
        });
        w.window().undoManager()->removeAllActions();
        seen.push_back(pasteSeenIn(w.window()));
        const auto step = [&](const std::function<void(DocumentWindow&)>& command) {
            w.run(command);
            seen.push_back(pasteSeenIn(w.window()));
            // Only on the route the window takes: what a full pass gives is compared here.
            expectSame(seen.back(), afterAFullPass(w.window()), QStringLiteral("laid out and counted as a full pass"));
        };
        step([](DocumentWindow& window) { chooseFromMenu(window, QStringLiteral("paste:")); });
        for (int round = 0; round < 2; ++round) {
            step([](DocumentWindow& window) { window.undoManager()->undo(); });
            step([](DocumentWindow& window) { window.undoManager()->redo(); });
        }
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PasteSeen> aside = history(true, c.copied, c.after);
        ASSERT_EQ(aside.size(), 6u);
        // The paste made the copies: more items than before, and the undo took them back.
        EXPECT_GT(aside[1].rows.size(), aside[0].rows.size());
        EXPECT_EQ(aside[2].rows.size(), aside[0].rows.size());
        // Each copy's text has the runs of its original, attributes and all.
        std::map<QString, QString> runsByText;
        int copiesWithRuns = 0;
        for (const Row& row : aside[1].rows) {
            const QString text = row.fields.section(QLatin1Char(' '), 1, 1).section(QLatin1Char(':'), 0, 0);
            const auto [known, first] = runsByText.emplace(text, row.runs);
            if (!first) {
                EXPECT_EQ(known->second, row.runs) << text.toStdString();
                // Two runs or more: the bold one kept apart from the rest.
                copiesWithRuns += row.runs.count(QStringLiteral(" frozen")) + row.runs.count(QStringLiteral(" mutable")) >= 2;
            }
        }
        if (std::string_view(c.name).find("runs") != std::string_view::npos)
            EXPECT_GT(copiesWithRuns, 0);
        expectBothRoutesAlike([&](bool quick) { return quick ? aside : history(false, c.copied, c.after); }, expectSame);
    }
}

} // namespace
} // namespace ziv::test::paste_routes
