// The item dictionary and the reports of its three setters.
#include "model_test_support.h"

#include "model/CloneItem.h"
#include "model/Item.h"
#include "platform/values/Archiver.h"

#include <functional>

using namespace ziv;
using namespace ziv::test;

namespace {

// Both callbacks append to the same list, so a test sees not only which reports came but in which
// order. The item passed in is ignored, since the tests using it watch one item at a time.
class RecordingObserver : public ItemObserver {
public:
    void addValueChangedItem(Item*) override { calls.append(QStringLiteral("value")); }
    void addModifiedItem(Item*) override { calls.append(QStringLiteral("modified")); }
    QStringList calls;
};

// Chooses which of the item's three setters a case calls; the switch in the test below maps the
// names to the calls.
enum class Setter { Notifying, Directly, NoValueChange };

// One call to a setter and the reports it must cause, in order. An empty expected list means that
// the call must stay silent.
struct SetterCase {
    const char* name;
    Setter setter;
    QString field;
    QString key;
    bool storeFirst; // an equal value is stored before the call
    Value value;
    QStringList expected;
};

} // namespace

// Runs the table on both storage forms of an item, since the reports must not depend on whether
// the fields are kept flat or in a dictionary.
TEST(ItemFields, SettersReportValueThenModification)
{
    const QStringList both {"value", "modified"};
    const QStringList modified {"modified"};
    // In the item field, the five listed flags (check, bookmark, invisible, lock, page break)
    // count as value changes, while another key such as "expand" is only a modification. Elsewhere
    // KeyValue counts, except in the item and label fields. Storing an equal value still reports
    // both. Removing reports nothing if the field is missing, but a modification if the field
    // exists and only the key is missing. The NoValueChange setter drops the first report and
    // keeps the second.
    const SetterCase cases[] = {
        {"check on item field", Setter::Notifying, FieldItem, KeyCheck, false, Value(true), both},
        {"bookmark", Setter::Notifying, FieldItem, KeyBookmark, false, Value(true), both},
        {"invisible", Setter::Notifying, FieldItem, KeyInvisible, false, Value(true), both},
        {"lock", Setter::Notifying, FieldItem, KeyLock, false, Value(true), both},
        {"page break", Setter::Notifying, FieldItem, KeyPageBreak, false, Value(true), both},
        {"other item key", Setter::Notifying, FieldItem, QStringLiteral("expand"), false, Value(true),
            modified},
        {"value of item field", Setter::Notifying, FieldItem, KeyValue, false, Value("x"), modified},
        {"label value", Setter::Notifying, FieldLabel, KeyValue, false, Value("1."), modified},
        {"text value", Setter::Notifying, FieldText, KeyValue, false, Value("a"), both},
        {"column value", Setter::Notifying, QStringLiteral("column_x"), KeyValue, false, Value(3), both},
        {"text stylesheet", Setter::Notifying, FieldText, KeyStylesheet, false, Value("r"), modified},
        {"equal value again", Setter::Notifying, FieldText, KeyValue, true, Value("a"), both},
        {"directly, text value", Setter::Directly, FieldText, KeyValue, false, Value("a"), both},
        {"directly, check", Setter::Directly, FieldItem, KeyCheck, false, Value(false), both},
        {"no value change, text value", Setter::NoValueChange, FieldText, KeyValue, false, Value("a"),
            modified},
        {"no value change, check", Setter::NoValueChange, FieldItem, KeyCheck, false, Value(true), modified},
        {"remove existing value", Setter::Notifying, FieldText, KeyValue, true, Value(), both},
        {"remove from missing field", Setter::Notifying, FieldComment, KeyValue, false, Value(), {}},
        {"remove missing key of a field", Setter::Notifying, FieldItem, KeyCheck, false, Value(), modified},
    };
    for (const SetterCase& c : cases)
        for (const bool flat : {true, false}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(flat ? "flat fields" : "item dictionary");
            Ref<OutlineItem> item = newItem();
            if (!flat)
                item->itemRawDictionary(); // asking for it keeps the fields in it from then on
            // Done before the observer is attached, so this store leaves no trace in the recorded
            // calls. For the removal case the value is nil, and storing nil would leave nothing to
            // remove, so "a" is stored in its place.
            if (c.storeFirst)
                item->setObjectDirectly(c.value.isNil() ? Value("a") : c.value, c.key, c.field);
            RecordingObserver observer;
            item->setObserver(&observer);
            // The two reports have separate actions, and both must be set for the full list to be
            // recorded; a later test shows that an observer without actions hears nothing.
            item->setAction(&ItemObserver::addValueChangedItem);
            item->setActionForModification(&ItemObserver::addModifiedItem);
            switch (c.setter) {
            case Setter::Notifying:
                item->setObject(c.value, c.key, c.field);
                break;
            case Setter::Directly:
                item->setObjectDirectly(c.value, c.key, c.field);
                break;
            case Setter::NoValueChange:
                item->setObjectNoValueChange(c.value, c.key, c.field);
                break;
            }
            EXPECT_EQ(observer.calls, c.expected);
        }
}

