#include "model/ModelServices.h"

#include "model/ModelHooks.h"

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

void prepareValueForArchiving(const Value&)
{
    // Attributed strings and their attribute saving come with the text model.
}

void restoreValueAfterArchiving(const Value&) { }

QString pathFromResourceLocation(const Ref<Dictionary>&)
{
    // Resource locations come with the file helpers of the toolbox.
    return {};
}

void beep()
{
    if (auto& hook = ModelHooks::beep())
        hook();
}

} // namespace model_services
} // namespace ziv
