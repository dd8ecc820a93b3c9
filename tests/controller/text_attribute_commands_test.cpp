// The text attribute commands on the field editor's text (a selection, a caret) and on whole
// selected fields through the font configurer, their undo, and the state queries the menus read.
#include "controller_fakes.h"
#include "text_configurer_support.h"
#include "undo_harness.h"

#include <gtest/gtest.h>

#include "controller/ControllerInternal.h"
#include "controller/FontConfigurerContents.h"
#include "model/ModelDefaults.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "platform/values/Archiver.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/TextAttributes.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <tuple>

namespace ziv::test {

namespace {

// Holds a font and nothing else, so a text made with it starts without colour, shadow or paragraph
// style.
Ref<Dictionary> fontAttributes(const QString& name, double size)
{
    return Dictionary::create({{FontAttributeName, Font::fontWithName(name, size)}});
}

// Gives null where the character has no font. The callers use the result at once, so ask only
// about characters that were given one.
Ref<Font> fontAt(const Ref<AttributedString>& text, qsizetype index)
{
    return text->attributeAtIndex(FontAttributeName, index).as<Font>();
}

// Returns the stored text itself, not a copy: some tests edit the field through it. Take a copy()
// when the state before a command is needed for a later comparison.
Ref<AttributedString> attributedFieldTextOf(ControllerFixture& f, const std::string& name, const QString& field = FieldText)
{
    return f[name]->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
}

// "hello world": "hello " in DejaVu Sans 12, "world" in DejaVu Sans Mono 18.
Ref<AttributedString> twoRunText()
{
    Ref<AttributedString> text
        = AttributedString::create(QStringLiteral("hello world"), fontAttributes("DejaVu Sans", 12));
    // "hello " takes the characters 0 to 5, so "world" is the range {6, 5} of 11 characters.
    text->addAttribute(FontAttributeName, Font::fontWithName(QStringLiteral("DejaVu Sans Mono"), 18), {6, 5});
    return text;
}

// root: a, b, c; every text in DejaVu Sans 12; laid out.
void buildThree(ControllerFixture& f)
{
    for (const char* name : {"a", "b", "c"}) {
        f.child("root", name);
        // The texts are "a text", "b text" and "c text", six characters each, so {0, 6} selects a
        // whole one and {2, 4} the word "text".
        f[name]->setObjectDirectly(
            AttributedString::create(
                QString::fromLatin1(name) + QStringLiteral(" text"), fontAttributes("DejaVu Sans", 12)),
            KeyValue, FieldText);
    }
    f.relayout();
}

// The field editor edits the item's text field with the selection given.
// (Each set-up is an event of its own, so that its undo step closes before the command's.)
void editText(ControllerFixture& f, const std::string& name, Range selection)
{
    f.userEvent([&] {
        f.controller->setCursoredField(FieldText);
        f.controller->setCursoredItemPointer(f.pointer(name), false);
    });
    // The fake editor's state is set by hand: the cursor alone does not tell it which item it
    // edits or what is selected.
    f.owner.editor.editing = f[name];
    // A range of length 0 is a caret: {3, 0} stands after the third character.
    f.owner.editor.ranges = {selection};
}

// Selects the text fields and not the rows. The selection can leave an undo step of its own, so
// tests that count steps clear the undo stack after calling this.
void selectWholeFields(ControllerFixture& f, std::initializer_list<const char*> names)
{
    Ref<Array> selection = Array::create();
    for (const char* name : names)
        selection->addObject(f.pointer(name, FieldText));
    f.userEvent([&] { f.controller->setSelectedObjectsWithUndo(selection); });
}

QString undoName(ControllerFixture& f)
{
    return f.owner.undo.undoActionName();
}

// A named step of an earlier command, which commands typed into the field editor (its own
// undo) must leave named as it is.
void makeEarlierStep(ControllerFixture& f)
{
    f.userEvent([&] {
        // The step does nothing when undone; its name is all the tests look at.
        f.owner.undo.registerUndo(nullptr, [] {});
        f.owner.undo.setActionName(QStringLiteral("Earlier"));
    });
}

} // namespace

// --- The field editor: a selection ---

TEST(TextAttributeCommands, FontAndSizeKeepTheOtherHalfOfEachRun)
{
    // The numbers 0 and 1 stand for the first and second run of twoRunText, read at the characters
    // 0 and 6.
    struct Case {
        const char* name;
        std::function<void(ControllerDocument&)> command;
        QString family0, family1;
        double size0, size1;
    };
    // A new face keeps the sizes 12 and 18, and a new size keeps the two families. A command that
    // took the first run's font for the whole selection would fail in the second run.
    const Case cases[] = {
        {"face", [](ControllerDocument& c) { c.setFontFaceWithName(QStringLiteral("DejaVu Serif")); },
            "DejaVu Serif", "DejaVu Serif", 12, 18},
        {"size", [](ControllerDocument& c) { c.setTextSizeWithSize(20); }, "DejaVu Sans", "DejaVu Sans Mono",
            20, 20},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ControllerFixture f;
        buildThree(f);
        f["a"]->setObjectDirectly(twoRunText(), KeyValue, FieldText);
        editText(f, "a", {0, 11});
        f.userEvent([&] { test.command(*f.controller); });
        const Ref<AttributedString> text = attributedFieldTextOf(f, "a");
        ASSERT_EQ(text->string(), QStringLiteral("hello world"));
        EXPECT_EQ(fontAt(text, 0)->familyName(), test.family0);
        EXPECT_EQ(fontAt(text, 0)->pointSize(), test.size0);
        EXPECT_EQ(fontAt(text, 6)->familyName(), test.family1);
        EXPECT_EQ(fontAt(text, 6)->pointSize(), test.size1);
        // A font change in the editor is a step of the document's undo, unlike the typed changes
        // of the transformers further down.
        EXPECT_EQ(undoName(f), QStringLiteral("Change Text Attributes"));
        // The selection is where it was.
        EXPECT_EQ(f.owner.editor.ranges.front(), (Range {0, 11}));
        f.userEvent([&] { f.owner.undo.undo(); });
        // Compared with a freshly built text, because the stored one is what the command changed.
        // The comparison covers both runs and their fonts.
        EXPECT_TRUE(attributedFieldTextOf(f, "a")->isEqual(*twoRunText()));
    }
}

TEST(TextAttributeCommands, ColourIsSetOverTheSelectionAndNilRemovesIt)
{
    ControllerFixture f;
    buildThree(f);
    editText(f, "a", {2, 4});
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    f.userEvent([&] { f.controller->setTextForegroundColorWithColor(red); });
    Range run;
    EXPECT_TRUE(
        attributedFieldTextOf(f, "a")->attributeAtIndex(ForegroundColorAttributeName, 2, &run).as<Color>()->isEqual(*red));
    // The run must cover exactly the selection, neither spilling over to "a " nor stopping short.
    EXPECT_EQ(run, (Range {2, 4}));
    EXPECT_TRUE(attributedFieldTextOf(f, "a")->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());

    f.userEvent([&] { f.controller->setTextBackgroundColorWithColor(red); });
    EXPECT_FALSE(attributedFieldTextOf(f, "a")->attributeAtIndex(BackgroundColorAttributeName, 3).isNil());
    // The selection is now wider than the coloured part, so removing has to cope with characters
    // that never had the colour.
    editText(f, "a", {0, 6});
    // A null colour removes the attribute instead of storing an empty value, which is why the loop
    // expects nil.
    f.userEvent([&] { f.controller->setTextForegroundColorWithColor(nullptr); });
    f.userEvent([&] { f.controller->setTextBackgroundColorWithColor(nullptr); });
    for (qsizetype i = 0; i < 6; ++i) {
        EXPECT_TRUE(attributedFieldTextOf(f, "a")->attributeAtIndex(ForegroundColorAttributeName, i).isNil()) << i;
        EXPECT_TRUE(attributedFieldTextOf(f, "a")->attributeAtIndex(BackgroundColorAttributeName, i).isNil()) << i;
    }
}

TEST(TextAttributeCommands, UndoNeverReplacesCharactersThatChangedSinceTheCommand)
{
    ControllerFixture f;
    buildThree(f);
    editText(f, "a", {2, 4});
    f.userEvent(
        [&] { f.controller->setTextForegroundColorWithColor(Color::colorWithCalibratedRed(1, 0, 0, 1)); });
    // Typing (the editor's own undo) changed the characters under the recorded range.
    attributedFieldTextOf(f, "a")->replaceCharactersInRange({0, 0}, QStringLiteral("XX"));
    // The recorded range {2, 4} held "text", but after "XX" was put in front it holds "a te".
    // Writing the old characters back there would give "XXtextxt".
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(attributedFieldTextOf(f, "a")->string(), QStringLiteral("XXa text"));
}

TEST(TextAttributeCommands, UndoOfAnEditorChangeWaitsForItsOwnField)
{
    ControllerFixture f;
    buildThree(f);
    editText(f, "a", {0, 6});
    f.userEvent(
        [&] { f.controller->setTextForegroundColorWithColor(Color::colorWithCalibratedRed(1, 0, 0, 1)); });
    // A copy, since the helper returns the live text and the check at the end would otherwise
    // compare the text with itself.
    const Ref<AttributedString> coloured = attributedFieldTextOf(f, "a")->copy();
    // The editor moved on to b, whose text has the same characters in that range.
    f["b"]->setObjectDirectly(AttributedString::create(QStringLiteral("a text")), KeyValue, FieldText);
    // b now has the characters that a had in the recorded range, so comparing characters cannot
    // tell the two apart. The undo has to know which field it belongs to.
    const Ref<AttributedString> plain = attributedFieldTextOf(f, "b")->copy();
    editText(f, "b", {0, 0});
    // Undo runs twice because editText moves the cursor in an event of its own: a step for that
    // move may come off first, before the one for the colour.
    f.userEvent([&] { f.owner.undo.undo(); });
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(attributedFieldTextOf(f, "b")->isEqual(*plain));
    // The colour stays on a, as the editor is on another field when the step is undone.
    EXPECT_TRUE(attributedFieldTextOf(f, "a")->isEqual(*coloured));
}

// --- The field editor: the transformers ---

TEST(TextAttributeCommands, StrikethroughOnAnyPartRemovesItFromTheWholeSelectionElseAddsIt)
{
    ControllerFixture f;
    buildThree(f);
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("one two three"));
    // Only "two", the range {4, 3} of 13 characters, is struck through, so the selection is mixed.
    text->addAttribute(StrikethroughStyleAttributeName, 1, {4, 3});
    f["a"]->setObjectDirectly(text, KeyValue, FieldText);
    editText(f, "a", {0, 13});
    makeEarlierStep(f);
    f.userEvent([&] { f.controller->strikethrough(); });
    // The fake editor records the texts typed into it. The transformers deliver their result as
    // one such insertion.
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    const Ref<AttributedString> removed = f.owner.editor.inserted.back();
    for (qsizetype i = 0; i < removed->length(); ++i)
        EXPECT_TRUE(removed->attributeAtIndex(StrikethroughStyleAttributeName, i).isNil()) << i;
    EXPECT_EQ(undoName(f), QStringLiteral("Earlier")) << "typed changes are the editor's own undo";

