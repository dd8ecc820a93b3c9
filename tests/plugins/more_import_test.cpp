// The MORE import: topics become items placed by their levels, with their notes, speaker's notes,
// clones, character formatting (re-applied after the stylesheets), formatting rules, labels and
// the page header and footer; files whose offsets, counts or references lead outside them are
// refused with the reason.
#include "../../fuzz/import_formats_fuzz_check.h"
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/MORE/DocumentImportMore.h"
#include "Plugins_non_bundled/FileImport/MORE/MoreReaders.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Images.h"

#include "support/classic_outliner_fixtures.h"


using namespace ziv;
using namespace ziv::test;

namespace {

QByteArray esc(char code)
{
    return QByteArray("\x1b") + code;
}

QByteArray words(std::initializer_list<std::uint16_t> values)
{
    QByteArray b;
    for (std::uint16_t v : values)
        classic_fixture::append16(b, v);
    return b;
}

// The flags go with the parts a topic has, so tests that give it a note or rules set a bit as
// well: in this file topics with a note carry 0x0080 and those with rules 0x8000.
MoreTopic topic(std::uint16_t level, const QByteArray& text, std::uint16_t flags = 0x0001)
{
    MoreTopic t;
    t.level = level;
    t.text = text;
    t.flags = flags;
    return t;
}

Ref<Dictionary> import(DocumentImportMore& importer, const MoreFile& file)
{
    return importer.importFromData(makeMoreFile(file));
}

// The item dictionaries in outline order.
std::vector<Ref<Dictionary>> itemsInOrder(const Ref<Dictionary>& result)
{
    // The outline nodes give ids and "descendants", while the item records lie in a flat
    // dictionary keyed by the id as decimal text. The walk takes a node before its children, so in
    // these tests an index in the result is the topic's position in the file: index 4 of the first
    // test is "Hidden".
    std::vector<Ref<Dictionary>> out;
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    std::function<void(const Ref<Array>&)> walk = [&](const Ref<Array>& nodes) {
        for (const Value& entry : entriesOf(nodes)) {
            const Ref<Dictionary> node = entry.toDictionary();
            out.push_back(items->dictionaryForKey(QString::number(node->objectForKey(QStringLiteral("ID")).toUInt64())));
            walk(node->arrayForKey(QStringLiteral("descendants")));
        }
    };
    walk(result->arrayForKey(QStringLiteral("outline")));
    return out;
}

// The arguments are the other way round than in objectForKey, which takes the key before the field
// name; without a key the field's value is read.
Value field(const Ref<Dictionary>& item, const QString& name, const QString& key = KeyValue)
{
    return DocumentImportExportBase::objectForKey(key, name, item);
}

// Each rule becomes "format=value" in list order, so one comparison covers the content, number and
// order of the rules.
QStringList formatsOf(const Value& rules)
{
    QStringList out;
    for (const Value& entry : entriesOf(rules.toArray()))
        out.append(entry.toDictionary()->stringForKey(RuleFormat) + u'=' + valueText(entry.toDictionary()->objectForKey(RuleValue)));
    return out;
}

} // namespace

