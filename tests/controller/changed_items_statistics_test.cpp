// After a structure change: statistics of the changed families, check states of parents that
// follow their children, and the label and checkbox widths that align siblings.
#include "styling_fixture.h"
#include "undo_harness.h"

#include "model/ModelHooks.h"
#include "model/ModelKeys.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

namespace ziv::test {

namespace {

// Items with a checkbox, unchecked (the state stored, as after a first toggle).
void giveCheckbox(ControllerFixture& f, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        f[name]->setHasCheckbox(true);
        f[name]->setObjectDirectly(false, KeyCheck, FieldItem);
    }
}

bool checked(ControllerFixture& f, const char* name)
{
    return f[name]->boolForKey(KeyCheck, FieldItem);
}

} // namespace

ZIV_UNDO_CASES(statistics)
{
    return {
        {"CheckingTheLastChildChecksTheParents",
            [](ControllerFixture& f) {
                f.child("root", "G");
                f.child("G", "P");
                f.child("G", "other");
                f.children("P", "c", 2);
                giveCheckbox(f, {"G", "P", "other", "c1", "c2"});
                f["other"]->setChecked(true);
                f["c1"]->setChecked(true);
            },
            [](ControllerFixture& f) {
                f["c2"]->setChecked(true);
                Ref<Dictionary> record = f.pointer("c2");
                record->setObject(false, QStringLiteral("flag"));
                // The check command registers its own record; the parents follow in the same step.
                f.owner.undo.registerUndo(f.controller.get(),
                    [c = f.controller.get(), record] { c->setCheckedForUndoWithPointers(Array::create({record})); });
                f.controller->updateStatisticsForChangedItems({f["c2"]});
            }},
    };
}

// Checking the last unchecked child checks its parent, and the grandparent when all of its
// children are checked too; one undo step takes all of it back.
TEST(ChangedItemStatistics, ParentsFollowTheirChildrenAndUndoTogether)
{
    ControllerFixture f;
    f.child("root", "G");
    f.child("G", "P");
    f.child("G", "other");
    f.children("P", "c", 2);
    giveCheckbox(f, {"G", "P", "other", "c1", "c2"});
    f["other"]->setChecked(true);
    f["c1"]->setChecked(true);
    f.userEvent([&] {
        f["c2"]->setChecked(true);
        Ref<Dictionary> record = f.pointer("c2");
        record->setObject(false, QStringLiteral("flag"));
        f.owner.undo.registerUndo(f.controller.get(),
            [c = f.controller.get(), record] { c->setCheckedForUndoWithPointers(Array::create({record})); });
        f.controller->updateStatisticsForChangedItems({f["c2"]});
    });
    EXPECT_TRUE(checked(f, "P"));
    EXPECT_TRUE(checked(f, "G"));
    EXPECT_FALSE(f["P"]->objectForKey(KeyValue, ColumnModificationDate).isNil());
    EXPECT_EQ(f["G"]->statistic(StatCheckCount, FieldItem), f["G"]->statistic(StatCheckboxCount, FieldItem));

    f.owner.undo.undo();
    EXPECT_FALSE(checked(f, "c2"));
    EXPECT_FALSE(checked(f, "P"));
    EXPECT_FALSE(checked(f, "G"));
    f.owner.undo.redo();
    EXPECT_TRUE(checked(f, "c2"));
    EXPECT_TRUE(checked(f, "G"));
}

// A parent without a checkbox keeps its state and its modification date, however its children
// change: the same rule as the check command's.
TEST(ChangedItemStatistics, AParentWithoutACheckboxIsLeftAlone)
{
    ControllerFixture f;
    f.child("root", "P");
    f.children("P", "c", 2);
    giveCheckbox(f, {"c1", "c2"});
    f["c1"]->setChecked(true);
    f["c2"]->setChecked(true);
    f.controller->updateStatisticsForChangedItems({f["c1"], f["c2"]});
    EXPECT_FALSE(checked(f, "P"));
    EXPECT_TRUE(f["P"]->objectForKey(KeyValue, ColumnModificationDate).isNil());
    EXPECT_FALSE(f.owner.undo.canUndo());
}

