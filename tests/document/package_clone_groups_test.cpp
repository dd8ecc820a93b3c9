// Clone groups survive differential saves: a member whose list grows or shrinks in place must be
// written again, or reopening the package joins it to an older group.
#include "model/CloneItem.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

CloneItem* clone(OutlineItem* item)
{
    return dynamic_cast<CloneItem*>(item);
}

// The ids a reopened item's "clones" list names.
std::set<std::uint64_t> listedIds(OutlinerDocument& document, std::uint64_t id)
{
    std::set<std::uint64_t> ids;
    CloneItem* item = clone(document.document().outline().itemWithUniqueID(id));
    if (!item || !item->cloneItemPointers())
        return ids;
    for (const Value& pointer : *item->cloneItemPointers())
        ids.insert(pointer.toDictionary()->objectForKey(PointerID).toUInt64());
    return ids;
}

} // namespace

TEST(PackageCloneGroups, EveryGroupIsWholeAfterDifferentialSaves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clones.ziv2"));
    ScriptedPrompt prompt;
    OutlinerDocument owner;
    owner.setPasswordPrompt(&prompt);
    owner.setCopiedDefaults(Dictionary::create());
    std::vector<OutlineItem*> items = fillDocument(owner, 20);
    auto save = [&] {
        DocumentError error;
        return owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error);
    };
    ASSERT_TRUE(save());

    // Each step is saved on its own, as a differential: a group made, grown, then left by one.
    clone(items[0])->registerNewCloneToClones(clone(items[1]));
    ASSERT_TRUE(save());
    clone(items[1])->registerNewCloneToClones(clone(items[2]));
    ASSERT_TRUE(save());
    clone(items[3])->registerNewCloneToClones(clone(items[4]));
    clone(items[3])->registerNewCloneToClones(clone(items[5]));
    ASSERT_TRUE(save());
    for (CloneItem* member : clone(items[5])->cloneItems())
        if (member != items[5])
            member->unregisterClone(clone(items[5]));
    clone(items[5])->recursiveUnlinkAndFlushClonesWithItem(items[5]);
    ASSERT_TRUE(save());
    EXPECT_GT(QDir(path).entryList({QStringLiteral("items_*")}, QDir::Files).size(), 3);

    ScriptedPrompt reader;
    OutlinerDocument reopened;
    reopened.setPasswordPrompt(&reader);
    DocumentError error;
    ASSERT_TRUE(reopened.readFromURL(QUrl::fromLocalFile(path), kZivDocumentType, &error));
    const std::vector<std::set<std::size_t>> expected = {{0, 1, 2}, {3, 4}};
    for (const auto& group : expected) {
        std::set<std::uint64_t> ids;
        for (std::size_t index : group)
            ids.insert(items[index]->uniqueIdValue());
        for (std::size_t index : group)
            EXPECT_EQ(listedIds(reopened, items[index]->uniqueIdValue()), ids) << "item " << index;
    }
    EXPECT_TRUE(listedIds(reopened, items[5]->uniqueIdValue()).empty());
    EXPECT_TRUE(listedIds(reopened, items[6]->uniqueIdValue()).empty());
}
