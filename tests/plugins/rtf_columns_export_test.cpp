// The RTF export in columns: a table row per item and a cell per chosen column, the header row,
// widths and backgrounds of the cells, the columns chosen, and the table read back from the file.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/RTF_Columns/DocumentExportRtfColumns.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/ParagraphStyle.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Serves both as the identifier of the column and as the name of the field in each item.
const QString kDue = QStringLiteral("column_due");

// Root hidden; "A" with the child "A1", then "B" with a page break. Ids: 2 A, 3 A1, 4 B.
ExportRequest columnsRequest()
{
    // The braces follow the order of TestItem: text, note, checked, expanded, columns, children.
    // An empty pair of braces for the note makes a null string, so neither item has one.
    ExportRequest request({{QStringLiteral("A"), {}, false, false, {{kDue, QStringLiteral("mon")}}, {{QStringLiteral("A1")}}},
                              {QStringLiteral("B"), {}, false, false, {{kDue, QStringLiteral("tue")}}}},
        {{ColumnOutline, QStringLiteral("Topic")}, {kDue, QStringLiteral("Due")}});
    // The order of this array is the order of the cells in a row.
    request.attributes->setObject(Array::create({Value(ColumnOutline), Value(kDue)}), QStringLiteral("document.visible_columns"));
    const Ref<Dictionary> columns = request.attributes->dictionaryForKey(QStringLiteral("document.columns"));
    // Each column has a normal width and one for export: 200 and 150 for the outline, 80 and 0 for
    // the due date. The 0 is there to test the fallback to 80.
    columns->dictionaryForKey(ColumnOutline)->setObject(Value(200.0), QStringLiteral("width"));
    columns->dictionaryForKey(ColumnOutline)->setObject(Value(150.0), QStringLiteral("width for rtf export"));
    columns->dictionaryForKey(kDue)->setObject(Value(80.0), QStringLiteral("width"));
    columns->dictionaryForKey(kDue)->setObject(Value(0.0), QStringLiteral("width for rtf export"));
    // Item 3 gets no due date, so its cell must come out empty. The date of item 4 ends in a
    // newline that must not reach the table, where it would count as one more paragraph. The white
    // background belongs to the cell of item 2 alone.
    auto set = [&](int id, const QString& field, const QString& key, const Value& value) {
        DocumentImportExportBase::setObject(value, key, field, request.items->dictionaryForKey(QString::number(id)));
    };
    set(2, kDue, QStringLiteral("description"), Value(rich(QStringLiteral("mon"))));
    set(4, kDue, QStringLiteral("description"), Value(rich(QStringLiteral("tue\n"))));
    set(4, FieldItem, KeyPageBreak, true);
    set(2, kDue, QStringLiteral("field background color"), Value(Color::whiteColor()));
    return request;
}

// What the tests compare of one table cell. The generated equality compares the widths exactly,
// which works because they are passed through as whole numbers and not computed.
struct Cell {
    QString text;
    int row, column;
    double width;
    bool white;
    bool operator==(const Cell&) const = default;
};

// In this text a table is a run of paragraphs, one per cell, each with a table block in its
// paragraph style. The text is split at newlines and the position of each cell is read from that
// block.
std::vector<Cell> cellsOf(const AttributedString& text)
{
    std::vector<Cell> cells;
    const QString& s = text.string();
    qsizetype start = 0;
    while (start < s.size()) {
        // The last paragraph may lack a newline; it then ends with the text.
        const qsizetype end = s.indexOf(u'\n', start) < 0 ? s.size() : s.indexOf(u'\n', start);
        // The style is read at the first character of the paragraph. For an empty cell that is its
        // newline, so the index is still inside the text.
        const Ref<ParagraphStyle> style = text.attributeAtIndex(ParagraphStyleAttributeName, start).as<ParagraphStyle>();
        const TextTableBlock* block = style && !style->textBlocks().empty()
            ? dynamic_cast<const TextTableBlock*>(style->textBlocks().front().get())
            : nullptr;
        if (block) {
            // A cell without a background has no colour object and counts as not white.
            const Ref<Color> background = block->backgroundColor();
            cells.push_back({s.mid(start, end - start), block->startingRow(), block->startingColumn(),
                block->valueForDimension(TextBlock::Dimension::Width).value, background && background->isEqual(*Color::whiteColor())});
        } else {
            // A paragraph outside the table gets row and column -1, so a stray line shows up in
            // the comparison instead of being skipped.
            cells.push_back({s.mid(start, end - start), -1, -1, 0, false});
        }
        // Steps over the newline. After a final newline start equals the size, so no extra empty
        // cell is added.
        start = end + 1;
    }
    return cells;
}

} // namespace

