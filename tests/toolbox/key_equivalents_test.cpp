// Keys, modifiers and key sequences as menu text.
#include "platform/values/Dictionary.h"
#include "platform/actions/KeyCodes.h"
#include "support/qt_printers.h"
#include "toolbox/KeyEquivalents.h"

#include <gtest/gtest.h>

using namespace ziv;

TEST(KeyEquivalents, KeyNamesFollowTheTable)
{
    // Function keys are numbered in sequence from 0xF704 for F1, so F15 is 0xF704 + 14 = 0xF712. A
    // code without a name comes back as the character itself, apart from 0, which is shown as four
    // hex digits in brackets. Letters a to z are shown in upper case, but é is not, and 0x08 and
    // 0x7F share one glyph.
    const struct {
        char16_t code;
        QString name;
    } cases[] = {
        {0, QStringLiteral("[0000]")},
        {0xF700, QStringLiteral("\u2191")},
        {0xF701, QStringLiteral("\u2193")},
        {0xF702, QStringLiteral("\u2190")},
        {0xF703, QStringLiteral("\u2192")},
        {0xF704, QStringLiteral("F1")},
        {0xF708, QStringLiteral("F5")},
        {0xF712, QStringLiteral("F15")},
        {0xF713, QStringLiteral("\uF713")}, // F16 has no name of its own
        {0xF728, QStringLiteral("\u2326")},
        {0xF729, QStringLiteral("Home")},
        {0xF72A, QStringLiteral("\uF72A")}, // begin: unnamed
        {0xF72B, QStringLiteral("End")},
        {0xF72C, QStringLiteral("Page Up")},
        {0xF72D, QStringLiteral("Page Down")},
        {0xF739, QStringLiteral("Clear")},
        {0xF746, QStringLiteral("Help")},
        {'a', QStringLiteral("A")},
        {'z', QStringLiteral("Z")},
        {'K', QStringLiteral("K")},
        {0x0D, QStringLiteral("\u21A9")},
        {0x08, QStringLiteral("\u232B")},
        {0x7F, QStringLiteral("\u232B")},
        {0x09, QStringLiteral("\u21E5")},
        {0x19, QStringLiteral("\u21E4")},
        {0x03, QStringLiteral("\u2305")},
        {0x1B, QStringLiteral("\u238B")},
        {0x20, QStringLiteral("Space")},
        {'1', QStringLiteral("1")},
        {'[', QStringLiteral("[")},
        {0x00E9, QStringLiteral("\u00E9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringForMenuKeyEquivalentFromKeyCode(c.code), c.name)
            << "code " << std::hex << int(c.code);
}

TEST(KeyEquivalents, ModifierGlyphsInControlOptionShiftCommandOrder)
{
    // Flags are bits, so the order in which they are combined in a row doesn't matter; the output
    // order is fixed. When none of the four shown modifiers is set, the text is "(?)" and not
    // empty.
    const struct {
        std::uint64_t flags;
        QString text;
    } cases[] = {
        {0, QStringLiteral("(?)")},
        {AlphaShiftKeyMask | NumericPadKeyMask, QStringLiteral("(?)")}, // other bits show nothing
        {CommandKeyMask, QStringLiteral("\u2318")},
        {ShiftKeyMask | CommandKeyMask, QStringLiteral("\u21E7\u2318")},
        {CommandKeyMask | ControlKeyMask, QStringLiteral("\u2303\u2318")},
        {CommandKeyMask | ShiftKeyMask | AlternateKeyMask | ControlKeyMask,
            QStringLiteral("\u2303\u2325\u21E7\u2318")},
        {AlternateKeyMask | FunctionKeyMask, QStringLiteral("\u2325")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringFromModifier(c.flags), c.text) << "flags " << std::hex << c.flags;
}

namespace {

// Builds one stroke that holds only modifiers. A sequence puts it before the key stroke it belongs
// to, so Control-X is two elements of the array.
Value modifiers(std::uint64_t flags)
{
    return Value(Dictionary::create({{QStringLiteral("modifiers"), Value(flags)}}));
}

// Builds one stroke that holds only a key, given as a string because function keys and letters
// alike are characters.
Value key(const QString& character)
{
    return Value(Dictionary::create({{QStringLiteral("key"), character}}));
}

} // namespace

TEST(KeyEquivalents, KeySequencesAsMenuText)
{
    // The F5 key is the single character 0xF708, not the text "F5".
    const QString f5 = QString(QChar(char16_t(0xF708)));
    // Key names longer than one character are put in brackets, which is why key 0, already named
    // "[0000]", ends up with two pairs. An upper-case letter implies Shift only when it is the
    // sole key and no Shift was given: "K" alone gains the glyph, while "A" then "B" does not. The
    // added Shift goes in front of the whole text, so Command with "K" shows Shift first.
    const struct {
        const char* what;
        Ref<Array> sequence;
        QString text;
    } cases[] = {
        {"control command k", Array::create({modifiers(ControlKeyMask | CommandKeyMask), key("k")}),
            QStringLiteral("\u2303\u2318K")},
        {"upper-case K alone implies shift", Array::create({key("K")}), QStringLiteral("\u21E7K")},
        {"shift stroke and K: no second shift", Array::create({modifiers(ShiftKeyMask), key("K")}),
            QStringLiteral("\u21E7K")},
        {"command and K: shift goes first", Array::create({modifiers(CommandKeyMask), key("K")}),
            QStringLiteral("\u21E7\u2318K")},
        {"two upper-case letters: no shift added", Array::create({key("A"), key("B")}), QStringLiteral("AB")},
        {"F5 in brackets", Array::create({key(f5)}), QStringLiteral("[F5]")},
        {"space in brackets", Array::create({modifiers(ControlKeyMask), key(" ")}),
            QStringLiteral("\u2303[Space]")},
        {"two strokes with modifiers again",
            Array::create({modifiers(ControlKeyMask), key("x"), modifiers(ControlKeyMask), key("s")}),
            QStringLiteral("\u2303X\u2303S")},
        {"a modifier stroke without modifiers", Array::create({modifiers(0), key("x")}),
            QStringLiteral("(?)X")},
        {"only the first character of a key counts", Array::create({key("xy")}), QStringLiteral("X")},
        {"an empty key is key 0", Array::create({key("")}), QStringLiteral("[[0000]]")},
        {"strokes that are not dictionaries are skipped", Array::create({Value(3), key("q")}),
            QStringLiteral("Q")},
        {"empty sequence", Array::create(), QString()},
    };
    // Most rows hold a single key; the one with four strokes shows that modifiers are printed
    // again before each key they precede.
    for (const auto& c : cases)
        EXPECT_EQ(stringFromKeySequence(c.sequence), c.text) << c.what;
    // Comparing QStrings treats null and empty as equal, so this checks only that a null sequence
    // yields no text.
    EXPECT_EQ(stringFromKeySequence(nullptr), QString());
}
