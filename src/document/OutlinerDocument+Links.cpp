// The refresh of every item's links and connections after a package has been read.
#include "document/OutlinerDocument.h"

#include "document/LinksRefresh.h"
#include "platform/services/ParallelWork.h"

#include "platform/services/BackgroundJobs.h"
#include "toolbox/AdvancedLog.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace ziv {

namespace {

// Items asked at a time by one thread whether the refresh could change them.
constexpr size_t kItemsAskedPerPiece = 16384;

} // namespace

void OutlinerDocument::doUpdateLinksAndConnections()
{
    Outline& outline = _document->outline();
    const std::vector<OutlineItem*>& items = outline.items();
    // Nearly every item of a document has nothing the refresh could change, and asking each in
    // turn cost a million items a tenth of a second on this thread. They are asked side by side
    // (reading them only) and let go of the refresh there; the few others are refreshed here,
    // in order.
    if (links_refresh::quickRoute()) {
        OutlineItem* const* listed = items.data();
        const size_t count = items.size();
        std::vector<std::vector<size_t>> pieces((count + kItemsAskedPerPiece - 1) / kItemsAskedPerPiece);
        runPiecesInParallel(pieces.size(), [&](size_t at) {
            const size_t end = std::min(count, (at + 1) * kItemsAskedPerPiece);
            for (size_t i = at * kItemsAskedPerPiece; i < end; ++i) {
                OutlineViewItem* item = listed[i] ? listed[i]->asOutlineViewItem() : nullptr;
                if (!item || !item->needUpdatingLinks() || item->isUpdatingLinks())
                    continue;
                if (item->mayChangeInLinksRefresh())
                    pieces[at].push_back(i);
                else
                    item->setNeedUpdatingLinks(false);
            }
        });
        for (const std::vector<size_t>& piece : pieces)
            for (size_t i : piece) {
                // A refresh that changed the list leaves the rest to the walk below.
                if (outline.items().data() != listed || outline.items().size() != count)
                    break;
                OutlineViewItem* item = listed[i]->asOutlineViewItem();
                if (item->needUpdatingLinks() && !item->isUpdatingLinks())
                    item->updateLinksAndConnections();
            }
        if (outline.items().data() == listed && outline.items().size() == count)
            return;
    }
    // The count is read again at every step: the list may shrink while the walk runs.
    for (size_t i = 0; i < outline.items().size(); ++i) {
        OutlineViewItem* item = items[i] ? items[i]->asOutlineViewItem() : nullptr;
        if (item && item->needUpdatingLinks() && !item->isUpdatingLinks())
            item->updateLinksAndConnections();
    }
}

void OutlinerDocument::updateLinksAndConnections(int sliceSize)
{
    if (_isUpdatingLinks)
        return;
    _isUpdatingLinks = true;
    BackgroundJobs::shared().handleBackgroundJob(true);
    // The walk runs on the main thread, a slice per turn of the event loop, so the window stays
    // responsive and no other thread ever touches the live items. Items are found again by id at
    // every slice, so a change of the outline between slices is safe.
    struct Walk {
        OutlinerDocument* document;
        std::weak_ptr<bool> alive;
        std::vector<std::uint64_t> ids;
        size_t next = 0;
        int sliceSize;
    };
    auto walk = std::make_shared<Walk>();
    walk->document = this;
    walk->alive = _lifeToken;
    walk->sliceSize = std::max(1, sliceSize);
    for (OutlineItem* item : _document->outline().items())
        if (auto* viewItem = dynamic_cast<OutlineViewItem*>(item); viewItem && viewItem->needUpdatingLinks())
            walk->ids.push_back(item->uniqueIdValue());
    auto step = std::make_shared<std::function<void()>>();
    *step = [walk, step]() {
        if (walk->alive.expired()) {
            *step = nullptr;
            return;
        }
        OutlinerDocument* document = walk->document;
        Outline& outline = document->_document->outline();
        const size_t end = std::min(walk->ids.size(), walk->next + size_t(walk->sliceSize));
        for (; walk->next < end; ++walk->next) {
            auto* item = dynamic_cast<OutlineViewItem*>(outline.itemWithUniqueID(walk->ids[walk->next]));
            if (item && item->needUpdatingLinks() && !item->isUpdatingLinks())
                item->updateLinksAndConnections();
        }
        if (walk->next < walk->ids.size()) {
            QTimer::singleShot(0, [step]() { (*step)(); });
            return;
        }
        document->_isUpdatingLinks = false;
        BackgroundJobs::shared().handleBackgroundJob(false);
        *step = nullptr; // breaks the cycle
    };
    (*step)();
}

} // namespace ziv
