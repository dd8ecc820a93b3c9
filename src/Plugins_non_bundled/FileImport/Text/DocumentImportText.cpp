/*
 * Turns plain text into items and an outline in two passes. The first pass cuts the text into
 * records, each with a level, a type and a string; the second makes items of them and attaches
 * comment blocks to the item before. While items are made, "lower" and "child" links tie each one
 * to its previous sibling or its parent, and recursiveCreateOutline builds the outline from these
 * links. importFrom reads the bytes, importFromData decodes them and importFromText does the rest;
 * a null result stands for failure at each stage.
 */
#include "Plugins_non_bundled/FileImport/Text/DocumentImportText.h"

#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/TextEncodings.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "toolbox/AdvancedLog.h"

#include <QDateTime>

#include <array>

namespace ziv {

namespace {

const QString kTextImportClassName = QStringLiteral("DocumentImportText");

std::vector<PluginOptionControl> textImportControls()
{
    std::vector<PluginOptionControl> controls {textEncodingControl()};
    for (PluginOptionControl& control : textIndentationControls(kTextImportIndentKey,
             QStringLiteral("Indentation gives the level"), QStringLiteral("Indented with")))
        controls.push_back(std::move(control));
    controls.push_back(applyStylesheetControl());
    return controls;
}

// One future item or comment. For a block, the string spans several lines and keeps their line
// breaks.
struct LineRecord {
    int level = 0;
    int type = 0; // 0 a plain line, 1 an item block, 2 a comment block
    QString string;
};

// Both characters of a CR LF pair count as breaks here; the caller joins the pair into one line
// end.
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

// Type 0 makes importFromText count tabs, so the default of 4 spaces has an effect only once the
// type is set to 1.
DocumentImportText::DocumentImportText()
    : DocumentPluginWithOptions(kTextImportClassName,
        Dictionary::create({{kTextStringEncodingKey, Value(int(defaultCStringEncoding()))},
            {kTextImportIndentKey, true}, {kTextTypeOfPrecedingStringKey, 0}, {kTextNumberOfSpacesKey, 4},
            {kImportApplyStylesheetKey, true}}),
        textImportControls())
{
}

QString DocumentImportText::displayName() const
{
    return localizedDisplayName(kTextImportClassName, QStringLiteral("Text"));
}

bool DocumentImportText::needsApplyDefaultStylesheet() const
{
    return controlState(kImportApplyStylesheetKey).toBool();
}

Ref<Dictionary> DocumentImportText::importFrom(const QString& path)
{
    const std::optional<QByteArray> data = readFileToImport(path);
    return data ? importFromData(*data) : nullptr;
}

// Clears the error of an earlier run first, so that after a failure the last error belongs to this
// data. Undecodable and empty data get different messages.
Ref<Dictionary> DocumentImportText::importFromData(const QByteArray& data)
{
    setLastError({});
    const std::optional<QString> text
        = decodeText(data, unsigned(controlState(kTextStringEncodingKey).toInt64()));
    if (!text) {
        ADVANCED_LOG("DocumentImportText: failed to read file.");
        setLastError(QStringLiteral("The file is not text in the chosen encoding."));
        return nullptr;
    }
    if (text->isEmpty()) {
        ADVANCED_LOG("DocumentImportText: read empty text.");
        setLastError(QStringLiteral("The file is empty."));
        return nullptr;
    }
    return importFromText(*text);
}

Ref<Dictionary> DocumentImportText::importFromText(const QString& text)
{
    // Stays null when the indentation option is off. Then no character counts as indentation: tabs
    // and spaces remain in the item's text and every line has level 0.
    QChar indentCharacter;
    int perLevel = 1;
    if (controlState(kTextImportIndentKey).toBool()) {
        if (controlState(kTextTypeOfPrecedingStringKey).toInt() == 1) {
            indentCharacter = u' ';
            // A level needs at least one space.
            perLevel = std::max(1, controlState(kTextNumberOfSpacesKey).toInt());
        } else {
            indentCharacter = u'\t';
        }
    }

    // Lines to records.
    std::vector<LineRecord> records;
    // The block being gathered. It holds positions in the text instead of a copy, so a further
    // line merely moves the end.
    struct Block {
        bool open = false;
        int level = 0;
        int type = 0;
        qsizetype start = 0; // just after the block's first prefix
        qsizetype end = 0; // the end of its last line, without the line break
    } block;
    // Copies the block in one piece, so the line breaks and the indentation of its continuing
    // lines are kept. Does nothing when no block is open, which lets it be called before every new
    // block and once more at the end.
    auto closeBlock = [&records, &block, &text] {
        if (block.open)
            records.push_back({block.level, block.type, text.mid(block.start, block.end - block.start)});
        block.open = false;
    };
    const qsizetype length = text.size();
    qsizetype lineStart = 0;
    // An empty line still yields a record, but a line break at the very end does not start another
    // line: "a\n\nb\n" gives "a", "" and "b".
    while (lineStart < length) {
        qsizetype contentEnd = lineStart;
        while (contentEnd < length && !isLineBreak(text.at(contentEnd)))
            ++contentEnd;
        qsizetype lineEnd = contentEnd;
        // Steps over the line break, taking CR LF as one; otherwise each such pair would add an
        // empty line.
        if (lineEnd < length)
            lineEnd += (text.at(lineEnd) == u'\r' && lineEnd + 1 < length && text.at(lineEnd + 1) == u'\n')
                ? 2
                : 1;

        // Indent characters and control characters may be mixed in the prefix. The last control
        // character decides the type, and the first other character ends the prefix.
        int indents = 0;
        QChar control;
        qsizetype position = lineStart;
        for (; position < contentEnd; ++position) {
            const QChar c = text.at(position);
            if (!indentCharacter.isNull() && c == indentCharacter)
                ++indents;
            else if (c == QChar(1) || c == QChar(2))
                control = c;
            else
                break;
        }
        // Left-over spaces are dropped: at 4 per level, 6 spaces give level 1 and all 6 are cut
        // from the text. The upper limit keeps the level a valid index into lastAtLevel.
        const int level = std::min(indents / perLevel, kMaximumLevel);
        if (control.isNull()) {
            // Inside an open block a line without control character only extends it; the level of
            // that line is ignored.
            if (block.open)
                block.end = contentEnd;
            else
                records.push_back({level, 0, text.mid(position, contentEnd - position)});
        } else {
            // The previous block must become a record before its positions are overwritten.
            closeBlock();
            block = {true, level, control == QChar(1) ? 1 : 2, position, contentEnd};
        }
        lineStart = lineEnd;
    }
    // A block that runs to the end of the text has no following line to close it.
    closeBlock();

    // Records to items.
    const Ref<Dictionary> textAttributes = importDefaultTextAttributes();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Ref<Dictionary> items = Dictionary::create();
    // Holds, for each level, the last item on the current branch, which is where a new item can be
    // attached. A null slot means that the branch has no item at that level.
    std::vector<Ref<Dictionary>> lastAtLevel(size_t(kMaximumLevel) + 1);
    Ref<Dictionary> first;
    Ref<Dictionary> lastItem;
    // Every linked record, so that the chains are cut before they are freed: freeing a chain of
    // "lower" links one by one would nest as deep as the file is long.
    std::vector<Ref<Dictionary>> linkedRecords;
    int deepest = -1; // the deepest slot in use
    for (size_t i = 0; i < records.size(); ++i) {
        const LineRecord& record = records[i];
        // A comment makes no item but still uses up its record number, so item IDs can have gaps:
        // item, comment, item gives 0 and 2. A comment before the first item has nothing to belong
        // to and is dropped.
        if (record.type == 2) {
            if (lastItem) {
                setObject(Value(AttributedString::create(record.string, textAttributes)), KeyValue,
                    FieldComment, lastItem);
                setObject(textAttributes, QStringLiteral("QUR_old_text_attributes"), FieldComment, lastItem);
            }
            continue;
        }
        if (record.type != 0 && record.type != 1)
            continue;
        Ref<Dictionary> item = Dictionary::create();
        setObject(Value::date(now), KeyValue, ColumnCreationDate, item);
        setObject(Value::date(now), KeyValue, ColumnModificationDate, item);
        setObject(Value(true), QStringLiteral("expand"), FieldItem, item);
        setObject(Value::unsignedInteger(i), KeyUniqueId, FieldItem, item);
        setObject(Value(AttributedString::create(record.string, textAttributes)), KeyValue, FieldText, item);
        setObject(textAttributes, QStringLiteral("QUR_old_text_attributes"), FieldText, item);
        items->setObject(item, QString::number(i));
        lastItem = item;

        // The link record carries the same number as the item's key in items, which connects the
        // outline to the item.
        Ref<Dictionary> linked = Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(i)}});
        linkedRecords.push_back(linked);
        int level = record.level;
        // With an item already at this level the new one becomes its next sibling. Otherwise the
        // nearest filled slot above becomes the parent, and the item takes the level just below
        // it: a line of level 3 right after one of level 0 becomes its child at level 1. The first
        // item has no parent to find and goes to level 0 whatever its indentation.
        if (lastAtLevel[size_t(level)]) {
            lastAtLevel[size_t(level)]->setObject(linked, QStringLiteral("lower"));
        } else if (level > 0) {
            int parent = std::min(level - 1, deepest);
            while (parent >= 0 && !lastAtLevel[size_t(parent)])
                --parent;
            // The lastAtLevel between the parent and this level are empty, so the parent has no
            // child yet.
            if (parent >= 0) {
                lastAtLevel[size_t(parent)]->setObject(linked, QStringLiteral("child"));
                level = parent + 1;
            } else {
                level = 0;
            }
        }
        lastAtLevel[size_t(level)] = linked;
        // Ends the deeper branches. For the levels 0, 1, 0, 1 this makes the fourth item a child
        // of the third; with slot 1 still filled it would become a sibling of the second.
        for (int deeper = level + 1; deeper <= deepest; ++deeper)
            lastAtLevel[size_t(deeper)] = nullptr;
        deepest = level;
        if (!first)
            first = linked;
    }
    // Reached when the records hold comments alone, or when importFromText is given an empty text.
    if (!first) {
        for (const Ref<Dictionary>& record : linkedRecords)
            record->removeAllObjects();
        setLastError(QStringLiteral("The file holds no line to import."));
        return nullptr;
    }
    Ref<Array> outline = Array::create();
    // Needs the "lower" and "child" links intact, so the records are emptied only afterwards.
    recursiveCreateOutline(outline, first);
    for (const Ref<Dictionary>& record : linkedRecords)
        record->removeAllObjects();
    return importResultOfItems(items, outline);
}

} // namespace ziv
