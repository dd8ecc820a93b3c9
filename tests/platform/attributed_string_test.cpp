/*
 * Exercises AttributedString, a text whose attributes are held in runs, through edits, range
 * queries, fixing, copying, archiving and change counting. A small styled sample and a helper that
 * prints runs as text let the edit tests compare the whole run layout with one short string.
 * Ranges are written as location and length, while printed runs show start and exclusive end.
 * Tables and lists are looked up by object, so those tests keep hold of the very objects they put
 * into paragraph styles. The last test applies seeded random edits to a text and to a plain
 * per-character model, comparing the two after each step.
 */
#include "platform/values/Archiver.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"

#include <gtest/gtest.h>

#include <random>

using namespace ziv;

namespace {

// Gives a fresh mutable text with three runs, printed by runs() as "0-5:1 5-6:0 6-11:1". The
// unstyled space keeps the red and the link apart, and the joining cases depend on that gap.
Ref<AttributedString> sample()
{
    // "hello world": 0-4 red, 5 plain, 6-10 bold link
    auto s = AttributedString::create(QStringLiteral("hello world"));
    s->addAttribute(ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1)), {0, 5});
    s->addAttribute(LinkAttributeName, Value(QStringLiteral("http://x")), {6, 5});
    return s;
}

// Prints each run as start-end:count with an exclusive end. The count says how many attributes a
// run has, not which, so two neighbours may both show 1 and still differ. A text without runs
// gives an empty string.
QString runs(const AttributedString& s)
{
    QStringList out;
    for (qsizetype i = 0; i < s.runCount(); ++i)
        out << QStringLiteral("%1-%2:%3")
                   .arg(s.runStart(i))
                   .arg(s.runEnd(i))
                   .arg(s.runAttributes(i)->count());
    return out.join(u' ');
}

} // namespace

// Each row edits its own sample and states the resulting text and run layout. Neighbouring runs
// must join when their attributes are equal and stay apart otherwise: inserting the sample into
// itself leaves 6-11:1 and 11-16:1 separate, because one is the link and the other is red.
TEST(AttributedString, RangeOperationsKeepRunsJoined)
{
    struct Case {
        const char* name;
        std::function<void(AttributedString&)> edit;
        QString text;
        QString runs;
    };
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    const std::vector<Case> cases = {
        {"add over a gap joins",
            [&](AttributedString& s) {
                // The range covers the plain space and the link. The space becomes equal to the
                // red run before it and joins it as 0-6, while the link run now holds two
                // attributes.
                s.addAttribute(ForegroundColorAttributeName, Value(red), {5, 6});
            },
            "hello world", "0-6:1 6-11:2"},
        {"remove restores plain",
            [](AttributedString& s) {
                // Once red is gone, characters 0-4 have the same empty attributes as the space, so
                // the two runs must become one.
                s.removeAttribute(ForegroundColorAttributeName, {0, 11});
            },
            "hello world", "0-6:0 6-11:1"},
        {"set replaces",
            [](AttributedString& s) {
                // Null attributes clear the whole range, the link included, which leaves a single
                // run with no attributes.
                s.setAttributes(nullptr, {0, 11});
            },
            "hello world", "0-11:0"},
        {"insert takes previous attributes",
            [](AttributedString& s) {
                // A plain string inserted at 5 takes the attributes of character 4, so the red run
                // grows from 5 to 7 characters and the later runs move by two.
                s.replaceCharactersInRange({5, 0}, QStringLiteral("!!"));
            },
            "hello!! world", "0-7:1 7-8:0 8-13:1"},
        {"insert at start takes first",
            [](AttributedString& s) {
                // Nothing comes before position 0, so the new character takes the attributes of
                // the one it pushes along.
                s.replaceCharactersInRange({0, 0}, QStringLiteral(">"));
            },
            ">hello world", "0-6:1 6-7:0 7-12:1"},
        {"replace takes replaced attributes",
            [](AttributedString& s) {
                // Replaces "o w". The new character takes the attributes of the first replaced
                // one, which is red. The plain run disappears, yet red and link stay two runs
                // because they differ.
                s.replaceCharactersInRange({4, 3}, QStringLiteral("X"));
            },
            "hellXorld", "0-5:1 5-9:1"},
        {"delete all",
            [](AttributedString& s) {
                // An emptied text keeps no run at all, not even one of zero length.
                s.deleteCharactersInRange({0, 11});
            },
            "", ""},
        {"out of range clipped",
            [](AttributedString& s) {
                // The range is cut to 8-11, the end of the text, so the link stays on characters 6
                // and 7.
                s.removeAttribute(LinkAttributeName, {8, 1000});
            },
            "hello world", "0-5:1 5-6:0 6-8:1 8-11:0"},
        {"append attributed",
            [](AttributedString& s) {
                // An attributed piece keeps its own attributes, here none, where a plain string
                // would have taken over the link next to it.
                s.appendAttributedString(*AttributedString::create(QStringLiteral("!")));
            },
            "hello world!", "0-5:1 5-6:0 6-11:1 11-12:0"},
        {"insert self", [](AttributedString& s) { s.insertAttributedString(s, 0); }, "hello worldhello world",
            "0-5:1 5-6:0 6-11:1 11-16:1 16-17:0 17-22:1"},
    };
    for (const Case& c : cases) {
        auto s = sample();
        c.edit(*s);
        EXPECT_EQ(s->string(), c.text) << c.name;
        EXPECT_EQ(runs(*s), c.runs) << c.name;
    }
}

