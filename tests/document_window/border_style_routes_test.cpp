// Changing the line style of the borders of many selected fields records, for its undo, only the
// entries each field lost, found by walking the field as it was beside the field as it is. A
// window on that route and one recording every field by looking each entry up must end the
// change, its undo and its redo with the same fields, compiled looks and frames on every item.
#include "window_test_support.h"

#include "controller/BorderRuleLookups.h"
#include "controller/ControllerDocument.h"
#include "controller/StyleRecords.h"
#include "model/AlikeCompiles.h"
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
    // Every item but the top one: only the first of a family's children links to its parent.
    Outline& outline = window.outlinerDocument().document().outline();
    for (OutlineItem* item : outline.items()) {
        if (item == outline.topItem() || item->isAttributeItem())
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

// Every item's text field, compiled style and drawn frames alike on both routes.
void expectBordersSeenAlike(const BorderSeen& quick, const BorderSeen& plain, const QString& step)
{
    ASSERT_EQ(quick.size(), plain.size()) << step.toStdString();
    for (const auto& [name, seen] : plain) {
        const BorderItemSeen& other = quick.at(name);
        const std::string where = name.toStdString() + ", " + step.toStdString();
        EXPECT_TRUE(equalAsStored(other.textField, seen.textField)) << where;
        EXPECT_TRUE(equalAsStored(other.compiled, seen.compiled)) << where;
        EXPECT_EQ(other.frames, seen.frames) << where;
    }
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
    ~QuickRouteRestored() { style_records::quickRoute.set(true); }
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
        RouteWindow route(path, quick, [](bool on) { style_records::quickRoute.set(on); });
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
    expectBothRoutesAlike(history, expectBordersSeenAlike);
}

struct BoxRouteRestored {
    ~BoxRouteRestored() { box_entries::quickRoute.set(true); }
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
        RouteWindow route(path, quick, [](bool on) { box_entries::quickRoute.set(on); });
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

struct FamilyListRouteRestored {
    ~FamilyListRouteRestored() { family_lists::quickRoute.set(true); }
};

// What one item's compile made of its cascade.
struct CascadeSeen {
    Value compiled;
    int levelFrom = 0;
    int levelTo = 0;
    std::vector<double> frames;
};

std::map<QString, CascadeSeen> cascadesSeenIn(DocumentWindow& window)
{
    std::map<QString, CascadeSeen> seen;
    Outline& outline = window.outlinerDocument().document().outline();
    for (OutlineItem* item : outline.items()) {
        if (item == outline.topItem() || item->isAttributeItem())
            continue;
        auto* styledItem = static_cast<StyledItem*>(item);
        CascadeSeen& row = seen[textOf(item)];
        row.compiled = Value(styledItem->stylesheetArrayCache());
        row.levelFrom = styledItem->effectiveBeginingLevelOfStyleSheet();
        row.levelTo = styledItem->effectiveEndLevelOfStyleSheet();
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item))
            for (const QRectF& r : {cell->itemFrame(), cell->textFrame(), cell->descendantsFrame(), cell->labelFrame()})
                row.frames.insert(row.frames.end(), {r.x(), r.y(), r.width(), r.height()});
    }
    return seen;
}

// Borders given to many items, compiled one after another: siblings with one set share their
// cascade list, but not the children of another parent compiled right after them (p1 gives its
// children a colour, p2 is not selected), nor holders of a list style (their compiled list rule
// names its holder), nor the next level. Every item compiles, undoes and redoes as with a list of
// its own for each.
TEST(BorderStyleRoutes, SharedCascadeListsCompileAsListsOfTheirOwn)
{
    const FamilyListRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("p1"), QStringLiteral("c11"), QStringLiteral("c12"),
        QStringLiteral("c21"), QStringLiteral("c22"), QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")};
    const QString path = writeTree(folder.path(), {{"p1", 1}, {"c11", 2}, {"c12", 2}, {"p2", 1}, {"c21", 2},
                                                      {"c22", 2}, {"s1", 1}, {"s2", 1}, {"s3", 1}});
    ASSERT_FALSE(path.isEmpty());

    auto history = [&](bool quick) {
        RouteWindow route(path, quick, [](bool on) { family_lists::quickRoute.set(on); });
        EXPECT_TRUE(route.open->opened);
        DocumentWindow& window = route.window();
        route.run([](DocumentWindow& w) {
            styleField(w, itemNamed(w, QStringLiteral("p1")), FieldText,
                Dictionary::create({{RuleFormat, FormatBackgroundColor}, {RuleLevelFrom, 0}, {RuleLevelTo, 1},
                    {RuleValue, Value(Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0))}}));
        });
        for (const QString& name : {QStringLiteral("s2"), QStringLiteral("s3")})
            route.run([&](DocumentWindow& w) { styleLabelsOf(w, itemNamed(w, name), listRule(2, 0, 1)); });
        window.undoManager()->removeAllActions();
        std::vector<std::map<QString, CascadeSeen>> steps;
        steps.push_back(cascadesSeenIn(window));
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, names);
            w.documentController().setLineAt(9 * 100 + 3);
        });
        auto listOf = [&window](const char* name) {
            return static_cast<StyledItem*>(itemNamed(window, QLatin1String(name)))->familyStyleSheets().get();
        };
        // The quick route is the one taken: alike siblings hold one list, the others their own.
        EXPECT_EQ(quick, listOf("c11") == listOf("c12"));
        EXPECT_EQ(quick, listOf("c21") == listOf("c22"));
        EXPECT_NE(listOf("c12"), listOf("c21"));
        EXPECT_NE(listOf("s2"), listOf("s3"));
        steps.push_back(cascadesSeenIn(window));
        for (int round = 0; round < 2; ++round) {
            route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
            steps.push_back(cascadesSeenIn(window));
            route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
            EXPECT_EQ(quick, listOf("c11") == listOf("c12"));
            steps.push_back(cascadesSeenIn(window));
        }
        return steps;
    };
    expectBothRoutesAlike(history, [&](const std::map<QString, CascadeSeen>& quick,
                                       const std::map<QString, CascadeSeen>& plain, const QString& step) {
        ASSERT_EQ(quick.size(), plain.size()) << step.toStdString();
        for (const auto& [name, seen] : plain) {
            const CascadeSeen& other = quick.at(name);
            const std::string where = name.toStdString() + ", " + step.toStdString();
            EXPECT_TRUE(equalAsStored(other.compiled, seen.compiled)) << where;
            EXPECT_EQ(other.levelFrom, seen.levelFrom) << where;
            EXPECT_EQ(other.levelTo, seen.levelTo) << where;
            EXPECT_EQ(other.frames, seen.frames) << where;
        }
    });
}

