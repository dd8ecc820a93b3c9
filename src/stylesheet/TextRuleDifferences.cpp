/*
 * Carries a change of text rules over to text that is already formatted.
 * `diffBetweenTwoTextAttributes` reduces two rule sets to the entries that differ, and
 * `changeTextAttributesWithDiffDict` applies that dictionary to the runs that still match the
 * previous defaults, so formatting that departs from them stays. The two agree on how a removal is
 * written: a lost bold becomes an unbold bit and a lost text colour a clear colour, which the
 * second function turns into removing the attribute. Helpers in between walk the text run by run
 * and write back new fonts, colours or copied paragraph styles.
 */
#include "stylesheet/TextRuleDifferences.h"

#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "stylesheet/FontAttributes.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Colors.h"
#include "toolbox/Drawing.h"
#include "toolbox/Strings.h"
#include "toolbox/TextAttributes.h"
#include "stylesheet/StylesheetInternal.h"

#include <algorithm>

namespace ziv {

namespace {

Ref<Dictionary> ruleIn(const Ref<Dictionary>& rules, const QString& format)
{
    return rules ? rules->dictionaryForKey(format) : Ref<Dictionary>();
}

// Works on a copy because the rule still belongs to the caller's rule set, which must not change
// while a difference is built.
Ref<Dictionary> copyWithValue(const Ref<Dictionary>& rule, const Value& value)
{
    Ref<Dictionary> copy = rule->mutableCopy();
    copy->setObject(value, RuleValue);
    return copy;
}

// A value that is not a number counts as different, even against another such value, so two rules
// without a usable number still yield an entry. Numbers compare by amount: 12 and 12.0 are equal.
bool differAsDoubles(const Value& a, const Value& b)
{
    if (!a.isNumber() || !b.isNumber())
        return true;
    return a.toDouble() != b.toDouble();
}

// Whether the rules' values differ for the comparison of that format (both rules present).
bool valuesDiffer(const QString& format, const Dictionary& newRule, const Dictionary& previousRule)
{
    const Value& n = newRule.objectForKey(RuleValue);
    const Value& p = previousRule.objectForKey(RuleValue);
    if (format == FormatFontSize || format == FormatLineHeight)
        return differAsDoubles(n, p);
    if (format == FormatFontWeight || format == FormatTextAlign)
        return n.toInt() != p.toInt();
    if (format == FormatTextColor || format == FormatTextBackgroundColor)
        return !isSameColor(n.as<Color>(), p.as<Color>());
    // The unit is part of the comparison: an indent of 2 in one unit and 2 in another differ
    // although the numbers agree.
    if (format == FormatTextIndent)
        return differAsDoubles(n, p)
            || newRule.integerForKey(RuleUnit) != previousRule.integerForKey(RuleUnit);
    if (format == FormatTabStops)
        return !isSameTabStops(n.toArray(), p.toArray());
    // Both sides are restored to the same form before comparing, as the text style is when it is
    // applied to the text.
    if (format == FormatTextStyle)
        return !isEqualTextAttributes(textAttributesRestoringTypography(n.toDictionary()),
            textAttributesRestoringTypography(p.toDictionary()));
    // "font-family-name" and anything else: equal objects.
    return n != p;
}

Ref<Font> fontOf(const Ref<Dictionary>& attributes)
{
    return attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : Ref<Font>();
}

Ref<ParagraphStyle> paragraphStyleOf(const Ref<Dictionary>& attributes)
{
    return attributes ? attributes->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>()
                      : Ref<ParagraphStyle>();
}

// Visits the runs of one attribute from the start, each clipped to begin at the visited index so
// that a run changed earlier in the walk is never visited again.
template<class Visit> void forEachRunOf(AttributedString& text, const QString& name, Visit&& visit)
{
    const qsizetype length = text.length();
    qsizetype index = 0;
    while (index < length && index < text.length()) {
        Range run;
        // The value is held as a copy of its own, since the visitor may replace the attribute it
        // came from. Limiting the search to the rest of the text makes the run start at the index.
        const Value value
            = text.attributeAtIndexLongestEffectiveRange(name, index, &run, {index, text.length() - index});
        // An empty run would leave the index where it is and the loop would never end.
        if (run.length <= 0)
            break;
        visit(value, run);
        // Advances by the run as it was found, not as the visitor left it. If 0 to 5 is changed to
        // look like 5 to 9, the next lookup still starts at 5 and sees just the second part.
        index = run.end();
    }
}

// The same over the runs of all attributes.
template<class Visit> void forEachRun(AttributedString& text, Visit&& visit)
{
    const qsizetype length = text.length();
    qsizetype index = 0;
    while (index < length && index < text.length()) {
        Range run;
        Ref<Dictionary> attributes
            = text.attributesAtIndexLongestEffectiveRange(index, &run, {index, text.length() - index});
        if (run.length <= 0)
            break;
        visit(attributes, run);
        index = run.end();
    }
}

// The font of a rule's descriptor when it has entries and the platform has such a font; null
// otherwise.
Ref<Font> fontOfDescriptor(const Dictionary& rule, double size)
{
    Ref<Dictionary> descriptor = rule.dictionaryForKey(RuleDescriptor);
    if (!descriptor || descriptor->isEmpty())
        return {};
    return Font::fontWithDescriptor(*descriptor, size);
}

// Offers each run's font to `change` and stores the answer; a null answer leaves the run alone. A
// run without a font is judged as if it had the default font, and gets a font of its own only when
// that one is changed. Without either font the run is skipped.
void changeFonts(AttributedString& text, const Ref<Font>& defaultFont,
    const std::function<Ref<Font>(const Ref<Font>& runFont)>& change)
{
    forEachRunOf(text, FontAttributeName, [&](const Value& value, Range run) {
        Ref<Font> runFont = value.as<Font>();
        if (!runFont)
            runFont = defaultFont;
        if (!runFont)
            return;
        if (Ref<Font> changed = change(runFont))
            text.addAttribute(FontAttributeName, Value(changed), run);
    });
}

// `matches` receives the run's own style, which may be null, beside the effective one, because
// alignment treats a missing style differently from the other paragraph attributes.
void changeParagraphStyles(AttributedString& text,
    const std::function<bool(const Ref<ParagraphStyle>& own, const ParagraphStyle& effective)>& matches,
    const std::function<void(ParagraphStyle& copy)>& change)
{
    const Ref<ParagraphStyle> fallback = ParagraphStyle::defaultParagraphStyle();
    forEachRunOf(text, ParagraphStyleAttributeName, [&](const Value& value, Range run) {
        Ref<ParagraphStyle> own = value.as<ParagraphStyle>();
        const ParagraphStyle& effective = own ? *own : *fallback;
        if (!matches(own, effective))
            return;
        // The style found may be shared with other runs or be the platform default, so the change
        // goes into a copy, which is made immutable again before it enters the text.
        Ref<ParagraphStyle> copy = effective.mutableCopy();
        change(*copy);
        copy->setMutable(false);
        text.addAttribute(ParagraphStyleAttributeName, Value(copy), run);
    });
}

// Replaces a colour where the run still shows the previous default. A missing attribute counts as
// black for text and as clear for background, both in the run and in the defaults, so without a
// default text colour, plain runs and explicitly black ones match while a red run is kept.
void changeColors(AttributedString& text, const QString& attribute, const Ref<Color>& newColor,
    const Ref<Dictionary>& previousDefaults)
{
    const Ref<Color> absent
        = attribute == ForegroundColorAttributeName ? Color::blackColor() : Color::clearColor();
    Ref<Color> reference = previousDefaults ? previousDefaults->objectForKey(attribute).as<Color>() : nullptr;
    if (!reference)
        reference = absent;
    // No colour, or one with zero alpha, means taking the attribute off. This is how the clear
    // colour recorded for a removed colour rule returns the text to having none.
    const bool removes = !newColor || newColor->alphaComponent() <= 0;
    forEachRunOf(text, attribute, [&](const Value& value, Range run) {
        Ref<Color> colour = value.as<Color>();
        if (!isSameColor(colour ? colour : absent, reference))
            return;
        if (removes)
            text.removeAttribute(attribute, run);
        else
            text.addAttribute(attribute, Value(newColor), run);
    });
}

} // namespace

// The order matters to `diffBetweenTwoTextAttributes`: the face must come before the family, which
// checks whether a face was seen, and the family before the style, whose entry it may fill in
// advance.
const QStringList& textFormats()
{
    static const QStringList formats = {FormatFontFamily, FormatFontFamilyName, FormatFontSize,
        FormatFontStyle, FormatFontWeight, FormatTextColor, FormatTextBackgroundColor, FormatTextIndent,
        FormatTextAlign, FormatTabStops, FormatLineHeight, FormatTextStyle};
    return formats;
}

bool isTextFormat(const QString& format)
{
    return textFormats().contains(format);
}

// Answers null rather than an empty dictionary when nothing differs, including when both rule sets
// are null. A rule present only in the new set is taken as it is; one present only in the previous
// set gets an entry for some formats, and the rest pass without one.
Ref<Dictionary> diffBetweenTwoTextAttributes(
    const Ref<Dictionary>& newRules, const Ref<Dictionary>& previousRules)
{
    Ref<Dictionary> difference = Dictionary::create();
    bool faceSeen = false;
    for (const QString& format : textFormats()) {
        Ref<Dictionary> n = ruleIn(newRules, format);
        Ref<Dictionary> p = ruleIn(previousRules, format);
        if (!n && !p)
            continue;
        if (n && !p) {
            difference->setObject(Value(n), format);
            continue;
        }
        if (!n) {
            // The rule was removed: only what must be actively taken off the text gets an entry.
            if (format == FormatFontFamily) {
                if (Ref<Dictionary> family = ruleIn(previousRules, FormatFontFamilyName))
                    difference->setObject(Value(family), format);
            } else if (format == FormatFontStyle) {
                // The plain style carries both the unbold and the unitalic bit, so applying it
                // clears either trait whichever the removed rule had set.
                difference->setObject(Value(copyWithValue(p, Value(PlainFontStyle))), format);
            } else if (format == FormatTextColor || format == FormatTextBackgroundColor) {
                difference->setObject(Value(copyWithValue(p, Value(Color::clearColor()))), format);
            }
            continue;
        }
        if (format == FormatFontFamily) {
            faceSeen = true;
            if (valuesDiffer(format, *n, *p))
                difference->setObject(Value(n), format);
        } else if (format == FormatFontFamilyName) {
            // With a face rule in both sets, the face decides the font and a changed family is not
            // recorded.
            if (faceSeen || !valuesDiffer(format, *n, *p))
                continue;
            difference->setObject(Value(n), format);
            // The style must be put on again in the new family.
            if (Ref<Dictionary> style = ruleIn(newRules, FormatFontStyle);
                style && !difference->containsKey(FormatFontStyle))
                difference->setObject(Value(style), FormatFontStyle);
        } else if (format == FormatFontStyle) {
            // The masks are compared as a whole. If they are equal, a style entry already put in
            // by the family branch stays; if they differ, the entry below overwrites it.
            const std::uint64_t newMask = n->objectForKey(RuleValue).toUInt64();
            const std::uint64_t previousMask = p->objectForKey(RuleValue).toUInt64();
            if (newMask == previousMask)
                continue;
            // A mask of traits to add cannot say that one was dropped, so dropped ones get their
            // opposite bit. Going from bold and italic to italic alone gives the italic bit plus
            // 4, the unbold bit; without it the text would stay bold.
            std::uint64_t mask = newMask;
            if ((previousMask & BoldFontMask) && !(newMask & BoldFontMask))
                mask |= UnboldFontMask;
            if ((previousMask & ItalicFontMask) && !(newMask & ItalicFontMask))
                mask |= UnitalicFontMask;
            difference->setObject(Value(copyWithValue(n, Value::unsignedInteger(mask))), format);
        } else if (valuesDiffer(format, *n, *p)) {
            difference->setObject(Value(n), format);
        }
    }
    return difference->isEmpty() ? Ref<Dictionary>() : difference;
}

// Applies a difference in a fixed order: whole text style, then face or family, then style and
// weight, then the independent attributes. Each step reads the text as the earlier ones left it.
// `previousDefaults` tells which runs may change, and `newDefaults` stands in for runs without a
// font and for missing references.
void changeTextAttributesWithDiffDict(AttributedString& text, const Ref<Dictionary>& difference,
    const Ref<Dictionary>& newDefaults, const Ref<Dictionary>& previousDefaults)
{
    // Returns before the typography is saved as well, so empty text or a null difference leaves
    // everything untouched.
    if (!difference || text.length() == 0)
        return;
    const FontManager& manager = FontManager::sharedFontManager();
    const Ref<Font> newFont = fontOf(newDefaults);
    const Ref<Font> previousFont = fontOf(previousDefaults);
    const Ref<Font> referenceFont = previousFont ? previousFont : newFont;

    // 1. Text style, on runs that still carry the defaults as a whole.
    if (Ref<Dictionary> rule = difference->dictionaryForKey(FormatTextStyle);
        rule && rule->containsKey(RuleValue)) {
        const Ref<Dictionary> reference
            = previousDefaults && !previousDefaults->isEmpty() ? previousDefaults : newDefaults;
        // Only runs with no attributes or with exactly the reference attributes take the style; a
        // run that differs from the defaults in a single attribute keeps all of its own.
        const Ref<Dictionary> style = textAttributesRestoringTypography(rule->dictionaryForKey(RuleValue));
        forEachRun(text, [&](const Ref<Dictionary>& attributes, Range run) {
            if (attributes->isEmpty() || isEqualTextAttributes(attributes, reference))
                replaceTextAttributes(style, text, run);
        });
    }

    // 2. Face or family; a new face already decides style and weight.
    bool faceChanged = false;
    if (Ref<Dictionary> rule = difference->dictionaryForKey(FormatFontFamily);
        rule && rule->containsKey(RuleValue)) {
        // Set as soon as there is a face entry, even if no run turns out to match, so steps 3 and
        // 4 are then skipped for the entire text.
        faceChanged = true;
        const QString faceName = rule->objectForKey(RuleValue).toString();
        const QString referenceName = referenceFont ? referenceFont->fontName() : QString();
        changeFonts(text, newFont, [&](const Ref<Font>& runFont) -> Ref<Font> {
            // Faces match by exact name: with a regular face as the reference, a run in the bold
            // face of the same family is left alone. Matching runs keep their own point size.
            if (runFont->fontName() != referenceName)
                return {};
            if (Ref<Font> described = fontOfDescriptor(*rule, runFont->pointSize()))
                return described;
            return getFontOfSize(faceName, runFont->pointSize());
        });
    } else if (Ref<Dictionary> rule = difference->dictionaryForKey(FormatFontFamilyName);
               rule && rule->containsKey(RuleValue)) {
        const QString family = rule->objectForKey(RuleValue).toString();
        const QString referenceFamily = referenceFont ? referenceFont->familyName() : QString();
        changeFonts(text, newFont, [&](const Ref<Font>& runFont) -> Ref<Font> {
            // Here the family alone decides, so bold and italic runs of the reference family move
            // along. A font from the rule's descriptor wins over the converted one.
            if (runFont->familyName() != referenceFamily)
                return {};
            Ref<Font> converted = manager.convertFontToFamily(runFont, family);
            if (Ref<Font> described = fontOfDescriptor(*rule, runFont->pointSize()))
                return described;
            return converted;
        });
    }

    if (!faceChanged) {
        // 3. Style: runs with at least the reference traits.
        if (Ref<Dictionary> rule = difference->dictionaryForKey(FormatFontStyle);
            rule && rule->containsKey(RuleValue)) {
            const std::uint64_t mask = rule->objectForKey(RuleValue).toUInt64();
            const std::uint32_t referenceTraits = manager.traitsOfFont(referenceFont);
            changeFonts(text, newFont, [&](const Ref<Font>& runFont) -> Ref<Font> {
                // The run may have more traits than the reference but not fewer. Against a bold
                // reference, a bold italic run passes and a regular one does not; a reference
                // without traits lets every run pass.
                if ((manager.traitsOfFont(runFont) & referenceTraits) != referenceTraits)
                    return {};
                Ref<Font> font = runFont;
                // Adding comes before removing, so if a mask holds both a trait and its opposite,
                // the opposite is applied last.
                for (std::uint32_t trait : {BoldFontMask, ItalicFontMask, UnboldFontMask, UnitalicFontMask})
                    if (mask & trait)
                        font = manager.convertFontToHaveTrait(font, trait);
                return font;
            });
        }
        // 4. Weight: runs of exactly the reference weight.
        if (Ref<Dictionary> rule = difference->dictionaryForKey(FormatFontWeight);
            rule && rule->containsKey(RuleValue)) {
            const int weight = rule->integerForKey(RuleValue);
            const int referenceWeight = manager.weightOfFont(referenceFont);
            changeFonts(text, newFont, [&](const Ref<Font>& runFont) -> Ref<Font> {
                if (manager.weightOfFont(runFont) != referenceWeight)
                    return {};
                return fontWithWeight(runFont, weight);
            });
        }
    }

    // 5. The attributes each entry touches alone.
    const Ref<ParagraphStyle> defaultStyle = ParagraphStyle::defaultParagraphStyle();
    const Ref<ParagraphStyle> previousStyle = paragraphStyleOf(previousDefaults);
    const ParagraphStyle& referenceStyle = previousStyle ? *previousStyle : *defaultStyle;
    // A `return` inside this visitor ends just the current entry and the walk goes on. Face,
    // family, style, weight and text style entries match no branch here, having been handled
    // above.
    difference->forEach([&](const QString& format, const Value& ruleValue) {
        Ref<Dictionary> rule = ruleValue.toDictionary();
        if (!rule)
            return;
        const Value value = rule->objectForKey(RuleValue);
        if (format == FormatFontSize) {
            // Sizes below 1, including the 0 that an unusable value may give, are raised to 1.
            const double size = std::max(1.0f, value.toFloat());
            // The previous default size decides which runs follow, with the new default's as
            // fallback. With 12 as reference and 15 as the new size, runs of 12 become 15 and a
            // heading of 18 stays. If neither font exists the reference is 0, which no ordinary
            // run has.
            double referenceSize = previousFont ? previousFont->pointSize() : 0;
            if (referenceSize <= 0)
                referenceSize = newFont ? newFont->pointSize() : 0;
            changeFonts(text, newFont, [&](const Ref<Font>& runFont) -> Ref<Font> {
                if (runFont->pointSize() != referenceSize)
                    return {};
                return manager.convertFontToSize(runFont, size);
            });
        } else if (format == FormatTextColor) {
            changeColors(text, ForegroundColorAttributeName, value.as<Color>(), previousDefaults);
        } else if (format == FormatTextBackgroundColor) {
            changeColors(text, BackgroundColorAttributeName, value.as<Color>(), previousDefaults);
        } else if (format == FormatTextIndent) {
            const double indent = value.toDouble();
            // Taken from the previous defaults' paragraph style, or from the platform default
            // style when they have none; the paragraph branches below get their references the
            // same way.
            const double reference = referenceStyle.firstLineHeadIndent();
            changeParagraphStyles(
                text,
                [&](const Ref<ParagraphStyle>&, const ParagraphStyle& s) {
                    return s.firstLineHeadIndent() == reference;
                },
                [&](ParagraphStyle& copy) { copy.setFirstLineHeadIndent(indent); });
        } else if (format == FormatTextAlign) {
            const int alignment = value.toInt();
            // An alignment code from a damaged file is ignored rather than cast into the enumeration.
            if (!isAlignmentCode(alignment))
                return;
            const TextAlignment reference = referenceStyle.alignment();
            changeParagraphStyles(
                text,
                [&](const Ref<ParagraphStyle>& own, const ParagraphStyle&) {
                    // A run without a paragraph style counts as left aligned here, whatever
                    // alignment the default style has.
                    return (own ? own->alignment() : TextAlignment::Left) == reference;
                },
                [&](ParagraphStyle& copy) { copy.setAlignment(TextAlignment(alignment)); });
        } else if (format == FormatTabStops) {
            const Ref<Array> tabs = value.toArray();
            const Ref<Array> reference = referenceStyle.tabStops();
            changeParagraphStyles(
                text,
                [&](const Ref<ParagraphStyle>&, const ParagraphStyle& s) {
                    // Both tab lists must exist for a match; two missing lists do not count as
                    // equal.
                    return s.tabStops() && reference && isSameTabStops(s.tabStops(), reference);
                },
                [&](ParagraphStyle& copy) { copy.setTabStops(tabs); });
        } else if (format == FormatLineHeight) {
            const double multiple = value.toFloat();
            // Compared exactly, so a run whose multiple differs even slightly from the reference
            // counts as individually set and is left alone.
            const double reference = referenceStyle.lineHeightMultiple();
            changeParagraphStyles(
                text,
                [&](const Ref<ParagraphStyle>&, const ParagraphStyle& s) {
                    return s.lineHeightMultiple() == reference;
                },
                [&](ParagraphStyle& copy) { copy.setLineHeightMultiple(multiple); });
        }
    });

    // Comes after all steps so that it works on the final attributes, and runs even when no run
    // was changed.
    saveTypographyTextAttributes(text);
}

} // namespace ziv
