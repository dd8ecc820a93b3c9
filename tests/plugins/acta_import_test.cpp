// The Acta import: records become items under a hidden root named after the file, with their
// levels, check marks, styles as per-item rules (the first record of a level styling the level),
// styled runs, pictures, sounds from the resource fork and the numbering of the trailer; files
// that break the layout are refused with the reason. And the readers below it: the encodings of
// the classic fonts and the resource fork.
#include "../../fuzz/import_formats_fuzz_check.h"
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/ACTA/ActaReaders.h"
#include "Plugins_non_bundled/FileImport/ACTA/DocumentImportActa.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/TextAttachment.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Images.h"

#include "support/classic_outliner_fixtures.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Items are keyed by their number written in decimal. The root is 0 and the records follow from 1
// in the order of the file, whatever their level.
Ref<Dictionary> itemAt(const Ref<Dictionary>& result, int id)
{
    return result->dictionaryForKey(QStringLiteral("items"))->dictionaryForKey(QString::number(id));
}

Ref<AttributedString> actaTextOf(const Ref<Dictionary>& item)
{
    return DocumentImportExportBase::objectForKey(KeyValue, FieldText, item).as<AttributedString>();
}

// Rules on the text field set fonts and faces; those on the item field set labels, page breaks,
// check boxes and numbering.
Ref<Array> rulesOf(const Ref<Dictionary>& item, const QString& field)
{
    return DocumentImportExportBase::objectForKey(KeyStylesheet, field, item).toArray();
}

// "format=value" of each rule, with its levels when they are not 0-0.
QStringList describeRules(const Ref<Array>& rules)
{
    QStringList out;
    for (const Value& entry : entriesOf(rules)) {
        const Ref<Dictionary> rule = entry.toDictionary();
        QString value = valueText(rule->objectForKey(RuleValue));
        // A list style is added as style and string with a slash between them. A value of -1 with
        // style 1 and an empty string reads "-1 1/", and a string that ends in a space leaves two
        // spaces before the levels.
        if (const auto list = rule->dictionaryForKey(RuleListStyle))
            value += QStringLiteral(" %1/%2").arg(valueText(list->objectForKey(QStringLiteral("style"))),
                list->stringForKey(QStringLiteral("string")));
        // A value that is itself a dictionary is replaced by its keys, so the tests see which text
        // styles are set but not how strong they are.
        if (rule->objectForKey(RuleValue).toDictionary())
            value = QStringList(rule->dictionaryForKey(RuleValue)->allKeys()).join(u'+');
        const int from = int(rule->integerForKey(RuleLevelFrom)), to = int(rule->integerForKey(RuleLevelTo));
        out.append(rule->stringForKey(RuleFormat) + u'=' + value
            + (from || to ? QStringLiteral(" [%1-%2]").arg(from).arg(to) : QString()));
    }
    return out;
}

// Fills in the level and the bytes only; the rest keeps the fixture's defaults, which a test
// changes on the record afterwards.
ActaRecord text(std::uint16_t level, const QByteArray& bytes)
{
    ActaRecord record;
    record.level = level;
    record.data = bytes;
    return record;
}

} // namespace

