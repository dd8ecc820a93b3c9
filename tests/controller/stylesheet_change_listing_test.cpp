// A new stylesheet set lists for the queued jobs (automatic filters and sorts) the items whose
// values it changed, the same items when it is done, undone and redone.
#include "style_extras_fixture.h"

#include <set>

namespace ziv::test {

namespace {

// A rule of a flag for p's whole family, merged into p's own rules as the style commands merge
// theirs.
void flagRuleForFamilyOfP(StyleExtrasFixture& f, const QString& format, bool on)
{
    Ref<Dictionary> request = Dictionary::create();
    // The range starts at 0, so p takes the flag along with c1, c2 and g, while q lies outside its
    // family.
    request->setObject(makeRule(format, 0, 999, on), QStringLiteral("rule"));
    request->setObject(FieldItem, PointerField);
    f.controller->changeStyleSheetRules(
        Array::create({Value(request)}), Array::create({Value(f.pointer("p", FieldItem))}), nullptr);
}

void checkboxRuleForFamilyOfP(StyleExtrasFixture& f, bool shown)
{
    flagRuleForFamilyOfP(f, QStringLiteral("checkbox"), shown);
}

std::set<std::string> listedForQueuedJobs(StyleExtrasFixture& f)
{
    // A set ignores order and repeats, so two listings are equal when they name the same items. An
    // item that byName does not hold, such as one the fixture left unnamed, is passed over without
    // a failure.
    std::set<std::string> names;
    for (OutlineItem* item : f.document->outline().valueChangedItems())
        for (const auto& [name, held] : f.byName)
            if (held == item)
                names.insert(name);
    return names;
}

} // namespace

// The command is held to a minimum, the names in flagged, and may list more. Undo and redo are
// held to exactly what the command listed: if it listed p beside c1 and c2, both must list p
// again.
TEST(StylesheetSetListing, DoUndoAndRedoListTheItemsWhoseFlagsChanged)
{
    struct Case {
        const char* name;
        std::function<void(StyleExtrasFixture&)> command;
        std::set<std::string> flagged; // the items whose flags the change sets, listed at least
        std::function<void(StyleExtrasFixture&)> prepare = nullptr; // before the lists are cleared
    };
    const Case cases[] = {
        {"checkboxes shown on every item",
            [](StyleExtrasFixture& f) { f.controller->applyStyleSheetToShowCheckbox(); },
            {"p", "c1", "c2", "g", "q"}},
        {"a colour label for p's family, which no filter or sort reads as a changed value",
            [](StyleExtrasFixture& f) {
                // This case hands over a whole set instead of merging one rule: it starts from p's
                // present stylesheets, adds the label, and sends the result back on p's pointer.
                // Its flagged set is empty, so only the equality of the three listings is tested.
                Ref<Dictionary> set = stylesheetsForItem(f["p"], f.document->columns().columnsDictionary(), true);
                addRuleForIdentifierToStylesheet(makeRule(QStringLiteral("color-label"), 0, 999, 2), FieldItem, set);
                Ref<Dictionary> pointer = f.pointer("p");
                pointer->setObject(set, QStringLiteral("stylesheet"));
                f.controller->setStylesheetsWithPointers(Array::create({Value(pointer)}));
            },
            {}},
        {"checkboxes put on p's children from the item menu",
            [](StyleExtrasFixture& f) { f.controller->hasCheckboxSelectedItems(); }, {"c1", "c2"},
            [](StyleExtrasFixture& f) { f.select({"p"}); }},
        {"a checkbox rule merged into p's rules for its whole family",
            [](StyleExtrasFixture& f) { checkboxRuleForFamilyOfP(f, true); }, {"p", "c1", "c2", "g"}},
        {"the checkboxes of p's family taken off by a rule merged over theirs",
            [](StyleExtrasFixture& f) { checkboxRuleForFamilyOfP(f, false); }, {"p", "c1", "c2", "g"},
            [](StyleExtrasFixture& f) {
                // The checkboxes must be there before the command can take them off. This first
                // rule gets an event of its own and is dropped from the undo manager, so the
                // command under test is the only action left to undo.
                f.userEvent([&] { checkboxRuleForFamilyOfP(f, true); });
                f.settle();
                f.owner.undo.removeAllActions();
                // g is the deepest item of the family, so its checkbox shows that the first rule
                // reached all the way down.
                EXPECT_TRUE(f["g"]->hasCheckbox());
            }},
        {"a bookmark rule merged into p's rules for its whole family",
            [](StyleExtrasFixture& f) { flagRuleForFamilyOfP(f, QStringLiteral("bookmark"), true); },
            {"p", "c1", "c2", "g"}},
        {"a page break rule merged into p's rules for its whole family",
            [](StyleExtrasFixture& f) { flagRuleForFamilyOfP(f, QStringLiteral("page-break-before"), true); },
            {"p", "c1", "c2", "g"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps rules, lists and undo actions of one case out of the
        // next.
        StyleExtrasFixture f;
        f.buildFamily();
        if (c.prepare)
            c.prepare(f);
        Outline& outline = f.document->outline();
        // Building the family and preparing the case may list items too, so the list is emptied
        // just before the command.
        outline.clearValueChangedItemsList();
        f.userEvent([&] { c.command(f); });
        const std::set<std::string> done = listedForQueuedJobs(f);
        for (const std::string& name : c.flagged)
            EXPECT_TRUE(done.contains(name)) << name << " not listed by the change";
        // Without emptying the list again, names left by the command would make the undo appear to
        // list them. The same holds before the redo.
        outline.clearValueChangedItemsList();
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(listedForQueuedJobs(f), done) << "undo";
        EXPECT_EQ(differenceFromFreshApplication(f), "");
        outline.clearValueChangedItemsList();
        f.userEvent([&] { f.owner.undo.redo(); });
        // Compared with the command's listing and not with the undo's, so a difference in either
        // step is reported against the same reference.
        EXPECT_EQ(listedForQueuedJobs(f), done) << "redo";
        EXPECT_EQ(differenceFromFreshApplication(f), "");
    }
}

} // namespace ziv::test
