// The third class of the item chain: the item's compiled stylesheet with the cascade that made it
// (shared with the items below that have no rules of their own), its checkbox flag, and its list
// label (numbering system, label string and running number, and the label field's value).
#pragma once

#include "model/OutlineItem.h"
#include "toolbox/RouteSwitch.h"

#include <memory>

namespace ziv {

class AttributedString;
class Columns;

namespace family_lists {
// Whether items compiled one after another with the same own set, level and parent share their
// cascade list (the quick route) or each make one of their own (the plain route). For tests.
inline RouteSwitch quickRoute;
} // namespace family_lists

// The label type, and numbering system, of an item whose list label is a handle drawn in a tab
// square: the stylesheets' "handle" list style, and every attribute item's label.
constexpr int HandleLabelType = -1000;

// What the last labelling of an item computed from, to tell whether the label must be made
// again. The texts and attributes of a numbered label have a part of their own: a handle label
// (the common case, and every shown row of a large outline has one) needs only the numbers.
struct StyledItemNumberingMemo {
    QString _headingPrefix, _headingHyphen, _headingSuffix, _headingChar;
    const Dictionary* _savedHeadingFontDict = nullptr; // compared by identity only
    QString _savedNumberingPrefix, _savedNumberingHyphen, _savedNumberingSuffix, _savedNumberingChar;
    const Dictionary* _prevHeadingFontDict = nullptr;
    QString _prevNumberingPrefix, _prevNumberingHyphen, _prevNumberingSuffix, _prevNumberingChar;
    QString _prevPrefixString;
    // Keeps the attributes compared by identity alive, so a new dictionary never reuses the address.
    Ref<Dictionary> _savedHeadingFontHolder, _prevHeadingFontHolder;
};

// The label string and the numbers of the last labelling. Only items that have been labelled
// need it, so it is made on first use.
struct StyledItemLabelingMemo {
    QString _headingTitle; // the label string
    float _prevHandleSize = 0.0f;
    int _prevHandleLabel = -1;
    int _prevHandleTitleKey = -1; // which of the handle characters the last handle showed
    int _prevNumberingSystem = -5963; // no system has it: the first rule value always applies
    int _savedRelativeLevel = -1, _savedHeadingMode = 0, _savedHeadingDigit = 0;
    int _savedHeadingNumber = 0;
    int _prevRelativeLevel = -2, _prevHeadingMode = -1, _prevHeadingDigit = -1;
    int _prevHeadingNumber = -1;
    OutlineItem* _prevChild = nullptr; // compared by identity only
    std::unique_ptr<StyledItemNumberingMemo> _numbering;
};

class StyledItem : public OutlineItem {
public:
    StyledItem();
    ~StyledItem() override;
    QString className() const override { return QStringLiteral("StyledItem"); }
    StyledItem* asStyledItem() override { return this; }

    // Stylesheet cache.
    virtual void updateStylesheetArrayCacheWithColumns(Columns* columns);
    Ref<Dictionary> reproduceCompiledStylesheetsWithColumns(Columns* columns);
    bool applyStylesheetArrayWithColumns(Columns* columns);
    void recursiveUpdateStylesheetArrayCacheWithColumns(Columns* columns, OutlineItem* stopItem);
    void flushStylesheetArrayCache() { _stylesheetArrayCache = nullptr; }
    // The compiled stylesheet an item made from stored entries came with, taken as it is: one is
    // never changed in place (as configureWithDictionary takes it out of a dictionary).
    void takeStylesheetArrayCache(const Ref<Dictionary>& cache) { _stylesheetArrayCache = cache; }
    void recursiveFlushStylesheetArrayCacheWithItem(OutlineItem* stopItem);
    void setPrevStylesheetArrayCache(const Ref<Dictionary>& cache);
    Ref<Dictionary> stylesheetArrayCacheInAncestor() const;
    void configureWithDictionary(const Ref<Dictionary>& dictionary) override;
    Ref<Dictionary> textAttributesForField(const QString& field) const;
    Ref<Dictionary> textAttributesForLabeling() const;
    QStringList namedStyles() const;
    bool hasNamedStylesForMe() const;
    // While one lives on this thread, the items of the outline take the document's tag set as it
    // was when it was made: a walk that compiles every item of a large outline looked it up in
    // the document's attributes for each item, and compiling changes no tags.
    class TagSetHeld {
    public:
        explicit TagSetHeld(Outline* outline);
        ~TagSetHeld();
        TagSetHeld(const TagSetHeld&) = delete;
        TagSetHeld& operator=(const TagSetHeld&) = delete;

    private:
        const Outline* _outerOutline;
        Ref<Array> _outerTags;
    };
    bool doesItemHaveStyleSheetAtLevel(int level) const
    {
        return _effectiveBeginingLevelOfStyleSheet <= level && level <= _effectiveEndLevelOfStyleSheet;
    }
    // "%d %d": indent level, and 1 for an attribute item.
    QString familyKey() const;

