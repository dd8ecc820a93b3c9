// Names and small helpers the column groups of the controller share: the column dictionary's
// keys, titles and their drawn widths, the column at an x, new user-column identifiers, and
// re-applying every compiled stylesheet after a column's rules came or went.
#pragma once

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "stylesheet/ApplyStylesheet.h"
#include "toolbox/Utilities.h"

#include <QFontMetricsF>

#include <vector>

namespace ziv::column_support {

// The keys the column groups share with the rest of the controller.
using ziv::kFormat;
using ziv::kIdentifier;
using ziv::kLocation;
using ziv::kObject;
using ziv::kRule;
using ziv::kTitle;
using ziv::kValue;
using ziv::kWidth;

inline const QString kVisible = QStringLiteral("visible");
inline const QString kPreferredLeft = QStringLiteral("preferred left column");
inline const QString kPreferredRight = QStringLiteral("preferred right column");
inline const QString kHeaderBackground = QStringLiteral("header background color");
inline const QString kColumnsKey = QStringLiteral("columns");
inline const QString kSerializedIdentifiers = QStringLiteral("serialized identifiers");
inline const QString kDisplayMode = QStringLiteral("document.column_display_mode");
inline const QString kLineNumberMode = QStringLiteral("editor.line_number_mode");
inline const QString kColumnRecord = QStringLiteral("column");
inline const QString kCellData = QStringLiteral("cell data");
inline const QString kSourceDocument = QStringLiteral("source document");

inline QString plainTitle(const Value& title)
{
    if (Ref<AttributedString> text = title.as<AttributedString>())
        return text->string();
    return title.toString();
}

inline double drawnWidth(const QString& text, const Ref<Dictionary>& attributes)
{
    Ref<Font> font = attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
    const QFontMetricsF metrics(font ? font->toQFont() : QFont());
    return metrics.horizontalAdvance(text);
}

// After a column's rules came or went (the top item's field for it), every compiled stylesheet
// must be rebuilt: the column's field is compiled into all of them. Only what changed in them
// is applied again.
inline void reapplyStylesheets(const std::vector<OutlineItem*>& items, Columns* columns)
{
    ChangedFormatsCache changes;
    for (OutlineItem* item : items) {
        auto* styled = static_cast<ControllerItem*>(item);
        styled->updateStylesheetArrayCacheWithColumns(columns);
        applyChangedFormats(styled, &changes);
    }
}

// The shown column whose span holds x, by the locations the layout stored.
inline Ref<Dictionary> columnDictionaryAtX(const Columns& columns, double x)
{
    for (const Value& value : *columns.columns()) {
        Ref<Dictionary> column = value.toDictionary();
        const double location = column->doubleForKey(kLocation);
        if (x >= location && x < location + column->doubleForKey(kWidth))
            return column;
    }
    return nullptr;
}

// A new user-column identifier that no column of the set has: ids made in the same moment may
// repeat, and a repeated one would take over the existing column's values and stylesheet.
inline QString newColumnIdentifier(const Columns& columns, int salt)
{
    for (int attempt = 0;; ++attempt) {
        const QString identifier
            = QStringLiteral("column_%1").arg(randomIdWithObject(&columns, salt + columns.numberOfColumns() + attempt));
        if (!columns.columnsDictionary()->containsKey(identifier))
            return identifier;
    }
}

} // namespace ziv::column_support
