// Panes 5 and 6: per column of the front document, whether the text and the RTF column exports
// take it and how wide they make it. The settings live in the column dictionaries, where the
// exporters read them; editing them is not an edit of the outline (no undo, no unsaved mark).
#include "panes/InformationPalette.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "panes/PaneShared.h"

#include <QCheckBox>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace ziv {

// Fills the two export tables with one row per column and writes edited cells back to the column's
// dictionary. The row list _serializedFieldNames ties it together: a row number is an index into
// it, so the list is replaced first and the table reloaded after. Both tables, and the statistics
// table too, share this one list. Reading and writing pick the keys by table, so text and RTF
// settings of a column stay separate.
Value statisticsCellValue(DocumentWindow* document, const QStringList& fields, const QString& column, int row);

namespace {

// The pair of column dictionary keys that belongs to one export format.
struct ExportKeys {
    QString available;
    QString width;
};

// What a typed width reads as: its leading number, 0 when it has none.
double leadingNumber(const Value& value)
{
    // A value that is not text needs no parsing.
    if (!value.isString())
        return value.toDouble();
    const QString text = value.toString().trimmed();
    qsizetype end = 0;
    // Takes digits and points, and a sign only in first place. "12.5 cm" is cut to "12.5", while
    // "cm" leaves an empty string.
    while (end < text.size()
        && (text.at(end).isDigit() || text.at(end) == QLatin1Char('.')
            || ((text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')) && end == 0)))
        ++end;
    bool ok = false;
    const double number = text.left(end).toDouble(&ok);
    // The cut text may still be no number, as with "1.2.3", and then reads as 0.
    return ok && std::isfinite(number) ? number : 0.0;
}

} // namespace

// Gives column identifiers in the order the column manager lists them. The outline column stays a
// single entry here, unlike in serializedFieldNamesForDocument, because an export width belongs to
// the whole column.
QStringList InformationPalette::serializedColumnNamesForDocument(DocumentWindow* document, bool all) const
{
    if (!document)
        return {};
    Columns& columns = document->documentController().columnManager();
    if (!all)
        return columns.visibleColumnsIdentifiers();
    QStringList identifiers;
    const Ref<Array> dictionaries = columns.serializedDictionariesOfAllColumns();
    // A null array ends the loop at once, and entries that are not dictionaries are skipped.
    for (qsizetype i = 0; dictionaries && i < dictionaries->count(); ++i)
        if (const Ref<Dictionary> column = dictionaries->objectAtIndex(i).toDictionary())
            identifiers.append(column->stringForKey(QStringLiteral("identifier")));
    return identifiers;
}

void InformationPalette::updateExportPane(DocumentWindow* document, bool rebuild)
{
    // Any pane other than the text export is treated as the RTF one, so this should run only while
    // one of the two is showing.
    const bool text = isPaneShowing(TextExport);
    QTableWidget* table = text ? TBLV_text_export : TBLV_rtf_export;
    QCheckBox* showAll = text ? SWTCH_text_export_show_all : SWTCH_rtf_export_show_all;
    if (!rebuild) {
        // An outline change: a typed width is committed before the table is read again.
        endEditingFor(table);
        // The row list is left as it is here; just the cells are read again.
        if (document->documentController().itemAtCursor())
            reloadTable(table);
        return;
    }
    // Undoes the disabling in resetExportPanes once there is a document again.
    showAll->setEnabled(true);
    _serializedFieldNames = serializedColumnNamesForDocument(document, showAll->isChecked());
    reloadTable(table);
}

void InformationPalette::resetExportPanes()
{
    SWTCH_text_export_show_all->setEnabled(false);
    SWTCH_rtf_export_show_all->setEnabled(false);
    // Edits end while the row list still stands. After the clear, no row number would lead to a
    // column.
    endEditsInExportTables();
    _serializedFieldNames.clear();
    reloadTable(TBLV_text_export);
    reloadTable(TBLV_rtf_export);
}

Value InformationPalette::tableViewObjectValue(QTableWidget* table, const QString& column, int row) const
{
    DocumentWindow* document = currentDocument();
    // This table has its own cell logic, which also copes with a null document.
    if (table == TBLV_item_fields_statistics)
        return statisticsCellValue(document, _serializedFieldNames, column, row);
    if (!document || row < 0 || row >= _serializedFieldNames.size())
        return Value();
    const QString& identifier = _serializedFieldNames.at(row);
    Columns& columns = document->documentController().columnManager();
    const Ref<Dictionary> dictionary = columns.columnsDictionary()->dictionaryForKey(identifier);
    // Every table but the text one uses the RTF keys. tableViewSetObjectValue makes the same
    // choice and must stay in step.
    const ExportKeys keys = table == TBLV_text_export
        ? ExportKeys {QStringLiteral("available for text export"), QStringLiteral("width for text export")}
        : ExportKeys {QStringLiteral("available for rtf export"), QStringLiteral("width for rtf export")};
    if (column == QLatin1String("available"))
        return dictionary ? dictionary->objectForKey(keys.available) : Value();
    // The outline column takes its title from the string table, the others from the column
    // manager.
    if (column == QLatin1String("field"))
        return Value(identifier == ColumnOutline ? localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Outline"))
                                                 : columns.titleForField(identifier));
    if (column == QLatin1String("width"))
        return dictionary ? dictionary->objectForKey(keys.width) : Value();
    return Value();
}

void InformationPalette::tableViewSetObjectValue(
    QTableWidget* table, const Value& value, const QString& column, int row)
{
    DocumentWindow* document = currentDocument();
    // Statistics cells are computed, so edits to them are ignored, as are rows outside the list.
    if (!document || table == TBLV_item_fields_statistics || row < 0 || row >= _serializedFieldNames.size())
        return;
    const Ref<Dictionary> dictionary
        = document->documentController().columnManager().columnsDictionary()->dictionaryForKey(
            _serializedFieldNames.at(row));
    if (!dictionary)
        return;
    const ExportKeys keys = table == TBLV_text_export
        ? ExportKeys {QStringLiteral("available for text export"), QStringLiteral("width for text export")}
        : ExportKeys {QStringLiteral("available for rtf export"), QStringLiteral("width for rtf export")};
    if (column == QLatin1String("width")) {
        // 0 (or nothing readable) lets the exporter choose its own width.
        const double width = leadingNumber(value);
        // Otherwise the width is limited to the 32-bit range before the cast, which drops the
        // fraction: "72.9" is stored as 72.
        if (width == 0.0)
            dictionary->removeObjectForKey(keys.width);
        else
            dictionary->setObject(Value(qint64(std::clamp(width, -2147483648.0, 2147483647.0))), keys.width);
    } else if (column == QLatin1String("available")) {
        dictionary->setObject(value, keys.available);
    }
}

void InformationPalette::changeTextExportWidthState(QObject* sender)
{
    if (sender != SWTCH_text_export_show_all)
        return;
    const bool all = SWTCH_text_export_show_all->isChecked();
    // Without a document only the preference is saved.
    if (DocumentWindow* document = currentDocument()) {
        _serializedFieldNames = serializedColumnNamesForDocument(document, all);
        reloadTable(TBLV_text_export);
    }
    defaults().setBool(all, KeyShowAllTextExport);
}

// Mirrors changeTextExportWidthState for the RTF table, with its own switch and its own
// preference.
void InformationPalette::changeRtfExportWidthState(QObject* sender)
{
    if (sender != SWTCH_rtf_export_show_all)
        return;
    const bool all = SWTCH_rtf_export_show_all->isChecked();
    if (DocumentWindow* document = currentDocument()) {
        _serializedFieldNames = serializedColumnNamesForDocument(document, all);
        reloadTable(TBLV_rtf_export);
    }
    defaults().setBool(all, KeyShowAllRtfExport);
}

} // namespace ziv
