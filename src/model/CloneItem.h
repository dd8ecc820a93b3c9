// Clone membership: items that stand in several places of the tree and stay joined. Members of
// a group list each other under "clones"; the root of each cloned subtree is marked "clone" and
// bounds the search for corresponding members. Pasted copies carry their clone information and
// rebuild their groups here.
#pragma once

#include "model/StyledItem.h"

namespace ziv {

// What a pasted copy brings to rebuild its clone group. Only pasted items have it, so it is
// made when first set.
struct PastedCloneInfo {
    CloneItem* originalItem = nullptr; // not owned
    Ref<Dictionary> originalItemDict;
    Ref<Dictionary> descendantInfo;
};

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

    CloneItem* cloneOriginalItem() const { return pastedIfAny() ? pastedIfAny()->originalItem : nullptr; }
    const Ref<Dictionary>& cloneOriginalItemDict() const { return pastedIfAny() ? pastedIfAny()->originalItemDict : none(); }
    const Ref<Dictionary>& cloneDescendantInfo() const { return pastedIfAny() ? pastedIfAny()->descendantInfo : none(); }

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
    PastedCloneInfo& pasted()
    {
        RareMembers& rare = rareMembers();
        if (!rare.pasted)
            rare.pasted = std::make_unique<PastedCloneInfo>();
        return *rare.pasted;
    }
    PastedCloneInfo* pastedIfAny() const { return rare() ? rare()->pasted.get() : nullptr; }
    static const Ref<Dictionary>& none()
    {
        static const Ref<Dictionary> nothing;
        return nothing;
    }
    // The flags first: they fill the room the class below leaves after its own.
    bool _isClone = false;
    bool _isCloned = false;
};

// Keys of the clone information.
inline const QString KeyClones = QStringLiteral("clones");
inline const QString KeyClone = QStringLiteral("clone");
inline const QString KeyCloneOriginalItem = QStringLiteral("clone original item");
inline const QString KeyCloneDescendantInfo = QStringLiteral("clone descendant info");

} // namespace ziv