// A checked item whose only child is deleted becomes unchecked; a top item without children
// stays unchecked through any change.
TEST(ChangedItemStatistics, AParentLosingItsLastChildIsUnchecked)
{
    ControllerFixture f;
    f.child("root", "P");
    f.child("P", "only");
    f.child("root", "Q");
    giveCheckbox(f, {"P", "only"});
    f["only"]->setChecked(true);
    f["P"]->setChecked(true);
    std::vector<ControllerItem*> removed;
    f["only"]->deleteItem(removed);
    f.document->outline().removeItem(f["only"], true, true);
    f.controller->updateStatisticsForChangedItems({f["only"]});
    EXPECT_FALSE(checked(f, "P"));

    ControllerFixture lone;
    lone.root->setHasCheckbox(true);
    for (int i = 0; i < 3; ++i)
        lone.controller->updateStatisticsForChangedItems({lone.root});
    EXPECT_FALSE(lone.root->boolForKey(KeyCheck, FieldItem));
}

// Statistics of the families above a change are brought up to date.
TEST(ChangedItemStatistics, FamilyCountsAfterChanges)
{
    ControllerFixture f;
    f.child("root", "P");
    f.children("P", "c", 3);
    f.controller->updateStatisticsForChangedItems({f["P"]});
    EXPECT_EQ(f["P"]->statistic(StatFamilyItemCount, FieldItem), 4);
    f.child("c2", "new");
    f.controller->updateStatisticsForChangedItems({f["new"]});
    EXPECT_EQ(f["P"]->statistic(StatFamilyItemCount, FieldItem), 5);
    EXPECT_EQ(f.root->statistic(StatFamilyItemCount, FieldItem), 6);
}

// A tenth child widens its siblings' label column: the family is laid out again. A change that
// widens nothing asks for nothing more.
TEST(ChangedItemStatistics, LayoutGrowsOnlyWhenASharedWidthChanges)
{
    ControllerFixture f;
    f.child("root", "P");
    f.children("P", "c", 9);
    f.child("root", "Q");
    f.relayout();
    auto& c = *f.controller;
    EXPECT_TRUE(c.updateLayoutForChangedItems({}));
    std::vector<ControllerItem*> children;
    for (OutlineItem* child = f["P"]->child(); child; child = child->lower())
        children.push_back(static_cast<ControllerItem*>(child));
    c.updateLayoutForChangedItems(children);
    EXPECT_EQ(f.owner.layout.maxLabelWidth(f["P"]), 7.0f);
    f.document->outline().clearChangedItemsList();

    // Nothing beyond the changed row: the layout of the changed rows alone is the whole of it.
    EXPECT_TRUE(c.updateLayoutForChangedItems({f["c3"]})) << "a text change widens nothing";
    EXPECT_TRUE(f.document->outline().changedItems().empty());

    f.child("P", "c10");
    f.relayout();
    EXPECT_TRUE(c.updateLayoutForChangedItems({f["c10"]}));
    EXPECT_EQ(f.owner.layout.maxLabelWidth(f["P"]), 14.0f);
    EXPECT_EQ(f.document->outline().changedItems().size(), 11u) << "the parent and its ten children";
}

// The top item's rows are listed whether it is expanded or not (a new document's is not): a
// tenth top row widens the labels of the other nine, and every row is laid out again. A walk
// from the top item found none of them to lay out again, and they kept the narrower labels.
TEST(ChangedItemStatistics, TopRowsWidenedAreLaidOutAgainThoughTheTopItemIsNotExpanded)
{
    ControllerFixture f;
    f.root->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.children("root", "r", 9);
    f.relayout();
    auto& c = *f.controller;
    std::vector<ControllerItem*> rows;
    for (OutlineItem* row = f.root->child(); row; row = row->lower())
        rows.push_back(static_cast<ControllerItem*>(row));
    c.updateLayoutForChangedItems(rows);
    f.document->outline().clearChangedItemsList();

    f.child("root", "r10");
    f.relayout();
    EXPECT_TRUE(c.updateLayoutForChangedItems({f["r10"]}));
    EXPECT_EQ(f.owner.layout.maxLabelWidth(f.root), 14.0f);
    const std::vector<OutlineItem*> listed = f.document->outline().changedItems();
    for (int i = 1; i <= 9; ++i)
        EXPECT_NE(std::find(listed.begin(), listed.end(), f["r" + std::to_string(i)]), listed.end()) << "r" << i;
}

