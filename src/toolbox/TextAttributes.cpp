/*
 * Carries fonts, tables and lists through storage by saving them as extra attributes next to the
 * live ones, and compares and replays formatting changes. Saving puts a font descriptor on each
 * run with a describable font and an RTFD wrapper over each table or list region, and takes away
 * the restored marker; restoring rebuilds from these and marks the run with the text's identity,
 * so that a fully marked text is not restored again. Two optional per-thread scopes share
 * descriptors and fonts between texts; without them the work is done run by run. A change that
 * replaces formatting must save tables first and fonts last, as replaceTextAttributes does.
 */
#include "toolbox/TextAttributes.h"

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include "platform/text/Color.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "toolbox/Colors.h"
#include "toolbox/RestoredFonts.h"
#include "toolbox/SavedFontDescriptors.h"
#include "toolbox/Strings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ziv {

namespace {

// The shared guard of the save and restore functions. The length test also matters to the one-run
// routes, which read the run at index 0.
bool changeable(const AttributedString& text)
{
    return text.isMutable() && text.length() > 0;
}

// Drops everything outside the standard names, so that saved descriptors, markers and other extras
// do not make two sets of formatting differ.
Ref<Dictionary> standardOnly(const Dictionary& attributes)
{
    auto reduced = Dictionary::create();
    for (const QString& name : standardAttributeNames()) {
        const Value& v = attributes.objectForKey(name);
        if (!v.isNil())
            reduced->setObject(v, name);
    }
    return reduced;
}

// The pointer is borrowed from the value and null for anything but a paragraph style. Callers keep
// the Value in a variable for as long as they use the style.
const ParagraphStyle* paragraphStyleOf(const Value& v)
{
    return dynamic_cast<const ParagraphStyle*>(v.toObject().get());
}

// Differing values of one standard attribute, compared as the formatting comparison does.
bool valuesDiffer(const Value& a, const Value& b)
{
    // Colours, numbers and paragraph styles come before the general test because each has its own
    // idea of equality; in each case a value of the kind against one of another kind differs.
    auto ca = a.as<Color>(), cb = b.as<Color>();
    if (ca || cb)
        return !(ca && cb) || !isSameColor(ca, cb);
    // Compared as doubles, so an integer 1 and a floating 1.0 are the same.
    if (a.isNumber() || b.isNumber())
        return !(a.isNumber() && b.isNumber()) || a.toDouble() != b.toDouble();
    const ParagraphStyle *pa = paragraphStyleOf(a), *pb = paragraphStyleOf(b);
    if (pa || pb)
        return !(pa && pb) || !isSameParagraph(pa, pb);
    if (a.type() != b.type())
        return true;
    if (a.isObject() && b.isObject() && a.toObject()->className() != b.toObject()->className())
        return true;
    return !(a == b);
}

// A marker counts only if it holds this text's identity: one that came along with attributes
// copied from another text does not. A single run without it stops the walk with false.
bool everyRunMarked(const AttributedString& text, const QString& marker)
{
    bool all = true;
    const std::uint64_t identity = text.identity();
    text.enumerateAttribute(marker, {0, text.length()}, [&](const Value& v, Range, bool* stop) {
        if (v.isNil() || !v.isNumber() || v.toUInt64() != identity) {
            all = false;
            *stop = true;
        }
    });
    return all;
}

// The smallest range over both, any gap included: {2, 3} and {10, 4} give {2, 12}. A range not
// found is neutral, so a union can start from it.
Range unionRange(Range a, Range b)
{
    if (a.location == Range::NotFound)
        return b;
    if (b.location == Range::NotFound)
        return a;
    qsizetype start = std::min(a.location, b.location);
    return {start, std::max(a.end(), b.end()) - start};
}

bool hasBlocksOrLists(const ParagraphStyle* style)
{
    return style && (!style->textBlocks().empty() || !style->textLists().empty());
}

} // namespace

// Built at the first call and shared from then on, hence frozen before it is handed out.
const Ref<Dictionary>& standardTextAttributes()
{
    static const Ref<Dictionary> set = [] {
        auto d = Dictionary::create();
        for (const QString& name : standardAttributeNames())
            d->setObject(QString(QLatin1String("")), name);
        d->setMutable(false);
        return d;
    }();
    return set;
}