// Checks the whole table at once, then the two options that change its widths and its first row.
TEST(RtfColumnsExport, ItemsBecomeRowsUnderAHeaderRowInOutlineOrder)
{
    ExportRequest request = columnsRequest();
    DocumentExportRtfColumns exporter;
    const Ref<AttributedString> text = exporter.outlineText(request.items, request.outline, request.attributes);
    // Row 0 is the header and the items follow as rows 1 to 3. The child A1 gets a row of its own
    // with an empty due cell, and the page break of B becomes a form feed in front of its text in
    // the first cell only.
    const std::vector<Cell> expected = {{QStringLiteral("Topic"), 0, 0, 200, false}, {QStringLiteral("Due"), 0, 1, 80, false},
        {QStringLiteral("A"), 1, 0, 200, false}, {QStringLiteral("mon"), 1, 1, 80, true}, {QStringLiteral("A1"), 2, 0, 200, false},
        {QString(), 2, 1, 80, false}, {QStringLiteral("\fB"), 3, 0, 200, false}, {QStringLiteral("tue"), 3, 1, 80, false}};
    EXPECT_EQ(cellsOf(*text), expected);
    EXPECT_TRUE(text->string().endsWith(u'\n')) << "the last newline stays";

    // Export widths for the data rows only; a width for export of 0 means the column's width.
    exporter.parameterDidChange(kRtfColumnsUseColumnWidthsKey, true);
    const std::vector<Cell> widths = cellsOf(*exporter.outlineText(request.items, request.outline, request.attributes));
    // Cells 0 and 1 are the header, 2 and 3 the row of A. The header keeps 200, A takes the export
    // width of 150, and the due cell falls back to 80.
    EXPECT_EQ(widths[0].width, 200);
    EXPECT_EQ(widths[2].width, 150);
    EXPECT_EQ(widths[3].width, 80);

    // Without the header the first item moves up to row 0. The export widths are still switched on
    // from above, hence 150.
    exporter.parameterDidChange(kRtfColumnsIncludesHeaderKey, false);
    EXPECT_EQ(cellsOf(*exporter.outlineText(request.items, request.outline, request.attributes)).front(),
        (Cell {QStringLiteral("A"), 0, 0, 150, false}));
}

// With this option on, the columns marked for export replace the visible ones. The request is
// changed step by step, from no mark to one mark to no column lists at all.
TEST(RtfColumnsExport, TheColumnsChosenAndASingleColumnWithoutHeader)
{
    ExportRequest request = columnsRequest();
    DocumentExportRtfColumns exporter;
    exporter.parameterDidChange(kRtfColumnsExportColumnsKey, true);
    // Filled by the exporter with the columns it used, so the choice can be checked apart from the
    // text.
    Ref<Array> chosen;
    exporter.outlineText(request.items, request.outline, request.attributes, &chosen);
    EXPECT_EQ(chosen->count(), 2) << "none marked: the visible columns";

    // Marks the due date alone, which leaves the outline column out although it is visible.
    request.attributes->dictionaryForKey(QStringLiteral("document.columns"))
        ->dictionaryForKey(kDue)
        ->setObject(Value(true), QStringLiteral("available for rtf export"));
    const Ref<AttributedString> text = exporter.outlineText(request.items, request.outline, request.attributes, &chosen);
    ASSERT_EQ(chosen->count(), 1);
    const std::vector<Cell> cells = cellsOf(*text);
    // Three items in one column make three cells, the empty one of A1 included.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0], (Cell {QStringLiteral("mon"), 0, 0, 80, true})) << "one column: no header row";

    // The mark set above is still in place, yet no column is found: columns are picked from these
    // two lists, not from the dictionary by identifier. What remains is the form feed of item B.
    request.attributes->removeObjectForKey(QStringLiteral("document.visible_columns"));
    request.attributes->removeObjectForKey(QStringLiteral("_serialized dictionaries of all columns"));
    EXPECT_EQ(exporter.outlineText(request.items, request.outline, request.attributes)->string(), QStringLiteral("\f"))
        << "no column: only the page break";
}