namespace {

// root: r1 to r7, P with p1 to p9, and Q collapsed with q1, whose children are q11 to q19; every
// row labelled with the change that made it. Heading numbers are one digit wide throughout.
void setUpFamiliesToLayOut(ControllerFixture& f, bool topExpanded)
{
    f.root->setObjectDirectly(topExpanded, QStringLiteral("expand"), FieldItem);
    f.children("root", "r", 7);
    f.child("root", "P");
    f.children("P", "p", 9);
    f.child("root", "Q");
    f.child("Q", "q1");
    f.children("q1", "q1", 9);
    f["Q"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
    f.relayout();
    std::vector<ControllerItem*> all;
    for (OutlineItem* item : f.document->outline().items())
        if (item != f.root)
            all.push_back(static_cast<ControllerItem*>(item));
    f.controller->updateLayoutForChangedItems(all);
    f.document->outline().clearChangedItemsList();
}

std::set<std::string> changedRowNames(ControllerFixture& f)
{
    std::set<std::string> names;
    const std::vector<OutlineItem*> changed = f.document->outline().changedItems();
    for (const auto& [name, item] : f.byName)
        if (std::find(changed.begin(), changed.end(), item) != changed.end())
            names.insert(name);
    return names;
}

std::set<std::string> named(const std::string& prefix, int from, int to)
{
    std::set<std::string> names;
    for (int i = from; i <= to; ++i)
        names.insert(prefix + std::to_string(i));
    return names;
}

std::set<std::string> operator+(std::set<std::string> one, const std::set<std::string>& other)
{
    one.insert(other.begin(), other.end());
    return one;
}

} // namespace

// After a change, a family whose widths changed, or one of whose rows left out of the change was
// not laid out with them, has its shown rows listed to be laid out again, each member's rows below
// it too: the top item's whether it is expanded or not. Only rows to lay out of which none shows
// ask for a pass over every row (false).
TEST(ChangedItemStatistics, RowsOfFamiliesToLayOutAgainAreListed)
{
    const std::set<std::string> topRows = named("r", 1, 7) + std::set<std::string> {"P", "Q"} + named("p", 1, 9);
    const struct {
        const char* name;
        bool topExpanded;
        std::function<std::vector<ControllerItem*>(ControllerFixture&)> change;
        bool answer;
        std::set<std::string> listed;
    } cases[] = {
        {"a tenth row under the collapsed top item widens its rows' labels", false,
            [](ControllerFixture& f) { return std::vector<ControllerItem*> {f.child("root", "r10")}; }, true,
            topRows + std::set<std::string> {"r10"}},
        {"a tenth row under the expanded top item widens its rows' labels", true,
            [](ControllerFixture& f) { return std::vector<ControllerItem*> {f.child("root", "r10")}; }, true,
            topRows + std::set<std::string> {"r10"}},
        {"a top row not laid out with its family", false,
            [](ControllerFixture& f) {
                f.owner.layout.notLaidOutWithFamily.insert(f["r3"]);
                return std::vector<ControllerItem*> {f["r5"]};
            },
            true, topRows},
        {"a row changed whose family keeps its widths", false,
            [](ControllerFixture& f) { return std::vector<ControllerItem*> {f["r5"]}; }, true, {}},
        {"a first row given to a row without children, in the change with it", false,
            [](ControllerFixture& f) { return std::vector<ControllerItem*> {f.child("r2", "x1")}; }, true,
            {"r2", "x1"}},
        {"a tenth row of a family under a collapsed row: the row shows", false,
            [](ControllerFixture& f) {
                f.children("Q", "extra", 9);
                std::vector<ControllerItem*> added;
                for (int i = 1; i <= 9; ++i)
                    added.push_back(f["extra" + std::to_string(i)]);
                return added;
            },
            true, {"Q"}},
        {"a tenth row of a family none of whose rows shows", false,
            [](ControllerFixture& f) { return std::vector<ControllerItem*> {f.child("q1", "q110")}; }, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerFixture f;
        setUpFamiliesToLayOut(f, c.topExpanded);
        const std::vector<ControllerItem*> changed = c.change(f);
        f.relayout();
        EXPECT_EQ(f.controller->updateLayoutForChangedItems(changed), c.answer);
        EXPECT_EQ(changedRowNames(f), c.listed);
    }
}

namespace {

// A child whose check box, check and invisibility the statistics count.
void addCountedChild(
    ControllerFixture& f, const std::string& parent, const std::string& name, bool box, bool check, bool invisible)
{
    ControllerItem* item = f.child(parent, name);
    if (box) {
        item->setHasCheckbox(true);
        item->setObjectDirectly(check, KeyCheck, FieldItem);
    }
    if (invisible)
        item->setInvisible(true);
}

// Two numbered lists under the root: P with the children c1, c2... and Q with d1 and d2,
// labelled by the test's layout as the window labels them.
void setUpNumberedLists(StylingFixture& f, int children)
{
    f.child("root", "P");
    f.children("P", "c", children);
    f.child("root", "Q");
    f.children("Q", "d", 2);
    f.settle();
    f.select({"P", "Q"});
    f.userEvent([&] { f.controller->setNumberingStyle(3); });
    f.owner.undo.removeAllActions();
    f.owner.layout.labelsItems = true;
}

std::vector<std::pair<QString, int>> labelsOf(StylingFixture& f)
{
    std::vector<std::pair<QString, int>> result;
    for (OutlineItem* item : f.document->outline().items()) {
        auto* styled = static_cast<StyledItem*>(item);
        result.emplace_back(styled->labelString(), styled->headingNumber());
    }
    return result;
}

// The labels after labelling the whole outline again.
std::vector<std::pair<QString, int>> relabelledLabelsOf(StylingFixture& f)
{
    f.owner.layout.recursiveUpdateLabelSizeWithNumber(f.root, 0, QString(), true);
    return labelsOf(f);
}

} // namespace

// The changed-item pass renumbers the siblings after a change only as far as their numbers move:
// adding, removing and restoring an item in a numbered list leaves every label as labelling the
// whole outline again gives it.
TEST(ChangedItemStatistics, NumberedSiblingsFollowAnItemAddedRemovedAndRestored)
{
    StylingFixture f;
    setUpNumberedLists(f, 6);
    auto labels = [&] { return labelsOf(f); };
    auto relabelled = [&] { return relabelledLabelsOf(f); };
    relabelled();
    ASSERT_EQ(f["c6"]->headingNumber(), 6) << "the children are numbered";
    f.controller->setCursoredItemPointer(f.pointer("c2"), false);
    f.userEvent([&] { f.controller->addLower(); });
    auto now = labels();
    EXPECT_EQ(now, relabelled()) << "after adding";
    EXPECT_EQ(f["c6"]->headingNumber(), 7);
    f.userEvent([&] { f.owner.undo.undo(); });
    now = labels();
    EXPECT_EQ(now, relabelled()) << "after undo";
    EXPECT_EQ(f["c6"]->headingNumber(), 6);
    f.userEvent([&] { f.owner.undo.redo(); });
    now = labels();
    EXPECT_EQ(now, relabelled()) << "after redo";
    EXPECT_EQ(f["c6"]->headingNumber(), 7);

    // Moved in and out of a list: the items around both places.
    for (const char* name : {"c1", "c6", "d1"}) {
        f.controller->setCursoredItemPointer(f.pointer(name), false);
        for (auto move : {&ControllerDocument::moveItemToBelow, &ControllerDocument::moveItemToLeft,
                 &ControllerDocument::moveItemToAbove, &ControllerDocument::moveItemToRight}) {
            f.userEvent([&] { (f.controller.get()->*move)(); });
            now = labels();
            EXPECT_EQ(now, relabelled()) << "after a move of " << name;
        }
    }
}

// A reordering of numbered siblings renumbers every sibling below an item that kept its place
// and its number, since the ones around it moved: each order, its undo and its redo leave every
// label as labelling the whole outline again gives it.
TEST(ChangedItemStatistics, NumberedSiblingsFollowAReordering)
{
    struct Case {
        const char* name;
        std::vector<int> order; // the new order of c1..c7, as their numbers
    };
    const Case cases[] = {
        {"reversed, the middle one kept", {7, 6, 5, 4, 3, 2, 1}},
        {"the first kept", {1, 3, 2, 5, 4, 7, 6}},
        {"two kept apart", {2, 1, 3, 5, 4, 6, 7}},
        {"the last kept", {3, 1, 2, 6, 4, 5, 7}},
        {"none kept", {2, 3, 4, 5, 6, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StylingFixture f;
        setUpNumberedLists(f, 7);
        auto labels = [&] { return labelsOf(f); };
        auto relabelled = [&] { return relabelledLabelsOf(f); };
        relabelled();
        Ref<Array> from = Array::create();
        Ref<Array> to = Array::create();
        for (int i = 1; i <= 7; ++i) {
            from->addObject(f.pointer("c" + std::to_string(i)));
            to->addObject(f.pointer("c" + std::to_string(c.order[size_t(i - 1)])));
        }
        f.userEvent([&] { f.controller->orderMultipleItemsFrom(from, to); });
        ASSERT_EQ(static_cast<StyledItem*>(f["P"]->child())->headingNumber(), 1);
        auto now = labels();
        EXPECT_EQ(now, relabelled()) << "after the reordering";
        f.userEvent([&] { f.owner.undo.undo(); });
        now = labels();
        EXPECT_EQ(now, relabelled()) << "after undo";
        f.userEvent([&] { f.owner.undo.redo(); });
        now = labels();
        EXPECT_EQ(now, relabelled()) << "after redo";
    }
}

} // namespace ziv::test

namespace ziv::test {

// An edited item's ancestors take the difference of its counts instead of summing all their
// children: after any run of edits (texts, notes, checks under parents that follow their
// children, invisible items), every item holds what summing the children gives, with the same
// check states and undo records.
TEST(ChangedItemStatistics, AnEditPassesItsDifferenceUpAsSummingTheChildrenWould)
{
    const QStringList keys {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount,
        StatFamilyItemCount, StatInvisibleItemCount, StatPageBreakCount, StatCheckboxCount, StatCheckCount};
    const QStringList fields {FieldItem, FieldText, FieldComment, FieldSpeakersNote};
    ControllerFixture passed, summed;
    std::vector<std::string> names;
    std::mt19937 random(7);
    // The same random outline in both: up to five levels, checkboxes on a third of the items.
    for (int i = 0; i < 120; ++i) {
        const std::string parent = names.empty() || random() % 4 == 0 ? "root" : names[random() % names.size()];
        const std::string name = "n" + std::to_string(i);
        const bool box = random() % 3 == 0, check = random() % 2 == 0, invisible = random() % 9 == 0;
        for (ControllerFixture* f : {&passed, &summed})
            addCountedChild(*f, parent, name, box, check, invisible);
        names.push_back(name);
    }
    for (ControllerFixture* f : {&passed, &summed})
        f->root->recursiveUpdateStatisticsFromItem(f->root);
    const char* const words[] = {"", "one", "two words", "a few more words here", "x"};
    for (int step = 0; step < 60; ++step) {
        const std::string name = names[random() % names.size()];
        const int kind = int(random() % 3);
        const QString written = QString::fromLatin1(words[random() % 5]);
        for (ControllerFixture* f : {&passed, &summed}) {
            ControllerItem* item = (*f)[name];
            if (kind == 2 && item->hasCheckbox()) {
                item->setChecked(!item->boolForKey(KeyCheck, FieldItem));
            } else {
                const QString& field = kind == 1 ? FieldComment : FieldText;
                item->setObject(text(written.toLatin1().constData()), KeyValue, field);
                item->setStatisticsObject(Value(), StatCharacterCount, field);
                item->setStatisticsObject(Value(), StatWordCount, field);
            }
            f->userEvent([&] {
                if (f == &passed)
                    f->controller->updateStatisticsForEditedItem(item);
                else
                    f->controller->updateStatisticsForChangedItems({item});
            });
        }
        for (const std::string& each : names)
            for (const QString& field : fields)
                for (const QString& key : keys)
                    ASSERT_EQ(passed[each]->statisticsObjectForKey(key, field), summed[each]->statisticsObjectForKey(key, field))
                        << "step " << step << " item " << each << " " << qPrintable(key) << " " << qPrintable(field);
        for (const std::string& each : names)
            ASSERT_EQ(checked(passed, each.c_str()), checked(summed, each.c_str())) << "step " << step << " " << each;
        for (const QString& key : keys)
            ASSERT_EQ(passed.root->statisticsObjectForKey(key, FieldItem), summed.root->statisticsObjectForKey(key, FieldItem));
    }
    // Undo takes back the parents' checks the same way in both.
    for (int i = 0; i < 20 && summed.owner.undo.canUndo(); ++i) {
        passed.owner.undo.undo();
        summed.owner.undo.undo();
        for (const std::string& each : names)
            ASSERT_EQ(checked(passed, each.c_str()), checked(summed, each.c_str())) << "undo " << i << " " << each;
    }
}

} // namespace ziv::test

namespace ziv::test {

// A change to most of a large outline is recounted in one walk over it: every count, and every
// parent's check state, is what recounting the changed families one by one gives, and undo takes
// the same checks back.
TEST(ChangedItemStatistics, MostOfTheOutlineChangedCountsAsFamilyByFamily)
{
    const QStringList keys {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount,
        StatFamilyItemCount, StatInvisibleItemCount, StatPageBreakCount, StatCheckboxCount, StatCheckCount};
    const QStringList fields {FieldItem, FieldText, FieldComment, FieldSpeakersNote};
    const char* const words[] = {"", "one", "two words", "a few more words here", "x"};
    ControllerFixture whole, families;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> changedNames(3);
    std::mt19937 random(3);
    // Three parents with checkboxes, of 1,800 children each (a few with children of their own);
    // the second parent's children all get checked, so that it follows them.
    for (int p = 0; p < 3; ++p) {
        const std::string parent = "P" + std::to_string(p);
        for (ControllerFixture* f : {&whole, &families}) {
            f->child("root", parent);
            (*f)[parent]->setHasCheckbox(true);
            (*f)[parent]->setObjectDirectly(false, KeyCheck, FieldItem);
        }
        for (int i = 0; i < 1800; ++i) {
            const std::string name = parent + "-" + std::to_string(i);
            const bool box = p == 1 || random() % 3 == 0, check = random() % 2 == 0, invisible = random() % 9 == 0;
            const bool grandchild = random() % 50 == 0;
            for (ControllerFixture* f : {&whole, &families}) {
                addCountedChild(*f, parent, name, box, check, invisible);
                if (grandchild)
                    f->child(name, name + ".1");
            }
            names.push_back(name);
            changedNames[size_t(p)].push_back(name);
        }
    }
    for (ControllerFixture* f : {&whole, &families})
        f->root->recursiveUpdateStatisticsFromItem(f->root);
    for (const std::string& name : names) {
        const QString written = QString::fromLatin1(words[random() % 5]);
        const int kind = int(random() % 3);
        for (ControllerFixture* f : {&whole, &families}) {
            ControllerItem* item = (*f)[name];
            if (name[1] == '1')
                item->setChecked(true);
            else if (kind == 2 && item->hasCheckbox())
                item->setChecked(!item->boolForKey(KeyCheck, FieldItem));
            const QString& field = kind == 1 ? FieldComment : FieldText;
            item->setObject(text(written.toLatin1().constData()), KeyValue, field);
            item->setStatisticsObject(Value(), StatCharacterCount, field);
            item->setStatisticsObject(Value(), StatWordCount, field);
        }
    }
    whole.userEvent([&] {
        std::vector<ControllerItem*> changed;
        for (const std::string& name : names)
            changed.push_back(whole[name]);
        whole.controller->updateStatisticsForChangedItems(changed);
    });
    families.userEvent([&] {
        // Fewer than half of the items at a time: each family on its own.
        for (const std::vector<std::string>& group : changedNames) {
            std::vector<ControllerItem*> changed;
            for (const std::string& name : group)
                changed.push_back(families[name]);
            families.controller->updateStatisticsForChangedItems(changed);
        }
    });
    ASSERT_TRUE(checked(whole, "P1")) << "the parent whose children are all checked follows them";
    for (const auto& [name, expected] : families.byName) {
        for (const QString& field : fields)
            for (const QString& key : keys)
                ASSERT_EQ(whole[name]->statisticsObjectForKey(key, field), expected->statisticsObjectForKey(key, field))
                    << name << " " << qPrintable(key) << " " << qPrintable(field);
        ASSERT_EQ(checked(whole, name.c_str()), checked(families, name.c_str())) << name;
    }
    whole.owner.undo.undo();
    families.owner.undo.undo();
    for (const char* parent : {"P0", "P1", "P2"})
        EXPECT_EQ(checked(whole, parent), checked(families, parent)) << parent << " after undo";
    EXPECT_FALSE(checked(whole, "P1"));
}

} // namespace ziv::test

namespace ziv::test {

// A change that reaches the top item recounts its whole family: the top item's sums are then
// those of a full recount, whether its own check follows its children in the same pass, a parent
// below follows the children left after a deletion, or nothing else moves.
TEST(ChangedItemStatistics, AChangeOfTheTopItemCountsAsAFullRecount)
{
    const QStringList keys {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount,
        StatFamilyItemCount, StatInvisibleItemCount, StatPageBreakCount, StatCheckboxCount, StatCheckCount};
    const QStringList fields {FieldItem, FieldText};
    struct Case {
        const char* name;
        bool topFollows; // the top item has a checkbox and every child gets checked
        bool deleteUnchecked; // P's only unchecked child is deleted, so P follows the other
    };
    const Case cases[] = {
        {"nothing else changes", false, false},
        {"the top item's check follows its children", true, false},
        {"a parent below follows the children left after a deletion", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `passed` takes the changed-item pass alone; `recounted` takes it too, then a full recount.
        ControllerFixture passed, recounted;
        for (ControllerFixture* f : {&passed, &recounted}) {
            f->child("root", "P");
            f->children("P", "c", 3);
            f->children("root", "s", 4);
            f->child("s2", "s2.1");
            for (const char* name : {"P", "c1", "c2", "c3", "s1", "s2", "s3", "s4"}) {
                (*f)[name]->setHasCheckbox(true);
                (*f)[name]->setObjectDirectly(std::string(name) != "c3", KeyCheck, FieldItem);
            }
            (*f)["P"]->setObjectDirectly(false, KeyCheck, FieldItem);
            if (c.topFollows) {
                f->root->setHasCheckbox(true);
                f->root->setObjectDirectly(false, KeyCheck, FieldItem);
                (*f)["c3"]->setObjectDirectly(true, KeyCheck, FieldItem);
                (*f)["P"]->setObjectDirectly(true, KeyCheck, FieldItem);
            }
            (*f)["s3"]->setInvisible(true);
            f->root->recursiveUpdateStatisticsFromItem(f->root);
            // Counted before, changed since: the pass must count them again.
            (*f)["s1"]->setObject(text("three more words"), KeyValue, FieldText);
            (*f)["s1"]->setStatisticsObject(Value(), StatCharacterCount, FieldText);
            (*f)["s1"]->setStatisticsObject(Value(), StatWordCount, FieldText);
            if (c.deleteUnchecked) {
                std::vector<ControllerItem*> removed;
                (*f)["c3"]->deleteItem(removed);
                f->document->outline().removeItem((*f)["c3"], true, true);
            }
            f->userEvent([&] { f->controller->updateStatisticsForChangedItems({f->root, (*f)["s1"]}); });
        }
        recounted.root->recursiveUpdateStatisticsFromItem(recounted.root);
        ASSERT_EQ(checked(passed, "root"), c.topFollows);
        ASSERT_EQ(checked(passed, "P"), c.topFollows || c.deleteUnchecked);
        for (const auto& [name, expected] : recounted.byName) {
            if (c.deleteUnchecked && name == "c3")
                continue;
            for (const QString& field : fields)
                for (const QString& key : keys)
                    EXPECT_EQ(passed[name]->statisticsObjectForKey(key, field), expected->statisticsObjectForKey(key, field))
                        << name << " " << qPrintable(key) << " " << qPrintable(field);
        }
    }
}

} // namespace ziv::test

namespace ziv::test {

// With user columns, whose types the stylesheets answer item by item, a recount of the whole
// outline (a change that reaches the top item, as a filter on the document makes) leaves every
// count that counting each item and then adding each to its parent, children first, leaves.
TEST(ChangedItemStatistics, AWholeRecountWithUserColumnsCountsAsItemByItem)
{
    const QStringList keys {StatCharacterCount, StatWordCount, StatFamilyCharacterCount, StatFamilyWordCount,
        StatFamilyItemCount, StatInvisibleItemCount, StatPageBreakCount, StatCheckboxCount, StatCheckCount};
    const QString words = QStringLiteral("column_words");
    const QString when = QStringLiteral("column_when");
    const QString flag = QStringLiteral("column_flag");
    const QStringList fields {FieldItem, FieldText, FieldComment, words, when, flag};
    // The date column never counts; the flag column is text for most items and a checkbox for
    // items whose name ends in 7, so that the items have different lists of fields.
    struct TypesKept {
        std::function<QString(OutlineItem*, const QString&)> kept = ModelHooks::fieldTypeForItem();
        ~TypesKept() { ModelHooks::fieldTypeForItem() = kept; }
    } typesKept;
    ModelHooks::fieldTypeForItem() = [&](OutlineItem* item, const QString& field) {
        if (field == when)
            return QStringLiteral("date");
        const Ref<AttributedString> name
            = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
        if (field == flag && name && name->string().endsWith(QLatin1Char('7')))
            return QStringLiteral("bool");
        return QStringLiteral("text");
    };
    const char* const samples[] = {"", "one", "two words", "a few more words here", "x  y "};
    ControllerFixture recounted, oneByOne;
    std::vector<std::string> names;
    for (ControllerFixture* f : {&recounted, &oneByOne}) {
        for (const QString& column : {words, when, flag})
            f->document->columns().addColumnWithIdentifier(
                column, 80.0f, QStringLiteral("text"), true, true, QString(), ColumnOutline, Value());
        std::mt19937 random(17);
        std::vector<std::string> path {"root"};
        // Enough items for the counts and the sums to be taken side by side.
        for (int i = 0; i < 20000; ++i) {
            const std::string name = "i" + std::to_string(i);
            path.resize(std::uniform_int_distribution<size_t>(1, std::min<size_t>(path.size(), 7))(random));
            const bool box = random() % 5 == 0, check = random() % 2 == 0, invisible = random() % 11 == 0;
            addCountedChild(*f, path.back(), name, box, check, invisible);
            path.push_back(name);
            ControllerItem* item = (*f)[name];
            item->setObjectDirectly(text(samples[random() % 5]), KeyValue, FieldComment);
            item->setObjectDirectly(text(samples[random() % 5]), KeyValue, words);
            item->setObjectDirectly(
                Value::date(QDateTime(QDate(2024, 1, 1 + int(random() % 28)), QTime(9, 0))), KeyValue, when);
            item->setObjectDirectly(text(samples[random() % 5]), KeyValue, flag);
            if (f == &recounted)
                names.push_back(name);
        }
    }
    std::vector<ControllerItem*> changed {recounted.root};
    for (const std::string& name : names)
        changed.push_back(recounted[name]);
    recounted.userEvent([&] { recounted.controller->updateStatisticsForChangedItems(changed); });

    // Each item's own counts, then its family's sums added to its parent, the last item first.
    std::vector<ControllerItem*> order;
    for (std::vector<OutlineItem*> pending {oneByOne.root}; !pending.empty();) {
        OutlineItem* item = pending.back();
        pending.pop_back();
        order.push_back(static_cast<ControllerItem*>(item));
        std::vector<OutlineItem*> children;
        for (OutlineItem* child = item->child(); child; child = child->lower())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    for (ControllerItem* item : order)
        item->updateStatistics();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (OutlineItem* parent = (*it)->parentStored())
            (*it)->addStatisticsToItem(static_cast<ControllerItem*>(parent));

    ASSERT_EQ(recounted.root->statistic(StatFamilyItemCount, FieldItem), 20001);
    ASSERT_GT(recounted.root->statistic(StatFamilyWordCount, words), 0);
    for (const auto& [name, expected] : oneByOne.byName)
        for (const QString& field : fields)
            for (const QString& key : keys)
                ASSERT_EQ(recounted[name]->statisticsObjectForKey(key, field),
                    expected->statisticsObjectForKey(key, field))
                    << name << " " << qPrintable(key) << " " << qPrintable(field);
}

} // namespace ziv::test