// Measures are compared in single precision. Two missing styles are not the same here, so callers
// test for that first. Text blocks and lists play no part in the answer.
bool isSameParagraph(const ParagraphStyle* a, const ParagraphStyle* b)
{
    if (!a || !b)
        return false;
    auto f = [](double v) { return float(v); };
    if (int(a->alignment()) != int(b->alignment())
        || f(a->firstLineHeadIndent()) != f(b->firstLineHeadIndent())
        || f(a->headIndent()) != f(b->headIndent()) || f(a->tailIndent()) != f(b->tailIndent())
        || f(a->lineHeightMultiple()) != f(b->lineHeightMultiple())
        || f(a->lineSpacing()) != f(b->lineSpacing())
        || f(a->defaultTabInterval()) != f(b->defaultTabInterval())
        || f(a->maximumLineHeight()) != f(b->maximumLineHeight())
        || f(a->minimumLineHeight()) != f(b->minimumLineHeight())
        || f(a->paragraphSpacing()) != f(b->paragraphSpacing())
        || f(a->paragraphSpacingBefore()) != f(b->paragraphSpacingBefore()))
        return false;
    // Tab stops count only when both styles have an array of them.
    if (a->tabStops() && b->tabStops())
        return isSameTabStops(a->tabStops(), b->tabStops());
    return true;
}

bool isEqualTextAttributes(const Ref<Dictionary>& a, const Ref<Dictionary>& b)
{
    if (!a || !b)
        return !a && !b;
    Ref<Dictionary> ra = standardOnly(*a), rb = standardOnly(*b);
    if (!ra->isEqual(*rb))
        return false;
    const ParagraphStyle* pa = paragraphStyleOf(a->objectForKey(ParagraphStyleAttributeName));
    const ParagraphStyle* pb = paragraphStyleOf(b->objectForKey(ParagraphStyleAttributeName));
    // Needed because isSameParagraph answers false for two missing styles.
    if (!pa && !pb)
        return true;
    return isSameParagraph(pa, pb);
}

// Standard attributes that the new set lacks are gone from the range afterwards; a null set just
// clears them. The steps depend on their order: tables and lists are wrapped while the styles
// still hold them, put back once the new attributes are in, and the fonts are described last, so
// that the descriptors match the new fonts.
void replaceTextAttributes(const Ref<Dictionary>& attributes, AttributedString& text, Range range)
{
    if (!changeable(text))
        return;
    saveTableAndListTextAttributes(text);
    for (const QString& name : standardAttributeNames())
        text.removeAttribute(name, range);
    if (attributes)
        text.addAttributes(*attributes, range);
    restoreTableAndListTextAttributes(text);
    saveTypographyTextAttributes(text);
}

// Answers one dictionary per changed position, with the attributes to set, a null value for each
// one to remove, and the position under DifferentialIndexKey. Texts without changes give an empty
// array; a missing or empty text, two immutable texts or unequal lengths give a null one.
Ref<Array> text_attributes_differentials(
    const Ref<AttributedString>& oldText, const Ref<AttributedString>& newText)
{
    if (!oldText || !newText || (!oldText->isMutable() && !newText->isMutable()))
        return nullptr;
    if (oldText->length() == 0 || newText->length() == 0 || oldText->length() != newText->length())
        return nullptr;
    auto result = Array::create();
    const qsizetype n = oldText->length();
    qsizetype i = 0;
    // The runs of both texts split the positions into stretches of constant formatting; the
    // changes are worked out once per stretch and recorded for each of its positions.
    while (i < n) {
        Range oldRun, newRun;
        Ref<Dictionary> oldAttributes = oldText->attributesAtIndex(i, &oldRun);
        Ref<Dictionary> newAttributes = newText->attributesAtIndex(i, &newRun);
        // With old runs 0-4 and 4-10 and new runs 0-6 and 6-10, the stretches are 0-4, 4-6 and
        // 6-10.
        const qsizetype end = std::min(oldRun.end(), newRun.end());
        auto changes = Dictionary::create();
        const bool hasOld = !oldAttributes->isEmpty(), hasNew = !newAttributes->isEmpty();
        if (hasNew && !hasOld) {
            for (const QString& name : standardAttributeNames())
                if (const Value& v = newAttributes->objectForKey(name); !v.isNil())
                    changes->setObject(v, name);
        } else if (hasOld && !hasNew) {
            // Nothing is left of the old formatting, so each standard attribute it had is recorded
            // as removed.
            for (const QString& name : standardAttributeNames())
                if (!oldAttributes->objectForKey(name).isNil())
                    changes->setObject(Value::null(), name);
        } else if (hasOld && hasNew && !isEqualTextAttributes(oldAttributes, newAttributes)) {
            for (const QString& name : standardAttributeNames()) {
                const Value& o = oldAttributes->objectForKey(name);
                const Value& v = newAttributes->objectForKey(name);
                if (!v.isNil() && o.isNil())
                    changes->setObject(v, name);
                else if (v.isNil() && !o.isNil())
                    changes->setObject(Value::null(), name);
                else if (!v.isNil() && valuesDiffer(o, v))
                    changes->setObject(v, name);
            }
        }
        if (!changes->isEmpty())
            for (qsizetype k = i; k < end; ++k) {
                // A copy for each position, as every entry carries an index of its own.
                auto entry = changes->mutableCopy();
                entry->setObject(Value(qint64(k)), DifferentialIndexKey);
                result->addObject(entry);
            }
        i = std::max(end, i + 1);
    }
    return result;
}

