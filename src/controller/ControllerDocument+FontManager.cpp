// The font manager's commands: bold and italic, a point bigger or smaller, underline. They act on
// the window's first responder as the other text attribute commands do.
#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "controller/FieldEditor.h"

#include "controller/FontConfigurerContents.h"
#include "controller/FontTraitMemo.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ziv {

namespace {

std::uint32_t traitForTag(int tag)
{
    return tag == 1 ? std::uint32_t(ItalicFontMask) : tag == 2 ? std::uint32_t(BoldFontMask) : 0u;
}

bool fontHasTrait(const Font& font, std::uint32_t trait)
{
    return trait == BoldFontMask ? font.isBold() : trait == ItalicFontMask ? font.isItalic() : false;
}

// The trait's state in whole fields: the first field's first font decides, or the field's own
// font (`fieldFont`) when that run has none.
template<class F> int placedFieldsTraitState(const PlacedFieldText& first, std::uint32_t trait, F&& fieldFont)
{
    Ref<Font> font = first.text->attributeAtIndex(FontAttributeName, 0).as<Font>();
    if (!font)
        font = fieldFont();
    return font && fontHasTrait(*font, trait) ? 1 : 0;
}

// The font with the trait put on or taken off.
Ref<Font> convertTrait(const Ref<Font>& font, std::uint32_t trait, bool remove)
{
    const FontManager& manager = FontManager::sharedFontManager();
    return remove ? manager.convertFontToNotHaveTrait(font, trait) : manager.convertFontToHaveTrait(font, trait);
}

// The fonts one command converted, each once: the fields of many selected items mostly hold the
// very same few fonts (their stylesheets' own), and converting each field's again cost a tenth of
// bold on many. Fonts are never changed once made, so the converted one is shared as the
// stylesheets' fonts are.
class ConvertedFonts {
public:
    template<class F> Ref<Font> convert(const Ref<Font>& font, F&& make)
    {
        if (!font_trait_memo::quickRoute() || !font)
            return make(font);
        for (size_t n = 0; n < _converted.size(); ++n) {
            auto& [from, to] = _converted[(_last + n) % _converted.size()];
            if (from.get() == font.get()) {
                _last = (_last + n) % _converted.size();
                return to;
            }
        }
        Ref<Font> made = make(font);
        // Fields of all different fonts are converted on their own past these.
        if (_converted.size() < 16)
            _converted.emplace_back(font, made);
        return made;
    }

private:
    std::vector<std::pair<Ref<Font>, Ref<Font>>> _converted;
    size_t _last = 0;
};

// Every run gets the font the function makes of its own; a run without one is drawn in the
// field's font (asked for only when such a run is met), so it gets what the function makes of that.
template<class B, class F> void changeFonts(AttributedString& text, B&& baseFont, F&& make)
{
    std::vector<std::pair<Range, Ref<Font>>> changes;
    text.enumerateAttribute(FontAttributeName, {0, text.length()}, [&](const Value& value, Range range, bool*) {
        if (const Ref<Font> font = value.as<Font>())
            changes.emplace_back(range, make(font));
        else if (const Ref<Font> base = baseFont())
            changes.emplace_back(range, make(base));
    });
    for (const auto& [range, font] : changes)
        if (font)
            text.addAttribute(FontAttributeName, font, range);
}

template<class F> void changeTypingFontObject(Dictionary& typing, F&& make)
{
    if (const Ref<Font> font = typing.objectForKey(FontAttributeName).as<Font>())
        if (const Ref<Font> changed = make(font))
            typing.setObject(changed, FontAttributeName);
}

} // namespace