struct TextsRouteRestored {
    ~TextsRouteRestored() { style_records::unchangedTextsLeftOut.set(true); }
};

// The text objects of the items' text fields, by name.
std::map<QString, const Object*> textObjectsIn(DocumentWindow& window, const QStringList& names)
{
    std::map<QString, const Object*> texts;
    for (const QString& name : names)
        texts[name] = itemNamed(window, name)->objectForKeyDirectly(KeyValue, FieldText).toObjectPointer();
    return texts;
}

// A border changed on many fields leaves their texts alone: its undo and redo keep each item's
// text object (whose layout stays made), where a record of every text put a copy back. A bold
// face, which changes the texts, still records them: undone, they are as they were. Both routes
// end every step with the same fields and looks.
TEST(BorderStyleRoutes, UnchangedTextsStayThroughUndoAndChangedOnesComeBack)
{
    const TextsRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("tfam"), QStringLiteral("tf1")};
    const QString path = writeTree(folder.path(), {{"t1", 1}, {"t2", 1}, {"tfam", 1}, {"tf1", 2}});
    ASSERT_FALSE(path.isEmpty());

    for (const bool bold : {false, true}) {
        auto history = [&](bool quick) {
            RouteWindow route(path, quick, [](bool on) { style_records::unchangedTextsLeftOut.set(on); });
            EXPECT_TRUE(route.open->opened);
            DocumentWindow& window = route.window();
            route.run([&](DocumentWindow& w) {
                selectTextsOf(w, names);
                w.documentController().setLineAt(9 * 100 + 3);
            });
            window.undoManager()->removeAllActions();
            std::vector<BorderSeen> steps;
            steps.push_back(borderSeenIn(window));
            const auto textsBefore = textObjectsIn(window, names);
            route.run([&](DocumentWindow& w) {
                selectTextsOf(w, names);
                if (bold)
                    w.documentController().addFontTrait(2);
                else
                    w.documentController().setBorderTypeOfSelectedFields(0);
            });
            steps.push_back(borderSeenIn(window));
            for (int round = 0; round < 2; ++round) {
                route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
                if (quick && !bold)
                    EXPECT_EQ(textObjectsIn(window, names), textsBefore) << "undone";
                steps.push_back(borderSeenIn(window));
                // Undone, each field is as it was, texts and all.
                for (const auto& [name, seen] : steps.front())
                    EXPECT_TRUE(equalAsStored(steps.back().at(name).textField, seen.textField))
                        << name.toStdString() << (bold ? ", bold" : ", border");
                route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
                if (quick && !bold)
                    EXPECT_EQ(textObjectsIn(window, names), textsBefore) << "redone";
                steps.push_back(borderSeenIn(window));
            }
            return steps;
        };
        expectBothRoutesAlike(history, [&](const BorderSeen& quick, const BorderSeen& plain, const QString& step) {
            expectBordersSeenAlike(quick, plain, step + (bold ? QStringLiteral(", bold") : QStringLiteral(", border")));
        });
    }
}

struct AlikeEntriesRouteRestored {
    ~AlikeEntriesRouteRestored() { style_records::alikeItemsShareEntries.set(true); }
};

// The rule lists of the items' text fields that another of them holds too.
QStringList sharedRuleListsIn(DocumentWindow& window, const QStringList& names)
{
    std::map<const Object*, QString> holders;
    QStringList shared;
    for (const QString& name : names) {
        const Object* list = itemNamed(window, name)->objectForKeyDirectly(KeyStylesheet, FieldText).toObjectPointer();
        if (!list)
            continue;
        if (auto [at, added] = holders.emplace(list, name); !added)
            shared.append(at->second + QStringLiteral("/") + name);
    }
    return shared;
}