// Ranges reported for all attributes follow the stored runs, whereas ranges for one named
// attribute may span several runs that agree on it.
TEST(AttributedString, EffectiveRangesAndWalks)
{
    auto s = sample();
    Range r;
    EXPECT_EQ(s->attributesAtIndex(7, &r)->count(), 1);
    EXPECT_EQ(r, (Range {6, 5}));
    // The run is 6-11, but the answer may not leave the given limit, so it is cut to {7, 2}.
    s->attributesAtIndexLongestEffectiveRange(7, &r, {7, 2});
    EXPECT_EQ(r, (Range {7, 2}));
    // Absent attribute: nil over the gap between runs that carry it.
    EXPECT_TRUE(s->attributeAtIndex(LinkAttributeName, 2, &r).isNil());
    // The range joins the red run and the plain space: both lack a link, and their other
    // attributes do not matter here.
    EXPECT_EQ(r, (Range {0, 6}));
    // An index equal to the length is accepted and gives empty attributes with an empty range at
    // the end.
    EXPECT_TRUE(s->attributesAtIndex(11, &r)->isEmpty());
    EXPECT_EQ(r, (Range {11, 0}));

    std::vector<Range> seen;
    s->enumerateAttribute(
        ForegroundColorAttributeName, {2, 9}, [&](const Value&, Range run, bool*) { seen.push_back(run); });
    // The walk also visits stretches without the attribute. Red is cut to 2-5 by the limit, then
    // the space and the link come as one stretch, 5-11, since neither has a colour.
    EXPECT_EQ(seen, (std::vector<Range> {{2, 3}, {5, 6}}));
    seen.clear();
    // Setting stop in the first call must end the walk, although the sample has three runs.
    s->enumerateAttributes({0, 11}, [&](const Ref<Dictionary>&, Range run, bool* stop) {
        seen.push_back(run);
        *stop = true;
    });
    EXPECT_EQ(seen.size(), 1u);

    // Characters 3 to 7 are taken and their runs are counted from the new start: two red, one
    // plain, two linked.
    auto sub = s->attributedSubstringFromRange({3, 5});
    EXPECT_EQ(sub->string(), QStringLiteral("lo wo"));
    EXPECT_EQ(runs(*sub), QStringLiteral("0-2:1 2-3:0 3-5:1"));
}

