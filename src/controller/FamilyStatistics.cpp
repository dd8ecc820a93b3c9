#include "controller/FamilyStatistics.h"

#include "model/ControllerItem.h"

#include <unordered_set>

namespace ziv {

void recountFamiliesInOnePass(const std::vector<ControllerItem*>& roots)
{
    // Apart, the families' sums meet only in the parents outside them, where addition does not
    // mind the order; one family inside another would have its sums added twice.
    std::vector<OutlineItem*> met;
    std::unordered_set<OutlineItem*> seen;
    bool apart = true;
    for (ControllerItem* root : roots) {
        const size_t before = met.size();
        root->recursiveCollectFamilyIDsInArrayWithoutAttributes(met, root);
        for (size_t i = before; i < met.size() && apart; ++i)
            apart = seen.insert(met[i]).second;
        if (!apart)
            break;
    }
    if (!apart || roots.size() < 2) {
        for (ControllerItem* root : roots)
            root->recursiveUpdateStatisticsFromItem(root);
        return;
    }
    AttributedItem::StatisticsPass pass(roots.front()->outline());
    for (OutlineItem* item : met)
        if (AttributedItem* attributed = item->asAttributedItem())
            pass.update(attributed);
    pass.finish();
}

} // namespace ziv
