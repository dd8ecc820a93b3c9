// A style rule given to many items at once: each item's stored rules are its old ones with the
// rule merged in, each compiled stylesheet is what compiling the item's own cascade alone gives,
// the looks are what a fresh application of the whole outline gives, and undo and redo put back
// the stored fields as they were. Random outlines of several levels with clones sharing stylesheets, some
// items carrying rules already.
#include "style_extras_fixture.h"

#include "controller/FontConfigurerContents.h"
#include "stylesheet/CompiledStylesheet.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/SharedCompiledStylesheets.h"

#include <optional>
#include <random>
#include <set>

namespace ziv::test {

namespace {

Ref<Dictionary> lineOf(const QString& style, double width)
{
    Ref<Dictionary> line = Dictionary::create();
    line->setObject(style, QStringLiteral("style"));
    line->setObject(width, QStringLiteral("width"));
    line->setObject(Color::colorWithCalibratedRed(0, 0, 1, 1), QStringLiteral("color"));
    return line;
}

Ref<Dictionary> boxOf(std::initializer_list<const char*> sides, const Ref<Dictionary>& line)
{
    Ref<Dictionary> box = Dictionary::create();
    for (const char* side : sides)
        box->setObject(line, QString::fromLatin1(side));
    return box;
}

Ref<Array> requestsFor(const Ref<Dictionary>& rule, const QString& field)
{
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule, QStringLiteral("rule"));
    request->setObject(field, PointerField);
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    return requests;
}

// root and 70 items at most five levels deep, up to three pairs of clones sharing stylesheets, a
// border on the texts of about a third, a line below on about a quarter (some of them bordered
// too), family colours on a few and a family colour label on a few; settled, with no undo.
class RandomOutline {
public:
    explicit RandomOutline(unsigned seed)
    {
        std::mt19937 random(seed);
        std::map<std::string, int> depth {{"root", 0}};
        std::vector<std::string> all {"root"};
        for (int i = 0; i < 70; ++i) {
            std::string parent;
            do
                parent = all[random() % all.size()];
            while (depth[parent] >= 5);
            const std::string name = "i" + std::to_string(i);
            f.child(parent, name);
            depth[name] = depth[parent] + 1;
            all.push_back(name);
            names.push_back(name);
        }
        for (int pair = 0; pair < 3; ++pair) {
            ControllerItem* a = f[names[random() % names.size()]];
            ControllerItem* b = f[names[random() % names.size()]];
            if (a == b || a->isClone() || b->isClone())
                continue;
            a->registerNewCloneToClones(b);
            for (ControllerItem* member : {a, b}) {
                member->setClonedState(true);
                member->setCloneStylesheet(true);
            }
        }
        f.settle();
        Ref<Array> bordered = Array::create();
        Ref<Array> underlined = Array::create();
        Ref<Array> coloured = Array::create();
        Ref<Array> labelled = Array::create();
        for (const std::string& name : names) {
            if (random() % 3 == 0)
                bordered->addObject(f.pointer(name, FieldText));
            if (random() % 4 == 0)
                underlined->addObject(f.pointer(name, FieldText));
            if (random() % 10 == 0)
                coloured->addObject(f.pointer(name, FieldText));
            if (random() % 8 == 0)
                labelled->addObject(f.pointer(name, FieldText));
        }
        f.userEvent([&] {
            f.controller->changeStyleSheetRules(
                requestsFor(makeRule(QStringLiteral("border"), 0, 0,
                                boxOf({"top", "left"}, lineOf(QStringLiteral("dotted"), 1))),
                    FieldText),
                bordered, nullptr);
            // Another line below some, bordered or not: the borders differ from item to item.
            f.controller->changeStyleSheetRules(
                requestsFor(makeRule(QStringLiteral("border"), 0, 0,
                                boxOf({"bottom"}, lineOf(QStringLiteral("dashed"), 2))),
                    FieldText),
                underlined, nullptr);
            f.controller->changeStyleSheetRules(requestsFor(makeRule(QStringLiteral("background-color"), 0, 999,
                                                                Color::colorWithCalibratedRed(0, 1, 0, 1)),
                                                    FieldText),
                coloured, nullptr);
            // The items below these take the label of their own level as inherited.
            f.controller->changeStyleSheetRules(
                requestsFor(makeRule(QStringLiteral("color-label"), 0, 999, 3), FieldText), labelled, nullptr);
        });
        f.settle();
        for (const std::string& name : names)
            if (random() % 2 == 0)
                selected.push_back(name);
    }

