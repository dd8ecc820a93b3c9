// Field text: storing an edit with its counts, carrying it to the other clones, the records for
// undo, and the printed form of typed fields.
#include "controller_item_support.h"

#include "model/ModelHooks.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/services/UndoManager.h"
#include "platform/values/Archiver.h"
#include "toolbox/TextAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace ziv;
using namespace ziv::test;

namespace {

QString textOf(OutlineItem* item, const QString& field = FieldText)
{
    auto text = item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
    return text ? text->string() : QStringLiteral("<none>");
}

Ref<Dictionary> fontAttributes(const QString& family, double size)
{
    return Dictionary::create(
        {{FontAttributeName, Value(Font::fontWithFamilyFace(family, QString(), size))}});
}

// Three siblings below root, with b and c registered as clones of a. An edit of one item therefore
// has two others to reach, which is where the expected record count of 2 comes from.
struct CloneFixture {
    CloneFixture()
    {
        tree.child("root", "a");
        tree.child("root", "b");
        tree.child("root", "c");
        tree["a"]->registerNewCloneToClones(tree["b"]);
        tree["a"]->registerNewCloneToClones(tree["c"]);
    }
    void setAll(const Ref<AttributedString>& text)
    {
        // Each item gets its own mutable copy, so a change made in place to one clone's text
        // cannot show up in another and pass for a carried edit.
        for (const char* name : {"a", "b", "c"})
            tree[name]->setObject(text->mutableCopy(), KeyValue, FieldText);
    }
    ControllerTree tree;
};

// Compares whole texts before and after, so setString has to work out the change itself. From
// "abcdef" to "aXcd" there are two changes in one edit: b becomes X, and ef is dropped after the
// kept cd. From "a" to "banana" the old character could match at three places, and the result must
// still be exact.
TEST(FieldText, EditsReachTheOtherClones)
{
    struct Case {
        const char* name;
        QString before, after;
    } cases[] = {
        {"replace and delete", QStringLiteral("abcdef"), QStringLiteral("aXcd")},
        {"insert in the middle", QStringLiteral("hello world"), QStringLiteral("hello big world")},
        {"delete the start", QStringLiteral("abcdef"), QStringLiteral("def")},
        {"no common character", QStringLiteral("abc"), QStringLiteral("xyz")},
        {"grow from one character", QStringLiteral("a"), QStringLiteral("banana")},
    };
    for (const Case& c : cases) {
        // A new fixture per case keeps texts, counts and clone links of one case out of the next.
        CloneFixture f;
        f.setAll(AttributedString::create(c.before));
        Ref<Array> records = f.tree["a"]->setString(AttributedString::create(c.after), FieldText);
        // setString returns null for an item without clones, so the records are checked before
        // being read.
        ASSERT_TRUE(records) << c.name;
        EXPECT_EQ(records->count(), 2) << c.name;
        for (const char* name : {"a", "b", "c"})
            EXPECT_EQ(textOf(f.tree[name]), c.after) << c.name << " " << name;
        // A record pairs the old text with the new count: for "abcdef" edited to "aXcd" it holds
        // "abcdef" under KeyValue and 4 under StatCharacterCount.
        Ref<Dictionary> record = records->firstObject().toDictionary();
        EXPECT_EQ(record->objectForKey(PointerField).toString(), FieldText) << c.name;
        EXPECT_EQ(record->objectForKey(KeyValue).as<AttributedString>()->string(), c.before) << c.name;
        EXPECT_EQ(record->objectForKey(StatCharacterCount).toInt(), c.after.size()) << c.name;
        // Reads the count from b, which was not edited itself: the statistics have to travel with
        // the text.
        EXPECT_EQ(f.tree["b"]->statistic(StatCharacterCount, FieldText), c.after.size()) << c.name;
    }
}

// Setting an empty text removes the value and its counts from all three clones, instead of storing
// an empty string and zeros.
TEST(FieldText, EmptyTextClearsEveryClone)
{
    CloneFixture f;
    f.setAll(AttributedString::create(QStringLiteral("two words")));
    // Sets the same text again through setString so that counts exist before the clearing;
    // otherwise their absence afterwards would prove nothing.
    f.tree["a"]->setString(AttributedString::create(QStringLiteral("two words")), FieldText);
    EXPECT_EQ(f.tree["a"]->statistic(StatWordCount, FieldText), 2);
    Ref<Array> records = f.tree["a"]->setString(AttributedString::create(), FieldText);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->count(), 2);
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(textOf(f.tree[name]), QStringLiteral("<none>")) << name;
        // Asks for the stored object rather than the number, because a missing count must be told
        // apart from a count of zero.
        EXPECT_TRUE(f.tree[name]->statisticsObjectForKey(StatCharacterCount, FieldText).isNil()) << name;
        EXPECT_TRUE(f.tree[name]->statisticsObjectForKey(StatWordCount, FieldText).isNil()) << name;
    }
    // With no new text there is no count to record, so the key is left out, unlike in the records
    // of ordinary edits.
    EXPECT_FALSE(records->firstObject().toDictionary()->containsKey(StatCharacterCount));
}

