/*
 * Ties one key grabbed by the desktop to an action: registration stores the action under an id of
 * our own, and a press reported with that id looks the action up and sends it to its target.
 */
#include "app/GlobalHotKey.h"

#include "toolbox/AdvancedLog.h"

namespace ziv {

GlobalHotKeyService::~GlobalHotKeyService() = default;

void HotKeyCenter::setHotKeyWithCode(
    std::uint16_t keyCode, std::uint32_t modifierFlags, Responder* target, const QString& action)
{
    if (_hotKey_ref) {
        if (_service)
            _service->unregisterHotKey(*_hotKey_ref);
        _hotKey_dict.erase(*_hotKey_ref);
        _hotKey_ref.reset();
    }
    if (!target)
        return;
    // A refused attempt uses up its number too, so a late press reported for an old id finds no
    // entry.
    const std::uint32_t id = _nextHotKeyID++;
    if (!_service || !_service->registerHotKey(id, keyCode, modifierFlags & 0x1E0000)) {
        ADVANCED_LOG("*** Application:\tsetHotKeyWithCode:");
        return;
    }
    _hotKey_ref = id;
    _hotKey_dict[id] = Entry {WeakResponder(target), action};
}

void HotKeyCenter::hotKeyPressed(std::uint32_t id)
{
    const auto found = _hotKey_dict.find(id);
    if (found == _hotKey_dict.end() || found->second.action.isEmpty())
        return;
    if (Responder* target = found->second.target.get())
        target->performAction(found->second.action);
}

} // namespace ziv
