// The text attribute commands: font, size, colours, strikethrough, shadow, links, line breaking,
// favourite attributes, reset to the stylesheet and hyphenation, with the state queries of the
// menus. They act on the window's first responder: the field editor's text, or the font
// configurer's, which holds the texts of the selected fields and writes them back.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "controller/FieldValueRecords.h"
#include "controller/FontConfigurerContents.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "platform/values/Archiver.h"
#include "stylesheet/ItemStylesheets.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Drawing.h"
#include "toolbox/SavedFontDescriptors.h"
#include "toolbox/Strings.h"
#include "toolbox/TextAttributes.h"

#include <algorithm>
#include <map>

namespace ziv {

namespace {

// The general step name of the attribute commands. changeSelectedRanges gives it to its step, and
// a command with a name of its own, such as underline, names the step once more afterwards, so the
// order of the two calls matters.
const QString kChangeTextAttributes = QStringLiteral("Change Text Attributes");
// Hyphenation is a value stored with an item's field, read with boolForKey and written through a
// change record. It is not an attribute of the text, which is why its commands do not go through
// the text responder.
const QString kHyphenation = QStringLiteral("hyphenation");

// One run with a non-nil value is enough: a single struck word among ten plain ones answers true.
// Runs without the attribute come through the enumeration with nil and are passed over. The
// toggles build on this, so partly marked text counts as marked and is cleared first.
bool anyRunCarries(const AttributedString& text, Range range, const QString& name)
{
    bool found = false;
    text.enumerateAttribute(name, range, [&found](const Value& value, Range, bool* stop) {
        if (!value.isNil()) {
            found = true;
            *stop = true;
        }
    });
    return found;
}

// Rewrites each selected run of the field editor through `change`, as typed replacements so its
// own undo takes them; false when no run is selected (the typing attributes are then the target).
template<class F> bool rewriteSelectedRuns(TextResponder* responder, F&& change)
{
    const std::vector<Range> ranges = responder->selectedRanges();
    if (!responder->textStorage()
        || std::none_of(ranges.begin(), ranges.end(), [](Range range) { return range.length > 0; }))
        return false;
    // The storage is fetched again for each range, because the insertion before it has changed the
    // text. The ranges were read once at the start and stay right only while `change` leaves the
    // number of characters alone; a change that added or dropped characters would shift the ranges
    // after it.
    for (Range range : ranges) {
        const Ref<AttributedString> current = responder->textStorage();
        if (range.length == 0 || !current || range.end() > current->length())
            continue;
        Ref<AttributedString> copy = current->attributedSubstringFromRange(range)->mutableCopy();
        change(*copy);
        responder->setSelectedRangesWithoutScroll({range});
        responder->insertAttributedString(copy);
    }
    // The loop narrowed the selection to one range at a time, so the user's full selection has to
    // be put back. The answer true means that there was a selection, not that each range was
    // rewritten: one that reaches past the end of the text is skipped.
    responder->setSelectedRangesWithoutScroll(ranges);
    return true;
}

} // namespace

// The favourites' list from the preferences (stored archived).
Ref<Array> favoriteTextAttributesArray()
{
    const Value stored
        = model_defaults::copiedDefaults()->objectForKey(QStringLiteral("global.favorite_text_attributes"));
    // Archived data is unpacked first; a value of another type is read as the array directly. The
    // result can be null when nothing usable is stored, so a caller has to check it before
    // indexing.
    if (stored.type() == Value::Type::Data)
        return unarchiveObjectWithData(stored.toData()).toArray();
    return stored.toArray();
}

// --- The first responder ---

void ControllerDocument::nameTextUndoStep(const QString& key) const
{
    // Changes made as typing go on the field editor's own undo; with nothing registered here this
    // event has no step, and naming would rename the step of an earlier command.
    UndoManager* manager = undoManager();
    if (manager && manager->groupingLevel() > 0)
        setUndoActionName(key);
}

TextResponderKind ControllerDocument::textResponderKind() const
{
    return _outliner_document ? _outliner_document->textResponderKind() : TextResponderKind::None;
}

TextResponder* ControllerDocument::firstResponderText() const
{
    switch (textResponderKind()) {
    case TextResponderKind::FieldEditor:
        return textview();
    case TextResponderKind::FontConfigurer:
        // No check of the document pointer is needed here: textResponderKind answers None when
        // there is no outliner document, so this case is reached only with one. The configurer
        // itself may still be absent, which gives null.
        if (FontConfigurer* configurer = _outliner_document->fontConfigurer())
            return configurer->textResponder();
        return nullptr;
    case TextResponderKind::None:
        break;
    }
    return nullptr;
}

bool ControllerDocument::canChangeTextAttributes() const
{
    if (!_outliner_document || _outliner_document->isDocumentLocked())
        return false;
    switch (textResponderKind()) {
    case TextResponderKind::FieldEditor:
        return true;
    case TextResponderKind::FontConfigurer:
        // With the configurer there must be something to write to. If the two counts differ, say 3
        // and 1, that is enough. If they are equal, say 2 and 2 or 0 and 0, a selected column, a
        // selected row or a cursor on an existing item has to provide the target.
        return qsizetype(_selectedFields->count()) != qsizetype(_selectedItemFields.size())
            || (_selectedColumnIdentifiers && _selectedColumnIdentifiers->count() > 0)
            || !_selectedRows.empty() || (!_cursoredField.isNull() && itemAtCursor());
    case TextResponderKind::None:
        break;
    }
    return false;
}

// --- The undo primitive ---

bool ControllerDocument::replaceAttributedStringsInRanges(const std::vector<AttributeReplacement>& records)
{
    // Changes attributes only, and is its own inverse: the undo step calls this method again with
    // the earlier strings, and that call registers the way back for redo. It answers false, with
    // selection and undo untouched, when there is no text or no record fits.
    TextResponder* responder = firstResponderText();
    const Ref<AttributedString> text = responder ? responder->textStorage() : nullptr;
    if (!text || records.empty())
        return false;
    const bool inFieldEditor = textResponderKind() == TextResponderKind::FieldEditor;
    const std::vector<Range> selection = responder->selectedRanges();
    std::vector<AttributeReplacement> undoRecords;
    std::vector<AttributeReplacement> applied;
    for (const AttributeReplacement& record : records) {
        // A record is applied only where the text still has the same characters. One for location
        // 4 and length 3 holding "cat" passes only if the text reaches at least to 7 and its
        // characters 4 to 6 read "cat". As lengths therefore stay equal, applying one record
        // cannot move the range of another.
        if (!record.string || record.range.end() > text->length()
            || text->string().mid(record.range.location, record.range.length) != record.string->string()) {
            // The text moved on under the record (typing in the field editor has its own undo):
            // replacing characters here would corrupt the text, so only attributes are carried.
            ADVANCED_LOG(
                "*** replaceAttributedStringsInRanges: text changed at %ld", qint64(record.range.location));
            continue;
        }
        // The old run is taken before anything is replaced, and just for records that will be
        // applied, so undo puts back precisely the runs this call changed.
        undoRecords.push_back({record.range, text->attributedSubstringFromRange(record.range)});
        applied.push_back(record);
    }
    if (applied.empty())
        return false;
    responder->replaceAttributedStrings(applied);
    responder->setSelectedRangesWithoutScroll(selection);
    if (inFieldEditor) {
        // The configurer's edits are undone by the field changes its write-back registers.
        ControllerItem* item = editingItem();
        // The undo closure keeps the item's pointer dictionary instead of the ControllerItem
        // pointer, and looks the item up again when it runs. A raw pointer could outlive its item
        // between the edit and the undo. The field name is copied too, since _cursoredField
        // follows the cursor.
        const Ref<Dictionary> pointer = item ? item->pointerDictionary() : nullptr;
        const QString field = _cursoredField;
        registerUndo([this, undoRecords, pointer, field] {
            // Only into the field it was made in: the editor may have moved on since.
            ControllerItem* edited = editingItem();
            if (edited && pointer && itemWithPointer(pointer) == edited && _cursoredField == field)
                replaceAttributedStringsInRanges(undoRecords);
        });
    } else {
        fontConfigurerTextDidChange();
    }
    return true;
}

// --- Whole fields in place ---

bool ControllerDocument::wholeSelectedFieldTexts(std::vector<PlacedFieldText>& placed) const
{
    if (!_wholeFieldsChangedInPlace || textResponderKind() != TextResponderKind::FontConfigurer)
        return false;
    FontConfigurer* configurer = _outliner_document->fontConfigurer();
    // A configurer whose text is up to date is left to the ordinary route, where its own text and
    // the selection inside it count. Only while its text is waiting for a reload do the fields
    // themselves stand for the selection. On a false answer `placed` is left as the caller passed
    // it.
    if (!configurer || !configurer->needsReloadText())
        return false;
    // The same places the refill gives, so the selected text fields read as after a refill.
    FontConfigurerContents contents = fillFontConfigurerContents(const_cast<ControllerDocument&>(*this), false);
    // Column titles go back through setTextAttributes for the column identifiers, not as values of
    // item fields, so they cannot be changed field by field here and take the route through the
    // joined text.
    if (contents.fromColumnTitles || contents.placed.empty())
        return false;
    placed = std::move(contents.placed);
    return true;
}

// What the configurer's route gives each whole field, without joining 100,000 texts into one
// text view and reading them back: each field's text changed as its part of the joined text
// would be, written back as one undo step.
void ControllerDocument::changeWholeSelectedFields(
    const std::vector<PlacedFieldText>& placed, const std::function<void(AttributedString&)>& change)
{
    const bool flushDisabled = disableFlushWindowIfNeeded();
    std::vector<FieldValueChange> changes;
    changes.reserve(placed.size());
    SavedFontDescriptorsScope descriptors;
    for (const PlacedFieldText& field : placed) {
        Ref<AttributedString> copy = field.text->mutableCopy();
        // Set only for the duration of the callback, so that code run by `change` can tell which
        // field it is working on. It points into the caller's vector and has to be cleared before
        // that vector goes away.
        _fieldChangedInPlace = &field;
        change(*copy);
        _fieldChangedInPlace = nullptr;
        // The same preparation that fontConfigurerTextDidChange gives a text before storing it.
        // Without it a field changed in place would be stored in another form than one written
        // back from the configurer.
        saveTypographyTextAttributes(*copy);
        changes.push_back({field.item, field.field, KeyValue, Value(copy)});
    }
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    // Both branches write the same list of changes, once as plain structures and once as record
    // dictionaries. Whichever is taken has to stay between the begin and end calls, which enclose
    // the whole batch and not a single field.
    if (field_value_records::quickRoute()) {
        setFieldValuesWithUndo(changes);
    } else {
        Ref<Array> records = Array::create();
        for (const FieldValueChange& each : changes)
            records->addObject(fieldChangeRecord(each.item, each.field, each.key, each.value));
        setCellObjectWithPointersAndObjects(records);
    }
    endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    nameTextUndoStep(kChangeTextAttributes);
    // The fields have changed without the configurer's text, which is therefore out of date. The
    // mark makes its next reader refill it, and it also keeps wholeSelectedFieldTexts able to take
    // the direct route for the next command on this selection.
    if (FontConfigurer* configurer = _outliner_document->fontConfigurer())
        configurer->setNeedsReloadText(true);
    _outliner_document->enableKeyboardNavigationIfNeeded();
    _outliner_document->validatePanelButtonsForEditingItems();
    enableFlushWindowIf(flushDisabled);
}

// --- The attribute-setter route ---

bool ControllerDocument::changeSelectedRanges(const std::function<void(AttributedString&)>& change,
    const std::function<void(Dictionary&)>& typingChange)
{
    // Two callbacks cover the two kinds of target: `change` gets a copy of each field or selected
    // run, `typingChange` gets the typing attributes when no text is selected. `change` must keep
    // the characters as they are, or replaceAttributedStringsInRanges drops the record. True means
    // that a target existed, not that its text differs afterwards.
    if (!canChangeTextAttributes())
        return false;
    if (std::vector<PlacedFieldText> placed; wholeSelectedFieldTexts(placed)) {
        changeWholeSelectedFields(placed, change);
        nameTextUndoStep(kChangeTextAttributes);
        return true;
    }
    TextResponder* responder = firstResponderText();
    const Ref<AttributedString> text = responder ? responder->textStorage() : nullptr;
    if (!responder)
        return false;
    std::vector<Range> ranges = responder->selectedRanges();
    // Empty ranges are carets and hold nothing to change. From {3,0} and {5,2} only {5,2} is left;
    // if nothing is left, the typing attributes are changed instead.
    std::erase_if(ranges, [](Range range) { return range.length == 0; });
    if (!ranges.empty() && text) {
        const bool flushDisabled = disableFlushWindowIfNeeded();
        std::vector<AttributeReplacement> records;
        for (Range range : ranges) {
            if (range.end() > text->length())
                continue;
            // The copies are all taken from the unchanged text and handed over together, so
            // several selected runs end up in one replacement with one registered undo instead of
            // one for each run.
            Ref<AttributedString> copy = text->attributedSubstringFromRange(range)->mutableCopy();
            change(*copy);
            records.push_back({range, copy});
        }
        replaceAttributedStringsInRanges(records);
        enableFlushWindowIf(flushDisabled);
    } else {
        const Ref<Dictionary> current = responder->typingAttributes();
        Ref<Dictionary> typing = current ? current->mutableCopy() : Dictionary::create();
        typingChange(*typing);
        setTypingAttributeOfResponderWithUndo(responder, typing);
    }
    nameTextUndoStep(kChangeTextAttributes);
    return true;
}

void ControllerDocument::setTypingAttributeOfResponderWithUndo(
    TextResponder* responder, const Ref<Dictionary>& attributes)
{
    // For the field editor the new typing attributes go through the variant that supports undo;
    // other responders get them set directly.
    if (responder == textview()) {
        setTypingAttributeWithUndo(attributes);
        return;
    }
    // The configurer's typing attributes stand for its empty text: nothing to write back.
    responder->setTypingAttributes(attributes);
}

namespace {

// Whether any of the whole fields carries the attribute anywhere: the state a command that sets
// or clears it on them all decides by.
bool anyPlacedFieldCarries(const std::vector<PlacedFieldText>& placed, const QString& name)
{
    // The search ends at the first field that carries the attribute. With one underlined field
    // among five the answer is true, and underline then clears all five.
    return std::any_of(placed.begin(), placed.end(),
        [&name](const PlacedFieldText& field) { return anyRunCarries(*field.text, {0, field.text->length()}, name); });
}

// Sets the attribute on the whole copy, or clears it there when the value is nil.
void setAttributeOnWholeText(AttributedString& copy, const QString& name, const Value& value)
{
    const Range all {0, copy.length()};
    if (value.isNil())
        copy.removeAttribute(name, all);
    else
        copy.addAttribute(name, value, all);
}

} // namespace

void ControllerDocument::setTextAttributeToSelectedRange(const QString& name, const Value& value)
{
    // A nil value means clear, in the text and in the typing attributes alike. The key has to be
    // removed there, since a reader takes a missing key as the sign that the attribute is off.
    changeSelectedRanges([&](AttributedString& copy) { setAttributeOnWholeText(copy, name, value); },
        [&](Dictionary& typing) {
            if (value.isNil())
                typing.removeObjectForKey(name);
            else
                typing.setObject(value, name);
        });
}

void ControllerDocument::underline()
{
    // Whole selected fields are found once for the state and the change, as the two would find
    // them alike: finding them walks the whole selection.
    if (std::vector<PlacedFieldText> placed; canChangeTextAttributes() && wholeSelectedFieldTexts(placed)) {
        // The value is settled once for all fields before the first one is changed, so that they
        // end up alike. Were it decided for each field in turn, a mixed selection would merely
        // swap: underlined fields would become plain and plain ones underlined.
        const Value value = anyPlacedFieldCarries(placed, UnderlineStyleAttributeName)
            ? Value()
            : Value(int(UnderlineStyleSingle));
        changeWholeSelectedFields(
            placed, [&](AttributedString& copy) { setAttributeOnWholeText(copy, UnderlineStyleAttributeName, value); });
        nameTextUndoStep(kChangeTextAttributes);
        nameTextUndoStep(QStringLiteral("Underline"));
        return;
    }
    // The state has to be read before the change. It is 1 as soon as one selected run is
    // underlined, so partly underlined text loses its underline on the first call and gets it
    // throughout on the second.
    const bool remove = textAttributeStateWithAttribute(UnderlineStyleAttributeName) == 1;
    setTextAttributeToSelectedRange(
        UnderlineStyleAttributeName, remove ? Value() : Value(int(UnderlineStyleSingle)));
    nameTextUndoStep(QStringLiteral("Underline"));
}

void ControllerDocument::setTextForegroundColorWithColor(const Ref<Color>& color)
{
    setTextAttributeToSelectedRange(ForegroundColorAttributeName, color ? Value(color) : Value());
}

void ControllerDocument::setTextBackgroundColorWithColor(const Ref<Color>& color)
{
    setTextAttributeToSelectedRange(BackgroundColorAttributeName, color ? Value(color) : Value());
}

namespace {

// Every run with a font gets the one the function makes of it; runs without one keep none.
void changeFontRuns(AttributedString& text, const std::function<Ref<Font>(const Font&)>& make)
{
    // The new fonts are collected first and set after the walk, because setting attributes during
    // the enumeration would change the very runs it is going through. A font that could not be
    // made is null, and its run keeps the font it has.
    std::vector<std::pair<Range, Ref<Font>>> changes;
    text.enumerateAttribute(
        FontAttributeName, {0, text.length()}, [&](const Value& value, Range range, bool*) {
            if (const Ref<Font> font = value.as<Font>())
                changes.emplace_back(range, make(*font));
        });
    for (const auto& [range, font] : changes)
        if (font)
            text.addAttribute(FontAttributeName, font, range);
}

void changeTypingFont(Dictionary& typing, const std::function<Ref<Font>(const Font&)>& make)
{
    // Typing attributes without a font stay without one, as do runs of text, and when no new font
    // can be made the old one remains.
    if (const Ref<Font> font = typing.objectForKey(FontAttributeName).as<Font>())
        if (const Ref<Font> changed = make(*font))
            typing.setObject(changed, FontAttributeName);
}

} // namespace

void ControllerDocument::setFontFaceWithName(const QString& name)
{
    // Whole fields bring many runs of few fonts: each font is looked up once.
    std::map<double, Ref<Font>> made;
    // Each run keeps its own size and takes the new face. The name is the same for the whole
    // command, so the size alone identifies a font: a thousand runs in 12 and 14 points need two
    // lookups. The reference into the map lets the first lookup fill the entry for later runs.
    const auto make = [&name, &made](const Font& font) {
        Ref<Font>& found = made[font.pointSize()];
        if (!found)
            found = getFontOfSize(name, font.pointSize());
        return found;
    };
    changeSelectedRanges([&](AttributedString& copy) { changeFontRuns(copy, make); },
        [&](Dictionary& typing) { changeTypingFont(typing, make); });
}

void ControllerDocument::setTextSizeWithSize(double size)
{
    std::map<QString, Ref<Font>> made;
    // The counterpart of setFontFaceWithName: the size is fixed and the font name is the key.
    // Looking up by the run's own font name lets runs in different faces keep them while they all
    // get the new size.
    const auto make = [size, &made](const Font& font) {
        Ref<Font>& found = made[font.fontName()];
        if (!found)
            found = getFontOfSize(font.fontName(), size);
        return found;
    };
    changeSelectedRanges([&](AttributedString& copy) { changeFontRuns(copy, make); },
        [&](Dictionary& typing) { changeTypingFont(typing, make); });
}

// --- The transformer route ---

bool ControllerDocument::changeTextAttributeWithSelector(TextTransformer transformer)
{
    // Runs a transformer on a mutable copy of each selected run, or on the typing attributes when
    // nothing is selected. The transformer returns the changed string, or null to leave that run
    // alone. It is called once for each range, so a toggle decides for each range by itself,
    // unlike underline, which decides once for the whole selection.
    if (!canChangeTextAttributes())
        return false;
    TextResponder* responder = firstResponderText();
    if (!responder)
        return false;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    const Ref<AttributedString> text = responder->textStorage();
    std::vector<Range> ranges = responder->selectedRanges();
    const bool hasSelection
        = std::any_of(ranges.begin(), ranges.end(), [](Range range) { return range.length > 0; });
    if (text && text->length() > 0 && hasSelection) {
        const bool inConfigurer = responder != textview();
        bool changed = false;
        for (Range range : ranges) {
            // Fetched again for each range because the insertion below changes the storage. The
            // saved ranges still fit as long as the transformers change attributes and leave the
            // length alone.
            const Ref<AttributedString> current = responder->textStorage();
            if (range.length == 0 || !current || range.end() > current->length())
                continue;
            const Ref<AttributedString> answer
                = (this->*transformer)(current->attributedSubstringFromRange(range)->mutableCopy());
            if (!answer)
                continue;
            // The field editor gets the run as typed input, so the change goes on its own undo.
            // The configurer's text is replaced directly, and `changed` gathers this so that the
            // fields are written back once after the loop and not after each range.
            if (inConfigurer) {
                // Same characters in the configurer: its write-back carries the attributes home.
                responder->replaceAttributedStrings({{range, answer}});
                changed = true;
            } else {
                responder->setSelectedRangesWithoutScroll({range});
                responder->insertAttributedString(answer);
            }
        }
        // The selection goes back before the write-back, as fontConfigurerTextDidChange marks the
        // configurer's text for reloading.
        responder->setSelectedRangesWithoutScroll(ranges);
        if (changed)
            fontConfigurerTextDidChange();
    } else {
        const Ref<Dictionary> typing = responder->typingAttributes();
        Ref<AttributedString> probe = AttributedString::create(
            QStringLiteral("@"), typing ? typing->mutableCopy() : Dictionary::create());
        if (const Ref<AttributedString> answer = (this->*transformer)(probe))
            setTypingAttributeOfResponderWithUndo(responder, answer->attributesAtIndex(0)->mutableCopy());
    }
    enableFlushWindowIf(flushDisabled);
    // True says that there was a target, even if the transformer answered null for it. The callers
    // then name the step, which nameTextUndoStep passes over unless an undo group is open.
    return true;
}

Ref<AttributedString> ControllerDocument::toggleStrikethroughToString(
    const Ref<AttributedString>& string) const
{
    const Range all {0, string->length()};
    // Changes the string it is given, so callers must pass a mutable copy. If "ab" in "abcd" is
    // struck, the first call clears it and the second strikes all four letters.
    if (anyRunCarries(*string, all, StrikethroughStyleAttributeName))
        string->removeAttribute(StrikethroughStyleAttributeName, all);
    else
        string->addAttribute(StrikethroughStyleAttributeName, Value(int(UnderlineStyleSingle)), all);
    return string;
}

Ref<AttributedString> ControllerDocument::toggleShadowToString(const Ref<AttributedString>& string) const
{
    const Range all {0, string->length()};
    if (anyRunCarries(*string, all, ShadowAttributeName)) {
        string->removeAttribute(ShadowAttributeName, all);
        return string;
    }
    // The font of the first character decides the size of the shadow for the whole range; later
    // fonts are not looked at. Empty text or a first character without a font falls back to the
    // system font size.
    const Ref<Font> font
        = string->length() > 0 ? string->attributeAtIndex(FontAttributeName, 0).as<Font>() : nullptr;
    // At 24 points the offset is 3 across and -3 up. A range that starts in 12 points and goes on
    // in 48 gets 1.5 throughout.
    const double points = font ? font->pointSize() : Font::systemFontSize();
    // The platform's default shadow, moved down and right by an eighth of the text's size.
    string->addAttribute(
        ShadowAttributeName, Shadow::create(QSizeF(points / 8.0, -points / 8.0), 0.0, nullptr), all);
    return string;
}

Ref<AttributedString> ControllerDocument::detectURLtoString(const Ref<AttributedString>& string) const
{
    // Null tells changeTextAttributeWithSelector to leave the run untouched, so text in which
    // nothing was extracted is not inserted again and makes no typing step.
    return extractURLandFromString(*string, true) ? string : nullptr;
}

Ref<AttributedString> ControllerDocument::setTextLineBreakModeToString(
    const Ref<AttributedString>& string) const
{
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> changes;
    string->enumerateAttribute(
        ParagraphStyleAttributeName, {0, string->length()}, [&](const Value& value, Range range, bool*) {
            // Runs without a paragraph style are left without one. The style is copied before its
            // mode is set, since the same style object may be in use by other runs or texts, which
            // would otherwise change along with this one.
            if (const Ref<ParagraphStyle> style = value.as<ParagraphStyle>()) {
                Ref<ParagraphStyle> copy = style->mutableCopy();
                copy->setLineBreakMode(LineBreakMode(_lineBreakMode));
                changes.emplace_back(range, copy);
            }
        });
    for (const auto& [range, style] : changes)
        string->addAttribute(ParagraphStyleAttributeName, style, range);
    return string;
}

void ControllerDocument::strikethrough()
{
    if (changeTextAttributeWithSelector(&ControllerDocument::toggleStrikethroughToString))
        nameTextUndoStep(QStringLiteral("Strikethrough"));
}

void ControllerDocument::shadow()
{
    if (changeTextAttributeWithSelector(&ControllerDocument::toggleShadowToString))
        nameTextUndoStep(QStringLiteral("Shadow"));
}

void ControllerDocument::makeSelectedTextURL()
{
    if (changeTextAttributeWithSelector(&ControllerDocument::detectURLtoString))
        nameTextUndoStep(QStringLiteral("Make Selected Text URL"));
}

void ControllerDocument::setTextLineBreak(int mode)
{
    // A mode outside 1 to 5 becomes 0, so 7 and -1 both give 0. It is kept in a member because a
    // transformer receives nothing but the string, and it must be set before
    // setTextLineBreakModeToString runs.
    _lineBreakMode = mode >= 1 && mode <= 5 ? mode : 0;
    if (changeTextAttributeWithSelector(&ControllerDocument::setTextLineBreakModeToString))
        nameTextUndoStep(QStringLiteral("Set Line Breaking"));
}

// --- Favourite attributes and reset ---

void ControllerDocument::setFavoriteFont(int index)
{
    if (!canChangeTextAttributes())
        return;
    const Ref<Array> favorites = favoriteTextAttributesArray();
    // An index outside the list does nothing.
    if (!favorites || index < 0 || index >= favorites->count())
        return;
    const Ref<Dictionary> favorite = favorites->objectAtIndex(index).toDictionary();
    const Ref<Dictionary> stored
        = favorite ? favorite->dictionaryForKey(QStringLiteral("text attributes")) : nullptr;
    // The favourite holds its attributes in stored form, so they are brought back to usable ones
    // before being applied. A missing favourite, or one without text attributes, ends the command
    // before the window or the selection is touched.
    const Ref<Dictionary> attributes = stored ? textAttributesRestoringTypography(stored) : nullptr;
    if (!attributes)
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    FontConfigurer* configurer = _outliner_document->fontConfigurer();
    TextResponder* configurerText = configurer ? configurer->textResponder() : nullptr;
    // The selected text fields are the configurer's places: a stale configurer is refilled
    // first, as reading its text does, so that they are this selection's. (The menus' states
    // read the fields without refilling it.)
    if (configurerText && configurer->needsReloadText() && textResponderKind() == TextResponderKind::FontConfigurer)
        configurerText->textStorage();
    // Asked for after the refill above, because reading the configurer's text brings
    // _selectedTextFields up to date and the condition below depends on it.
    TextResponder* responder = firstResponderText();
    if ((_selectedTextFields->count() > 0
            || (_selectedColumnIdentifiers && _selectedColumnIdentifiers->count() > 0))
        && configurerText) {
        responder = configurerText;
        // An edit in progress is closed before the configurer's text is written to the fields and
        // opened again after the write-back. The item is remembered here, since editingItem can no
        // longer be relied on once editing is off.
        ControllerItem* edited = editingItem();
        if (edited)
            setEditingWoUndo(false, edited, false);
        if (const Ref<AttributedString> text = responder->textStorage(); text && text->length() > 0) {
            // The favourite goes on the configurer's whole text, whatever part of it is selected.
            // Attributes that the favourite does not name stay as they were.
            Ref<AttributedString> copy = text->mutableCopy();
            copy->addAttributes(*attributes, {0, copy->length()});
            responder->replaceAttributedStrings({{{0, copy->length()}, copy}});
        } else {
            const Ref<Dictionary> typing = responder->typingAttributes();
            Ref<Dictionary> changed = typing ? typing->mutableCopy() : Dictionary::create();
            attributes->forEach(
                [&changed](const QString& key, const Value& value) { changed->setObject(value, key); });
            responder->setTypingAttributes(changed);
        }
        // Has to be called here, because the text was replaced directly on the responder and not
        // through replaceAttributedStringsInRanges, which would have done it. Without this call
        // the fields would not receive the new attributes.
        fontConfigurerTextDidChange();
        if (edited)
            setEditingWoUndo(true, edited, true);
    } else if (textResponderKind() == TextResponderKind::FieldEditor && responder
        && !isFieldSelected(_cursoredField, editingItem())) {
        // Each attribute named by the favourite is cleared over the run and then set from it.
        // Others remain: a favourite with just a font and a colour leaves an underline in place.
        const bool rewritten = rewriteSelectedRuns(responder, [&attributes](AttributedString& copy) {
            const Range all {0, copy.length()};
            attributes->forEach([&copy, all](const QString& key, const Value&) { copy.removeAttribute(key, all); });
            copy.addAttributes(*attributes, all);
        });
        // With only a caret in the field, the favourite is merged into the typing attributes and
        // applies to what is typed next. Existing keys are overwritten and the rest are kept.
        if (!rewritten) {
            const Ref<Dictionary> typing = responder->typingAttributes();
            Ref<Dictionary> changed = typing ? typing->mutableCopy() : Dictionary::create();
            attributes->forEach(
                [&changed](const QString& key, const Value& value) { changed->setObject(value, key); });
            setTypingAttributeWithUndo(changed);
        }
    }
    enableFlushWindowIf(flushDisabled);
    nameTextUndoStep(kChangeTextAttributes);
}

void ControllerDocument::resetTextAttributes()
{
    if (!canChangeTextAttributes())
        return;
    const bool flushDisabled = disableFlushWindowIfNeeded();
    bool changed = false;
    ControllerItem* edited = editingItem();
    // Without an edit in progress, the selected fields and the cursor's field are reset as a whole
    // through change records. During an edit this part is skipped and the field editor's selected
    // text is handled further down.
    if (!edited) {
        Ref<Array> records = Array::create();
        const Ref<Array> targets = selectedFieldsIncludingCursor();
        for (const Value& value : *targets) {
            const Ref<Dictionary> target = value.toDictionary();
            ControllerItem* item = target ? itemWithPointer(target) : nullptr;
            const QString field = target ? target->stringForKey(PointerField) : QString();
            // Targets whose item cannot be found, locked items and bool fields are passed over one
            // by one, so a mixed selection still has its other fields reset.
            if (!item || field.isEmpty() || item->boolForKey(KeyLock, FieldItem)
                || fieldTypeForItem(item, field) == QLatin1String("bool"))
                continue;
            const Ref<AttributedString> text = item->attributedStringForIdentifier(field);
            if (!text || text->length() == 0)
                continue;
            Ref<AttributedString> copy = text->mutableCopy();
            // The attributes come from the item for this particular field, so two fields reset
            // together can end up looking different. The work is done on a copy, and the item's
            // text changes only when the records are written below.
            replaceTextAttributes(item->textAttributesForField(field), *copy, {0, copy->length()});
            records->addObject(fieldChangeRecord(item, field, KeyValue, copy));
        }
        if (records->count() > 0) {
            beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
            setCellObjectWithPointersAndObjects(records);
            endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
            // The records went straight to the items, so the configurer would otherwise go on
            // showing the attributes from before the reset.
            setNeedsReloadFontConfigurerText();
            changed = true;
        }
    }
    TextResponder* responder = firstResponderText();
    if (edited && textResponderKind() == TextResponderKind::FieldEditor && responder
        && !isFieldSelected(_cursoredField, edited)) {
        const Ref<Dictionary> attributes = edited->textAttributesForField(_cursoredField);
        const bool rewritten = rewriteSelectedRuns(responder, [&attributes](AttributedString& copy) {
            replaceTextAttributes(attributes, copy, {0, copy.length()});
        });
        if (!rewritten) {
            // With a caret only, the field's own attributes replace the typing attributes
            // entirely. This differs from setFavoriteFont, which merges: a reset must also drop
            // what the stylesheet does not mention.
            setTypingAttributeWithUndo(attributes ? attributes->mutableCopy() : Dictionary::create());
        }
        changed = true;
    }
    if (changed)
        nameTextUndoStep(kChangeTextAttributes);
    enableFlushWindowIf(flushDisabled);
}

// --- Hyphenation ---

Ref<Array> ControllerDocument::hyphenationTargets(bool includeCursor) const
{
    Ref<Array> targets = Array::create();
    if (includeCursor && _cursoredItemDict && !_cursoredField.isNull()) {
        // The cursor's dictionary names the item but gets its field added here, so a copy is taken
        // to leave the member unchanged. The result has the same form as the entries in
        // _selectedFields, and callers can treat both alike.
        Ref<Dictionary> cursor = _cursoredItemDict->mutableCopy();
        cursor->setObject(_cursoredField, PointerField);
        targets->addObject(cursor);
    }
    for (const Value& value : *_selectedFields)
        targets->addObject(value);
    return targets;
}

int ControllerDocument::hyphenationState() const
{
    // A cursor field that is also selected appears twice, but it adds to both counts below. With
    // that one field on, the numbers are 2 and 2, and the answer is still 1.
    const Ref<Array> targets = hyphenationTargets(true);
    if (targets->count() == 0)
        return 0;
    qsizetype on = 0;
    for (const Value& value : *targets) {
        const Ref<Dictionary> target = value.toDictionary();
        ControllerItem* item = target ? itemWithPointer(target) : nullptr;
        const QString field = target ? target->stringForKey(PointerField) : QString();
        if (item && !field.isEmpty() && item->boolForKey(kHyphenation, field))
            ++on;
    }
    if (on == 0)
        return 0;
    // 1 when hyphenation is on for all targets, 0 when for none, and -1 for a mixture: two of
    // three gives -1. A target whose item is not found counts as off, since it is in the total but
    // not in `on`.
    return on == qsizetype(targets->count()) ? 1 : -1;
}

void ControllerDocument::toggleHyphenation()
{
    if (_selectedFields->count() == 0 && _cursoredField.isNull())
        return;
    // A mixed state of -1 goes to the second branch, so the first call switches hyphenation on
    // everywhere and the next one switches it off.
    if (hyphenationState() == 1)
        sethyphenation(false, QStringLiteral("Disallow Hyphenation"));
    else
        sethyphenation(true, QStringLiteral("Allow Hyphenation"));
}

void ControllerDocument::sethyphenation(bool flag, const QString& undoKey)
{
    if (_selectedFields->count() == 0 && !_cursoredItemDict)
        return;
    ControllerItem* cursorItem = itemAtCursor();
    const bool withCursor
        = cursorItem && !_cursoredField.isNull() && !isFieldSelected(_cursoredField, cursorItem);
    ControllerItem* edited = editingItem();
    if (withCursor && edited) {
        FieldEditor* editor = textview();
        // Editing is closed further down, so the text typed so far is first stored in the item.
        // The selection is saved with the item as well, to be put back in the editor when editing
        // resumes.
        editor->forceStoreCurrentEditingTextToItem();
        Ref<Array> ranges = Array::create();
        for (Range range : editor->selectedRanges())
            ranges->addObject(Value::range(range));
        edited->setSelectedRanges(ranges, _cursoredField);
    }
    Ref<Array> records = Array::create();
    const Ref<Array> targets = hyphenationTargets(withCursor);
    for (const Value& value : *targets) {
        const Ref<Dictionary> target = value.toDictionary();
        ControllerItem* item = target ? itemWithPointer(target) : nullptr;
        const QString field = target ? target->stringForKey(PointerField) : QString();
        // Fields that already have the wanted value make no record. With three fields of which two
        // are on, allowing hyphenation writes one record, and undo then restores that field alone.
        if (!item || field.isEmpty() || item->boolForKey(kHyphenation, field) == flag)
            continue;
        records->addObject(fieldChangeRecord(item, field, kHyphenation, flag));
    }
    // Left before editing is interrupted, so a command with nothing to change does not close and
    // reopen the editor.
    if (records->count() == 0)
        return;
    if (edited)
        setEditing(false, edited->pointerDictionary());
    const bool flushDisabled = disableFlushWindowIfNeeded();
    beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    setCellObjectWithPointersAndObjects(records);
    endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
    enableFlushWindowIf(flushDisabled);
    if (edited) {
        setEditing(true, edited->pointerDictionary());
        // The selection is put back only if the editor has really returned to the same item; the
        // ranges would mean nothing in another text. Without saved ranges the editor keeps the
        // selection it opened with.
        if (FieldEditor* editor = textview(); editor && editor->editingItem() == edited) {
            std::vector<Range> ranges;
            if (const Ref<Array> saved = edited->selectedRangesForIdentifier(_cursoredField))
                for (const Value& range : *saved)
                    ranges.push_back(range.toRange());
            if (!ranges.empty())
                editor->setSelectedRangesWithoutScroll(ranges);
        }
    }
    nameTextUndoStep(undoKey);
}

// --- The configurer's write-back ---

void ControllerDocument::fontConfigurerTextDidChange()
{
    FontConfigurer* configurer = _outliner_document ? _outliner_document->fontConfigurer() : nullptr;
    TextResponder* responder = configurer ? configurer->textResponder() : nullptr;
    if (!responder)
        return;
    // Cuts the joined text apart by the range noted for each field and writes the parts back as
    // one batch. For "Milk", a line feed and "Tea", the ranges are {0,4} and {5,3}, and the
    // separator between them belongs to neither field.
    const Ref<AttributedString> text = responder->textStorage();
    if (_selectedTextFields->count() > 0 && text) {
        Ref<Array> records = Array::create();
        for (const Value& value : *_selectedTextFields) {
            const Ref<Dictionary> entry = value.toDictionary();
            ControllerItem* item = entry ? itemWithPointer(entry) : nullptr;
            const QString field = entry ? entry->stringForKey(PointerField) : QString();
            const Value rangeValue = entry ? entry->objectForKey(kTextAttributesRange) : Value();
            if (!item || field.isEmpty() || rangeValue.isNil())
                continue;
            const Range range = rangeValue.toRange();
            if (range.end() > text->length())
                continue;
            const Value current = item->objectForKey(KeyValue, field);
            const Ref<AttributedString> original = current.as<AttributedString>();
            // The stored value has to be a mutable attributed string. Anything else is logged with
            // its class and skipped, and the other fields are still written.
            if (!original || !original->isMutable()) {
                const Object* object = current.toObjectPointer();
                ADVANCED_LOG("No mutable attributed string: %p : %@\t%@", static_cast<const void*>(item),
                    field, object ? object->className() : QStringLiteral("nil"));
                continue;
            }
            // The field's characters must match its part of the joined text. If they differ, the
            // field has changed since the configurer was filled, and writing the part back would
            // overwrite newer text with older.
            if (original->string() != text->string().mid(range.location, range.length)) {
                ADVANCED_LOG(
                    "Original text has been changed: %p : %@", static_cast<const void*>(item), field);
                continue;
            }
            Ref<AttributedString> copy = text->attributedSubstringFromRange(range)->mutableCopy();
            saveTypographyTextAttributes(*copy);
            records->addObject(fieldChangeRecord(item, field, KeyValue, copy));
        }
        if (records->count() > 0) {
            beginChangeOutlineStructureOnlyLayoutChangedItems(true, false);
            setCellObjectWithPointersAndObjects(records);
            endChangeOutlineStructureOnlyLayoutChangedItems(true, false);
            nameTextUndoStep(kChangeTextAttributes);
        }
    } else if (_selectedColumnIdentifiers && _selectedColumnIdentifiers->count() > 0) {
        // Columns take one set of attributes: those of the text's first character, or the typing
        // attributes when the text is empty. This branch is reached only if the selected text
        // fields gave nothing to write to.
        const Ref<Dictionary> attributes = text && text->length() > 0
            ? text->attributesAtIndex(0)->mutableCopy()
            : (responder->typingAttributes() ? responder->typingAttributes()->mutableCopy()
                                             : Dictionary::create());
        setTextAttributes(attributes, _selectedColumnIdentifiers);
    }
    // The configurer's text no longer counts as current after the write-back, so its next reader
    // gets it refilled from the fields. This happens even if no record was written.
    configurer->setNeedsReloadText(true);
    if (_outliner_document) {
        _outliner_document->enableKeyboardNavigationIfNeeded();
        _outliner_document->validatePanelButtonsForEditingItems();
    }
}

// --- State queries ---

int ControllerDocument::textAttributeStateWithAttribute(const QString& name) const
{
    if (!canChangeTextAttributes())
        return 0;
    // The first field that carries the attribute decides. Restoring a text's saved typography
    // changes its fonts and paragraph styles alone: of any other attribute the stored texts tell.
    bool carried = false;
    const bool storedForm = name != FontAttributeName && name != ParagraphStyleAttributeName;
    // The visitor returns false to stop at the first field that carries the attribute. If the
    // visit itself answers false, the selection is not one of whole fields and the responder's
    // text is asked instead.
    if (visitWholeSelectedFieldTexts(
            const_cast<ControllerDocument&>(*this), _wholeFieldsChangedInPlace,
            [&](const PlacedFieldText& field) {
                carried = anyRunCarries(*field.text, {0, field.text->length()}, name);
                return !carried;
            },
            storedForm))
        return carried ? 1 : 0;
    TextResponder* responder = firstResponderText();
    const Ref<AttributedString> text = responder ? responder->textStorage() : nullptr;
    if (!text || text->length() == 0)
        return 0;
    const std::vector<Range> ranges = responder->selectedRanges();
    const bool hasSelection
        = std::any_of(ranges.begin(), ranges.end(), [](Range range) { return range.length > 0; });
    // With a caret only, the state is that of the text about to be typed. A key with a nil value
    // counts as off, the same as a missing one.
    if (!hasSelection) {
        const Ref<Dictionary> typing = responder->typingAttributes();
        return typing && !typing->objectForKey(name).isNil() ? 1 : 0;
    }
    // One selected run with the attribute gives 1, so there is no separate answer for mixed text.
    // Ranges past the end of the text are ignored.
    for (Range range : ranges)
        if (range.length > 0 && range.end() <= text->length() && anyRunCarries(*text, range, name))
            return 1;
    return 0;
}

namespace {

// The first paragraph style the configurer's text would show for a field followed by its line
// feed: a paragraph's characters read back with the style of its first character, the
// characters that end paragraphs (and the line feed after the field) with their own.
Ref<ParagraphStyle> firstStyleReadBack(const AttributedString& text)
{
    const QString& string = text.string();
    const auto styleAt = [&text](qsizetype index) {
        return text.attributeAtIndex(ParagraphStyleAttributeName, index).as<ParagraphStyle>();
    };
    for (qsizetype at = 0; at < string.size();) {
        const Range paragraph = paragraphRangeForRange(string, {at, 0});
        qsizetype contentEnd = paragraph.end();
        // Steps back over all the characters that end the paragraph, so a carriage return followed
        // by a line feed counts as two. For "ab" and a line feed the range ends at 3 and the
        // content at 2; an empty paragraph has its content end at its own start.
        while (contentEnd > paragraph.location
            && (string[contentEnd - 1] == u'\n' || string[contentEnd - 1] == u'\r'
                || string[contentEnd - 1] == QChar(0x2029)))
            --contentEnd;
        // Only the first character speaks for the content of a paragraph. In "ab" with a style on
        // "b" alone, nothing is found here; the ending characters are then asked one by one below.
        if (contentEnd > paragraph.location)
            if (Ref<ParagraphStyle> style = styleAt(paragraph.location))
                return style;
        for (qsizetype end = contentEnd; end < paragraph.end(); ++end)
            if (Ref<ParagraphStyle> style = styleAt(end))
                return style;
        // Moves on by at least one character even if the paragraph range comes back empty, as the
        // loop would otherwise not end.
        at = std::max(paragraph.end(), at + 1);
    }
    // The line feed after the field takes the style of the field's last character. In "ab" with a
    // style on "b" alone, this is where that style is found. An empty text has no last character
    // and gives null.
    return string.isEmpty() ? nullptr : styleAt(string.size() - 1);
}

} // namespace

int ControllerDocument::lineBreakModeOfCurrentText() const
{
    if (!canChangeTextAttributes())
        return 0;
    // The first field with a paragraph style decides.
    int mode = 0;
    if (visitWholeSelectedFieldTexts(
            const_cast<ControllerDocument&>(*this), _wholeFieldsChangedInPlace, [&mode](const PlacedFieldText& field) {
                // A field without a style passes the question on to the next one. If none has a
                // style, the mode stays at its starting value of 0.
                const Ref<ParagraphStyle> style = firstStyleReadBack(*field.text);
                if (style)
                    mode = int(style->lineBreakMode());
                return !style;
            }))
        return mode;
    TextResponder* responder = firstResponderText();
    if (!responder)
        return 0;
    const Ref<AttributedString> text = responder->textStorage();
    const std::vector<Range> ranges = responder->selectedRanges();
    const bool hasSelection
        = std::any_of(ranges.begin(), ranges.end(), [](Range range) { return range.length > 0; });
    // With a caret only, or without a text, the typing attributes answer, and a missing paragraph
    // style there gives 0.
    if (!hasSelection || !text) {
        const Ref<Dictionary> typing = responder->typingAttributes();
        const Ref<ParagraphStyle> style
            = typing ? typing->objectForKey(ParagraphStyleAttributeName).as<ParagraphStyle>() : nullptr;
        return style ? int(style->lineBreakMode()) : 0;
    }
    for (Range range : ranges) {
        if (range.length == 0 || range.end() > text->length())
            continue;
        // Starts at -1 because 0 is itself a valid mode. A first style with mode 0 therefore ends
        // the search, while a range without any style leaves -1 and the next range is tried.
        int mode = -1;
        text->enumerateAttribute(
            ParagraphStyleAttributeName, range, [&mode](const Value& value, Range, bool* stop) {
                if (const Ref<ParagraphStyle> style = value.as<ParagraphStyle>()) {
                    mode = int(style->lineBreakMode());
                    *stop = true;
                }
            });
        if (mode >= 0)
            return mode;
    }
    return 0;
}

} // namespace ziv