// Replays the entries of text_attributes_differentials on a text. Attributes are set as recorded,
// except that a font with other traits is reached by converting the font now in place. The edits
// are grouped between beginEditing and endEditing, and the attributes are fixed once at the end.
void apply_text_attributes_differentials(const Ref<AttributedString>& text, const Ref<Array>& differentials)
{
    if (!text || !text->isMutable() || !differentials || differentials->isEmpty())
        return;
    FontManager& manager = FontManager::sharedFontManager();
    text->beginEditing();
    for (const Value& entryValue : *differentials) {
        Ref<Dictionary> entry = entryValue.toDictionary();
        if (!entry)
            continue;
        const Value& indexValue = entry->objectForKey(DifferentialIndexKey);
        const std::int64_t index = indexValue.toInt64();
        // The text may be shorter than the one the entries were made from; positions it does not
        // have are passed over.
        if (indexValue.isNil() || index < 0 || index >= text->length())
            continue;
        const Range at {qsizetype(index), 1};
        entry->forEach([&](const QString& name, const Value& value) {
            if (name == DifferentialIndexKey)
                return;
            // A null value is the recorded removal, as opposed to a nil one, which means an absent
            // key.
            if (value.isNull()) {
                text->removeAttribute(name, at);
                return;
            }
            auto newFont = value.as<Font>();
            auto current
                = name == FontAttributeName ? text->attributeAtIndex(name, at.location).as<Font>() : nullptr;
            // With no font to convert from, or a value that is not a font, the recorded value is
            // set as it is.
            if (!newFont || !current) {
                text->addAttribute(name, value, at);
                return;
            }
            if (current->traits() == newFont->traits()) {
                text->addAttribute(name, value, at);
                return;
            }
            // Read before any conversion, so the four trait tests below compare the two end points
            // and not a font halfway.
            const bool currentBold = current->isBold(), currentItalic = current->isItalic();
            const bool newBold = newFont->isBold(), newItalic = newFont->isItalic();
            // Only what differs is converted: from 12-point regular to 14-point bold in one
            // family, the size and then the bold trait. Traits are added before others are taken
            // away, so bold to italic passes through bold italic.
            Ref<Font> font = current;
            if (font->familyName() != newFont->familyName())
                font = manager.convertFontToFamily(font, newFont->familyName());
            if (font->pointSize() != newFont->pointSize())
                font = manager.convertFontToSize(font, newFont->pointSize());
            if (newBold && !currentBold)
                font = manager.convertFontToHaveTrait(font, BoldFontMask);
            if (newItalic && !currentItalic)
                font = manager.convertFontToHaveTrait(font, ItalicFontMask);
            if (currentBold && !newBold)
                font = manager.convertFontToHaveTrait(font, UnboldFontMask);
            if (currentItalic && !newItalic)
                font = manager.convertFontToHaveTrait(font, UnitalicFontMask);
            text->addAttribute(name, Value(font), at);
        });
    }
    text->endEditing();
    text->fixAttributesInRange({0, text->length()});
}