    StylingFixture f;
    std::vector<std::string> names;
    std::vector<std::string> selected;
};

// An item's entries with the ids of items given as their places in the outline: each outline
// draws ids of its own.
Value withPlacesForIds(const Value& value, const std::map<std::uint64_t, int>& places)
{
    if (value.type() == Value::Type::Integer) {
        const auto found = places.find(value.toUInt64());
        return found == places.end() ? value : Value(found->second);
    }
    if (const Ref<Array> array = value.toArray()) {
        Ref<Array> copy = Array::create();
        for (const Value& element : *array)
            copy->addObject(withPlacesForIds(element, places));
        return copy;
    }
    if (const Ref<Dictionary> dictionary = value.toDictionary()) {
        Ref<Dictionary> copy = Dictionary::create();
        dictionary->forEach([&](const QString& key, const Value& entry) {
            copy->setObject(withPlacesForIds(entry, places), key);
        });
        return copy;
    }
    return value;
}

std::map<std::uint64_t, int> placesOf(ControllerFixture& f)
{
    std::map<std::uint64_t, int> places;
    for (OutlineItem* item : f.document->outline().items())
        places.emplace(item->uniqueIdValue(), int(places.size()));
    return places;
}

// Every item's stored fields but for the modification date. (Undo may leave the entries of a
// field in another order, which no reader of a field tells apart.)
Value storedContent(ControllerFixture& f)
{
    const std::map<std::uint64_t, int> places = placesOf(f);
    Ref<Array> items = Array::create();
    for (OutlineItem* item : f.document->outline().items()) {
        Ref<Dictionary> fields = Dictionary::create();
        item->itemRawDictionary()->forEach([&](const QString& field, const Value& value) {
            if (field != ColumnModificationDate)
                fields->setObject(withPlacesForIds(value, places), field);
        });
        items->addObject(fields);
    }
    return Value(items);
}

// The items whose compiled stylesheets differ from a compile of their own cascades that shares
// nothing with any other item's.
std::string compiledDifferences(ControllerFixture& f)
{
    std::string differences;
    const std::vector<OutlineItem*>& items = f.document->outline().items();
    for (size_t i = 0; i < items.size(); ++i) {
        auto* item = static_cast<ControllerItem*>(items[i]);
        const Ref<Dictionary> alone = compiledStylesheetForItem(
            item->familyStyleSheets(), item->indentLevel(), item->isAttributeItem(), &f.document->columns());
        if (Value(item->stylesheetArrayCache())
            != Value(alone && !alone->isEmpty() ? alone : Ref<Dictionary>()))
            differences += "item " + std::to_string(i) + "\n";
    }
    return differences;
}

// Each item's rules for the text, as a list of their descriptions.
std::vector<QString> textRulesOf(ControllerFixture& f)
{
    std::vector<QString> rules;
    for (OutlineItem* item : f.document->outline().items())
        rules.push_back(item->objectForKeyDirectly(KeyStylesheet, FieldText).description());
    return rules;
}

// Runs the command on the selected items of a random outline within one user event. `expected`
// gives, before the command, the text rules an item is to have after it (nil for none), or
// nothing where it keeps its own; `holder` is the item the command merges the rules for: the
// item, or for a clone sharing stylesheets the first selected member of its group. Then checks
// the outline after the command, after undo and after redo.
void expectRulesMergedThroughUndoAndRedo(unsigned seed, const std::function<void(RandomOutline&)>& command,
    const std::function<std::optional<Value>(ControllerItem*, bool selected, ControllerItem* holder)>& expected)
{
    RandomOutline outline(seed);
    ControllerFixture& f = outline.f;
    std::set<ControllerItem*> selected;
    for (const std::string& name : outline.selected) {
        selected.insert(f[name]);
        for (CloneItem* clone : f[name]->isClone() && f[name]->cloneStylesheets()
                ? f[name]->cloneItems()
                : std::vector<CloneItem*> {})
            if (static_cast<ControllerItem*>(clone)->cloneStylesheets())
                selected.insert(static_cast<ControllerItem*>(clone));
    }
    std::set<ControllerItem*> targets;
    for (const std::string& name : outline.selected)
        targets.insert(f[name]);
    auto holderOf = [&](ControllerItem* item) {
        for (OutlineItem* member : f.document->outline().items()) {
            auto* candidate = static_cast<ControllerItem*>(member);
            if (!targets.count(candidate))
                continue;
            if (candidate == item)
                return item;
            if (item->isClone() && item->cloneStylesheets() && candidate->cloneStylesheets())
                for (CloneItem* clone : item->cloneItems())
                    if (static_cast<ControllerItem*>(clone) == candidate)
                        return candidate;
        }
        return item;
    };
    std::vector<QString> rulesAfter;
    for (OutlineItem* outlineItem : f.document->outline().items()) {
        auto* item = static_cast<ControllerItem*>(outlineItem);
        const std::optional<Value> rules = expected(item, selected.count(item) > 0, holderOf(item));
        rulesAfter.push_back(
            (rules ? *rules : item->objectForKeyDirectly(KeyStylesheet, FieldText)).description());
    }
    const Value contentBefore = storedContent(f);
    f.userEvent([&] { command(outline); });
    ASSERT_TRUE(f.owner.undo.canUndo()) << "the command changed nothing";
    const std::vector<QString> rulesNow = textRulesOf(f);
    ASSERT_EQ(rulesNow.size(), rulesAfter.size());
    for (size_t i = 0; i < rulesNow.size(); ++i) {
        auto* item = static_cast<ControllerItem*>(f.document->outline().items()[i]);
        EXPECT_EQ(rulesNow[i], rulesAfter[i]) << "item " << i << (selected.count(item) ? ", selected" : "")
                                               << (item->isClone() ? ", a clone" : "") << ", seed " << seed;
    }
    const Value contentAfter = storedContent(f);
    for (const char* step : {"after the command", "after undo", "after redo"}) {
        if (std::string(step) == "after undo") {
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_TRUE(storedContent(f) == contentBefore) << step << ", seed " << seed;
        } else if (std::string(step) == "after redo") {
            f.userEvent([&] { f.owner.undo.redo(); });
            EXPECT_TRUE(storedContent(f) == contentAfter) << step << ", seed " << seed;
        }
        EXPECT_EQ(compiledDifferences(f), "") << step << ", seed " << seed;
        EXPECT_EQ(differenceFromFreshApplication(f), "") << step << ", seed " << seed;
    }
}

} // namespace