TEST(ActaImport, RecordsBecomeItemsUnderAHiddenRootNamedAfterTheFile)
{
    ActaFile file;
    // The levels jump from 1 to 3 and back to 2. Deep has no parent at level 2, so it goes
    // directly under Plan, and Step becomes its sibling. The carriage return is the classic line
    // end and must arrive as a newline.
    file.records = {text(1, "Plan"), text(3, "Deep"), text(2, "Step"), text(1, "Next\rline")};
    // The lowest flag bit is the check mark.
    file.records[0].flags = 0x0001;
    // Deep is the only record set to collapsed, and so the only one missing the word "expanded"
    // below.
    file.records[1].expansion = 0;
    QTemporaryDir folder;
    DocumentImportActa importer;
    const Ref<Dictionary> result = importer.importFrom(writeFile(folder, QStringLiteral("Outline.acta"), makeActaFile(file)));
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    EXPECT_EQ(describe(treeOf(result)),
        "[Outline.acta]\n  [Plan] checked expanded\n    [Deep]\n    [Step] expanded\n  [Next\nline] expanded\n");
    EXPECT_FALSE(result->dictionaryForKey(QStringLiteral("attributes"))->boolForKey(QStringLiteral("document.show_root_item")));
    EXPECT_TRUE(importer.needsApplyDefaultStylesheet());
    EXPECT_FALSE(importer.needsPostProcessingAfterApplyingStyleSheet());
    // The same check the fuzz test makes of a result, so both hold the importer to one set of
    // rules.
    importResultCheck(result, importer.lastErrorDescription(), "Acta");
}

TEST(ActaImport, FontsFacesLabelsAndPageBreaksBecomeRulesAndTheFirstRecordOfALevelStylesTheLevel)
{
    ActaFile file;
    file.records = {text(1, "Top"), text(2, "Bold italic"), text(2, "Effects")};
    file.records[0].font = 20;
    file.records[0].size = 14;
    // The two lowest bits of the face are bold and italic, and they arrive together as
    // font-style=3.
    file.records[1].face = 0x03;
    file.records[1].label = 4;
    // This bit is the page break before the item, separate from the check mark in the lowest bit.
    file.records[1].flags = 0x2000;
    // Three bits, 4 + 8 + 16: underline, outline and shadow, which become the three text styles
    // joined below.
    file.records[2].face = 0x1C;
    file.records[2].font = 22;
    DocumentImportActa importer;
    const Ref<Dictionary> result = importer.importFromData(makeActaFile(file), QStringLiteral("f"));
    ASSERT_TRUE(result);
    // The expected name depends on the machine: without Times the importer is expected to fall
    // back to the system font.
    const QString top = Font::fontWithName(QStringLiteral("Times"), 14) ? QStringLiteral("Times")
                                                                         : Font::systemFontOfSize(14)->fontName();
    EXPECT_EQ(describeRules(rulesOf(itemAt(result, 1), FieldText)),
        (QStringList {QStringLiteral("font-family=") + top, QStringLiteral("font-size=14")}));
    const QStringList boldItalic = describeRules(rulesOf(itemAt(result, 2), FieldText));
    // Family, size and face, in this order. The family is not compared because it depends on the
    // installed fonts.
    ASSERT_EQ(boldItalic.size(), 3);
    EXPECT_EQ(boldItalic[2], QStringLiteral("font-style=3"));
    EXPECT_EQ(describeRules(rulesOf(itemAt(result, 2), FieldItem)),
        (QStringList {QStringLiteral("color-label=4"), QStringLiteral("page-break-before=true")}));
    const QStringList effects = describeRules(rulesOf(itemAt(result, 3), FieldText));
    ASSERT_EQ(effects.size(), 3);
    EXPECT_EQ(effects[2], QStringLiteral("text-style=NSUnderline+NSStrokeWidth+NSShadow"));
    EXPECT_FALSE(rulesOf(itemAt(result, 1), FieldItem)) << "no label, no page break: no item rules";

    // The root: level 1's rules at level 1 and over every level, level 2's from its first record.
    const QStringList root = describeRules(rulesOf(itemAt(result, 0), FieldText));
    // Level 1 appears twice, once for itself and once over levels 0 to 999 as the base for deeper
    // items. Level 2 is described by its first record alone: the effects of the third record, also
    // at level 2, leave no trace here.
    EXPECT_EQ(root,
        (QStringList {QStringLiteral("font-family=%1 [1-1]").arg(top), QStringLiteral("font-family=%1 [0-999]").arg(top),
            QStringLiteral("font-size=14 [1-1]"), QStringLiteral("font-size=14 [0-999]"),
            boldItalic[0] + QStringLiteral(" [2-2]"), QStringLiteral("font-size=12 [2-2]"), QStringLiteral("font-style=3 [2-2]")}));

    // The font is also set on the text itself, besides the rules of the item.
    const Ref<AttributedString> styled = actaTextOf(itemAt(result, 2));
    const Ref<Font> font = styled->attributeAtIndex(FontAttributeName, 0).as<Font>();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), 12.0);
}