void saveStandardTextAttributes(AttributedString& text)
{
    saveTypographyTextAttributes(text);
    saveTableAndListTextAttributes(text);
}

// The table step adds paragraph styles and a marker but no fonts, so the fonts restored first
// stay.
void restoreSavedStandardTextAttributes(AttributedString& text)
{
    restoreTypographyTextAttributes(text);
    restoreTableAndListTextAttributes(text);
}

// Fonts are told apart by address, which is sound because _known holds a reference to each and no
// address can be reused. The search starts at the last hit and wraps round: with _last at 3 and
// five fonts known it tries 3, 4, 0, 1, 2. Neighbouring runs of one font are thus found at the
// first try.
Ref<Dictionary> SavedFontDescriptorsScope::descriptorOf(const Ref<Font>& font)
{
    for (std::size_t n = 0; n < _known.size(); ++n) {
        const std::size_t at = (_last + n) % _known.size();
        if (_known[at].first.get() == font.get()) {
            _last = at;
            return _known[at].second;
        }
    }
    Ref<Dictionary> made = font->fontDescriptor();
    // Runs of all different fonts are described on their own past these.
    if (_known.size() < 16)
        _known.emplace_back(font, made);
    return made;
}

// Without a scope on this thread, or with the quick route off, every run's font is described on
// its own. The runs are gathered before any is changed, since adding attributes alters the very
// runs being walked.
void saveTypographyTextAttributes(AttributedString& text)
{
    if (!changeable(text))
        return;
    SavedFontDescriptorsScope* const saved = SavedFontDescriptorsScope::quickRoute() ? SavedFontDescriptorsScope::current() : nullptr;
    std::vector<std::pair<Range, Ref<Dictionary>>> runs;
    text.enumerateAttribute(FontAttributeName, {0, text.length()}, [&](const Value& v, Range r, bool*) {
        if (auto font = v.as<Font>())
            if (Ref<Dictionary> descriptor = saved ? saved->descriptorOf(font) : font->fontDescriptor();
                descriptor && !descriptor->isEmpty())
                runs.emplace_back(r, descriptor);
    });
    for (const auto& [r, descriptor] : runs) {
        text.addAttribute(FontDescriptorDictionaryAttributeName, Value(descriptor), r);
        // The descriptor is new, so an earlier restore no longer vouches for the run.
        text.removeAttribute(RestoredFontDescriptorMarkerAttributeName, r);
    }
}

// The fonts restored while a RestoredFontsScope lives on this thread, most recent first.
struct RestoredFonts {
    struct Known {
        Ref<Dictionary> descriptor; // a copy, as it was looked up
        // Part of the key: the same descriptor at another size is another entry.
        double size;
        Ref<Font> font; // null where the descriptor names none to be had
        // The text's descriptor last found equal, unchanged since: texts made from one (labels
        // copied from one made) hold the very same dictionary.
        Ref<Dictionary> lastSeen;
        // Paired with lastSeen: the same dictionary with another change count was altered in place
        // and has to be compared again.
        std::uint64_t lastSeenChanges = 0;
    };
    // Texts read one after another share few kinds: past these each is looked up afresh.
    static constexpr size_t kKept = 8;
    std::vector<Known> known;

    // Looks for an entry of the same size whose descriptor is the very dictionary last seen, or
    // failing that an equal one, and only then asks for the font. A failed lookup is kept as a
    // null font, so it is not repeated for the next text of that kind.
    Ref<Font> fontWithDescriptor(const Ref<Dictionary>& descriptor, double size)
    {
        for (size_t i = 0; i < known.size(); ++i) {
            Known& each = known[i];
            if (each.size != size)
                continue;
            const bool seen
                = each.lastSeen == descriptor && each.lastSeenChanges == descriptor->changeCount();
            if (!seen && !each.descriptor->isEqual(*descriptor))
                continue;
            if (!seen) {
                // Remembered so that the next text holding this dictionary is matched without
                // comparing contents.
                each.lastSeen = descriptor;
                each.lastSeenChanges = descriptor->changeCount();
            }
            // Moves the hit to the front and keeps the order of the others: a, b, c, d with i = 2
            // becomes c, a, b, d. From here on `each` refers to another entry, which is why the
            // font is taken from the front.
            if (i > 0)
                std::rotate(known.begin(), known.begin() + qsizetype(i), known.begin() + qsizetype(i) + 1);
            return known.front().font;
        }
        Ref<Font> font = Font::fontWithDescriptor(*descriptor, size);
        // The last entry is the one unused for longest.
        if (known.size() == kKept)
            known.pop_back();
        // A copy of the descriptor: the text's own may yet be changed in place.
        known.insert(known.begin(),
            Known {descriptor->mutableCopy(), size, font, descriptor, descriptor->changeCount()});
        return font;
    }