// Runs of items a border change replaced alike share their records' entries, broken by an item
// with another rule list (a colour too), one whose border was another line style, one with no
// border and a family: every item undoes and redoes, twice, to what entries of its own give, and
// each holds a rule list of its own.
TEST(BorderStyleRoutes, AlikeItemsSharingRecordsUndoAndRedoAsEntriesOfTheirOwn)
{
    const AlikeEntriesRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r4"),
        QStringLiteral("r5"), QStringLiteral("rbare"), QStringLiteral("r6"), QStringLiteral("rfam"), QStringLiteral("rf1"),
        QStringLiteral("rf2"), QStringLiteral("r7")};
    const QString path = writeTree(folder.path(),
        {{"r1", 1}, {"r2", 1}, {"r3", 1}, {"r4", 1}, {"r5", 1}, {"rbare", 1}, {"r6", 1}, {"rfam", 1}, {"rf1", 2},
            {"rf2", 2}, {"r7", 1}});
    ASSERT_FALSE(path.isEmpty());
    QStringList bordered = names;
    bordered.removeAll(QStringLiteral("rbare"));

    auto history = [&](bool quick) {
        RouteWindow route(path, quick, [](bool on) { style_records::alikeItemsShareEntries.set(on); });
        EXPECT_TRUE(route.open->opened);
        DocumentWindow& window = route.window();
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, bordered);
            w.documentController().setLineAt(9 * 100 + 3);
        });
        route.run([](DocumentWindow& w) {
            styleField(w, itemNamed(w, QStringLiteral("r3")), FieldText,
                Dictionary::create({{RuleFormat, FormatBackgroundColor}, {RuleLevelFrom, 0}, {RuleLevelTo, 0},
                    {RuleValue, Value(Color::colorWithDeviceRed(0.6, 0.0, 0.0, 1.0))}}));
        });
        route.run([](DocumentWindow& w) {
            selectTextsOf(w, {QStringLiteral("r5")});
            w.documentController().setBorderTypeOfSelectedFields(1);
        });
        window.undoManager()->removeAllActions();
        std::vector<BorderSeen> steps;
        steps.push_back(borderSeenIn(window));
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, names);
            w.documentController().setBorderTypeOfSelectedFields(0);
        });
        EXPECT_EQ(topLineStyle(window, QStringLiteral("r5")), QStringLiteral("solid"));
        steps.push_back(borderSeenIn(window));
        for (int round = 0; round < 2; ++round) {
            route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
            EXPECT_EQ(topLineStyle(window, QStringLiteral("r5")), QStringLiteral("double"));
            EXPECT_EQ(topLineStyle(window, QStringLiteral("r4")), QStringLiteral("dotted"));
            // The colour's rule is r3's alone: its list is not the one the others take back.
            const Ref<Array> r3Rules
                = itemNamed(window, QStringLiteral("r3"))->objectForKeyDirectly(KeyStylesheet, FieldText).toArray();
            EXPECT_EQ(r3Rules ? r3Rules->count() : 0, 2);
            EXPECT_EQ(sharedRuleListsIn(window, names), QStringList()) << "undone";
            steps.push_back(borderSeenIn(window));
            route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
            EXPECT_EQ(sharedRuleListsIn(window, names), QStringList()) << "redone";
            steps.push_back(borderSeenIn(window));
        }
        return steps;
    };
    expectBothRoutesAlike(history, expectBordersSeenAlike);
}

struct OwnRulesReadRouteRestored {
    ~OwnRulesReadRouteRestored() { style_records::ownRulesReadOnce.set(true); }
};

// A rule given to the text field of each named item in one change, with a second rule beside it
// when given.
void styleTextsOf(DocumentWindow& window, const QStringList& names, const Ref<Dictionary>& rule,
    const Ref<Dictionary>& beside = nullptr)
{
    Ref<Array> requests = Array::create();
    for (const Ref<Dictionary>& each : {rule, beside})
        if (each)
            requests->addObject(Dictionary::create({{QStringLiteral("rule"), each}, {PointerField, FieldText}}));
    Ref<Array> pointers = Array::create();
    for (const QString& name : names)
        pointers->addObject(itemNamed(window, name)->pointerDictionaryWithField(FieldText));
    window.documentController().changeStyleSheetRules(requests, pointers, nullptr);
}

Ref<Dictionary> textRuleOf(const QString& format, int to, const Value& value)
{
    return Dictionary::create({{RuleFormat, format}, {RuleLevelFrom, 0}, {RuleLevelTo, to}, {RuleValue, value}});
}

struct RecordRouteCase {
    const char* name;
    std::function<void(DocumentWindow&)> change;
};