namespace {

// Gives the bytes written for the item dictionary alone, so that two items can be compared by
// their archived form whatever way they store their fields.
QByteArray archivedItemDictionaryOf(const Item& item)
{
    ArchiveWriter writer;
    item.encodeItemDictionary(writer);
    return writer.takeData();
}

} // namespace

// An item read from a package keeps its fields in a flat run; every reader and writer answers
// as for the dictionary it stands for, the archive is the same bytes, and asking for the
// dictionary gives it back for good.
TEST(ItemFields, FlatFieldsAnswerAsTheirDictionary)
{
    // Made once, outside the lambda, so the stylesheet entries of both items refer to the same
    // object. The field dictionaries around it are made anew on every call.
    const Ref<Dictionary> shared = Dictionary::create({{"k", 1}});
    // Returns a fresh dictionary at each call. The two items must not share their field
    // dictionaries, or an edit to one could show in the other and hide a difference.
    auto stored = [&] {
        return Dictionary::create(
            {{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(7)}, {KeyParentID, 3}})},
                {FieldText, Dictionary::create({{KeyValue, Value("text")}, {KeyStylesheet, Value(shared)}})},
                {ColumnLevel, Dictionary::create({{KeyValue, 2}})}});
    };
    Ref<OutlineItem> flat = makeRef<OutlineItem>();
    // The temporary is held by nobody else, which lets the item take it apart into flat fields.
    // The end of this test shows that a field dictionary with a second holder prevents that.
    flat->configureWithOwnDictionary(stored());
    Ref<OutlineItem> kept = makeRef<OutlineItem>();
    const Ref<Dictionary> keptDictionary = stored();
    kept->configureWithDictionary(keptDictionary);

    // Compares the two items through their readers, including a field and a column that neither
    // has. It may ask only the kept item for its raw dictionary: the same call on the flat one
    // would end its flat form, and the later steps would then compare two dictionaries. That is
    // why the flat item is asked for a copy.
    auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(flat->namesOfAllFields(), kept->namesOfAllFields());
        for (const QString& field :
            {FieldItem, FieldText, ColumnLevel, FieldComment, QStringLiteral("column_x")}) {
            EXPECT_EQ(flat->hasField(field), kept->hasField(field)) << field.toStdString();
            for (const QString& key : {KeyValue, KeyUniqueId, KeyParentID, KeyStylesheet, KeyCheck})
                EXPECT_EQ(flat->objectForKey(key, field), kept->objectForKey(key, field))
                    << field.toStdString();
        }
        // Byte equality is stricter than equal values: the order of the entries and the kinds of
        // the numbers have to match as well.
        EXPECT_EQ(archivedItemDictionaryOf(*flat), archivedItemDictionaryOf(*kept));
        EXPECT_EQ(Value(flat->copyOfItemDictionary()), Value(kept->itemRawDictionary()));
        EXPECT_EQ(flat->uniqueIdValue(), kept->uniqueIdValue());
    };
    same("as read");
    // The edits build on one another. The level column holds a single entry, so removing it makes
    // the field go away, and the next edit has to create the field again. The last one changes the
    // id, which the item also answers through uniqueIdValue.
    const std::vector<std::function<void(Item&)>> edits {
        [](Item& item) { item.setBool(true, KeyCheck, FieldItem); }, // a key added to a field seen before
        [](Item& item) { item.setObject(Value("note"), KeyValue, FieldComment); }, // a new field
        [](Item& item) { item.setObject(Value(), KeyValue, ColumnLevel); }, // a field emptied
        [](Item& item) { item.setObject(Value("again"), KeyValue, ColumnLevel); },
        [](Item& item) { item.setObject(Value::unsignedInteger(9), KeyUniqueId, FieldItem); },
    };
    for (const auto& edit : edits) {
        edit(*flat);
        edit(*kept);
        same("after an edit");
    }
    // From this call on the item is no longer flat. The dictionary handed out is the item's own
    // storage: a second request returns the same object, and a change made directly in it shows
    // through objectForKey.
    const Ref<Dictionary> given = flat->itemRawDictionary();
    EXPECT_EQ(Value(given), Value(kept->itemRawDictionary()));
    EXPECT_EQ(flat->itemRawDictionary().get(), given.get());
    given->dictionaryForKey(FieldText)->setObject(Value("changed in place"), KeyValue);
    EXPECT_EQ(flat->objectForKey(KeyValue, FieldText), Value("changed in place"));

    // A field dictionary held elsewhere too, or an empty one, keeps the dictionary as read.
    for (const bool heldElsewhere : {true, false}) {
        // Two dictionaries that must not be flattened. In one round the text field gets a second
        // holder, which could no longer see the item's changes; in the other an empty comment
        // field is added, which has no entries to stand for it in a flat run.
        Ref<Dictionary> read = stored();
        if (!heldElsewhere)
            read->setObject(Dictionary::create(), FieldComment);
        const Ref<Dictionary> other = heldElsewhere ? read->dictionaryForKey(FieldText) : nullptr;
        // A raw pointer, so that remembering the address does not add a holder of its own. Getting
        // the same address back below proves that the dictionary was kept as read.
        const Dictionary* given = read.get();
        Ref<OutlineItem> item = makeRef<OutlineItem>();
        item->configureWithOwnDictionary(std::move(read));
        EXPECT_EQ(item->itemRawDictionary().get(), given);
    }
}