TEST(MoreImport, TopicLevelsNotesAndSpeakersNotesMakeTheOutline)
{
    MoreFile file;
    // Levels place the topics: "Jump" is at level 1 and "Deep" at level 3, so the gap is closed
    // and both level 3 topics become direct children of "Jump". Bit 0x0001 acts on the parent's
    // state: "Closed" has it and is still collapsed, because its child "Hidden" lacks it, whereas
    // "Jump" is expanded through the bit on its children.
    file.topics = {topic(1, "Plan"), topic(2, "First", 0x0001 | 0x0080 | 0x0040 | 0x0400), topic(2, "Second"),
        topic(1, "Closed"), topic(2, "Hidden", 0x0000 | 0x0080), topic(1, "Jump"), topic(3, "Deep"), topic(3, "Deeper too")};
    file.topics[1].note = "note one";
    file.topics[1].speakersNote = "speak";
    file.topics[4].note = "note two";
    DocumentImportMore importer;
    const Ref<Dictionary> result = import(importer, file);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    EXPECT_EQ(describe(treeOf(result)),
        "[Plan] expanded\n  [First] note[note one]\n  [Second]\n[Closed]\n  [Hidden] note[note two]\n"
        "[Jump] expanded\n  [Deep]\n  [Deeper too]\n");
    const auto items = itemsInOrder(result);
    // Index 1 is "First" and index 4 is "Hidden". Both have a note, but only "First" also carries
    // 0x0040 and 0x0400, and it is the one with a speaker's note and a comment marked as shown.
    EXPECT_EQ(plain(field(items[1], FieldSpeakersNote)), QStringLiteral("speak"));
    EXPECT_TRUE(field(items[1], FieldComment, QStringLiteral("show")).toBool());
    EXPECT_TRUE(field(items[4], FieldComment, QStringLiteral("show")).isNil());
    EXPECT_FALSE(field(items[3], FieldItem, QStringLiteral("expand")).isNil()) << "collapsed, not unknown";
    const Ref<Dictionary> attributes = result->dictionaryForKey(QStringLiteral("attributes"));
    EXPECT_TRUE(attributes->boolForKey(QStringLiteral("document.show_root_item")));
    EXPECT_EQ(attributes->integerForKey(QStringLiteral("comment.display_mode")), 1);
    importResultCheck(result, importer.lastErrorDescription(), "MORE");
}

TEST(MoreImport, CloneRunsRepeatTheSourceSubtreeSharingOneCloneListPerGroup)
{
    MoreFile file;
    file.topics = {topic(1, "Source", 0x0001 | 0x0010), topic(2, "Child A"), topic(2, "Child B"), topic(1, "Elsewhere")};
    // The run has the shape of the source subtree one level further down: levels 1, 2, 2 of the
    // source become 2, 3, 3 under "Elsewhere". The members have empty texts and all carry the same
    // reference, so the texts shown in their place come from the source's topics.
    for (std::uint16_t level : {2, 3, 3}) {
        MoreTopic member = topic(level, {}, 0x0001 | 0x0020);
        member.cloneReference = 1;
        file.topics.push_back(member);
    }
    DocumentImportMore importer;
    const Ref<Dictionary> result = import(importer, file);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    EXPECT_EQ(describe(treeOf(result), false),
        "[Source]\n  [Child A]\n  [Child B]\n[Elsewhere]\n  [Source]\n    [Child A]\n    [Child B]\n");
    const auto items = itemsInOrder(result);
    auto idOf = [](const Ref<Dictionary>& item) { return field(item, FieldItem, KeyUniqueId).toUInt64(); };
    const Ref<Array> sourceClones = field(items[0], FieldItem, QStringLiteral("clones")).toArray();
    ASSERT_TRUE(sourceClones);
    EXPECT_EQ(sourceClones->count(), 2);
    // The list has two entries, for the source and its clone. Pointers are compared and not
    // contents, as each pair must hold one array object, here "Source" and below "Child A" with
    // its clone.
    EXPECT_EQ(field(items[4], FieldItem, QStringLiteral("clones")).toArray().get(), sourceClones.get()) << "one shared list";
    EXPECT_EQ(field(items[5], FieldItem, QStringLiteral("clones")).toArray().get(),
        field(items[1], FieldItem, QStringLiteral("clones")).toArray().get());
    EXPECT_TRUE(field(items[4], FieldItem, QStringLiteral("clone")).toBool());
    EXPECT_TRUE(field(items[5], FieldItem, QStringLiteral("clone")).isNil()) << "only the first member is marked";
    EXPECT_EQ(items[1]->dictionaryForKey(QStringLiteral("clone original item"))->objectForKey(QStringLiteral("ID")).toUInt64(),
        idOf(items[1]));
    std::set<std::uint64_t> ids;
    // Clones repeat texts but not ids. The set drops duplicates, so a repeated id would make it
    // smaller than the list of seven items.
    for (const auto& item : items)
        ids.insert(idOf(item));
    EXPECT_EQ(ids.size(), items.size()) << "every item has an id of its own";
}