TEST(StyleRulesOnManyItems, ARuleGivenToAllSelectedMergesIntoEachAndCompilesAsEachAlone)
{
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    struct Case {
        const char* name;
        Ref<Dictionary> rule;
    };
    const Case cases[] = {
        {"a colour of the item's own level", makeRule(QStringLiteral("background-color"), 0, 0, red)},
        {"a colour of the whole family", makeRule(QStringLiteral("background-color"), 0, 999, red)},
        {"a colour of the descendants", makeRule(QStringLiteral("background-color"), 1, 999, red)},
        {"the family colour taken off", makeRule(QStringLiteral("background-color"), 0, 999)},
        {"a border merged into the stored box",
            makeRule(QStringLiteral("border"), 0, 0,
                boxOf({"bottom", "left"}, lineOf(QStringLiteral("solid"), 2)))},
        // Given where no ancestor's rule gives it already, taken off (its value dropped) where one
        // does: the same rule and the same old rules merge to different rules item by item.
        {"a colour label some items inherit", makeRule(QStringLiteral("color-label"), 0, 0, 3)},
        // Added where a field has no border yet, the rule keeps only its drawn sides: each item
        // must get a copy so reduced, never the request's rule itself.
        {"a border with a side drawn and a side empty",
            [] {
                Ref<Dictionary> box = boxOf({"bottom"}, lineOf(QStringLiteral("dashed"), 1));
                box->setObject(Dictionary::create(), QStringLiteral("top"));
                return makeRule(QStringLiteral("border"), 0, 0, box);
            }()},
    };
    for (const Case& c : cases)
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(c.name);
            expectRulesMergedThroughUndoAndRedo(
                seed,
                [&c](RandomOutline& outline) {
                    Ref<Array> pointers = Array::create();
                    for (const std::string& name : outline.selected)
                        pointers->addObject(outline.f.pointer(name, FieldText));
                    const Value requested = Value(c.rule).deepCopy();
                    outline.f.controller->changeStyleSheetRules(
                        requestsFor(c.rule, FieldText), pointers, nullptr);
                    // The items' rules are copies: the request is as it was given.
                    EXPECT_TRUE(Value(c.rule) == requested);
                },
                [&c](ControllerItem* item, bool selected, ControllerItem* holder) -> std::optional<Value> {
                    if (!selected)
                        return std::nullopt;
                    Ref<Dictionary> set = Dictionary::create();
                    Ref<Dictionary> entry = Dictionary::create();
                    const Value rules = item->objectForKeyDirectly(KeyStylesheet, FieldText);
                    if (!rules.isNil())
                        entry->setObject(rules.deepCopy(), KeyStylesheet);
                    set->setObject(entry, FieldText);
                    const Ref<Dictionary> adjusted = c.rule->mutableCopy();
                    modifyRuleForItemItself(adjusted, holder, FieldText);
                    addRuleForIdentifierToStylesheet(adjusted, FieldText, set);
                    return entry->objectForKey(KeyStylesheet);
                });
        }
}