// Fields and keys of any text stay flat: user columns, keys no constant names, texts equal to
// the constants but made anew, the empty name; each answers, archives and changes as the same
// entries kept in a dictionary do.
TEST(ItemFields, FlatFieldsOfAnyNameAnswerAsTheirDictionary)
{
    // Put together at run time, so the text matches no constant and a lookup that relied on known
    // names would miss it.
    const QString userColumn = QStringLiteral("column_") + QString::number(987654);
    const QString ownKey = QStringLiteral("a key no ") + QStringLiteral("constant names");
    // This constructor copies the characters, so the string equals KeyValue but has its own
    // storage. A lookup that compared only addresses would fail to find the entry.
    const QString valueAnew = QString(KeyValue.data(), KeyValue.size());
    const QString textAnew = QString(FieldText.data(), FieldText.size());
    auto stored = [&] {
        return Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(11)}})},
            {userColumn, Dictionary::create({{valueAnew, Value("user")}, {ownKey, 4}})},
            {textAnew, Dictionary::create({{valueAnew, Value("text")}, {QStringLiteral(""), 1}})},
            {QStringLiteral(""), Dictionary::create({{ownKey, Value("empty field")}})}});
    };
    Ref<Dictionary> read = stored();
    // Only the address is kept, for the check at the end of the test; the reference itself moves
    // into the item, which is then the sole holder.
    const Dictionary* given = read.get();
    Ref<OutlineItem> flat = makeRef<OutlineItem>();
    flat->configureWithOwnDictionary(std::move(read));
    Ref<OutlineItem> kept = makeRef<OutlineItem>();
    kept->configureWithDictionary(stored());

    // Crossing the two lists asks for pairs that exist and for many that do not, such as the id in
    // the user column or anything in the comment field, where both items must answer alike.
    const QString fields[] = {FieldItem, userColumn, FieldText, QStringLiteral(""), FieldComment};
    const QString keys[] = {KeyValue, ownKey, KeyUniqueId, QStringLiteral(""), KeyCheck};
    auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(flat->namesOfAllFields(), kept->namesOfAllFields());
        for (const QString& field : fields) {
            EXPECT_EQ(flat->hasField(field), kept->hasField(field)) << field.toStdString();
            for (const QString& key : keys)
                EXPECT_EQ(flat->objectForKey(key, field), kept->objectForKey(key, field))
                    << field.toStdString() << " / " << key.toStdString();
        }
        // Writes each visited entry as one line of field, key and value. The visitor returns true
        // throughout, and the walk is expected to return true in turn.
        QStringList visitedFlat, visitedKept;
        auto visit = [](QStringList& into) {
            return [&into](const QString& field, const QString& key, const Value& value) {
                into.append(field + u'|' + key + u'|' + value.description());
                return true;
            };
        };
        EXPECT_TRUE(flat->forEachFieldEntry(visit(visitedFlat)));
        EXPECT_TRUE(kept->forEachFieldEntry(visit(visitedKept)));
        // Entries added later may stand apart from the others of their field in the flat form.
        visitedFlat.sort();
        visitedKept.sort();
        EXPECT_EQ(visitedFlat, visitedKept);
        EXPECT_EQ(archivedItemDictionaryOf(*flat), archivedItemDictionaryOf(*kept));
        EXPECT_EQ(Value(flat->copyOfItemDictionary()), Value(kept->itemRawDictionary()));
    };
    same("as read");
    // After these edits the user column has lost its value but keeps two own keys, ownKey with 5
    // and the added one, so it must remain. The field with the empty name had a single entry and
    // must vanish, while column_42 appears as a new field.
    const std::vector<std::function<void(Item&)>> edits {
        [&](Item& item) { item.setObject(Value(5), ownKey, userColumn); }, // replaced
        [&](Item& item) { item.setObject(Value("new"), QStringLiteral("another own key"), userColumn); },
        [&](Item& item) { item.setObject(Value("x"), ownKey, QStringLiteral("column_") + QString::number(42)); },
        [&](Item& item) { item.setObject(Value(), ownKey, QStringLiteral("")); }, // a field emptied
        [&](Item& item) { item.setObject(Value(), valueAnew, userColumn); },
    };
    for (const auto& edit : edits) {
        edit(*flat);
        edit(*kept);
        same("after an edit");
    }
    // It was flat all along: asking for the dictionary makes a new one, not the one read.
    EXPECT_NE(flat->itemRawDictionary().get(), given);
    EXPECT_EQ(Value(flat->itemRawDictionary()), Value(kept->itemRawDictionary()));
}