    // Nothing is struck through now, so the same command takes the other way and adds the
    // attribute.
    f["a"]->setObjectDirectly(AttributedString::create(QStringLiteral("plain")), KeyValue, FieldText);
    editText(f, "a", {0, 5});
    f.userEvent([&] { f.controller->strikethrough(); });
    ASSERT_EQ(f.owner.editor.inserted.size(), 2u);
    Range run;
    EXPECT_EQ(
        f.owner.editor.inserted.back()->attributeAtIndex(StrikethroughStyleAttributeName, 0, &run).toInt(),
        1);
    // One run over all five characters: the attribute goes on the whole selection.
    EXPECT_EQ(run, (Range {0, 5}));
    // The selection is put back after the insertion.
    EXPECT_EQ(f.owner.editor.ranges.front(), (Range {0, 5}));
}

TEST(TextAttributeCommands, ShadowOffsetIsAnEighthOfTheFirstCharactersSize)
{
    ControllerFixture f;
    buildThree(f);
    // A size other than the 12 points used elsewhere, so an offset taken from the default size
    // would show: 12 / 8 would give 1.5.
    f["a"]->setObjectDirectly(
        AttributedString::create(QStringLiteral("big"), fontAttributes("DejaVu Sans", 24)), KeyValue,
        FieldText);
    editText(f, "a", {0, 3});
    makeEarlierStep(f);
    f.userEvent([&] { f.controller->shadow(); });
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    const Ref<Shadow> shadow
        = f.owner.editor.inserted.back()->attributeAtIndex(ShadowAttributeName, 0).as<Shadow>();
    ASSERT_TRUE(shadow);
    // 24 / 8 = 3, with the vertical part negative.
    EXPECT_EQ(shadow->shadowOffset(), QSizeF(3.0, -3.0));
    EXPECT_EQ(undoName(f), QStringLiteral("Earlier")) << "typed changes are the editor's own undo";
}

TEST(TextAttributeCommands, MakeURLLeavesTextWithoutAddressesAloneAndLinksAddresses)
{
    ControllerFixture f;
    buildThree(f);
    editText(f, "a", {0, 6});
    makeEarlierStep(f);
    f.userEvent([&] { f.controller->makeSelectedTextURL(); });
    // Without an address the command types nothing at all; it does not insert the same text again.
    EXPECT_TRUE(f.owner.editor.inserted.empty());
    EXPECT_EQ(undoName(f), QStringLiteral("Earlier")) << "typed changes are the editor's own undo";

    f["b"]->setObjectDirectly(
        AttributedString::create(QStringLiteral("see http://example.org now")), KeyValue, FieldText);
    // The 26 characters are "see ", the address from 4 to 21, and " now". Character 6 therefore
    // lies in the link and character 0 before it.
    editText(f, "b", {0, 26});
    f.userEvent([&] { f.controller->makeSelectedTextURL(); });
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    EXPECT_FALSE(f.owner.editor.inserted.back()->attributeAtIndex(LinkAttributeName, 6).isNil());
    EXPECT_TRUE(f.owner.editor.inserted.back()->attributeAtIndex(LinkAttributeName, 0).isNil());
}

