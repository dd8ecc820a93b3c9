// Imports merged into a fresh document, documents of the older format converted on reading, and
// the restore of a stored dictionary (default stylesheets topped up).
#include "lifecycle_test_support.h"

#include "document/DocumentAttributes.h"
#include "document/LinksRefresh.h"
#include "model/AttributedItem.h"
#include "platform/values/Archiver.h"
#include "platform/services/BackgroundJobs.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Builds one stored item: the unique id under FieldItem and the text under FieldText, wrapped in
// an AttributedString. Tests fetch that string back out and add attributes to it in place, so the
// dictionary and the caller work on the same object.
Ref<Dictionary> itemDictionary(std::uint64_t id, const QString& text)
{
    return Dictionary::create({
        {FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})},
        {FieldText, Dictionary::create({{KeyValue, Value(AttributedString::create(text))}})},
    });
}

// Builds a stored outline out of (id, text) pairs. The decimal id is the key in "items" and the
// same number is the "ID" in "outline"; for {101, "first"} that gives items["101"] and an outline
// entry {ID: 101}. The entries carry no "descendants", so all of them are top items, in the order
// given.
Ref<Dictionary> importOf(const std::vector<std::pair<std::uint64_t, QString>>& tops)
{
    Ref<Dictionary> items = Dictionary::create();
    Ref<Array> outline = Array::create();
    for (const auto& [id, text] : tops) {
        items->setObject(itemDictionary(id, text), QString::number(id));
        outline->addObject(Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(id)}}));
    }
    return Dictionary::create({{QStringLiteral("items"), items}, {QStringLiteral("outline"), outline}});
}

// Makes a document and initializes it before any import is restored into it. The caller owns the
// result; the tests declare their Life first, so it is destroyed after the document.
std::unique_ptr<OutlinerDocument> freshDocument(Life& life)
{
    auto document = life.make();
    document->doInitialization();
    return document;
}

} // namespace