// An observer alone is not enough to be told of changes. The missing actions must not hinder the
// store itself, so the value is read back at the end.
TEST(ItemFields, NothingIsReportedWithoutObserverOrActions)
{
    Ref<OutlineItem> item = newItem();
    RecordingObserver observer;
    item->setObserver(&observer); // actions not set
    item->setObject(Value("a"), KeyValue, FieldText);
    EXPECT_TRUE(observer.calls.isEmpty());
    EXPECT_EQ(item->objectForKey(KeyValue, FieldText), Value("a"));
}

// A field lives as long as it has an entry: with two keys stored, removing the first leaves it in
// place and removing the second takes it away.
TEST(ItemFields, EmptiedFieldDisappearsAndNilArgumentsAreIgnored)
{
    Ref<OutlineItem> item = newItem();
    item->setObject(Value("a"), KeyValue, FieldComment);
    item->setBool(true, QStringLiteral("show"), FieldComment);
    EXPECT_TRUE(item->namesOfAllFields().contains(FieldComment));
    item->setObject(Value(), KeyValue, FieldComment);
    EXPECT_TRUE(item->namesOfAllFields().contains(FieldComment));
    item->setObject(Value(), QStringLiteral("show"), FieldComment);
    EXPECT_FALSE(item->namesOfAllFields().contains(FieldComment));

    // A null key or field name makes the setter do nothing; in particular it must not leave an
    // empty text field behind. Reading with a null key gives nil, and a flag that was never stored
    // reads as false.
    item->setObject(Value("x"), QString(), FieldText);
    item->setObject(Value("x"), KeyValue, QString());
    item->setBool(true, QString(), FieldText);
    EXPECT_FALSE(item->namesOfAllFields().contains(FieldText));
    EXPECT_TRUE(item->objectForKey(QString(), FieldText).isNil());
    EXPECT_FALSE(item->boolForKey(KeyCheck, FieldItem));
}

