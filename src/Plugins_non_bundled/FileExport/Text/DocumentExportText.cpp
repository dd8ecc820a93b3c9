/*
 * Turns an outline into indented plain text and writes it in the encoding the user picked.
 * exportTo gets the text from outlineText, which picks the starting nodes and hands them to
 * recursiveCreateTextWithString; that walks the tree depth first and appends an item's own lines
 * before those of its descendants. The options are read through controlState during the walk, and
 * the text is the one thing passed down to be changed. Encoding comes before writing, so a text
 * that can't be encoded never reaches the file. textEncodingControl also serves the fixed-width
 * column export.
 */
#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"

#include "Plugins_non_bundled/TextEncodings.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"

namespace ziv {

namespace {

const QString kTextExportClassName = QStringLiteral("DocumentExportText");

std::vector<PluginOptionControl> textExportControls()
{
    std::vector<PluginOptionControl> controls {textEncodingControl()};
    for (PluginOptionControl& control : textIndentationControls(kTextExportIndentKey,
             QStringLiteral("Indent each item by its level"), QStringLiteral("Indent with")))
        controls.push_back(std::move(control));
    PluginOptionControl notes;
    notes.key = kTextIncludesNotesKey;
    notes.title = QStringLiteral("Include comments");
    PluginOptionControl labels;
    labels.key = kTextIncludesLabelsKey;
    labels.title = QStringLiteral("Include labels");
    controls.push_back(notes);
    controls.push_back(labels);
    return controls;
}

QString plainDescription(const Ref<Dictionary>& item, const QString& field)
{
    // A request built without descriptions still gives the values.
    const Value description = ziv::objectForKey(QStringLiteral("description"), field, item);
    return importExportPlainTextOfValue(
        description.isNil() ? ziv::objectForKey(KeyValue, field, item) : description);
}

} // namespace

PluginOptionControl textEncodingControl()
{
    PluginOptionControl encodings;
    encodings.kind = PluginOptionControl::Kind::PopUp;
    encodings.key = kTextStringEncodingKey;
    encodings.title = QStringLiteral("Encoding");
    // The number is kept as an int. One with its top bit set turns negative here, and the cast
    // through toInt64 to unsigned in exportTo restores the same 32 bits.
    for (const TextEncoding& encoding : availableTextEncodings())
        encodings.entries.emplace_back(QString::fromLatin1(encoding.name), int(encoding.number));
    return encodings;
}

std::vector<PluginOptionControl> textIndentationControls(
    const QString& indentKey, const QString& indentTitle, const QString& characterTitle)
{
    PluginOptionControl indent;
    indent.key = indentKey;
    indent.title = indentTitle;
    PluginOptionControl character;
    character.kind = PluginOptionControl::Kind::PopUp;
    character.key = kTextTypeOfPrecedingStringKey;
    character.title = characterTitle;
    character.entries = {{QStringLiteral("Tabs"), 0}, {QStringLiteral("Spaces"), 1}};
    // The key is captured by value because the lambda outlives this call, and with it the
    // reference.
    character.enabledWhen = [indentKey](const Dictionary& states) { return states.boolForKey(indentKey); };
    PluginOptionControl spaces;
    spaces.kind = PluginOptionControl::Kind::Number;
    spaces.key = kTextNumberOfSpacesKey;
    spaces.title = QStringLiteral("Spaces per level");
    spaces.minimum = 1;
    spaces.maximum = 64;
    // 1 is the value of the Spaces entry above, the same number recursiveCreateTextWithString
    // tests for.
    spaces.enabledWhen
        = [](const Dictionary& states) { return states.integerForKey(kTextTypeOfPrecedingStringKey) == 1; };
    return {indent, character, spaces};
}

DocumentExportText::DocumentExportText()
    : DocumentPluginWithOptions(kTextExportClassName,
        Dictionary::create({{kTextStringEncodingKey, Value(int(defaultCStringEncoding()))},
            {kTextExportIndentKey, true}, {kTextTypeOfPrecedingStringKey, 0}, {kTextNumberOfSpacesKey, 4},
            {kTextIncludesNotesKey, true}, {kTextIncludesLabelsKey, true},
            {QStringLiteral("save as QUR text"), false}}),
        textExportControls())
{
}

QString DocumentExportText::displayName() const
{
    return localizedDisplayName(kTextExportClassName, QStringLiteral("Text"));
}

QString DocumentExportText::outlineText(
    const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes) const
{
    Ref<Array> top = outline ? outline : Array::create();
    const Value showRoot
        = attributes ? attributes->objectForKey(QStringLiteral("document.show_root_item")) : Value();
    // When the document hides its root item, the root's descendants become the top list and so
    // start at level 0 without indentation. A missing setting counts as shown, and a root without
    // a descendants array stays in the list.
    if (!showRoot.isNil() && !showRoot.toBool() && !top->isEmpty())
        if (const Ref<Dictionary> root = top->objectAtIndex(0).toDictionary())
            if (const Ref<Array> descendants = root->arrayForKey(QStringLiteral("descendants")))
                top = descendants;
    QString text;
    recursiveCreateTextWithString(text, top, items ? items : Dictionary::create(), 0);
    // Every line was ended with a newline, so the last one is dropped; an empty text has none to
    // drop.
    if (!text.isEmpty())
        text.chop(1);
    return text;
}

void DocumentExportText::recursiveCreateTextWithString(
    QString& text, const Ref<Array>& nodes, const Ref<Dictionary>& items, int level) const
{
    if (!nodes)
        return;
    // Siblings share their indentation, so it is built once per list. At level 2 with 4 spaces per
    // level it is 8 spaces, or 2 tabs with the other type; a negative number of spaces counts as
    // 0.
    QString indent;
    if (controlState(kTextExportIndentKey).toBool()) {
        if (controlState(kTextTypeOfPrecedingStringKey).toInt() == 1)
            indent = QString(level * std::max(0, controlState(kTextNumberOfSpacesKey).toInt()), u' ');
        else
            indent = QString(level, u'\t');
    }
    const bool labels = controlState(kTextIncludesLabelsKey).toBool();
    const bool notes = controlState(kTextIncludesNotesKey).toBool();
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const Ref<Dictionary> item = itemOfNode(entry, items);
        // A node without an item ends this list: its later siblings are left out, while the lists
        // further up carry on.
        if (!item)
            break;
        text += indent;
        if (labels) {
            const QString label = plainDescription(item, FieldLabel);
            // The blank belongs to the label, so an item without one starts right after the
            // indentation.
            if (!label.isEmpty())
                text += label + u' ';
        }
        text += plainDescription(item, FieldText);
        text += u'\n';
        if (notes) {
            // The comment gets a line of its own at its item's indentation, ahead of the
            // descendants.
            const QString comment = plainDescription(item, FieldComment);
            if (!comment.isEmpty()) {
                text += indent;
                text += comment;
                text += u'\n';
            }
        }
        recursiveCreateTextWithString(
            text, node->arrayForKey(QStringLiteral("descendants")), items, level + 1);
    }
}

bool DocumentExportText::exportTo(const QString& path, const Ref<Dictionary>& items,
    const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    // Clears the message of an earlier export, so that none is left after a success.
    setLastError({});
    const QString text = outlineText(items, outline, attributes);
    std::optional<QByteArray> data
        = encodeText(text, unsigned(controlState(kTextStringEncodingKey).toInt64()));
    if (!data) {
        setLastError(QStringLiteral("The chosen text encoding is not available."));
        return false;
    }
    QString error;
    if (!writeExportFileAtomically(path, *data, &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

} // namespace ziv