TEST(DocumentRestoring, AnImportWithSeveralTopItemsAndUserColumnsGoesUnderANewRoot)
{
    Life life;
    auto document = freshDocument(life);
    // Three top items cannot share the single top place of an outline, which is what calls for the
    // new root.
    Ref<Dictionary> imported = importOf({{101, "first"}, {102, "second"}, {103, "third"}});
    // Three degrees of completeness: a column with title and width, one with nothing at all, and
    // one whose title is present but empty. The last two must fall back on defaults.
    imported->setObject(Dictionary::create({
                            {QStringLiteral("column_due"),
                                Dictionary::create({{QStringLiteral("title"), QStringLiteral("Due")},
                                    {QStringLiteral("width"), 80.4}})},
                            {QStringLiteral("column_bare"), Dictionary::create()},
                            {QStringLiteral("column_empty_title"),
                                Dictionary::create({{QStringLiteral("title"), QString()}})},
                        }),
        QStringLiteral("columns"));
    imported->setObject(Dictionary::create({{QStringLiteral("document.title"), QStringLiteral("Imported")}}),
        QStringLiteral("attributes"));
    ASSERT_TRUE(document->restoreDocumentWithImportedDictionary(imported, true, nullptr));

    Outline& outline = document->document().outline();
    OutlineItem* top = outline.topItem();
    ASSERT_TRUE(top);
    EXPECT_EQ(anyTextOf(top), QStringLiteral("Root"));
    EXPECT_EQ(Life::textsBelowTop(*document), (QStringList {"first", "second", "third"}));
    EXPECT_EQ(outline.modifiedItems()->count(), outline.count()) << "the first save writes everything";
    EXPECT_EQ(document->document().attributes()->stringForKey(QStringLiteral("document.title")),
        QStringLiteral("Imported"));
    // The import holds no display mode, so this value has to come from the restore or the fresh
    // document, not from the imported attributes.
    EXPECT_EQ(
        document->document().attributes()->integerForKey(QStringLiteral("document.column_display_mode")), -1);

    Columns& columns = document->document().columns();
    const Ref<Dictionary> due = columns.columnsDictionary()->dictionaryForKey(QStringLiteral("column_due"));
    const Ref<Dictionary> bare = columns.columnsDictionary()->dictionaryForKey(QStringLiteral("column_bare"));
    ASSERT_TRUE(due);
    ASSERT_TRUE(bare);
    // The tolerance accepts the width as given or rounded to a whole number: 80 is 0.4 away from
    // 80.4 and passes, while 81 is 0.6 away and fails.
    EXPECT_NEAR(due->objectForKey(QStringLiteral("width")).toDouble(), 80.4, 0.5);
    // No width was imported for this column, so it gets the default of 60.
    EXPECT_DOUBLE_EQ(bare->objectForKey(QStringLiteral("width")).toDouble(), 60.0);
    // A title may be held as an AttributedString or as a plain string; this reads both, so the
    // checks do not depend on which one the columns keep.
    const auto titleOf = [](const Ref<Dictionary>& column) {
        const Value title = column->objectForKey(QStringLiteral("title"));
        return title.as<AttributedString>() ? title.as<AttributedString>()->string() : title.toString();
    };
    EXPECT_EQ(titleOf(due), QStringLiteral("Due"));
    EXPECT_EQ(titleOf(bare), QStringLiteral("column_bare"));
    // An empty title counts as a missing one: the identifier stands in for it, just as for the
    // column without any title.
    EXPECT_EQ(titleOf(columns.columnsDictionary()->dictionaryForKey(QStringLiteral("column_empty_title"))),
        QStringLiteral("column_empty_title"));
    const QStringList visible = columns.visibleColumnsIdentifiers();
    EXPECT_TRUE(visible.contains(QStringLiteral("column_due")));
    EXPECT_TRUE(visible.contains(QStringLiteral("column_bare")));
    // A new column is placed to the right of the outline column. The contains() check above
    // matters for a clear failure, since indexOf() gives -1 for an identifier that is not visible.
    EXPECT_GT(
        visible.indexOf(QStringLiteral("column_bare")), visible.indexOf(QStringLiteral("_column_outline")));
    // An added column also needs rules for its look, and these are held as an array on the top
    // item under the column's identifier.
    EXPECT_TRUE(top->objectForKeyDirectly(KeyStylesheet, QStringLiteral("column_due")).toArray());

    // Saved and read back whole.
    const QString path = life.path(QStringLiteral("imported.ziv2"));
    // saveDocument() gets its path from the questions object, so the path is set and the object
    // attached before saving.
    life.questions.savePath = path;
    document->setQuestions(&life.questions);
    ASSERT_TRUE(document->saveDocument());
    auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Life::textsBelowTop(*reopened), (QStringList {"first", "second", "third"}));
    // The columns that came with the import must be written to the file too, not just merged into
    // the open document.
    EXPECT_TRUE(
        reopened->document().columns().columnsDictionary()->containsKey(QStringLiteral("column_due")));
}

// The counterpart of the import with several top items: a lone top item takes the top place
// itself, and no "Root" item is put above it.
TEST(DocumentRestoring, AnImportWithOneTopItemKeepsItAtTheTop)
{
    Life life;
    auto document = freshDocument(life);
    Ref<Dictionary> imported = importOf({{201, "only"}});
    // importOf() makes top items alone, so the child is added by hand in two places: its fields
    // under items["202"] here, and its position in the outline below.
    imported->dictionaryForKey(QStringLiteral("items"))
        ->setObject(itemDictionary(202, "child"), QStringLiteral("202"));
    // The child's position is given by nesting {ID: 202} in the "descendants" of the first outline
    // entry. toDictionary() hands back the entry itself, so setting a key on it changes the
    // import.
    imported->arrayForKey(QStringLiteral("outline"))
        ->objectAtIndex(0)
        .toDictionary()
        ->setObject(
            Array::create({Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(202)}})}),
            QStringLiteral("descendants"));
    ASSERT_TRUE(document->restoreDocumentWithImportedDictionary(imported, false, nullptr));
    OutlineItem* top = document->document().outline().topItem();
    ASSERT_TRUE(top);
    EXPECT_EQ(anyTextOf(top), QStringLiteral("only"));
    EXPECT_EQ(Life::textsBelowTop(*document), (QStringList {"child"}));
}

