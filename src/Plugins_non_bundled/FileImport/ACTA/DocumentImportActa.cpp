/*
 * Reads an Acta outline into the items, outline and attributes that an import delivers.
 * importFromData sets the font table, lets importACTAfile parse the bytes into a flat list of
 * records with levels, and then makes an item of each record. The parser goes through the file
 * strictly in sequence, so each field must be consumed even if it is not used; a read that fails
 * before the numbering refuses the whole file. The root record comes first and carries the styles
 * of the levels and the numbering. Sounds are fetched from the file's resource fork when the first
 * one is met.
 */
#include "Plugins_non_bundled/FileImport/ACTA/DocumentImportActa.h"

#include "Plugins_non_bundled/FileImport/ACTA/ActaReaders.h"
#include "Plugins_non_bundled/PluginsShared.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/AdvancedLog.h"

#include <QDateTime>
#include <QFileInfo>

#include <map>

namespace ziv {

namespace {

// Keys of the flat records that importACTAfile hands to importFromData; "expand" is also a key of
// the finished item.
const QString kStyleSheets = QStringLiteral("style sheets");
const QString kString = QStringLiteral("string");
const QString kExpand = QStringLiteral("expand");

// Bits of the face word, which may be combined: 0x03 is bold and italic.
enum : std::uint16_t { FaceBold = 0x01, FaceItalic = 0x02, FaceUnderline = 0x04, FaceOutline = 0x08, FaceShadow = 0x10 };

// The character style of a record or of one run in its text. The parser fills it by position, so
// the order of the fields matters.
struct Style {
    std::uint16_t fontNumber = 0;
    std::uint16_t face = 0;
    std::uint16_t size = 12;
};

// A style rule for a range of levels. Rules in a record's own style sheet keep the range 0 to 0;
// those of the root are given wider or shifted ranges.
Ref<Dictionary> rule(const QString& format, const Value& value, int from = 0, int to = 0)
{
    return Dictionary::create({{RuleLevelFrom, from}, {RuleLevelTo, to}, {RuleFormat, format}, {RuleValue, value}});
}

// Font 40000 is looked up as "40000" in the table, while the fallback receives the same bits as
// -25536.
QString fontNameOfNumber(std::uint16_t number, const Ref<Dictionary>& table)
{
    // The name is looked up by the unsigned number; the text encoding takes it signed.
    const QString name = table ? table->stringForKey(QString::number(number)) : QString();
    return name.isEmpty() ? fontNameForFontFamily(qint16(number), table) : name;
}

Ref<Font> fontOfStyle(const Style& style, const Ref<Dictionary>& table)
{
    Ref<Font> font = Font::fontWithName(fontNameOfNumber(style.fontNumber, table), style.size);
    // The system font stands in for a name that is not installed. The traits are applied after
    // this, so the substitute becomes bold or italic too.
    if (!font)
        font = Font::systemFontOfSize(style.size);
    const FontManager& manager = FontManager::sharedFontManager();
    if (style.face & FaceBold)
        font = manager.convertFontToHaveTrait(font, BoldFontMask);
    if (style.face & FaceItalic)
        font = manager.convertFontToHaveTrait(font, ItalicFontMask);
    return font;
}

// The effects of the face that are not the font's: underline, outline, shadow.
Ref<Dictionary> effectsOfFace(std::uint16_t face, double pointSize)
{
    // A new dictionary for each call, so callers may add their own attributes to it.
    Ref<Dictionary> effects = Dictionary::create();
    if (face & FaceUnderline)
        effects->setObject(int(UnderlineStyleSingle), UnderlineStyleAttributeName);
    if (face & FaceOutline)
        effects->setObject(3.0, StrokeWidthAttributeName);
    // The shadow grows with the text: at 12 points it is offset by 1.5 to the side and by -1.5 in
    // height, without blur.
    if (face & FaceShadow)
        effects->setObject(Shadow::create(QSizeF(0.125 * pointSize, -0.125 * pointSize), 0, nullptr), ShadowAttributeName);
    return effects;
}

// The shadow is measured by the point size of the font actually found, so the font has to be made
// first.
Ref<Dictionary> attributesOfStyle(const Style& style, const Ref<Dictionary>& table)
{
    const Ref<Font> font = fontOfStyle(style, table);
    Ref<Dictionary> attributes = effectsOfFace(style.face, font->pointSize());
    attributes->setObject(font, FontAttributeName);
    return attributes;
}

// Records are counted from 1 in these messages.
QString recordReason(int record, const QString& what)
{
    return QStringLiteral("Record %1 of the Acta file %2").arg(record).arg(what);
}

} // namespace

QString DocumentImportActa::displayName() const
{
    return localizedDisplayName(QStringLiteral("DocumentImportActa"), QStringLiteral("Acta"));
}

Ref<Dictionary> DocumentImportActa::importFrom(const QString& path)
{
    const std::optional<QByteArray> data = readFileToImport(path);
    return data ? importFromData(*data, QFileInfo(path).fileName(), path) : nullptr;
}

// The path serves only to find the resource fork; with an empty path the outline is read without
// its sounds. The file name becomes the text of the root.
Ref<Dictionary> DocumentImportActa::importFromData(const QByteArray& data, const QString& fileName, const QString& path)
{
    setLastError({});
    // Must be set before parsing, because the parser resolves font numbers through this table.
    fontTable = classicImportFontTable();
    Ref<Array> records = Array::create();
    if (!importACTAfile(data, fileName, path, records) || records->isEmpty())
        return nullptr;

    // Taken once, so that all items of an import carry the same creation and modification date.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Ref<Dictionary> items = Dictionary::create();
    std::vector<std::pair<int, Value>> levels;
    levels.reserve(size_t(records->count()));
    for (qsizetype i = 0; i < records->count(); ++i) {
        const Ref<Dictionary> record = records->objectAtIndex(i).toDictionary();
        const Ref<Dictionary> styleSheets = record->dictionaryForKey(kStyleSheets);
        Ref<Dictionary> item = Dictionary::create();
        setObject(Value::date(now), KeyValue, ColumnCreationDate, item);
        setObject(Value::date(now), KeyValue, ColumnModificationDate, item);
        // The position in the list is at once the item's unique id, its key in the dictionary and
        // its reference in the outline, so the three must stay equal. The root has 0.
        setObject(Value::unsignedInteger(std::uint64_t(i)), KeyUniqueId, FieldItem, item);
        if (styleSheets)
            setObject(styleSheets->objectForKey(FieldItem), KeyStylesheet, FieldItem, item);
        // The check is written only where it is set; an unchecked item has no entry for it.
        if (record->boolForKey(KeyCheck))
            setObject(true, KeyCheck, FieldItem, item);
        setObject(record->objectForKey(kExpand), kExpand, FieldItem, item);
        if (styleSheets)
            setObject(styleSheets->objectForKey(FieldText), KeyStylesheet, FieldText, item);
        setObject(record->objectForKey(kString), KeyValue, FieldText, item);
        items->setObject(item, QString::number(i));
        // The flat list keeps the order of the file; nesting follows from the level paired with
        // each number.
        levels.emplace_back(int(record->integerForKey(kLevel)), Value::unsignedInteger(std::uint64_t(i)));
    }
    // The root is made by the import and is no record of the file, so the document is told not to
    // show it.
    return Dictionary::create({{QStringLiteral("items"), items},
        {QStringLiteral("outline"), classicImportOutlineFromLevels(levels)},
        {QStringLiteral("attributes"), Dictionary::create({{QStringLiteral("document.show_root_item"), false}})}});
}

// Parses header, records, end mark and numbering. The result is collected in a local list and
// added to records at the very end, so a refused file leaves the caller's list as it was.
bool DocumentImportActa::importACTAfile(
    const QByteArray& data, const QString& fileName, const QString& path, const Ref<Array>& records)
{
    // Logs and stores the reason, and returns false so that each check can return its result
    // directly.
    auto refuse = [this](const QString& reason) {
        ADVANCED_LOG("*** Acta import: %@", reason);
        setLastError(reason);
        return false;
    };
    ActaFileHandle file(data);
    const auto version = acta_read16bitValuehWithFileHandle(file);
    if (!version)
        return refuse(QStringLiteral("The file is too short to be an Acta outline."));
    if (*version != 3)
        return refuse(QStringLiteral("The file is not an Acta outline of version 3 (its first word is %1).").arg(*version));

    std::map<int, Ref<Array>> levelRules; // the first record of each level decides its style
    std::optional<ResourceTable> resources; // read at the first sound
    // Kept apart from the table itself, so a fork that is missing or refused is not read again for
    // every further sound.
    bool resourcesRead = false;
    // Counts pictures and sounds together, which gives each attachment its own number.
    std::uint32_t pictureNumber = 0;
    const Ref<Array> read = Array::create();
    // The loop ends at a level of 0, the end mark. Running out of bytes before it is an error, and
    // index - 1 is then the number of complete records.
    for (int index = 1;; ++index) {
        const auto level = acta_read16bitValuehWithFileHandle(file);
        if (!level)
            return refuse(QStringLiteral("The Acta file ends after %1 records, before its end mark.").arg(index - 1));
        if (*level == 0)
            break;
        // The declarators are evaluated from left to right, so their order is that of the file.
        // With the level, the skipped bytes and the length, a record header takes 22 bytes.
        const auto kind = file.u16(), flags = file.u16(), fontNumber = file.u16(), face = file.u16(), size = file.u16();
        const auto label = file.u8();
        file.skip(2);
        const auto expansion = file.u8();
        file.skip(2);
        const auto length = acta_read32bitValuehWithFileHandle(file);
        // The fields are tested together after the reads; none may be used before this point.
        if (!kind || !flags || !fontNumber || !face || !size || !label || !expansion || !length)
            return refuse(recordReason(index, QStringLiteral("is cut short: the file ends inside its header.")));
        // The data is taken for every kind of record, even one that is not handled below, since
        // the position must reach the fields behind it.
        const auto bytes = acta_readDataOfLengthWithFileHandle(*length, file);
        if (!bytes)
            return refuse(recordReason(index,
                QStringLiteral("claims %1 bytes of data, but only %2 remain in the file.").arg(*length).arg(file.remaining())));

        const Style style {*fontNumber, *face, *size};
        const Ref<Dictionary> recordAttributes = attributesOfStyle(style, fontTable);
        const Ref<Font> recordFont = recordAttributes->objectForKey(FontAttributeName).as<Font>();

        // The per-item rules.
        Ref<Array> textRules = Array::create();
        // This is the name of the font that was found, which may be the system font and not the
        // one the file asked for.
        textRules->addObject(rule(FormatFontFamily, recordFont->fontName()));
        textRules->addObject(rule(FormatFontSize, double(*size)));
        // Bold counts 2 and italic 1, so a face of 0x07 gives the style 3 here and an underline in
        // the next rule.
        if (*face & (FaceBold | FaceItalic))
            textRules->addObject(rule(FormatFontStyle, unsigned((*face & FaceBold ? 2 : 0) + (*face & FaceItalic ? 1 : 0))));
        if (*face & (FaceUnderline | FaceOutline | FaceShadow))
            textRules->addObject(rule(FormatTextStyle, effectsOfFace(*face, *size)));
        Ref<Array> itemRules = Array::create();
        // Label 0 means no label, so it gets no rule.
        if (*label != 0)
            itemRules->addObject(rule(FormatColorLabel, int(*label)));
        if (*flags & 0x2000)
            itemRules->addObject(rule(FormatPageBreakBefore, true));
        // Deeper levels are brought down to the greatest level the import supports. The capped
        // value is used for the level styles as well as for the record, so both agree.
        const int itemLevel = std::min<int>(*level, kClassicImportMaximumLevel);
        // The deep copy keeps the style of the level independent of the list that goes into the
        // record's own style sheet.
        if (!levelRules.count(itemLevel))
            levelRules[itemLevel] = Value(textRules).deepCopy().toArray();

        Ref<AttributedString> text;
        if (*kind == 1) {
            const auto styleLength = acta_read32bitValuehWithFileHandle(file);
            if (!styleLength)
                return refuse(recordReason(index, QStringLiteral("is cut short: the file ends before its styles.")));
            // Stays 0 when the record has no style data; the count is present in the file only if
            // the style length is not 0.
            std::optional<std::uint16_t> runCount = 0;
            if (*styleLength != 0) {
                runCount = acta_read16bitValuehWithFileHandle(file);
                if (!runCount)
                    return refuse(recordReason(index, QStringLiteral("is cut short: the file ends before its style runs.")));
            }
            // Without runs, the whole text is decoded and styled by the font of the record header.
            if (*runCount == 0) {
                text = AttributedString::create(
                    acta_unicodeStringFromCharactersWithFontFamily(*bytes, qint16(*fontNumber)), recordAttributes);
            } else {
                // A run takes 20 bytes, so 3 runs need 60. This test is what permits the unchecked
                // reads in the loop below, and it stops a false count before memory is filled.
                if (qint64(*runCount) * 20 > file.remaining())
                    return refuse(recordReason(index,
                        QStringLiteral("claims %1 style runs, more than the file holds.").arg(*runCount)));
                struct Run {
                    std::uint16_t start;
                    Style style;
                    std::uint16_t red, green, blue;
                };
                std::vector<Run> runs;
                for (int r = 0; r < *runCount; ++r) {
                    // The skipped bytes are part of the 20 and must be passed over for the next
                    // field to be read from its place.
                    file.skip(2);
                    const std::uint16_t start = *file.u16();
                    file.skip(4);
                    const std::uint16_t runFont = *file.u16();
                    const std::uint8_t runFace = *file.u8();
                    file.skip(1);
                    const std::uint16_t runSize = *file.u16(), red = *file.u16(), green = *file.u16(), blue = *file.u16();
                    runs.push_back({start, {runFont, runFace, runSize}, red, green, blue});
                }
                // Each run is cut out as bytes and decoded by itself, because its font may call
                // for another encoding. The starts count bytes, so the text cannot be decoded
                // first and cut afterwards.
                text = AttributedString::create();
                for (size_t r = 0; r < runs.size(); ++r) {
                    // Starts that are not ascending or lie beyond the text give empty runs.
                    const qint64 from = std::min<qint64>(runs[r].start, bytes->size());
                    // A run reaches to the start of the next, the last one to the end: with 10
                    // bytes and starts 0 and 4 the runs are 0 to 4 and 4 to 10. The lower bound
                    // from never exceeds the size, as clamp requires.
                    const qint64 to = r + 1 < runs.size() ? std::clamp<qint64>(runs[r + 1].start, from, bytes->size())
                                                          : bytes->size();
                    Ref<Dictionary> attributes = attributesOfStyle(runs[r].style, fontTable);
                    // Black gets no colour attribute. Otherwise the 16-bit parts are scaled to the
                    // range 0 to 1, so 65535 becomes 1.0.
                    if (runs[r].red || runs[r].green || runs[r].blue)
                        attributes->setObject(Color::colorWithCalibratedRed(runs[r].red / 65535.0,
                                                  runs[r].green / 65535.0, runs[r].blue / 65535.0, 1.0),
                            ForegroundColorAttributeName);
                    text->appendAttributedString(*AttributedString::create(
                        acta_unicodeStringFromCharactersWithFontFamily(
                            bytes->sliced(from, to - from), qint16(runs[r].style.fontNumber)),
                        attributes));
                }
            }
        } else if (*kind == 2) {
            // Kind 2 holds a picture, which becomes an attachment in the text. For kinds other
            // than 1 and 2 the text stays null until a sound or the record below needs it.
            text = classicImportPictureAttachment(*bytes, ++pictureNumber);
        }

        // The post-amble follows every kind of record, so this length is read outside the
        // branches.
        const auto postAmbleLength = acta_read32bitValuehWithFileHandle(file);
        if (!postAmbleLength)
            return refuse(recordReason(index, QStringLiteral("is cut short: the file ends before its post-amble.")));
        ADVANCED_LOG("Size of post amble?:\t\t%d", *postAmbleLength);
        if (*postAmbleLength != 0) {
            const auto postAmble = file.bytes(*postAmbleLength);
            if (!postAmble) {
                ADVANCED_LOG("Failed to get post amble.\t(%d\t< %d)\n", int(file.remaining()), *postAmbleLength);
                return refuse(recordReason(index, QStringLiteral("claims a post-amble of %1 bytes, but only %2 remain in the file.")
                                                      .arg(*postAmbleLength)
                                                      .arg(file.remaining())));
            }
            // A reader of its own keeps the read inside the post-amble: one of a single byte gives
            // no sound id instead of borrowing a byte from the next record.
            const auto soundId = BigEndianReader(*postAmble).u16At(0);
            if (soundId && *soundId != 0) {
                ADVANCED_LOG("\tFound sound\t%d\n", *soundId);
                if (!resourcesRead && !path.isEmpty()) {
                    // Set before the attempt, so a failure counts as done.
                    resourcesRead = true;
                    if (const auto fork = acta_resourceForkOfFile(path)) {
                        QString forkError;
                        resources = rf_import(*fork, &forkError);
                        // A damaged fork costs the sounds but not the outline: the reason is
                        // logged and the import goes on.
                        if (!resources)
                            ADVANCED_LOG("*** Acta import: the resource fork is refused: %@", forkError);
                    }
                }
                if (const auto sound = resources ? rf_get(*resources, QByteArrayLiteral("snd "), *soundId) : std::nullopt) {
                    ADVANCED_LOG("\tGot sound resource\t(%d bytes)\n", int(sound->size()));
                    Ref<FileWrapper> soundFile = FileWrapper::regularFileWithContents(*sound);
                    // Sound id 128 with the running number 3 gives "008000000003.snd_rsrc". The
                    // number keeps names apart when two records use the same sound.
                    const QString name = QStringLiteral("%1%2.snd_rsrc")
                                             .arg(*soundId, 4, 16, QLatin1Char('0'))
                                             .arg(++pictureNumber, 8, 16, QLatin1Char('0'));
                    soundFile->setFilename(name);
                    soundFile->setPreferredFilename(name);
                    // A record without text or picture still needs a string to hold the
                    // attachment; otherwise the sound goes behind what is there.
                    if (!text)
                        text = AttributedString::create();
                    text->appendAttributedString(*AttributedString::attributedStringWithAttachment(TextAttachment::create(soundFile)));
                }
            }
        }

        Ref<Dictionary> styleSheets = Dictionary::create({{FieldText, textRules}});
        if (!itemRules->isEmpty())
            styleSheets->setObject(itemRules, FieldItem);
        // Bit 0 of the expansion byte tells whether the item is expanded. A record that has
        // produced no text gets an empty string, so the key is present in each record.
        Ref<Dictionary> record = Dictionary::create({{kLevel, itemLevel}, {kStyleSheets, styleSheets},
            {kString, text ? text : AttributedString::create()}, {kExpand, bool(*expansion & 0x01)}});
        if (*flags & 0x0001)
            record->setObject(true, KeyCheck);
        read->addObject(record);
    }

    // The root: named after the file, carrying the levels' styles and the numbering.
    Ref<Array> rootTextRules = Array::create();
    // The map runs by ascending level. If level 1 has 12 points and level 2 has 9, the size rules
    // are 12 for level 1, 12 for levels 0 to 999, and 9 for level 2.
    for (const auto& [level, rules] : levelRules) {
        for (const Value& entry : *rules) {
            // Each range is set on a copy, since one entry may yield two rules with different
            // ranges.
            Ref<Dictionary> atLevel = entry.toDictionary()->mutableCopy();
            atLevel->setObject(level, RuleLevelFrom);
            atLevel->setObject(level, RuleLevelTo);
            rootTextRules->addObject(atLevel);
            // The style of the first level is repeated over the whole range, so levels without a
            // record of their own have a rule too.
            if (level == 1) {
                Ref<Dictionary> everywhere = entry.toDictionary()->mutableCopy();
                everywhere->setObject(0, RuleLevelFrom);
                everywhere->setObject(999, RuleLevelTo);
                rootTextRules->addObject(everywhere);
            }
        }
    }
    const auto numbering = file.u16();
    if (!numbering)
        return refuse(QStringLiteral("The Acta file ends before its numbering."));
    // The high byte is the kind of numbering: 0x0B00 gives 0x0B.
    const int kind = *numbering >> 8;
    Ref<Dictionary> numberingRule;
    if (kind == 0x02) {
        numberingRule = rule(FormatCheckbox, true, 0, 999);
    } else if (kind == 0x0B) {
        // The value -1 goes with a list style spelled out in the dictionary beside it; the two
        // plain kinds below give a number and need none.
        numberingRule = rule(FormatListStyleType, -1, 1, 999);
        numberingRule->setObject(
            Dictionary::create({{QStringLiteral("style"), 1}, {QStringLiteral("type"), QStringLiteral("decimal")},
                {QStringLiteral("digit"), 0}}),
            RuleListStyle);
    } else if (kind == 0x0C) {
        numberingRule = rule(FormatListStyleType, 1, 1, 999);
    } else if (kind == 0x0D) {
        numberingRule = rule(FormatListStyleType, 3, 1, 999);
    } else if (kind & 0x0E) {
        const auto lengthWord = file.skip(2) ? file.u16() : std::nullopt;
        // Only the low byte of the length word counts, so a word of 0x0103 means 3 bytes. A custom
        // string that is cut short is no reason to refuse: the outline is complete by now and
        // merely goes without the rule.
        const auto custom = lengthWord ? file.bytes(*lengthWord & 0xFF) : std::nullopt;
        if (custom) {
            numberingRule = rule(FormatListStyleType, -1, 1, 999);
            // The custom string names no font of its own; font number 0 has it read as Mac OS
            // Roman.
            numberingRule->setObject(Dictionary::create({{QStringLiteral("style"), -2},
                                         {QStringLiteral("type"), QStringLiteral("string")}, {QStringLiteral("digit"), 0},
                                         {QStringLiteral("string"), acta_unicodeStringFromCharactersWithFontFamily(*custom, 0)}}),
                RuleListStyle);
        }
    }
    Ref<Dictionary> rootStyleSheets = Dictionary::create();
    // A file without records has no level styles, and empty lists are left out of the style sheet.
    if (!rootTextRules->isEmpty())
        rootStyleSheets->setObject(rootTextRules, FieldText);
    if (numberingRule)
        rootStyleSheets->setObject(Array::create({numberingRule}), FieldItem);
    // Level 0 is free for the root because a 0 in the file ends the records, so those start at 1.
    Ref<Dictionary> root = Dictionary::create({{kLevel, 0}, {kString, AttributedString::create(fileName)}});
    if (!rootStyleSheets->isEmpty())
        root->setObject(rootStyleSheets, kStyleSheets);
    // The root must be added first: its place in the list makes it item 0.
    records->addObject(root);
    records->addObjectsFromArray(*read);
    return true;
}

} // namespace ziv
