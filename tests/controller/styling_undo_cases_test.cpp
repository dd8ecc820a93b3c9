// The style, column and flag commands in the undo table, and for each the check that after undo
// and after redo the compiled stylesheets, the applied looks and the displayed rows are what a
// fresh compile and application of the whole outline gives.
#include "styling_fixture.h"
#include "undo_harness.h"

#include "model/Columns.h"
#include "platform/values/Archiver.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/FilterKeys.h"

namespace ziv::test {

namespace {

// root: a (a1, a2, a3, and the attribute item a@), b (b1), c; compiled and applied.
void buildStyledOutline(ControllerFixture& f)
{
    // Each call replaces the fixture's services with a fresh set, so rule answers, resizing
    // columns or pasteboard data that a case needs have to be stored after this function has run.
    installStylingServices(f);
    f.children("root", "", 0);
    f.child("root", "a");
    f.children("a", "a", 3);
    f.child("root", "b");
    f.child("b", "b1");
    f.child("root", "c");
    // The attribute item is attached to its owner and then added to the outline in a separate
    // step. Both come before the flag loop, which writes to whatever the outline's item list holds
    // at that moment.
    ControllerItem* attribute = f.make("a@");
    f["a"]->insertAttributeItem(attribute);
    f.document->outline().addItem(attribute, false, true);
    // Flags stored as a document that had them on once keeps them: off is a stored NO, which
    // turning a flag on and off again gives back.
    for (OutlineItem* item : f.document->outline().items())
        for (const QString& flag : {KeyLock, KeyInvisible, KeyCheck, QStringLiteral("fold"), QStringLiteral("show attributes")})
            item->setObjectDirectly(false, flag, FieldItem);
    // Settling comes last so that the stored flags are part of what gets compiled. It also empties
    // the change records and the undo stack, so a case starts with nothing of the building left to
    // undo.
    settle(f);
}

// Packs a rule with the field it applies to, in the form the controller's rule commands take. A
// null field leaves the field key out altogether instead of storing an empty entry.
Ref<Dictionary> request(const Ref<Dictionary>& rule, const QString& field)
{
    Ref<Dictionary> entry = Dictionary::create();
    entry->setObject(rule, QStringLiteral("rule"));
    if (!field.isNull())
        entry->setObject(field, PointerField);
    return entry;
}

// Wraps a single value, since the rule commands take arrays of requests and of pointers, and a
// filter takes an array of conditions.
Ref<Array> array1(const Value& value)
{
    Ref<Array> result = Array::create();
    result->addObject(value);
    return result;
}

// Levels count from the item that carries the rule: 0 to 0 is the item itself, 0 to 999 the item
// and its whole family, and 1 to 999 on the root everything below the root but not the root. A nil
// value leaves the value key out. Callers may add further keys to the returned rule, as the filter
// case does with its mode.
Ref<Dictionary> makeRule(const QString& format, int from, int to, const Value& value)
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(format, QStringLiteral("format"));
    rule->setObject(from, QStringLiteral("level from"));
    rule->setObject(to, QStringLiteral("level to"));
    if (!value.isNil())
        rule->setObject(value, QStringLiteral("value"));
    return rule;
}

// The styled outline with a red background rule on "a" reaching its whole family.
void redBackgroundOverTheFamilyOfA(ControllerFixture& f)
{
    // The red rule has to be settled into the starting state: the two cases built on this test
    // what a second rule on the same item does to stylesheets already compiled with the first, and
    // their undo must stop at the red background.
    buildStyledOutline(f);
    f.controller->changeStyleSheetRules(
        array1(request(makeRule(QStringLiteral("background-color"), 0, 999, Color::colorWithCalibratedRed(1, 0, 0, 1)),
            FieldText)),
        array1(f.pointer("a")), nullptr);
    settle(f);
}

// Checkboxes on every item below the root, some checked.
void withCheckboxes(ControllerFixture& f)
{
    // Only a2 is checked here, so its siblings a1 and a3 stay free for a case to check. The
    // closing settle compiles the checkbox rule and drops the undo of these steps.
    buildStyledOutline(f);
    f.controller->applyStyleSheetToShowCheckbox();
    f["a2"]->setChecked(true);
    settle(f);
}

// Looks the column up through the controller's list of user column identifiers, so the index must
// be below the number of user columns. The cases call it after withUserColumn, which adds the one
// at index 0.
Ref<Dictionary> userColumn(ControllerFixture& f, int index)
{
    return f.document->columns().columnsDictionary()->dictionaryForKey(f.controller->customColumnIdentifiers().at(index));
}

// One user column with values in a1 and b1, shown after the note column.
void withUserColumn(ControllerFixture& f)
{
    buildStyledOutline(f);
    f.controller->addColumn(3);
    // The identifier is not chosen here, so it is read back after the column is added; the outline
    // starts without user columns, which makes the first one the new one. The values are stored as
    // text, "12" and "7", so cases that remove, retype or paste the column have contents to carry
    // through undo.
    const QString id = f.controller->customColumnIdentifiers().first();
    f["a1"]->setObject(QStringLiteral("12"), KeyValue, id);
    f["b1"]->setObject(QStringLiteral("7"), KeyValue, id);
    // Cases built on this read the column's location to select it, so the columns are placed
    // before the setup ends.
    f.placeColumns();
    settle(f);
}

// Builds the table of cases, each a name, a setup and a command that get the fixture as an
// argument. Nothing runs while the table is built. Every setup ends with an empty undo stack,
// through settle or an explicit clearing, so that one undo takes back the command and not part of
// the preparation. A new case has to keep to this.
std::vector<UndoCase> stylingCases()
{
    // Makes the setup for cases that act on a selection. Names and field are captured by value
    // because the setup runs long after this call has returned. A null field selects the items
    // under FieldItem. Selecting registers an undo of its own, which is why the stack is cleared
    // afterwards.
    auto select = [](std::vector<std::string> names, QString field = QString()) {
        return [names, field](ControllerFixture& f) {
            buildStyledOutline(f);
            selectItems(f, names, field);
            f.owner.undo.removeAllActions();
        };
    };
    return {
        {"BackgroundColourOfFields", select({"a1", "b"}, FieldText),
            [](ControllerFixture& f) { f.controller->setMultipleBGColor(Color::colorWithCalibratedRed(1, 0, 0, 1)); }},
        {"BackgroundColourOfFamilies", select({"a"}, ColumnOutline),
            [](ControllerFixture& f) {
                // The colour command takes no modifier argument, so the held Option key has to
                // reach it through the current event. This inner event is nested in the one the
                // check already wraps round the command.
                f.userEvent([&] { f.controller->setMultipleBGColor(Color::colorWithCalibratedRed(0, 1, 0, 1)); },
                    eventOf(EventType::LeftMouseDown, ModifierFlag::Option));
            }},
        {"RowBackgroundFromTheRowNumberColumn", select({"a2", "c"}, ColumnSerialNumber),
            [](ControllerFixture& f) { f.controller->setMultipleBGColor(Color::blackColor()); }},
        {"NumberingStyleOfChildren", select({"a"}), [](ControllerFixture& f) { f.controller->setNumberingStyle(3); }},
        {"CheckboxesOfChildren", select({"a", "b"}), [](ControllerFixture& f) { f.controller->hasCheckboxSelectedItems(); }},
        {"PageBreaks", select({"a1", "a3"}), [](ControllerFixture& f) { f.controller->pageBreakSelectedItems(); }},
        {"Bookmarks", select({"b1", "c"}), [](ControllerFixture& f) { f.controller->bookmarkSelectedItems(); }},
        {"ColourLabels", select({"a1", "c"}), [](ControllerFixture& f) { f.controller->selectLabel(3, true); }},
        {"ItemMargin", select({"a", "b1"}), [](ControllerFixture& f) { f.controller->setItemMargin(200012); }},
        {"FieldType", select({"a1", "a2"}, QStringLiteral("_column_note")),
            [](ControllerFixture& f) { f.controller->changeFieldType(3); }},
        {"SpacingFromTheRuleEditor", select({"c"}),
            [](ControllerFixture& f) {
                // A null rule inside a filled optional means the editor accepts the rule as
                // offered. With no answer queued the fake editor returns null, which counts as
                // cancelling, and the spacing would not be confirmed. The answer is used up by the
                // first request.
                stylingServicesOf(f).ruleAnswers.push_back(Ref<Dictionary>());
                f.controller->setObjectSpacing(2);
            }},
        {"RulesOnTheDocumentStylesheet",
            [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) {
                // The rule sits on the root with levels 1 to 999, so it is meant for a, b, c and
                // all below them, while the root itself at level 0 is left out.
                Ref<Array> requests = Array::create();
                requests->addObject(request(makeRule(QStringLiteral("background-color"), 1, 999,
                                                Color::colorWithCalibratedWhite(0.5, 1)),
                    FieldText));
                Ref<Array> pointers = Array::create();
                pointers->addObject(f.root->pointerDictionary());
                f.controller->applyStyleSheetRules(requests, pointers, nullptr);
            }},
        // A rule for the item's own level leaves the family's compiled stylesheets alone; one
        // that replaces a rule reaching the family must not.
        {"OwnLevelRuleBesideAFamilyRule",
            redBackgroundOverTheFamilyOfA,
            [](ControllerFixture& f) {
                // The new rule has another format than the red background and covers level 0
                // alone, so a changes while a1, a2 and a3 keep the red they get from the rule with
                // levels 0 to 999.
                f.controller->changeStyleSheetRules(
                    array1(request(makeRule(QStringLiteral("font-weight"), 0, 0, 1), FieldText)), array1(f.pointer("a")),
                    nullptr);
            }},
        {"OwnLevelRuleReplacingAFamilyRule",
            redBackgroundOverTheFamilyOfA,
            [](ControllerFixture& f) {
                // Here the format is the same, so the blue rule for levels 0 to 0 takes the place
                // of the red one for 0 to 999. The children a1, a2 and a3 lose their red although
                // the new rule does not reach them, so judging by the new rule's levels alone
                // would leave their compiled stylesheets stale.
                f.controller->changeStyleSheetRules(array1(request(makeRule(QStringLiteral("background-color"), 0, 0,
                                                                       Color::colorWithCalibratedRed(0, 0, 1, 1)),
                                                        FieldText)),
                    array1(f.pointer("a")), nullptr);
            }},
        {"FilterHidingDeeperRows", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) {
                // The condition compares an item's level with 1. Counted from the root, a, b and c
                // are at level 1, while a1, a2, a3 and b1 are at level 2 and fail it.
                Ref<Dictionary> condition = Dictionary::create();
                condition->setObject(TypeLevel, FilterRuleType);
                condition->setObject(ConditionEqual, FilterRuleCondition);
                condition->setObject(1, FilterRuleValue);
                Ref<Dictionary> conditions = Dictionary::create();
                conditions->setObject(array1(condition), QStringLiteral("rules"));
                // The filter's value is not a plain value but a dictionary whose "rules" array
                // holds the conditions.
                Ref<Dictionary> filter = makeRule(QStringLiteral("filter"), 1, 999, conditions);
                filter->setObject(1, QStringLiteral("mode"));
                Ref<Array> requests = Array::create();
                requests->addObject(request(filter, FieldItem));
                Ref<Array> pointers = Array::create();
                pointers->addObject(f.root->pointerDictionary());
                // The row count is taken before the command, and the outline is laid out again
                // before the second count so that the displayed rows reflect the filter. Without
                // this comparison a filter that hid nothing would still pass, as an unchanged
                // outline also agrees with a fresh application.
                const size_t before = f.controller->displayedItemsArray().size();
                f.controller->applyStyleSheetRules(requests, pointers, nullptr);
                f.relayout();
                EXPECT_LT(f.controller->displayedItemsArray().size(), before) << "the filter hid nothing";
            }},
        {"WholeSetReplacesTheOwnRules",
            [](ControllerFixture& f) {
                // Gives a black background of its own first, so that the command has an existing
                // rule to replace and undo has one to bring back.
                buildStyledOutline(f);
                selectItems(f, {"a"}, FieldText);
                f.controller->setMultipleBGColor(Color::blackColor());
                settle(f);
            },
            [](ControllerFixture& f) {
                // The set starts from the stylesheets of b and gains a bookmark rule for level 0.
                // It is passed as the third argument with null requests, so the command works from
                // a whole set instead of single rules.
                Ref<Dictionary> set = stylesheetsForItem(f["b"], f.document->columns().columnsDictionary(), true);
                addRuleForIdentifierToStylesheet(makeRule(QStringLiteral("bookmark"), 0, 0, true), FieldItem, set);
                Ref<Array> pointers = Array::create();
                pointers->addObject(f["a"]->pointerDictionary());
                f.controller->applyStyleSheetRules(nullptr, pointers, set);
            }},
        {"StylesheetRemovedFromAnItem",
            [](ControllerFixture& f) {
                // Both a and a1 get a background and a page break, but the command names only a.
                // The child therefore still has rules of its own while those of its parent go and
                // come back.
                buildStyledOutline(f);
                selectItems(f, {"a", "a1"}, FieldText);
                f.controller->setMultipleBGColor(Color::blackColor());
                f.controller->pageBreakSelectedItems();
                settle(f);
            },
            [](ControllerFixture& f) {
                Ref<Array> pointers = Array::create();
                pointers->addObject(f["a"]->pointerDictionary());
                f.controller->applyItemStylesheetsWithPointers(pointers);
            }},
        {"CheckboxRuleOnTheRoot", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->toggleCheckboxShown(); }},
        {"DocumentBackground", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->setFieldBackgroundColor(100002); }},
        {"AlternatingRowColour", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->setAlternatingRowColor1(1); }},
        {"StripedRows", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->toggleStripedBGColor(); }},
        {"RootItemShown", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->toggleRootItemShown(); }},
        {"StatusIndicators", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->toggleStatusIndicatorsShown(); }},
        {"AddTextColumn", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->addColumn(0); }},
        {"AddDateColumnBesideTheSelection",
            [](ControllerFixture& f) {
                buildStyledOutline(f);
                // Columns are selected by horizontal position, so this picks whichever column lies
                // at 450 in the fixture's layout. A change to the column widths or their order can
                // make it pick a different one.
                f.controller->setSelectedColumnAt(QPointF(450, 0));
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->addColumn(2); }},
        {"RemoveColumnWithValues",
            [](ControllerFixture& f) {
                withUserColumn(f);
                // One point past the left edge falls inside the column: a column located at 300 is
                // hit at 301. The location is read from the column itself, so the case does not
                // depend on the widths of the columns before it.
                const double x = userColumn(f, 0)->doubleForKey(QStringLiteral("location")) + 1;
                f.controller->setSelectedColumnAt(QPointF(x, 0));
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->removeColumn(); }},
        {"HideABuiltInColumn", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->setColumnVisible(false, QStringLiteral("_column_note")); }},
        {"MoveColumn", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) {
                const Ref<Dictionary>& all = f.document->columns().columnsDictionary();
                f.controller->moveColumnWithDict(
                    all->dictionaryForKey(QStringLiteral("_column_note")), all->dictionaryForKey(QStringLiteral("_column_front")), false);
            }},
        {"ResizeColumns",
            [](ControllerFixture& f) {
                buildStyledOutline(f);
                // Stands in for the result of dragging column edges: each column is copied and
                // made 25 wider, so 100 becomes 125. Copies are needed because widening the
                // document's own dictionaries would change the columns during the setup and leave
                // the command nothing to do.
                Ref<Array> working = Array::create();
                for (const Value& column : *f.document->columns().columns()) {
                    Ref<Dictionary> copy = column.toDictionary()->mutableCopy();
                    copy->setObject(copy->doubleForKey(QStringLiteral("width")) + 25, QStringLiteral("width"));
                    working->addObject(copy);
                }
                stylingServicesOf(f).resizing = working;
            },
            [](ControllerFixture& f) { f.controller->resizeColumns(); }},
        {"RetitleColumn", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) {
                f.controller->setColumnTitleTo(f.document->columns().columnsDictionary()->dictionaryForKey(
                                                   QStringLiteral("_column_note")),
                    AttributedString::create(QStringLiteral("Notes")));
            }},
        {"ColumnValueType",
            [](ControllerFixture& f) {
                withUserColumn(f);
                f.controller->setSelectedColumnAt(QPointF(userColumn(f, 0)->doubleForKey(QStringLiteral("location")) + 1, 0));
                // The editor's answer is a complete rule that turns the column into a date column
                // at levels 0 to 999. It is queued in the setup and fetched when the command
                // configures the column. The column already holds "12" and "7", so the type
                // changes over existing values.
                Ref<Dictionary> rule = defaultRuleWithTypeAndLevels(QStringLiteral("field-type"), 0, 999);
                rule->setObject(QStringLiteral("date"), QStringLiteral("value"));
                stylingServicesOf(f).ruleAnswers.push_back(rule);
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->configureSelectedColumn(); }},
        {"PasteColumnWithValues",
            [](ControllerFixture& f) {
                withUserColumn(f);
                f.controller->setSelectedColumnAt(QPointF(userColumn(f, 0)->doubleForKey(QStringLiteral("location")) + 1, 0));
                // The copy goes to the pasteboard of the fake services, the same one they return
                // as the general pasteboard, so the paste command finds it there. It must follow
                // withUserColumn, which installs new services with an empty pasteboard.
                ASSERT_TRUE(f.controller->writeColumnsToPasteboard(stylingServicesOf(f).pasteboard));
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->pasteColumn(); }},
        {"HeaderBackground",
            [](ControllerFixture& f) {
                buildStyledOutline(f);
                f.controller->setSelectedColumnAt(QPointF(450, 0));
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->setBackgroundColorForSelectedColumnHeaders(Color::blackColor()); }},
        {"ColumnTitleAttributes", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) {
                // The second argument is the document's whole column dictionary, so this case
                // needs no selected column.
                Ref<Dictionary> attributes = Dictionary::create();
                attributes->setObject(Color::blackColor(), ForegroundColorAttributeName);
                f.controller->setTextAttributes(attributes, f.document->columns().columnsDictionary());
            }},
        {"HideSelectedColumns",
            [](ControllerFixture& f) {
                buildStyledOutline(f);
                f.controller->setSelectedColumnAt(QPointF(450, 0));
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->hideSelectedColumn(); }},
        {"ToggleUserColumnFromItsMenuItem", [](ControllerFixture& f) { withUserColumn(f); },
            [](ControllerFixture& f) { f.controller->toggleCustomColumn(0); }},
        {"CheckAnItem",
            [](ControllerFixture& f) {
                withCheckboxes(f);
                // These are the two children of a that withCheckboxes leaves unchecked.
                selectItems(f, {"a1", "a3"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->checkSelectedItems(); }},
        {"CheckTheRoot",
            [](ControllerFixture& f) {
                withCheckboxes(f);
                // The command takes no item, so the root is made the cursored item beforehand
                // instead of being selected.
                f.controller->setCursoredItemPointer(f.root->pointerDictionary(), false);
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->setChecked(); }},
        {"Lock", select({"a", "c"}), [](ControllerFixture& f) { f.controller->lockSelectedItems(); }},
        {"MakeInvisible", select({"b", "a2"}), [](ControllerFixture& f) { f.controller->hideSelectedItems(); }},
        {"Fold", select({"a1"}), [](ControllerFixture& f) { f.controller->inlineSelectedItems(); }},
        {"ShowAttributes", select({"a"}), [](ControllerFixture& f) { f.controller->setShowAttributesToSelectedItems(); }},
        {"ShowInvisibleItems", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) { f.controller->toggleHiddenItemsAppearance(); }},
        {"BookmarkDroppedItems", [](ControllerFixture& f) { buildStyledOutline(f); },
            [](ControllerFixture& f) {
                Ref<Array> pointers = Array::create();
                pointers->addObject(f["a2"]->pointerDictionary());
                pointers->addObject(f["b1"]->pointerDictionary());
                // The dropped pointers travel archived on a pasteboard of their own, apart from
                // the one in the services. It is gone once the command returns, so undo and redo
                // have to manage without it.
                MemoryPasteboard drop;
                drop.setData(archivedDataWithRootObject(pointers), ItemIdentifierPasteboardType);
                f.controller->bookmarkDroppedItems(drop);
            }},
    };
}

} // namespace

// Enters the same cases in the shared undo table, so a case added to stylingCases is run there as
// well as by the suite below.
ZIV_UNDO_CASES(styling)
{
    return stylingCases();
}

// Declared before the suite is instantiated so that GoogleTest prints a case through this overload
// and not through its generic printer.
void PrintTo(const UndoCase& undoCase, std::ostream* out);

// Holds no state: the check creates a new ControllerFixture for every case, so no outline or undo
// stack carries over from one to the next.
class StylingReapplication : public ::testing::TestWithParam<UndoCase> { };

// Compares the outline with a fresh application after the setup, the command, the undo and the
// redo. It does not compare the undone state with the one before the command; it shows that the
// compiled results match the rules then in force.
TEST_P(StylingReapplication, UndoAndRedoLeaveWhatAFreshApplicationGives)
{
    // Passing false means a command that registers no undo is not reported here. A case that must
    // prove its effect needs an expectation of its own, as the filter case has.
    expectFreshApplicationThroughUndoAndRedo(GetParam(), false);
}

// The case name becomes the last part of the test name, so it must be unique in the table and
// consist of letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Commands, StylingReapplication, ::testing::ValuesIn(stylingCases()),
    [](const ::testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

} // namespace ziv::test