    // The attributes of a text's one run `run` once `font` is restored in it and it is marked
    // with `marker`: what adding the two entries to a copy of the run gives (the font where the
    // run had one, the mark where it had one or after the rest), in a dictionary of its own.
    // Texts made from one (labels copied from one made) share their run: it is put together
    // once, each text's copy of it only marked.
    Ref<Dictionary> restoredRun(const Ref<Dictionary>& run, const Ref<Font>& font, const Value& marker)
    {
        // The marker is not compared, because it differs from text to text; it is overwritten in
        // the copy instead. The change count rules out a run altered since it was stored.
        for (const Restored& each : restored)
            if (each.run == run && each.runChanges == run->changeCount() && each.font == font) {
                Ref<Dictionary> copy = each.attributes->mutableCopy();
                copy->setObject(marker, RestoredFontDescriptorMarkerAttributeName);
                return copy;
            }
        Ref<Dictionary> attributes = run->mutableCopy();
        attributes->setObject(Value(font), FontAttributeName);
        attributes->setObject(marker, RestoredFontDescriptorMarkerAttributeName);
        // Drops the entry stored first; unlike in known, a hit does not move an entry.
        if (restored.size() == kKept)
            restored.erase(restored.begin());
        // A separate copy is stored, so later changes to the dictionary handed to the text do not
        // reach the next one.
        restored.push_back({run, run->changeCount(), font, attributes->mutableCopy()});
        return attributes;
    }

private:
    struct Restored {
        Ref<Dictionary> run; // held: a run freed and another made at its address is not it
        std::uint64_t runChanges;
        Ref<Font> font;
        Ref<Dictionary> attributes;
    };
    std::vector<Restored> restored;
};

namespace {

// Uses the memo only with a scope on this thread and the quick route on; otherwise each call is a
// fresh lookup. May answer null, which callers have to test.
Ref<Font> restoredFont(const Ref<Dictionary>& descriptor, double size)
{
    RestoredFonts* const restoredFonts = RestoredFontsScope::current();
    return restoredFonts && typography_restore::quickRoute()
        ? restoredFonts->fontWithDescriptor(descriptor, size)
        : Font::fontWithDescriptor(*descriptor, size);
}

// Whether the text's one run is marked as restored for this very text, read without the
// lookups of ranges.
bool oneRunMarked(const AttributedString& text, const QString& marker)
{
    // Speaks for the whole text only when it has exactly one run, which callers check first.
    const Value& value = text.runAttributes(0)->objectForKey(marker);
    return !value.isNil() && value.isNumber() && value.toUInt64() == text.identity();
}

} // namespace

// Bases are initialised before members, so current() is asked after the new memo has been handed
// to ThreadScope. The destructor deletes what it answered.
RestoredFontsScope::RestoredFontsScope()
    : ThreadScope(new RestoredFonts)
    , _memo(current())
{
}

RestoredFontsScope::~RestoredFontsScope()
{
    delete _memo;
}