// Unlike the plain RTF export, this one starts as a single file, and its package switch is kept
// for as long as the exporter lives without being part of the stored options.
TEST(RtfColumnsExport, TheRtfdSwitchIsTheViewsAloneAndLeavesThePanelAlone)
{
    DocumentExportRtfColumns exporter;
    EXPECT_EQ(exporter.extension(), QStringLiteral("rtf"));
    // Records the file type asked for, so an empty string means that the panel was not told
    // anything.
    struct Panel : ExportSavePanel {
        void setRequiredFileType(const QString& extension) override { required = extension; }
        QString required;
    } panel;
    exporter.setSavePanel(&panel);
    exporter.parameterDidChange(kRtfColumnsSaveAsRtfdControl, true);
    EXPECT_EQ(exporter.extension(), QStringLiteral("rtfd"));
    EXPECT_TRUE(panel.required.isEmpty());
    // Saving as default stores the other options, such as the header one, but has to pass over the
    // switch.
    exporter.changeDefaults(1);
    EXPECT_FALSE(exporter.defaults()->containsKey(kRtfColumnsSaveAsRtfdControl)) << "never stored";
    EXPECT_TRUE(exporter.defaults()->containsKey(kRtfColumnsIncludesHeaderKey));
    // Reloading the defaults resets the ordinary options. The switch has no stored value to go
    // back to, so it stays on.
    exporter.synchronizeToDefaults();
    EXPECT_EQ(exporter.extension(), QStringLiteral("rtfd")) << "nor restored";
}

// Looks at the written file twice: first at the raw control words, then at the text that the
// reader makes of it.
TEST(RtfColumnsExport, TheFileHoldsTheTableRowByRow)
{
    ExportRequest request = columnsRequest();
    DocumentExportRtfColumns exporter;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.rtf"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    const QByteArray rtf = fileContents(path);
    // One header row and three items. The control word that starts a row, \trowd, does not match,
    // because a t follows its backslash.
    EXPECT_EQ(rtf.count("\\row"), 4);
    // The search for \cell also finds every \cellx, the word that sets a cell's right edge, so
    // those are added on the other side. The 8 are four rows of two cells.
    EXPECT_EQ(rtf.count("\\cell"), 8 + rtf.count("\\cellx"));
    const Ref<AttributedString> back = attributedStringWithRTF(rtf);
    ASSERT_TRUE(back);
    // Only text, row and column are compared after reading back; widths and backgrounds are left
    // out.
    std::vector<std::tuple<QString, int, int>> read;
    for (const Cell& cell : cellsOf(*back))
        read.emplace_back(cell.text, cell.row, cell.column);
    const std::vector<std::tuple<QString, int, int>> expected = {{QStringLiteral("Topic"), 0, 0}, {QStringLiteral("Due"), 0, 1},
        {QStringLiteral("A"), 1, 0}, {QStringLiteral("mon"), 1, 1}, {QStringLiteral("A1"), 2, 0}, {QString(), 2, 1},
        {QStringLiteral("\fB"), 3, 0}, {QStringLiteral("tue"), 3, 1}};
    EXPECT_EQ(read, expected);
}
