// The base of every plug-in: the field-dictionary accessors and the builder of outline nodes from
// the linked item records of the line-based importers; and, for the plug-ins that have options,
// the options with the controls that show them.
#pragma once

#include "Plugins_non_bundled/PluginProtocols.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ziv {

class PluginOptionsView;

class DocumentImportExportBase : public virtual DocumentPlugin {
public:
    // The value under key in the item dictionary's field; nil when key or field is nil or the item
    // has no such field. A field entry that is not a dictionary is logged and answers nil.
    static Value objectForKey(const QString& key, const QString& field, const Ref<Dictionary>& item);
    // Stores object under key in the field, making the field dictionary when needed. Nothing
    // happens for a nil object, field or key. A field entry that is not a dictionary is logged and
    // replaced by an empty one: it is never written into.
    static void setObject(
        const Value& object, const QString& key, const QString& field, const Ref<Dictionary>& item);
    // Appends the outline nodes of a linked record {"ID", "child", "lower"}, its children and its
    // following siblings. Only the depth of the outline nests: a flat file of many thousands of
    // lines must not exhaust the stack.
    static void recursiveCreateOutline(const Ref<Array>& array, const Ref<Dictionary>& record);

    // The importers number their items from 0, but the model takes the id 0 for an item without
    // id (it would be registered under none, and its nodes would not find it): an item numbered 0
    // gets the next free number, in the items and in the outline nodes. Answers the result, changed
    // in place.
    static Ref<Dictionary> renumberReservedItemIdOfImportResult(const Ref<Dictionary>& result);
    // The import result of a file whose lines or elements are all items: its outline of one top
    // item becomes the new document's root, which a document hides, so the root is shown (else a
    // one-line file would open empty, and a file under one heading without its heading).
    static Ref<Dictionary> importResultOfItems(const Ref<Dictionary>& items, const Ref<Array>& outline);

    QString lastErrorDescription() const override { return _lastError; }

protected:
    void setLastError(const QString& description) { _lastError = description; }
    // The first step of every import of a file: its contents, or nothing with the reason kept
    // as the last error.
    std::optional<QByteArray> readFileToImport(const QString& path);
    // "Display Name" of the plug-in's string table, else the given name.
    static QString localizedDisplayName(const QString& className, const QString& fallback);

private:
    QString _lastError;
};

// One control of an options view.
struct PluginOptionControl {
    enum class Kind { Switch, PopUp, Number, Text };
    Kind kind = Kind::Switch;
    QString key; // the option it shows
    QString title; // key of the plug-in's string table
    std::vector<std::pair<QString, int>> entries; // a pop-up's titles and tags
    // When given, a pop-up's option is the text of the chosen entry (parallel to entries) rather
    // than its tag; the titles are then shown as they are, not looked up in the string table.
    std::vector<QString> textValues;
    int minimum = 0, maximum = 0; // a number's range
    // The control is enabled while this answers true for the controls' states; null: always.
    std::function<bool(const Dictionary& states)> enabledWhen;
    // False for a control whose state belongs to the options view alone: never stored as an
    // option, and kept when the controls show the options again.
    bool stored = true;
};

// A plug-in with options. The options (`defaults`) are what is stored; the control states are
// what the options view shows and what a run reads: a change made without "Save As Default" is
// used once and forgotten at the next `synchronizeToDefaults`.
class DocumentPluginWithOptions : public DocumentImportExportBase {
public:
    ~DocumentPluginWithOptions() override;

    bool hasOptionsView() const override { return true; }
    QWidget* accessoryView() override;
    Ref<Dictionary> defaults() const override { return _defaultDictionary; }
    void setDefaults(const Ref<Dictionary>& defaults) override;
    void synchronizeToDefaults() override;

    // The buttons of the options view: tag 1 ("Save As Default") stores the control states as
    // the options, any other tag ("Revert To Default") shows the options again.
    void changeDefaults(int tag);
    // A control changed.
    void parameterDidChange(const QString& key, const Value& value);

    const Ref<Dictionary>& controlStates() const { return _controlStates; }
    Value controlState(const QString& key) const { return _controlStates->objectForKey(key); }
    bool isSaveAsDefaultEnabled() const { return _saveAsDefaultEnabled; }
    bool hasRevertButton() const { return _hasRevertButton; }
    const std::vector<PluginOptionControl>& optionControls() const { return _controls; }
    const QString& localizableTable() const { return _localizableTable; }
    bool isControlEnabled(const PluginOptionControl& control) const;

protected:
    // builtInDefaults are the options until the registry lays the saved ones over them.
    DocumentPluginWithOptions(const QString& className, const Ref<Dictionary>& builtInDefaults,
        std::vector<PluginOptionControl> controls, bool hasRevertButton = false);
    // After a control changed (the extension of the save panel may follow it).
    virtual void optionDidChange(const QString& /*key*/) { }

private:
    void refreshView();

    QString _localizableTable;
    Ref<Dictionary> _defaultDictionary;
    Ref<Dictionary> _controlStates;
    std::vector<PluginOptionControl> _controls;
    bool _hasRevertButton = false;
    bool _saveAsDefaultEnabled = false;
    QPointer<PluginOptionsView> _view;
};

} // namespace ziv