// The second paragraph starts at index 3. The style begins at 4, inside that paragraph, and the
// attachment covers both "d" and the U+FFFC character at 5. Fixing must drop the style and leave
// the attachment on U+FFFC alone.
TEST(AttributedString, FixingParagraphStylesAndAttachments)
{
    auto centred = ParagraphStyle::create();
    centred->setAlignment(TextAlignment::Center);
    auto s = AttributedString::create(QStringLiteral("ab\ncd\uFFFC"));
    s->addAttribute(ParagraphStyleAttributeName, Value(centred), {4, 1});
    auto attachment = TextAttachment::create(FileWrapper::regularFileWithContents("x"));
    s->addAttribute(AttachmentAttributeName, Value(attachment), {4, 2});
    s->fixAttributesInRange({0, s->length()});
    // The second paragraph takes the style of its first character (none).
    EXPECT_TRUE(s->attributeAtIndex(ParagraphStyleAttributeName, 4).isNil());
    EXPECT_TRUE(s->attributeAtIndex(AttachmentAttributeName, 4).isNil());
    EXPECT_FALSE(s->attributeAtIndex(AttachmentAttributeName, 5).isNil());
}

// Identity belongs to the object, not its content, so neither a copy nor an unarchived text may
// share it. Taking an immutable copy must leave the source mutable.
TEST(AttributedString, IdentityIsNewForEveryObject)
{
    auto s = sample();
    EXPECT_NE(s->identity(), s->mutableCopy()->identity());
    Value back = unarchiveObjectWithData(archivedDataWithRootObject(Value(s)));
    EXPECT_NE(back.as<AttributedString>()->identity(), s->identity());
    EXPECT_FALSE(s->copy()->isMutable());
    EXPECT_TRUE(s->isMutable());
}

TEST(AttributedString, TablesAndListsByIdentity)
{
    auto table = TextTable::create();
    table->setNumberOfColumns(2);
    auto list = TextList::create(QStringLiteral("{decimal}."));
    auto text = AttributedString::create(QStringLiteral("a\nb\nc\nd\n"));
    // Each paragraph is two characters long, newline included. The passes put table cells on 0-2
    // and 2-4 and list items on 4-6 and 6-8, with a separate style object for each paragraph.
    for (int i = 0; i < 2; ++i) {
        auto style = ParagraphStyle::create();
        style->setTextBlocks({TextTableBlock::create(table, 0, 1, i, 1)});
        text->addAttribute(ParagraphStyleAttributeName, Value(style), {i * 2, 2});
        auto item = ParagraphStyle::create();
        item->setTextLists({list});
        text->addAttribute(ParagraphStyleAttributeName, Value(item), {4 + i * 2, 2});
    }
    // Index 2 lies in the second cell, yet the range reaches back to 0, because both cells' blocks
    // refer to the same table object.
    EXPECT_EQ(text->rangeOfTextTable(table.get(), 2), (Range {0, 4}));
    EXPECT_EQ(text->rangeOfTextList(list.get(), 4), (Range {4, 4}));
    // Item numbers start at 1, so the paragraph at 6, second in the list, gives 2.
    EXPECT_EQ(text->itemNumberInTextList(list.get(), 6), 2);
    EXPECT_EQ(text->rangeOfTextList(list.get(), 0).location, Range::NotFound);
    // Another table with equal properties is still another table.
    auto other = TextTable::create();
    other->setNumberOfColumns(2);
    auto style = ParagraphStyle::create();
    style->setTextBlocks({TextTableBlock::create(other, 0, 1, 0, 1)});
    // The new table's cell replaces the first list item and directly follows the old table. The
    // two ranges must still meet at 4 without merging.
    text->addAttribute(ParagraphStyleAttributeName, Value(style), {4, 2});
    EXPECT_EQ(text->rangeOfTextTable(table.get(), 0), (Range {0, 4}));
    EXPECT_EQ(text->rangeOfTextTable(other.get(), 4), (Range {4, 2}));
}