// Damage in one field must not stop the item from working: reading answers nil and logs, writing
// logs and puts a proper field dictionary in place of the bad value.
TEST(ItemFields, CorruptFieldIsLoggedOnReadAndReplacedOnWrite)
{
    LogCatcher log;
    Ref<OutlineItem> item = newItem();
    // Goes past the setters and changes the item's own dictionary, which is how a value that is no
    // dictionary can get into a field here.
    item->itemRawDictionary()->setObject(Value("not a dictionary"), FieldText);
    EXPECT_TRUE(item->objectForKey(KeyValue, FieldText).isNil());
    EXPECT_TRUE(log.contains(QStringLiteral("*** get: field dictionary is ")));
    EXPECT_TRUE(log.contains(QStringLiteral("[value : _field_text]")));
    item->setObject(Value("a"), KeyValue, FieldText);
    EXPECT_TRUE(log.contains(QStringLiteral("*** set: field dictionary is ")));
    EXPECT_EQ(item->objectForKey(KeyValue, FieldText), Value("a"));
}

TEST(ItemFields, ConfigureKeepsAGivenIdAndStampsAMissingOne)
{
    Ref<OutlineItem> kept = newItemWithId(42);
    EXPECT_EQ(kept->uniqueIdValue(), 42u);

    // Made without the helper, so it has no id until it is configured. The dictionary given below
    // has no item field at all, which makes configuring create both the field and the id.
    Ref<OutlineItem> stamped = makeRef<OutlineItem>();
    RecordingObserver observer;
    stamped->setObserver(&observer);
    stamped->setAction(&ItemObserver::addValueChangedItem);
    stamped->setActionForModification(&ItemObserver::addModifiedItem);
    Ref<Dictionary> fields = Dictionary::create({{FieldText, Dictionary::create({{KeyValue, Value("t")}})}});
    stamped->configureWithDictionary(fields);
    EXPECT_NE(stamped->uniqueIdValue(), 0u);
    EXPECT_EQ(stamped->uniqueId().numberKind(), NumberKind::UInt64);
    // The stamped id is a change worth saving but not a change of value, so a single modification
    // is reported. An item that came with an id keeps it, as the 42 above shows.
    EXPECT_EQ(observer.calls, QStringList {"modified"});
    // Field dictionaries are taken over, not copied.
    EXPECT_EQ(stamped->itemRawDictionary()->objectForKey(FieldText).toObjectPointer(),
        fields->objectForKey(FieldText).toObjectPointer());
}

// Opening hands each item the dictionary just read instead of a copy of its entries; anything
// else configures a copy, so that the given dictionary (a copy node, an undo record) stays as it was.
TEST(ItemFields, ConfigureCopiesTheEntriesUnlessGivenTheDictionaryToOwn)
{
    // The flag doubles as the expected result: when the item owns the dictionary, it returns that
    // very object and writes into it; otherwise neither is so.
    for (bool own : {false, true}) {
        SCOPED_TRACE(own);
        Ref<Dictionary> given = Dictionary::create({{FieldItem,
            Dictionary::create(
                {{KeyUniqueId, Value::unsignedInteger(7)}, {QStringLiteral("clone"), true}})}});
        Ref<CloneItem> item = makeRef<CloneItem>();
        if (own)
            item->configureWithOwnDictionary(given);
        else
            item->configureWithDictionary(given);
        EXPECT_EQ(item->itemRawDictionary() == given, own);
        EXPECT_EQ(item->uniqueIdValue(), 7u);
        EXPECT_TRUE(item->isCloned());
        // Adds a field that was not there, which changes the outer dictionary. That is the level
        // at which the copy is made, so the given one gains the field only if the item owns it.
        item->setObject(Value("new"), KeyValue, FieldText);
        EXPECT_EQ(given->containsKey(FieldText), own);
    }
}

