/*
 * Sorts the editor actions into titled groups for display. A fixed table gives the groups and
 * their order; the built-in set decides which of those actions appear, and whatever it holds
 * beyond them goes into a last group. For a set with just "Yank" and an unlisted "Foo", the result
 * is "Mark and Yank" with "Yank", then "Other" with "Foo".
 */
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/EditorKeyBindingsTable.h"

#include <QSet>
#include <QString>

namespace ziv {

namespace {

struct Group {
    const char* title;
    std::vector<const char*> items;
};

// Built on the first call and kept. The names are compared with the set's keys exactly, case
// included, so respelling one here moves the set's action to "Other". Order here is display order,
// for groups and for items.
const std::vector<Group>& groups()
{
    static const std::vector<Group> table = {
        {"Items",
            {"Add New Item", "Delete Item", "Issue Single Click Action", "Issue Right Click Action",
                "Issue Option+Click Action", "Move To Parent", "Move To Upper", "Move To Lower",
                "Move To Child", "Move To Next Editor", "Select Column"}},
        {"Fields",
            {"Move To Next FIeld", "Move To Previous Field", "Move To First Field", "Move To Last Field"}},
        {"Movement",
            {"Move Forward", "Move Backward", "Move Word Forward", "Move Word Backward", "Move Up",
                "Move Down", "Move To Beginning Of Line", "Move To End Of Line",
                "Move To Beginning Of Paragraph", "Move To End Of Paragraph", "Move To Beginning Of Document",
                "Move To End Of Document", "Move Backward And Move To Beginning Of Paragraph",
                "Move Forward And Move To End Of Paragraph"}},
        {"Selection",
            {"Move Up And Modify Selection", "Move Down And Modify Selection",
                "Move Backward And Modify Selection", "Move Forward And Modify Selection",
                "Move Word Forward And Modify Selection", "Move Word Backward And Modify Selection",
                "Select Paragraph", "Select Line", "Select Word"}},
        {"Scrolling",
            {"Center Selection In Visible Area", "Scroll Page Up", "Scroll Page Down", "Scroll Line Up",
                "Scroll Line Down", "Scroll To Beginning Of Document", "Scroll To End Of Document"}},
        {"Text Changes", {"Transpose", "Uppercase Word", "Lowercase Word", "Capitalize Word"}},
        {"Insertion",
            {"Insert Line Break", "Insert Tab", "Insert Backtab", "Insert Newline",
                "Insert Paragraph Separator", "Insert Newline Ignoring Field Editor",
                "Insert Tab Ignoring Field Editor",
                "Insert Newline Ignoring Field Editor And Move Backward"}},
        {"Deletion",
            {"Delete", "Delete Forward", "Delete Backward",
                "Delete Backward By Decomposing Previous Character", "Delete Word Forward",
                "Delete Word Backward", "Delete To Beginning Of Line", "Delete To End Of Line",
                "Delete To Beginning Of Paragraph", "Delete To End Of Paragraph", "Delete Line"}},
        {"Mark and Yank", {"Yank", "Set Mark", "Delete To Mark", "Select To Mark", "Swap With Mark"}},
    };
    return table;
}

} // namespace

Ref<Array> editorKeyBindingsTable(const Ref<Dictionary>& builtInEditorSet)
{
    Ref<Array> table = Array::create();
    QSet<QString> placed;
    for (const Group& group : groups()) {
        Ref<Array> items = Array::create();
        for (const char* name : group.items) {
            const QString action = QString::fromLatin1(name);
            // Listed actions the set lacks are left out. Without a set there is nothing to check
            // against, and the whole fixed table is returned.
            if (builtInEditorSet && !builtInEditorSet->containsKey(action))
                continue;
            items->addObject(action);
            // `placed` is consulted only for the "Other" group, so a name listed in two groups
            // would be shown in both; each name belongs in one group.
            placed.insert(action);
        }
        // A group left with no actions is dropped, so no title stands over an empty list.
        if (items->count())
            table->addObject(Dictionary::create({{QStringLiteral("title"), QString::fromLatin1(group.title)},
                {QStringLiteral("items"), items}}));
    }
    if (builtInEditorSet) {
        Ref<Array> others = Array::create();
        // These follow the order of `allKeys`, as no display order is known for them. A new
        // built-in action therefore shows up here until it is given a group.
        for (const QString& action : builtInEditorSet->allKeys())
            if (!placed.contains(action))
                others->addObject(action);
        if (others->count())
            table->addObject(Dictionary::create(
                {{QStringLiteral("title"), QStringLiteral("Other")}, {QStringLiteral("items"), others}}));
    }
    return table;
}

} // namespace ziv