// Rules for two fields of each item in one change, the one reaching the family, the other the
// item alone: each item is recorded for both fields, though its record is asked for them in turn
// many times (as a target, then as each format reaches it), and undo and redo put both back.
TEST(StyleRulesOnManyItems, RulesForTwoFieldsOfEachItemInOneChangeAreUndoneAndRedoneBoth)
{
    const Ref<Dictionary> border
        = makeRule(QStringLiteral("border"), 0, 0, boxOf({"bottom", "left"}, lineOf(QStringLiteral("solid"), 2)));
    const Ref<Dictionary> colour
        = makeRule(QStringLiteral("background-color"), 0, 999, Color::colorWithCalibratedRed(1, 0, 0, 1));
    struct Case {
        const char* name;
        bool textFirst;
    };
    for (const Case& c : {Case {"the text's rule first", true}, Case {"the comment's rule first", false}})
        for (unsigned seed : {7u, 8u, 9u}) {
            SCOPED_TRACE(c.name);
            expectRulesMergedThroughUndoAndRedo(
                seed,
                [&](RandomOutline& outline) {
                    Ref<Array> pointers = Array::create();
                    for (const std::string& name : outline.selected)
                        pointers->addObject(outline.f.pointer(name, FieldText));
                    const Ref<Array> text = requestsFor(border, FieldText);
                    const Ref<Array> comment = requestsFor(colour, FieldComment);
                    Ref<Array> requests = Array::create();
                    for (const Ref<Array>& part : c.textFirst ? std::vector {text, comment} : std::vector {comment, text})
                        requests->addObject(part->objectAtIndex(0));
                    outline.f.controller->changeStyleSheetRules(requests, pointers, nullptr);
                },
                [&](ControllerItem* item, bool selected, ControllerItem* holder) -> std::optional<Value> {
                    if (!selected)
                        return std::nullopt;
                    Ref<Dictionary> set = Dictionary::create();
                    Ref<Dictionary> entry = Dictionary::create();
                    const Value rules = item->objectForKeyDirectly(KeyStylesheet, FieldText);
                    if (!rules.isNil())
                        entry->setObject(rules.deepCopy(), KeyStylesheet);
                    set->setObject(entry, FieldText);
                    const Ref<Dictionary> adjusted = border->mutableCopy();
                    modifyRuleForItemItself(adjusted, holder, FieldText);
                    addRuleForIdentifierToStylesheet(adjusted, FieldText, set);
                    return entry->objectForKey(KeyStylesheet);
                });
        }
}