// Each change, made after a dotted box on the texts of `bordered` (and `laterLooks`, when given),
// through both routes of the switch: every step, undo and redo twice, ends with the same fields,
// looks and frames on both, and each undo gives back every field as it was, texts and all, and
// each redo as the change left it.
void expectRecordRoutesAlike(const QString& path, const QStringList& bordered, const std::function<void(bool)>& setRoute,
    const std::vector<RecordRouteCase>& cases, const std::function<void(DocumentWindow&)>& laterLooks = nullptr)
{
    for (const RecordRouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto history = [&](bool quick) {
            RouteWindow route(path, quick, setRoute);
            EXPECT_TRUE(route.open->opened);
            DocumentWindow& window = route.window();
            route.run([&](DocumentWindow& w) {
                selectTextsOf(w, bordered);
                w.documentController().setLineAt(9 * 100 + 3);
            });
            if (laterLooks)
                route.run(laterLooks);
            window.undoManager()->removeAllActions();
            std::vector<BorderSeen> steps;
            steps.push_back(borderSeenIn(window));
            route.run(c.change);
            EXPECT_TRUE(window.undoManager()->canUndo());
            steps.push_back(borderSeenIn(window));
            for (int round = 0; round < 2; ++round) {
                route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
                steps.push_back(borderSeenIn(window));
                for (const auto& [name, seen] : steps.front())
                    EXPECT_TRUE(equalAsStored(steps.back().at(name).textField, seen.textField))
                        << name.toStdString() << ", undone";
                route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
                steps.push_back(borderSeenIn(window));
                for (const auto& [name, seen] : steps[1])
                    EXPECT_TRUE(equalAsStored(steps.back().at(name).textField, seen.textField))
                        << name.toStdString() << ", redone";
            }
            return steps;
        };
        expectBothRoutesAlike(history, expectBordersSeenAlike);
    }
}

const QStringList kRecordRouteNames {QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("ufam"),
    QStringLiteral("uf1"), QStringLiteral("uf2"), QStringLiteral("ubare")};
const QStringList kRecordRouteBordered {QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("ufam"),
    QStringLiteral("uf1")};

QString recordRouteTree(const QTemporaryDir& folder)
{
    return writeTree(folder.path(), {{"u1", 1}, {"u2", 1}, {"ufam", 1}, {"uf1", 2}, {"uf2", 2}, {"ubare", 1}});
}

// Rules written once read: a border style on fields with and without one, a background for the
// fields' families given to fields with rules and without (the families compile again), one for
// their own level alone (they do not), and a box given again where some fields had one.
TEST(BorderStyleRoutes, OwnRulesReadOnceCompileUndoAndRedoAsReadAgain)
{
    const OwnRulesReadRouteRestored restore;
    QTemporaryDir folder;
    const QString path = recordRouteTree(folder);
    ASSERT_FALSE(path.isEmpty());
    const QStringList& names = kRecordRouteNames;
    const Value green(Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0));
    expectRecordRoutesAlike(path, kRecordRouteBordered,
        [](bool on) { style_records::ownRulesReadOnce.set(on); },
        {
            {"border style",
                [&](DocumentWindow& w) {
                    selectTextsOf(w, names);
                    w.documentController().setBorderTypeOfSelectedFields(2);
                }},
            {"background to families",
                [&](DocumentWindow& w) {
                    styleTextsOf(w, {QStringLiteral("u1"), QStringLiteral("ufam"), QStringLiteral("ubare")},
                        textRuleOf(FormatBackgroundColor, 1, green));
                }},
            {"background to own level",
                [&](DocumentWindow& w) {
                    styleTextsOf(w, names, textRuleOf(FormatBackgroundColor, 0, green));
                }},
            {"box again",
                [&](DocumentWindow& w) {
                    selectTextsOf(w, {QStringLiteral("u2"), QStringLiteral("ufam"), QStringLiteral("ubare")});
                    w.documentController().setLineAt(9 * 100 + 1);
                }},
        });
}

// A dashed border of the top and bottom sides for a field's own level.
Ref<Dictionary> dashedTopAndBottom()
{
    auto line = [] { return Dictionary::create({{QStringLiteral("style"), QStringLiteral("dashed")}}); };
    return textRuleOf(kBorder, 0, Dictionary::create({{QStringLiteral("top"), line()}, {QStringLiteral("bottom"), line()}}));
}

struct AlikeRunsRouteRestored {
    ~AlikeRunsRouteRestored() { style_records::alikeRunsMergedOnce.set(true); }
};