TEST(TextAttributeCommands, LineBreakModeOutsideOneToFiveWrapsAtWordsAndStylelessTextStaysStyleless)
{
    ControllerFixture f;
    buildThree(f);
    Ref<ParagraphStyle> style = ParagraphStyle::create();
    // Clipping differs from word wrapping, so the fallback shows as a change in the styled part.
    style->setLineBreakMode(LineBreakMode::ByClipping);
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("styled plain"));
    text->addAttribute(ParagraphStyleAttributeName, style, {0, 6});
    f["a"]->setObjectDirectly(text, KeyValue, FieldText);
    editText(f, "a", {0, 12});
    makeEarlierStep(f);
    // 7 is outside the modes 1 to 5 and is treated as 0, word wrapping. The controller remembers 0
    // too, not the number it was given.
    f.userEvent([&] { f.controller->setTextLineBreak(7); });
    EXPECT_EQ(f.controller->lineBreakMode(), 0);
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    const Ref<AttributedString> answer = f.owner.editor.inserted.back();
    EXPECT_EQ(answer->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>()->lineBreakMode(),
        LineBreakMode::ByWordWrapping);
    // Character 8 is in "plain", which had no paragraph style. The command changes styles that are
    // there and adds none.
    EXPECT_TRUE(answer->attributeAtIndex(ParagraphStyleAttributeName, 8).isNil());
    EXPECT_EQ(undoName(f), QStringLiteral("Earlier")) << "typed changes are the editor's own undo";

    // A mode within the range is kept as it is.
    f.userEvent([&] { f.controller->setTextLineBreak(4); });
    EXPECT_EQ(f.controller->lineBreakMode(), 4);
}

// --- The field editor: a caret ---

TEST(TextAttributeCommands, WithACaretOnlyTheTypingAttributesChange)
{
    struct Case {
        const char* name;
        std::function<void(ControllerDocument&)> command;
        // Tells from the typing attributes whether the command took effect. It must be false for
        // the attributes set up below (DejaVu Sans 12 and a fresh paragraph style), because it is
        // asked again after undo.
        std::function<bool(const Dictionary&)> changed;
    };
    const Case cases[] = {
        {"face", [](ControllerDocument& c) { c.setFontFaceWithName(QStringLiteral("DejaVu Serif")); },
            [](const Dictionary& d) {
                return d.objectForKey(FontAttributeName).as<Font>()->familyName() == "DejaVu Serif";
            }},
        {"size", [](ControllerDocument& c) { c.setTextSizeWithSize(30); },
            [](const Dictionary& d) {
                return d.objectForKey(FontAttributeName).as<Font>()->pointSize() == 30;
            }},
        {"colour",
            [](ControllerDocument& c) {
                c.setTextForegroundColorWithColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
            },
            [](const Dictionary& d) { return !d.objectForKey(ForegroundColorAttributeName).isNil(); }},
        {"shadow", [](ControllerDocument& c) { c.shadow(); },
            [](const Dictionary& d) { return !d.objectForKey(ShadowAttributeName).isNil(); }},
        {"strikethrough", [](ControllerDocument& c) { c.strikethrough(); },
            [](const Dictionary& d) { return d.objectForKey(StrikethroughStyleAttributeName).toInt() == 1; }},
        {"line break", [](ControllerDocument& c) { c.setTextLineBreak(2); },
            [](const Dictionary& d) {
                const Ref<ParagraphStyle> style
                    = d.objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>();
                return style && style->lineBreakMode() == LineBreakMode::ByClipping;
            }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ControllerFixture f;
        buildThree(f);
        editText(f, "a", {3, 0});
        Ref<Dictionary> typing = fontAttributes("DejaVu Sans", 12)->mutableCopy();
        // The line break case needs a style to change: the test before this one shows that text
        // without a paragraph style is left without one.
        typing->setObject(ParagraphStyle::create(), ParagraphStyleAttributeName);
        f.owner.editor.typing = typing;
        // Copied before the command, as the stored text could otherwise change together with the
        // value it is compared to.
        const Ref<AttributedString> before = attributedFieldTextOf(f, "a")->copy();
        f.userEvent([&] { test.command(*f.controller); });
        EXPECT_TRUE(test.changed(*f.owner.editor.typing));
        EXPECT_TRUE(attributedFieldTextOf(f, "a")->isEqual(*before));
        // With a caret even the transformers type nothing, although with a selection they insert
        // their result.
        EXPECT_TRUE(f.owner.editor.inserted.empty());
        // The document's undo brings the typing attributes back, for the transformers as well.
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_FALSE(test.changed(*f.owner.editor.typing));
    }
}

// --- Whole fields through the configurer ---

TEST(TextAttributeCommands, TwoWholeFieldsChangeInOneUndoStep)
{
    ControllerFixture f;
    buildThree(f);
    TextConfigurer& configurer = installConfigurer(f);
    selectWholeFields(f, {"a", "c"});
    // Clears what the selection left, so that canUndo being false after a single undo proves that
    // both fields changed in one step.
    f.owner.undo.removeAllActions();
    f.userEvent([&] { f.controller->setTextSizeWithSize(16); });
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "a"), 0)->pointSize(), 16);
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "c"), 0)->pointSize(), 16);
    // b lies between the two selected rows and must keep its size.
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "b"), 0)->pointSize(), 12);
    EXPECT_EQ(attributedFieldTextOf(f, "a")->string(), QStringLiteral("a text"));
    EXPECT_EQ(undoName(f), QStringLiteral("Change Text Attributes"));
    EXPECT_TRUE(configurer.stale) << "the configurer is refilled after the write-back";

    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "a"), 0)->pointSize(), 12);
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "c"), 0)->pointSize(), 12);
    EXPECT_FALSE(f.owner.undo.canUndo()) << "one command, one step";
    // Redo has to bring back both fields as well, not just the first one written.
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "a"), 0)->pointSize(), 16);
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "c"), 0)->pointSize(), 16);
}

