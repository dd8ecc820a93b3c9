#include "app/KeySequenceMachine.h"

#include <optional>

namespace ziv {

KeySequenceHost::~KeySequenceHost() = default;

KeySequenceMachine::Match KeySequenceMachine::matchLog(const KeyCodes& log, const KeyCodes& codes)
{
    if (codes.size() < log.size())
        return Match::None;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] != codes[i])
            return Match::None;
    return codes.size() == log.size() ? Match::Full : Match::Prefix;
}

void KeySequenceMachine::flagsChanged(std::uint32_t modifierFlags)
{
    _shouldStoreModifiers = (modifierFlags & modifierMask) != 0;
}

KeyDecision KeySequenceMachine::keyDown(
    std::uint32_t modifierFlags, char16_t character, KeySequenceHost& host)
{
    const std::uint32_t modifiers = modifierFlags & modifierMask;
    // A modifier enters the log only at the start of a sequence or after a modifier key went
    // down again: holding Control through X and S logs [Control, x, s].
    if (_shouldStoreModifiers) {
        if (modifiers)
            _keyLogArray.push_back(modifiers);
        _shouldStoreModifiers = false;
    }
    if (modifiers && _keyLogArray.empty())
        _keyLogArray.push_back(modifiers);
    _keyLogArray.push_back(std::uint32_t(character) << 16);

    if (host.hasDocumentKeyWindow())
        if (std::optional<KeyDecision> decision = matchEditorTable(host))
            return *decision;
    if (std::optional<KeyDecision> decision = matchMenuTable(host))
        return *decision;
    // Neither completed nor extended: the key goes on alone, the earlier keys of the failed
    // sequence stay lost.
    _keyLogArray.clear();
    return KeyDecision::Dispatch;
}

std::optional<KeyDecision> KeySequenceMachine::matchEditorTable(KeySequenceHost& host)
{
    if (!_editorTable)
        return std::nullopt;
    bool itemLevelKnown = false;
    bool itemLevel = false;
    for (const EditorLookupEntry& entry : *_editorTable) {
        if (!entry.context.isEmpty()) {
            if (!itemLevelKnown) {
                itemLevel = host.isItemLevelResponder();
                itemLevelKnown = true;
            }
            if (!itemLevel)
                continue;
        }
        const Match match = matchLog(_keyLogArray, entry.codes);
        if (match == Match::None)
            continue;
        if (match == Match::Prefix)
            return KeyDecision::Pending; // a pending editor prefix hides every menu binding
        _keyLogArray.clear();
        if (entry.actions.isEmpty())
            return KeyDecision::Dispatch;
        return host.sendEditorActions(entry.actions) ? KeyDecision::Consumed : KeyDecision::Dispatch;
    }
    return std::nullopt;
}

std::optional<KeyDecision> KeySequenceMachine::matchMenuTable(KeySequenceHost& host)
{
    if (!_menuTable)
        return std::nullopt;
    for (const MenuLookupEntry& entry : *_menuTable) {
        const Match match = matchLog(_keyLogArray, entry.codes);
        if (match == Match::None)
            continue;
        if (match == Match::Full && entry.sender) {
            _keyLogArray.clear();
            host.performMenuItem(entry.sender);
            return KeyDecision::Consumed;
        }
        return KeyDecision::Pending;
    }
    return std::nullopt;
}

} // namespace ziv
