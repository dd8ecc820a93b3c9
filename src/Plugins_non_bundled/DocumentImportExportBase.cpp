/*
 * Holds what the import and export plug-ins share: access to item records, the shaping of import
 * results, and the handling of options. An item is a dictionary of fields, each itself a
 * dictionary of keys, and an import result pairs such items with an outline of nodes that refer to
 * them by ID. The options part keeps two dictionaries, the defaults and the current control
 * states; edits go to the states and reach the defaults only when they are saved. An options view
 * is made on demand and refreshed after changes to the states.
 */
#include "Plugins_non_bundled/DocumentImportExportBase.h"

#include "Plugins_non_bundled/PluginOptionsView.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "platform/services/StringTables.h"
#include "toolbox/AdvancedLog.h"

namespace ziv {

namespace {

const QString FieldItemName = QStringLiteral("_field_item");
const QString KeyUniqueIdName = QStringLiteral("unique id");

// Serves the log messages below. Object values name their own class; of the plain values, whatever
// is neither a string nor nil or null is reported as a number.
QString classNameOf(const Value& value)
{
    if (const Object* object = value.toObjectPointer())
        return object->className();
    switch (value.type()) {
    case Value::Type::String:
        return QStringLiteral("String");
    case Value::Type::Nil:
    case Value::Type::Null:
        return QStringLiteral("Null");
    default:
        return QStringLiteral("Number");
    }
}

} // namespace

Value DocumentImportExportBase::objectForKey(
    const QString& key, const QString& field, const Ref<Dictionary>& item)
{
    // The test is for null strings, not empty ones, so an empty but non-null key or field is still
    // looked up.
    if (key.isNull() || field.isNull() || !item)
        return {};
    const Value entry = item->objectForKey(field);
    if (entry.isNil())
        return {};
    const Ref<Dictionary> fieldDictionary = entry.toDictionary();
    if (!fieldDictionary) {
        ADVANCED_LOG("*** get: field dictionary is %@.\t[%@ : %@]", classNameOf(entry), key, field);
        return {};
    }
    return fieldDictionary->objectForKey(key);
}

void DocumentImportExportBase::setObject(
    const Value& object, const QString& key, const QString& field, const Ref<Dictionary>& item)
{
    // A nil object is ignored and not stored, so this method cannot be used to remove a key.
    if (object.isNil() || key.isNull() || field.isNull() || !item)
        return;
    const Value entry = item->objectForKey(field);
    Ref<Dictionary> fieldDictionary = entry.toDictionary();
    // A field that is absent, of another type or immutable is replaced by a new empty dictionary,
    // which is put into the item before the key is set. Only a replaced entry is logged; a field
    // that was simply absent is the normal case.
    if (!fieldDictionary || !fieldDictionary->isMutable()) {
        if (!entry.isNil())
            ADVANCED_LOG("*** set: field dictionary is %@.\t[%@ : %@]", classNameOf(entry), key, field);
        fieldDictionary = Dictionary::create();
        item->setObject(fieldDictionary, field);
    }
    fieldDictionary->setObject(object, key);
}

// Turns linked records into nested arrays. The loop follows "lower" to the next sibling and
// recursion follows "child", so call depth grows with nesting and not with the number of siblings.
// A record A with child B and lower C gives two nodes, A with descendants [B], then C.
void DocumentImportExportBase::recursiveCreateOutline(const Ref<Array>& array, const Ref<Dictionary>& first)
{
    for (Ref<Dictionary> record = first; record; record = record->dictionaryForKey(QStringLiteral("lower"))) {
        Ref<Dictionary> node
            = Dictionary::create({{QStringLiteral("ID"), record->objectForKey(QStringLiteral("ID"))}});
        if (const Ref<Dictionary> child = record->dictionaryForKey(QStringLiteral("child"))) {
            Ref<Array> descendants = Array::create();
            recursiveCreateOutline(descendants, child);
            node->setObject(descendants, QStringLiteral("descendants"));
        }
        array->addObject(node);
    }
}

Ref<Dictionary> DocumentImportExportBase::importResultOfItems(const Ref<Dictionary>& items, const Ref<Array>& outline)
{
    Ref<Dictionary> result
        = Dictionary::create({{QStringLiteral("items"), items}, {QStringLiteral("outline"), outline}});
    // With a single top-level node the result also asks for the root item to be shown; with none
    // or several, no attributes are added.
    if (outline && outline->count() == 1)
        result->setObject(Dictionary::create({{QStringLiteral("document.show_root_item"), true}}),
            QStringLiteral("attributes"));
    return result;
}

// Gives the item whose id is 0 a new id, one above the highest in use, and changes the outline
// nodes that refer to it. The result is altered in place and returned; the keys of the items
// dictionary stay as they are.
Ref<Dictionary> DocumentImportExportBase::renumberReservedItemIdOfImportResult(const Ref<Dictionary>& result)
{
    const Ref<Dictionary> items = result ? result->dictionaryForKey(QStringLiteral("items")) : nullptr;
    if (!items)
        return result;
    std::uint64_t highest = 0;
    Ref<Dictionary> reserved;
    items->forEach([&](const QString&, const Value& value) {
        const Value id = objectForKey(KeyUniqueIdName, FieldItemName, value.toDictionary());
        if (id.isNil())
            return;
        // The highest id has to be known over all items before a new one is chosen: ids 0, 4 and 7
        // give 8.
        highest = std::max(highest, id.toUInt64());
        if (id.toUInt64() == 0)
            reserved = value.toDictionary();
    });
    if (!reserved)
        return result;
    const Value fresh = Value::unsignedInteger(highest + 1);
    setObject(fresh, KeyUniqueIdName, FieldItemName, reserved);
    // The nodes, without recursion: an outline may be deep.
    std::vector<Ref<Array>> lists {result->arrayForKey(QStringLiteral("outline"))};
    while (!lists.empty()) {
        const Ref<Array> list = lists.back();
        lists.pop_back();
        // Lists are pushed below without checking that the node has them, so absent ones are
        // dropped here.
        if (!list)
            continue;
        for (const Value& entry : *list) {
            const Ref<Dictionary> node = entry.toDictionary();
            if (!node)
                continue;
            const Value id = node->objectForKey(QStringLiteral("ID"));
            // The nil test keeps a node that has no ID from being taken for one that refers to
            // item 0.
            if (!id.isNil() && id.toUInt64() == 0)
                node->setObject(fresh, QStringLiteral("ID"));
            lists.push_back(node->arrayForKey(QStringLiteral("descendants")));
            lists.push_back(node->arrayForKey(QStringLiteral("attributes")));
        }
    }
    return result;
}

QString DocumentImportExportBase::localizedDisplayName(const QString& className, const QString& fallback)
{
    const QString key = QStringLiteral("Display Name");
    const QString name = localizedString(className + QStringLiteral("Localizable"), key);
    // A lookup that yields the key itself counts as untranslated, just like an empty string, and
    // the fallback is used.
    return name == key || name.isEmpty() ? fallback : name;
}

// ---------------------------------------------------------------------------------------------
// Options

DocumentPluginWithOptions::DocumentPluginWithOptions(const QString& className,
    const Ref<Dictionary>& builtInDefaults, std::vector<PluginOptionControl> controls, bool hasRevertButton)
    : _localizableTable(className + QStringLiteral("Localizable"))
    , _defaultDictionary(builtInDefaults ? builtInDefaults->mutableCopy() : Dictionary::create())
    , _controlStates(_defaultDictionary->mutableCopy())
    , _controls(std::move(controls))
    , _hasRevertButton(hasRevertButton)
{
}

DocumentPluginWithOptions::~DocumentPluginWithOptions()
{
    // The view may still sit in a panel that outlives the plug-in; it must not call back.
    delete _view.data();
}

QWidget* DocumentPluginWithOptions::accessoryView()
{
    if (!_view) {
        // The view must be stored before the refresh, since refreshView does nothing while _view
        // is unset.
        _view = new PluginOptionsView(*this);
        refreshView();
    }
    return _view.data();
}

void DocumentPluginWithOptions::setDefaults(const Ref<Dictionary>& defaults)
{
    if (!defaults)
        return;
    // Merges over the existing defaults, so keys not given keep their values. The control states
    // do not change until synchronizeToDefaults is called.
    _defaultDictionary->addEntriesFromDictionary(*defaults);
}

// Discards unsaved edits by rebuilding the states from a copy of the defaults; the copy keeps
// later edits out of the defaults. Controls that are not stored have no saved value to return to,
// so their current values are carried over.
void DocumentPluginWithOptions::synchronizeToDefaults()
{
    Ref<Dictionary> states = _defaultDictionary->mutableCopy();
    for (const PluginOptionControl& control : _controls)
        if (!control.stored)
            states->setObject(_controlStates->objectForKey(control.key), control.key);
    _controlStates = states;
    _saveAsDefaultEnabled = false;
    refreshView();
}

// Tag 1 saves the current states of the stored controls as defaults; any other tag reverts the
// controls to the defaults.
void DocumentPluginWithOptions::changeDefaults(int tag)
{
    if (tag == 1) {
        for (const PluginOptionControl& control : _controls)
            if (control.stored)
                _defaultDictionary->setObject(_controlStates->objectForKey(control.key), control.key);
        _saveAsDefaultEnabled = false;
        refreshView();
    } else {
        synchronizeToDefaults();
    }
}

void DocumentPluginWithOptions::parameterDidChange(const QString& key, const Value& value)
{
    // The state is set before optionDidChange so that the hook sees the new value, and the view is
    // refreshed last so that it also shows what the hook changed.
    _controlStates->setObject(value, key);
    _saveAsDefaultEnabled = true;
    optionDidChange(key);
    refreshView();
}

bool DocumentPluginWithOptions::isControlEnabled(const PluginOptionControl& control) const
{
    // A control without a condition is always enabled; otherwise its condition is asked about the
    // current states, not the defaults.
    return !control.enabledWhen || control.enabledWhen(*_controlStates);
}

void DocumentPluginWithOptions::refreshView()
{
    // Options can be changed without a view ever having been made, as when an importer runs
    // without a panel.
    if (_view)
        _view->refresh();
}

std::optional<QByteArray> DocumentImportExportBase::readFileToImport(const QString& path)
{
    // Clears the error of an earlier import, so that a reason left after this call belongs to this
    // file.
    setLastError({});
    QByteArray data;
    QString error;
    if (!readImportFile(path, &data, &error)) {
        setLastError(error);
        return std::nullopt;
    }
    // Told alike for every format: the readers' own words for nothing at all (a premature end of
    // the document, no text, no topic) read as a broken file.
    if (data.trimmed().isEmpty()) {
        setLastError(QStringLiteral("The file is empty."));
        return std::nullopt;
    }
    // Trimming served only the emptiness test; the reader gets the bytes with their leading and
    // trailing white space intact.
    return data;
}

} // namespace ziv
