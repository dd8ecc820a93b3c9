// What the item chain needs of the stylesheet engine, which lies above the model: gathering an
// item's rules, resolving named styles, compiling a cascade and applying the result. The engine
// installs its implementation when it starts (installItemStylesheetService); without one, items
// have no rules and compile to nothing, so the model still works alone.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QString>

#include <cstdint>

namespace ziv {

class Columns;
class OutlineItem;
class StyledItem;

class StylesheetService {
public:
    virtual ~StylesheetService() = default;

    // The item's stylesheet set (field id -> entry), or null when it would be empty.
    virtual Ref<Dictionary> stylesheetsForItem(
        OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields)
        = 0;
    virtual bool doesItemHaveStylesheets(OutlineItem* item, const Ref<Dictionary>& columnsDictionary) = 0;
    // Writes a stylesheet set into the item (and the clones sharing its stylesheets).
    virtual void setStylesheets(const Ref<Dictionary>& stylesheets, OutlineItem* item) = 0;
    virtual Ref<Array> stylesheetDocumentsForNameInTagSet(const QString& name, const Ref<Array>& tagSet) = 0;
    // Appends the cascade entries of a named style to output.
    virtual void stylesheetsForTag(const QString& name, const Ref<Array>& tagSet, Array& output,
        const Ref<Array>& expandedNames, int bias, std::uint64_t uniqueId, int serialNumber)
        = 0;
    virtual Ref<Dictionary> compiledStylesheetForItem(
        const Ref<Array>& cascade, int level, bool isAttribute, Columns* columns)
        = 0;
    // The same for a cascade that is the item's own set `ownSet` at the item's level, followed by
    // the list `inherited` its parent holds (null for none): the engine may answer from the last
    // such compile without reading the cascade.
    virtual Ref<Dictionary> compiledStylesheetForOwnSet(const Ref<Array>& cascade, const Ref<Dictionary>& ownSet,
        const Ref<Array>& inherited, int level, bool isAttribute, Columns* columns)
    {
        (void)ownSet;
        (void)inherited;
        return compiledStylesheetForItem(cascade, level, isAttribute, columns);
    }
    // Copies what the compiled stylesheet decides into the item; true when its filtered flag changed.
    virtual bool applyCompiledStylesheet(StyledItem* item) = 0;

    // The installed service, or null.
    static StylesheetService* installed();
    static void install(StylesheetService* service);
};

} // namespace ziv
