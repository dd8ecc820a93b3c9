// The fixed-width text export: cells of a fixed number of character cells padded with blanks and
// followed by the separator, a header of titles and a rule, the outline column with indentation,
// label, wrapped text and comment, and wide characters taking two cells.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/FileExport/Text_Columns/DocumentExportTextColumn.h"
#include "Plugins_non_bundled/TextEncodings.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// A request with the outline column and one user column, both visible, of the given widths in points.
void setColumns(ExportRequest& request, double outlineWidth, double dueWidth)
{
    Ref<Dictionary> outline = Dictionary::create({{QStringLiteral("identifier"), ColumnOutline},
        {QStringLiteral("title"), Value(rich(QStringLiteral("Topic")))},
        {QStringLiteral("width"), outlineWidth}});
    Ref<Dictionary> due = Dictionary::create({{QStringLiteral("identifier"), QStringLiteral("column_due")},
        {QStringLiteral("title"), Value(rich(QStringLiteral("Due date")))},
        {QStringLiteral("width"), dueWidth}});
    request.attributes->setObject(
        Dictionary::create({{ColumnOutline, outline}, {QStringLiteral("column_due"), due}}),
        QStringLiteral("document.columns"));
    request.attributes->setObject(
        Array::create({Value(QString(ColumnOutline)), Value(QStringLiteral("column_due"))}),
        QStringLiteral("document.visible_columns"));
    request.attributes->setObject(Array::create({Value(outline), Value(due)}),
        QStringLiteral("_serialized dictionaries of all columns"));
}

void describeColumns(ExportRequest& request)
{
    request.items->forEach([](const QString&, const Value& value) {
        const Ref<Dictionary> item = value.toDictionary();
        const Value due
            = DocumentImportExportBase::objectForKey(KeyValue, QStringLiteral("column_due"), item);
        if (!due.isNil())
            DocumentImportExportBase::setObject(
                due, QStringLiteral("description"), QStringLiteral("column_due"), item);
    });
}

} // namespace

TEST(TextColumnExport, SplittingFillsEveryLineToTheWidth)
{
    TextCellMeasure measure(DocumentExportTextColumn::fixedPitchFontNames().value(0));
    struct Case {
        QString text;
        int width;
        QStringList lines;
    };
    const QString wide = QStringLiteral("\u65E5\u672C"); // two ideographs, two cells each
    const std::vector<Case> cases = {
        {QString(), 4, {}},
        {QStringLiteral("abc"), 5, {QStringLiteral("abc  ")}},
        {QStringLiteral("abcdef"), 4, {QStringLiteral("abcd"), QStringLiteral("ef  ")}},
        {QStringLiteral("abcd"), 4, {QStringLiteral("abcd")}},
        {QStringLiteral("a\tb"), 6, {QStringLiteral("a    b")}},
        {QStringLiteral("ab\n"), 3, {QStringLiteral("ab "), QStringLiteral("   ")}},
        {QStringLiteral("a\r\nb"), 2, {QStringLiteral("a "), QStringLiteral("  "), QStringLiteral("b ")}},
        {QStringLiteral("x") + wide, 4, {QStringLiteral("x\u65E5 "), QStringLiteral("\u672C  ")}},
        {QStringLiteral("ab") + wide, 3,
            {QStringLiteral("ab "), QStringLiteral("\u65E5 "), QStringLiteral("\u672C ")}},
        // A column too narrow for anything still shows every character, one to a line.
        {QStringLiteral("ab"), 0, {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.width));
        EXPECT_EQ(text_export_componentsSplittingStringInWidth(c.text, c.width, 4, measure), c.lines);
    }
    EXPECT_EQ(measure.cellsOfString(QStringLiteral("a") + wide), 5);
}