TEST(ActaImport, StyleRunsCoverTheirBytesWithTheirOwnFontsAndColours)
{
    ActaRecord record = text(1, "Hello world!");
    // A run gives its start, font, face and size and then red, green and blue. It lasts until the
    // next run starts or the text ends, so these cover characters 0 to 4 and 5 to 11. Starts count
    // bytes, which equal characters in this text.
    record.runs = {{0, 0, 0x01, 18, 0, 0, 0}, {5, 0, 0, 10, 0xFFFF, 0, 0}};
    ActaFile file;
    file.records = {record};
    DocumentImportActa importer;
    const Ref<Dictionary> result = importer.importFromData(makeActaFile(file), QStringLiteral("f"));
    ASSERT_TRUE(result);
    const Ref<AttributedString> styled = actaTextOf(itemAt(result, 1));
    ASSERT_EQ(styled->string(), QStringLiteral("Hello world!"));
    Range first, second;
    const Ref<Font> bold = styled->attributeAtIndex(FontAttributeName, 0, &first).as<Font>();
    const Ref<Font> small = styled->attributeAtIndex(FontAttributeName, 5, &second).as<Font>();
    // The lookup also reports how far the attribute reaches, which shows that the runs meet at 5
    // without gap or overlap.
    EXPECT_EQ(first, (Range {0, 5}));
    EXPECT_EQ(second, (Range {5, 7}));
    EXPECT_EQ(bold->pointSize(), 18.0);
    EXPECT_EQ(small->pointSize(), 10.0);
    EXPECT_TRUE(styled->attributeAtIndex(ForegroundColorAttributeName, 0).isNil()) << "black runs carry no colour";
    // Index 6 lies in the second run, whose red is at its largest value.
    EXPECT_FALSE(styled->attributeAtIndex(ForegroundColorAttributeName, 6).isNil());
}

TEST(ActaImport, PicturesBecomeAttachmentsAndOtherKindsEmptyItems)
{
    ActaRecord picture;
    // Kind 2 marks a picture; the third record uses 3 to stand for a kind the importer does not
    // turn into text.
    picture.kind = 2;
    picture.data = pngOfSize(4, 3);
    ActaRecord broken = picture;
    // The record still calls itself a picture, so only decoding can show that it is none.
    broken.data = "not a picture";
    ActaRecord other;
    other.kind = 3;
    other.data = "skipped";
    other.label = 2;
    ActaFile file;
    file.records = {picture, broken, other};
    DocumentImportActa importer;
    const Ref<Dictionary> result = importer.importFromData(makeActaFile(file), QStringLiteral("f"));
    ASSERT_TRUE(result);
    const Ref<AttributedString> attached = actaTextOf(itemAt(result, 1));
    // The whole text is one attachment character, which carries both the picture to show and the
    // file it came from.
    ASSERT_EQ(attached->string(), QString(QChar(AttachmentCharacter)));
    const Ref<TextAttachment> attachment = attached->attributeAtIndex(AttachmentAttributeName, 0).as<TextAttachment>();
    ASSERT_TRUE(attachment && attachment->fileWrapper());
    EXPECT_EQ(attachment->fileWrapper()->filename(), QStringLiteral("00000001.tiff"));
    EXPECT_EQ(imageWithFileWrapper(attachment->fileWrapper()).size(), QSize(4, 3));
    const Ref<FileWrapper> source = attached->attributeAtIndex(QURImageFileAttributeName, 0).as<FileWrapper>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->filename(), QStringLiteral("00000001.bitmap"));
    // The original bytes are kept unchanged beside the converted picture.
    EXPECT_EQ(source->regularFileContents(), picture.data);
    // A picture that cannot be decoded gives an empty item and does not stop the import.
    EXPECT_EQ(actaTextOf(itemAt(result, 2))->length(), 0);
    EXPECT_EQ(actaTextOf(itemAt(result, 3))->length(), 0);
    // The contents are left out, but the label of the record still counts.
    EXPECT_EQ(describeRules(rulesOf(itemAt(result, 3), FieldItem)), QStringList {QStringLiteral("color-label=2")});
}