// The unique id is read from a copy kept in the item: every way of storing or configuring it
// shows at once, with the kind of number it was stored as.
TEST(ItemFields, UniqueIdFollowsEveryStoreAndConfiguration)
{
    Ref<OutlineItem> item = makeRef<OutlineItem>();
    EXPECT_TRUE(item->uniqueId().isNil());
    struct Step {
        const char* name;
        std::function<void()> change;
        Value expected;
    };
    // The ids cover signed, unsigned, narrow and 64-bit numbers, a text and nil, because the copy
    // has to return the stored kind as well as the number. A copy that widened 65535 from UInt16
    // to UInt64 would hold the same number and still fail.
    const Step steps[] = {
        {"set", [&] { item->setObject(Value::unsignedInteger(11), KeyUniqueId, FieldItem); },
            Value::unsignedInteger(11)},
        {"directly",
            [&] { item->setObjectDirectly(Value::integer(-3, NumberKind::Int64), KeyUniqueId, FieldItem); },
            Value::integer(-3, NumberKind::Int64)},
        {"no value change",
            [&] {
                item->setObjectNoValueChange(
                    Value::unsignedInteger(12, NumberKind::UInt32), KeyUniqueId, FieldItem);
            },
            Value::unsignedInteger(12, NumberKind::UInt32)},
        {"narrow negative",
            [&] { item->setObject(Value::integer(-2, NumberKind::Int8), KeyUniqueId, FieldItem); },
            Value::integer(-2, NumberKind::Int8)},
        {"narrow unsigned",
            [&] { item->setObject(Value::unsignedInteger(65535, NumberKind::UInt16), KeyUniqueId, FieldItem); },
            Value::unsignedInteger(65535, NumberKind::UInt16)},
        {"largest unsigned",
            [&] { item->setObject(Value::unsignedInteger(~std::uint64_t(0)), KeyUniqueId, FieldItem); },
            Value::unsignedInteger(~std::uint64_t(0))},
        {"text id", [&] { item->setObject(Value("13"), KeyUniqueId, FieldItem); }, Value("13")},
        {"removed", [&] { item->setObject(Value(), KeyUniqueId, FieldItem); }, Value()},
        {"configured",
            [&] {
                item->configureWithDictionary(Dictionary::create(
                    {{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(14)}})}}));
            },
            Value::unsignedInteger(14)},
        {"field replaced",
            [&] {
                // The corrupt value is put in behind the item's back. The setter then replaces the
                // field with a new dictionary holding only the check flag, so the id stored before
                // is gone and the kept copy must be cleared with it.
                item->itemRawDictionary()->setObject(Value("corrupt"), FieldItem);
                item->setObject(Value(true), KeyCheck, FieldItem);
            },
            Value()},
        {"own dictionary",
            [&] {
                // Passed as a temporary with a single holder and no empty field, so the item keeps
                // its fields flat, which the following steps rely on.
                item->configureWithOwnDictionary(Dictionary::create(
                    {{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(15)}})}}));
            },
            Value::unsignedInteger(15)},
        // The fields kept flat from here on: storing any other key leaves the id as it was.
        {"other item keys, flat",
            [&] {
                item->setObject(Value::unsignedInteger(99), KeyUpperID, FieldItem);
                item->setObject(Value::unsignedInteger(98), KeyParentID, FieldItem);
                item->setObject(Value(true), KeyCheck, FieldItem);
            },
            Value::unsignedInteger(15)},
        {"set, flat", [&] { item->setObject(Value::unsignedInteger(16), KeyUniqueId, FieldItem); },
            Value::unsignedInteger(16)},
        {"removed, flat", [&] { item->setObject(Value(), KeyUniqueId, FieldItem); }, Value()},
        {"set again, flat",
            [&] {
                // The id is added after other keys are already in the field, and then one of
                // those, stored as 99 some steps before, is removed. The id must survive that
                // removal.
                item->setObject(Value::unsignedInteger(17, NumberKind::UInt32), KeyUniqueId, FieldItem);
                item->setObject(Value(), KeyUpperID, FieldItem);
            },
            Value::unsignedInteger(17, NumberKind::UInt32)},
    };
    for (const Step& step : steps) {
        step.change();
        const Value id = item->uniqueId();
        // Type and kind are compared apart from the value, so that a mismatch in either is
        // reported on its own.
        EXPECT_EQ(id.type(), step.expected.type()) << step.name;
        EXPECT_EQ(id.numberKind(), step.expected.numberKind()) << step.name;
        EXPECT_TRUE(id.isIdenticalTo(step.expected) || id == step.expected) << step.name;
        // The plain number is held against the expected value's own toUInt64, so negative and text
        // ids follow the same conversion here as in Value.
        EXPECT_EQ(item->uniqueIdValue(), step.expected.toUInt64()) << step.name;
        // Compares the kept copy with what the item field really holds, which would reveal a copy
        // that matches the expected value while the stored entry does not.
        EXPECT_TRUE(id.isIdenticalTo(item->objectForKeyDirectly(KeyUniqueId, FieldItem))
            || id == item->objectForKeyDirectly(KeyUniqueId, FieldItem))
            << step.name;
    }
}