// Each run with a saved descriptor and a font gets the font the descriptor names, at the size of
// the font now in place, and is marked with the text's identity. A run whose font cannot be had
// keeps its present one and stays unmarked, so a later call tries it again.
void restoreTypographyTextAttributes(AttributedString& text)
{
    if (!changeable(text))
        return;
    const Value marker = Value::unsignedInteger(text.identity());
    // Nearly every text is one run: its font is restored in one change, from its run alone.
    if (typography_restore::quickRoute() && text.runCount() == 1) {
        // Each check alone leaves the text as it is: the one that most texts fail comes first,
        // so a text with no saved font is answered by one lookup.
        const Ref<Dictionary>& attributes = text.runAttributes(0);
        const Ref<Dictionary> descriptor
            = attributes->objectForKey(FontDescriptorDictionaryAttributeName).toDictionary();
        if (!descriptor || descriptor->isEmpty() || oneRunMarked(text, RestoredFontDescriptorMarkerAttributeName))
            return;
        const Ref<Font> current = attributes->objectForKey(FontAttributeName).as<Font>();
        if (!current)
            return;
        if (const Ref<Font> font = restoredFont(descriptor, current->pointSize())) {
            if (RestoredFonts* const restoredFonts = RestoredFontsScope::current();
                restoredFonts && typography_restore::quickRoute()) {
                // The dictionary handed over is the text's own and already holds both the font and
                // the marker, so the run is changed in a single step.
                text.takeRunAttributes(0, restoredFonts->restoredRun(attributes, font, marker));
                return;
            }
            // The two entries are set in one dictionary per thread, filled for each text and
            // emptied after: a first read of many texts made a dictionary for every text.
            thread_local const Ref<Dictionary> restoring = Dictionary::create();
            restoring->setObject(Value(font), FontAttributeName);
            restoring->setObject(marker, RestoredFontDescriptorMarkerAttributeName);
            text.addAttributes(*restoring, {0, text.length()});
            restoring->removeAllObjects();
        }
        return;
    }
    // Runs without a descriptor are never marked, so a text that mixes both kinds is gone through
    // on each call.
    if (everyRunMarked(text, RestoredFontDescriptorMarkerAttributeName))
        return;
    std::vector<std::pair<Range, Ref<Font>>> runs;
    text.enumerateAttribute(
        FontDescriptorDictionaryAttributeName, {0, text.length()}, [&](const Value& v, Range r, bool*) {
            Ref<Dictionary> descriptor = v.toDictionary();
            // The font at the start of the descriptor's run gives the size for all of that run.
            auto current = text.attributeAtIndex(FontAttributeName, r.location).as<Font>();
            if (!descriptor || descriptor->isEmpty() || !current)
                return;
            if (auto font = restoredFont(descriptor, current->pointSize()))
                runs.emplace_back(r, font);
        });
    for (const auto& [r, font] : runs) {
        text.addAttribute(FontAttributeName, Value(font), r);
        text.addAttribute(RestoredFontDescriptorMarkerAttributeName, marker, r);
    }
}

// Does for a bare dictionary what saveTypographyTextAttributes does for a text. The argument stays
// unchanged; null or empty input gives a new empty dictionary.
Ref<Dictionary> textAttributesIncludingTypography(const Ref<Dictionary>& attributes)
{
    if (!attributes || attributes->isEmpty())
        return Dictionary::create();
    auto result = attributes->mutableCopy();
    if (auto font = attributes->objectForKey(FontAttributeName).as<Font>())
        if (Ref<Dictionary> descriptor = font->fontDescriptor(); descriptor && !descriptor->isEmpty())
            result->setObject(Value(descriptor), FontDescriptorDictionaryAttributeName);
    return result;
}

// The counterpart for bare dictionaries. No marker is set, as there is no text whose identity it
// could hold, and so the font is looked up on each call.
Ref<Dictionary> textAttributesRestoringTypography(const Ref<Dictionary>& attributes)
{
    if (!attributes || attributes->isEmpty())
        return Dictionary::create();
    auto result = attributes->mutableCopy();
    Ref<Dictionary> descriptor = attributes->dictionaryForKey(FontDescriptorDictionaryAttributeName);
    auto font = attributes->objectForKey(FontAttributeName).as<Font>();
    if (descriptor && !descriptor->isEmpty() && font)
        if (auto restored = Font::fontWithDescriptor(*descriptor, font->pointSize()))
            result->setObject(Value(restored), FontAttributeName);
    return result;
}

