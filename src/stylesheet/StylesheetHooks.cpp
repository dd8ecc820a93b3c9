/*
 * Keeps each hook in a function-local static handed out by reference, so assigning to the result
 * installs it, while `applicationDefaultFontDict` answers null instead of calling an emptied hook.
 */
#include "stylesheet/StylesheetHooks.h"

namespace ziv {

std::function<Ref<Dictionary>()>& StylesheetHooks::defaultFontDict()
{
    static std::function<Ref<Dictionary>()> hook = [] { return Ref<Dictionary>(); };
    return hook;
}

std::function<bool(const Ref<Array>&, OutlineItem*)>& StylesheetHooks::filterConditionsSatisfied()
{
    static std::function<bool(const Ref<Array>&, OutlineItem*)> hook;
    return hook;
}

Ref<Dictionary> applicationDefaultFontDict()
{
    auto& hook = StylesheetHooks::defaultFontDict();
    return hook ? hook() : Ref<Dictionary>();
}

} // namespace ziv