TEST(StyleRulesOnManyItems, ABorderStyleGivenToAllSelectedFieldsReachesEachBorderAndCompilesAsEachAlone)
{
    for (unsigned seed : {4u, 5u, 6u})
        expectRulesMergedThroughUndoAndRedo(
            seed,
            [](RandomOutline& outline) {
                selectItems(outline.f, outline.selected, FieldText);
                outline.f.controller->changeBorderAttribute(
                    QStringLiteral("style"), QStringLiteral("double"));
            },
            [](ControllerItem* item, bool selected, ControllerItem*) -> std::optional<Value> {
                const Ref<Array> rules = item->objectForKeyDirectly(KeyStylesheet, FieldText).toArray();
                if (!selected || !rules)
                    return std::nullopt;
                Ref<Array> changed = Value(rules).deepCopy().toArray();
                for (const Value& value : *changed) {
                    const Ref<Dictionary> rule = value.toDictionary();
                    if (rule->stringForKey(QStringLiteral("format")) != QLatin1String("border")
                        || rule->integerForKey(QStringLiteral("level from")) != 0
                        || rule->integerForKey(QStringLiteral("level to")) != 0)
                        continue;
                    rule->dictionaryForKey(QStringLiteral("value"))
                        ->forEach([](const QString&, const Value& line) {
                            line.toDictionary()->setObject(QStringLiteral("double"), QStringLiteral("style"));
                        });
                }
                return Value(changed);
            });
}

