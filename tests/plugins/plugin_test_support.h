// Fixtures of the format tests: an export request built from a small tree description, the same
// tree read back from an import result, and a temporary folder per test.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/qt_printers.h"

#include <functional>
#include <vector>

namespace ziv::test {

// One item of a test outline.
struct TestItem {
    // The plain text; ExportRequest wraps it in an attributed string before storing it.
    QString text;
    QString note; // none when null
    bool checked = false;
    bool expanded = false;
    // Each identifier doubles as the name of the item's field that holds the value. A vector keeps
    // the order in which describe prints them.
    std::vector<std::pair<QString, QString>> columns; // identifier, value
    std::vector<TestItem> children;
};

// Requests hold texts as attributed strings, so every text of a test goes through here.
inline Ref<AttributedString> rich(const QString& text)
{
    return AttributedString::create(text);
}

// An export request: items keyed by decimal id, outline nodes, attributes with the given
// columns {identifier, title}. The root item (id 1) holds the top items; its text is "Root".
struct ExportRequest {
    Ref<Dictionary> items = Dictionary::create();
    Ref<Array> outline = Array::create();
    Ref<Dictionary> attributes = Dictionary::create();
    // Starts at 1, so the reserved id 0 is never given out.
    std::uint64_t nextId = 1;

    // Stores the item, appends its node to the list and goes on with the children one level
    // deeper. The item's dictionary is returned.
    Ref<Dictionary> addItem(const TestItem& wanted, int level, const Ref<Array>& list)
    {
        // The id is taken before the children are visited, so ids run in outline order. For "A"
        // with the child "A1", then "B", the root is 1, A is 2, A1 is 3 and B is 4; tests address
        // items by these numbers.
        const std::uint64_t id = nextId++;
        Ref<Dictionary> item = Dictionary::create();
        // Takes the field before the key, the reverse of setObject, so that calls read from the
        // outside in.
        auto set = [&item](const QString& field, const QString& key, const Value& value) {
            DocumentImportExportBase::setObject(value, key, field, item);
        };
        set(FieldItem, KeyUniqueId, Value::unsignedInteger(id));
        set(FieldItem, QStringLiteral("expand"), wanted.expanded);
        // An unchecked item has no check entry at all, whereas the expansion state is written in
        // both cases.
        if (wanted.checked)
            set(FieldItem, KeyCheck, true);
        set(FieldText, KeyValue, Value(rich(wanted.text)));
        set(FieldText, QStringLiteral("description"), Value(rich(wanted.text)));
        // Null and empty differ here: QString() means no note, while an empty literal stores a
        // note with no text. Exporters can be tested with both.
        if (!wanted.note.isNull()) {
            set(FieldComment, KeyValue, Value(rich(wanted.note)));
            set(FieldComment, QStringLiteral("description"), Value(rich(wanted.note)));
        }
        set(ColumnLevel, KeyValue, level);
        // Only the value is written for a column. A test that needs its description has to set
        // that itself.
        for (const auto& [identifier, value] : wanted.columns)
            set(identifier, KeyValue, Value(rich(value)));
        items->setObject(item, QString::number(id));
        Ref<Dictionary> node = Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(id)}});
        // The node goes into the list before its descendants are known and is completed afterwards
        // through the same reference.
        list->addObject(node);
        // A leaf has no descendants key, the same shape that the importers' outline nodes have.
        if (!wanted.children.empty()) {
            Ref<Array> descendants = Array::create();
            for (const TestItem& child : wanted.children)
                addItem(child, level + 1, descendants);
            node->setObject(descendants, QStringLiteral("descendants"));
        }
        return item;
    }

    // Without columns neither of the two column attributes is set, so an exporter sees a document
    // that has no column information.
    ExportRequest(const std::vector<TestItem>& top, const std::vector<std::pair<QString, QString>>& columns = {},
        bool showRoot = false)
    {
        // The root is always built at level 0, so the top items are at level 1 whether or not the
        // root is shown.
        TestItem root;
        root.text = QStringLiteral("Root");
        root.children = top;
        addItem(root, 0, outline);
        attributes->setObject(showRoot, QStringLiteral("document.show_root_item"));
        if (!columns.empty()) {
            // The columns are needed in two forms, by identifier for lookup and as an array for
            // their order. The same column dictionary is put into both.
            Ref<Dictionary> linked = Dictionary::create();
            Ref<Array> serialized = Array::create();
            for (const auto& [identifier, title] : columns) {
                Ref<Dictionary> column = Dictionary::create({{QStringLiteral("identifier"), identifier},
                    {QStringLiteral("title"), Value(rich(title))}});
                linked->setObject(column, identifier);
                serialized->addObject(column);
            }
            attributes->setObject(linked, QStringLiteral("document.columns"));
            attributes->setObject(serialized, QStringLiteral("_serialized dictionaries of all columns"));
        }
    }
};

