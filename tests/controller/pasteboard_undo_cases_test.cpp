// The copy, cut, delete and paste commands in the undo round trip.
#include "pasteboard_support.h"
#include "undo_harness.h"

namespace ziv::test {

namespace {

// root: a (a1, a2), b (b1), c; copies of a and of b on the pasteboard.
void buildAndCopy(ControllerFixture& f)
{
    // The clipboard has to be in place before doCopy below, which needs one to write to. It is one
    // static object shared by the cases and reset here, so nothing an earlier case copied is left
    // on it.
    installSharedClipboard(f);
    f.child("root", "a");
    f.children("a", "a", 2);
    f.child("root", "b");
    f.child("b", "b1");
    f.child("root", "c");
    // Values outside the text field give the copies more than text to carry. The commands below
    // need them too: the comment on a1 is there for DeleteComments, and the note on b1 for
    // CutFields and DeleteKeyEmptiesAColumn.
    setText(f["a1"], FieldComment, QStringLiteral("note"));
    setText(f["b1"], QStringLiteral("_column_note"), QStringLiteral("v"));
    f["a"]->setObjectDirectly(true, KeyCheck, FieldItem);
    f.relayout();
    // Only the two parents are selected, not their children. This selection outlives the copy, so
    // a case that needs another place or target has to select it after this call.
    selectFields(f, {{"a", FieldItem}, {"b", FieldItem}});
    f.controller->doCopy();
}

} // namespace

// Each entry is a name, a preparation and the command under test. Only the second function holds
// the command, so set-up steps belong in the first.
ZIV_UNDO_CASES(pasteboard)
{
    return {
        {"PasteItemsAfterTheSelection",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                selectFields(f, {{"c", FieldItem}});
            },
            [](ControllerFixture& f) { f.controller->paste(); }},
        {"PasteItemsAsChildrenOfACollapsedItem",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                // c has no children of its own, so the pasted items become its first ones while it
                // is marked as not expanded.
                f["c"]->setObjectDirectly(false, QStringLiteral("expand"), FieldItem);
                selectFields(f, {{"c", FieldItem}});
            },
            [](ControllerFixture& f) { f.controller->pasteAsChildren(1); }},
        {"PasteTextIntoSelectedFields",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                // Here fields are selected while the board holds item records, and the two fields
                // lie in different items and different columns.
                selectFields(f, {{"c", FieldText}, {"a2", QStringLiteral("_column_note")}});
            },
            [](ControllerFixture& f) { f.controller->paste(); }},
        {"CutFields",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                selectFields(f, {{"a1", FieldText}, {"b1", QStringLiteral("_column_note")}});
            },
            [](ControllerFixture& f) { f.controller->doCut(); }},
        {"CutItems",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                // a takes its children a1 and a2 with it and c is a leaf, with b left standing
                // between them. The cursor is on c, one of the items that go.
                selectFields(f, {{"a", FieldItem}, {"c", FieldItem}});
                putCursor(f, "c");
            },
            [](ControllerFixture& f) { f.controller->doCut(); }},
        {"DeleteComments",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                // buildAndCopy leaves a comment on a1 alone; with this one, both selected items
                // have a comment to lose.
                setText(f["a"], FieldComment, QStringLiteral("top"));
                selectFields(f, {{"a", FieldItem}, {"a1", FieldItem}});
            },
            [](ControllerFixture& f) { f.controller->deleteComment(); }},
        {"DeleteKeyEmptiesAColumn",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                f.controller->selectColumnWithIdentifier(QStringLiteral("_column_note"));
            },
            [](ControllerFixture& f) { f.controller->deleteWithKey(); }},
        {"PasteAsOutline",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                // Plain text takes the place of the copied records: three lines, with y one tab
                // deeper than x and z.
                f.owner.clipboard->generalPasteboard()->declareTypes({StringPboardType});
                f.owner.clipboard->generalPasteboard()->setString(
                    QStringLiteral("x\n\ty\nz"), StringPboardType);
                // With nothing selected, the cursor on a1 is the only mark of a place.
                f.controller->deselectAllObjects();
                putCursor(f, "a1");
            },
            [](ControllerFixture& f) { f.controller->pasteAsOutline(); }},
        {"PasteSnippetFromTheLibrary",
            [](ControllerFixture& f) {
                buildAndCopy(f);
                // This second call resets the same shared object, so the copies made by
                // buildAndCopy are gone and the library is empty. The snippet added below is
                // therefore entry 0, the one the command asks for.
                FakeClipboard& clipboard = installSharedClipboard(f);
                Ref<Dictionary> snippet = Dictionary::create(
                    {{SnippetOutlinesKey, ControllerDocument::copyRecordsForItems({f["a"], f["c"]})}});
                clipboard.library->addObject(Dictionary::create({{QStringLiteral("object"), snippet}}));
                selectFields(f, {{"b1", FieldItem}});
            },
            [](ControllerFixture& f) { f.controller->pasteItemsFromLibrary(0); }},
    };
}

} // namespace ziv::test