TEST(FieldText, CountsFollowEveryEdit)
{
    ControllerTree tree;
    ControllerItem* item = tree.child("root", "a");
    EXPECT_EQ(
        item->setString(AttributedString::create(QStringLiteral("one")), FieldText), nullptr); // not a clone
    EXPECT_EQ(item->statistic(StatWordCount, FieldText), 1);
    item->setString(AttributedString::create(QStringLiteral("one two three")), FieldText);
    EXPECT_EQ(item->statistic(StatWordCount, FieldText), 3);
    // Spaces count as characters: 3 + 1 + 3 + 1 + 5 = 13.
    EXPECT_EQ(item->statistic(StatCharacterCount, FieldText), 13);
    // An empty field name stores nothing and returns null; the text set before must still be
    // there.
    EXPECT_EQ(item->setString(AttributedString::create(QStringLiteral("x")), QString()), nullptr);
    EXPECT_EQ(textOf(item), QStringLiteral("one two three"));
}

// The edit itself is registered as the undo action, so setString runs while the manager is
// undoing. In that state it changes a alone, leaves b at "abc" and returns no records.
TEST(FieldText, UndoAndRedoTouchOnlyTheEditedClone)
{
    CloneFixture f;
    f.setAll(AttributedString::create(QStringLiteral("abc")));
    UndoManager undo;
    f.tree.document->setUndoManager(&undo);
    // Starts out null, so the null check below would also hold if the action never ran; a's text
    // being "abcd" is what shows that it did.
    Ref<Array> records;
    undo.beginUndoGrouping();
    undo.registerUndo(&f, [&] {
        records = f.tree["a"]->setString(AttributedString::create(QStringLiteral("abcd")), FieldText);
    });
    undo.endUndoGrouping();
    undo.undo();
    // The manager is declared after the fixture and so is destroyed first; the document must let
    // go of it before that.
    f.tree.document->setUndoManager(nullptr);
    EXPECT_EQ(records, nullptr);
    EXPECT_EQ(textOf(f.tree["a"]), QStringLiteral("abcd"));
    EXPECT_EQ(textOf(f.tree["b"]), QStringLiteral("abc"));
}

TEST(FieldText, ClonesKeepTheirOwnFormatting)
{
    CompiledEngine engine;
    CloneFixture f;
    const Ref<Dictionary> small = fontAttributes(QStringLiteral("DejaVu Sans"), 10);
    const Ref<Dictionary> large = fontAttributes(QStringLiteral("DejaVu Serif"), 20);
    // Builds the nesting of a compiled style: field, then "font", then KeyValue holding the
    // attributes.
    auto compiledWithFont = [](const Ref<Dictionary>& attributes) {
        return Dictionary::create({{FieldText,
            Dictionary::create({{QStringLiteral("font"), Dictionary::create({{KeyValue, attributes}})}})}});
    };
    engine.give(f.tree["a"], compiledWithFont(small));
    engine.give(f.tree["b"], compiledWithFont(large));
    engine.give(f.tree["c"], compiledWithFont(small));
    // The caches are updated after the styles are given and before any text is edited, so that the
    // edits see each clone's own font.
    for (const char* name : {"a", "b", "c"})
        f.tree[name]->updateStylesheetArrayCacheWithColumns(nullptr);
    f.tree["a"]->setObject(
        AttributedString::create(QStringLiteral("hello world"), small), KeyValue, FieldText);
    f.tree["b"]->setObject(
        AttributedString::create(QStringLiteral("hello world"), large), KeyValue, FieldText);
    f.tree["c"]->setObject(
        AttributedString::create(QStringLiteral("hello world"), small), KeyValue, FieldText);

    // Typing: the inserted word takes b's own font; b's other characters keep theirs.
    f.tree["a"]->setString(AttributedString::create(QStringLiteral("hello big world"), small), FieldText);
    auto b = f.tree["b"]->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_EQ(b->string(), QStringLiteral("hello big world"));
    // In "hello big world", index 0 lies in the first word, 6 and 8 are the ends of the inserted
    // "big", and 12 lies in "world": old text on both sides and the new word are covered.
    for (qsizetype i : {0, 6, 8, 12})
        EXPECT_TRUE(b->attributesAtIndex(i)->objectForKey(FontAttributeName)
            == large->objectForKey(FontAttributeName))
            << i;

    // Bolding a word (same characters): only the difference reaches b.
    Ref<AttributedString> bolded = AttributedString::create(QStringLiteral("hello big world"), small);
    // The range {0, 5} covers "hello", indexes 0 to 4, so index 7 inside "big" must stay without
    // underline.
    bolded->addAttribute(UnderlineStyleAttributeName, Value(1), {0, 5});
    f.tree["a"]->setString(bolded, FieldText);
    // Fetched again, since the edit may have replaced the stored text object.
    b = f.tree["b"]->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    EXPECT_EQ(b->attributeAtIndex(UnderlineStyleAttributeName, 0).toInt(), 1);
    EXPECT_TRUE(b->attributeAtIndex(UnderlineStyleAttributeName, 7).isNil());
    EXPECT_TRUE(
        b->attributesAtIndex(7)->objectForKey(FontAttributeName) == large->objectForKey(FontAttributeName));
    // c has a's attributes, so it takes a's text as it is.
    EXPECT_TRUE(
        f.tree["c"]
            ->objectForKeyDirectly(KeyValue, FieldText)
            .as<AttributedString>()
            ->isEqual(*f.tree["a"]->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>()));
}