TEST(DocumentRestoring, ImportPostProcessingSetsOnlyKnownAttributesAndTogglesBold)
{
    Life life;
    auto document = freshDocument(life);
    Ref<Dictionary> imported = importOf({{301, "bold words"}, {302, "x"}});
    // This is the string inside the import, not a copy, so the attributes added below travel with
    // it into the restore.
    auto text = imported->dictionaryForKey(QStringLiteral("items"))
                    ->dictionaryForKey(QStringLiteral("301"))
                    ->dictionaryForKey(FieldText)
                    ->objectForKey(KeyValue)
                    .as<AttributedString>();
    // The word "bold" is bold before the import is processed, so the bold request below meets text
    // that already has that trait.
    text->addAttribute(FontAttributeName, Value(Font::boldSystemFontOfSize(12)), Range {0, 4});
    // One request of the post-processing list: which attribute, what value, and which characters
    // of the text it applies to.
    const auto entry = [](const QString& name, const Value& value, Range range) {
        return Dictionary::create({{QStringLiteral("name"), name}, {QStringLiteral("value"), value},
            {QStringLiteral("range"), Value::range(range)}});
    };
    // The list travels as an attribute on the first character, but the ranges inside it count from
    // the start of the whole text. "bold words" has 10 characters, so {5, 5} covers "words"
    // exactly, while {8, 20} would end at 28.
    text->addAttribute(QStringLiteral("ziv text attributes for post process"),
        Array::create({
            entry(QStringLiteral("ziv bold font for post process"), Value(), Range {0, 4}),
            entry(QStringLiteral("NSKern"), Value(2.0), Range {5, 5}),
            entry(QStringLiteral("ziv private switch"), Value(true), Range {0, 2}),
            entry(QStringLiteral("NSUnderline"), Value(1), Range {8, 20}), // ends beyond the text
        }),
        Range {0, 1});
    // Started before the restore, so that the message about the refused attribute is captured.
    LogLines log;
    ASSERT_TRUE(document->restoreDocumentWithImportedDictionary(
        imported, false, Dictionary::create({{QStringLiteral("text attributes"), Value(true)}})));
    OutlineItem* item = document->document().outline().itemWithUniqueID(std::uint64_t(301));
    ASSERT_TRUE(item);
    auto restored = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    ASSERT_TRUE(restored);
    auto font = restored->attributeAtIndex(FontAttributeName, 0).as<Font>();
    ASSERT_TRUE(font);
    // The bold request carries no value and works as a toggle, so characters 0 to 3, bold
    // beforehand, come out not bold.
    EXPECT_FALSE(font->isBold()) << "bold over bold text removes the bold";
    // Index 6 lies inside "words", the range 5 to 9 that the kerning entry names.
    EXPECT_DOUBLE_EQ(restored->attributeAtIndex(QStringLiteral("NSKern"), 6).toDouble(), 2.0);
    EXPECT_TRUE(restored->attributeAtIndex(QStringLiteral("ziv private switch"), 0).isNil())
        << "an attribute name the import invents is not set";
    // Index 9 is the last character and lies in the requested range, so nil here shows that an
    // entry reaching past the end is dropped whole, not clipped to the text.
    EXPECT_TRUE(restored->attributeAtIndex(QStringLiteral("NSUnderline"), 9).isNil());
    // The carrying attribute is an instruction to the restore and must not stay in the document's
    // text.
    EXPECT_TRUE(
        restored->attributeAtIndex(QStringLiteral("ziv text attributes for post process"), 0).isNil());
    EXPECT_TRUE(log.contains(QStringLiteral("ziv private switch")));
}