TEST(MoreImport, EscapeCodesGiveCharacterFormattingThatIsKeptForAfterTheStylesheets)
{
    struct Case {
        const char* name;
        QByteArray block;
        QString text;
        QStringList records; // names of the post-processing records, in order
    };
    // One code opens a run and another closes it: "B" to "b" gives one record, while the bold run
    // that is never closed gives none. A second "8" ends the first colour and starts the next,
    // hence two colour records. Font 9 still yields a font record, and a font run opened after a
    // size run leaves no record for the size. In the fields, the length 8 counts the two bytes of
    // the escape, the length word and four bytes of data; the field numbered 4 becomes "?pt?" and
    // 0x12 leaves nothing.
    const std::vector<Case> cases = {
        {"bold run", "Hello" + esc('B') + "World" + esc('b'), QStringLiteral("HelloWorld"),
            {QStringLiteral("ziv bold font for post process")}},
        {"open run not applied", esc('B') + "bold?", QStringLiteral("bold?"), {}},
        {"two colours in a row", esc('8') + words({0, 0xFFFF, 0, 0, 0, 0}) + "red" + esc('8') + words({0, 0, 0xFFFF, 0, 0, 0})
                + "green" + esc('/'),
            QStringLiteral("redgreen"), {QStringLiteral("NSColor"), QStringLiteral("NSColor")}},
        {"font beyond the list", esc('0') + words({9, 0}) + "Font" + esc('-'), QStringLiteral("Font"),
            {QStringLiteral("ziv font name for post process")}},
        {"size run then font run", esc('1') + words({20, 0}) + "big" + esc('0') + words({2, 0}) + "times" + esc('-'),
            QStringLiteral("bigtimes"), {QStringLiteral("ziv font name for post process")}},
        {"tab, break and fields", "a" + esc('\t') + "b" + esc('\r') + esc(char(0xB9)) + words({8}) + words({4, 0}) + "c"
                + esc(char(0xB9)) + words({8}) + words({0x12, 0x3456}) + "d",
            QStringLiteral("a\tb\n?pt?cd"), {}},
        {"super and subscript", esc('A') + "up" + esc('L') + "down" + esc('a'), QStringLiteral("updown"),
            {QStringLiteral("NSSuperScript"), QStringLiteral("NSSuperScript")}},
        {"Mac Roman", "caf\x8E", QStringLiteral("caf\u00E9"), {}},
        {"escape at the end", "x\x1b", QStringLiteral("x"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoreFile file;
        file.topics = {topic(1, c.block)};
        DocumentImportMore importer;
        const Ref<Dictionary> result = import(importer, file);
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        const Ref<AttributedString> text = field(itemsInOrder(result)[0], FieldText).as<AttributedString>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), c.text);
        QStringList names;
        // The records are a list on the text as a whole, so position 0 has them even when the run
        // starts later, as the bold "World" does at 5.
        const Ref<Array> records = text->attributeAtIndex(QStringLiteral("ziv text attributes for post process"), 0).toArray();
        for (const Value& record : entriesOf(records))
            names.append(record.toDictionary()->stringForKey(QStringLiteral("name")));
        EXPECT_EQ(names, c.records);
    }
    DocumentImportMore importer;
    MoreFile file;
    file.topics = {topic(1, "Hello" + esc('B') + "World" + esc('b'))};
    ASSERT_TRUE(import(importer, file));
    const Ref<Dictionary> post = importer.needsPostProcessingAfterApplyingStyleSheet();
    ASSERT_TRUE(post);
    EXPECT_TRUE(post->containsKey(QStringLiteral("text attributes")));
    EXPECT_TRUE(post->dictionaryForKey(QStringLiteral("headers & footers"))->isEmpty());
}

