/*
 * Builds an item in a fixed order: configured empty, given the document's outline if there is one,
 * then handed its own cell.
 */
#include "views/outline/OutlineCellItem.h"

#include "model/Document.h"

namespace ziv {

Ref<OutlineCellItem> OutlineCellItem::initWithDocument(Document* document, OutlineCellHost* host)
{
    Ref<OutlineCellItem> item = makeRef<OutlineCellItem>();
    item->configureWithDictionary(nullptr);
    if (document)
        item->setOutline(&document->outline());
    item->_cell = std::make_unique<OutlineViewItemCell>(host, item.get());
    return item;
}

} // namespace ziv
