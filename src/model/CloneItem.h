// Clone membership: items that stand in several places of the tree and stay joined. Members of
// a group list each other under "clones"; the root of each cloned subtree is marked "clone" and
// bounds the search for corresponding members. Pasted copies carry their clone information and
// rebuild their groups here.
#pragma once

#include "model/StyledItem.h"

namespace ziv {

class CloneItem : public StyledItem {
public:
    CloneItem() = default;
    QString className() const override { return QStringLiteral("CloneItem"); }
    CloneItem* asCloneItem() override { return this; }

    // Deleted items (held by undo) cannot join a group; the controller's item class answers it.
    virtual bool isDeleted() const { return false; }

    bool isClone() const { return _isClone; }
    void setCloneState(bool value) { _isClone = value; }
    bool isCloned() const { return _isCloned; }
    void setClonedState(bool value);
    Ref<Array> cloneItemPointers() const;
    std::vector<CloneItem*> cloneItems() const;
    bool containsCloneWithUniqueID(const Value& uniqueId) const;
    bool isCloneOf(const OutlineItem* item) const;
    bool registerClone(CloneItem* item);
    bool unregisterClone(CloneItem* item);
    void removeCloneWithPointer(const Ref<Dictionary>& pointer);
    void registerNewCloneToClones(CloneItem* item);
    CloneItem* correspondingCloneOf(CloneItem* item);
    CloneItem* siblingInClonesOf(CloneItem* item);
    void configureWithDictionary(const Ref<Dictionary>& dictionary) override;

    CloneItem* cloneOriginalItem() const { return _cloneOriginalItem; }
    const Ref<Dictionary>& cloneOriginalItemDict() const { return _cloneOriginalItemDict; }
    const Ref<Dictionary>& cloneDescendantInfo() const { return _cloneDescendantInfo; }

    // Walks with a stop item.
    void recursiveCollectCloneInfoTo(Array& records, OutlineItem* stopItem);
    void recursiveUnlinkAndFlushClonesWithItem(OutlineItem* stopItem);
    void recursiveUnlinkClonesWithItem(OutlineItem* stopItem);
    int recursiveNumberOfClonedItemsWithItem(OutlineItem* stopItem);
    int recursiveCheckCloneDescendantOf(OutlineItem* item, OutlineItem* stopItem);
    int recursiveCheckConflictClonedMoveTo(OutlineItem* target, OutlineItem* stopItem);
    void recursiveCollectCloneOriginalId(Dictionary& previousIds, OutlineItem* stopItem);
    void reconstructClonesWithPreviousIds(const Dictionary& previousIds, OutlineItem* stopItem);
    void recursiveMakeCloneWithLevelFromItem(OutlineItem* stopItem);
    void reconstructCloneDatabeseWithLinks(bool links, OutlineItem* stopItem);
    void reconstructCloneDatabeseWithLinks();

protected:
    CloneItem* resolve(const Value& pointer) const;

private:
    CloneItem* _cloneOriginalItem = nullptr; // not owned
    Ref<Dictionary> _cloneOriginalItemDict;
    Ref<Dictionary> _cloneDescendantInfo;
    bool _isClone = false;
    bool _isCloned = false;
};

// Keys of the clone information.
inline const QString KeyClones = QStringLiteral("clones");
inline const QString KeyClone = QStringLiteral("clone");
inline const QString KeyCloneOriginalItem = QStringLiteral("clone original item");
inline const QString KeyCloneDescendantInfo = QStringLiteral("clone descendant info");

} // namespace ziv
