// Paste As Outline: one item per line, the depth from the indentation in the chosen mode.
#include "pasteboard_support.h"

#include "platform/text/ParagraphStyle.h"

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// root: d, e.
void buildOutlineToPasteInto(ControllerFixture& f)
{
    f.child("root", "d");
    f.child("root", "e");
    f.relayout();
}

// Plain text is the one type declared here, so the paste finds no rich text with paragraph
// indents.
void putPlain(PasteboardFixture& f, const QString& text)
{
    f.board().declareTypes({StringPboardType});
    f.board().setString(text, StringPboardType);
}

TEST(PasteAsOutline, IndentationGivesTheLevels)
{
    struct Case {
        const char* name;
        int mode;
        bool skip;
        QString text;
        QStringList expected;
    };
    // treeOf writes two spaces per level, and the cursor is on d, so new items appear between d
    // and e. In the second case the tabs give depths 0, 2 and 1: "two" goes just one level below
    // "one", and "three" then becomes its sibling.
    const Case cases[] = {
        {"two children between two siblings", 0, false, QStringLiteral("one\n\ttwo\n\tthree\nfour"),
            {"d", "one", "  two", "  three", "four", "e"}},
        {"a jump of two levels gives a child", 0, false, QStringLiteral("one\n\t\ttwo\n\tthree"),
            {"d", "one", "  two", "  three", "e"}},
        {"an empty line kept", 0, false, QStringLiteral("one\n\ntwo"), {"d", "one", "", "two", "e"}},
        {"an empty line skipped", 0, true, QStringLiteral("one\n\t\ntwo\r\n"), {"d", "one", "two", "e"}},
        {"spaces in mode 2, tabs are text", 2, false, QStringLiteral("one\n    \tfour"),
            {"d", "one", "  \tfour", "e"}},
        {"a first line deeper than the destination", 0, false, QStringLiteral("\tin\nout"),
            {"d", "  in", "out", "e"}},
        {"a last line of indent characters only", 0, false, QStringLiteral("one\n\t"),
            {"d", "one", "  ", "e"}},
    };
    for (const Case& c : cases) {
        // The mode and the skipping come from the defaults, not from arguments of the command, so
        // each case sets both before it builds its fixture.
        ScopedDefaults defaults({{"global.pasteAsOutlineMode", Value(c.mode)},
            {"global.skipEmptyItemWhenPasteAsOutline", Value(c.skip)}});
        PasteboardFixture f;
        buildOutlineToPasteInto(f);
        putCursor(f, "d");
        putPlain(f, c.text);
        f.controller->pasteAsOutline();
        EXPECT_EQ(treeOf(f.root), c.expected) << c.name;
    }
}

TEST(PasteAsOutline, Mode1RanksTheParagraphIndentsOfRichText)
{
    ScopedDefaults defaults({{"global.pasteAsOutlineMode", Value(1)}});
    PasteboardFixture f;
    buildOutlineToPasteInto(f);
    putCursor(f, "d");
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("x\ny\nz"));
    auto indent = [&](Range range, double points) {
        Ref<ParagraphStyle> style = ParagraphStyle::create();
        style->setFirstLineHeadIndent(points);
        style->setHeadIndent(points);
        text->addAttribute(ParagraphStyleAttributeName, Value(style), range);
    };
    // The text has five characters with its line breaks, so the ranges cover "x\n", "y\n" and "z".
    // The indents 36, 0 and 36 rank as two depths. x still comes out level with y, since no
    // shallower line stands above it, while z goes under y.
    indent({0, 2}, 36);
    indent({2, 2}, 0);
    indent({4, 1}, 36);
    writeTextsToPasteboard(f.board(), text->string(), *text);
    f.controller->pasteAsOutline();
    EXPECT_EQ(treeOf(f.root), (QStringList {"d", "x", "y", "  z", "e"}));
}

TEST(PasteAsOutline, WithoutCursorTheLinesBecomeTheFirstTopLevelItems)
{
    PasteboardFixture f;
    buildOutlineToPasteInto(f);
    f.controller->hideObjectCursor();
    putPlain(f, QStringLiteral("p\n\tq"));
    f.controller->pasteAsOutline();
    EXPECT_EQ(treeOf(f.root), (QStringList {"p", "  q", "d", "e"}));
    // p received a child, so it has to be expanded for q to show.
    EXPECT_TRUE(itemWithText(f, QStringLiteral("p"))->boolForKey(QStringLiteral("expand"), FieldItem));
}

TEST(PasteAsOutline, UndoRemovesExactlyTheNewItems)
{
    PasteboardFixture f;
    buildOutlineToPasteInto(f);
    putCursor(f, "d");
    // The stack is emptied so that the action name and the single undo below can refer to the
    // paste alone.
    f.owner.undo.removeAllActions();
    putPlain(f, QStringLiteral("one\n\ttwo\nthree"));
    f.userEvent([&] { f.controller->pasteAsOutline(); });
    EXPECT_EQ(f.owner.undo.undoActionName(), QStringLiteral("Paste As Outline"));
    f.userEvent([&] { f.owner.undo.undo(); });
    f.relayout();
    EXPECT_EQ(treeOf(f.root), (QStringList {"d", "e"}));
    // The three registered items are the root, d and e: undone items have to leave the outline's
    // register as well as the tree.
    EXPECT_EQ(f.document->outline().count(), 3);
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(treeOf(f.root), (QStringList {"d", "one", "  two", "three", "e"}));
}

} // namespace
} // namespace ziv::test