Ref<Font> ControllerDocument::fontOfRunsWithoutFont(TextResponder* responder) const
{
    FieldEditor* editor = textview();
    ControllerItem* item = nullptr;
    QString field = _cursoredField;
    if (_fieldChangedInPlace) {
        item = _fieldChangedInPlace->item;
        field = _fieldChangedInPlace->field;
    } else if (!responder) {
        return nullptr;
    } else if (responder == editor) {
        item = editor->editingItem();
    }
    if (item)
        if (const Ref<Dictionary> attributes = item->textAttributesForField(field))
            if (Ref<Font> font = attributes->objectForKey(FontAttributeName).as<Font>())
                return font;
    return Font::userFontOfSize(0);
}

int ControllerDocument::fontTraitState(int tag) const
{
    const std::uint32_t trait = traitForTag(tag);
    if (!trait || !canChangeTextAttributes())
        return 0;
    // The first whole field decides: the walk stops there.
    PlacedFieldText first;
    if (visitWholeSelectedFieldTexts(const_cast<ControllerDocument&>(*this), _wholeFieldsChangedInPlace,
            [&first](const PlacedFieldText& field) {
                first = field;
                return false;
            })) {
        const PlacedFieldText* before = std::exchange(_fieldChangedInPlace, &first);
        const int state = placedFieldsTraitState(first, trait, [this] { return fontOfRunsWithoutFont(nullptr); });
        _fieldChangedInPlace = before;
        return state;
    }
    TextResponder* responder = firstResponderText();
    if (!responder)
        return 0;
    const Ref<AttributedString> text = responder->textStorage();
    for (Range range : responder->selectedRanges())
        if (text && range.length > 0 && range.end() <= text->length()) {
            Ref<Font> font = text->attributeAtIndex(FontAttributeName, range.location).as<Font>();
            if (!font)
                font = fontOfRunsWithoutFont(responder);
            return font && fontHasTrait(*font, trait) ? 1 : 0;
        }
    const Ref<Dictionary> typing = responder->typingAttributes();
    const Ref<Font> font = typing ? typing->objectForKey(FontAttributeName).as<Font>() : nullptr;
    return font && fontHasTrait(*font, trait) ? 1 : 0;
}

void ControllerDocument::addFontTrait(int tag)
{
    const std::uint32_t trait = traitForTag(tag);
    if (!trait)
        return;
    const QString undoName = trait == BoldFontMask ? QStringLiteral("Bold") : QStringLiteral("Italic");
    // The first font decides for the whole selection, so one click makes it all alike.
    bool remove = false;
    // Only asked once `remove` is settled: the state is read before any font is converted.
    ConvertedFonts converted;
    const auto make = [&](const Ref<Font>& font) {
        return converted.convert(font, [&](const Ref<Font>& each) { return convertTrait(each, trait, remove); });
    };
    // The responder is asked for only outside a field changed in place: asking fills a stale
    // configurer with every selected text, the very work the route in place leaves out, and the
    // command would then find the configurer filled and join and split every text after all.
    const auto base = [this] { return fontOfRunsWithoutFont(_fieldChangedInPlace ? nullptr : firstResponderText()); };
    const auto change = [&](AttributedString& copy) { changeFonts(copy, base, make); };
    // Whole selected fields are found once for the state and the change, as the two would find
    // them alike: finding them walks the whole selection.
    if (std::vector<PlacedFieldText> placed; canChangeTextAttributes() && wholeSelectedFieldTexts(placed)) {
        const PlacedFieldText* before = std::exchange(_fieldChangedInPlace, &placed.front());
        remove = placedFieldsTraitState(placed.front(), trait, base) == 1;
        _fieldChangedInPlace = before;
        changeWholeSelectedFields(placed, change);
        nameTextUndoStep(QStringLiteral("Change Text Attributes"));
        nameTextUndoStep(undoName);
        return;
    }
    remove = fontTraitState(tag) == 1;
    if (changeSelectedRanges(change, [&](Dictionary& typing) { changeTypingFontObject(typing, make); }))
        nameTextUndoStep(undoName);
}