TEST(DocumentRestoring, OlderFormatDatesBecomePlainSecondsAndLinksBecomeConnections)
{
    Life life;
    auto document = freshDocument(life);
    // The 420 milliseconds are there to be lost: the converted date is expected to hold whole
    // seconds.
    const QDateTime when = QDateTime(QDate(2009, 3, 14), QTime(9, 26, 53, 420));
    Ref<Dictionary> source = itemDictionary(401, "source text");
    source->setObject(
        Dictionary::create({{KeyValue, Value::date(when)}}), QStringLiteral("_column_creation_date"));
    // All the links below share this one target, which names a field as well as an item. That
    // matters for the item's own link, whose connection must leave the field out.
    const Ref<Dictionary> target = Dictionary::create(
        {{QStringLiteral("ID"), Value::unsignedInteger(402)}, {QStringLiteral("field"), FieldText}});
    // The same target twice: each link becomes a connection of its own, and equal ones are not
    // merged.
    source->dictionaryForKey(FieldText)->setObject(Array::create({target, target}), QStringLiteral("links"));
    // An empty list must go as well, so the key is removed whether or not it held anything.
    source->dictionaryForKey(FieldText)->setObject(Array::create(), QStringLiteral("referrers"));
    source->dictionaryForKey(FieldItem)->setObject(Array::create({target}), QStringLiteral("links"));
    auto text = source->dictionaryForKey(FieldText)->objectForKey(KeyValue).as<AttributedString>();
    // A link on a run of text, here the word "source", keeps its targets and its text ID together
    // in one attribute value.
    text->addAttribute(QStringLiteral("ziv text link"),
        Dictionary::create(
            {{QStringLiteral("links"), Array::create({target})}, {QStringLiteral("text ID"), 77}}),
        Range {0, 6});
    Ref<Dictionary> stored = importOf({{402, "target"}});
    // Item 401 is put in "items" without an outline entry, so the conversion has to reach items
    // through the dictionary and not through the outline.
    stored->dictionaryForKey(QStringLiteral("items"))->setObject(source, QStringLiteral("401"));

    // The conversion changes the stored dictionaries in place, which is why source and text can be
    // examined directly afterwards. The connections go to the document's attributes instead.
    document->convertQurItemsToZiV(stored);

    const QDateTime converted = source->dictionaryForKey(QStringLiteral("_column_creation_date"))
                                    ->objectForKey(KeyValue)
                                    .toDateTime();
    EXPECT_EQ(converted.toLocalTime(), QDateTime(QDate(2009, 3, 14), QTime(9, 26, 53)));
    EXPECT_FALSE(source->dictionaryForKey(FieldText)->containsKey(QStringLiteral("links")));
    EXPECT_FALSE(source->dictionaryForKey(FieldText)->containsKey(QStringLiteral("referrers")));
    EXPECT_FALSE(source->dictionaryForKey(FieldItem)->containsKey(QStringLiteral("links")));
    EXPECT_TRUE(text->attributeAtIndex(QStringLiteral("ziv text link"), 0).isNil());
    // The run now carries just the number 77 in place of the link dictionary; the target is found
    // in the connection record with the same text ID.
    EXPECT_EQ(text->attributeAtIndex(TextConnectionAttributeName, 0).toInt(), 77);

    const Ref<Array> connections
        = document->document().attributes()->arrayForKey(attribute_keys::kConnectionDescription);
    ASSERT_TRUE(connections);
    ASSERT_EQ(connections->count(), 4); // two from the field, one from the item, one from the text run
    int fromField = 0, fromItem = 0, fromText = 0;
    for (const Value& value : *connections) {
        const Ref<Dictionary> record = value.toDictionary();
        EXPECT_EQ(record->integerForKey(QStringLiteral("direction")), 1);
        EXPECT_TRUE(record->containsKey(attribute_keys::kConnectionUniqueId));
        const Ref<Dictionary> from = record->dictionaryForKey(QStringLiteral("source"));
        const Ref<Dictionary> to = record->dictionaryForKey(QStringLiteral("destination"));
        EXPECT_EQ(from->objectForKey(QStringLiteral("ID")).toUInt64(), 401u);
        // The kind of link is told by what its source names. The text ID is tested first, so a
        // text run whose source also names a field would still be counted as text.
        if (from->containsKey(QStringLiteral("text ID")))
            ++fromText;
        else if (from->containsKey(QStringLiteral("field")))
            ++fromField;
        else {
            ++fromItem;
            EXPECT_FALSE(to->containsKey(QStringLiteral("field"))) << "an item's link points at the item";
        }
    }
    EXPECT_EQ(fromField, 2);
    EXPECT_EQ(fromItem, 1);
    EXPECT_EQ(fromText, 1);
}

