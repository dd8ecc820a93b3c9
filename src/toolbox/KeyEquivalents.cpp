/*
 * Turns key codes, modifier flags and stored key sequences into display text.
 * stringFromKeySequence walks the strokes in order and hands each one either to stringFromModifier
 * or, by the first character of its key, to stringForMenuKeyEquivalentFromKeyCode, whose result
 * goes in brackets unless it is one character long. The functions keep no state; they share only
 * the shift glyph, which is both written for a modifier and looked for at the start of a finished
 * sequence.
 */
#include "toolbox/KeyEquivalents.h"

#include "platform/values/Dictionary.h"
#include "platform/actions/KeyCodes.h"

namespace ziv {

namespace {
const QString shiftGlyph = QStringLiteral("\u21E7");

bool isUpperCaseLetter(char16_t c)
{
    return c >= 'A' && c <= 'Z';
}
} // namespace

QString stringForMenuKeyEquivalentFromKeyCode(char16_t code)
{
    // The control characters and letters first: they win over the function-key names.
    if (code >= 'a' && code <= 'z')
        return QString(QChar(char16_t(code - 'a' + 'A')));
    // The glyphs are one UTF-16 unit each, and stringFromKeySequence relies on that to leave them
    // without brackets.
    switch (code) {
    case CarriageReturnCharacter:
        return QStringLiteral("\u21A9");
    case BackspaceCharacter:
    case DeleteCharacter:
        return QStringLiteral("\u232B");
    case TabCharacter:
        return QStringLiteral("\u21E5");
    case BackTabCharacter:
        return QStringLiteral("\u21E4");
    case EnterCharacter:
        return QStringLiteral("\u2305");
    case EscapeCharacter:
        return QStringLiteral("\u238B");
    case SpaceCharacter:
        return QStringLiteral("Space");
    case 0:
        return QStringLiteral("[0000]");
    case UpArrowFunctionKey:
        return QStringLiteral("\u2191");
    case DownArrowFunctionKey:
        return QStringLiteral("\u2193");
    case LeftArrowFunctionKey:
        return QStringLiteral("\u2190");
    case RightArrowFunctionKey:
        return QStringLiteral("\u2192");
    case DeleteFunctionKey:
        return QStringLiteral("\u2326");
    case HomeFunctionKey:
        return QStringLiteral("Home");
    case EndFunctionKey:
        return QStringLiteral("End");
    case PageUpFunctionKey:
        return QStringLiteral("Page Up");
    case PageDownFunctionKey:
        return QStringLiteral("Page Down");
    case ClearLineFunctionKey:
        return QStringLiteral("Clear");
    case HelpFunctionKey:
        return QStringLiteral("Help");
    default:
        break;
    }
    // Relies on the codes from F1 to F15 being consecutive: F1FunctionKey + 4 gives F5.
    if (code >= F1FunctionKey && code <= F15FunctionKey)
        return QStringLiteral("F%1").arg(code - F1FunctionKey + 1);
    return QString(QChar(code));
}

QString stringFromModifier(std::uint64_t flags)
{
    QString text;
    if (flags & ControlKeyMask)
        text += QStringLiteral("\u2303");
    if (flags & AlternateKeyMask)
        text += QStringLiteral("\u2325");
    if (flags & ShiftKeyMask)
        text += shiftGlyph;
    if (flags & CommandKeyMask)
        text += QStringLiteral("\u2318");
    return text.isEmpty() ? QStringLiteral("(?)") : text;
}

QString stringFromKeySequence(const Ref<Array>& sequence)
{
    QString text;
    if (!sequence)
        return text;
    int upperCaseKeys = 0;
    for (const Value& strokeValue : *sequence) {
        const Ref<Dictionary> stroke = strokeValue.toDictionary();
        if (!stroke)
            continue;
        const Value& key = stroke->objectForKey(QStringLiteral("key"));
        // A key takes precedence: modifiers are read only from a stroke without one.
        if (key.isNil()) {
            text += stringFromModifier(stroke->objectForKey(QStringLiteral("modifiers")).toUInt64());
            continue;
        }
        const QString& keyString = key.toString();
        // Only the first character counts; an empty string is treated as code 0.
        const char16_t code = keyString.isEmpty() ? 0 : keyString.at(0).unicode();
        const QString name = stringForMenuKeyEquivalentFromKeyCode(code);
        if (name.size() == 1) {
            text += name;
            // Tests the stored code and not the name, because k and K are both shown as K but only
            // K implies Shift.
            if (isUpperCaseLetter(code))
                ++upperCaseKeys;
        } else {
            text += QLatin1Char('[') + name + QLatin1Char(']');
        }
    }
    // A lone K becomes ⇧K, while K followed by L stays KL. Looking at the start avoids a second
    // glyph where the sequence already begins with Shift.
    if (upperCaseKeys == 1 && !text.startsWith(shiftGlyph))
        text.prepend(shiftGlyph);
    return text;
}

} // namespace ziv
