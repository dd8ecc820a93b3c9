/*
 * Works out the font and colours of one field's text and writes them into its attributes.
 * composeFontAttributesWithRules applies the rules in layers: the text style, then either a face
 * or the family, style and weight, then the size, and finally the colours, so later layers
 * override earlier ones. The other functions supply substitutes when a font name, a weight or a
 * family cannot be had. The check for an installed family comes after all the font rules, so that
 * the replacement is made from the font with its final traits and size.
 */
#include "stylesheet/FontAttributes.h"

#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/TextAttributes.h"
#include "stylesheet/StylesheetInternal.h"

#include <QFontInfo>

#include <cmath>

namespace ziv {

namespace {

// The font of a descriptor when the rule has a usable one: null when the platform has no font
// for it; `usable` tells whether the descriptor counted at all.
Ref<Font> fontOfRuleDescriptor(const Dictionary& rule, double size, bool* usable)
{
    Ref<Dictionary> descriptor = rule.dictionaryForKey(RuleDescriptor);
    *usable = descriptor && !descriptor->isEmpty();
    return *usable ? Font::fontWithDescriptor(*descriptor, size) : Ref<Font>();
}

bool isFamilyInstalled(const QString& family)
{
    // A family counts as installed when the font manager lists at least one member for it.
    return !family.isEmpty()
        && !FontManager::sharedFontManager().availableMembersOfFontFamily(family).isEmpty();
}

} // namespace

Ref<Font> fontOfNameOrSystem(const QString& fontName, double size)
{
    if (Ref<Font> font = Font::fontWithName(fontName, size))
        return font;
    return Font::systemFontOfSize(size);
}

Ref<Font> installedFontOrFallback(const Ref<Font>& font)
{
    // Null comes back as null, so the caller still has to test the result.
    if (!font || isFamilyInstalled(font->familyName()))
        return font;
    const FontManager& manager = FontManager::sharedFontManager();
    // The user font's family, or the installed family the desktop resolves it to (the user font
    // may be a generic alias such as "SansSerif"), or the first installed family at all.
    QStringList candidates;
    if (Ref<Font> user = Font::userFontOfSize(font->pointSize())) {
        candidates << user->familyName() << QFontInfo(user->toQFont()).family();
    }
    if (Ref<Font> system = Font::systemFontOfSize(font->pointSize()))
        candidates << QFontInfo(system->toQFont()).family();
    // With no families at all, value(0) gives an empty string, which isFamilyInstalled rejects.
    candidates << manager.availableFontFamilies().value(0);
    for (const QString& family : candidates) {
        if (!isFamilyInstalled(family))
            continue;
        Ref<Font> converted = manager.convertFontToFamily(font, family);
        // The conversion may answer with a font of another family, so the result counts only if
        // its family is the one asked for. Otherwise the next candidate is tried, and after the
        // last one the original font is returned.
        if (converted && converted->familyName().compare(family, Qt::CaseInsensitive) == 0)
            return converted;
    }
    return font;
}

// Tries a direct lookup and then moves step by step. The result can miss the requested weight: in
// a family with weights 5 and 9, stepping from 5 towards 8 ends at 9.
Ref<Font> fontWithWeight(const Ref<Font>& font, int weight)
{
    if (!font)
        return font;
    const FontManager& manager = FontManager::sharedFontManager();
    Ref<Font> result = font;
    const int originalWeight = manager.weightOfFont(result);
    if (Ref<Font> exact = manager.fontWithFamily(
            result->familyName(), manager.traitsOfFont(result), weight, result->pointSize()))
        result = exact;
    // Any change of weight by the lookup is accepted, even if it is not exact. If the font already
    // had the requested weight, neither branch below applies and it is returned.
    if (manager.weightOfFont(result) != originalWeight)
        return result;
    if (weight > manager.weightOfFont(result)) {
        while (weight > manager.weightOfFont(result)) {
            const int before = manager.weightOfFont(result);
            result = manager.convertWeight(true, result);
            // A step that changes nothing means the family has no heavier face, and without this
            // exit the loop would not end. Asked for 12 with weights 5 and 9, it goes from 5 to 9,
            // stays at 9, and then asks for the bold trait.
            if (manager.weightOfFont(result) == before)
                return manager.convertFontToHaveTrait(result, BoldFontMask);
        }
    } else if (weight < manager.weightOfFont(result)) {
        while (weight < manager.weightOfFont(result)) {
            const int before = manager.weightOfFont(result);
            result = manager.convertWeight(false, result);
            if (manager.weightOfFont(result) == before)
                return manager.convertFontToHaveTrait(result, UnboldFontMask);
        }
    }
    return result;
}

void composeFontAttributesWithRules(const Ref<Dictionary>& fieldRules, const Ref<Dictionary>& attributes)
{
    if (!attributes)
        return;
    // Null rules act like an empty set: the font already present, or the user font, is still
    // written to the attributes.
    const Dictionary emptyRules;
    const Dictionary& rules = fieldRules ? *fieldRules : emptyRules;
    const FontManager& manager = FontManager::sharedFontManager();
    // Whether a rule had a say in the font; only such fonts are checked for being installed.
    bool fontFromRules = false;

    if (Ref<Dictionary> style = ruleValue(rules, FormatTextStyle).toDictionary()) {
        Ref<Dictionary> restored = textAttributesRestoringTypography(style);
        fontFromRules = restored->containsKey(FontAttributeName);
        attributes->addEntriesFromDictionary(*restored);
    }

    // Read after the text style has been merged, so a font from the style is the base for the
    // rules below.
    Ref<Font> font = attributes->objectForKey(FontAttributeName).as<Font>();
    if (!font)
        font = Font::userFontOfSize(Font::systemFontSize());

    if (Ref<Dictionary> faceRule = rules.dictionaryForKey(FormatFontFamily)) {
        fontFromRules = true;
        // The size is taken before the font is replaced, so a face rule keeps the size of the
        // style or of the attributes.
        const double size = font ? font->pointSize() : Font::systemFontSize();
        font = fontOfNameOrSystem(faceRule->stringForKey(RuleValue), size);
        bool usable = false;
        Ref<Font> described = fontOfRuleDescriptor(*faceRule, font ? font->pointSize() : size, &usable);
        // A usable descriptor wins over the name even when no font was found for it; the null is
        // then replaced by the user font.
        if (usable)
            font = described;
        if (!font)
            font = Font::userFontOfSize(0);
        // A face rule makes the family, style and weight rules of the field ineffective.
    } else {
        if (Ref<Dictionary> familyRule = rules.dictionaryForKey(FormatFontFamilyName)) {
            fontFromRules = true;
            font = manager.convertFontToFamily(font, familyRule->stringForKey(RuleValue));
            bool usable = false;
            Ref<Font> described = fontOfRuleDescriptor(
                *familyRule, font ? font->pointSize() : Font::systemFontSize(), &usable);
            if (usable)
                font = described;
            if (!font)
                font = Font::userFontOfSize(0);
        }
        if (rules.containsKey(FormatFontStyle)) {
            fontFromRules = true;
            const std::uint64_t mask = ruleValue(rules, FormatFontStyle).toUInt64();
            // The order settles contradictions: a mask with both BoldFontMask and UnboldFontMask
            // is made bold first and not bold afterwards.
            for (std::uint32_t trait : {BoldFontMask, ItalicFontMask, UnboldFontMask, UnitalicFontMask})
                if (mask & trait)
                    font = manager.convertFontToHaveTrait(font, trait);
        }
        if (rules.containsKey(FormatFontWeight)) {
            fontFromRules = true;
            // Follows the style rule, so the weight is sought from the bold or italic face chosen
            // there.
            font = fontWithWeight(font, ruleValue(rules, FormatFontWeight).toInt());
        }
    }

    if (rules.containsKey(FormatFontSize)) {
        // Fractions are cut off, not rounded: 12.9 becomes 12, and 0.9 becomes 0 and is ignored. A
        // value that is not a number fails the comparison as well.
        const double size = std::trunc(ruleValue(rules, FormatFontSize).toDouble());
        // A size below one point (a damaged or empty value) would make the text invisible.
        if (size >= 1) {
            fontFromRules = true;
            font = manager.convertFontToSize(font, size);
        }
    }

    if (font && fontFromRules)
        font = installedFontOrFallback(font);
    if (font)
        attributes->setObject(Value(font), FontAttributeName);

    // Nil means that no rule sets the colour; the one from the text style or from the caller then
    // stays.
    const Value textColor = ruleValue(rules, FormatTextColor);
    if (!textColor.isNil())
        attributes->setObject(textColor, ForegroundColorAttributeName);
    const Value backgroundColor = ruleValue(rules, FormatTextBackgroundColor);
    if (!backgroundColor.isNil())
        attributes->setObject(backgroundColor, BackgroundColorAttributeName);
}

} // namespace ziv