TEST(MoreImport, APictureInATextBecomesAnAttachmentAtItsFrame)
{
    auto pictureRecord = [](const QByteArray& data, std::uint16_t width, std::uint16_t height) {
        QByteArray record = esc(char(0xF9));
        // The length covers the whole record: 2 bytes of escape, 4 for the length itself, 10 for
        // five words, the data and 6 closing zeros, so 22 and the data.
        classic_fixture::append32(record, std::uint32_t(22 + data.size()));
        record += words({0, 0, 0, height, width});
        record += data;
        record += QByteArray(6, '\0');
        return record;
    };
    MoreFile file;
    file.topics = {topic(1, "a" + pictureRecord(pngOfSize(8, 6), 8, 6) + "b"),
        topic(1, pictureRecord(pngOfSize(8, 6), 4, 3)), topic(1, "x" + pictureRecord("junk", 4, 3) + "y")};
    DocumentImportMore importer;
    const Ref<Dictionary> result = import(importer, file);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    const auto items = itemsInOrder(result);
    const Ref<AttributedString> first = field(items[0], FieldText).as<AttributedString>();
    // The picture takes up one character, so its attributes are read at position 1, between "a"
    // and "b".
    ASSERT_EQ(first->string(), QStringLiteral("a") + QChar(AttachmentCharacter) + QStringLiteral("b"));
    const Ref<TextAttachment> attachment = first->attributeAtIndex(AttachmentAttributeName, 1).as<TextAttachment>();
    ASSERT_TRUE(attachment);
    EXPECT_TRUE(attachment->fileWrapper()->filename().endsWith(QStringLiteral(".tiff")));
    EXPECT_TRUE(first->attributeAtIndex(QURImageFileAttributeName, 1).as<FileWrapper>());
    const Ref<AttributedString> framed = field(items[1], FieldText).as<AttributedString>();
    const Ref<TextAttachment> smaller = framed->attributeAtIndex(AttachmentAttributeName, 0).as<TextAttachment>();
    ASSERT_TRUE(smaller);
    EXPECT_NE(smaller->fileWrapper()->filename(), attachment->fileWrapper()->filename()) << "names differ within an import";
    EXPECT_EQ(plain(field(items[2], FieldText)), QStringLiteral("xy")) << "a picture that cannot be read is left out";
}

TEST(MoreImport, RuleBlocksBecomeRulesOfTheItemTextCommentAndLabel)
{
    // The string area begins with a counted string: the byte 8, then the eight characters of
    // "Chapter ". Offsets in the rules count from the start of this area, so the font name is at 0
    // and the label block, which follows it, at 9.
    QByteArray strings;
    strings.append(char(8));
    strings.append("Chapter ");
    // Custom label block at offset 0 of the string area... put after the font name.
    const std::uint32_t labelAt = std::uint32_t(strings.size());
    // Ten words come before the label text, which is counted too: eight characters of "Chapter ",
    // the byte 6 and a full stop make 10. The byte 6 separates the two parts that are checked
    // below as prefix and suffix.
    QByteArray label = words({0xFFFF, 0xFFFF, 0x0100, 0, 0, 0, 0, 0x0001, 0, 5});
    label.append(char(10));
    label.append("Chapter \x06.");
    strings.append(label);
    // A word and a 32-bit value are six bytes; zeros fill the operands up to the eight bytes that
    // the rule written out by hand below also has.
    auto at32 = [](std::uint16_t first, std::uint32_t value) {
        QByteArray b = words({first});
        classic_fixture::append32(b, value);
        b.resize(8, '\0');
        return b;
    };
    // The first number chooses the target: with 3 the size 14 reaches text and comment, with 1 the
    // alignment and the font reach the text and not the comment. The sizes 18 and 30 appear in
    // none of the four rule lists compared below.
    const std::vector<MoreRule> rules = {
        {0x0003, 0, 999, 0x0402, moreOperands({14})},
        {0x0000, 0, 999, 0x0402, moreOperands({18})},
        {0x0000, 2, 3, 0x1A0C, QByteArray("\x01", 1) + QByteArray(7, '\0')},
        {0x0041, 0, 999, 0x0402, moreOperands({30})}, // ignored
        {0x0001, 0, 999, 0x1006, moreOperands({1})},
        {0x0001, 0, 999, 0x0301, at32(0, 0)},
        {0x0001, 1, 1, 0x190B, at32(7, labelAt)},
        {0x0001, 1, 1, 0x190B, moreOperands({2})},
        {0x0003, 0, 999, 0x1409, moreOperands({0x8000 | 1440})},
        {0x0001, 0, 999, 0x1208, moreOperands({4096, 4096})},
    };
    MoreFile file;
    file.topics = {topic(1, "Styled", 0x8001)};
    file.topics[0].rules = makeMoreRuleBlock(rules, strings);
    DocumentImportMore importer;
    const Ref<Dictionary> result = import(importer, file);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    const Ref<Dictionary> item = itemsInOrder(result)[0];
    const QStringList text = formatsOf(field(item, FieldText, KeyStylesheet));
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(text[0], QStringLiteral("font-size=14"));
    EXPECT_EQ(text[1], QStringLiteral("text-align=2"));
    EXPECT_TRUE(text[2].startsWith(QStringLiteral("font-family-name=")));
    EXPECT_EQ(formatsOf(field(item, FieldComment, KeyStylesheet)), QStringList {QStringLiteral("font-size=14")});
    const Ref<Array> textRules = field(item, FieldText, KeyStylesheet).toArray();
    const Ref<Array> commentRules = field(item, FieldComment, KeyStylesheet).toArray();
    EXPECT_EQ(textRules->objectAtIndex(0).toDictionary().get(), commentRules->objectAtIndex(0).toDictionary().get())
        << "the same rule in both lists";
    // The distance 1440 comes out as 72, a division by 20, without the high bit 0x8000; 4096 comes
    // out as 16, a division by 256, once for the top and once for the bottom.
    EXPECT_EQ(formatsOf(field(item, FieldItem, KeyStylesheet)),
        (QStringList {QStringLiteral("page-break-before=true"), QStringLiteral("margin-left=72"),
            QStringLiteral("margin-left=72"), QStringLiteral("margin-top=16"), QStringLiteral("margin-bottom=16")}));
    const Ref<Array> labels = field(item, FieldLabel, KeyStylesheet).toArray();
    ASSERT_TRUE(labels);
    QStringList labelFormats = formatsOf(Value(labels));
    EXPECT_EQ(labelFormats,
        (QStringList {QStringLiteral("font-style=2"), QStringLiteral("text-align=0"), QStringLiteral("list-style-type=-1"),
            QStringLiteral("list-style-type=1")}));
    const Ref<Dictionary> listStyle = labels->objectAtIndex(2).toDictionary()->dictionaryForKey(RuleListStyle);
    ASSERT_TRUE(listStyle);
    EXPECT_EQ(listStyle->stringForKey(QStringLiteral("prefix")), QStringLiteral("Chapter "));
    EXPECT_EQ(listStyle->stringForKey(QStringLiteral("suffix")), QStringLiteral("."));
    EXPECT_EQ(listStyle->integerForKey(QStringLiteral("style")), 2);
}

