// Keys of the Mac's key-binding files against Qt's keys, the one place where they meet.
#include "platform/actions/KeyCodes.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace ziv;

// Qt on the Mac reports the Command key as ControlModifier and the Control key as MetaModifier, so
// these two rows cross over while Alt and Shift keep their places. Each row is converted in both
// directions.
TEST(KeyCodes, ModifierFlagsFollowQtsMacConvention)
{
    // The last row joins all four modifiers and must give exactly the device-independent mask, so
    // that mask may hold no further bit.
    const struct {
        Qt::KeyboardModifiers qt;
        std::uint32_t flags;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ControlModifier, CommandKeyMask},
        {Qt::MetaModifier, ControlKeyMask},
        {Qt::AltModifier, AlternateKeyMask},
        {Qt::ShiftModifier, ShiftKeyMask},
        {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier,
            DeviceIndependentModifierFlagsMask},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modifierFlagsFromQt(c.qt), c.flags);
        EXPECT_EQ(qtModifiersFromModifierFlags(c.flags), c.qt);
    }
    // Kept out of the table because it cannot come back: the keypad modifier gives 0, and 0
    // converts to NoModifier.
    EXPECT_EQ(modifierFlagsFromQt(Qt::KeypadModifier), 0u);
}

TEST(KeyCodes, KeysAndCharactersBothWays)
{
    // The key decides where the text cannot: Return and Enter both type "\r" but give 0x0D and
    // 0x03. Function keys run on from F1, so F35 is 0xF704 + 34 = 0xF726.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        char16_t character;
        bool roundTrips;
    } cases[] = {
        {Qt::Key_Up, {}, {}, 0xF700, true}, {Qt::Key_Right, {}, {}, 0xF703, true},
        {Qt::Key_F1, {}, {}, 0xF704, true}, {Qt::Key_F5, {}, {}, 0xF708, true},
        {Qt::Key_F35, {}, {}, 0xF726, true}, {Qt::Key_Delete, {}, {}, 0xF728, true},
        {Qt::Key_Home, {}, {}, 0xF729, true}, {Qt::Key_PageDown, {}, {}, 0xF72D, true},
        {Qt::Key_Help, {}, {}, 0xF746, true}, {Qt::Key_Backspace, {}, QStringLiteral("\b"), 0x7F, true},
        {Qt::Key_Return, {}, QStringLiteral("\r"), 0x0D, true},
        {Qt::Key_Enter, {}, QStringLiteral("\r"), 0x03, true},
        {Qt::Key_Tab, {}, QStringLiteral("\t"), 0x09, true},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, 0x19, true},
        {Qt::Key_Escape, {}, QStringLiteral("\x1b"), 0x1B, true},
        {Qt::Key_Space, {}, QStringLiteral(" "), 0x20, true}, {Qt::Key_K, {}, QStringLiteral("k"), 'k', true},
        {Qt::Key_K, Qt::ShiftModifier, QStringLiteral("K"), 'K', true},
        {Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"), 'x', true}, // control character text
        {Qt::Key_1, {}, QStringLiteral("1"), '1', true},
        {Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"), '!', true},
        {Qt::Key_Comma, Qt::ControlModifier, {}, ',', true},
        {Qt::Key_Shift, Qt::ShiftModifier, {}, 0, false}, // a lone modifier gives no character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyCharacterFromQtKey(c.key, c.modifiers, c.text), c.character) << std::hex << c.key;
        // The way back yields a key without modifiers: 'k' and 'K' both return Key_K.
        if (c.roundTrips) {
            EXPECT_EQ(qtKeyFromKeyCharacter(c.character), c.key) << std::hex << int(c.character);
        }
    }
    EXPECT_EQ(qtKeyFromKeyCharacter(0xF8FF), Qt::Key_unknown);
    EXPECT_EQ(qtKeyFromKeyCharacter(0x01), Qt::Key_unknown);
}

TEST(KeyCodes, KeyEquivalentsBecomeShortcuts)
{
    EXPECT_EQ(keySequenceFromKeyEquivalent(QStringLiteral("s"), CommandKeyMask),
        QKeySequence(Qt::CTRL | Qt::Key_S));
    // A capital letter implies Shift, though the mask names Command alone.
    EXPECT_EQ(keySequenceFromKeyEquivalent(QStringLiteral("S"), CommandKeyMask),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(
        keySequenceFromKeyEquivalent(QString(QChar(char16_t(0xF702))), CommandKeyMask | AlternateKeyMask),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left));
    // Without a character, or with one that stands for no key, the sequence is empty even though a
    // modifier is given.
    EXPECT_TRUE(keySequenceFromKeyEquivalent(QString(), CommandKeyMask).isEmpty());
    EXPECT_TRUE(keySequenceFromKeyEquivalent(QString(QChar(char16_t(0xF8F0))), CommandKeyMask).isEmpty());
}
