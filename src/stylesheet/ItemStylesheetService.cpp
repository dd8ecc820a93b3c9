// The engine as the item chain sees it (the model cannot include this layer).
#include "model/Columns.h"
#include "model/ModelHooks.h"
#include "model/StylesheetService.h"
#include "stylesheet/ApplyStylesheet.h"
#include "stylesheet/CompiledStylesheet.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/ItemStylesheetsSharingRules.h"
#include "stylesheet/SharedCompiledStylesheets.h"

namespace ziv {

namespace {

// Lets the item chain reach the stylesheet engine through an interface the model owns, so that the
// model need not include this layer. The class keeps no state: its methods pass their arguments on
// to the engine's free functions. Nothing goes through it until installItemStylesheetService has
// run, which also gives the model its field-type lookup.
class ItemStylesheetService final : public StylesheetService {
public:
    // The set returned may be one the thread keeps and hands out again for other items with the
    // same rules, so changing it would change theirs; it is null when empty.
    Ref<Dictionary> stylesheetsForItem(
        OutlineItem* item, const Ref<Dictionary>& columnsDictionary, bool allFields) override
    {
        // Compiling only reads the set, and the cascades below keep it as compiled.
        return stylesheetsForItemSharingRules(item, columnsDictionary, allFields);
    }
    bool doesItemHaveStylesheets(OutlineItem* item, const Ref<Dictionary>& columnsDictionary) override
    {
        // The qualifier is needed: inside the class the bare name finds this method, which would
        // call itself without end.
        return ziv::doesItemHaveStylesheets(item, columnsDictionary);
    }
    // An entry with no rule list clears that field's rules.
    void setStylesheets(const Ref<Dictionary>& stylesheets, OutlineItem* item) override
    {
        ziv::setStylesheets(stylesheets, item);
    }
    Ref<Array> stylesheetDocumentsForNameInTagSet(const QString& name, const Ref<Array>& tagSet) override
    {
        return ziv::stylesheetDocumentsForNameInTagSet(name, tagSet);
    }
    // Appends to output without clearing it. If A names B and B names A, expanding A carries the
    // names [A], then [A, B], and stops there.
    void stylesheetsForTag(const QString& name, const Ref<Array>& tagSet, Array& output,
        const Ref<Array>& expandedNames, int bias, std::uint64_t uniqueId, int serialNumber) override
    {
        ziv::stylesheetsForTag(name, tagSet, output, expandedNames, bias, uniqueId, serialNumber);
    }
    Ref<Dictionary> compiledStylesheetForItem(
        const Ref<Array>& cascade, int level, bool isAttribute, Columns* columns) override
    {
        return sharedCompiledStylesheetForItem(cascade, level, isAttribute, columns);
    }
    Ref<Dictionary> compiledStylesheetForOwnSet(const Ref<Array>& cascade, const Ref<Dictionary>& ownSet,
        const Ref<Array>& inherited, int level, bool isAttribute, Columns* columns) override
    {
        return sharedCompiledStylesheetForOwnSet(cascade, ownSet, inherited, level, isAttribute, columns);
    }
    bool applyCompiledStylesheet(StyledItem* item) override { return ziv::applyCompiledStylesheet(item); }
};

} // namespace

void installItemStylesheetService()
{
    // Static, so that the address passed to install stays good after this function returns.
    static ItemStylesheetService service;
    StylesheetService::install(&service);
    ModelHooks::fieldTypeForItem()
        = [](OutlineItem* item, const QString& field) { return fieldTypeForItem(item, field); };
}

} // namespace ziv
