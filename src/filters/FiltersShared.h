#pragma once

// String look-ups, keys and helpers the filters library sources share; not part of its interface.

#include "platform/services/StringTables.h"
#include "platform/values/Array.h"
#include "platform/values/Value.h"
#include "filters/FiltersShared.h"

#include <QString>
#include <Qt>

namespace ziv {

inline QString filterString(const QString& key)
{
    return localizedString(QStringLiteral("FilterStrings"), key);
}

inline QString gui(const QString& key)
{
    return localizedString(QStringLiteral("GUIStrings"), key);
}

inline Ref<Array> deepCopyOf(const Ref<Array>& array)
{
    return array ? Value(array).deepCopy().toArray() : Array::create();
}

inline const QString kCurrentFilter = QStringLiteral("window.link_sidebar_filter_current_filter");
inline const QString kFilterType = QStringLiteral("window.link_sidebar_filter_type");
inline const QString kFieldItem = QStringLiteral("_field_item");

// The roles of the filter lists' rows: the filter's tag and its list.
constexpr int TagRole = Qt::UserRole;
constexpr int ListRole = Qt::UserRole + 1;

} // namespace ziv