TEST(ActaImport, TheNumberingWordChoosesTheRootsNumberingRule)
{
    struct Case {
        std::uint16_t word;
        QByteArray customText;
        QStringList rules;
    };
    // The check box covers the root as well, levels 0 to 999, while numbering starts at level 1.
    // Only 0x0E00 uses the custom text: its byte A5 is the bullet of the Mac Roman encoding, and
    // without a text no rule is made. A word with no numbering known to the importer, such as
    // 0x1000, gives no rule and no error.
    const std::vector<Case> cases = {
        {0x0000, {}, {}},
        {0x0200, {}, {QStringLiteral("checkbox=true [0-999]")}},
        {0x0B00, {}, {QStringLiteral("list-style-type=-1 1/ [1-999]")}},
        {0x0C00, {}, {QStringLiteral("list-style-type=1 [1-999]")}},
        {0x0D00, {}, {QStringLiteral("list-style-type=3 [1-999]")}},
        {0x0E00, "\xA5 ", {QStringLiteral("list-style-type=-1 -2/\u2022  [1-999]")}},
        {0x0E00, QByteArray(), {}}, // the custom text is missing
        {0x1000, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ActaFile file;
        file.numbering = c.word;
        file.numberingText = c.customText;
        DocumentImportActa importer;
        const Ref<Dictionary> result = importer.importFromData(makeActaFile(file), QStringLiteral("Empty"));
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        // A file without records is still valid, and its root takes the name that was passed in.
        EXPECT_EQ(describe(treeOf(result)), "[Empty]\n") << "no record: the root alone";
        EXPECT_EQ(describeRules(rulesOf(itemAt(result, 0), FieldItem)), c.rules);
    }
}

TEST(ActaImport, ASoundOfTheResourceForkIsAttachedFromTheAppleDoubleFile)
{
    ActaRecord record = text(1, "Listen");
    // The record only names the sound by number; the bytes are in the resource fork, outside the
    // file's own data.
    record.soundId = 128;
    ActaFile file;
    file.records = {record};
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("Sounds"), makeActaFile(file));
    // Number 128 is there twice, so the test also settles which of the two is taken.
    const QByteArray fork = makeResourceFork("snd ", {{128, "first"}, {129, "other"}, {128, "later"}});
    // The fork travels in a file beside the document, with the same name after a dot and an
    // underscore.
    writeFile(folder, QStringLiteral("._Sounds"), makeAppleDouble(fork));
    DocumentImportActa importer;
    const Ref<Dictionary> result = importer.importFrom(path);
    ASSERT_TRUE(result);
    const Ref<AttributedString> listen = actaTextOf(itemAt(result, 1));
    ASSERT_EQ(listen->string(), QStringLiteral("Listen") + QChar(AttachmentCharacter));
    // The sound is added after the six letters of the text, so its attachment stands at index 6.
    const Ref<TextAttachment> sound = listen->attributeAtIndex(AttachmentAttributeName, 6).as<TextAttachment>();
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->fileWrapper()->regularFileContents(), QByteArray("later")) << "the later duplicate wins";
    // The name starts with the number of the sound in four hex digits: 128 is 0080.
    EXPECT_TRUE(sound->fileWrapper()->filename().startsWith(QStringLiteral("0080")));
    EXPECT_TRUE(sound->fileWrapper()->filename().endsWith(QStringLiteral(".snd_rsrc")));

    // Without a fork the sound is left out and nothing else changes.
    const Ref<Dictionary> alone = importer.importFrom(writeFile(folder, QStringLiteral("Alone"), makeActaFile(file)));
    ASSERT_TRUE(alone);
    EXPECT_EQ(actaTextOf(itemAt(alone, 1))->string(), QStringLiteral("Listen"));
}

