// Field text: how an edited or pasted text becomes a field's value (with its counts, carried to
// the other members of the item's clone group), and the printed form of typed fields.
#include "model/ControllerItem.h"

#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/formats/CalendarFormat.h"
#include "platform/formats/NaturalLanguageDate.h"
#include "platform/formats/NumberFormatter.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "toolbox/Numbers.h"
#include "toolbox/Images.h"
#include "toolbox/Strings.h"
#include "toolbox/TextAttributes.h"
#include "toolbox/TextDifference.h"

#include <QLocale>

namespace ziv {

namespace {

// Every run of every text holds a dictionary of these names, and every change of a run's
// attributes copies one: kept as the program's own registered texts, the keys of a copied
// dictionary cost nothing, where each was a text of its own (a large copy's rich text and the
// fonts restored as it reads the items made millions). Texts read from packages take the same
// strings, so their runs' keys are registered too.
const bool textAttributeNamesInterned = [] {
    registerInternedStrings({FontAttributeName, ForegroundColorAttributeName, BackgroundColorAttributeName,
        KernAttributeName, LigatureAttributeName, ObliquenessAttributeName, SuperscriptAttributeName,
        ExpansionAttributeName, BaselineOffsetAttributeName, UnderlineStyleAttributeName, ShadowAttributeName,
        StrikethroughColorAttributeName, StrikethroughStyleAttributeName, StrokeColorAttributeName,
        StrokeWidthAttributeName, UnderlineColorAttributeName, ParagraphStyleAttributeName, LinkAttributeName,
        AttachmentAttributeName, FontDescriptorDictionaryAttributeName, RestoredFontDescriptorMarkerAttributeName,
        RestoredTableAndListMarkerAttributeName, RTFDFileWrapperAttributeName, QURImageFileAttributeName,
        // The keys of the font descriptor a text's run keeps beside its font (every label's run).
        FontNameAttribute, FontFamilyAttribute, FontFaceAttribute, FontSizeAttribute});
    return true;
}();

const QString FormatFieldType = QStringLiteral("field-type");
const QString RuleProperties = QStringLiteral("properties");

bool isUndoingOrRedoing(const OutlineItem* item)
{
    Document* document = item->outline() ? item->outline()->document() : nullptr;
    UndoManager* undo = document ? document->undoManager() : nullptr;
    return undo && (undo->isUndoing() || undo->isRedoing());
}

Ref<AttributedString> textValue(const Item* item, const QString& field)
{
    return item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
}

Ref<AttributedString> emptyText(const Ref<Dictionary>& attributes = nullptr)
{
    return AttributedString::create(QString(), attributes);
}

} // namespace

Ref<Array> ControllerItem::setString(const Ref<AttributedString>& string, const QString& field)
{
    if (field.isNull())
        return nullptr;
    const Ref<AttributedString> newValue = string && string->length() > 0 ? string->mutableCopy() : nullptr;
    const bool propagate = isClone() && !isUndoingOrRedoing(this);

    // The edit is taken from the old and the new text before the new one is stored.
    const Ref<AttributedString> oldValue = textValue(this, field);
    std::vector<TextReplacement> replacements;
    bool hasScript = false;
    Ref<Array> differentials;
    if (propagate && newValue && oldValue && oldValue->length() > 0) {
        if (oldValue->string() != newValue->string()) {
            Ref<Array> script = Array::create();
            edit_graph_string(oldValue->string(), newValue->string(), script);
            hasScript = !script->isEmpty();
            if (hasScript)
                replacements
                    = textReplacementsFromEditScript(*script, oldValue->length(), newValue->length());
        } else if (!oldValue->isEqual(*newValue)) {
            differentials = text_attributes_differentials(oldValue, newValue);
        }
    }

    setObject(newValue ? Value(newValue) : Value(), KeyValue, field);

    // The counts always follow the stored text: counts kept from the previous text would be wrong.
    Value characters, words;
    if (newValue) {
        const bool ignoringSpaces = model_defaults::copiedDefaults()->boolForKey(
            QStringLiteral("global.countCharactersInStringIgnoringSpaces"));
        characters = Value(int(
            ignoringSpaces ? countCharactersInStringIgnoringSpaces(newValue->string()) : newValue->length()));
        words = Value(int(countWordsInString(newValue->string())));
    }
    setStatisticsObject(characters, StatCharacterCount, field);
    setStatisticsObject(words, StatWordCount, field);

    if (!propagate)
        return nullptr;
    Ref<Array> records = Array::create();
    const Ref<Dictionary> myAttributes = textAttributesForField(field);
    for (CloneItem* memberClone : cloneItems()) {
        auto* member = dynamic_cast<ControllerItem*>(memberClone);
        if (!member || member == this)
            continue;
        const Ref<AttributedString> memberOld = textValue(member, field);
        const Ref<Dictionary> memberAttributes = member->textAttributesForField(field);
        const bool sameAttributes = isEqualTextAttributes(myAttributes, memberAttributes);
        bool changed = false;
        Value memberNew;
        if (!newValue) {
            changed = true;
        } else if (hasScript && memberOld && memberOld->string() == oldValue->string()) {
            // The member's own formatting is kept; only what was typed takes its field attributes.
            Ref<AttributedString> result = memberOld->mutableCopy();
            applyTextReplacements(*result, replacements, *newValue);
            for (const TextReplacement& replacement : replacements)
                if (replacement.newRange.length > 0)
                    replaceTextAttributes(memberAttributes, *result, replacement.newRange);
            memberNew = result;
            changed = true;
        } else if (!memberOld || memberOld->string() != newValue->string()) {
            // A member whose text had drifted from the edited one takes the new text whole.
            Ref<AttributedString> result = newValue->mutableCopy();
            if (!sameAttributes)
                replaceTextAttributes(memberAttributes, *result, {0, result->length()});
            memberNew = result;
            changed = true;
        } else if (!newValue->isEqual(*memberOld)) {
            if (sameAttributes) {
                memberNew = newValue->mutableCopy();
                changed = true;
            } else if (differentials && !differentials->isEmpty()) {
                Ref<AttributedString> result = memberOld->mutableCopy();
                apply_text_attributes_differentials(result, differentials);
                memberNew = result;
                changed = true;
            }
        }
        if (!changed)
            continue;
        member->setObject(memberNew, KeyValue, field);
        member->setStatisticsObject(characters, StatCharacterCount, field);
        member->setStatisticsObject(words, StatWordCount, field);
        Ref<Dictionary> record = member->pointerDictionary();
        record->setObject(field, PointerField);
        if (memberOld)
            record->setObject(memberOld->mutableCopy(), KeyValue);
        if (newValue) {
            record->setObject(characters, StatCharacterCount);
            record->setObject(words, StatWordCount);
        }
        records->addObject(record);
    }
    return records;
}

Ref<AttributedString> ControllerItem::descriptionOfField(const QString& field)
{
    const Ref<AttributedString> text = attributedStringForIdentifier(field);
    if (!text || text->length() == 0)
        return emptyText();
    const QString type = ModelHooks::fieldType(this, field);
    // The type's format: a calendar format for dates, a number-format dictionary for numbers.
    Value properties;
    if (const Ref<Dictionary>& cache = stylesheetArrayCache())
        if (Ref<Dictionary> entry = cache->dictionaryForKey(field))
            if (Ref<Dictionary> rule = entry->dictionaryForKey(FormatFieldType))
                properties = rule->objectForKey(RuleProperties);
    const Ref<Dictionary> attributes = textAttributesForField(field);
    const QString string = text->string();

    if (type == QLatin1String("date")) {
        const std::optional<QDateTime> date = dateWithNaturalLanguageString(string);
        if (!date)
            return emptyText(attributes);
        QString format = properties.isString() ? properties.toString() : QString();
        if (format.isEmpty())
            format = QStringLiteral("%Y/%m/%d %H:%M:%S");
        return AttributedString::create(stringWithCalendarFormat(*date, format, QLocale()), attributes);
    }
    if (type == QLatin1String("number")) {
        // A number must begin the text, after blanks, as a scanner of doubles reads it.
        const QString trimmed = string.trimmed();
        qsizetype end = 0;
        while (end < trimmed.size()
            && (trimmed[end].isDigit() || QStringLiteral("+-.eE").contains(trimmed[end])))
            ++end;
        bool ok = false;
        double number = 0;
        for (qsizetype length = end; length > 0 && !ok; --length)
            number = trimmed.left(length).toDouble(&ok);
        if (!ok)
            return emptyText();
        NumberFormatter formatter;
        formatter.setFormat(QStringLiteral("#,###.00;0.00;(#,##0.00)"));
        if (Ref<Dictionary> format = properties.toDictionary(); format && !format->isEmpty())
            setNumberFormatterWithDictionary(formatter, format);
        const FormattedText formatted = formatter.attributedStringForObjectValue(number, attributes);
        if (formatted.string.isEmpty())
            return emptyText();
        return AttributedString::create(
            formatted.string, formatted.attributes ? formatted.attributes : attributes);
    }
    if (type == QLatin1String("duration")) {
        const QString duration = durationStringFromString(string, Dictionary::create());
        return duration.isEmpty() ? emptyText() : AttributedString::create(duration, attributes);
    }
    if (type == QLatin1String("bool")) {
        if (string != QLatin1String("true"))
            return emptyText();
        Ref<ParagraphStyle> centred = ParagraphStyle::create();
        centred->setAlignment(TextAlignment::Center);
        return AttributedString::create(
            QString(QChar(0x2713)), Dictionary::create({{ParagraphStyleAttributeName, Value(centred)}}));
    }
    return text;
}

} // namespace ziv