    const Ref<Dictionary>& stylesheetArrayCache() const { return _stylesheetArrayCache; }
    const Ref<Dictionary>& prevStylesheetArrayCache() const { return _prevStylesheetArrayCache; }
    const Ref<Dictionary>& stylesheetArrayCacheForFamily() const { return _stylesheetArrayCacheForFamily; }
    // The cascade entries of the item and its ancestors, nearest first; shared with the items
    // below that add none of their own, so never changed in place.
    Ref<Array> familyStyleSheets() const { return _familyStyleSheets ? _familyStyleSheets : Array::create(); }
    bool hasItemStyleSheets() const { return _hasItemStyleSheets; }
    void setHasItemStyleSheets(bool value) { _hasItemStyleSheets = value; }
    bool hasNamedStyles() const { return _hasNamedStyles; }
    bool hasStyleSheets() const { return _hasStyleSheets; }
    int effectiveBeginingLevelOfStyleSheet() const { return _effectiveBeginingLevelOfStyleSheet; }
    int effectiveEndLevelOfStyleSheet() const { return _effectiveEndLevelOfStyleSheet; }
    bool needToLayout() const { return _needToLayout; }
    void setNeedToLayout(bool value) { _needToLayout = value; }

    // Checkbox flag and children.
    bool hasCheckbox() const;
    virtual void setHasCheckbox(bool value);
    void setChild(OutlineItem* item) override;

    // Flags that stylesheets switch. The window-side item classes extend them (the bookmark
    // list of the document's controller).
    // "filtered" of "_field_item": the item failed the conditions of its "filter" style.
    virtual bool isFiltered() const;
    virtual void setFiltered(bool value);
    // Stores "bookmark" of "_field_item" when it differs; nothing happens otherwise.
    virtual void setBookmark(bool value);
    // Never saved. Reads NO (and clears the flag) while the compiled stylesheet has no
    // "no-children" rule for "_field_item".
    virtual bool noChildren();
    virtual void setNoChildren(bool value) { _noChildren = value; }

    // List labelling (StyledItem+Labeling.cpp).
    void setNumberingSystem(int system);
    void setLabelingStyleWithDict(const Ref<Dictionary>& labeling);
    // number: the previous sibling's heading number (0 for a first child); prefix: the parent's
    // label string (null for none).
    void updateLabelingWithNumber(int number, const QString& prefix);
    int labelType() const { return _labelType; }
    // Whether the item has been labelled at all: one that has not is labelled when its row is
    // made or its label is read, from its place then.
    bool labelledYet() const { return rare() && rare()->labelingMemo; }
    int numberingSystem() const { return _numberingSystem; }
    const QString& labelString() const;
    int headingNumber() const { return _headingNumber; }
    int headingDigit() const { return _headingDigit; }
    // What labelling the item now would leave as its label, told without labelling it: a handle
    // (drawn in a tab square), no label, or a text that has to be made to be measured. A handle
    // and no label pass the number they are given on. ruleValue is listStyleRuleValue(), which
    // the items of one compiled stylesheet share.
    enum class LabelOutcome : unsigned char { Handle, None, Text };
    LabelOutcome labelOutcomeWithRuleValue(const Value& ruleValue) const;
    Value listStyleRuleValue() const;
    // The number an item whose label is a handle or none passes on, set ahead of its labelling
    // (which leaves the same), so the siblings below continue from it.
    void passOnHeadingNumber(int number) { _headingNumber = number; }
    // The handle label labelling would store in the item, as a read of it would find it (its
    // saved font restored), made for a reader without being stored.
    Ref<AttributedString> handleLabelAsRead() const;
    // A parent's handle shows whether its family is open: one made already is made again for an
    // expansion or a collapse, which lays out rows but need not label the row itself. One not
    // made yet is made from the flag when it is.
    void updateMadeHandleAfterExpansion();

protected:
    // The stored parent, else the parent; for an attribute item, its owner's stored parent.
    StyledItem* parentForCascade() const;

private:
    Ref<Dictionary> compiledListStyleRule() const;
    void updateHandleLabel();

    // The flags first, as bits of one byte: they fill the room the class below leaves after its
    // own, with room left for those of the class above.
    bool _hasItemStyleSheets : 1 = false;
    bool _hasNamedStyles : 1 = false;
    bool _hasStyleSheets : 1 = false;
    bool _noChildren : 1 = false;
    bool _needToLayout : 1 = false; // labelling
    // Stylesheet cache (one number beside the flags, the other with the numbers at the end).
    int _effectiveBeginingLevelOfStyleSheet = 0;
    Ref<Dictionary> _stylesheetArrayCache;
    Ref<Dictionary> _prevStylesheetArrayCache;
    Ref<Dictionary> _stylesheetArrayCacheForFamily;
    Ref<Array> _familyStyleSheets;
    using LabelingMemo = StyledItemLabelingMemo;
    using NumberingMemo = StyledItemNumberingMemo;
    LabelingMemo& memo()
    {
        RareMembers& rare = rareMembers();
        if (!rare.labelingMemo)
            rare.labelingMemo = std::make_unique<LabelingMemo>();
        return *rare.labelingMemo;
    }
    NumberingMemo& numbering()
    {
        LabelingMemo& labeling = memo();
        if (!labeling._numbering)
            labeling._numbering = std::make_unique<NumberingMemo>();
        return *labeling._numbering;
    }
    bool hasNumberingMemo() const { return rare() && rare()->labelingMemo && rare()->labelingMemo->_numbering; }
    int _effectiveEndLevelOfStyleSheet = 0;

    // Labelling.
    int _numberingSystem = HandleLabelType;
    int _labelType = 0;
    int _headingDigit = 0;
    int _headingNumber = 0;
};

} // namespace ziv