// A border style changes the fields' own rules alone, though a rule of the parent for the level
// below gives them more sides than their own: what they show merges the two, and the sides they
// only inherit stay the parent's. For the text and for a column, and with a field that has no
// rule of its own among those selected.
TEST(StyleRulesOnManyItems, ABorderStyleChangesTheFieldsOwnRulesNotTheSidesTheyInherit)
{
    struct Case {
        const char* name;
        bool column;
    };
    for (const Case& c : {Case {"the text", false}, Case {"a column", true}}) {
        SCOPED_TRACE(c.name);
        StylingFixture f;
        f.child("root", "parent");
        f.children("parent", "c", 3);
        QString field = FieldText;
        if (c.column) {
            f.userEvent([&] { f.controller->addColumn(0); });
            field = f.controller->customColumnIdentifiers().value(0);
            ASSERT_FALSE(field.isEmpty());
        }
        f.settle();
        f.userEvent([&] {
            f.controller->changeStyleSheetRules(
                requestsFor(makeRule(QStringLiteral("border"), 1, 1,
                                boxOf({"top"}, lineOf(QStringLiteral("dashed"), 2))),
                    field),
                Array::create({Value(f.pointer("parent", field))}), nullptr);
            f.controller->changeStyleSheetRules(
                requestsFor(makeRule(QStringLiteral("border"), 0, 0,
                                boxOf({"left"}, lineOf(QStringLiteral("dotted"), 1))),
                    field),
                Array::create({Value(f.pointer("c1", field)), Value(f.pointer("c2", field))}), nullptr);
        });
        f.settle();
        f.owner.undo.removeAllActions();
        auto sidesOf = [&](const Ref<Dictionary>& rule) {
            std::map<QString, QString> sides;
            const Ref<Dictionary> value = rule ? rule->dictionaryForKey(QStringLiteral("value")) : nullptr;
            if (value)
                value->forEach([&](const QString& side, const Value& line) {
                    sides[side] = line.toDictionary()->stringForKey(QStringLiteral("style"));
                });
            return sides;
        };
        auto ownBorder = [&](const char* name) {
            const Ref<Array> rules = f[name]->objectForKeyDirectly(KeyStylesheet, field).toArray();
            Ref<Dictionary> found;
            if (rules)
                for (const Value& value : *rules)
                    if (value.toDictionary()->stringForKey(QStringLiteral("format")) == QLatin1String("border"))
                        found = value.toDictionary();
            return found;
        };
        auto shownBorder = [&](const char* name) {
            const Ref<Dictionary> compiled = f[name]->stylesheetArrayCache();
            const Ref<Dictionary> formats = compiled ? compiled->dictionaryForKey(field) : nullptr;
            return formats ? formats->dictionaryForKey(QStringLiteral("border")) : nullptr;
        };
        using Sides = std::map<QString, QString>;
        ASSERT_EQ(sidesOf(shownBorder("c1")), (Sides {{"left", "dotted"}, {"top", "dashed"}}));

        selectItems(f, {"c1", "c2", "c3"}, field);
        f.userEvent([&] { f.controller->changeBorderAttribute(QStringLiteral("style"), QStringLiteral("double")); });
        for (const char* name : {"c1", "c2"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(sidesOf(ownBorder(name)), (Sides {{"left", "double"}}));
            EXPECT_EQ(sidesOf(shownBorder(name)), (Sides {{"left", "double"}, {"top", "dashed"}}));
        }
        // The third had only the parent's side: it takes a rule of its own for that side.
        EXPECT_EQ(sidesOf(ownBorder("c3")), (Sides {{"top", "double"}}));
        EXPECT_EQ(sidesOf(ownBorder("parent")), (Sides {{"top", "dashed"}})) << "the parent's rule is not selected";
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(sidesOf(ownBorder("c1")), (Sides {{"left", "dotted"}}));
        EXPECT_EQ(ownBorder("c3"), nullptr);
        EXPECT_EQ(sidesOf(shownBorder("c3")), (Sides {{"top", "dashed"}}));
    }
}

// Finding the selected fields for a text command: fields whose items' rules make them
// truth values are left out item by item, whether neighbouring rows share one compiled
// stylesheet or alternate between two.
TEST(StyleRulesOnManyItems, FindingTheSelectedFieldsLeavesOutEachItemsFieldsOfTruthValues)
{
    StylingFixture f;
    const QString words = QStringLiteral("words");
    f.document->columns().addColumnWithIdentifier(
        words, 80.0f, QStringLiteral("text"), true, true, QString(), ColumnOutline, Value());
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "i" + std::to_string(i);
        f.child("root", name);
        f[name]->setObjectDirectly(AttributedString::create(QString::fromStdString(name)), KeyValue, FieldText);
        f[name]->setObjectDirectly(AttributedString::create(QStringLiteral("w%1").arg(i)), KeyValue, words);
        names.push_back(name);
    }
    f.settle();
    // Alternating, then a run of three alike.
    Ref<Array> truthValued = Array::create();
    for (const char* name : {"i1", "i3", "i5", "i8", "i9", "i10"})
        truthValued->addObject(f.pointer(name, words));
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(FormatFieldType, QStringLiteral("format"));
    rule->setObject(0, QStringLiteral("level from"));
    rule->setObject(0, QStringLiteral("level to"));
    rule->setObject(QStringLiteral("bool"), QStringLiteral("value"));
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(rule, QStringLiteral("rule"));
    request->setObject(words, PointerField);
    f.userEvent([&] { f.controller->changeStyleSheetRules(Array::create({Value(request)}), truthValued, nullptr); });
    f.settle();
    // The rows, and the words alone (the same field in every entry).
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows" : "the words fields");
        f.userEvent([&] {
            Ref<Array> selection = Array::create();
            for (const std::string& name : names)
                selection->addObject(f.pointer(name, rows ? ColumnSerialNumber : words));
            f.controller->setSelectedObjectsWithUndo(selection);
        });
        // Each item asked on its own.
        std::vector<std::pair<ControllerItem*, QString>> expected;
        int truthFields = 0;
        for (const std::string& name : names)
            for (const QString& column : f.document->columns().visibleColumnsIdentifiers()) {
                if (column == ColumnSerialNumber || (!rows && column != words))
                    continue;
                const QString field = column == ColumnOutline ? FieldText : column;
                const Ref<AttributedString> value = f[name]->objectForKey(KeyValue, field).as<AttributedString>();
                if (fieldTypeForItem(f[name], field) == QLatin1String("bool"))
                    ++truthFields;
                else if (value && value->isMutable() && value->length() > 0)
                    expected.emplace_back(f[name], field);
            }
        ASSERT_EQ(truthFields, 6) << "the rule makes the words of six items truth values";
        const FontConfigurerContents contents = fillFontConfigurerContents(*f.controller, false);
        std::vector<std::pair<ControllerItem*, QString>> found;
        for (const PlacedFieldText& placed : contents.placed)
            found.emplace_back(placed.item, placed.field);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(contents.countedFields, rows ? 18 : 6);
    }
}

