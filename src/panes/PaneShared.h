#pragma once

// String look-ups, keys and colour helpers the panes library sources share; not part of its
// interface.

#include "platform/services/StringTables.h"
#include "platform/text/Color.h"
#include "platform/values/Value.h"
#include "toolbox_widgets/ColorWell.h"

#include <QString>

namespace ziv {

inline QString guiString(const char* key)
{
    return localizedString(QStringLiteral("GUIStrings"), QString::fromUtf8(key));
}

inline QString toolbarString(const char* key)
{
    return localizedString(QStringLiteral("ToolbarStrings"), QString::fromUtf8(key));
}

inline QString undoString(const char* key)
{
    return localizedString(QStringLiteral("UndoStrings"), QString::fromUtf8(key));
}

inline const QString KeyIsLocked = QStringLiteral("document.is_locked");
inline const QString KeyShowAllStatistics = QStringLiteral("global.documentPropertiesPalette.isShowAllFieldsForStatistics");
inline const QString KeyShowAllStyleSheets = QStringLiteral("global.documentPropertiesPalette.isShowAllStyleSheets");
inline const QString KeyShowAllTextExport = QStringLiteral("global.documentPropertiesPalette.isShowAllTextExportWidth");
inline const QString KeyShowAllRtfExport = QStringLiteral("global.documentPropertiesPalette.isShowAllRtfExportWidth");

inline Ref<Color> colorOr(const Value& value, const Ref<Color>& fallback)
{
    Ref<Color> color = value.as<Color>();
    return color ? color : fallback;
}

// The colour a well stands for: none while its tag is non-zero, else its colour in calibrated RGB.
inline Ref<Color> wellColor(ColorWell* well)
{
    if (well->tag() != 0 || !well->color())
        return nullptr;
    return well->color()->colorUsingCalibratedRGB();
}

} // namespace ziv