// Walks the paragraph style runs. For one with blocks or lists it finds the whole extent of the
// tables and lists it belongs to, saves that region as one RTFD wrapper and goes on behind it: a
// cell at 10-20 of a table at 10-60 puts the wrapper on 10-60, and the walk resumes at 60.
void saveTableAndListTextAttributes(AttributedString& text)
{
    if (!changeable(text))
        return;
    qsizetype index = 0;
    while (index < text.length()) {
        Range run;
        Value styleValue = text.attributeAtIndex(ParagraphStyleAttributeName, index, &run);
        const ParagraphStyle* style = paragraphStyleOf(styleValue);
        qsizetype next = std::max(run.end(), index + 1);
        if (hasBlocksOrLists(style)) {
            Range region {Range::NotFound, 0};
            // A block that is not a table cell, or has no table, adds nothing to the region; if
            // nothing else does, the run is not saved.
            for (const auto& block : style->textBlocks())
                if (auto cell = dynamic_cast<const TextTableBlock*>(block.get()); cell && cell->table())
                    region = unionRange(region, text.rangeOfTextTable(cell->table().get(), run.location));
            for (const auto& list : style->textLists())
                region = unionRange(region, text.rangeOfTextList(list.get(), run.location));
            if (region.location != Range::NotFound) {
                if (Ref<FileWrapper> wrapper = RTFDFileWrapperFromRange(text, region, nullptr)) {
                    text.addAttribute(RTFDFileWrapperAttributeName, Value(wrapper), region);
                    // One unmarked run is enough to make everyRunMarked fail, so the next restore
                    // goes through the text again.
                    text.removeAttribute(RestoredTableAndListMarkerAttributeName, run);
                    next = std::max(next, region.end());
                }
            }
        }
        index = next;
    }
}

// Rebuilds a text from each saved wrapper and copies over just the paragraph styles that have
// blocks or lists; the characters and other attributes of the text stay its own.
void restoreTableAndListTextAttributes(AttributedString& text)
{
    if (!changeable(text))
        return;
    // Nearly every text is one run, and holds no saved table or list: answered from its run, by
    // one lookup where there is none.
    if (typography_restore::quickRoute() && text.runCount() == 1
        && (!text.runAttributes(0)->objectForKey(RTFDFileWrapperAttributeName).as<FileWrapper>()
            || oneRunMarked(text, RestoredTableAndListMarkerAttributeName)))
        return;
    if (everyRunMarked(text, RestoredTableAndListMarkerAttributeName))
        return;
    std::vector<std::pair<Range, Ref<FileWrapper>>> runs;
    text.enumerateAttribute(
        RTFDFileWrapperAttributeName, {0, text.length()}, [&](const Value& v, Range r, bool*) {
            if (auto wrapper = v.as<FileWrapper>())
                runs.emplace_back(r, wrapper);
        });
    const Value marker = Value::unsignedInteger(text.identity());
    for (const auto& run : runs) {
        const Range r = run.first;
        const Ref<FileWrapper>& wrapper = run.second;
        Value styleValue = text.attributeAtIndex(ParagraphStyleAttributeName, r.location);
        const ParagraphStyle* style = paragraphStyleOf(styleValue);
        // Live tables or lists win over saved ones. A run without a style is judged by the default
        // one.
        if (hasBlocksOrLists(style ? style : ParagraphStyle::defaultParagraphStyle().get()))
            continue;
        Ref<AttributedString> rebuilt = attributedStringWithRTFDFileWrapper(*wrapper);
        // The styles are placed by position, so a rebuilt text of another length than the run
        // cannot be matched and is left out.
        if (!rebuilt || rebuilt->length() != r.length || r.end() > text.length())
            continue;
        std::vector<std::pair<Range, Value>> styles;
        rebuilt->enumerateAttribute(
            ParagraphStyleAttributeName, {0, rebuilt->length()}, [&](const Value& v, Range sr, bool*) {
                if (hasBlocksOrLists(paragraphStyleOf(v)))
                    styles.emplace_back(Range {sr.location + r.location, sr.length}, v);
            });
        for (const auto& [sr, v] : styles)
            text.addAttribute(ParagraphStyleAttributeName, v, sr);
        // Set even when the rebuilt text had no such styles, so that the wrapper need not be read
        // again.
        text.addAttribute(RestoredTableAndListMarkerAttributeName, marker, r);
    }
}

} // namespace ziv
