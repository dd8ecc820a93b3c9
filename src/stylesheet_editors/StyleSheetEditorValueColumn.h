// The value column of the stylesheet editor's rule list: each row's value is shown and edited by
// the cell that suits its rule's format, which the list's owner chooses.
#pragma once

#include "platform/values/Dictionary.h"

#include <QString>

class QAbstractItemDelegate;

namespace ziv {

class ValueColumnHost {
public:
    virtual ~ValueColumnHost() = default;
    // The rule (or field entry) shown at the row; null when there is none.
    virtual Ref<Dictionary> itemAtRow(int row) const = 0;
    // The cell for values of that rule format; null for the column's own cell.
    virtual QAbstractItemDelegate* dataCellForType(const QString& format) = 0;
};

class StyleSheetEditorValueColumn {
public:
    StyleSheetEditorValueColumn(ValueColumnHost* host, QAbstractItemDelegate* ownCell)
        : _host(host)
        , _ownCell(ownCell)
    {
    }

    QAbstractItemDelegate* dataCell() const { return _ownCell; }
    QAbstractItemDelegate* dataCellForRow(int row) const;

private:
    ValueColumnHost* _host;
    QAbstractItemDelegate* _ownCell;
    Ref<Dictionary> _cellDict = Dictionary::create();
};

} // namespace ziv