// Runs of fields in a row holding the same rule objects, merged once, broken by a boxed field with
// a colour too, one with a box of two sides, fields without rules and a family: a border style,
// a background for the families (the followers' families compile again), one for the fields' own
// level, fields named twice in a row (merged on their own), and a box given again to a field
// without rules between boxed ones.
TEST(BorderStyleRoutes, AlikeRunsMergedOnceCompileUndoAndRedoAsMergedOneByOne)
{
    const AlikeRunsRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("rc"), QStringLiteral("r3"),
        QStringLiteral("r4"), QStringLiteral("rfam"), QStringLiteral("rf1"), QStringLiteral("rf2"),
        QStringLiteral("rbare"), QStringLiteral("r5")};
    const QString path = writeTree(folder.path(),
        {{"r1", 1}, {"r2", 1}, {"rc", 1}, {"r3", 1}, {"r4", 1}, {"rfam", 1}, {"rf1", 2}, {"rf2", 2}, {"rbare", 1},
            {"r5", 1}});
    ASSERT_FALSE(path.isEmpty());
    const QStringList bordered {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("rc"), QStringLiteral("r3"),
        QStringLiteral("rfam"), QStringLiteral("rf1"), QStringLiteral("r5")};
    const Value green(Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0));
    const Ref<Dictionary> twoSides = dashedTopAndBottom();
    expectRecordRoutesAlike(
        path, bordered, [](bool on) { style_records::alikeRunsMergedOnce.set(on); },
        {
            {"border style",
                [&](DocumentWindow& w) {
                    selectTextsOf(w, names);
                    w.documentController().setBorderTypeOfSelectedFields(1);
                }},
            {"background to families",
                [&](DocumentWindow& w) {
                    styleTextsOf(w,
                        {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("rc"),
                            QStringLiteral("r3"), QStringLiteral("rfam"), QStringLiteral("rf1")},
                        textRuleOf(FormatBackgroundColor, 1, green));
                }},
            {"background to own level",
                [&](DocumentWindow& w) {
                    styleTextsOf(w, names, textRuleOf(FormatBackgroundColor, 0, green));
                }},
            {"fields named twice",
                [&](DocumentWindow& w) {
                    styleTextsOf(w,
                        {QStringLiteral("r1"), QStringLiteral("r1"), QStringLiteral("r2"),
                            QStringLiteral("r2"), QStringLiteral("rc")},
                        textRuleOf(FormatBackgroundColor, 1, green));
                }},
            {"box between boxes",
                [&](DocumentWindow& w) {
                    selectTextsOf(w, {QStringLiteral("r2"), QStringLiteral("rbare"), QStringLiteral("r5")});
                    w.documentController().setLineAt(9 * 100 + 1);
                }},
        },
        [&](DocumentWindow& w) {
            styleTextsOf(w, {QStringLiteral("rc")}, textRuleOf(FormatBackgroundColor, 0, Value(Color::colorWithDeviceRed(0.6, 0.0, 0.0, 1.0))));
            styleTextsOf(w, {QStringLiteral("r4")}, twoSides);
        });
}

struct FoundRulesRouteRestored {
    ~FoundRulesRouteRestored() { border_rules::foundRulesReused.set(true); }
};

// The sides of the border of the item's text, in their order.
QStringList borderSides(DocumentWindow& window, const QString& name)
{
    const Ref<Dictionary> box = itemNamed(window, name)->objectForKeyDirectly(kBorder, FieldText).toDictionary();
    return box ? box->allKeys() : QStringList();
}

