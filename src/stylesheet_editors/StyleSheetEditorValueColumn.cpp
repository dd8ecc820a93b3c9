/*
 * Picks the cell that shows and edits a row's value: the host's cell for the rule's format, else
 * the column's own.
 */
#include "stylesheet_editors/StyleSheetEditorValueColumn.h"

#include "stylesheet/StylesheetKeys.h"

namespace ziv {

QAbstractItemDelegate* StyleSheetEditorValueColumn::dataCellForRow(int row) const
{
    if (row < 0 || !_host)
        return _ownCell;
    const Ref<Dictionary> item = _host->itemAtRow(row);
    QAbstractItemDelegate* cell = _host->dataCellForType(item ? item->stringForKey(RuleFormat) : QString());
    return cell ? cell : _ownCell;
}

} // namespace ziv
