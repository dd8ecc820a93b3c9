#include "controller/FamilyStatistics.h"

#include "controller/PointerSet.h"
#include "model/ControllerItem.h"

namespace ziv {

void recountFamiliesInOnePass(const std::vector<ControllerItem*>& roots)
{
    // One family is walked as it is: nothing to find apart (a top item's family is the whole
    // outline).
    if (roots.size() < 2) {
        for (ControllerItem* root : roots)
            root->recursiveUpdateStatisticsFromItem(root);
        return;
    }
    // Apart, the families' sums meet only in the parents outside them, where addition does not
    // mind the order; one family inside another would have its sums added twice.
    // Each root is met at least: a paste of 100,000 items (each a family of one) grew the set
    // from empty, moving it to a table twice the size some fifteen times.
    std::vector<OutlineItem*> met;
    met.reserve(roots.size());
    PointerSet seen(roots.size());
    bool apart = true;
    for (ControllerItem* root : roots) {
        const size_t before = met.size();
        root->recursiveCollectFamilyIDsInArrayWithoutAttributes(met, root);
        for (size_t i = before; i < met.size() && apart; ++i)
            apart = seen.insert(met[i]);
        if (!apart)
            break;
    }
    if (!apart) {
        for (ControllerItem* root : roots)
            root->recursiveUpdateStatisticsFromItem(root);
        return;
    }
    AttributedItem::StatisticsPass pass(roots.front()->outline());
    pass.reserve(met.size());
    for (OutlineItem* item : met)
        if (AttributedItem* attributed = item->asAttributedItem())
            pass.update(attributed);
    pass.finish();
}

} // namespace ziv