TEST(TextColumnExport, ColumnsHeaderIndentationLabelsAndComments)
{
    TestItem parent {QStringLiteral("Parent item text"), QStringLiteral("a note")};
    parent.columns = {{QStringLiteral("column_due"), QStringLiteral("today")}};
    parent.children = {TestItem {QStringLiteral("child")}};
    ExportRequest request({parent, TestItem {QString()}});
    setColumns(request, 70.0, 35.0); // 10 and 5 cells
    describeColumns(request);
    DocumentImportExportBase::setObject(Value(rich(QStringLiteral("1."))), KeyValue, FieldLabel,
        request.items->dictionaryForKey(QStringLiteral("2")));
    DocumentExportTextColumn exporter;
    exporter.parameterDidChange(kTextColumnSpacesPerLevelKey, 2);
    EXPECT_EQ(exporter.outlineText(request.items, request.outline, request.attributes),
        QStringLiteral("Topic     |Due d|\n"
                       "          |ate  |\n"
                       "----------|-----|\n"
                       "1.Parent i|today|\n"
                       "  tem text|     |\n"
                       "  a note  |     |\n"
                       "  child   |     |"));

    // Without header, labels and comments, with another separator and the widths set for text export.
    exporter.parameterDidChange(kTextColumnIncludesHeadersKey, false);
    exporter.parameterDidChange(kTextColumnIncludesLabelsKey, false);
    exporter.parameterDidChange(kTextColumnIncludesCommentsKey, false);
    exporter.parameterDidChange(kTextColumnSeparatorKey, QStringLiteral(""));
    exporter.parameterDidChange(kTextColumnSpecifyWidthKey, true);
    request.attributes->dictionaryForKey(QStringLiteral("document.columns"))
        ->dictionaryForKey(QStringLiteral("column_due"))
        ->setObject(Value(3), QStringLiteral("width for text export"));
    EXPECT_EQ(exporter.outlineText(request.items, request.outline, request.attributes),
        QStringLiteral("Parent ite"
                       "tod\n"
                       "m text    "
                       "ay \n"
                       "  child      "));
}

TEST(TextColumnExport, ChosenColumnsSingleColumnAndTheFile)
{
    QTemporaryDir dir;
    TestItem item {QStringLiteral("caf\u00e9 \u65E5")};
    item.columns = {{QStringLiteral("column_due"), QStringLiteral("soon")}};
    ExportRequest request({item});
    setColumns(request, 70.0, 35.0);
    describeColumns(request);
    // Only the user column is marked: it alone is exported, and one column writes no header.
    request.attributes->arrayForKey(QStringLiteral("_serialized dictionaries of all columns"))
        ->objectAtIndex(1)
        .toDictionary()
        ->setObject(Value(true), QStringLiteral("available for text export"));
    DocumentExportTextColumn exporter;
    exporter.parameterDidChange(kTextColumnSpecifyColumnsKey, true);
    EXPECT_EQ(
        exporter.outlineText(request.items, request.outline, request.attributes), QStringLiteral("soon |"));

    // The visible columns again; the file is in the chosen encoding, without a final line feed.
    exporter.parameterDidChange(kTextColumnSpecifyColumnsKey, false);
    exporter.parameterDidChange(kTextStringEncodingKey, int(kUTF8StringEncoding));
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    EXPECT_EQ(QString::fromUtf8(fileContents(path)),
        QStringLiteral(
            "Topic     |Due d|\n          |ate  |\n----------|-----|\ncaf\u00e9 \u65E5   |soon |"));
    EXPECT_FALSE(exporter.exportTo(
        dir.filePath(QStringLiteral("no/such/out.txt")), request.items, request.outline, request.attributes));
}

TEST(TextColumnExport, OptionsAndTheirDefaults)
{
    DocumentExportTextColumn exporter;
    const Ref<Dictionary> defaults = exporter.defaults();
    EXPECT_EQ(defaults->stringForKey(kTextColumnSeparatorKey), QStringLiteral("|"));
    EXPECT_EQ(defaults->integerForKey(kTextColumnSpacesForTabKey), 4);
    EXPECT_TRUE(defaults->boolForKey(kTextColumnIncludesHeadersKey));
    EXPECT_FALSE(defaults->boolForKey(kTextColumnSpecifyWidthKey));
    EXPECT_FALSE(defaults->stringForKey(kTextColumnFontKey).isEmpty());
    // A font this system lacks measures with the user's fixed-pitch font.
    exporter.parameterDidChange(kTextColumnFontKey, QStringLiteral("No Such Font Mono"));
    EXPECT_EQ(exporter.measuringFontName(), defaults->stringForKey(kTextColumnFontKey));
    // The separator and the font are stored as texts by "Save As Default".
    exporter.parameterDidChange(kTextColumnSeparatorKey, QStringLiteral(" : "));
    exporter.changeDefaults(1);
    EXPECT_EQ(exporter.defaults()->stringForKey(kTextColumnSeparatorKey), QStringLiteral(" : "));
    EXPECT_FALSE(exporter.isSaveAsDefaultEnabled());
    // 140 points are 20 cells; a width for text export wins only while its switch is on.
    const Ref<Dictionary> column = Dictionary::create(
        {{QStringLiteral("width"), 140.0}, {QStringLiteral("width for text export"), 30}});
    EXPECT_EQ(exporter.widthForField(ColumnOutline, column, 7.0), 20);
    exporter.parameterDidChange(kTextColumnSpecifyWidthKey, true);
    EXPECT_EQ(exporter.widthForField(ColumnOutline, column, 7.0), 30);
}
