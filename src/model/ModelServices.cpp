#include "model/ModelServices.h"

#include "model/ModelHooks.h"
#include "platform/AttributedString.h"
#include "toolbox/Files.h"
#include "toolbox/TextAttributes.h"

namespace ziv {

std::function<void()>& ModelHooks::beep()
{
    static std::function<void()> hook;
    return hook;
}

std::function<Outline*(const QString&)>& ModelHooks::openDocumentOutline()
{
    static std::function<Outline*(const QString&)> hook;
    return hook;
}

std::function<QString(OutlineItem*, const QString&)>& ModelHooks::fieldTypeForItem()
{
    static std::function<QString(OutlineItem*, const QString&)> hook;
    return hook;
}

namespace model_services {

namespace {

// Only mutable attributed strings with text are prepared or restored; an empty one stays as it is.
AttributedString* textToConvert(const Value& value)
{
    auto* text = dynamic_cast<AttributedString*>(const_cast<Object*>(value.toObjectPointer()));
    return text && text->isMutable() && text->length() > 0 ? text : nullptr;
}

} // namespace

void prepareValueForArchiving(const Value& value)
{
    if (AttributedString* text = textToConvert(value))
        saveStandardTextAttributes(*text);
}

void restoreValueAfterArchiving(const Value& value)
{
    if (AttributedString* text = textToConvert(value))
        restoreSavedStandardTextAttributes(*text);
}

QString pathFromResourceLocation(const Ref<Dictionary>& location)
{
    return pathFromResourceLocationDictionaryWithBasePath(location, QString());
}

void beep()
{
    if (auto& hook = ModelHooks::beep())
        hook();
}

} // namespace model_services
} // namespace ziv
