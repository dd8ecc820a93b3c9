// Changing the line style of the borders of many selected fields records, for its undo, only the
// entries each field lost, found by walking the field as it was beside the field as it is. A
// window on that route and one recording every field by looking each entry up must end the
// change, its undo and its redo with the same fields, compiled looks and frames on every item.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "controller/StyleRecords.h"
#include "stylesheet/ApplyStylesheet.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/UndoManager.h"
#include "platform/text/Color.h"
#include "stylesheet/SharedCompiledStylesheets.h"
#include "stylesheet/StylesheetKeys.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QTemporaryDir>

#include <functional>
#include <map>

namespace ziv::test {
namespace {

const QString kBorder = QStringLiteral("border");

// What one item shows and keeps of its text field.
struct BorderItemSeen {
    Value textField; // the field's dictionary, nil when absent
    Value compiled; // the item's compiled stylesheet
    std::vector<double> frames;
};

using BorderSeen = std::map<QString, BorderItemSeen>;

BorderSeen borderSeenIn(DocumentWindow& window)
{
    BorderSeen seen;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        if (!item->parent() || item->isAttributeItem())
            continue;
        BorderItemSeen& row = seen[textOf(item)];
        row.textField = item->copyOfField(FieldText);
        row.compiled = Value(static_cast<StyledItem*>(item)->stylesheetArrayCache());
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item))
            for (const QRectF& r : {cell->itemFrame(), cell->textFrame(), cell->descendantsFrame()})
                row.frames.insert(row.frames.end(), {r.x(), r.y(), r.width(), r.height()});
    }
    return seen;
}

// The line style of the top side of the border of the item's text, empty when it has none.
QString topLineStyle(DocumentWindow& window, const QString& name)
{
    const Ref<Dictionary> box = itemNamed(window, name)->objectForKeyDirectly(kBorder, FieldText).toDictionary();
    const Ref<Dictionary> top = box ? box->dictionaryForKey(QStringLiteral("top")) : nullptr;
    return top ? top->stringForKey(QStringLiteral("style")) : QString();
}

void selectTextsOf(DocumentWindow& window, const QStringList& names)
{
    Ref<Array> selection = Array::create();
    for (const QString& name : names)
        selection->addObject(itemNamed(window, name)->pointerDictionaryWithField(FieldText));
    window.documentController().setSelectedObjectsWithUndo(selection);
}

struct QuickRouteRestored {
    ~QuickRouteRestored() { style_records::setQuickRoute(true); }
};

// Fields whose border is the last entry, fields with an entry after it (a background colour given
// later), fields whose rules come after both (the field as it was and as it is part there), a field with no border among those selected,
// and a family whose rows and children are all selected.
TEST(BorderStyleRoutes, ChangedLineStylesUndoAndRedoAsRecordingEveryEntryByName)
{
    const QuickRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("fam"),
        QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("bare"), QStringLiteral("a4")};
    const QString path = writeTree(folder.path(),
        {{"a1", 1}, {"a2", 1}, {"a3", 1}, {"fam", 1}, {"f1", 2}, {"f2", 2}, {"bare", 1}, {"a4", 1}});
    ASSERT_FALSE(path.isEmpty());
    const QStringList bordered {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("fam"),
        QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("a4")};
    const QStringList coloured {QStringLiteral("a2"), QStringLiteral("f1"), QStringLiteral("a4")};

    auto history = [&](bool quick) {
        RouteWindow route(path, quick, [](bool on) { style_records::setQuickRoute(on); });
        EXPECT_TRUE(route.open->opened);
        DocumentWindow& window = route.window();
        std::vector<BorderSeen> steps;
        // A dotted box all around, then a background colour on some of the fields.
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, bordered);
            w.documentController().setLineAt(9 * 100 + 3);
        });
        for (const QString& name : coloured)
            route.run([&](DocumentWindow& w) {
                styleField(w, itemNamed(w, name), FieldText,
                    Dictionary::create({{RuleFormat, FormatBackgroundColor}, {RuleLevelFrom, 0}, {RuleLevelTo, 0},
                        {RuleValue, Value(Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0))}}));
            });
        window.undoManager()->removeAllActions();
        // Rules given again after the looks they gave, as a field whose rules were taken off and
        // given back holds them: its own rules come after the border the change moves, so the
        // field as it was and as it is part before them.
        for (const QString& name : {QStringLiteral("a2"), QStringLiteral("f1")}) {
            ControllerItem* item = itemNamed(window, name);
            const Value rules = item->objectForKeyDirectly(KeyStylesheet, FieldText);
            item->setObjectNoValueChange(Value(), KeyStylesheet, FieldText);
            item->setObjectNoValueChange(rules, KeyStylesheet, FieldText);
        }
        EXPECT_EQ(topLineStyle(window, QStringLiteral("a2")), QStringLiteral("dotted"));
        steps.push_back(borderSeenIn(window));
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, names);
            w.documentController().setBorderTypeOfSelectedFields(0);
        });
        EXPECT_EQ(window.undoManager()->undoActionName(), QStringLiteral("Change Border Style"));
        steps.push_back(borderSeenIn(window));
        // Each route's own outcome too: solid where a border was, dotted again once undone, and
        // no border where none was.
        auto expectLines = [&window](const char* style, const char* step) {
            for (const QString& name : {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("f1")})
                EXPECT_EQ(topLineStyle(window, name), QLatin1String(style)) << name.toStdString() << ", " << step;
            EXPECT_TRUE(topLineStyle(window, QStringLiteral("bare")).isEmpty()) << step;
        };
        expectLines("solid", "done");
        for (int round = 0; round < 2; ++round) {
            route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
            expectLines("dotted", "undone");
            steps.push_back(borderSeenIn(window));
            route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
            expectLines("solid", "redone");
            steps.push_back(borderSeenIn(window));
        }
        return steps;
    };
    expectBothRoutesAlike(history, [&](const BorderSeen& quick, const BorderSeen& plain, const QString& step) {
        ASSERT_EQ(quick.size(), plain.size()) << step.toStdString();
        for (const auto& [name, seen] : plain) {
            const BorderItemSeen& other = quick.at(name);
            EXPECT_TRUE(equalAsStored(other.textField, seen.textField)) << name.toStdString() << ", " << step.toStdString();
            EXPECT_TRUE(equalAsStored(other.compiled, seen.compiled)) << name.toStdString() << ", " << step.toStdString();
            EXPECT_EQ(other.frames, seen.frames) << name.toStdString() << ", " << step.toStdString();
        }
    });
}