TEST(TextAttributeCommands, AFieldWhoseTextChangedSinceTheRefillIsSkippedAndLogged)
{
    ControllerFixture f;
    buildThree(f);
    TextConfigurer& configurer = installConfigurer(f);
    selectWholeFields(f, {"a", "b"});
    // Reading the responder fills the configurer now, before the text is changed below.
    configurer.textResponder();
    // "a text" becomes "A text" behind the configurer's back. The length stays the same, so a
    // comparison of lengths would miss it.
    attributedFieldTextOf(f, "a")->replaceCharactersInRange({0, 1}, QStringLiteral("A"));
    QStringList lines;
    // The sink keeps a reference to lines, so it is taken away again before lines goes out of
    // scope.
    AdvancedLog::setSink([&lines](const QString& line) { lines << line; });
    f.userEvent([&] { f.controller->setFontFaceWithName(QStringLiteral("DejaVu Serif")); });
    AdvancedLog::setSink(nullptr);
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "a"), 0)->familyName(), QStringLiteral("DejaVu Sans"));
    // One skipped field does not stop the write-back of the others.
    EXPECT_EQ(fontAt(attributedFieldTextOf(f, "b"), 0)->familyName(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("Original text has been changed")));
}

TEST(TextAttributeCommands, TransformersOnWholeFieldsWriteBackAndNeedNoEditor)
{
    ControllerFixture f;
    buildThree(f);
    installConfigurer(f);
    selectWholeFields(f, {"a", "b"});
    f.userEvent([&] { f.controller->strikethrough(); });
    EXPECT_EQ(attributedFieldTextOf(f, "a")->attributeAtIndex(StrikethroughStyleAttributeName, 0).toInt(), 1);
    // Character 5 is the last of "b text", so the attribute reaches the end of the second field
    // too.
    EXPECT_EQ(attributedFieldTextOf(f, "b")->attributeAtIndex(StrikethroughStyleAttributeName, 5).toInt(), 1);
    EXPECT_TRUE(f.owner.editor.inserted.empty());
    EXPECT_EQ(f.controller->textAttributeStateWithAttribute(StrikethroughStyleAttributeName), 1);
    // Both fields are struck through now, so the second call removes the attribute, by the same
    // rule as in the editor.
    f.userEvent([&] { f.controller->strikethrough(); });
    EXPECT_TRUE(attributedFieldTextOf(f, "a")->attributeAtIndex(StrikethroughStyleAttributeName, 0).isNil());
    EXPECT_EQ(f.controller->textAttributeStateWithAttribute(StrikethroughStyleAttributeName), 0);
}

TEST(TextAttributeCommands, ColumnTitlesTakeTheColourWhenNoTextFieldIsSelected)
{
    ControllerFixture f;
    buildThree(f);
    installConfigurer(f);
    const Ref<Dictionary> column
        = f.document->columns().columnsDictionary()->dictionaryForKey(QStringLiteral("_column_note"));
    // The title starts as a plain string, which cannot carry a colour.
    column->setObject(QStringLiteral("Note"), QStringLiteral("title"));
    f.controller->selectColumnWithIdentifier(QStringLiteral("_column_note"));
    ASSERT_GT(f.controller->selectedColumnIdentifiers()->count(), 0);
    ASSERT_TRUE(f.controller->canChangeTextAttributes());
    const Ref<Color> blue = Color::colorWithCalibratedRed(0, 0, 1, 1);
    f.userEvent([&] { f.controller->setTextForegroundColorWithColor(blue); });
    const Ref<AttributedString> title = column->objectForKey(QStringLiteral("title")).as<AttributedString>();
    // The cast gives null while the title is still a plain string, so this checks that the command
    // turned it into attributed text in the column's own dictionary.
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->attributeAtIndex(ForegroundColorAttributeName, 0).as<Color>()->isEqual(*blue));
}

