// The stylesheet-library, named-style, border, filter and sort commands in the undo table, and
// for each the check that after undo and redo the compiled stylesheets, the applied looks and the
// displayed rows are what a fresh application of the whole outline gives.
#include "style_extras_fixture.h"
#include "undo_harness.h"

#include "platform/services/UserEvent.h"
#include "platform/values/Archiver.h"

namespace ziv::test {

namespace {

// root: p (c1 "pear" 3, c2 "apple" 1, c3 "fig" 2, checkboxes, c2 checked), q (d1), with the
// number column of addColumn; compiled and applied.
void buildStyleExtrasOutline(ControllerFixture& f)
{
    installStylingServices(f);
    installStyleExtrasServices(f);
    f.child("root", "p");
    f.children("p", "c", 3);
    f.child("root", "q");
    f.child("q", "d1");
    f.controller->addColumn(3);
    // The controller chooses the identifier of the new column, so it is read back here instead of
    // being written as a constant. Taking the first one relies on this being the only custom
    // column in the outline.
    const QString column = f.controller->customColumnIdentifiers().first();
    // Both lists are out of order on purpose. Sorted ascending, the texts give apple, fig, pear
    // and the numbers 1, 2, 3, which is c2, c3, c1 either way; descending gives c1, c3, c2.
    // Neither matches the starting order c1, c2, c3, so a sort in either direction has to move
    // rows. Changing a value here can turn a sort case into one that moves nothing.
    const char* texts[] = {"pear", "apple", "fig"};
    const char* numbers[] = {"3", "1", "2"};
    for (int i = 0; i < 3; ++i) {
        ControllerItem* item = f["c" + std::to_string(i + 1)];
        item->setObject(AttributedString::create(QString::fromLatin1(texts[i])), KeyValue, FieldText);
        item->setObject(AttributedString::create(QString::fromLatin1(numbers[i])), KeyValue, column);
    }
    // Writes an explicit false for the three flags on the items. This has to come before c2 is
    // checked below, because the loop would otherwise overwrite that check.
    for (OutlineItem* item : f.document->outline().items())
        for (const QString& flag : {KeyLock, KeyInvisible, KeyCheck})
            item->setObjectDirectly(false, flag, FieldItem);
    settle(f);
    f.controller->applyStyleSheetToShowCheckbox();
    f["c2"]->setChecked(true);
    settle(f);
    // Values typed in before the columns had their looks get them now, as after opening.
    differenceFromFreshApplication(f);
    // The setup has changed values itself, so the outline's list of changed items is emptied last;
    // a command under test then starts without entries left over from building.
    f.document->outline().clearValueChangedItemsList();
}

// Makes the preparation step for cases that need only the common outline and a selection. The
// names and the field are captured by value because the returned function runs long after this
// call has ended. Without a field argument a null QString is passed on to selectItems.
std::function<void(ControllerFixture&)> selecting(std::vector<std::string> names, QString field = QString())
{
    return [names, field](ControllerFixture& f) {
        buildStyleExtrasOutline(f);
        selectItems(f, names, field);
        // Cleared after building and selecting, so that undo in the test meets the command's own
        // actions and not those of the preparation.
        f.owner.undo.removeAllActions();
    };
}

// Builds the nested form that setDocumentTags takes: an array with one tag, holding its name and
// an array of entries, each entry holding a stylesheet document, which holds the rule set. The key
// "stylesheet" occurs at two depths: in the tag it leads to the array of entries, in the document
// to the rule set itself.
Ref<Array> namedStyle(const char* name, int label)
{
    Ref<Dictionary> set = defaultEmptyStylesheets();
    addRuleForIdentifierToStylesheet(makeRule(QStringLiteral("color-label"), 0, 0, label), FieldItem, set);
    Ref<Dictionary> document = Dictionary::create();
    document->setObject(set, QStringLiteral("stylesheet"));
    Ref<Dictionary> entry = Dictionary::create();
    entry->setObject(document, QStringLiteral("stylesheet document"));
    Ref<Array> entries = Array::create();
    entries->addObject(entry);
    Ref<Dictionary> tag = Dictionary::create();
    tag->setObject(QString::fromLatin1(name), QStringLiteral("name"));
    tag->setObject(entries, QStringLiteral("stylesheet"));
    Ref<Array> tags = Array::create();
    tags->addObject(tag);
    return tags;
}

// Wraps a single rule in an array, since the sort command takes a list of rules. The field is a
// QString because it may be a column identifier known only at run time.
Ref<Array> oneSortRule(const QString& field, const char* type, const char* order)
{
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(field, QStringLiteral("field"));
    rule->setObject(QString::fromLatin1(type), QStringLiteral("type"));
    rule->setObject(QString::fromLatin1(order), QStringLiteral("order"));
    Ref<Array> rules = Array::create();
    rules->addObject(rule);
    return rules;
}

// Each case is a name, a preparation and the command to be undone and redone. What must not be
// undone belongs in the preparation, before its removeAllActions where it has one. The lambdas
// keep no fixture, so a case can be copied and run against any freshly built one.
std::vector<UndoCase> styleExtrasCases()
{
    // Looked up when a case runs, because the column does not exist until the outline has been
    // built. The lambda captures nothing itself, so the cases can hold copies of it after this
    // function returns.
    auto column = [](ControllerFixture& f) { return f.controller->customColumnIdentifiers().first(); };
    return {
        {"PasteStylesheet",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"c1"});
                f.controller->selectLabel(2, true);
                f.controller->copyStylesheet();
                settle(f);
                // The targets differ from the source c1 and lie in two families, c3 under p and d1
                // under q, so the paste has to reach items that do not share a parent.
                selectItems(f, {"c3", "d1"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->pasteStylesheet(); }},
        {"CutStylesheet",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"c1"});
                f.controller->selectLabel(2, true);
                settle(f);
                // Selected again after settling, so that the target of the cut does not depend on
                // what labelling and settling did to the selection.
                selectItems(f, {"c1"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->cutStylesheet(); }},
        {"DeleteStylesheet",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"c3"});
                f.controller->selectLabel(4, true);
                settle(f);
                selectItems(f, {"c3"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->deleteStylesheet(); }},
        {"PasteFromTheLibrary",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                Ref<Dictionary> set = defaultEmptyStylesheets();
                addRuleForIdentifierToStylesheet(
                    makeRule(QStringLiteral("bookmark"), 0, 0, true), FieldItem, set);
                Ref<Dictionary> object = Dictionary::create();
                // A library entry keeps its rule set under "object" and then "stylesheet", unlike
                // the tags of namedStyle, which go through "stylesheet document".
                object->setObject(set, QStringLiteral("stylesheet"));
                Ref<Dictionary> entry = Dictionary::create();
                entry->setObject(object, QStringLiteral("object"));
                // The cast is not checked at run time, so owner.extras must really point to a
                // FakeStyleExtrasServices, and the outline has to be built before this line.
                static_cast<FakeStyleExtrasServices*>(f.owner.extras)->library->addObject(entry);
                selectItems(f, {"c2"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->pasteStyleSheetsFromLibrary(0); }},
        {"RulesOnTheRootItem", [](ControllerFixture& f) { buildStyleExtrasOutline(f); },
            [](ControllerFixture& f) {
                Ref<Array> rules = Array::create();
                rules->addObject(makeRule(QStringLiteral("color-label"), 1, 999, 4));
                f.controller->setStyleSheetForItemToRootItem(rules);
            }},
        {"RulesOnTheAvailableStylesheet", selecting({"c1", "c2", "c3"}, FieldText),
            [](ControllerFixture& f) {
                Ref<Array> rules = Array::create();
                rules->addObject(makeRule(QStringLiteral("color-label"), 0, 0, 5));
                f.controller->applyRulesToAvailableStylesheet(rules, false);
            }},
        {"EditNamedStyles", [](ControllerFixture& f) { buildStyleExtrasOutline(f); },
            [](ControllerFixture& f) { f.controller->setDocumentTags(namedStyle("Red", 1)); }},
        {"ChooseNamedStyle",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                // EditNamedStyles makes this same call as its command. Here it is preparation, so
                // that undo takes back the choice of the style and leaves its definition in place.
                f.controller->setDocumentTags(namedStyle("Red", 1));
                settle(f);
                selectItems(f, {"c1", "d1"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->setNamedStyleToItem(0); }},
        {"TypedNamedStyles", [](ControllerFixture& f) { buildStyleExtrasOutline(f); },
            [](ControllerFixture& f) { f.controller->setTagString(QStringLiteral("Red"), f["c3"]); }},
        {"BoxOnFields", selecting({"c1", "c2"}, FieldText),
            [](ControllerFixture& f) {
                // The two sides get different line styles, so a mix-up between top and left would
                // show in the result.
                f.controller->setBoxStyle(box({{"top", "solid"}, {"left", "double"}}), 0);
            }},
        {"BoxOnFamilies", selecting({"p"}),
            [](ControllerFixture& f) {
                f.controller->setBoxStyle(box({{"bottom", "solid"}}), ModifierFlag::Option);
            }},
        {"BoxAroundFieldClusters", selecting({"c1", "c2"}, QStringLiteral("_column_note")),
            [](ControllerFixture& f) {
                // The box commands share one call; the modifiers and the kind of selection tell
                // the cases apart. This one combines Shift with Option, where BoxOnFamilies passes
                // Option alone.
                f.controller->setBoxStyle(box({{"top", "solid"}, {"bottom", "solid"}, {"left", "solid"}}),
                    ModifierFlag::Shift | ModifierFlag::Option);
            }},
        {"BoxOnRows", selecting({"c1", "d1"}, ColumnSerialNumber),
            [](ControllerFixture& f) {
                f.controller->setBoxStyle(box({{"right", "solid"}}), 0);
            }},
        {"BoxOnColumns",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"c1"}, QStringLiteral("_column_note"));
                // Gives one field of c1 a top border of its own before the column command runs, so
                // that undoing the column's left border has an earlier border to leave intact.
                f.controller->setBoxStyle(box({{"top", "solid"}}), 0);
                settle(f);
                f.controller->deselectAllObjects();
                // The column is picked by its horizontal position, so this case depends on the
                // column widths of the fixture; a change there can make 450 fall on another
                // column.
                f.controller->setSelectedColumnAt(QPointF(450, 0));
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) {
                f.controller->setBoxStyle(box({{"left", "solid"}}), 0);
            }},
        {"BorderColour",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"c1", "c2"}, FieldText);
                // The border is drawn in the preparation so that the colour command has one to
                // work on, and undo must take back the colour without removing the line.
                f.controller->setBoxStyle(box({{"top", "solid"}}), 0);
                settle(f);
                selectItems(f, {"c1", "c2"}, FieldText);
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->setBorderColorFromMenu(1); }},
        {"FilterOnItems", selecting({"p"}),
            [](ControllerFixture& f) { f.controller->selectDefaultFilterForItem(-2); }},
        {"FilterOnTheDocument", [](ControllerFixture& f) { buildStyleExtrasOutline(f); },
            [](ControllerFixture& f) { f.controller->selectDefaultFilterForDocument(-3); }},
        {"CancelFilters",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"p"});
                f.controller->selectDefaultFilterForItem(-3);
                f.controller->selectDefaultFilterForDocument(-3);
                settle(f);
                selectItems(f, {"c2"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->cancelFilterItems(); }},
        {"FilterJob",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"p"});
                // c1 is unchecked in the common outline and so passes this filter at first; c2 is
                // already checked there. That is why the command checks c1.
                f.controller->selectDefaultFilterForItem(-2);
                settle(f);
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) {
                // The check makes c1 fail the filter; the queued job then hides it.
                Ref<Array> pointers = Array::create();
                pointers->addObject(f["c1"]->pointerDictionary());
                f.controller->setCheckedPointers(true, pointers);
                // Run inside the command, so that the hiding is part of the step under test and
                // does not wait for a later settle.
                f.controller->doProcessQueuedJobs();
            }},
        {"SortChildren", selecting({"c1"}),
            [column](ControllerFixture& f) {
                // The column holds 3, 1, 2 for c1, c2, c3, so ascending order gives c2, c3, c1.
                // The rule compares as text, which agrees with number order only because the
                // values are single digits.
                f.controller->sortChildrenOfSelectedItems(
                    1, oneSortRule(column(f), "text", "ascending"), false);
                f.relayout();
            }},
        {"SortByText", selecting({"c2"}),
            [](ControllerFixture& f) {
                f.controller->sortChildrenOfSelectedItems(
                    1, oneSortRule(FieldText, "text", "ascending"), false);
                f.relayout();
            }},
        {"SortTwoGroupsAtOnce",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                // A second child is needed for q to have anything to sort. With zebra on d1 and
                // ant on d2, ascending order puts d2 first, while p's children become c2, c3, c1.
                // Both groups change, so an undo that restored only one of them would be noticed.
                f.child("q", "d2");
                f["d1"]->setObject(AttributedString::create(QStringLiteral("zebra")), KeyValue, FieldText);
                f["d2"]->setObject(AttributedString::create(QStringLiteral("ant")), KeyValue, FieldText);
                settle(f);
                selectItems(f, {"p", "q"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) {
                f.controller->sortChildrenOfSelectedItems(2, oneSortRule(FieldText, "text", "ascending"), false);
                f.relayout();
            }},
        {"SortTheChildrenOfAClonedFamily",
            [](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                f.controller->setCursoredItemPointer(f["p"]->pointerDictionary(), false);
                // The clone is made before the undo actions are cleared, so the test takes back
                // the sort alone and the cloned family stays.
                f.controller->cloneSelectedItems();
                settle(f);
                selectItems(f, {"c1"});
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) {
                f.controller->sortChildrenOfSelectedItems(1, oneSortRule(FieldText, "text", "ascending"), false);
                f.relayout();
            }},
        {"AutomaticSortRule", selecting({"p"}),
            [column](ControllerFixture& f) {
                // The last argument is true here and false in the one-time sorts. Descending by
                // the column means 3, 2, 1, that is c1, c3, c2, which differs from the starting
                // order.
                f.controller->sortChildrenOfSelectedItems(
                    0, oneSortRule(column(f), "text", "descending"), true);
            }},
        {"CancelAutomaticSort",
            [column](ControllerFixture& f) {
                buildStyleExtrasOutline(f);
                selectItems(f, {"p"});
                f.controller->sortChildrenOfSelectedItems(
                    0, oneSortRule(column(f), "text", "descending"), true);
                settle(f);
                f.controller->deselectAllObjects();
                // The cancel command takes no arguments, so it depends on the controller's state:
                // the cursor is put on p, the item that was given the rule, and on the column the
                // rule sorts by, with no selection left over.
                f.controller->setCursoredItemPointer(f["p"]->pointerDictionary(), false);
                f.controller->setCursoredField(column(f));
                f.owner.undo.removeAllActions();
            },
            [](ControllerFixture& f) { f.controller->cancelAutomaticSortChildren(); }},
    };
}

} // namespace

ZIV_UNDO_CASES(styleExtras)
{
    return styleExtrasCases();
}

// GoogleTest uses this overload to print the parameter of a failing test. It has to be declared
// before the suite below is instantiated.
void PrintTo(const UndoCase& undoCase, std::ostream* out);

// Holds no state of its own; the ControllerFixture that the lambdas work on is supplied by the
// harness function called in the test.
class StyleExtrasReapplication : public ::testing::TestWithParam<UndoCase> { };

TEST_P(StyleExtrasReapplication, UndoAndRedoLeaveWhatAFreshApplicationGives)
{
    expectFreshApplicationThroughUndoAndRedo(GetParam(), true);
}

// ValuesIn copies the cases, so the temporary vector may go away. The case name becomes part of
// the test name, which GoogleTest requires to be unique and made of letters, digits or
// underscores, so a new case must not use spaces or repeat a name.
INSTANTIATE_TEST_SUITE_P(Commands, StyleExtrasReapplication, ::testing::ValuesIn(styleExtrasCases()),
    [](const ::testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

} // namespace ziv::test
