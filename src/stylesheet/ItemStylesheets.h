// The rules items hold field by field, gathered into stylesheet sets and written back; sets of
// library files; named styles resolved through the document's tag set into cascade entries; and
// small services around items and rules.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "toolbox/RouteSwitch.h"

#include <QString>

#include <cstdint>

namespace ziv {

class OutlineItem;

// A new stylesheet set of the item, or null when it would be empty. allFields: an entry for
// every field, with or without rules.
Ref<Dictionary> stylesheetsForItem(
    OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields);
// Stores deep copies of the set's rule arrays (reaching the clones that share stylesheets).
void setStylesheets(const Ref<Dictionary>& stylesheets, OutlineItem* item);
// Stores the set's rule arrays themselves, in the item only.
void setStylesheetsIgnoringClones(const Ref<Dictionary>& stylesheets, OutlineItem* item);
bool doesItemHaveStylesheets(OutlineItem* item, const Ref<Dictionary>& columnsDictionary);
void removeAllStylesheetsFromItem(OutlineItem* item, const Ref<Dictionary>& columnsDictionary);
// The built-in fields of a set stored in a stylesheet or named-style file.
Ref<Dictionary> stylesheetsForLibrary(const Ref<Dictionary>& library);
Ref<Dictionary> defaultEmptyStylesheets();

// Named styles.
Ref<Array> stylesheetDocumentsForNameInTagSet(const QString& name, const Ref<Array>& tagSet);
// Appends the cascade entries of the named style (and of the styles it names, first) to output.
// A chain of names stops at the first name it has already expanded.
void stylesheetsForTag(const QString& name, const Ref<Array>& tagSet, Array& output,
    const Ref<Array>& expandedNames, int bias, std::uint64_t uniqueId, int serialNumber);

// Removes the rule's "value" when it only repeats what the item inherits.
void modifyRuleForItemItself(const Ref<Dictionary>& rule, OutlineItem* item, const QString& field);
// Whether modifyRuleForItemItself may change the rule for some item: when not, every item's copy
// of it stays equal to it.
bool mayModifyRuleForItemItself(const Dictionary& rule);
// The value type of a field from the item's compiled stylesheet; "text" by default.
QString fieldTypeForItem(OutlineItem* item, const QString& field);
namespace field_types {
// Whether field types are read through the types kept by compiled stylesheet and field (the
// program's route) or from the item's compiled stylesheet each time (the plain one the tests
// compare it with).
inline RouteSwitch quickRoute;
} // namespace field_types
void turnOnCheckboxOfItem(OutlineItem* item);
QString descriptionForTextAttributes(const Ref<Dictionary>& attributes);

// Installs the item chain's access to this engine and the model's field-type hook.
void installItemStylesheetService();

} // namespace ziv
