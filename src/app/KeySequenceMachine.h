// Key sequences: keystrokes are logged one by one and matched, prefix by prefix, against the
// editor and menu binding tables. The machine only decides; what a match does (finding the target
// of an editor action, validating and sending a menu command) is asked of its host, so the whole
// matching runs in tests without windows.
//
// A key-log element is either a modifier mask (flags & 0x1E0000) or a character shifted left by
// 16 bits; both share one number space and are compared as plain numbers.
#pragma once

#include <QAction>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace ziv {

using KeyCodes = std::vector<std::uint32_t>;

struct EditorLookupEntry {
    KeyCodes codes;
    QStringList actions; // may be empty: a full match then goes to normal dispatch
    QString context; // "item" or empty
};

struct MenuLookupEntry {
    KeyCodes codes;
    QPointer<QAction> sender; // the menu item to trigger; null makes a full match only swallow
};

// What the machine needs of the running program.
class KeySequenceHost {
public:
    virtual ~KeySequenceHost();
    // The key window is a document window.
    virtual bool hasDocumentKeyWindow() const = 0;
    // The first responder is none or one of the item-level responders (the hidden item-selection
    // text view, the editor pane, the column header): entries with a context apply.
    virtual bool isItemLevelResponder() const = 0;
    // Sends the actions, in order, to the first object that implements the first of them; false
    // when no object does.
    virtual bool sendEditorActions(const QStringList& actions) = 0;
    // Validates the item and sends its action, or beeps when validation refuses it; does nothing
    // when no object validates it. The key is consumed in every case.
    virtual void performMenuItem(QAction* item) = 0;
};

enum class KeyDecision {
    Dispatch, // hand the key to normal dispatch
    Consumed, // a binding ran
    Pending, // swallowed: the log is a prefix of a longer binding
};

class KeySequenceMachine {
public:
    static constexpr std::uint32_t modifierMask = 0x1E0000;

    // The tables are read at every key, never copied; null is an empty table.
    void setTables(const std::vector<EditorLookupEntry>* editor, const std::vector<MenuLookupEntry>* menu)
    {
        _editorTable = editor;
        _menuTable = menu;
    }

    // A modifier key went down or up; the flags are the new state.
    void flagsChanged(std::uint32_t modifierFlags);
    // A key-down with its modifier flags and the first unit of its characters ignoring modifiers.
    KeyDecision keyDown(std::uint32_t modifierFlags, char16_t character, KeySequenceHost& host);

    const KeyCodes& keyLog() const { return _keyLogArray; }
    void clear() { _keyLogArray.clear(); }

    // Full match or prefix of `codes` by the log, as both tables compare.
    enum class Match { None, Prefix, Full };
    static Match matchLog(const KeyCodes& log, const KeyCodes& codes);

private:
    std::optional<KeyDecision> matchEditorTable(KeySequenceHost& host);
    std::optional<KeyDecision> matchMenuTable(KeySequenceHost& host);

    const std::vector<EditorLookupEntry>* _editorTable = nullptr;
    const std::vector<MenuLookupEntry>* _menuTable = nullptr;
    bool _shouldStoreModifiers = false;
    KeyCodes _keyLogArray;
};

} // namespace ziv