struct BoxRouteRestored {
    ~BoxRouteRestored() { box_entries::setQuickRoute(true); }
};

// The keys of the item's text field in their order.
QStringList textFieldKeys(DocumentWindow& window, const QString& name)
{
    const Ref<Dictionary> field = itemNamed(window, name)->itemRawDictionary()->dictionaryForKey(FieldText);
    return field ? field->allKeys() : QStringList();
}

// A border given again where it stands, and taken off and put back last: the fields hold the same
// entries (in another order), the items the same compiled looks and frames, through the change,
// its undo and its redo. On the program's route the border keeps its place before the colour
// given after it.
TEST(BorderStyleRoutes, BordersReplacedInPlaceHoldWhatBordersPutBackLastHold)
{
    const BoxRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("bfam"), QStringLiteral("bf1"),
        QStringLiteral("bnone")};
    const QString path = writeTree(folder.path(), {{"b1", 1}, {"b2", 1}, {"bfam", 1}, {"bf1", 2}, {"bnone", 1}});
    ASSERT_FALSE(path.isEmpty());
    const QStringList bordered {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("bfam"), QStringLiteral("bf1")};

    auto history = [&](bool quick) {
        RouteWindow route(path, quick, [](bool on) { box_entries::setQuickRoute(on); });
        EXPECT_TRUE(route.open->opened);
        DocumentWindow& window = route.window();
        std::vector<BorderSeen> steps;
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, bordered);
            w.documentController().setLineAt(9 * 100 + 3);
        });
        for (const QString& name : {QStringLiteral("b2"), QStringLiteral("bf1")})
            route.run([&](DocumentWindow& w) {
                styleField(w, itemNamed(w, name), FieldText,
                    Dictionary::create({{RuleFormat, FormatBackgroundColor}, {RuleLevelFrom, 0}, {RuleLevelTo, 0},
                        {RuleValue, Value(Color::colorWithDeviceRed(0.0, 0.0, 0.6, 1.0))}}));
            });
        window.undoManager()->removeAllActions();
        const QStringList keysBefore = textFieldKeys(window, QStringLiteral("b2"));
        EXPECT_LT(keysBefore.indexOf(kBorder), keysBefore.indexOf(FormatBackgroundColor));
        steps.push_back(borderSeenIn(window));
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, names);
            w.documentController().setBorderTypeOfSelectedFields(0);
        });
        EXPECT_EQ(topLineStyle(window, QStringLiteral("b2")), QStringLiteral("solid"));
        EXPECT_EQ(topLineStyle(window, QStringLiteral("bf1")), QStringLiteral("solid"));
        EXPECT_TRUE(topLineStyle(window, QStringLiteral("bnone")).isEmpty());
        const QStringList keysAfter = textFieldKeys(window, QStringLiteral("b2"));
        if (quick)
            EXPECT_EQ(keysAfter, keysBefore);
        else
            EXPECT_EQ(keysAfter.last(), kBorder);
        steps.push_back(borderSeenIn(window));
        for (int round = 0; round < 2; ++round) {
            route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
            EXPECT_EQ(topLineStyle(window, QStringLiteral("b2")), QStringLiteral("dotted"));
            steps.push_back(borderSeenIn(window));
            route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
            steps.push_back(borderSeenIn(window));
        }
        return steps;
    };
    expectBothRoutesAlike(history, [&](const BorderSeen& quick, const BorderSeen& plain, const QString& step) {
        ASSERT_EQ(quick.size(), plain.size()) << step.toStdString();
        for (const auto& [name, seen] : plain) {
            const BorderItemSeen& other = quick.at(name);
            // Equal entries whatever their order.
            EXPECT_TRUE(other.textField == seen.textField) << name.toStdString() << ", " << step.toStdString();
            EXPECT_TRUE(equalAsStored(other.compiled, seen.compiled)) << name.toStdString() << ", " << step.toStdString();
            EXPECT_EQ(other.frames, seen.frames) << name.toStdString() << ", " << step.toStdString();
        }
    });
}

} // namespace
} // namespace ziv::test