// The tree of an import result, as TestItems (the columns by identifier).
inline QString plain(const Value& value)
{
    // Importers may store a text as an attributed string or as a plain one; both come out as the
    // same string, without attributes.
    if (const auto text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

// Follows the nodes for the structure and looks up each item by its id for the content. The result
// can be compared with what was exported.
inline std::vector<TestItem> treeOf(const Ref<Dictionary>& result, const Ref<Array>& nodes)
{
    std::vector<TestItem> tree;
    // A node without descendants passes a null array, which ends the recursion.
    if (!nodes)
        return tree;
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const Ref<Dictionary> item = items->dictionaryForKey(QString::number(node->objectForKey(QStringLiteral("ID")).toUInt64()));
        TestItem wanted;
        // A node whose item does not exist becomes a visible placeholder, so the comparison fails
        // with a readable text and no null item is used. Its descendants are not followed.
        if (!item) {
            wanted.text = QStringLiteral("<missing>");
            tree.push_back(wanted);
            continue;
        }
        auto get = [&item](const QString& field, const QString& key) {
            return DocumentImportExportBase::objectForKey(key, field, item);
        };
        wanted.text = plain(get(FieldText, KeyValue));
        const Value note = get(FieldComment, KeyValue);
        // A nil note becomes a null string, which keeps "no note" apart from an empty one, just as
        // in the request.
        wanted.note = note.isNil() ? QString() : plain(note);
        wanted.checked = get(FieldItem, KeyCheck).toBool();
        wanted.expanded = get(FieldItem, QStringLiteral("expand")).toBool();
        // Columns are recognised by the prefix of their field name and come in the order in which
        // the dictionary visits its fields, not in the order of the document's columns.
        item->forEach([&wanted](const QString& field, const Value& value) {
            if (field.startsWith(QStringLiteral("column_")) && value.toDictionary())
                wanted.columns.emplace_back(field, plain(value.toDictionary()->objectForKey(KeyValue)));
        });
        wanted.children = treeOf(result, node->arrayForKey(QStringLiteral("descendants")));
        tree.push_back(wanted);
    }
    return tree;
}

// A failed import gives an empty tree, so a comparison fails without a crash.
inline std::vector<TestItem> treeOf(const Ref<Dictionary>& result)
{
    return result ? treeOf(result, result->arrayForKey(QStringLiteral("outline"))) : std::vector<TestItem>();
}

// A readable form of a tree for comparisons: one line per item.
inline QString describe(const std::vector<TestItem>& tree, bool withExpansion = true, int level = 0)
{
    // Each level indents by two spaces. "one" with the child "one.a" gives "[one]", a newline, "
    // [one.a]" and another newline.
    QString out;
    for (const TestItem& item : tree) {
        out += QString(level * 2, u' ') + QStringLiteral("[") + item.text + QStringLiteral("]");
        if (!item.note.isNull())
            out += QStringLiteral(" note[") + item.note + QStringLiteral("]");
        if (item.checked)
            out += QStringLiteral(" checked");
        // Formats that do not carry the expansion state are compared with this switched off.
        if (withExpansion && item.expanded)
            out += QStringLiteral(" expanded");
        // The two-argument form of arg replaces both places in one pass, so a percent sign in the
        // identifier is not taken for a placeholder.
        for (const auto& [identifier, value] : item.columns)
            out += QStringLiteral(" %1=[%2]").arg(identifier, value);
        out += u'\n';
        out += describe(item.children, withExpansion, level + 1);
    }
    return out;
}

// A file that cannot be opened reads as empty, so a test that depends on the difference must check
// that the file exists.
inline QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& data)
{
    const QString path = folder.filePath(name);
    // The file is closed when it goes out of scope on return, so the data is on disk before the
    // caller hands the path to an importer.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
    return path;
}

// An item of a test tree with its children and note.
inline TestItem item(const QString& text, std::vector<TestItem> children = {}, const QString& note = QString())
{
    // Checked, expanded and the columns keep their defaults; a test that needs them fills in a
    // TestItem directly.
    TestItem made;
    made.text = text;
    made.note = note;
    made.children = std::move(children);
    return made;
}

} // namespace ziv::test
