// Panes 2, 3 and 4: facts about the item at the cursor, its per-field character and word counts,
// and its compiled stylesheets in the stylesheet browser.
#include "panes/InformationPalette.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet_editors/QUR_stylesheetBrowser.h"
#include "toolbox/Utilities.h"
#include "panes/PaneShared.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>

namespace ziv {

namespace {

// Shows facts about the item at the cursor as labels, as a table of counts and as a set of
// stylesheets. Each update asks the controller for that item again instead of keeping a pointer to
// it. The table's rows come from _serializedFieldNames, which serializedFieldNamesForDocument
// builds and statisticsCellValue indexes, so the list has to be set before the table is reloaded.
// The two switches for showing all fields refresh their view and save their state as a preference.
QString shortDate(const Value& value)
{
    const QDateTime date = value.toDateTime();
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

// The outline column stands for the four fields of the outline cell.
const QStringList& outlineFields()
{
    // Built once and shared. The order is the row order in the statistics table;
    // updateItemStyleSheet uses an order of its own.
    static const QStringList fields = {FieldItem, FieldText, FieldComment, FieldLabel};
    return fields;
}

} // namespace

// Tells whether the register starts with the top item, which decides how updateItemInfo counts. A
// serial number of 5 shows as 5 + 1 - 1 = 5 when the top item is listed and as 6 when it is not.
// An empty register answers false, and testing that first keeps front() from being called on it.
bool isTopItemListed(ControllerDocument& controller)
{
    Outline& outline = controller.outline();
    const std::vector<OutlineItem*>& items = outline.items();
    return !items.empty() && items.front() == outline.topItem();
}

QWidget* InformationPalette::buildItemInfoPane()
{
    auto* view = new QWidget(this);
    auto* form = new QFormLayout(view);
    form->setContentsMargins(8, 0, 8, 8);
    // The label parameter is a reference to the member pointer, so each call both fills the member
    // and adds the titled row.
    auto row = [&](QLabel*& label, const char* name, const char* title) {
        label = new QLabel(view);
        label->setObjectName(QString::fromLatin1(name));
        // Lets the user select and copy a value, such as the identifier.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(guiString(title), label);
    };
    row(TEXT_item_info_char, "TEXT_item_info_char", "Characters:");
    row(TEXT_item_info_word, "TEXT_item_info_word", "Words:");
    row(TEXT_item_info_created, "TEXT_item_info_created", "Created:");
    row(TEXT_item_info_modified, "TEXT_item_info_modified", "Modified:");
    row(TEXT_item_info_family, "TEXT_item_info_family", "Family items:");
    row(TEXT_item_info_clones, "TEXT_item_info_clones", "Clones:");
    row(TEXT_item_info_connection, "TEXT_item_info_connection", "Connections:");
    row(TEXT_item_info_style, "TEXT_item_info_style", "Named styles:");
    row(TEXT_item_info_serial, "TEXT_item_info_serial", "Serial:");
    row(TEXT_item_info_level, "TEXT_item_info_level", "Level:");
    row(TEXT_item_info_id, "TEXT_item_info_id", "Identifier:");
    return view;
}

// With countsOnly set, just the character and word counts and the modification date are refreshed,
// and the other labels keep their text. A full update goes on to styles, clones, connections and
// position.
void InformationPalette::updateItemInfo(DocumentWindow* document, bool countsOnly)
{
    ControllerDocument& controller = document->documentController();
    ControllerItem* item = controller.itemAtCursor();
    // Without an item the labels are left as they are; clearing them is the work of
    // resetItemPanes.
    if (!item)
        return;
    // The item's own count comes first and the family's in brackets, for example "120 (560)". Both
    // arguments are numbers, so the first one cannot bring in a placeholder that the second would
    // replace.
    TEXT_item_info_char->setText(QStringLiteral("%1 (%2)")
                                     .arg(item->statistic(StatCharacterCount, FieldItem))
                                     .arg(item->statistic(StatFamilyCharacterCount, FieldItem)));
    TEXT_item_info_word->setText(QStringLiteral("%1 (%2)")
                                     .arg(item->statistic(StatWordCount, FieldItem))
                                     .arg(item->statistic(StatFamilyWordCount, FieldItem)));
    TEXT_item_info_modified->setText(shortDate(item->objectForKey(KeyValue, ColumnModificationDate)));
    if (countsOnly)
        return;

    // The named styles, one per line: several show their number first.
    const QString styles = plainTextOfValue(item->objectForKey(KeyValue, ColumnTag));
    // Splitting gives one part when there is no line break, and such text is shown unchanged. Two
    // lines "A" and "B" become "(2) A, B".
    const QStringList parts = styles.split(QLatin1Char('\n'));
    TEXT_item_info_style->setText(styles.isEmpty() || parts.size() == 1
            ? styles
            : QStringLiteral("(%1) ").arg(parts.size()) + parts.join(QStringLiteral(", ")));
    TEXT_item_info_created->setText(shortDate(item->objectForKey(KeyValue, ColumnCreationDate)));
    TEXT_item_info_family->setText(QString::number(item->statistic(StatFamilyItemCount, FieldItem)));
    const Ref<Array> clones = item->cloneItemPointers();
    // A null array means no clones and shows as 0; the connections below are treated the same way.
    TEXT_item_info_clones->setText(QString::number(clones ? clones->count() : 0));
    const Ref<Array> connections = controller.destinationsToConnectionForObject(controller.pointerDictionaryWithItem(item));
    TEXT_item_info_connection->setText(QString::number(connections ? connections->count() : 0));
    // Counted from 1 at the first item: the register lists the hidden top item first.
    TEXT_item_info_serial->setText(QString::number(item->serialNumber() + 1 - (isTopItemListed(controller) ? 1 : 0)));
    TEXT_item_info_level->setText(QString::number(item->indentLevel()));
    TEXT_item_info_id->setText(QString::number(item->uniqueIdValue()));
}

// Lists fields, not columns, because counts are kept per field. A null document gives an empty
// list and so a table without rows.
QStringList InformationPalette::serializedFieldNamesForDocument(DocumentWindow* document, bool all) const
{
    QStringList fields;
    if (!document)
        return fields;
    Columns& columns = document->documentController().columnManager();
    QStringList identifiers;
    if (all) {
        const Ref<Array> dictionaries = columns.serializedDictionariesOfAllColumns();
        for (qsizetype i = 0; dictionaries && i < dictionaries->count(); ++i)
            if (const Ref<Dictionary> column = dictionaries->objectAtIndex(i).toDictionary())
                identifiers.append(column->stringForKey(QStringLiteral("identifier")));
    } else {
        identifiers = columns.visibleColumnsIdentifiers();
    }
    // Puts four fields in place of the outline column and keeps the column order. The outline
    // followed by one other column gives five rows.
    for (const QString& identifier : identifiers) {
        if (identifier == ColumnOutline)
            fields.append(outlineFields());
        else
            fields.append(identifier);
    }
    return fields;
}

// Passes the browser either everything that was compiled for the item or a selection of it. The
// compiled dictionary itself is not altered; the selection goes into a new one.
void InformationPalette::updateItemStyleSheet(DocumentWindow* document)
{
    ControllerDocument& controller = document->documentController();
    ControllerItem* item = controller.itemAtCursor();
    if (!item) {
        // A null dictionary stands for "nothing to show". It replaces the stylesheets of the
        // previous item.
        _stylesheetBrowser->initPanelWithStylesheets(nullptr);
        return;
    }
    const Ref<Dictionary> compiled = item->stylesheetArrayCache();
    // A missing cache takes this path too, so the code below can rely on compiled being there.
    if (SWTCH_item_style_sheet_show_all->isChecked() || !compiled) {
        _stylesheetBrowser->initPanelWithStylesheets(compiled);
        return;
    }
    // Only the fields of the visible columns, in column order.
    Ref<Dictionary> shown = Dictionary::create();
    for (const QString& identifier : controller.columnManager().visibleColumnsIdentifiers()) {
        const QStringList fields = identifier == ColumnOutline
            ? QStringList {FieldText, FieldComment, FieldItem, FieldLabel}
            : QStringList {identifier};
        // Fields without a compiled entry are left out instead of being added as nil.
        for (const QString& field : fields)
            if (const Value entry = compiled->objectForKey(field); !entry.isNil())
                shown->setObject(entry, field);
    }
    // An empty selection is passed as null, the same as for no item.
    _stylesheetBrowser->initPanelWithStylesheets(shown->count() ? shown : Ref<Dictionary>());
}

// Empties all three panes without touching a document, and disables both switches for showing all
// fields.
void InformationPalette::resetItemPanes()
{
    for (QLabel* label : {TEXT_item_info_char, TEXT_item_info_word, TEXT_item_info_created, TEXT_item_info_modified,
             TEXT_item_info_family, TEXT_item_info_clones, TEXT_item_info_connection, TEXT_item_info_style,
             TEXT_item_info_serial, TEXT_item_info_level, TEXT_item_info_id})
        label->clear();
    _stylesheetBrowser->initPanelWithStylesheets(nullptr);
    SWTCH_item_fields_statistics_show_all->setEnabled(false);
    SWTCH_item_style_sheet_show_all->setEnabled(false);
    // Must come before the reload, so that the table finds no rows. The export tables use the same
    // list.
    _serializedFieldNames.clear();
    reloadTable(TBLV_item_fields_statistics);
}

// Only the switch of the statistics pane is handled; any other sender is ignored.
void InformationPalette::changeFieldsStatisticsState(QObject* sender)
{
    if (sender != SWTCH_item_fields_statistics_show_all)
        return;
    const bool all = SWTCH_item_fields_statistics_show_all->isChecked();
    // The new list is in place before the table reads it. Without a document this step is skipped,
    // but the preference is still saved.
    if (DocumentWindow* document = currentDocument()) {
        _serializedFieldNames = serializedFieldNamesForDocument(document, all);
        reloadTable(TBLV_item_fields_statistics);
    }
    defaults().setBool(all, KeyShowAllStatistics);
}

// The stylesheet counterpart of changeFieldsStatisticsState. It keeps no row list and asks for an
// update of the selected item instead.
void InformationPalette::changeItemStyleSheetState(QObject* sender)
{
    if (sender != SWTCH_item_style_sheet_show_all)
        return;
    doUpdateEditorForSelectedItem(currentDocument());
    defaults().setBool(SWTCH_item_style_sheet_show_all->isChecked(), KeyShowAllStyleSheets);
}

// The statistics table's cells; the export tables' are in InformationPalette+Export.cpp.
Value statisticsCellValue(DocumentWindow* document, const QStringList& fields, const QString& column, int row)
{
    // A null document leads to a null item, so one test below covers both.
    ControllerItem* item = document ? document->documentController().itemAtCursor() : nullptr;
    if (!item || row < 0 || row >= fields.size())
        return Value();
    const QString& field = fields.at(row);
    // Answered before the test for text fields, so every row has a title even if its counts stay
    // empty.
    if (column == QLatin1String("field"))
        return Value(document->documentController().columnManager().titleForField(field));
    // Counts only for text fields; the item's own row shows its title alone.
    if (field == FieldItem || fieldTypeForItem(item, field) != QLatin1String("text"))
        return Value();
    // The plain columns count this item alone, the family ones use the family statistics of the
    // same field.
    if (column == QLatin1String("characters"))
        return Value(item->statistic(StatCharacterCount, field));
    if (column == QLatin1String("words"))
        return Value(item->statistic(StatWordCount, field));
    if (column == QLatin1String("family characters"))
        return Value(item->statistic(StatFamilyCharacterCount, field));
    if (column == QLatin1String("family words"))
        return Value(item->statistic(StatFamilyWordCount, field));
    // A column name not handled above gives an empty cell.
    return Value();
}

} // namespace ziv