TEST(MoreImport, ThePageHeaderAndFooterKeepTheirParagraphFormat)
{
    MoreFile file;
    file.topics = {topic(1, "Body")};
    file.header = "Title" + esc(char(0xB9)) + words({8}) + words({0x0005, 0x000A});
    file.headerFormat = makeMoreParagraphBlock({{0, 0, 0, 0x1006, moreOperands({2})}, {0, 0, 0, 0, moreOperands({})}}, {{1440, 3}});
    DocumentImportMore importer;
    ASSERT_TRUE(import(importer, file)) << importer.lastErrorDescription().toStdString();
    const Ref<Dictionary> pages = importer.needsPostProcessingAfterApplyingStyleSheet()->dictionaryForKey(QStringLiteral("headers & footers"));
    ASSERT_TRUE(pages);
    const Ref<AttributedString> header = pages->objectForKey(QStringLiteral("headers string")).as<AttributedString>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->string(), QStringLiteral("Title?pn?"));
    EXPECT_FALSE(pages->containsKey(QStringLiteral("footers string"))) << "an empty footer is not stored";
    const Ref<ParagraphStyle> style = header->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->alignment(), TextAlignment::Right);
    // Each stop is written as location and type, where 1 is a right stop and 2 a centred one. The
    // block's 1440 becomes 72 points, and the other two stops are added without being in the
    // block.
    QStringList tabs;
    for (const Value& entry : entriesOf(style->tabStops()))
        tabs.append(QStringLiteral("%1:%2").arg(entry.as<TextTab>()->location()).arg(int(entry.as<TextTab>()->tabStopType())));
    EXPECT_EQ(tabs, (QStringList {QStringLiteral("72:1"), QStringLiteral("225.5:2"), QStringLiteral("450:1")}))
        << "its own right stop at an inch, the centre and right stops of the page";
}