// Builds a text with many kinds of attribute value, archives it and compares the restored text
// with the source. The closing loop decodes prefixes of 1, 8, 15 and so on bytes.
TEST(AttributedString, ArchiveRoundTripWithEveryAttributeKind)
{
    auto font = Font::fontWithName(QStringLiteral("DejaVu Sans"), 13)
                    ->fontWithFeatures(Dictionary::create({{QStringLiteral("smcp"), Value(1)}}));
    auto style = ParagraphStyle::create();
    style->setAlignment(TextAlignment::Justified);
    style->setFirstLineHeadIndent(12);
    style->addTabStop(TextTab::create(TextTabType::Decimal, 99.5));
    auto table = TextTable::create();
    table->setNumberOfColumns(3);
    table->setBackgroundColor(Color::colorWithCalibratedWhite(0.5, 1));
    auto cell = TextTableBlock::create(table, 1, 1, 2, 1);
    cell->setWidth(3, TextBlock::ValueType::Absolute, TextBlock::Layer::Border, TextBlock::Edge::MinX);
    style->setTextBlocks({cell});
    style->setTextLists(
        {TextList::create(QStringLiteral("({lower-roman})"), TextList::PrependEnclosingMarker)});
    style->setMutable(false);

    auto s = AttributedString::create(QStringLiteral("styled text\n\uFFFC"));
    const Range all {0, s->length()};
    s->addAttribute(FontAttributeName, Value(font), all);
    s->addAttribute(
        ForegroundColorAttributeName, Value(Color::colorWithDeviceRed(0.1, 0.2, 0.3, 0.4)), {0, 6});
    s->addAttribute(BackgroundColorAttributeName,
        Value(Color::colorWithPatternImage(QImage(2, 2, QImage::Format_ARGB32))), {0, 1});
    // The two-character ranges overlap in steps, so neighbouring characters carry different mixes
    // of attributes. Character 2, for example, has kerning and ligature, while character 3 has
    // ligature and obliqueness.
    s->addAttribute(KernAttributeName, Value(1.5), {1, 2});
    s->addAttribute(LigatureAttributeName, Value(0), {2, 2});
    s->addAttribute(ObliquenessAttributeName, Value(0.2), {3, 2});
    s->addAttribute(SuperscriptAttributeName, Value(-1), {4, 2});
    s->addAttribute(ExpansionAttributeName, Value(0.1), {5, 2});
    s->addAttribute(BaselineOffsetAttributeName, Value(2.0), {6, 2});
    s->addAttribute(
        UnderlineStyleAttributeName, Value(int(UnderlineStyleDouble | UnderlinePatternDash)), {7, 2});
    s->addAttribute(ShadowAttributeName, Value(Shadow::create({1, -1}, 2, Color::blackColor())), {8, 2});
    s->addAttribute(StrikethroughColorAttributeName, Value(Color::whiteColor()), {9, 2});
    s->addAttribute(StrikethroughStyleAttributeName, Value(1), {9, 2});
    s->addAttribute(StrokeColorAttributeName, Value(Color::clearColor()), {10, 1});
    s->addAttribute(StrokeWidthAttributeName, Value(-3.0), {10, 1});
    s->addAttribute(UnderlineColorAttributeName, Value(Color::colorWithCalibratedRed(0, 1, 0, 1)), {7, 2});
    s->addAttribute(ParagraphStyleAttributeName, Value(style), {0, 12});
    s->addAttribute(LinkAttributeName, Value(QStringLiteral("mailto%3Ax")), {0, 3});
    // A key outside the named constants, with a number too large for 32 bits, so a narrowed
    // integer would make the texts unequal.
    s->addAttribute(QStringLiteral("text ID"), Value::unsignedInteger(123456789012345ull), {2, 3});
    s->addAttribute(AttachmentAttributeName,
        Value(TextAttachment::create(FileWrapper::regularFileWithContents("data"))), {12, 1});

    QString error;
    QByteArray data = archivedDataWithRootObject(Value(s), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    auto back = unarchiveObjectWithData(data, &error).as<AttributedString>();
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_TRUE(back->isEqual(*s));
    EXPECT_TRUE(back->isMutable());
    auto backStyle = back->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    ASSERT_TRUE(backStyle);
    auto backCell = refCast<TextTableBlock>(backStyle->textBlocks()[0]);
    ASSERT_TRUE(backCell);
    // The table must be taken from the restored style, since lookup goes by object. Finding all 12
    // characters shows that the restored text still refers to that one table.
    EXPECT_EQ(back->rangeOfTextTable(backCell->table().get(), 5), (Range {0, 12}));
    EXPECT_EQ(back->attributeAtIndex(FontAttributeName, 0)
                  .as<Font>()
                  ->features()
                  ->integerForKey(QStringLiteral("smcp")),
        1);

    // Damaged copies are refused, never crash.
    for (qsizetype cut = 1; cut < data.size(); cut += 7)
        unarchiveObjectWithData(data.left(cut));
}

TEST(AttributedStringChanges, EveryRealChangeRaisesTheCountAndEqualRewritesDoNot)
{
    // Requests the font again for each step instead of sharing one Ref; whichever object comes
    // back, setting an equal font must not count as a change.
    auto font = [] { return Font::fontWithName(QStringLiteral("DejaVu Sans"), 12); };
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("abc"));
    struct Step {
        const char* name;
        std::function<void()> change;
        bool counts;
    } steps[] = {
        {"characters replaced", [&] { text->replaceCharactersInRange({0, 1}, QStringLiteral("x")); }, true},
        {"attribute added", [&] { text->addAttribute(FontAttributeName, Value(font()), {0, 3}); }, true},
        {"an equal font set again", [&] { text->addAttribute(FontAttributeName, Value(font()), {0, 3}); }, false},
        {"attribute removed", [&] { text->removeAttribute(FontAttributeName, {0, 1}); }, true},
        {"absent attribute removed", [&] { text->removeAttribute(LinkAttributeName, {0, 3}); }, false},
        {"attributes set", [&] { text->setAttributes(nullptr, {0, 3}); }, true},
        {"appended", [&] { text->appendAttributedString(*AttributedString::create(QStringLiteral("d"))); }, true},
    };
    // The steps share one text, so their order matters. The equal font needs the font set just
    // before it, and clearing the attributes counts because characters 1 and 2 still have that
    // font.
    for (const Step& step : steps) {
        const std::uint64_t before = text->changeCount();
        step.change();
        EXPECT_EQ(text->changeCount() != before, step.counts) << step.name;
    }
    Ref<Dictionary> dictionary = Dictionary::create();
    const std::uint64_t before = dictionary->changeCount();
    dictionary->setObject(Value(1), QStringLiteral("a"));
    dictionary->removeObjectForKey(QStringLiteral("a"));
    dictionary->removeObjectForKey(QStringLiteral("absent"));
    // Setting and removing "a" count once each; removing an absent key adds nothing.
    EXPECT_EQ(dictionary->changeCount(), before + 2);
}

