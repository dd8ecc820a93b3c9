/*
 * Holds the single set of hooks through which the palettes reach the application, and finds
 * documents among the open ones. The shared set starts with only the front-document search filled
 * in. Lookups cast each open responder to the host interface and pass over those that do not
 * implement it.
 */
#include "palettes/PaletteServices.h"

#include "model/ModelDefaults.h"
#include "platform/actions/Responder.h"
#include "platform/services/OpenDocuments.h"

namespace ziv {

PaletteServices& PaletteServices::shared()
{
    static PaletteServices services = [] {
        PaletteServices made;
        made.frontDocument = []() -> PaletteDocumentHost* {
            for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
                if (auto* host = dynamic_cast<PaletteDocumentHost*>(document); host && host->isDocumentAlive())
                    return host;
            return nullptr;
        };
        return made;
    }();
    return services;
}

PaletteDocumentHost* PaletteServices::currentDocument()
{
    const auto& front = shared().frontDocument;
    return front ? front() : nullptr;
}

PaletteDocumentHost* PaletteServices::documentForNotificationObject(const Value& object)
{
    const void* pointer = object.toPointer();
    if (!pointer)
        return nullptr;
    // Unlike the front-document search this does not ask isDocumentAlive(), so a listed document
    // is still found when it answers no.
    for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
        if (auto* host = dynamic_cast<PaletteDocumentHost*>(document); host && host->notificationObject().toPointer() == pointer)
            return host;
    return nullptr;
}

Ref<Array> PaletteServices::arrayOf(const std::function<Ref<Array>()>& provider)
{
    // An unset provider or a null answer becomes a new empty array, so callers need no null check,
    // but additions to that array reach no library.
    Ref<Array> array = provider ? provider() : nullptr;
    return array ? array : Array::create();
}

UserDefaults& PaletteServices::defaults()
{
    return model_defaults::userDefaults();
}

} // namespace ziv