TEST(MoreImport, FilesWhoseNumbersLeadOutsideThemAreRefusedWithTheReason)
{
    // Builds a two-topic file with rules and a note, lets the case change the description, and
    // only then turns it into bytes. With an empty change it gives the good file.
    auto with = [](auto change) {
        MoreFile file;
        file.topics = {topic(1, "One", 0x8001), topic(2, "Two", 0x0081)};
        file.topics[0].rules = makeMoreRuleBlock({{0x0001, 0, 999, 0x0402, moreOperands({14})}});
        file.topics[1].note = "note";
        change(file);
        return makeMoreFile(file);
    };
    const QByteArray good = with([](MoreFile&) {});
    // For numbers that are to be wrong only in the finished bytes: a copy of the good file gets
    // one 32-bit value overwritten, and the good file itself stays as it is for the next case.
    auto patched = [&good](qsizetype at, std::uint32_t value) {
        QByteArray b = good;
        classic_fixture::put32(b, at, value);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray data;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"not MORE", QByteArray("\x00\x06MOR2", 6) + good.mid(6), "not a MORE outline"},
        {"header cut", good.left(60), "shorter than its header"},
        {"no topic", with([](MoreFile& f) { f.topicTableLength = 49; }), "no topic"},
        {"too many topics", with([](MoreFile& f) { f.topicTableLength = 0xFFFFFFF0; }), "more than it holds"},
        {"topic table beyond the file", patched(32, 0xFFFFFF00), "more than it holds"},
        {"text outside the file", with([](MoreFile& f) { f.topics[1].textOffset = 0x7FFFFFF0; }), "outside the file"},
        {"text longer than the file", [&] {
             // The length word of the second topic's text block.
             const qsizetype table = qFromBigEndian<quint32>(good.constData() + 32);
             return patched(qFromBigEndian<quint32>(good.constData() + table + 40 + 10 + 4), 0x7FFFFFF0);
         }(),
            "Topic 2"},
        {"font list outside", with([](MoreFile& f) { f.fontListLength = 0x10000000; }), "font list"},
        {"rule count too big",
            with([](MoreFile& f) { f.topics[0].rules = QByteArray(6, '\0') + words({0xFFFF}); }), "rules of topic 1"},
        {"clone source missing", with([](MoreFile& f) {
             MoreTopic member = topic(1, {}, 0x0021);
             member.cloneReference = 3;
             f.topics.push_back(member);
         }),
            "clone source 3"},
        {"clone of itself", with([](MoreFile& f) {
             // This topic is marked as source and clone at once, 0x0010 and 0x0020 together, but a
             // source must stand before its clones.
             MoreTopic member = topic(1, {}, 0x0031);
             member.cloneReference = 2;
             f.topics.push_back(member);
         }),
            "does not come before it"},
        {"overlapping blocks", with([](MoreFile& f) {
             const MoreTopic big = topic(1, QByteArray(200, 'x'));
             f.topics = {big};
             // Each of the twenty topics points at the one text block at 160, the sum below, and
             // taken singly that is within the file. Together with the first they claim 21 times
             // 200 bytes, 4200, and it is the total that is refused.
             for (int i = 0; i < 20; ++i) {
                 MoreTopic again = topic(1, {});
                 again.textOffset = 128 + 4 + 4 + 12 + 12; // after the page texts and their formats
                 f.topics.push_back(again);
             }
         }),
            "more bytes than the file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh importer for each case, so that a reason left from the one before cannot satisfy
        // the check.
        DocumentImportMore importer;
        EXPECT_FALSE(importer.importFromData(c.data));
        EXPECT_TRUE(importer.lastErrorDescription().contains(QLatin1String(c.reason)))
            << importer.lastErrorDescription().toStdString();
    }
    // Each shorter beginning of the good file is tried, from no bytes to all but the last. The
    // loop itself demands no refusal; it hands the result and the reason to the general check.
    for (qsizetype n = 0; n < good.size(); ++n) {
        DocumentImportMore importer;
        // The result first: the reason is read after the import that gave it.
        const Ref<Dictionary> result = importer.importFromData(good.left(n));
        importResultCheck(result, importer.lastErrorDescription(), "MORE prefix");
    }
}