// Fields one after another whose rules are the same objects as the field's before them and
// fields whose rules are not: a box all around, a box of two sides (as many rules as the field
// before holds), the box all around beside a colour, and the box of two sides given to three
// fields in one change, with a field without rules between them. Each field's border
// becomes solid on its own sides, and every step, undo and redo twice, ends alike on both routes.
TEST(BorderStyleRoutes, FieldsWithTheSameRuleObjectsFindTheBorderTheFieldBeforeFound)
{
    const FoundRulesRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("w1"), QStringLiteral("v3"),
        QStringLiteral("vbare"), QStringLiteral("w2"), QStringLiteral("w3")};
    const QString path = writeTree(folder.path(),
        {{"v1", 1}, {"v2", 1}, {"w1", 1}, {"v3", 1}, {"vbare", 1}, {"w2", 1}, {"w3", 1}});
    ASSERT_FALSE(path.isEmpty());
    const Ref<Dictionary> twoSides = dashedTopAndBottom();

    auto history = [&](bool quick) {
        RouteWindow route(path, quick, [](bool on) { border_rules::foundRulesReused.set(on); });
        EXPECT_TRUE(route.open->opened);
        DocumentWindow& window = route.window();
        route.run([](DocumentWindow& w) {
            selectTextsOf(w, {QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3")});
            w.documentController().setLineAt(9 * 100 + 3);
        });
        route.run([](DocumentWindow& w) {
            styleTextsOf(w, {QStringLiteral("v3")},
                textRuleOf(FormatBackgroundColor, 0, Value(Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0))));
        });
        route.run([&](DocumentWindow& w) {
            styleTextsOf(w, {QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w3")}, twoSides);
        });
        window.undoManager()->removeAllActions();
        std::vector<BorderSeen> steps;
        steps.push_back(borderSeenIn(window));
        std::map<QString, QStringList> sidesBefore;
        for (const QString& name : names)
            sidesBefore[name] = borderSides(window, name);
        EXPECT_EQ(sidesBefore[QStringLiteral("w1")].size(), 2);
        EXPECT_GT(sidesBefore[QStringLiteral("v2")].size(), 2);
        route.run([&](DocumentWindow& w) {
            selectTextsOf(w, names);
            w.documentController().setBorderTypeOfSelectedFields(0);
        });
        // Each field keeps its own sides, now solid.
        for (const QString& name : names) {
            const QStringList sides = borderSides(window, name);
            EXPECT_EQ(sides, sidesBefore[name]) << name.toStdString();
            EXPECT_EQ(topLineStyle(window, name), sides.isEmpty() ? QString() : QStringLiteral("solid"))
                << name.toStdString();
        }
        steps.push_back(borderSeenIn(window));
        for (int round = 0; round < 2; ++round) {
            route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
            EXPECT_EQ(topLineStyle(window, QStringLiteral("w1")), QStringLiteral("dashed"));
            EXPECT_EQ(topLineStyle(window, QStringLiteral("v2")), QStringLiteral("dotted"));
            steps.push_back(borderSeenIn(window));
            route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
            steps.push_back(borderSeenIn(window));
        }
        return steps;
    };
    expectBothRoutesAlike(history, expectBordersSeenAlike);
}

struct AlikeCompilesRouteRestored {
    ~AlikeCompilesRouteRestored() { alike_compiles::quickRoute.set(true); }
};

// The text fields of `texts` and the comment fields of `comments`, selected together.
void selectTextsAndCommentsOf(DocumentWindow& window, const QStringList& texts, const QStringList& comments)
{
    Ref<Array> selection = Array::create();
    for (const QString& name : texts)
        selection->addObject(itemNamed(window, name)->pointerDictionaryWithField(FieldText));
    for (const QString& name : comments)
        selection->addObject(itemNamed(window, name)->pointerDictionaryWithField(FieldComment));
    window.documentController().setSelectedObjectsWithUndo(selection);
}

// Items compiled one after another, most holding the same rule objects as the item before them:
// a run of boxed siblings followed by a field with another box of as many rules, one with a colour
// beside its box, a family (its children compiled between two siblings), and two boxed comments
// followed by a text boxed in the same change. Every change, undo and redo twice, ends alike when
// each item asks the engine for its own set.
TEST(BorderStyleRoutes, AlikeCompilesTakeTheItemBeforeAnswersAsAskingForTheirOwn)
{
    const AlikeCompilesRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("kd"),
        QStringLiteral("kc"), QStringLiteral("k4"), QStringLiteral("kfam"), QStringLiteral("kf1"),
        QStringLiteral("kf2"), QStringLiteral("k5"), QStringLiteral("km1"), QStringLiteral("km2"),
        QStringLiteral("kn")};
    const QString path = writeTree(folder.path(),
        {{"k1", 1}, {"k2", 1}, {"k3", 1}, {"kd", 1}, {"kc", 1}, {"k4", 1}, {"kfam", 1}, {"kf1", 2}, {"kf2", 2},
            {"k5", 1}, {"km1", 1}, {"km2", 1}, {"kn", 1}});
    ASSERT_FALSE(path.isEmpty());
    const QStringList bordered {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3"), QStringLiteral("kd"),
        QStringLiteral("kc"), QStringLiteral("k4"), QStringLiteral("kfam"), QStringLiteral("kf1"),
        QStringLiteral("kf2"), QStringLiteral("k5")};
    const QStringList comments {QStringLiteral("km1"), QStringLiteral("km2")};
    const Value green(Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0));
    const Ref<Dictionary> twoSides = dashedTopAndBottom();
    expectRecordRoutesAlike(
        path, bordered, [](bool on) { alike_compiles::quickRoute.set(on); },
        {
            {"border style",
                [&](DocumentWindow& w) {
                    selectTextsAndCommentsOf(w, names, comments);
                    w.documentController().setBorderTypeOfSelectedFields(1);
                }},
            {"box again",
                [&](DocumentWindow& w) {
                    selectTextsAndCommentsOf(w, names, comments);
                    w.documentController().setLineAt(9 * 100 + 1);
                }},
            {"background to families",
                [&](DocumentWindow& w) {
                    styleTextsOf(w,
                        {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("kfam"), QStringLiteral("k5")},
                        textRuleOf(FormatBackgroundColor, 1, green));
                }},
        },
        [&](DocumentWindow& w) {
            styleTextsOf(w, {QStringLiteral("kd")}, twoSides);
            styleTextsOf(w, {QStringLiteral("kc")}, textRuleOf(FormatBackgroundColor, 0, green));
            selectTextsAndCommentsOf(w, {QStringLiteral("kn")}, comments);
            w.documentController().setLineAt(9 * 100 + 3);
        });
}

struct TargetsRouteRestored {
    ~TargetsRouteRestored() { border_rules::targetsAtHand.set(true); }
};

// What one item holds and shows: all its fields, its compiled looks and its drawn frames.
struct WholeItemSeen {
    Value fields;
    Value compiled;
    std::vector<double> frames;
};

struct WindowSeen {
    std::map<QString, WholeItemSeen> items;
    Value selection;
    QString undoName;
};

WindowSeen windowSeenIn(DocumentWindow& window)
{
    WindowSeen seen;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        if (item->isAttributeItem())
            continue;
        WholeItemSeen& row = seen.items[textOf(item)];
        row.fields = Value(item->itemRawDictionary()).deepCopy();
        row.compiled = Value(static_cast<StyledItem*>(item)->stylesheetArrayCache());
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item))
            for (const QRectF& r : {cell->itemFrame(), cell->textFrame(), cell->descendantsFrame()})
                appendFrame(row.frames, r);
    }
    seen.selection = Value(window.documentController().selectedObjects()).deepCopy();
    seen.undoName = window.undoManager()->undoActionName();
    return seen;
}