// Items read from a package keep their fields in a flat run. A style rule given to many of them,
// its undo and its redo store, compile and show what the same change gives items whose fields are
// dictionaries.
TEST(StyleRulesOnManyItems, ItemsKeptFlatComeOutAsItemsOfDictionariesThroughUndoAndRedo)
{
    // Every item's fields, read without turning a flat item into dictionaries.
    auto content = [](ControllerFixture& f) {
        const std::map<std::uint64_t, int> places = placesOf(f);
        Ref<Array> items = Array::create();
        for (OutlineItem* item : f.document->outline().items()) {
            Ref<Dictionary> fields = item->copyOfItemDictionary();
            fields->removeObjectForKey(ColumnModificationDate);
            items->addObject(withPlacesForIds(Value(fields), places));
        }
        return Value(items);
    };
    auto flatCount = [](ControllerFixture& f) {
        int count = 0;
        for (OutlineItem* item : f.document->outline().items())
            count += item->keepsFieldsFlat() ? 1 : 0;
        return count;
    };
    struct Case {
        const char* name;
        std::function<void(RandomOutline&)> command;
    };
    const Case cases[] = {
        {"a border style of the selected texts",
            [](RandomOutline& outline) {
                selectItems(outline.f, outline.selected, FieldText);
                outline.f.controller->changeBorderAttribute(QStringLiteral("style"), QStringLiteral("double"));
            }},
        {"a colour of the selected items' families",
            [](RandomOutline& outline) {
                Ref<Array> pointers = Array::create();
                for (const std::string& name : outline.selected)
                    pointers->addObject(outline.f.pointer(name, FieldText));
                outline.f.controller->changeStyleSheetRules(
                    requestsFor(makeRule(QStringLiteral("background-color"), 0, 999,
                                    Color::colorWithCalibratedRed(1, 0, 0, 1)),
                        FieldText),
                    pointers, nullptr);
            }},
    };
    for (const Case& c : cases)
        for (unsigned seed : {11u, 12u}) {
            SCOPED_TRACE(c.name);
            RandomOutline flat(seed);
            RandomOutline plain(seed);
            // As a package is read: each item configured from its own dictionary, then compiled.
            for (OutlineItem* item : flat.f.document->outline().items())
                item->configureWithOwnDictionary(item->copyOfItemDictionary());
            flat.f.controller->updateAndApplyStylesheetCache();
            ASSERT_GT(flatCount(flat.f), 50) << "seed " << seed;
            ASSERT_EQ(flatCount(plain.f), 0);
            for (const char* step : {"before the command", "after the command", "after undo", "after redo"}) {
                if (std::string(step) == "after the command")
                    for (RandomOutline* outline : {&flat, &plain})
                        outline->f.userEvent([&] { c.command(*outline); });
                if (std::string(step) == "after undo" || std::string(step) == "after redo")
                    for (RandomOutline* outline : {&flat, &plain})
                        outline->f.userEvent([&] {
                            if (std::string(step) == "after undo")
                                outline->f.owner.undo.undo();
                            else
                                outline->f.owner.undo.redo();
                        });
                EXPECT_TRUE(content(flat.f) == content(plain.f)) << step << ", seed " << seed;
                EXPECT_EQ(compiledDifferences(flat.f), "") << step << ", seed " << seed;
            }
            EXPECT_EQ(differenceFromFreshApplication(flat.f), "") << "seed " << seed;
        }
}