TEST(ActaImport, FilesThatBreakTheLayoutAreRefusedWithTheReason)
{
    // Starts each time from the same two good records and lets the caller break one thing, so a
    // refusal can be traced to that change.
    auto with = [](auto change) {
        ActaFile file;
        file.records = {text(1, "One"), text(2, "Two")};
        change(file);
        return makeActaFile(file);
    };
    const QByteArray good = with([](ActaFile&) {});
    struct Case {
        const char* name;
        QByteArray data;
        const char* reason;
    };
    // The lengths and counts are claims written in place of the true ones: 0x7FFFFFF0 is the
    // 2147483632 of the message, and 60000 runs are announced where one is present. Each case
    // looks for words of its own message, so a refusal for another reason fails.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "too short"},
        {"version 2", with([](ActaFile& f) { f.version = 2; }), "version 3"},
        {"version 4", with([](ActaFile& f) { f.version = 4; }), "version 3"},
        {"cut in a header", good.left(2 + 10), "inside its header"},
        {"data longer than the file", with([](ActaFile& f) { f.records[1].dataLength = 0x7FFFFFF0; }), "2147483632 bytes"},
        {"huge data length", with([](ActaFile& f) { f.records[0].dataLength = 0xFFFFFFFF; }), "only"},
        {"too many style runs", with([](ActaFile& f) {
             f.records[0].runs = {{0, 0, 0, 12}};
             f.records[0].runCount = 60000;
         }),
            "60000 style runs"},
        {"no end mark", with([](ActaFile& f) {
             f.endMark = false;
             f.trailer = false;
         }),
            "before its end mark"},
        {"no numbering", with([](ActaFile& f) { f.trailer = false; }).chopped(2), "before its numbering"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentImportActa importer;
        EXPECT_FALSE(importer.importFromData(c.data, QStringLiteral("f")));
        EXPECT_TRUE(importer.lastErrorDescription().contains(QLatin1String(c.reason)))
            << importer.lastErrorDescription().toStdString();
    }
    // Every prefix of a sound file is refused or read, never trusted beyond its end.
    for (qsizetype n = 0; n < good.size(); ++n) {
        // A new importer for each length, so that no state or message comes from the prefix
        // before.
        DocumentImportActa importer;
        // The result first: the reason is read after the import that gave it.
        const Ref<Dictionary> result = importer.importFromData(good.left(n), QStringLiteral("f"));
        // A prefix may be read or refused; the check only demands that result and reason fit
        // together.
        importResultCheck(result, importer.lastErrorDescription(), "Acta prefix");
    }
}

TEST(ActaReaders, TheFontOfATextChoosesItsEncoding)
{
    EXPECT_EQ(acta_conversionTableSize(), 160);
    struct Case {
        // Font numbers are signed 16-bit values, so 0x8000 has to be cast and is negative.
        qint16 font;
        std::uint32_t encoding;
    };
    for (const Case& c : std::vector<Case> {{16384, 0x00000001}, {19459, 0x00030007}, {23, 0x00000021},
             {0, 0x00020000}, {5, 0}, {qint16(0x8000), 0x00020000}, {30742, 0x1D}}) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(acta_textEncodingForFontFamily(c.font), c.encoding);
    }
    EXPECT_EQ(acta_unicodeStringFromCharactersWithFontFamily("A\rB", 0), QStringLiteral("A\nB"));
    EXPECT_EQ(acta_unicodeStringFromCharactersWithFontFamily("caf\x8E", 0), QStringLiteral("caf\u00E9"));
    EXPECT_EQ(acta_unicodeStringFromCharactersWithFontFamily("\x80\x81", 19459), QStringLiteral("\u0410\u0411"));
    // Two bytes make one character here, so this encoding cannot be read byte by byte.
    EXPECT_EQ(acta_unicodeStringFromCharactersWithFontFamily("\x82\xA0", 16384), QStringLiteral("\u3042"));
    // The text is cut at 32768 characters without an error.
    EXPECT_EQ(acta_unicodeStringFromCharactersWithFontFamily(QByteArray(40000, 'x'), 0).size(), 32768);
}