// The runs of texts read from a package, and every copy made of them, key their attributes with
// the program's own names: a copy of a run's dictionary then copies no key (a large copy's rich
// text, and the fonts restored as the copy reads the items, made one text per key).
TEST(FieldText, RunsReadFromAPackageKeyTheirAttributesWithTheProgramsNames)
{
    const QString names[] = {FontAttributeName, ForegroundColorAttributeName, BackgroundColorAttributeName,
        ParagraphStyleAttributeName, UnderlineStyleAttributeName, LinkAttributeName,
        FontDescriptorDictionaryAttributeName, RestoredFontDescriptorMarkerAttributeName,
        RestoredTableAndListMarkerAttributeName};
    Ref<Dictionary> attributes = Dictionary::create();
    // The value is the length of the name, so each entry can be checked against its own key after
    // the round trip.
    for (const QString& name : names)
        attributes->setObject(Value(int(name.size())), name);
    const Value read = unarchiveObjectWithData(
        archivedDataWithRootObject(Value(AttributedString::create(QStringLiteral("text"), attributes))));
    const Ref<AttributedString> text = read.as<AttributedString>();
    ASSERT_TRUE(text);
    // The attributes cover the whole text evenly, so one run must come back, and run 0 holds them
    // all.
    ASSERT_EQ(text->runCount(), 1);
    const Ref<Dictionary> copied = text->runAttributes(0)->mutableCopy();
    for (const Ref<Dictionary>& run : {text->runAttributes(0), copied}) {
        ASSERT_EQ(run->count(), qsizetype(std::size(names)));
        for (const auto& entry : *run) {
            SCOPED_TRACE(entry.key.toStdString());
            const auto name = std::find(std::begin(names), std::end(names), entry.key);
            ASSERT_NE(name, std::end(names));
            // Compares the addresses of the characters, not the characters: equal text was already
            // established by the search above, and this shows that the key shares the storage of
            // the program's name.
            EXPECT_EQ(entry.key.constData(), name->constData());
            EXPECT_EQ(entry.value.toInt(), name->size());
        }
    }
}

TEST(FieldDescriptions, TypedFields)
{
    ControllerTree tree;
    ControllerItem* item = tree.child("root", "a");
    QString type;
    // The hook is global and captures the local type by reference, so each case can switch the
    // field's type by assigning to it.
    ModelHooks::fieldTypeForItem() = [&](OutlineItem*, const QString&) { return type; };
    // A number is read from the front of the text: "  1234.5xyz" skips the spaces, drops the
    // letters and prints as "1,234.50", and -2 prints in parentheses. Text that cannot be read as
    // a number or date gives an empty description.
    struct Case {
        const char* name;
        QString type, text, expected;
    } cases[] = {
        {"bool false", QStringLiteral("bool"), QStringLiteral("false"), QString()},
        {"bool true", QStringLiteral("bool"), QStringLiteral("true"), QString(QChar(0x2713))},
        {"number from letters", QStringLiteral("number"), QStringLiteral("abc"), QString()},
        {"number", QStringLiteral("number"), QStringLiteral("  1234.5xyz"), QStringLiteral("1,234.50")},
        {"negative number", QStringLiteral("number"), QStringLiteral("-2"), QStringLiteral("(2.00)")},
        {"date", QStringLiteral("date"), QStringLiteral("2024/03/05 14:30"),
            QStringLiteral("2024/03/05 14:30:00")},
        {"no date", QStringLiteral("date"), QStringLiteral("whenever"), QString()},
        {"duration", QStringLiteral("duration"), QStringLiteral("1d2h"), QStringLiteral("1 day 2 hours")},
        {"text", QStringLiteral("text"), QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const Case& c : cases) {
        type = c.type;
        item->setObject(AttributedString::create(c.text), KeyValue, FieldText);
        Ref<AttributedString> description = item->descriptionOfField(FieldText);
        // Even an unreadable value must give a description object, empty but not null.
        ASSERT_TRUE(description) << c.name;
        EXPECT_EQ(description->string(), c.expected) << c.name;
        // A false value prints as an empty text, which has no character 0 to read a paragraph
        // style from, so the centering is checked for the check mark alone.
        if (c.type == QLatin1String("bool") && !c.expected.isEmpty()) {
            auto style = description->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
            ASSERT_TRUE(style);
            EXPECT_EQ(style->alignment(), TextAlignment::Center);
        }
    }
    // The type is still "text" from the last case; a field without a value gives an empty
    // description too.
    item->setObject(Value(), KeyValue, FieldText);
    EXPECT_EQ(item->descriptionOfField(FieldText)->length(), 0);
    // Cleared before type goes out of scope, or later tests would call a hook that refers to a
    // dead variable.
    ModelHooks::fieldTypeForItem() = nullptr;
}

} // namespace