TEST(TextAttributeCommands, ResetOfWholeFieldsLeavesLockedItemsAndCheckboxFieldsAlone)
{
    ControllerFixture f;
    buildThree(f);
    for (const char* name : {"a", "b"}) {
        // Worked on as a mutable copy and then stored again, so both items start with the whole
        // text in red.
        Ref<AttributedString> text = attributedFieldTextOf(f, name)->mutableCopy();
        text->addAttribute(
            ForegroundColorAttributeName, Color::colorWithCalibratedRed(1, 0, 0, 1), {0, text->length()});
        f[name]->setObjectDirectly(text, KeyValue, FieldText);
    }
    // The lock is stored on the item as a whole, not on its text field.
    f["b"]->setObjectDirectly(true, KeyLock, FieldItem);
    installConfigurer(f);
    selectWholeFields(f, {"a", "b"});
    // Both fields are selected and one belongs to a locked item. The command skips that one and
    // still resets the other, instead of refusing the whole selection.
    f.userEvent([&] { f.controller->resetTextAttributes(); });
    EXPECT_TRUE(attributedFieldTextOf(f, "a")->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    EXPECT_FALSE(attributedFieldTextOf(f, "b")->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    EXPECT_EQ(attributedFieldTextOf(f, "a")->string(), QStringLiteral("a text"));
    EXPECT_EQ(undoName(f), QStringLiteral("Change Text Attributes"));
}

// --- Favourites ---

// One favourite, "Red", giving the text a red foreground.
void storeRedFavourite(UserDefaults& defaults)
{
    // Favourites are an array of dictionaries with a name and the attributes. The array is
    // archived to data before it is stored, since it holds objects such as colours.
    Ref<Array> favorites = Array::create();
    favorites->addObject(Dictionary::create({{QStringLiteral("name"), QStringLiteral("Red")},
        {QStringLiteral("text attributes"),
            Dictionary::create({{ForegroundColorAttributeName, Color::colorWithCalibratedRed(1, 0, 0, 1)}})}}));
    defaults.setObject(Value::data(archivedDataWithRootObject(favorites)), QStringLiteral("global.favorite_text_attributes"));
}

TEST(TextAttributeCommands, FavouriteAttributesGoOnWholeFieldsAndAnIndexOutsideDoesNothing)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    // The model keeps this pointer for the whole process while the defaults live in this test, so
    // it is set back to null at the end. The same holds for the other tests with defaults of their
    // own.
    model_defaults::setUserDefaults(&defaults);
    storeRedFavourite(defaults);

    ControllerFixture f;
    buildThree(f);
    installConfigurer(f);
    selectWholeFields(f, {"a"});
    // Clears the step of the selection, so that canUndo below speaks of the two favourite calls
    // alone.
    f.owner.undo.removeAllActions();
    // With one favourite stored, 0 is the sole valid index: 1 is just past the end and -1 before
    // the start.
    f.userEvent([&] { f.controller->setFavoriteFont(1); });
    f.userEvent([&] { f.controller->setFavoriteFont(-1); });
    EXPECT_FALSE(f.owner.undo.canUndo());
    f.userEvent([&] { f.controller->setFavoriteFont(0); });
    EXPECT_FALSE(attributedFieldTextOf(f, "a")->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    EXPECT_TRUE(attributedFieldTextOf(f, "b")->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_TRUE(attributedFieldTextOf(f, "a")->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    model_defaults::setUserDefaults(nullptr);
}

// The menus' states read whole fields without refilling the configurer: a favourite chosen next
// still goes on the selected fields, the configurer refilled first as the window's is when read.
TEST(TextAttributeCommands, AFavouriteAfterTheStatesAreReadGoesOnTheSelectedFields)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    model_defaults::setUserDefaults(&defaults);
    storeRedFavourite(defaults);

    ControllerFixture f;
    buildThree(f);
    // Makes the fake refill itself whenever it is read, so a state query that read it would leave
    // its mark on selectedTextFields.
    installConfigurer(f).refillsOnRead = true;
    selectWholeFields(f, {"b", "c"});
    EXPECT_EQ(f.controller->fontTraitState(2), 0);
    EXPECT_EQ(f.controller->textAttributeStateWithAttribute(UnderlineStyleAttributeName), 0);
    // Still empty after both queries, so they found their answers without a refill. The favourite
    // below therefore has to cause one itself to find its fields.
    EXPECT_EQ(f.controller->selectedTextFields()->count(), 0) << "the states refilled the configurer";
    f.userEvent([&] { f.controller->setFavoriteFont(0); });
    for (const char* name : {"b", "c"})
        EXPECT_FALSE(attributedFieldTextOf(f, name)->attributeAtIndex(ForegroundColorAttributeName, 0).isNil()) << name;
    EXPECT_TRUE(attributedFieldTextOf(f, "a")->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    model_defaults::setUserDefaults(nullptr);
}

TEST(TextAttributeCommands, FavouriteInTheEditorReplacesTheKeysItDefinesAndResetTakesTheFieldsStyle)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    model_defaults::setUserDefaults(&defaults);
    Ref<Array> favorites = Array::create();
    // This favourite defines a font and no other attribute.
    favorites->addObject(Dictionary::create({{QStringLiteral("name"), QStringLiteral("Big")},
        {QStringLiteral("text attributes"), fontAttributes("DejaVu Serif", 20)}}));
    defaults.setObject(Value::data(archivedDataWithRootObject(favorites)),
        QStringLiteral("global.favorite_text_attributes"));

    ControllerFixture f;
    buildThree(f);
    f["a"]->setObjectDirectly(twoRunText(), KeyValue, FieldText);
    editText(f, "a", {0, 11});
    f.userEvent([&] { f.controller->setFavoriteFont(0); });
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    const Ref<AttributedString> answer = f.owner.editor.inserted.back();
    EXPECT_EQ(answer->string(), QStringLiteral("hello world"));
    // The characters 0 and 8 lie in different runs of the old text, so both runs have taken the
    // favourite's font.
    EXPECT_EQ(fontAt(answer, 0)->familyName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(fontAt(answer, 8)->pointSize(), 20);

    // With a caret, reset puts the field's stylesheet attributes into the typing attributes.
    editText(f, "a", {3, 0});
    // Differs from the buildThree font in family and size, so a reset that did nothing would be
    // noticed.
    f.owner.editor.typing = fontAttributes("DejaVu Serif", 20)->mutableCopy();
    f.userEvent([&] { f.controller->resetTextAttributes(); });
    const Ref<Dictionary> styled = f["a"]->textAttributesForField(FieldText);
    // A field without a style of its own gives null here, which counts as no attributes at all.
    EXPECT_TRUE(isEqualTextAttributes(f.owner.editor.typing, styled ? styled : Dictionary::create()));
    model_defaults::setUserDefaults(nullptr);
}

// --- Stamps and the soft return ---

TEST(TextStamps, StampsAndTheSoftReturnAreTypedOnlyIntoTheEditedField)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    Ref<Array> formats = Array::create();
    // Ten formats, of which only the last is recognisable. Index 9 is the last valid one, and an
    // index off by one would type another format or nothing.
    for (int i = 0; i < 10; ++i)
        formats->addObject(i == 9 ? QStringLiteral("tenth %Y") : QStringLiteral("%c"));
    defaults.setObject(formats, QStringLiteral("global.date_stamp_formats"));
    defaults.setObject(QStringLiteral("%y/%m/%d"), QStringLiteral("global.date_stamp_format"));
    defaults.setObject(QStringLiteral("%H:%M:%S"), QStringLiteral("global.time_stamp_format"));
    model_defaults::setUserDefaults(&defaults);

    ControllerFixture f;
    buildThree(f);
    // Not editing: nothing is typed anywhere.
    f.controller->insertCurrentDate();
    f.controller->insertSoftReturn();
    EXPECT_TRUE(f.owner.editor.inserted.empty());

    editText(f, "a", {1, 0});
    // 14 points is not the size of the field's text, so the stamp's font shows where it was taken
    // from.
    f.owner.editor.typing = fontAttributes("DejaVu Serif", 14)->mutableCopy();
    // Reads the latest insertion. The list must not be empty, so it is called after the first
    // stamp has been counted.
    const auto last = [&f] { return f.owner.editor.inserted.back()->string(); };
    f.controller->insertDateTimeStamp(9);
    ASSERT_EQ(f.owner.editor.inserted.size(), 1u);
    EXPECT_EQ(last(), QStringLiteral("tenth %1").arg(QDate::currentDate().year()));
    EXPECT_EQ(fontAt(f.owner.editor.inserted.back(), 0)->pointSize(), 14) << "typed in the typing attributes";
    // 10 and -1 lie just outside the ten formats and type nothing, so the count stays at one.
    f.controller->insertDateTimeStamp(10);
    f.controller->insertDateTimeStamp(-1);
    EXPECT_EQ(f.owner.editor.inserted.size(), 1u);
    f.controller->insertCurrentDate();
    // The clock moves on between stamp and check, so the shape of the date is compared and not its
    // value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d$")).match(last()).hasMatch())
        << last().toStdString();
    f.controller->insertCurrentTime();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(last()).hasMatch())
        << last().toStdString();
    f.controller->insertSoftReturn();
    // U+2028 is the Unicode line separator: it breaks the line without starting a new paragraph.
    EXPECT_EQ(last(), QString(QChar(0x2028)));
    model_defaults::setUserDefaults(nullptr);
}

// --- Hyphenation ---

TEST(TextAttributeCommands, ToggleHyphenationAllowsMixedFieldsAndDisallowsWhenAllAllow)
{
    ControllerFixture f;
    buildThree(f);
    // Hyphenation is a value of the field under a key of its own, next to the text and not among
    // its attributes.
    f["a"]->setObjectDirectly(true, QStringLiteral("hyphenation"), FieldText);
    f["b"]->setObjectDirectly(false, QStringLiteral("hyphenation"), FieldText);
    selectWholeFields(f, {"a", "b"});
    // -1 means that the selected fields disagree, 1 that all allow hyphenation and 0 that none
    // does.
    EXPECT_EQ(f.controller->hyphenationState(), -1);
    // From the mixed state both fields go to allowed, and from there to disallowed. The undo step
    // is named after the direction taken.
    f.userEvent([&] { f.controller->toggleHyphenation(); });
    EXPECT_EQ(f.controller->hyphenationState(), 1);
    EXPECT_TRUE(f["b"]->boolForKey(QStringLiteral("hyphenation"), FieldText));
    EXPECT_EQ(undoName(f), QStringLiteral("Allow Hyphenation"));
    f.userEvent([&] { f.controller->toggleHyphenation(); });
    EXPECT_EQ(f.controller->hyphenationState(), 0);
    EXPECT_EQ(undoName(f), QStringLiteral("Disallow Hyphenation"));
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(f.controller->hyphenationState(), 1);
    f.userEvent([&] { f.owner.undo.undo(); });
    // The first toggle is undone field by field: a returns to true and b to false, not both to one
    // common value.
    EXPECT_EQ(f.controller->hyphenationState(), -1);
}

TEST(TextAttributeCommands, HyphenationWhileEditingKeepsTheCaret)
{
    ControllerFixture f;
    buildThree(f);
    editText(f, "b", {4, 2});
    // Empties the live selection, so the command has nothing but the edited field to act on.
    f.controller->selectedFields()->removeAllObjects();
    f.userEvent([&] { f.controller->toggleHyphenation(); });
    EXPECT_TRUE(f["b"]->boolForKey(QStringLiteral("hyphenation"), FieldText));
    // The command must not end the editing: the item and the selected range {4, 2} are the same as
    // before.
    EXPECT_EQ(f.owner.editor.editingItem(), f["b"]);
    EXPECT_EQ(f.owner.editor.ranges.front(), (Range {4, 2}));
}

// --- When the commands apply, and the states the menus show ---

TEST(TextAttributeCommands, NothingHappensWhileLockedOrWithoutATextResponder)
{
    // Each pass takes away one condition: first the document is locked while the editor can take
    // text, then it is unlocked but nothing can take text.
    for (const bool locked : {true, false}) {
        ControllerFixture f;
        buildThree(f);
        editText(f, "a", {0, 6});
        f.owner.locked = locked;
        if (!locked)
            f.owner.responderKind = TextResponderKind::None;
        EXPECT_FALSE(f.controller->canChangeTextAttributes());
        // Clears the steps of the set-up, as the commands below must not leave a single one.
        f.owner.undo.removeAllActions();
        // One command of each kind: an attribute set directly, a transformer, the reset and a
        // favourite. Each must check for itself whether it applies.
        f.userEvent([&] {
            f.controller->setTextSizeWithSize(30);
            f.controller->strikethrough();
            f.controller->resetTextAttributes();
            f.controller->setFavoriteFont(0);
        });
        EXPECT_FALSE(f.owner.undo.canUndo());
        EXPECT_TRUE(f.owner.editor.inserted.empty());
        // The state is 0 in both passes, so a menu shows no mark when the command behind it does
        // not apply.
        EXPECT_EQ(f.controller->textAttributeStateWithAttribute(ShadowAttributeName), 0);
    }
}

TEST(TextAttributeCommands, TheConfigurerAppliesOnlyWithSomethingToActOn)
{
    ControllerFixture f;
    buildThree(f);
    installConfigurer(f);
    EXPECT_FALSE(f.controller->canChangeTextAttributes()) << "nothing selected, no cursor";
    selectWholeFields(f, {"a"});
    EXPECT_TRUE(f.controller->canChangeTextAttributes()) << "a text field";
    // Selecting the row gives the configurer the row's fields to act on, so a field need not be
    // selected by itself.
    f.userEvent([&] { selectWithUndo(f, {"a"}); });
    EXPECT_TRUE(f.controller->canChangeTextAttributes()) << "a row";
}

TEST(TextAttributeCommands, StatesFollowTheSelectionOrTheTypingAttributes)
{
    ControllerFixture f;
    buildThree(f);
    Ref<ParagraphStyle> style = ParagraphStyle::create();
    style->setLineBreakMode(LineBreakMode::ByTruncatingTail);
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("one two"));
    // The shadow covers "two" (4 to 6) and the style "e two" (2 to 6), so the two attributes begin
    // at different characters.
    text->addAttribute(ShadowAttributeName, Shadow::create(QSizeF(1, -1), 0, nullptr), {4, 3});
    text->addAttribute(ParagraphStyleAttributeName, style, {2, 5});
    f["a"]->setObjectDirectly(text, KeyValue, FieldText);
    struct Case {
        Range selection;
        int shadow;
        int lineBreak;
    };
    // {0, 2} touches neither attribute. {0, 7} starts before both and still reports them, so a
    // part of the selection is enough. {5, 1} lies inside both. {3, 0} is a caret on a styled
    // character, but the typing attributes are empty, so both states are 0.
    const Case cases[] = {{{0, 2}, 0, 0}, {{0, 7}, 1, 4}, {{5, 1}, 1, 4}, {{3, 0}, 0, 0}};
    for (const Case& test : cases) {
        // Location and length in one number for the trace: {5, 1} shows as 501 and {0, 7} as 7.
        SCOPED_TRACE(test.selection.location * 100 + test.selection.length);
        editText(f, "a", test.selection);
        f.owner.editor.typing = Dictionary::create();
        EXPECT_EQ(f.controller->textAttributeStateWithAttribute(ShadowAttributeName), test.shadow);
        EXPECT_EQ(f.controller->lineBreakModeOfCurrentText(), test.lineBreak);
    }
    // A caret reads the typing attributes.
    editText(f, "a", {3, 0});
    // The caret stays at 3, where the text has a style but no shadow. Reporting the shadow proves
    // that the typing attributes are read.
    Ref<Dictionary> typing = Dictionary::create();
    typing->setObject(Shadow::create(QSizeF(1, -1), 0, nullptr), ShadowAttributeName);
    typing->setObject(style, ParagraphStyleAttributeName);
    f.owner.editor.typing = typing;
    EXPECT_EQ(f.controller->textAttributeStateWithAttribute(ShadowAttributeName), 1);
    EXPECT_EQ(f.controller->lineBreakModeOfCurrentText(), 4);
    // An empty text has no state.
    f["b"]->setObjectDirectly(AttributedString::create(), KeyValue, FieldText);
    editText(f, "b", {0, 0});
    EXPECT_EQ(f.controller->textAttributeStateWithAttribute(ShadowAttributeName), 0);
}

TEST(TextAttributeCommands, TheConfigurerHoldsTheSelectedFieldsTextsWithTheirRanges)
{
    ControllerFixture f;
    buildThree(f);
    f["b"]->setObjectDirectly(AttributedString::create(), KeyValue, FieldText);
    selectWholeFields(f, {"a", "b", "c"});
    // Fills selectedTextFields on the controller as well as returning the joined text, which is
    // why both are checked below.
    const FontConfigurerContents contents = fillFontConfigurerContents(*f.controller);
    EXPECT_EQ(contents.text->string(), QStringLiteral("a text\nc text\n"));
    // b counts although it puts nothing into the joined text.
    EXPECT_EQ(contents.countedFields, 3);
    const Ref<Array>& entries = f.controller->selectedTextFields();
    ASSERT_EQ(entries->count(), 3);
    const QString key = QStringLiteral("text attributes range");
    EXPECT_EQ(entries->objectAtIndex(0).toDictionary()->objectForKey(key).toRange(), (Range {0, 6}));
    EXPECT_TRUE(entries->objectAtIndex(1).toDictionary()->objectForKey(key).isNil())
        << "an empty text has no range";
    // "a text" and its line end take 7 characters, so c starts at 7. The line end belongs to no
    // field's range.
    EXPECT_EQ(entries->objectAtIndex(2).toDictionary()->objectForKey(key).toRange(), (Range {7, 6}));
    // The selection's own entries are not marked.
    EXPECT_FALSE(f.controller->selectedFields()->objectAtIndex(0).toDictionary()->containsKey(key));

    f.controller->deselectAllObjects();
    EXPECT_EQ(fillFontConfigurerContents(*f.controller).text->string(), QStringLiteral("@"));
}

// Rows a to d, d with a text of its own, a "words" text column shown beside the outline and
// comments shown inline; a with a note and words, b with an empty text. Gives the column's name.
QString buildFourWithWords(ControllerFixture& f)
{
    buildThree(f);
    f.child("root", "d");
    // d is added after buildThree, so it needs its text set here: "d text" is the length that the
    // ranges below expect.
    f["d"]->setObjectDirectly(AttributedString::create(QStringLiteral("d text")), KeyValue, FieldText);
    const QString words = QStringLiteral("words");
    f.document->columns().addColumnWithIdentifier(
        words, 80.0f, QStringLiteral("text"), true, true, QString(), ColumnOutline, Value());
    // The comment is listed after the text in the outline column only while comments show inline,
    // and the expected entries depend on that.
    f.controller->documentAttributes()->setInteger(1, QStringLiteral("comment.display_mode"));
    f["a"]->setObjectDirectly(AttributedString::create(QStringLiteral("note")), KeyValue, FieldComment);
    f["a"]->setObjectDirectly(AttributedString::create(QStringLiteral("alpha")), KeyValue, words);
    // An empty text is still a text: it is counted and listed, but it gets no range.
    f["b"]->setObjectDirectly(AttributedString::create(), KeyValue, FieldText);
    return words;
}

// Whole selected rows: each unlocked row's shown fields in column order (the comment after the
// text when comments show inline), a text with characters taking its place in the joined text;
// the same whichever of the two fills the commands make, and the entries of an earlier fill,
// which a caller may still hold, stay as they were.
TEST(TextAttributeCommands, TheConfigurerListsTheSelectedRowsFieldsWithTheirRanges)
{
    ControllerFixture f;
    const QString words = buildFourWithWords(f);
    // Gives b a second empty text, so b has two texts to count and none to place.
    f["b"]->setObjectDirectly(AttributedString::create(), KeyValue, words);
    // A locked row is left out altogether, so c appears neither in the entries nor in the counts.
    f["c"]->setObjectDirectly(true, KeyLock, FieldItem);
    f.relayout();
    f.userEvent([&] { selectWithUndo(f, {"a", "b", "c", "d"}); });

    // Each row's fields as the columns show them, with the text each holds (null: none).
    std::map<QString, std::map<std::string, QString>> texts {
        {FieldText, {{"a", "a text"}, {"b", ""}, {"d", "d text"}}},
        {FieldComment, {{"a", "note"}}},
        {words, {{"a", "alpha"}, {"b", ""}}},
    };
    Ref<Array> expected = Array::create();
    QString joined;
    for (const char* name : {"a", "b", "d"})
        for (const QString& column : f.document->columns().visibleColumnsIdentifiers()) {
            // The serial number column gets no entry in the list.
            if (column == ColumnSerialNumber)
                continue;
            // The outline column stands for two fields, the text and then the comment; another
            // column stands for the field of its own name.
            for (const QString& field :
                column == ColumnOutline ? QStringList {FieldText, FieldComment} : QStringList {column}) {
                Ref<Dictionary> entry = f.pointer(name, field);
                const QString text = texts[field][name];
                if (!text.isEmpty()) {
                    // The size before appending is where the text starts. For a this gives {0, 6}
                    // for the text, {7, 4} for the note and {12, 5} for "alpha", and d's text
                    // follows at {18, 6}.
                    entry->setObject(Value::range({joined.size(), text.size()}), kTextAttributesRange);
                    joined += text + QLatin1Char('\n');
                }
                expected->addObject(entry);
            }
        }
    ASSERT_EQ(expected->count(), 15) << "the front, text, comment, words and note of three rows";

    const FontConfigurerContents forState = fillFontConfigurerContents(*f.controller, false);
    // A shallow copy: the array is new but the entries are the fill's own, so they can be compared
    // by identity with those of the next fill.
    const Ref<Array> first = f.controller->selectedTextFields()->mutableCopy();
    // A deep copy keeps the contents as they are now, to find out later whether a fill wrote into
    // the old entries.
    const Ref<Array> held = Value(first).deepCopy().toArray();
    EXPECT_TRUE(Value(first) == Value(expected)) << first->description().toStdString();
    // Three texts of a, the two empty ones of b and one of d.
    EXPECT_EQ(forState.countedFields, 6) << "every text, empty or not";
    // b's empty texts drop out, which leaves three of a and one of d.
    EXPECT_EQ(forState.placed.size(), 4u);

    const FontConfigurerContents shown = fillFontConfigurerContents(*f.controller);
    EXPECT_EQ(shown.text->string(), joined);
    const Ref<Array>& second = f.controller->selectedTextFields();
    EXPECT_TRUE(Value(second) == Value(expected)) << second->description().toStdString();
    for (qsizetype i = 0; i < second->count(); ++i)
        for (qsizetype j = 0; j < first->count(); ++j)
            EXPECT_NE(second->objectAtIndex(i).toObjectPointer(), first->objectAtIndex(j).toObjectPointer())
                << "entry " << i << " is one of the earlier fill's";

    // Later fills, another selection's too, leave the earlier entries as they were.
    f.userEvent([&] { selectWithUndo(f, {"d"}); });
    fillFontConfigurerContents(*f.controller, false);
    EXPECT_TRUE(Value(first) == Value(held));
    // One row has five fields. Its text comes after the front column, and its range starts at 0
    // again because the joined text is built anew.
    ASSERT_EQ(f.controller->selectedTextFields()->count(), 5);
    EXPECT_EQ(f.controller->selectedTextFields()->objectAtIndex(1).toDictionary()->objectForKey(kTextAttributesRange).toRange(),
        (Range {0, 6}))
        << "d's text, after its front column";
}

// The state queries walk the fields the refill would place, in its order, and stop where their
// answer is decided: the walk visits what the refill places (rows with their shown columns and
// inline comments, locked rows and empty texts left out; selected fields with the cursor's field
// appended once), each stop leaves the rest unvisited, and the selected text fields an earlier
// refill made stay as they were.
TEST(TextAttributeCommands, TheWalkOfPlacedFieldsVisitsWhatTheRefillPlaces)
{
    ControllerFixture f;
    const QString words = buildFourWithWords(f);
    f["c"]->setObjectDirectly(true, KeyLock, FieldItem);
    // A number in a text column is not an attributed text, so neither the refill nor the walk may
    // place it.
    f["d"]->setObjectDirectly(Value(3.0), KeyValue, words);
    f.relayout();

    struct Case {
        const char* name;
        std::function<void()> select;
        // The number of texts the refill should place, so that a walk and a refill that are both
        // empty cannot pass by agreeing.
        size_t placed;
    };
    // Selects single fields in the order given, which is also the order the refill has to keep.
    const auto fields = [&f](std::initializer_list<std::pair<const char*, QString>> named) {
        Ref<Array> selection = Array::create();
        for (const auto& [name, field] : named)
            selection->addObject(f.pointer(name, field));
        f.userEvent([&] { f.controller->setSelectedObjectsWithUndo(selection); });
    };
    // Moves the cursor without touching the selection. The field is set before the item, as in
    // editText.
    const auto cursorAt = [&f](const char* name, const QString& field) {
        f.userEvent([&] {
            f.controller->setCursoredField(field);
            f.controller->setCursoredItemPointer(f.pointer(name), false);
        });
    };
    // Rows: three texts of a and one of d, with b empty and c locked. In the third case b, c and
    // d's number drop out and the cursor's field is already selected, so 3 and not 4. In the
    // fourth the cursor's field is added to two selected ones. In the last one nothing has
    // characters to place.
    const Case cases[] = {
        {"rows", [&] { f.userEvent([&] { selectWithUndo(f, {"b", "a", "c", "d"}); }); }, 4},
        {"an empty row first", [&] { f.userEvent([&] { selectWithUndo(f, {"b", "d"}); }); }, 1},
        {"fields, the cursor's among them",
            [&] {
                fields({{"b", FieldText}, {"d", words}, {"a", words}, {"a", FieldText}, {"c", FieldText}, {"d", FieldText}});
                cursorAt("a", FieldText);
            },
            3},
        {"fields, the cursor's apart",
            [&] {
                fields({{"d", FieldText}, {"a", FieldComment}});
                cursorAt("a", words);
            },
            3},
        {"only the cursor's", [&] {
             f.controller->deselectAllObjects();
             cursorAt("d", FieldText);
         },
            1},
        {"nothing to place",
            [&] {
                fields({{"b", FieldText}, {"c", FieldText}, {"d", words}});
                cursorAt("b", FieldText);
            },
            0},
    };
    using Visit = std::tuple<ControllerItem*, QString, const AttributedString*>;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.select();
        std::vector<Visit> placed;
        // The text is kept as a pointer, so the walk must hand out the same object that the refill
        // placed and not an equal copy.
        for (const PlacedFieldText& field : fillFontConfigurerContents(*f.controller, false).placed)
            placed.emplace_back(field.item, field.field, field.text.get());
        EXPECT_EQ(placed.size(), test.placed);
        // The entries are kept twice: this copy of the array for their identity, and the deep copy
        // below for their contents.
        const Ref<Array> entries = f.controller->selectedTextFields()->mutableCopy();
        const Ref<Array> held = Value(entries).deepCopy().toArray();
        // Stopping after each visit in turn, then never.
        for (size_t stop = 1; stop <= placed.size() + 1; ++stop) {
            std::vector<Visit> visited;
            // The visitor returns true to go on and false to stop.
            const bool any = visitPlacedFieldTexts(*f.controller, [&](const PlacedFieldText& field) {
                visited.emplace_back(field.item, field.field, field.text.get());
                return visited.size() < stop;
            });
            // The result says whether there was a text to visit, not whether the walk was stopped
            // early.
            EXPECT_EQ(any, !placed.empty());
            // The visits must be the beginning of the refill's list, of length stop or the whole
            // list if that is shorter.
            const std::vector<Visit> expected(placed.begin(), placed.begin() + std::ptrdiff_t(std::min(stop, placed.size())));
            EXPECT_TRUE(visited == expected) << "stopping after " << stop << ": " << visited.size() << " visited of "
                                             << placed.size() << " placed";
        }
        // Same count and same objects: the walk neither refilled the list nor replaced an entry.
        ASSERT_EQ(f.controller->selectedTextFields()->count(), entries->count());
        for (qsizetype i = 0; i < entries->count(); ++i)
            EXPECT_EQ(f.controller->selectedTextFields()->objectAtIndex(i).toObjectPointer(),
                entries->objectAtIndex(i).toObjectPointer());
        EXPECT_TRUE(Value(entries) == Value(held)) << "the walk changed the refill's entries";
    }
}

