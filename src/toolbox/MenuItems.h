// Menu items named by what they do, their validation, and the open documents of a class.
#pragma once

#include "platform/services/OpenDocuments.h"

#include <QString>

#include <vector>

class QAction;

namespace ziv {

class Responder;

// "[action] [TargetClass] [tag]", "[]" for an item without a target: the key under which the
// binding tables store a menu command. Null for a separator or an item that opens a submenu.
QString identifierForMenuItem(const QAction* item);

// The item's target, or the fallback when it has none, validates the item; NO when that object
// does not answer validation.
bool validateMenuItemWithTarget(QAction* item, Responder* fallback);

// The open documents of the class or a subclass, front-most first.
template<class T> std::vector<T*> currentDocumentsForClass()
{
    std::vector<T*> documents;
    for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
        if (T* typed = dynamic_cast<T*>(document))
            documents.push_back(typed);
    return documents;
}

template<class T> T* currentDocumentForClass()
{
    for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
        if (T* typed = dynamic_cast<T*>(document))
            return typed;
    return nullptr;
}

} // namespace ziv
