/*
 * Keeps a key equivalent twice on a QAction: exactly as given in two dynamic properties, and
 * converted as the Qt shortcut. Reading prefers the properties and converts back from the shortcut
 * only for items never set here.
 */
#include "app/MenuKeyEquivalents.h"

#include "platform/actions/KeyCodes.h"

#include <QAction>
#include <QVariant>

namespace ziv {

namespace {
constexpr const char* keyProperty = "ziv.keyEquivalent";
constexpr const char* maskProperty = "ziv.keyEquivalentModifierMask";
} // namespace

KeyEquivalent menuItemKeyEquivalent(const QAction* item)
{
    if (!item)
        return {};
    const QVariant key = item->property(keyProperty);
    // A cleared item holds an empty but valid string, so it answers no key here and does not fall
    // through to the shortcut.
    if (key.isValid())
        return {key.toString(), item->property(maskProperty).toUInt()};
    const QKeySequence shortcut = item->shortcut();
    if (shortcut.isEmpty())
        return {};
    // Only the first chord of a longer shortcut is read.
    const QKeyCombination combination = shortcut[0];
    const char16_t character = keyCharacterFromQtKey(combination.key(), combination.keyboardModifiers());
    if (!character)
        return {};
    std::uint32_t mask = modifierFlagsFromQt(combination.keyboardModifiers());
    // An upper-case letter carries its Shift itself.
    if (character >= u'A' && character <= u'Z')
        mask &= ~std::uint32_t(ShiftKeyMask);
    return {QString(QChar(character)), mask};
}

void setMenuItemKeyEquivalent(QAction* item, const QString& key, std::uint32_t modifierMask)
{
    if (!item)
        return;
    item->setProperty(keyProperty, key);
    item->setProperty(maskProperty, modifierMask);
    // The test of at(0) below needs a character, so an empty key must leave here.
    if (key.isEmpty()) {
        item->setShortcut(QKeySequence());
        return;
    }
    // Backspace is the Mac's delete key under either character.
    if (key.at(0).unicode() == BackspaceCharacter) {
        item->setShortcut(
            QKeySequence(QKeyCombination(qtModifiersFromModifierFlags(modifierMask), Qt::Key_Backspace)));
        return;
    }
    item->setShortcut(keySequenceFromKeyEquivalent(key, modifierMask));
}

} // namespace ziv
