/*
 * Translates keys and modifiers between Qt's codes and the stored character codes, in both
 * directions. Function keys go by offset, other special keys through one table, and the rest by
 * character or key code. The order of these tests matters, as an earlier one takes keys that a
 * later one would answer differently or not at all.
 */
#include "platform/actions/KeyCodes.h"

#include <QChar>

#include <array>
#include <utility>

namespace ziv {

namespace {

// Keys whose character is not their text. Looked up both ways.
constexpr std::array<std::pair<int, char16_t>, 24> specialKeys {{
    {Qt::Key_Up, UpArrowFunctionKey}, {Qt::Key_Down, DownArrowFunctionKey},
    {Qt::Key_Left, LeftArrowFunctionKey}, {Qt::Key_Right, RightArrowFunctionKey},
    {Qt::Key_Insert, InsertFunctionKey}, {Qt::Key_Delete, DeleteFunctionKey}, {Qt::Key_Home, HomeFunctionKey},
    {Qt::Key_End, EndFunctionKey}, {Qt::Key_PageUp, PageUpFunctionKey},
    {Qt::Key_PageDown, PageDownFunctionKey}, {Qt::Key_Print, PrintScreenFunctionKey},
    {Qt::Key_ScrollLock, ScrollLockFunctionKey}, {Qt::Key_Pause, PauseFunctionKey},
    {Qt::Key_Menu, MenuFunctionKey}, {Qt::Key_Clear, ClearLineFunctionKey}, {Qt::Key_Help, HelpFunctionKey},
    {Qt::Key_Backspace, DeleteCharacter}, {Qt::Key_Return, CarriageReturnCharacter},
    {Qt::Key_Enter, EnterCharacter}, {Qt::Key_Tab, TabCharacter}, {Qt::Key_Backtab, BackTabCharacter},
    {Qt::Key_Escape, EscapeCharacter}, {Qt::Key_Space, SpaceCharacter},
    {Qt::Key_F1, F1FunctionKey}, // F2 ... F35 by offset below
}};

} // namespace

std::uint32_t modifierFlagsFromQt(Qt::KeyboardModifiers modifiers)
{
    // Qt's Control with Shift gives 0x100000 | 0x20000 = 0x120000; the keypad modifier is dropped.
    std::uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= ShiftKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= ControlKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= AlternateKeyMask;
    if (modifiers & Qt::ControlModifier)
        flags |= CommandKeyMask;
    return flags;
}

Qt::KeyboardModifiers qtModifiersFromModifierFlags(std::uint32_t flags)
{
    Qt::KeyboardModifiers modifiers;
    if (flags & ShiftKeyMask)
        modifiers |= Qt::ShiftModifier;
    if (flags & ControlKeyMask)
        modifiers |= Qt::MetaModifier;
    if (flags & AlternateKeyMask)
        modifiers |= Qt::AltModifier;
    if (flags & CommandKeyMask)
        modifiers |= Qt::ControlModifier;
    return modifiers;
}

char16_t keyCharacterFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    // Both ranges run without gaps, so F5 becomes 0xF704 + 4 = 0xF708.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return char16_t(F1FunctionKey + (qtKey - Qt::Key_F1));
    // Searched before the text is looked at, because keys such as Return and Tab carry control
    // characters, which the text test below rejects.
    for (const auto& [key, character] : specialKeys)
        if (key == qtKey)
            return character;
    // Goes by key code, not text, so Caps Lock does not change the case: Key_C gives 'c', or 'C'
    // with Shift.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return char16_t((modifiers & Qt::ShiftModifier ? 'A' : 'a') + (qtKey - Qt::Key_A));
    // With Control held the text is a control character; the key code itself is then the
    // better answer for the keys of Latin-1.
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F)
        return text.at(0).unicode();
    if (qtKey >= 0x21 && qtKey <= 0xFF && qtKey != 0x7F)
        return char16_t(qtKey);
    return 0;
}

int qtKeyFromKeyCharacter(char16_t character)
{
    if (character >= F1FunctionKey && character <= F35FunctionKey)
        return Qt::Key_F1 + (character - F1FunctionKey);
    for (const auto& [key, c] : specialKeys)
        if (c == character)
            return key;
    // A second character for a key of the table, so the way back differs: 0x08 gives
    // Key_Backspace, which gives 0x7F.
    if (character == BackspaceCharacter)
        return Qt::Key_Backspace;
    if (character == NewlineCharacter)
        return Qt::Key_Return;
    // Tab, Escape and the like were matched above; what is left in these ranges has no key, for
    // instance 0xF72A.
    if (character < 0x20 || character == 0x7F || (character >= 0xF700 && character <= 0xF8FF))
        return Qt::Key_unknown;
    // Qt's letter codes are the upper-case ones, so 'a' and 'A' both give Key_A.
    return QChar(character).toUpper().unicode();
}

QKeySequence keySequenceFromKeyEquivalent(const QString& keyEquivalent, std::uint32_t flags)
{
    if (keyEquivalent.isEmpty())
        return {};
    const char16_t character = keyEquivalent.at(0).unicode();
    const int key = qtKeyFromKeyCharacter(character);
    if (key == Qt::Key_unknown)
        return {};
    Qt::KeyboardModifiers modifiers = qtModifiersFromModifierFlags(flags);
    // The key code has lost the letter's case, so the original character is tested: "S" with
    // Command becomes Ctrl+Shift+S, "s" becomes Ctrl+S.
    if (character >= 'A' && character <= 'Z')
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

} // namespace ziv