TEST(DocumentRestoring, AStoredDocumentMissingAFieldsStylesheetGetsTheDefaultRules)
{
    Life life;
    OutlineItem* a = life.add(QStringLiteral("a"));
    Q_UNUSED(a);
    OutlineItem* top = life.doc->document().outline().topItem();
    // Setting a nil value takes the comment field's rules off the top item before saving, so the
    // file is written without them.
    top->setObjectNoValueChange(Value(), KeyStylesheet, FieldComment);
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    // Started after the save and before the reopening, so the lines counted below come from the
    // opening alone.
    LogLines log;
    auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    const Ref<Array> rules = reopened->document()
                                 .outline()
                                 .topItem()
                                 ->objectForKeyDirectly(KeyStylesheet, FieldComment)
                                 .toArray();
    ASSERT_TRUE(rules);
    EXPECT_GT(rules->count(), 0);
    // Exactly one line: the rules are added once for the field, not once for each item.
    EXPECT_EQ(log.lines.filter(QStringLiteral("*** add default style sheet to _field_comment")).size(), 1);
}

// What the item's compiled stylesheet gives one format of a field.
Value compiledValue(OutlineItem* item, const QString& field, const QString& format)
{
    // Goes from the item to its compiled rules, then to the field, the format and the rule's
    // value. A link missing anywhere on the way gives nil, so callers check for nil before
    // comparing.
    const StyledItem* styled = item->asStyledItem();
    const Ref<Dictionary> compiled = styled ? styled->stylesheetArrayCache() : nullptr;
    const Ref<Dictionary> formats = compiled ? compiled->dictionaryForKey(field) : nullptr;
    const Ref<Dictionary> rule = formats ? formats->dictionaryForKey(format) : nullptr;
    return rule ? rule->objectForKey(KeyValue) : Value();
}

