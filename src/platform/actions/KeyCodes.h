// Keys as the key-binding files, menus and key logs store them: the Mac's modifier masks and its
// private-use function-key characters (0xF700...). This is the one place where they meet Qt's
// keys; everything above it speaks only these codes.
//
// Qt's own convention on the Mac is kept, so bindings read the same on every desktop: Command is
// Qt's Control modifier (the shortcut key of Linux desktops), Control is Qt's Meta modifier,
// Option is Alt.
#pragma once

#include <QKeySequence>
#include <QString>
#include <Qt>

#include <cstdint>

namespace ziv {

enum ModifierFlags : std::uint32_t {
    AlphaShiftKeyMask = 0x10000, // Caps Lock
    ShiftKeyMask = 0x20000,
    ControlKeyMask = 0x40000,
    AlternateKeyMask = 0x80000, // Option
    CommandKeyMask = 0x100000,
    NumericPadKeyMask = 0x200000,
    HelpKeyMask = 0x400000,
    FunctionKeyMask = 0x800000,
    // The four modifiers a key sequence records.
    DeviceIndependentModifierFlagsMask = 0x1E0000,
};

// Characters of the function keys.
enum FunctionKey : char16_t {
    UpArrowFunctionKey = 0xF700,
    DownArrowFunctionKey = 0xF701,
    LeftArrowFunctionKey = 0xF702,
    RightArrowFunctionKey = 0xF703,
    F1FunctionKey = 0xF704, // F1 ... F35 follow in order
    F15FunctionKey = 0xF712,
    F35FunctionKey = 0xF726,
    InsertFunctionKey = 0xF727,
    DeleteFunctionKey = 0xF728, // delete forward
    HomeFunctionKey = 0xF729,
    BeginFunctionKey = 0xF72A,
    EndFunctionKey = 0xF72B,
    PageUpFunctionKey = 0xF72C,
    PageDownFunctionKey = 0xF72D,
    PrintScreenFunctionKey = 0xF72E,
    ScrollLockFunctionKey = 0xF72F,
    PauseFunctionKey = 0xF730,
    ClearLineFunctionKey = 0xF739,
    MenuFunctionKey = 0xF735,
    HelpFunctionKey = 0xF746,
};

// Control characters that keys produce.
enum KeyCharacter : char16_t {
    EnterCharacter = 0x03,
    BackspaceCharacter = 0x08,
    TabCharacter = 0x09,
    NewlineCharacter = 0x0A,
    CarriageReturnCharacter = 0x0D,
    BackTabCharacter = 0x19,
    EscapeCharacter = 0x1B,
    SpaceCharacter = 0x20,
    DeleteCharacter = 0x7F, // the backspace key of the Mac keyboard
};

// Modifier flags (the four of DeviceIndependentModifierFlagsMask) to and from Qt's.
std::uint32_t modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromModifierFlags(std::uint32_t flags);

// The character a Qt key event stands for: function keys give their 0xF7xx code, letters their
// letter, upper case with Shift held (as the Mac kept Shift in the character), other keys the
// first printable unit of the event's text. 0 when the key gives none (a lone modifier, a dead
// key).
char16_t keyCharacterFromQtKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text = QString());
// The Qt key of a character: Qt::Key_unknown for a character no key produces.
int qtKeyFromKeyCharacter(char16_t character);

// A key equivalent of a menu item (a one-character string and modifier flags) as a Qt shortcut;
// an empty sequence when the character has no key. An upper-case letter implies Shift, as menus
// show it.
QKeySequence keySequenceFromKeyEquivalent(const QString& keyEquivalent, std::uint32_t flags);

} // namespace ziv
