// The one global hot key: a key that brings ZiV to the front while another program is active.
// Which desktops can grab such a key differs (an X11 server can, a Wayland compositor leaves it
// to its own settings), so the grabbing is a service behind an interface; the table of what a
// hot key does is ours and is keyed by our own id.
#pragma once

#include "platform/actions/Responder.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace ziv {

// What a desktop offers. The service reports a pressed key to HotKeyCenter::hotKeyPressed with
// the id it was registered under.
class GlobalHotKeyService {
public:
    virtual ~GlobalHotKeyService();
    // The key code as the key-binding recorder stores it ("code") and the modifier flags
    // (Shift, Control, Option, Command masks); false when the desktop refuses the key.
    virtual bool registerHotKey(std::uint32_t id, std::uint16_t keyCode, std::uint32_t modifierFlags) = 0;
    virtual void unregisterHotKey(std::uint32_t id) = 0;
};

class HotKeyCenter {
public:
    // Not owned; null (the default) means the desktop grabs no keys for us: every registration
    // then fails and is logged.
    void setService(GlobalHotKeyService* service) { _service = service; }
    GlobalHotKeyService* service() const { return _service; }

    // Replaces the hot key: the registered one is removed first; a null target only removes it.
    void setHotKeyWithCode(
        std::uint16_t keyCode, std::uint32_t modifierFlags, Responder* target, const QString& action);
    // The desktop reports a hot key: its action goes to its target, if both are still there.
    void hotKeyPressed(std::uint32_t id);

    // The id of the registered hot key, if any.
    std::optional<std::uint32_t> registeredHotKey() const { return _hotKey_ref; }
    size_t entryCount() const { return _hotKey_dict.size(); }

private:
    struct Entry {
        WeakResponder target;
        QString action;
    };

    GlobalHotKeyService* _service = nullptr;
    std::optional<std::uint32_t> _hotKey_ref;
    // Keyed by our own id, never by a pointer of the desktop's: at most one entry.
    std::map<std::uint32_t, Entry> _hotKey_dict;
    // Advances on every registration attempt.
    std::uint32_t _nextHotKeyID = 0;
};

} // namespace ziv