void expectWindowsSeenAlike(const WindowSeen& quick, const WindowSeen& plain, const std::string& where)
{
    EXPECT_TRUE(equalAsStored(quick.selection, plain.selection)) << where;
    EXPECT_EQ(quick.undoName, plain.undoName) << where;
    ASSERT_EQ(quick.items.size(), plain.items.size()) << where;
    for (const auto& [name, seen] : plain.items) {
        const WholeItemSeen& other = quick.items.at(name);
        EXPECT_TRUE(equalAsStored(other.fields, seen.fields)) << name.toStdString() << ", " << where;
        EXPECT_TRUE(equalAsStored(other.compiled, seen.compiled)) << name.toStdString() << ", " << where;
        EXPECT_EQ(other.frames, seen.frames) << name.toStdString() << ", " << where;
    }
}

// A border change hands the rule change its fields with their items at hand, or as pointers that
// name them: fields with a border of their own, one with a colour given after its border, one
// whose border comes from its parent's rule for the family, one with none; selected as fields, as
// rows, and as the outline column (whose rules the top item holds for the whole column). Both
// routes end the change, its undo and its redo with the same fields, looks, frames and selection
// on every item, the top one too.
TEST(BorderStyleRoutes, FieldsAtHandChangeAsFieldsNamedByPointers)
{
    const TargetsRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("fam"), QStringLiteral("f1"),
        QStringLiteral("f2"), QStringLiteral("bare")};
    const QString path = writeTree(
        folder.path(), {{"a1", 1}, {"a2", 1}, {"fam", 1}, {"f1", 2}, {"f2", 2}, {"bare", 1}});
    ASSERT_FALSE(path.isEmpty());
    const QStringList bordered {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("f2")};

    const std::vector<std::pair<const char*, std::function<void(DocumentWindow&)>>> selections {
        {"fields", [&](DocumentWindow& w) { selectTextsOf(w, names); }},
        {"rows",
            [&](DocumentWindow& w) {
                Ref<Array> rows = Array::create();
                for (const QString& name : names)
                    rows->addObject(itemNamed(w, name)->pointerDictionaryWithField(ColumnSerialNumber));
                w.documentController().setSelectedObjectsWithUndo(rows);
            }},
        {"outline column", [](DocumentWindow& w) { w.documentController().selectColumnWithIdentifier(ColumnOutline); }},
    };
    // Not bound as a structured binding: clang 15 lets no lambda name one.
    for (const auto& entry : selections) {
        const auto& selection = entry.first;
        const auto& select = entry.second;
        auto history = [&](bool quick) {
            RouteWindow route(path, quick, [](bool on) { border_rules::targetsAtHand.set(on); });
            EXPECT_TRUE(route.open->opened);
            DocumentWindow& window = route.window();
            route.run([&](DocumentWindow& w) {
                selectTextsOf(w, bordered);
                w.documentController().setLineAt(9 * 100 + 3);
            });
            // The family's border, taken from a field given one: f1 has none of its own.
            const Value box = itemNamed(window, QStringLiteral("a1"))->objectForKeyDirectly(kBorder, FieldText);
            route.run([&](DocumentWindow& w) {
                styleField(w, itemNamed(w, QStringLiteral("fam")), FieldText,
                    Dictionary::create({{RuleFormat, kBorder}, {RuleLevelFrom, 0}, {RuleLevelTo, 1}, {RuleValue, box}}));
            });
            route.run([&](DocumentWindow& w) {
                styleField(w, itemNamed(w, QStringLiteral("a2")), FieldText,
                    Dictionary::create({{RuleFormat, FormatBackgroundColor}, {RuleLevelFrom, 0}, {RuleLevelTo, 0},
                        {RuleValue, Value(Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0))}}));
            });
            window.undoManager()->removeAllActions();
            route.run(select);
            std::vector<WindowSeen> steps;
            steps.push_back(windowSeenIn(window));
            // Dashed: the line style and then the dash pattern, two changes in one step.
            route.run([](DocumentWindow& w) { w.documentController().setBorderTypeOfSelectedFields(3); });
            steps.push_back(windowSeenIn(window));
            EXPECT_EQ(topLineStyle(window, QStringLiteral("a1")), QStringLiteral("dashed")) << selection;
            EXPECT_TRUE(topLineStyle(window, QStringLiteral("bare")).isEmpty()) << selection;
            for (int round = 0; round < 2; ++round) {
                route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
                EXPECT_EQ(topLineStyle(window, QStringLiteral("a1")), QStringLiteral("dotted")) << selection;
                steps.push_back(windowSeenIn(window));
                route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
                steps.push_back(windowSeenIn(window));
            }
            return steps;
        };
        expectBothRoutesAlike(history, [&](const WindowSeen& quick, const WindowSeen& plain, const QString& step) {
            expectWindowsSeenAlike(quick, plain, std::string(selection) + ", " + step.toStdString());
        });
    }
}


struct LookupsRouteRestored {
    ~LookupsRouteRestored() { format_lookups::quickRoute.set(true); }
};