// Items given one rule by a command on many hold one set of their own, and siblings one list of
// their parent's: the compile of such an item may be the last one's. The items of one set lie at
// several levels under parents with lists of their own (family colours, labels), and a list
// style names its holder in its compiled rule: after the command, undo and redo, each item's
// compiled stylesheet, its levels and its looks are those of the route compiling each item apart,
// and those of compiling its own cascade alone.
TEST(StyleRulesOnManyItems, ItemsOfOneSetShareACompileAsIfEachCompiledApart)
{
    struct Case {
        const char* name;
        std::function<void(RandomOutline&)> command;
    };
    const Case cases[] = {
        {"a border style on the selected texts",
            [](RandomOutline& outline) {
                selectItems(outline.f, outline.selected, FieldText);
                outline.f.controller->changeBorderAttribute(QStringLiteral("style"), QStringLiteral("solid"));
            }},
        {"a colour for the level below",
            [](RandomOutline& outline) {
                Ref<Array> pointers = Array::create();
                for (const std::string& name : outline.selected)
                    pointers->addObject(outline.f.pointer(name, FieldText));
                outline.f.controller->changeStyleSheetRules(
                    requestsFor(makeRule(QStringLiteral("background-color"), 1, 1,
                                    Color::colorWithCalibratedRed(1, 0, 0, 1)),
                        FieldText),
                    pointers, nullptr);
            }},
        {"a list style for the labels",
            [](RandomOutline& outline) {
                Ref<Array> pointers = Array::create();
                for (const std::string& name : outline.selected)
                    pointers->addObject(outline.f.pointer(name, FieldItem));
                outline.f.controller->changeStyleSheetRules(
                    requestsFor(makeRule(QStringLiteral("list-style-type"), 0, 1, 3), FieldLabel), pointers,
                    nullptr);
            }},
    };
    // Each item's compiled stylesheet, the levels its own rules reach and its cascade's length.
    auto compiles = [](ControllerFixture& f) {
        const std::map<std::uint64_t, int> places = placesOf(f);
        std::vector<std::string> out;
        for (OutlineItem* outlineItem : f.document->outline().items()) {
            auto* item = static_cast<ControllerItem*>(outlineItem);
            out.push_back(withPlacesForIds(Value(item->stylesheetArrayCache()), places).description().toStdString()
                + " levels " + std::to_string(item->effectiveBeginingLevelOfStyleSheet()) + ".."
                + std::to_string(item->effectiveEndLevelOfStyleSheet()) + " cascade "
                + std::to_string(item->familyStyleSheets()->count()));
        }
        return out;
    };
    for (const Case& c : cases)
        for (unsigned seed : {7u, 8u, 9u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::vector<std::vector<std::string>> byRoute[2];
            for (const bool quick : {false, true}) {
                shared_compiles::quickRoute.set(quick);
                RandomOutline outline(seed);
                ControllerFixture& f = outline.f;
                f.userEvent([&] { c.command(outline); });
                ASSERT_TRUE(f.owner.undo.canUndo()) << "the command changed nothing";
                for (const char* step : {"after the command", "after undo", "after redo"}) {
                    if (std::string(step) == "after undo")
                        f.userEvent([&] { f.owner.undo.undo(); });
                    else if (std::string(step) == "after redo")
                        f.userEvent([&] { f.owner.undo.redo(); });
                    byRoute[quick].push_back(compiles(f));
                    EXPECT_EQ(compiledDifferences(f), "") << step << (quick ? ", shared" : ", apart");
                    EXPECT_EQ(differenceFromFreshApplication(f), "") << step << (quick ? ", shared" : ", apart");
                }
            }
            shared_compiles::quickRoute.set(true);
            ASSERT_EQ(byRoute[0].size(), byRoute[1].size());
            for (size_t step = 0; step < byRoute[0].size(); ++step) {
                ASSERT_EQ(byRoute[0][step].size(), byRoute[1][step].size());
                for (size_t i = 0; i < byRoute[0][step].size(); ++i)
                    EXPECT_EQ(byRoute[1][step][i], byRoute[0][step][i]) << "step " << step << ", item " << i;
            }
        }
}

} // namespace ziv::test