// A document stored while the comments had no rules, so that its items' looks follow none there,
// gets their default rules on opening: every item shows them at once (the comment's background
// and font), not only once some rule of the top item changes; the looks of a field that kept its
// rules stay as they were stored.
TEST(DocumentRestoring, TheDefaultRulesGivenAtOpeningShowOnEveryItemAtOnce)
{
    Life life;
    life.add(QStringLiteral("a"));
    OutlineItem* b = life.add(QStringLiteral("b"));
    // Of the three items b alone gets a comment text, so the font check further down is made on
    // it.
    b->setObject(Value(AttributedString::create(QStringLiteral("a note"))), KeyValue, FieldComment);
    Outline& outline = life.doc->document().outline();
    outline.topItem()->setObjectNoValueChange(Value(), KeyStylesheet, FieldComment);
    // The rules and the stored backgrounds are both cleared; a background left on an item would
    // make the later comparison pass without the opening having done anything.
    for (OutlineItem* item : outline.items())
        item->setObjectNoValueChange(Value(), QStringLiteral("background-color"), FieldComment);
    // A run the text's rules do not give: opening leaves the stored looks of a field that had
    // rules alone.
    const Value red(Color::colorWithCalibratedRed(1, 0, 0, 1));
    // This text has a red run and no font attribute. If opening reapplied the rules to the text
    // field as well, the color could change or a font appear, and the last two checks on b would
    // show it.
    Ref<AttributedString> own = AttributedString::create(QStringLiteral("b"));
    own->addAttribute(ForegroundColorAttributeName, red, Range {0, 1});
    b->setObject(Value(own), KeyValue, FieldText);
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());

    auto reopened = life.reopen(path);
    ASSERT_TRUE(reopened);
    const std::vector<OutlineItem*> items = reopened->document().outline().items();
    // The top item and the two added ones, a and b.
    ASSERT_EQ(items.size(), 3u);
    for (OutlineItem* item : items) {
        const std::string name = textOf(item).toStdString();
        // The expected color is read from the item's own compiled rules, so the test holds
        // whatever the default color is. The nil check that follows keeps two missing values from
        // comparing as equal.
        const Value expected = compiledValue(item, FieldComment, QStringLiteral("background-color"));
        ASSERT_FALSE(expected.isNil()) << name;
        EXPECT_EQ(item->objectForKeyDirectly(QStringLiteral("background-color"), FieldComment), expected) << name;
        if (name != "b")
            continue;
        const auto note = item->objectForKeyDirectly(KeyValue, FieldComment).as<AttributedString>();
        ASSERT_TRUE(note);
        // The "font" format is itself a dictionary of text attributes, so the font is looked up in
        // it once more by attribute name.
        const Ref<Dictionary> font = compiledValue(item, FieldComment, QStringLiteral("font")).toDictionary();
        ASSERT_TRUE(font);
        EXPECT_EQ(note->attributeAtIndex(FontAttributeName, 0), font->objectForKey(FontAttributeName));
        const auto text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->attributeAtIndex(ForegroundColorAttributeName, 0), red);
        EXPECT_TRUE(text->attributeAtIndex(FontAttributeName, 0).isNil());
    }
}