void ControllerDocument::modifyFont(int tag)
{
    if (tag != 3 && tag != 4)
        return;
    const double step = tag == 3 ? 1.0 : -1.0;
    const FontManager& manager = FontManager::sharedFontManager();
    // Each distinct font a size up or down once, as bold converts them: many fields of one
    // stylesheet hold the very same font, and each field's new font of its own was then
    // described anew for the save of each.
    ConvertedFonts converted;
    const auto make = [&](const Ref<Font>& font) {
        return converted.convert(font, [&](const Ref<Font>& each) {
            return manager.convertFontToSize(each, std::max(1.0, each->pointSize() + step));
        });
    };
    const auto base = [this] { return fontOfRunsWithoutFont(_fieldChangedInPlace ? nullptr : firstResponderText()); };
    if (changeSelectedRanges([&](AttributedString& copy) { changeFonts(copy, base, make); },
            [&](Dictionary& typing) { changeTypingFontObject(typing, make); }))
        nameTextUndoStep(tag == 3 ? QStringLiteral("Bigger") : QStringLiteral("Smaller"));
}

namespace {

TextAlignment alignmentOfColumn(int column)
{
    switch (column) {
    case 1:
        return TextAlignment::Center;
    case 2:
        return TextAlignment::Justified;
    case 3:
        return TextAlignment::Right;
    default:
        return TextAlignment::Left;
    }
}

int columnOfAlignment(const Ref<ParagraphStyle>& style)
{
    switch (style ? style->alignment() : TextAlignment::Natural) {
    case TextAlignment::Center:
        return 1;
    case TextAlignment::Justified:
        return 2;
    case TextAlignment::Right:
        return 3;
    default:
        return 0;
    }
}

Ref<ParagraphStyle> alignedCopy(const Ref<ParagraphStyle>& style, TextAlignment alignment)
{
    Ref<ParagraphStyle> copy = style ? style->mutableCopy() : ParagraphStyle::create();
    copy->setAlignment(alignment);
    return copy;
}

} // namespace

void ControllerDocument::setTextAlignment(int column)
{
    const TextAlignment alignment = alignmentOfColumn(column);
    const bool changed = changeSelectedRanges(
        [&](AttributedString& copy) {
            // Every run keeps its paragraph style but for the alignment; runs without one get the
            // default style so aligned.
            std::vector<std::pair<Range, Ref<ParagraphStyle>>> changes;
            copy.enumerateAttribute(ParagraphStyleAttributeName, {0, copy.length()}, [&](const Value& value, Range range, bool*) {
                changes.emplace_back(range, alignedCopy(value.as<ParagraphStyle>(), alignment));
            });
            for (const auto& [range, style] : changes)
                copy.addAttribute(ParagraphStyleAttributeName, style, range);
        },
        [&](Dictionary& typing) {
            typing.setObject(
                alignedCopy(typing.objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>(), alignment),
                ParagraphStyleAttributeName);
        });
    if (changed)
        nameTextUndoStep(QStringLiteral("Change Text Attributes"));
}

int ControllerDocument::textAlignmentColumn() const
{
    if (!canChangeTextAttributes())
        return 0;
    Ref<ParagraphStyle> firstStyle;
    if (visitWholeSelectedFieldTexts(
            const_cast<ControllerDocument&>(*this), _wholeFieldsChangedInPlace, [&firstStyle](const PlacedFieldText& field) {
                firstStyle = field.text->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
                return false;
            }))
        return columnOfAlignment(firstStyle);
    TextResponder* responder = firstResponderText();
    if (!responder)
        return 0;
    const Ref<AttributedString> text = responder->textStorage();
    for (Range range : responder->selectedRanges())
        if (text && range.length > 0 && range.end() <= text->length())
            return columnOfAlignment(text->attributeAtIndex(ParagraphStyleAttributeName, range.location).as<ParagraphStyle>());
    const Ref<Dictionary> typing = responder->typingAttributes();
    return columnOfAlignment(typing ? typing->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>() : nullptr);
}

} // namespace ziv
