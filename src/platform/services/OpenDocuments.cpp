/*
 * Keeps document pointers in a vector, front-most first, without owning them. Adding takes out an
 * earlier entry before inserting, so a document is listed at most once.
 */
#include "platform/services/OpenDocuments.h"

#include <algorithm>

namespace ziv {

OpenDocuments& OpenDocuments::sharedDocuments()
{
    static OpenDocuments documents;
    return documents;
}

void OpenDocuments::addDocument(Responder* document)
{
    if (!document)
        return;
    removeDocument(document);
    _documents.insert(_documents.begin(), document);
}

void OpenDocuments::removeDocument(Responder* document)
{
    _documents.erase(std::remove(_documents.begin(), _documents.end(), document), _documents.end());
}

void OpenDocuments::moveToFront(Responder* document)
{
    // Without this check addDocument would insert a document that was not listed.
    if (std::find(_documents.begin(), _documents.end(), document) != _documents.end())
        addDocument(document);
}

} // namespace ziv