TEST(DocumentLinkRefresh, RunsInSlicesOnTheMainThreadAndSurvivesAShrinkingOutline)
{
    Life life;
    std::vector<OutlineItem*> items;
    for (int i = 0; i < 9; ++i)
        items.push_back(life.add(QStringLiteral("item %1").arg(i)));
    auto* untouched = static_cast<OutlineViewItem*>(items[0]);
    untouched->updateLinksAndConnections(); // already refreshed: its flag is clear
    ASSERT_FALSE(untouched->needUpdatingLinks());
    // The job list is shared by the whole process, so the checks compare with this starting count
    // and not with zero.
    const int jobs = BackgroundJobs::shared().count();

    // The call returns with work still open: the remaining slices need turns of the event loop,
    // and until they are done the document reports that it is updating and one job is listed.
    life.doc->updateLinksAndConnections(2);
    EXPECT_TRUE(life.doc->isUpdatingLinks()) << "the first slice ran; the rest wait for the event loop";
    EXPECT_EQ(BackgroundJobs::shared().count(), jobs + 1);
    // An item leaves the outline between two slices.
    OutlineItem* removed = items[8];
    // The item is unlinked from its neighbors before the outline drops it. This happens while the
    // refresh is waiting, so the next slice finds fewer items than the first one saw.
    removed->unlinkItem();
    life.doc->document().outline().removeItem(removed, true, true);
    // Each turn lets waiting slices run on this thread. The limit of 20 turns makes a refresh that
    // never ends fail the check below instead of hanging the test.
    for (int turn = 0; turn < 20 && life.doc->isUpdatingLinks(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(life.doc->isUpdatingLinks());
    // The job must be taken off the list even though the outline shrank on the way.
    EXPECT_EQ(BackgroundJobs::shared().count(), jobs);
    // Items 1 to 7: item 0 was refreshed beforehand and item 8 was removed.
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE(static_cast<OutlineViewItem*>(items[size_t(i)])->needUpdatingLinks()) << i;
    EXPECT_TRUE(static_cast<OutlineViewItem*>(removed)->needUpdatingLinks())
        << "a removed item is not refreshed";
}

TEST(DocumentRestoring, AnImportedColumnThatExistsOnlyChangesWidthAndVisibility)
{
    Life life;
    auto document = freshDocument(life);
    Columns& columns = document->document().columns();
    // The column exists with its own width and title and is hidden, so each of the three can be
    // seen to change or stay after the import.
    columns.addColumnWithIdentifier(QStringLiteral("column_x"), 50, QStringLiteral("date"), true, false,
        QString(), QStringLiteral("_column_outline"), Value(QStringLiteral("Mine")));
    ASSERT_FALSE(columns.isColumnForIdentifierVisible(QStringLiteral("column_x")));
    Ref<Dictionary> imported = importOf({{501, "a"}, {502, "b"}});
    imported->setObject(Dictionary::create({{QStringLiteral("column_x"),
                            Dictionary::create({{QStringLiteral("width"), 91.6},
                                {QStringLiteral("title"), QStringLiteral("Theirs")}})}}),
        QStringLiteral("columns"));
    ASSERT_TRUE(document->restoreDocumentWithImportedDictionary(imported, false, nullptr));
    const Ref<Dictionary> column
        = document->document().columns().columnsDictionary()->dictionaryForKey(QStringLiteral("column_x"));
    ASSERT_TRUE(column);
    // Widths are rounded to whole numbers, so 91.6 becomes 92 in place of the former 50.
    EXPECT_DOUBLE_EQ(column->objectForKey(QStringLiteral("width")).toDouble(), 92.0);
    EXPECT_TRUE(document->document().columns().isColumnForIdentifierVisible(QStringLiteral("column_x")));
    // The user's title wins over the imported "Theirs"; as elsewhere, it may be stored with or
    // without attributes.
    const Value title = column->objectForKey(QStringLiteral("title"));
    EXPECT_EQ(title.as<AttributedString>() ? title.as<AttributedString>()->string() : title.toString(),
        QStringLiteral("Mine"));
}

TEST(DocumentRestoring, AnImportMissingItsPartsGivesADocumentWithItsRootOnly)
{
    Life life;
    // Three ways to be incomplete: no parts at all, an outline of the wrong type, and an outline
    // whose entries are a number and a dictionary without an ID. None of them names a usable item,
    // yet each restore succeeds with the root alone.
    for (const Ref<Dictionary>& imported : {Dictionary::create(),
             Dictionary::create({{QStringLiteral("outline"), Value(QStringLiteral("not an array"))}}),
             Dictionary::create({{QStringLiteral("items"), Dictionary::create()},
                 {QStringLiteral("outline"), Array::create({Value(7), Dictionary::create()})}})}) {
        auto document = freshDocument(life);
        ASSERT_TRUE(document->restoreDocumentWithImportedDictionary(imported, true, nullptr));
        ASSERT_TRUE(document->document().outline().topItem());
        EXPECT_EQ(anyTextOf(document->document().outline().topItem()), QStringLiteral("Root"));
        EXPECT_TRUE(Life::textsBelowTop(*document).isEmpty());
    }
    // A null import differs from an empty one: it is refused with false.
    EXPECT_FALSE(freshDocument(life)->restoreDocumentWithImportedDictionary(nullptr, true, nullptr));
}

TEST(DocumentRestoring, PicturesAreConvertedForDocumentsUpToFormatVersionOnePointThirteen)
{
    struct Case {
        Value version;
        bool converted;
    };
    // The limit itself, 1.13, is still converted and 2.0 is not. A document without a version
    // counts as old and is converted.
    for (const Case& c : {Case {Value(1.13), true}, Case {Value(2.0), false}, Case {Value(), true}}) {
        Life life;
        life.add(QStringLiteral("a"));
        life.questions.savePath = life.path(QStringLiteral("doc.ziv2"));
        ASSERT_TRUE(life.doc->saveDocument());
        // The nil case removes the key, so that the document truly has no version. The version is
        // changed after the save, and the processing is then called directly, without reopening
        // the file.
        if (c.version.isNil())
            life.doc->document().attributes()->removeObjectForKey(QStringLiteral("document.format_version"));
        else
            life.doc->document().setAttribute(c.version, QStringLiteral("document.format_version"));
        LogLines log;
        life.doc->preProcessObsoletedData();
        // The document holds no pictures of its own; the log line shows whether the conversion
        // step was entered.
        EXPECT_EQ(log.contains(QStringLiteral("Converting PICT images to PNG")), c.converted)
            << c.version.toDouble();
    }
}

// The refresh after opening asks the items side by side and refreshes only those it could change:
// every item comes out as the refresh of each item in turn leaves it.
TEST(DocumentLinkRefresh, AskingTheItemsFirstLeavesThemAsRefreshingEach)
{
    // The route is a process-wide switch, so its destructor sets it back to true even when a
    // failed ASSERT leaves the test early.
    struct RouteRestored {
        ~RouteRestored() { links_refresh::quickRoute.set(true); }
    } restored;
    // Indexed by the bool of the loop: outcome[1] is the quick route and outcome[0] the refresh of
    // each item in turn.
    std::vector<Value> outcome[2];
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "asked first" : "each in turn");
        links_refresh::quickRoute.set(quick);
        Life life;
        Document& document = life.doc->document();
        Outline& outline = document.outline();
        std::vector<OutlineItem*> items;
        // Made flat of stored fields, as opening makes them; stored selections, which the refresh
        // drops, on a few items among plain ones.
        for (int i = 0; i < 40; ++i) {
            std::vector<ArchiveFieldEntry> entries {{FieldItem, KeyUniqueId, Value::unsignedInteger(7000 + i)},
                {FieldText, KeyValue, Value(AttributedString::create(QStringLiteral("item %1").arg(i)))}};
            // True for i = 3, 10, 17, 24, 31 and 38, so six of the forty items have something for
            // the refresh to drop.
            if (i % 7 == 3)
                entries.push_back({FieldText, KeySelectedRanges, Value(Array::create({Value::range({0, 2})}))});
            const Ref<OutlineItem> item = document.itemFromStoredEntries(entries);
            ASSERT_TRUE(item && item->keepsFieldsFlat());
            // Each item goes below the last child, or becomes the first child when there is none,
            // so both passes build the same order and their results can be compared by position.
            if (OutlineItem* last = outline.topItem()->bottomChild())
                last->insertLowerItem(item.get());
            else
                outline.topItem()->insertChildItem(item.get());
            outline.addItem(item.get(), false, true);
            items.push_back(item.get());
        }
        outline.reconstructSerializedItemsIDs();
        // Cleared after the building and before the refresh, so the count taken at the end covers
        // what the refresh itself changed.
        outline.clearModifiedItemsList();
        life.doc->doUpdateLinksAndConnections();
        for (OutlineItem* item : items) {
            EXPECT_FALSE(static_cast<OutlineViewItem*>(item)->needUpdatingLinks());
            // The texts' fields (the ids differ from one document to the other).
            outcome[quick].push_back(Value(item->itemRawDictionary()->dictionaryForKey(FieldText)).deepCopy());
        }
        // The last entry is the number of modified items, so the routes must also agree on how
        // many items they mark as changed, not just on the resulting fields.
        outcome[quick].push_back(Value(qint64(life.doc->document().outline().modifiedItems()->count())));
        // Item 3 is the first one given a stored selection; its absence shows that the refresh
        // really did its work on both routes, and that the outcomes are not equal merely because
        // nothing happened.
        EXPECT_TRUE(items[3]->objectForKeyDirectly(KeySelectedRanges, FieldText).isNil());
    }
    EXPECT_EQ(outcome[0], outcome[1]);
}