// --- The undo table ---

ZIV_UNDO_CASES(textAttributes)
{
    const auto build = [](ControllerFixture& f) {
        buildThree(f);
        // a has two runs with different fonts, so undo has to bring back several runs and not one
        // font for the whole field.
        f["a"]->setObjectDirectly(twoRunText(), KeyValue, FieldText);
    };
    // The shared set-ups are captured by value, here and below, because the returned cases are run
    // after this function has ended and its locals are gone.
    const auto wholeFields = [build](ControllerFixture& f) {
        build(f);
        installConfigurer(f);
        selectWholeFields(f, {"a", "b"});
    };
    const auto editorSelection = [build](ControllerFixture& f) {
        build(f);
        // {2, 7} selects "llo wor", which cuts into both runs of the text, so undo must put the
        // border between them back at 6.
        editText(f, "a", {2, 7});
    };
    return {
        {"textSizeOfWholeFields", wholeFields,
            [](ControllerFixture& f) { f.controller->setTextSizeWithSize(9); }},
        {"fontFaceOfWholeFields", wholeFields,
            [](ControllerFixture& f) { f.controller->setFontFaceWithName(QStringLiteral("DejaVu Serif")); }},
        {"shadowOfWholeFields", wholeFields, [](ControllerFixture& f) { f.controller->shadow(); }},
        {"lineBreakOfWholeFields", wholeFields,
            [](ControllerFixture& f) { f.controller->setTextLineBreak(3); }},
        {"colourInTheFieldEditor", editorSelection,
            [](ControllerFixture& f) {
                f.controller->setTextForegroundColorWithColor(Color::colorWithCalibratedRed(0, 1, 0, 1));
            }},
        {"textSizeInTheFieldEditor", editorSelection,
            [](ControllerFixture& f) { f.controller->setTextSizeWithSize(40); }},
        {"resetWholeFields",
            [wholeFields](ControllerFixture& f) {
                wholeFields(f);
                // Names the configurer as the responder, so the reset acts on the whole fields and
                // not on an editor's text.
                f.owner.responderKind = TextResponderKind::FontConfigurer;
            },
            [](ControllerFixture& f) { f.controller->resetTextAttributes(); }},
        {"toggleHyphenation", wholeFields, [](ControllerFixture& f) { f.controller->toggleHyphenation(); }},
    };
}

} // namespace ziv::test
