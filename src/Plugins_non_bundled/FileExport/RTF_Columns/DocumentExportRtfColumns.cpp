/*
 * Writes the outline as a single text table, one row per item and one cell per chosen column, to
 * an RTF file or an RTFD package. The columns are chosen first, an optional header takes row 0,
 * and a depth-first walk then adds the items' rows. A cell is ordinary text whose paragraph styles
 * carry a table block naming its row and column, so the cells are simply appended one after
 * another. Layout, outline cell and file writing come from the functions shared with the plain RTF
 * export.
 */
#include "Plugins_non_bundled/FileExport/RTF_Columns/DocumentExportRtfColumns.h"

#include "Plugins_non_bundled/FileExport/RTF/DocumentExportRtf.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/ParagraphStyle.h"

#include <cmath>

namespace ziv {

namespace {

const QString kRtfColumnsExportClassName = QStringLiteral("DocumentExportRtfColumns");

std::vector<PluginOptionControl> rtfColumnsExportControls()
{
    auto option = [](const QString& key, const QString& title) {
        PluginOptionControl control;
        control.key = key;
        control.title = title;
        return control;
    };
    PluginOptionControl rtfd = option(kRtfColumnsSaveAsRtfdControl, QStringLiteral("Save as RTFD"));
    // Unlike the other five options, this one is marked as not stored and has no entry in the
    // constructor's defaults.
    rtfd.stored = false;
    return {rtfd, option(kRtfColumnsIncludesLabelsKey, QStringLiteral("Include labels")),
        option(kRtfColumnsIncludesCommentsKey, QStringLiteral("Include comments")),
        option(kRtfColumnsIncludesHeaderKey, QStringLiteral("Include column headers")),
        option(kRtfColumnsUseColumnWidthsKey, QStringLiteral("Use the column widths for RTF export")),
        option(kRtfColumnsExportColumnsKey, QStringLiteral("Export the columns marked for RTF export"))};
}

// A copy of an attributed text, or of a plain one; empty for anything else.
Ref<AttributedString> mutableTextOf(const Value& value)
{
    // A copy, because the cell gets a newline and new paragraph styles that must not reach the
    // document's own value.
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->mutableCopy();
    if (value.isString())
        return AttributedString::create(value.toString());
    return AttributedString::create();
}

} // namespace

DocumentExportRtfColumns::DocumentExportRtfColumns()
    : DocumentPluginWithOptions(kRtfColumnsExportClassName,
        Dictionary::create({{kRtfColumnsIncludesLabelsKey, true}, {kRtfColumnsIncludesCommentsKey, true},
            {kRtfColumnsIncludesHeaderKey, true}, {kRtfColumnsUseColumnWidthsKey, false},
            {kRtfColumnsExportColumnsKey, false}}),
        rtfColumnsExportControls())
{
}

QString DocumentExportRtfColumns::displayName() const
{
    return localizedDisplayName(kRtfColumnsExportClassName, QStringLiteral("RTF in Columns"));
}

QString DocumentExportRtfColumns::extension() const
{
    return controlState(kRtfColumnsSaveAsRtfdControl).toBool() ? QStringLiteral("rtfd") : QStringLiteral("rtf");
}

// Makes the text a table cell in place. The text may hold several paragraphs; all of them get the
// same block and so stay together in one cell.
void DocumentExportRtfColumns::tableCellAttributedStringWithString(AttributedString& text,
    const Ref<TextTable>& table, bool append, double width, const Ref<Color>& backgroundColor,
    const Ref<Color>& borderColor, int row, int column)
{
    // A cell must end its paragraph, or the next cell's text would run on in it. An empty cell
    // becomes a lone newline, which still gives the block a character to stand on.
    if (text.length() == 0 || text.string().back() != u'\n')
        text.appendAttributedString(*AttributedString::create(QStringLiteral("\n"),
            text.length() > 0 ? text.attributesAtIndex(text.length() - 1) : nullptr));
    Ref<TextTableBlock> block = TextTableBlock::create(table, row, 1, column, 1);
    // Only the size of the width counts: -120 and 120 both give a cell 120 wide.
    block->setValue(std::fabs(width), TextBlock::ValueType::Absolute, TextBlock::Dimension::Width);
    if (backgroundColor)
        block->setBackgroundColor(backgroundColor);
    if (borderColor)
        block->setBorderColor(borderColor);

    // The new styles are collected first and set after the enumeration, so the attribute runs do
    // not change while they are being walked.
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> styles;
    text.enumerateAttribute(ParagraphStyleAttributeName, {0, text.length()}, [&](const Value& value, Range range, bool*) {
        const Ref<ParagraphStyle> style = value.as<ParagraphStyle>();
        // Paragraph styles can be shared between texts, so each is copied before it is changed. A
        // run without a style starts from the default one.
        Ref<ParagraphStyle> copy = (style ? style : ParagraphStyle::defaultParagraphStyle())->mutableCopy();
        std::vector<Ref<TextBlock>> blocks = copy->textBlocks();
        // Append places the new block after those the paragraph already has, otherwise it goes
        // before them. Header cells use the first way, item cells the second.
        if (append)
            blocks.push_back(block);
        else
            blocks.insert(blocks.begin(), block);
        copy->setTextBlocks(std::move(blocks));
        styles.emplace_back(range, copy);
    });
    for (const auto& [range, style] : styles)
        text.addAttribute(ParagraphStyleAttributeName, Value(style), range);
}

// Prefers the columns marked for export when that option is on. If none is marked, it falls back
// to the visible columns, so the option alone does not lead to an empty table. Without attributes
// the result is empty, never null.
Ref<Array> DocumentExportRtfColumns::chooseColumns(const Ref<Dictionary>& attributes) const
{
    Ref<Array> chosen = Array::create();
    if (!attributes)
        return chosen;
    if (controlState(kRtfColumnsExportColumnsKey).toBool()) {
        if (const Ref<Array> all = attributes->arrayForKey(QStringLiteral("_serialized dictionaries of all columns")))
            for (const Value& entry : *all)
                if (const Ref<Dictionary> column = entry.toDictionary())
                    if (column->boolForKey(QStringLiteral("available for rtf export")))
                        chosen->addObject(column);
        if (!chosen->isEmpty())
            return chosen;
    }
    const Ref<Array> visible = attributes->arrayForKey(QStringLiteral("document.visible_columns"));
    const Ref<Dictionary> columns = attributes->dictionaryForKey(QStringLiteral("document.columns"));
    // The list of visible columns decides the order; an identifier without a description in the
    // columns dictionary is left out.
    if (visible && columns)
        for (const Value& identifier : *visible)
            if (const Ref<Dictionary> column = columns->dictionaryForKey(identifier.toString()))
                chosen->addObject(column);
    return chosen;
}

// The header cells all go to row 0, so the caller must start the items at row 1 after calling
// this.
void DocumentExportRtfColumns::createColumnHeaderWithString(
    AttributedString& output, const Ref<Array>& columns, const Ref<TextTable>& table) const
{
    for (qsizetype i = 0; i < columns->count(); ++i) {
        const Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
        Ref<AttributedString> cell = mutableTextOf(column->objectForKey(QStringLiteral("title")));
        tableCellAttributedStringWithString(
            *cell, table, true, column->doubleForKey(QStringLiteral("width")), nullptr, nullptr, 0, int(i));
        output.appendAttributedString(*cell);
    }
}

// The serial number is the table row of the next item and is passed by reference, so it runs on
// through all levels. With a header, an item A with a child B followed by C take rows 1, 2 and 3.
void DocumentExportRtfColumns::recursiveCreateTextWithString(AttributedString& output, const Ref<Array>& records,
    const Ref<Dictionary>& items, int level, const Ref<Array>& columns, int& serialNumber,
    const Ref<TextTable>& table, float xBias, float paperWidth) const
{
    if (!records)
        return;
    const bool labels = controlState(kRtfColumnsIncludesLabelsKey).toBool();
    const bool comments = controlState(kRtfColumnsIncludesCommentsKey).toBool();
    const bool exportWidths = controlState(kRtfColumnsUseColumnWidthsKey).toBool();
    for (const Value& record : *records) {
        const Ref<Dictionary> item = itemOfNode(record, items);
        if (!item)
            break;
        const qsizetype rowStart = output.length();
        for (qsizetype i = 0; i < columns->count(); ++i) {
            const Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
            double width = column->doubleForKey(QStringLiteral("width"));
            if (exportWidths) {
                const double forExport = column->doubleForKey(QStringLiteral("width for rtf export"));
                // An export width of 0 counts as not set: a width of 200 stays 200 with an export
                // width of 0 and becomes 150 with one of 150.
                if (forExport != 0)
                    width = forExport;
            }
            const QString identifier = column->objectForKey(QStringLiteral("identifier")).toString();
            Ref<AttributedString> cell;
            // Only the outline column shows the nesting, through the same indented paragraphs as
            // in the plain RTF export, with label and comment as options. The other columns use
            // their description value.
            if (identifier == ColumnOutline) {
                cell = AttributedString::create();
                rtf_appendItemParagraphs(*cell, item, labels, comments, xBias, paperWidth);
            } else {
                cell = mutableTextOf(objectForKey(QStringLiteral("description"), identifier, item));
            }
            const Ref<Color> background
                = objectForKey(QStringLiteral("field background color"), identifier, item).as<Color>();
            // The background belongs to the cell's block here, so it fills the cell and not just
            // the area behind the characters.
            tableCellAttributedStringWithString(*cell, table, false, width, background, nullptr, serialNumber, int(i));
            output.appendAttributedString(*cell);
        }
        if (objectForKey(KeyPageBreak, FieldItem, item).toBool()) {
            // Inside the row's first paragraph, so the row keeps its cell: a bare character
            // would make a paragraph of its own outside the table.
            const Ref<Dictionary> rowAttributes
                = rowStart < output.length() ? output.attributesAtIndex(rowStart) : nullptr;
            output.insertAttributedString(*AttributedString::create(QStringLiteral("\f"), rowAttributes), rowStart);
        }
        // Counted up before the descent, so that the first child gets a row of its own below its
        // parent.
        ++serialNumber;
        recursiveCreateTextWithString(output, record.toDictionary()->arrayForKey(NodeDescendants), items,
            level + 1, columns, serialNumber, table, xBias, paperWidth);
    }
}

// The columns used are also handed back through chosenColumns, which may be null.
Ref<AttributedString> DocumentExportRtfColumns::outlineText(const Ref<Dictionary>& items,
    const Ref<Array>& outline, const Ref<Dictionary>& attributes, Ref<Array>* chosenColumns) const
{
    const RtfExportLayout layout = rtf_exportLayout(items, outline, attributes);
    const Ref<Array> columns = chooseColumns(attributes);
    if (chosenColumns)
        *chosenColumns = columns;
    // One table object for the header and all items; blocks that refer to different tables would
    // not form one grid.
    Ref<TextTable> table = TextTable::create();
    table->setNumberOfColumns(int(columns->count()));
    Ref<AttributedString> output = AttributedString::create();
    int serialNumber = 0;
    // A single column gets no header even when the option is on. Without a header the items start
    // at row 0.
    if (controlState(kRtfColumnsIncludesHeaderKey).toBool() && columns->count() > 1) {
        createColumnHeaderWithString(*output, columns, table);
        ++serialNumber;
    }
    recursiveCreateTextWithString(*output, layout.start, items ? items : Dictionary::create(), 0, columns,
        serialNumber, table, layout.xBias, layout.paperWidth);
    // The final newline stays, as it closes the paragraph of the last cell.
    return output;
}

bool DocumentExportRtfColumns::exportTo(const QString& path, const Ref<Dictionary>& items,
    const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    setLastError({});
    const Ref<AttributedString> text = outlineText(items, outline, attributes);
    QString error;
    // The layout is worked out again from the same arguments as in outlineText, which returns only
    // the text; both calls need the same input for margins and indents to match.
    if (!rtf_writeExport(path, *text, rtf_exportLayout(items, outline, attributes).writerAttributes,
            controlState(kRtfColumnsSaveAsRtfdControl).toBool(), &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

} // namespace ziv