// Runs kept in place for one run and in a block beyond: random edits (attributes over ranges,
// replacements by styled texts including the text itself, deletions down to one run and to none,
// copies) always leave runs that cover the text, join equal neighbours and give each character
// the attribute a plain per-character model gives it.
TEST(AttributedString, RandomEditsKeepRunsAsAPerCharacterModel)
{
    // The fixed seed repeats the same edits on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(4242);
    const QString key = QStringLiteral("ziv test mark");
    // Both ends are included: pick(4) gives 0 to 4.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n)(random); };
    // Compares a text with its model. A fatal assertion leaves just this lambda, so the edit loop
    // goes on after a failure.
    auto check = [&](const AttributedString& text, const QString& chars, const std::vector<int>& marks) {
        ASSERT_EQ(text.string(), chars);
        ASSERT_EQ(qsizetype(marks.size()), text.length());
        ASSERT_EQ(text.runCount() == 0, chars.isEmpty());
        for (qsizetype i = 0; i < text.runCount(); ++i) {
            ASSERT_LT(text.runStart(i), text.runEnd(i));
            if (i > 0)
                ASSERT_EQ(text.runStart(i), text.runEnd(i - 1));
            if (i > 0)
                EXPECT_FALSE(text.runAttributes(i)->isEqual(*text.runAttributes(i - 1)));
        }
        // A character without the mark reads as 0, which is how the model writes "no mark".
        for (qsizetype i = 0; i < text.length(); ++i)
            ASSERT_EQ(text.attributeAtIndex(key, i).toInt(), marks[size_t(i)]) << "at " << i;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("abcdefghij"));
        QString chars = text->string();
        std::vector<int> marks(size_t(chars.size()), 0);
        for (int step = 0; step < 60; ++step) {
            const int length = int(chars.size());
            // The position may equal the length and the span may be 0, so edits at the end and
            // over empty ranges occur too.
            const int at = pick(length);
            const int span = pick(length - at);
            switch (pick(4)) {
            case 0: {
                // Mark 0 removes the attribute instead of storing a zero. A stored zero would read
                // the same but differ from an absent mark when runs are compared.
                const int mark = pick(3);
                if (mark == 0)
                    text->removeAttribute(key, {at, span});
                else
                    text->addAttribute(key, Value(mark), {at, span});
                std::fill(marks.begin() + at, marks.begin() + at + span, mark);
                break;
            }
            case 1: {
                // A styled text of one or several runs.
                Ref<AttributedString> piece = AttributedString::create(QStringLiteral("XYZW").left(1 + pick(3)));
                std::vector<int> pieceMarks(size_t(piece->length()), 0);
                for (qsizetype i = 0; i < piece->length(); ++i)
                    if (const int mark = pick(2)) {
                        piece->addAttribute(key, Value(mark), {i, 1});
                        pieceMarks[size_t(i)] = mark;
                    }
                // The styled piece brings its own marks, so the model inserts pieceMarks and does
                // not extend those of a neighbour.
                text->replaceCharactersInRange({at, span}, *piece);
                chars.replace(at, span, piece->string());
                marks.erase(marks.begin() + at, marks.begin() + at + span);
                marks.insert(marks.begin() + at, pieceMarks.begin(), pieceMarks.end());
                break;
            }
            case 2: {
                // The text itself, inserted into itself, when it stays short.
                if (length > 40)
                    break;
                const Ref<AttributedString> same = text;
                const QString before = chars;
                // The model needs this snapshot because a vector cannot insert a range of its own
                // elements. Inserting "abc" into itself at 1 must give "aabcbc".
                const std::vector<int> beforeMarks = marks;
                text->insertAttributedString(*same, at);
                chars.insert(at, before);
                marks.insert(marks.begin() + at, beforeMarks.begin(), beforeMarks.end());
                break;
            }
            case 3:
                text->deleteCharactersInRange({at, span});
                chars.remove(at, span);
                marks.erase(marks.begin() + at, marks.begin() + at + span);
                break;
            default: {
                const Ref<AttributedString> copy = text->mutableCopy();
                check(*copy, chars, marks);
                // Later edits continue on the copy, so a flaw in copied runs can also show up in
                // the steps that follow.
                text = copy;
                break;
            }
            }
            check(*text, chars, marks);
            // An emptied text is refilled with two unmarked characters, giving the next step
            // something to edit.
            if (chars.isEmpty()) {
                text->replaceCharactersInRange({0, 0}, QStringLiteral("ab"));
                chars = QStringLiteral("ab");
                marks.assign(2, 0);
            }
        }
    }
}