TEST(ActaReaders, TheResourceForkIsReadWhereLinuxKeepsItAndABrokenOneIsRefused)
{
    // Number 7 is there twice, first empty, so the reader has to go on to the one that has bytes.
    const QByteArray fork = makeResourceFork("snd ", {{7, ""}, {7, "kept"}, {8, "eight"}});
    std::optional<ResourceTable> table = rf_import(fork);
    ASSERT_TRUE(table);
    EXPECT_EQ(rf_get(*table, "snd ", 7), QByteArray("kept")) << "an empty resource is passed over";
    EXPECT_EQ(rf_get(*table, "snd ", 8), QByteArray("eight"));
    // The number 8 exists, but under another type: type and number must both match.
    EXPECT_FALSE(rf_get(*table, "PICT", 8));
    EXPECT_FALSE(rf_get(*table, "snd ", 9));

    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    // Offset 4 of the fork holds the position of its map, and the first resource starts at 256
    // with its own four-byte length. Six bytes are less than the fork's fixed header of 16.
    const std::vector<Case> cases = {
        {"map beyond the fork", [](QByteArray& f) { classic_fixture::put32(f, 4, 0x7FFFFFFF); }},
        {"data length beyond the fork", [](QByteArray& f) { classic_fixture::put32(f, 256, 0xFFFFFFF0); }},
        {"too many references", [&fork](QByteArray& f) {
             // The types begin 28 bytes into the map with a two-byte count, then the four-byte
             // name of the first type, so its number of references stands at 28 + 6. It is stored
             // less one: 0x7FFE claims 32767 references.
             const qsizetype map = qFromBigEndian<quint32>(fork.constData() + 4);
             classic_fixture::put16(f, map + 28 + 6, 0x7FFE);
         }},
        {"cut short", [](QByteArray& f) { f.truncate(6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy, so the damage does not add up.
        QByteArray damaged = fork;
        c.damage(damaged);
        QString error;
        EXPECT_FALSE(rf_import(damaged, &error));
        EXPECT_FALSE(error.isEmpty());
    }

    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("file"), "x");
    EXPECT_FALSE(getDataFromResourceFork(path, "snd ", 8));
    // The fork as an extended attribute (as copied from a Mac) comes before the AppleDouble file.
    writeFile(folder, QStringLiteral("._file"), makeAppleDouble(makeResourceFork("snd ", {{8, "double"}})));
    EXPECT_EQ(getDataFromResourceFork(path, "snd ", 8), QByteArray("double"));
    // Not every file system takes extended attributes, so their precedence is checked only where
    // setting one succeeds. The two sources hold different bytes for number 8, which shows which
    // of them was read.
    if (setExtendedAttribute(path, QStringLiteral("com.apple.ResourceFork"), fork) == 0)
        EXPECT_EQ(getDataFromResourceFork(path, "snd ", 8), QByteArray("eight"));
    // 40 bytes hold the 26-byte header and one 12-byte entry, but not the whole fork that the
    // entry points to.
    EXPECT_FALSE(acta_resourceForkOfAppleDouble(makeAppleDouble(fork).left(40)));
}