// Rule commands on many fields apply each changed format to every item, reading what the items'
// compiled looks hold for it once for a run of items that share their looks, or once for each
// item. The fields: two alike, one with a background colour given after its border (its looks
// before differ from the others' though a command may give it the same looks after), one with a
// border of another line, one with a text colour, a family with a colour for its first child, one
// with no border. Each command ends, is undone and redone with the same fields, looks, frames and
// selection on both routes.
TEST(BorderStyleRoutes, RuleCommandsApplyAsReadingEachItemsLooks)
{
    const LookupsRouteRestored restore;
    QTemporaryDir folder;
    const QStringList names {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4"),
        QStringLiteral("fam"), QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("bare")};
    const QString path = writeTree(folder.path(),
        {{"a1", 1}, {"a2", 1}, {"a3", 1}, {"a4", 1}, {"fam", 1}, {"f1", 2}, {"f2", 2}, {"bare", 1}});
    ASSERT_FALSE(path.isEmpty());
    const QStringList bordered {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"), QStringLiteral("a4"),
        QStringLiteral("fam"), QStringLiteral("f1"), QStringLiteral("f2")};
    auto colour = [](double green) { return Color::colorWithDeviceRed(0.0, green, 0.0, 1.0); };
    auto textColour = [&colour] {
        return Dictionary::create(
            {{RuleFormat, FormatTextColor}, {RuleLevelFrom, 0}, {RuleLevelTo, 0}, {RuleValue, Value(colour(0.4))}});
    };

    const std::vector<std::pair<const char*, std::function<void(DocumentWindow&)>>> commands {
        {"solid border", [](DocumentWindow& w) { w.documentController().setBorderTypeOfSelectedFields(0); }},
        {"no border", [](DocumentWindow& w) { w.documentController().setNoLineAt(9); }},
        {"bold", [](DocumentWindow& w) { w.documentController().addFontTrait(2); }},
        {"underline", [](DocumentWindow& w) { w.documentController().underline(); }},
        {"background colour", [&](DocumentWindow& w) { w.documentController().setMultipleBGColor(colour(0.3)); }},
        {"no background colour", [](DocumentWindow& w) { w.documentController().setMultipleBGColor(nullptr); }},
        {"text colour",
            [&](DocumentWindow& w) {
                Ref<Array> requests = Array::create();
                requests->addObject(Dictionary::create({{QStringLiteral("rule"), textColour()}, {PointerField, FieldText}}));
                Ref<Array> pointers = Array::create();
                for (const QString& name : names)
                    pointers->addObject(itemNamed(w, name)->pointerDictionaryWithField(FieldItem));
                w.documentController().changeStyleSheetRules(requests, pointers, nullptr);
            }},
    };
    // Not bound as a structured binding: clang 15 lets no lambda name one.
    for (const auto& entry : commands) {
        const auto& command = entry.first;
        const auto& perform = entry.second;
        auto history = [&](bool quick) {
            RouteWindow route(path, quick, [](bool on) { format_lookups::quickRoute.set(on); });
            EXPECT_TRUE(route.open->opened);
            DocumentWindow& window = route.window();
            route.run([&](DocumentWindow& w) {
                selectTextsOf(w, bordered);
                w.documentController().setLineAt(9 * 100 + 3);
            });
            for (const QString& name : {QStringLiteral("a2"), QStringLiteral("f1")})
                route.run([&](DocumentWindow& w) {
                    styleField(w, itemNamed(w, name), FieldText,
                        Dictionary::create({{RuleFormat, FormatBackgroundColor}, {RuleLevelFrom, 0},
                            {RuleLevelTo, 0}, {RuleValue, Value(colour(0.6))}}));
                });
            // a3 with a line of another kind: changed, its border stays unlike the others'.
            route.run([&](DocumentWindow& w) {
                selectTextsOf(w, {QStringLiteral("a3")});
                w.documentController().setLineAt(9 * 100 + 1);
            });
            // a4 with the text colour the last command gives, fam without: given it, both come to
            // the same looks, fam's text coloured and a4's as it was.
            route.run([&](DocumentWindow& w) { styleField(w, itemNamed(w, QStringLiteral("a4")), FieldText, textColour()); });
            window.undoManager()->removeAllActions();
            route.run([&](DocumentWindow& w) { selectTextsOf(w, names); });
            std::vector<WindowSeen> steps;
            steps.push_back(windowSeenIn(window));
            route.run([&](DocumentWindow& w) { perform(w); });
            steps.push_back(windowSeenIn(window));
            for (int round = 0; round < 2; ++round) {
                route.run([](DocumentWindow& w) { w.undoManager()->undo(); });
                steps.push_back(windowSeenIn(window));
                route.run([](DocumentWindow& w) { w.undoManager()->redo(); });
                steps.push_back(windowSeenIn(window));
            }
            return steps;
        };
        expectBothRoutesAlike(history, [&](const WindowSeen& quick, const WindowSeen& plain, const QString& step) {
            expectWindowsSeenAlike(quick, plain, std::string(command) + ", " + step.toStdString());
        });
    }
}

} // namespace
} // namespace ziv::test
