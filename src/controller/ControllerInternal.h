// Keys and small helpers several sources of the controller library share; not part of its
// interface. One definition each, so the library's sources can be compiled as one unit.
#pragma once

#include "model/ModelDefaults.h"
#include "platform/values/Dictionary.h"
#include "toolbox/Utilities.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

namespace ziv {

class ControllerDocument;
class ControllerItem;
class OutlineItem;

// Keys of document attributes, item fields, rules and undo records.
inline const QString kColorLabelAttribute = QStringLiteral("QUR Color Label");
inline const QString kCommentDisplayMode = QStringLiteral("comment.display_mode");
inline const QString kDestination = QStringLiteral("destination");
inline const QString kExpand = QStringLiteral("expand");
inline const QString kFlag = QStringLiteral("flag");
inline const QString kFold = QStringLiteral("fold");
inline const QString kFormat = QStringLiteral("format");
inline const QString kIdentifier = QStringLiteral("identifier");
inline const QString kLevelFrom = QStringLiteral("level from");
inline const QString kLevelTo = QStringLiteral("level to");
inline const QString kLocation = QStringLiteral("location");
inline const QString kObject = QStringLiteral("object");
inline const QString kRule = QStringLiteral("rule");
inline const QString kShow = QStringLiteral("show");
inline const QString kShowAttributes = QStringLiteral("show attributes");
inline const QString kShowInvisibleItems = QStringLiteral("document.show_invisible_items");
inline const QString kSource = QStringLiteral("source");
inline const QString kStylesheet = QStringLiteral("stylesheet");
inline const QString kStylesheetDocument = QStringLiteral("stylesheet document");
inline const QString kTextAttributesRange = QStringLiteral("text attributes range");
inline const QString kTitle = QStringLiteral("title");
inline const QString kValue = QStringLiteral("value");
inline const QString kWidth = QStringLiteral("width");

// A user default read as a flag.
inline bool preference(const char* key)
{
    return model_defaults::copiedDefaults()->boolForKey(QLatin1String(key));
}

// A copy whose nested dictionaries and arrays can be changed without touching the original.
inline Ref<Dictionary> deepMutableCopy(const Ref<Dictionary>& dictionary)
{
    return MakePlistMutable(Value(dictionary)).toDictionary();
}

// A menu item's state for the items: 0 when none has it, 1 when all have it, -1 when some do.
inline int stateOf(const std::vector<ControllerItem*>& items, const std::function<bool(ControllerItem*)>& has)
{
    if (items.empty())
        return 0;
    const auto count = std::count_if(items.begin(), items.end(), has);
    return count == 0 ? 0 : (size_t(count) == items.size() ? 1 : -1);
}

// Items in outline order, each one's serial number read once; equal numbers keep their order.
void stableSortBySerialNumber(std::vector<ControllerItem*>& items);

// The hoisted item with its family, when `restricted` and an item is hoisted; else empty (no
// restriction).
std::unordered_set<const OutlineItem*> hoistedFamily(ControllerDocument& controller, bool restricted);

} // namespace ziv
