// List labels: the numbering system and labelling style from the label field's list-style rule,
// and the label each item stores in its label field.
#include "model/ModelDefaults.h"
#include "model/AttributedItem.h"
#include "model/LabelingReads.h"
#include "model/ModelKeys.h"
#include "model/ModelServices.h"
#include "model/StyledItem.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Numbers.h"
#include "model/ModelFileKeys.h"

#include <array>
#include <optional>
#include <vector>

namespace ziv {

// Works out an item's list label from its compiled stylesheet and stores it in the label field.
// updateLabelingWithNumber is the main path: it reads the rule, has setNumberingSystem turn a
// changed system into a label type, then makes a handle, clears the label or builds a text. The
// memo keeps the inputs of the last labelling, so an unchanged handle or text is not made again,
// and _needToLayout tells whether the label was stored anew. The stylesheet must be compiled
// first, since rule, size and font come from that cache. LabelingReadsScope and the per-thread
// handle labels save repeated reads.
const QString& StyledItem::labelString() const
{
    static const QString none;
    return rare() && rare()->labelingMemo ? rare()->labelingMemo->_headingTitle : none;
}

namespace {

const QString KeyListStyleType = QStringLiteral("list-style-type");
// Looked up inside the "list-style-type" rule, not beside it: it holds the style dictionary that
// numbering system -1 reads.
const QString KeyListStyle = QStringLiteral("list-style");
const QString KeyHandleHeight = QStringLiteral("handle-height");

// Texts are kept as copies when non-empty, else none.
QString copyOrNone(const QString& text)
{
    return text.isEmpty() ? QString() : text;
}

// Qt's == takes a null and an empty QString as equal; here they differ, so both sides must come
// through copyOrNone, which turns empty texts into null ones, before they are compared.
bool sameText(const QString& a, const QString& b)
{
    return (a.isNull() && b.isNull()) || (!a.isNull() && !b.isNull() && a == b);
}

// The colour of a colour label; a number outside the label list (it comes from files and rules)
// gets the default text colour instead of reading past the list's end.
Ref<Color> labelColor(int number)
{
    const Ref<Array> labels = model_defaults::labelArray();
    if (labels && number >= 0 && number < labels->count())
        if (Ref<Dictionary> entry = labels->objectAtIndex(number).toDictionary())
            if (Ref<Color> color = entry->objectForKey(QStringLiteral("color")).as<Color>())
                return color;
    return Color::blackColor();
}

// A handle label as it is stored: every item whose handle has the same character, size and
// colour gets a copy of one label made and prepared for archiving once (the copies share its
// runs' immutable dictionaries), instead of measuring fonts for each of a million items. A reader
// that keeps nothing of the label gets a copy of that label as reading it would leave it (its
// saved font restored), restored once.
struct PreparedHandleLabel {
    QString title;
    float handleSize;
    Ref<Color> color;
    // Kept as the master and handed out as mutable copies only, so that a change to one item's
    // label does not reach the others.
    Ref<AttributedString> label;
    Ref<AttributedString> restored; // made when first asked for
};

// The reference points into the thread's vector and holds until the next call, which may grow or
// clear that vector; both callers copy from it at once. Colours match by identity first and by
// value second, and two null colours match as well.
PreparedHandleLabel& preparedHandleLabel(const QString& title, float handleSize, const Ref<Color>& color)
{
    // Per thread: the prepared labels are mutable strings, never shared across threads.
    thread_local std::vector<PreparedHandleLabel> prepared;
    for (PreparedHandleLabel& entry : prepared)
        if (entry.handleSize == handleSize && entry.title == title
            && (entry.color == color || (entry.color && color && entry.color->isEqual(*color))))
            return entry;
    Ref<ParagraphStyle> paragraph = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
    paragraph->setAlignment(TextAlignment::Center);
    Ref<Dictionary> attributes = Dictionary::create({{FontAttributeName, Font::systemFontOfSize(handleSize)},
        {ForegroundColorAttributeName, color}, {ParagraphStyleAttributeName, paragraph}});
    Ref<AttributedString> label = AttributedString::create(title, attributes);
    // Prepared before the label is kept, so the copies taken later carry the result and
    // updateHandleLabel can store them without preparing them again.
    model_services::prepareValueForArchiving(Value(label));
    // A bound on memory: the 65th different combination drops all 64 kept ones, and those still in
    // use are made again when next asked for.
    if (prepared.size() >= 64)
        prepared.clear();
    prepared.push_back({title, handleSize, color, label, nullptr});
    return prepared.back();
}

Ref<AttributedString> handleLabel(const QString& title, float handleSize, const Ref<Color>& color)
{
    return preparedHandleLabel(title, handleSize, color).label->mutableCopy();
}

Ref<AttributedString> restoredHandleLabel(const QString& title, float handleSize, const Ref<Color>& color)
{
    PreparedHandleLabel& entry = preparedHandleLabel(title, handleSize, color);
    if (!entry.restored) {
        // Restoring works on a copy, because entry.label has to stay in its archived form for
        // handleLabel.
        entry.restored = entry.label->mutableCopy();
        model_services::restoreValueAfterArchiving(Value(entry.restored));
    }
    return entry.restored->mutableCopy();
}

const std::array<QString, 4>& handleTitleKeys()
{
    static const std::array<QString, 4> keys {QStringLiteral("global.paste.handle_char.attribute"),
        QStringLiteral("global.paste.handle_char.sibling"), QStringLiteral("global.paste.handle_char.expand"),
        QStringLiteral("global.paste.handle_char.collapse")};
    return keys;
}

// The key indexes handleTitleKeys and must be 0 to 3, as handleTitleKeyOf gives it. A default that
// is missing or not a string gives an empty title.
QString handleTitleOfDefaults(int key)
{
    const Value stored = model_defaults::copiedDefaults()->objectForKey(handleTitleKeys()[std::size_t(key)]);
    return stored.isString() ? stored.toString() : QString(QLatin1String(""));
}

// The size is the value of the "handle-height" rule among the item field's formats; without a
// stylesheet, those formats or that rule it is 16.
float handleSizeOf(const Ref<Dictionary>& cache)
{
    const Ref<Dictionary> itemFormats = cache ? cache->dictionaryForKey(FieldItem) : nullptr;
    const Ref<Dictionary> heightRule = itemFormats ? itemFormats->dictionaryForKey(KeyHandleHeight) : nullptr;
    return heightRule ? heightRule->floatForKey(KeyValue) : 16.0f;
}

} // namespace

// Null when the quick route is off, even inside a scope. Callers then read stylesheet and defaults
// directly, so both ways have to give the same answers.
LabelingReadsScope* LabelingReadsScope::active()
{
    return quickRoute() ? current() : nullptr;
}

// The returned reference lasts only until the next call for another stylesheet, which may move the
// vector's elements or overwrite this one. Callers take what they need before asking again.
LabelingReadsScope::StylesheetReads& LabelingReadsScope::readsOf(const Ref<Dictionary>& cache)
{
    for (std::size_t n = 0; n < _stylesheets.size(); ++n) {
        // The search begins at the entry used last and wraps round: with _last 2 and four entries
        // it tries 2, 3, 0, 1. Neighbouring items that share a stylesheet are thus found at the
        // first step.
        const std::size_t at = (_last + n) % _stylesheets.size();
        if (_stylesheets[at].cache == cache) {
            _last = at;
            return _stylesheets[at];
        }
    }
    // A stylesheet without a list-style rule is kept too, with a null rule and a nil value, so its
    // absence is not looked up again.
    StylesheetReads reads;
    reads.cache = cache;
    if (cache)
        if (const Ref<Dictionary> formats = cache->dictionaryForKey(FieldLabel))
            reads.rule = formats->dictionaryForKey(KeyListStyleType);
    if (reads.rule) {
        reads.ruleValue = reads.rule->objectForKey(KeyValue);
        reads.bias = int(reads.rule->integerForKey(QStringLiteral("bias")));
    }
    // Rows of all different stylesheets are read on their own past these.
    if (_stylesheets.size() >= 32) {
        // Once 32 are held, the newcomer takes the place of the entry used last and _last stays
        // where it is; the other 31 remain available.
        _stylesheets[_last] = std::move(reads);
        return _stylesheets[_last];
    }
    _stylesheets.push_back(std::move(reads));
    _last = _stylesheets.size() - 1;
    return _stylesheets.back();
}

const QString& LabelingReadsScope::handleTitle(int key)
{
    const std::size_t at = std::size_t(key);
    // The flag, not the text, says whether the default was read, since an empty title is a valid
    // answer. A default changed while the scope lives is not seen for a title already read.
    if (!_titleRead[at]) {
        _titles[at] = handleTitleOfDefaults(key);
        _titleRead[at] = true;
    }
    return _titles[at];
}

Ref<Color> LabelingReadsScope::labelColor(int number)
{
    for (const auto& [known, color] : _colors)
        if (known == number)
            return color;
    // The qualification is needed: a plain labelColor here would name this member and not the free
    // function. Past 16 kept numbers a colour is still found, but looked up each time.
    Ref<Color> color = ziv::labelColor(number);
    if (_colors.size() < 16)
        _colors.emplace_back(number, color);
    return color;
}

// Null before the stylesheet is compiled, as well as when its label field has no list-style rule.
Ref<Dictionary> StyledItem::compiledListStyleRule() const
{
    if (!stylesheetArrayCache())
        return {};
    Ref<Dictionary> formats = stylesheetArrayCache()->dictionaryForKey(FieldLabel);
    return formats ? formats->dictionaryForKey(KeyListStyleType) : nullptr;
}

namespace {

// The label type and digit a numbering system sets, and whether its labels end with a full stop.
struct SystemLabeling {
    // The type is the style number updateLabelingWithNumber switches on, with 0 for no label. The
    // digit is how many trailing parts of the title are shown, 0 meaning that the system sets no
    // count of its own.
    int type;
    int digit;
    bool withSuffix;
};

// Null: the system keeps the type the item has (the custom system over a type already set).
std::optional<SystemLabeling> labelingOfSystem(int system, int labelType)
{
    switch (system) {
    case HandleLabelType:
        return SystemLabeling {HandleLabelType, 1, false};
    case -1:
        // The custom system needs some type other than 0, or the item would be taken as unlabelled
        // before its own style is read; type 1 stands in until then.
        if (labelType == 0)
            return SystemLabeling {1, 0, true};
        return std::nullopt;
    case 1:
        return SystemLabeling {6, 0, false};
    case 2:
        return SystemLabeling {1, 0, true};
    case 3:
        return SystemLabeling {1, 1, true};
    case 4:
        return SystemLabeling {3, 1, true};
    case 5:
        return SystemLabeling {2, 1, true};
    case 6:
        return SystemLabeling {5, 1, true};
    case 7:
        return SystemLabeling {4, 1, true};
    case 8:
        return SystemLabeling {7, 0, false};
    case 9:
        return SystemLabeling {8, 0, false};
    case 10:
        return SystemLabeling {9, 0, false};
    case 11:
        return SystemLabeling {10, 0, false};
    default:
        return SystemLabeling {0, 0, false};
    }
}

} // namespace

// Attribute items are forced to the handle system whatever the rule says. When labelingOfSystem
// gives nothing, the system is recorded but the type, digit and texts stay as they were.
void StyledItem::setNumberingSystem(int system)
{
    if (isAttributeItem())
        system = HandleLabelType;
    _numberingSystem = system;
    if (isAttributeItem())
        memo()._prevNumberingSystem = HandleLabelType;
    const std::optional<SystemLabeling> labeling = labelingOfSystem(system, _labelType);
    if (!labeling)
        return;
    _labelType = labeling->type;
    _headingDigit = labeling->digit;
    // A part not made yet holds these empty texts already.
    if (!labeling->withSuffix && !hasNumberingMemo())
        return;
    // Texts of the former system are cleared first, so that a prefix or hyphen from
    // setLabelingStyleWithDict does not show up in the new system's labels.
    numbering()._headingPrefix = numbering()._headingHyphen = numbering()._headingChar = QString();
    numbering()._headingSuffix = labeling->withSuffix ? QStringLiteral(".") : QString();
}

// Nil stands for no rule, which labelOutcomeWithRuleValue takes as unlabelled unless the item is
// an attribute item.
Value StyledItem::listStyleRuleValue() const
{
    const Ref<Dictionary> rule = compiledListStyleRule();
    return rule ? rule->objectForKey(KeyValue) : Value();
}

// Foretells the kind of label without changing the item. Any change to how
// updateLabelingWithNumber picks its branch has to be made here as well, or the two will disagree.
StyledItem::LabelOutcome StyledItem::labelOutcomeWithRuleValue(const Value& ruleValue) const
{
    // As updateLabelingWithNumber decides, with the numbering system it would set first.
    if (isAttributeItem())
        return LabelOutcome::Handle;
    int type = 0;
    if (!ruleValue.isNil()) {
        const int system = ruleValue.toInt();
        // The value a fresh memo starts with. An item that has no memo yet is judged as if it had
        // one, without making it.
        static const int unlabelled = StyledItemLabelingMemo()._prevNumberingSystem;
        const int previous
            = rare() && rare()->labelingMemo ? rare()->labelingMemo->_prevNumberingSystem : unlabelled;
        type = _labelType;
        // The type follows the system only when the system changed, because the labelling itself
        // calls setNumberingSystem only then; otherwise the item's present type counts.
        if (system != previous)
            if (const std::optional<SystemLabeling> labeling = labelingOfSystem(system, _labelType))
                type = labeling->type;
    }
    // Tested before invisibility, since an invisible item still gets its handle.
    if (type == HandleLabelType)
        return LabelOutcome::Handle;
    if (type == 0 || objectForKeyDirectly(KeyInvisible, FieldItem).toBool())
        return LabelOutcome::None;
    return LabelOutcome::Text;
}

// A null dictionary changes nothing. The memo's _prevNumberingSystem is left alone, so these
// settings last while the rule's system equals the remembered one; a differing system makes
// updateLabelingWithNumber call setNumberingSystem, which may replace them.
void StyledItem::setLabelingStyleWithDict(const Ref<Dictionary>& labeling)
{
    if (!labeling)
        return;
    _labelType = labeling->integerForKey(QStringLiteral("style"));
    _headingDigit = labeling->integerForKey(QStringLiteral("digit"));
    numbering()._headingPrefix = labeling->objectForKey(QStringLiteral("prefix")).toString();
    numbering()._headingHyphen = labeling->objectForKey(QStringLiteral("hyphen")).toString();
    numbering()._headingSuffix = labeling->objectForKey(QStringLiteral("suffix")).toString();
    numbering()._headingChar = labeling->objectForKey(QStringLiteral("string")).toString();
    _numberingSystem = labeling->integerForKey(QStringLiteral("system"));
}

namespace {

// The size of the item's handle, read once per compiled stylesheet inside a LabelingReadsScope.
float handleSizeOfItem(const StyledItem& item, LabelingReadsScope* reads)
{
    if (!reads)
        return handleSizeOf(item.stylesheetArrayCache());
    LabelingReadsScope::StylesheetReads& stylesheet = reads->readsOf(item.stylesheetArrayCache());
    // Read on first demand, since only handles need a size, and marked by a flag because no float
    // value is set apart to mean unread.
    if (!stylesheet.handleSizeRead) {
        stylesheet.handleSize = handleSizeOf(stylesheet.cache);
        stylesheet.handleSizeRead = true;
    }
    return stylesheet.handleSize;
}

// Which of handleTitleKeys the item's handle shows.
int handleTitleKeyOf(const StyledItem& item)
{
    if (!item.child())
        return item.isAttributeItem() ? 0 : 1;
    return item.boolForKey(KeyExpand, FieldItem) ? 2 : 3;
}

} // namespace

// Makes the handle again only when its size, colour number, child or title key differs from the
// memo, or when the last label was not a handle. The child is compared by pointer, so another
// first child counts as a change too.
void StyledItem::updateHandleLabel()
{
    LabelingReadsScope* const reads = LabelingReadsScope::active();
    const float handleSize = handleSizeOfItem(*this, reads);
    const int colorLabel = objectForKeyDirectly(KeyColorLabel, FieldItem).toInt();
    // A parent's handle shows whether its family is open, so an expansion or a collapse since
    // the last labelling makes the handle again.
    const int key = handleTitleKeyOf(*this);
    LabelingMemo& labeling = memo();
    // A label drawn since as a number or as none replaced the handle's title and value: the
    // handle is drawn again even when its own inputs are as they were (an undone labeling).
    const bool handleShown = labeling._savedHeadingMode == HandleLabelType;
    if (!(handleShown && handleSize == labeling._prevHandleSize && colorLabel == labeling._prevHandleLabel
            && child() == labeling._prevChild && key == labeling._prevHandleTitleKey)) {
        labeling._prevHandleSize = handleSize;
        labeling._prevHandleLabel = colorLabel;
        labeling._prevChild = child();
        labeling._prevHandleTitleKey = key;
        labeling._headingTitle = reads ? reads->handleTitle(key) : handleTitleOfDefaults(key);
        // Already prepared for archiving, as setObject would leave it.
        setObjectDirectly(handleLabel(labeling._headingTitle, handleSize,
                              reads ? reads->labelColor(colorLabel) : labelColor(colorLabel)),
            KeyValue, FieldLabel);
        _needToLayout = true;
    }
    // Set even when the handle was kept. The saved mode lets the next call recognise a shown
    // handle, and a later text label, whose style differs from it, is made anew.
    labeling._savedHeadingMode = labeling._prevHeadingMode = labeling._prevNumberingSystem = HandleLabelType;
}

// Builds the label from the item's present state and writes neither the memo nor the field. Its
// inputs must stay the same as those of updateHandleLabel, or a reader would get a different
// handle from the stored one.
Ref<AttributedString> StyledItem::handleLabelAsRead() const
{
    LabelingReadsScope* const reads = LabelingReadsScope::active();
    const float handleSize = handleSizeOfItem(*this, reads);
    const int colorLabel = objectForKeyDirectly(KeyColorLabel, FieldItem).toInt();
    const int key = handleTitleKeyOf(*this);
    return restoredHandleLabel(reads ? reads->handleTitle(key) : handleTitleOfDefaults(key), handleSize,
        reads ? reads->labelColor(colorLabel) : labelColor(colorLabel));
}

void StyledItem::updateMadeHandleAfterExpansion()
{
    // labelledYet() comes first because it guards the read through rare(). Items last labelled
    // with a text or with nothing are left alone, since updateHandleLabel would turn their label
    // into a handle.
    if (labelledYet() && rare()->labelingMemo->_savedHeadingMode == HandleLabelType)
        updateHandleLabel();
}

// The number is the count reached before this item, and _headingNumber holds the count after it.
// With number 2, a visible item with a text label becomes 3, while an invisible one, an unlabelled
// one or a handle stays at 2.
void StyledItem::updateLabelingWithNumber(int number, const QString& prefix)
{
    Ref<Dictionary> rule;
    int bias = 0;
    Value ruleValue;
    if (LabelingReadsScope* const reads = LabelingReadsScope::active()) {
        const LabelingReadsScope::StylesheetReads& stylesheet = reads->readsOf(stylesheetArrayCache());
        rule = stylesheet.rule;
        bias = stylesheet.bias;
        ruleValue = stylesheet.ruleValue;
    } else {
        rule = compiledListStyleRule();
        bias = rule ? int(rule->integerForKey(QStringLiteral("bias"))) : 0;
        ruleValue = rule ? rule->objectForKey(KeyValue) : Value();
    }
    // The bias shifts where numbering starts: at indent level 3 with bias 1 the relative level is
    // 2, while at indent level 1 it is 0, where numbered styles give an empty title.
    const int relativeLevel = indentLevel() - bias;
    // Cleared first, so that after the call it speaks of this labelling alone.
    _needToLayout = false;
    LabelingMemo& labeling = memo();
    labeling._prevRelativeLevel = labeling._savedRelativeLevel;
    labeling._savedRelativeLevel = relativeLevel;
    // Read only where it decides: a handle is neither counted nor left without a label by it.
    std::optional<bool> invisibleRead;
    const auto invisible = [&] {
        if (!invisibleRead)
            invisibleRead = objectForKeyDirectly(KeyInvisible, FieldItem).toBool();
        return *invisibleRead;
    };

    int itemNumber = number;
    if (ruleValue.isNil()) {
        // Without a rule the type goes back to 0. Remembering system 0 makes a later rule with any
        // other system pass through setNumberingSystem again.
        _labelType = 0;
        labeling._prevNumberingSystem = 0;
    } else {
        const int system = ruleValue.toInt();
        // Setting the system only on a change keeps a type, digit and texts that were set on the
        // item by other means while the rule stays the same.
        if (system != labeling._prevNumberingSystem) {
            setNumberingSystem(system);
            labeling._prevNumberingSystem = isAttributeItem() ? HandleLabelType : system;
        }
        labeling._prevHeadingNumber = labeling._savedHeadingNumber;
        // The order of the tests matters: invisible() comes after the type tests, so a handle or
        // an unlabelled item does not cause that read.
        const bool counted = _labelType != HandleLabelType && _labelType != 0 && !invisible() && !isAttributeItem();
        itemNumber = counted ? number + 1 : number;
        labeling._savedHeadingNumber = itemNumber;
    }

    if (_labelType == HandleLabelType || isAttributeItem()) {
        updateHandleLabel();
    } else if (_labelType == 0 || invisible()) {
        // The title is kept for labelString() although no label is stored. At relative level 0 or
        // less it is the prefix alone; deeper, prefix "1.2" and number 3 give "1.2.3".
        if (relativeLevel <= 0)
            memo()._headingTitle = prefix.isEmpty() ? QString(QLatin1String("")) : prefix;
        else
            memo()._headingTitle = prefix.isEmpty() ? QString::number(itemNumber)
                                             : QStringLiteral("%1.%2").arg(prefix).arg(itemNumber);
        setObject(Value(), KeyValue, FieldLabel);
        _needToLayout = true;
        // Mode 0 matches neither a handle nor a text style, so the next label of either kind is
        // made anew instead of being taken as unchanged.
        memo()._savedHeadingMode = memo()._prevHeadingMode = memo()._prevNumberingSystem = 0;
    } else {
        // Shift the inputs of the last computation to the previous ones.
        memo()._prevHeadingMode = memo()._savedHeadingMode;
        memo()._prevHeadingDigit = memo()._savedHeadingDigit;
        numbering()._prevHeadingFontDict = numbering()._savedHeadingFontDict;
        numbering()._prevHeadingFontHolder = numbering()._savedHeadingFontHolder;
        numbering()._prevNumberingPrefix = copyOrNone(numbering()._savedNumberingPrefix);
        numbering()._prevNumberingHyphen = copyOrNone(numbering()._savedNumberingHyphen);
        numbering()._prevNumberingSuffix = copyOrNone(numbering()._savedNumberingSuffix);
        numbering()._prevNumberingChar = copyOrNone(numbering()._savedNumberingChar);

        // Worked on as local copies: a custom style from the stylesheet overrides them for this
        // label and leaves the item's own settings untouched.
        int style = _labelType, digit = _headingDigit;
        QString labelPrefix = numbering()._headingPrefix, hyphen = numbering()._headingHyphen, suffix = numbering()._headingSuffix,
                custom = numbering()._headingChar;
        if (_numberingSystem == -1) {
            const Ref<Dictionary> labeling = rule ? rule->dictionaryForKey(KeyListStyle) : nullptr;
            if (labeling && !labeling->isEmpty()) {
                style = labeling->integerForKey(QStringLiteral("style"));
                digit = labeling->integerForKey(QStringLiteral("digit"));
                custom = QString();
                // Style -2 shows a fixed text from the rule in place of a number, and digit 0 goes
                // with it because there are no parts to trim.
                if (style == -2) {
                    custom = labeling->objectForKey(QStringLiteral("string")).toString();
                    digit = 0;
                }
                labelPrefix = labeling->objectForKey(QStringLiteral("prefix")).toString();
                hyphen = labeling->objectForKey(QStringLiteral("hyphen")).toString();
                suffix = labeling->objectForKey(QStringLiteral("suffix")).toString();
            } else {
                ADVANCED_LOG("*** recursiveUpdateLabelSizeWithNumber: no stylesheet for labeling!");
                style = 1;
                digit = 0;
                labelPrefix = hyphen = suffix = custom = QString();
            }
        }

        const Ref<Dictionary> attributes = textAttributesForLabeling();
        memo()._savedHeadingMode = style;
        memo()._savedHeadingDigit = digit;
        // Compared by address below, so a stylesheet compiled anew with an equal but separate font
        // dictionary still makes the label again.
        numbering()._savedHeadingFontDict = attributes.get();
        numbering()._savedHeadingFontHolder = attributes;
        numbering()._savedNumberingPrefix = copyOrNone(labelPrefix);
        numbering()._savedNumberingHyphen = copyOrNone(hyphen);
        numbering()._savedNumberingSuffix = copyOrNone(suffix);
        numbering()._savedNumberingChar = copyOrNone(custom);

        if (style != 0) {
            // Mode, digit, font, number and texts are compared with the previous call, but prefix
            // and child with the last time the label was made, as those two are written only then.
            // Anything new that affects the text has to be added here, or stale labels will stay.
            bool unchanged = memo()._savedHeadingMode == memo()._prevHeadingMode && memo()._savedHeadingDigit == memo()._prevHeadingDigit
                && numbering()._savedHeadingFontDict == numbering()._prevHeadingFontDict && memo()._savedHeadingNumber == memo()._prevHeadingNumber
                && sameText(numbering()._savedNumberingPrefix, numbering()._prevNumberingPrefix)
                && sameText(numbering()._savedNumberingHyphen, numbering()._prevNumberingHyphen)
                && sameText(numbering()._savedNumberingSuffix, numbering()._prevNumberingSuffix)
                && sameText(numbering()._savedNumberingChar, numbering()._prevNumberingChar)
                && sameText(copyOrNone(prefix), numbering()._prevPrefixString) && memo()._prevChild == child();
            // The level matters by itself here: style 6 takes it as an argument, and for numbered
            // styles digit 0 may be replaced by it below. An item moved deeper with the same
            // number and prefix must therefore be labelled again.
            if (unchanged && (style == 6 || digit == 0 || digit > 1)
                && memo()._prevRelativeLevel != memo()._savedRelativeLevel)
                unchanged = false;
            if (!unchanged) {
                // A copy, because the attributes belong to a compiled stylesheet or to the default
                // font and are shared with other items, while the paragraph style is replaced
                // below.
                Ref<Dictionary> labelAttributes
                    = attributes ? attributes->mutableCopy() : Dictionary::create();
                memo()._prevChild = child();
                numbering()._prevPrefixString = copyOrNone(prefix);
                QString text;
                bool customText = false;
                switch (style) {
                case -2:
                    memo()._headingTitle = custom.isNull() ? QString(QLatin1String("")) : custom;
                    text = memo()._headingTitle;
                    customText = true;
                    break;
                case 6:
                    memo()._headingTitle = numberStringInHarvardWithNumber(itemNumber, relativeLevel);
                    break;
                case 7:
                    // Depends on nothing but the presence of children; setChild reports the item
                    // as changed when that presence changes under type 7, so that the sign can
                    // follow.
                    memo()._headingTitle = child() ? QStringLiteral("+") : QStringLiteral("-");
                    break;
                case 8:
                    memo()._headingTitle = QString(QChar(0x2666));
                    break;
                case 9:
                    memo()._headingTitle = QString(QChar(0x25CF));
                    break;
                case 10:
                    memo()._headingTitle = QString(QChar(0x25AA));
                    break;
                default:
                    // Numbered styles drop even the prefix here, unlike the branch without a
                    // label, which passes it on in the title.
                    if (relativeLevel <= 0) {
                        memo()._headingTitle = QString(QLatin1String(""));
                    } else {
                        // Prefix "2" and number text "3" give "2.3", or "2-3" when the hyphen is
                        // "-"; without a prefix the number text stands alone.
                        const QString numberText = numberStringWithNumber(itemNumber, style);
                        if (prefix.isEmpty())
                            memo()._headingTitle = numberText;
                        else if (!hyphen.isEmpty())
                            memo()._headingTitle = prefix + hyphen + numberText;
                        else
                            memo()._headingTitle = QStringLiteral("%1.%2").arg(prefix, numberText);
                    }
                    // Systems 3 to 7 keep their own digit; the others show as many parts as the
                    // item is deep. Title "1.2.3" at relative level 2 becomes "2.3" under system 2
                    // and "3" under system 3, before the suffix is added.
                    if (_numberingSystem < 3 || _numberingSystem > 7)
                        digit = relativeLevel;
                    break;
                }
                if (!customText) {
                    // Trimming: the last digit parts of the title.
                    if (digit == 0 || memo()._headingTitle.isEmpty()) {
                        text = memo()._headingTitle;
                    } else {
                        // Must be the separator the title was joined with, or the split would find
                        // the wrong parts. A title with fewer parts than the digit is shown whole.
                        const QString separator = hyphen.isEmpty() ? QStringLiteral(".") : hyphen;
                        const QStringList parts = memo()._headingTitle.split(separator);
                        text = parts.size() < digit ? memo()._headingTitle
                                                    : parts.mid(parts.size() - digit).join(separator);
                    }
                }
                // Decoration.
                if (relativeLevel > 0 || !text.isEmpty()) {
                    if (!labelPrefix.isEmpty())
                        text = labelPrefix + text;
                    if (!suffix.isEmpty())
                        text = text + suffix;
                }
                if (Ref<ParagraphStyle> paragraph
                    = labelAttributes->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>()) {
                    // Copied before the indents are cleared, since the paragraph style may still
                    // be the one the shared attributes hold; other settings, such as alignment,
                    // are kept.
                    Ref<ParagraphStyle> copy = paragraph->mutableCopy();
                    copy->setFirstLineHeadIndent(0);
                    copy->setHeadIndent(0);
                    copy->setTailIndent(0);
                    labelAttributes->setObject(copy, ParagraphStyleAttributeName);
                }
                // Stored through setObject, which prepares the value for archiving; this text is
                // newly built, unlike the handle labels that were prepared beforehand.
                setObject(AttributedString::create(text, labelAttributes), KeyValue, FieldLabel);
                _needToLayout = true;
            }
        }
    }
    _headingNumber = itemNumber;
}

} // namespace ziv
