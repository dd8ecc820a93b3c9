// The application's open documents in window order, front-most first. The document controller
// adds and removes them and brings one to the front when its window becomes main.
#pragma once

#include <vector>

namespace ziv {

class Responder;

class OpenDocuments {
public:
    static OpenDocuments& sharedDocuments();

    // Adds at the front; a document already present moves there.
    void addDocument(Responder* document);
    void removeDocument(Responder* document);
    void moveToFront(Responder* document);
    const std::vector<Responder*>& orderedDocuments() const { return _documents; }

private:
    std::vector<Responder*> _documents;
};

} // namespace ziv
