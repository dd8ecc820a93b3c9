// Our own pasteboard types read strictly: well-formed data decodes, and damaged, foreign or
// hostile data of each type is "nothing to paste" for the commands that read it.
#include "styling_fixture.h"

#include "model/Columns.h"
#include "platform/values/Archiver.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace ziv::test {

namespace {

// Keys and values are stored one pair at a time. setObject takes the value first and then the key,
// the reverse of the order in each pair.
Ref<Dictionary> dict(std::initializer_list<std::pair<QString, Value>> entries)
{
    Ref<Dictionary> result = Dictionary::create();
    for (const auto& [key, value] : entries)
        result->setObject(value, key);
    return result;
}

Ref<Array> array(std::initializer_list<Value> values)
{
    Ref<Array> result = Array::create();
    for (const Value& value : values)
        result->addObject(value);
    return result;
}

// Good and hostile cases go through the same archiver, so they differ in their content and not in
// how they were encoded.
QByteArray archive(const Value& root)
{
    return archivedDataWithRootObject(root);
}

// The levels span 0 to 999, both ends of the range the stylesheet decoder must accept; the hostile
// cases step outside it with -1 and 5000. Each call builds a new dictionary, so a test may alter
// its copy.
Ref<Dictionary> goodRule()
{
    return dict({{"format", QStringLiteral("background-color")}, {"level from", 0}, {"level to", 999},
        {"value", Color::blackColor()}});
}

// Both parameters are plain Values so that a test can put the wrong kind in either place. The
// title is the text "42" by default; the number 42 in its place must be refused.
Value stylesheetData(const Value& set, const Value& title = QStringLiteral("42"))
{
    return dict({{"stylesheet document", dict({{"stylesheet", set}, {"title", title}})}});
}

// The entry's key and its "field" value have to agree: "_field_text" holding "_field_item" is one
// of the refused cases. Passing a bad rule leaves the rest of the set well formed, so a refusal
// points to the rule.
Ref<Dictionary> goodSet(const Value& rule = goodRule())
{
    return dict({{"_field_text", dict({{"field", QStringLiteral("_field_text")}, {"name", QStringLiteral("text")},
                                         {"type", QStringLiteral("text")}, {"stylesheet", array({rule})}})}});
}

// A new dictionary comes back from every call. The hostile column cases overwrite keys in the
// result, and a shared one would carry one case's damage into the next.
Ref<Dictionary> goodColumn()
{
    return dict({{"identifier", QStringLiteral("column_7")}, {"title", AttributedString::create(QStringLiteral("T"))},
        {"cell", QStringLiteral("text")}, {"width", 60.0}, {"editable", true}, {"visible", true}});
}

Value columnsData(const Value& column, const Value& cells = Value(), const Value& extra = Value())
{
    Ref<Dictionary> record = dict({{"column", column}});
    // Only nil leaves the key out. An empty dictionary is not nil, so dict({}) does land under
    // "cell data" and serves as a value of the wrong kind, where an array is expected.
    if (!cells.isNil())
        record->setObject(cells, QStringLiteral("cell data"));
    // No well-formed record has the key "extra", so any value given here makes the record one that
    // must be refused, whatever its kind.
    if (!extra.isNil())
        record->setObject(extra, QStringLiteral("extra"));
    return array({record});
}

// The field is the identifier that goodColumn carries, so cell and column belong together. The id
// and object are left open for wrong kinds, such as a text id or a number as object.
Ref<Dictionary> cell(const Value& id, const Value& object)
{
    return dict({{"ID", id}, {"field", QStringLiteral("column_7")}, {"object", object}});
}

// Each pass wraps the value so far in one more array: depth 2 gives an array in an array around
// "bottom", and depth 0 gives the bare text.
Value deeplyNested(int depth)
{
    Value value = QStringLiteral("bottom");
    for (int i = 0; i < depth; ++i)
        value = array({value});
    return value;
}

// Bytes that are no archive of anything, for every type alike.
std::vector<std::pair<std::string, QByteArray>> garbage()
{
    // This has the shape the item pointer decoder accepts, so the cases cut or altered from it are
    // refused for the damage and not for their content.
    const QByteArray good = archive(array({dict({{"ID", Value::unsignedInteger(5)}})}));
    // The last two are sound archives with a root that no type uses. "magic only" counts 8 bytes
    // for seven letters, which takes in the literal's closing zero byte.
    return {
        {"empty", QByteArray()},
        {"text", QByteArray("not an archive at all")},
        {"magic only", QByteArray("ZIVARCH", 8)},
        {"truncated", good.left(good.size() - 3)},
        {"damaged magic", [good] {
             // The change is made to a copy, since the other cases still need the intact bytes.
             // XOR with a nonzero number is sure to alter the byte, whatever it held.
             QByteArray bytes = good;
             bytes[2] = char(bytes[2] ^ 0x5a);
             return bytes;
         }()},
        {"future version", [good] {
             QByteArray bytes = good;
             // Index 9 lies past the eight bytes used for "magic only", so those stay as they were
             // and the refusal has to come from what follows them.
             bytes[9] = char(0x7f);
             return bytes;
         }()},
        {"string root", archive(QStringLiteral("hello"))},
        {"number root", archive(7)},
    };
}

} // namespace

TEST(PasteboardDecoders, WellFormedDataOfEachTypeDecodes)
{
    EXPECT_TRUE(decodeStylesheetPasteboardData(archive(stylesheetData(goodSet()))));
    // A document with a title and no "stylesheet" key still decodes, so the rules are optional.
    EXPECT_TRUE(decodeStylesheetPasteboardData(archive(dict({{"stylesheet document", dict({{"title", QStringLiteral("1")}})}}))));
    EXPECT_TRUE(decodeColumnsPasteboardData(archive(columnsData(goodColumn(),
        array({cell(Value::unsignedInteger(9), dict({{"value", QStringLiteral("x")}, {"stylesheet", array({goodRule()})}}))})))));
    Ref<Array> pointers = decodeItemIdentifierPasteboardData(archive(array({dict({{"ID", Value::unsignedInteger(5)}}),
        dict({{"ID", Value::unsignedInteger(6)}, {"field", QStringLiteral("_field_text")}, {"text ID", 3}})})));
    // ASSERT ends the test here on a null result, before the next line would dereference it.
    ASSERT_TRUE(pointers);
    // The first pointer has just an "ID" and the second adds a field and a text ID. Both forms
    // must be kept.
    EXPECT_EQ(pointers->count(), 2);
}

// The seed corpus of the pasteboard fuzz target: one well-formed archive of each type, each of
// which must decode. ZIV_WRITE_PASTEBOARD_SEEDS writes them anew (after a change of a format).
TEST(PasteboardDecoders, TheFuzzSeedsAreWellFormedDataOfEachType)
{
    const QString corpus = QStringLiteral(ZIV_SOURCE_DIR "/fuzz/corpus/pasteboard");
    const std::vector<std::pair<QString, QByteArray>> seeds {
        {QStringLiteral("stylesheet"), archive(stylesheetData(goodSet()))},
        {QStringLiteral("columns"),
            archive(columnsData(goodColumn(),
                array({cell(Value::unsignedInteger(9), dict({{"value", QStringLiteral("x")}, {"stylesheet", array({goodRule()})}}))})))},
        {QStringLiteral("pointers"),
            archive(array({dict({{"ID", Value::unsignedInteger(5)}}),
                dict({{"ID", Value::unsignedInteger(6)}, {"field", QStringLiteral("_field_text")}, {"text ID", 3}})}))},
    };
    // Only the presence of the variable counts: set to 0 or to nothing, it still rewrites the
    // seeds.
    if (qEnvironmentVariableIsSet("ZIV_WRITE_PASTEBOARD_SEEDS")) {
        QDir().mkpath(corpus);
        for (const auto& [name, bytes] : seeds) {
            // The file object ends with each pass, which flushes and closes it, so the loop below
            // reads complete files.
            QFile file(corpus + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }
    // What gets decoded is the stored file, not the archive built above. A seed missing from disk
    // therefore fails the test.
    for (const auto& [name, bytes] : seeds) {
        QFile file(corpus + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray stored = file.readAll();
        EXPECT_TRUE(decodeStylesheetPasteboardData(stored) || decodeColumnsPasteboardData(stored)
            || decodeItemIdentifierPasteboardData(stored))
            << name.toStdString();
    }
}

TEST(PasteboardDecoders, GarbageIsNothingToPasteForEveryType)
{
    for (const auto& [name, bytes] : garbage()) {
        EXPECT_FALSE(decodeStylesheetPasteboardData(bytes)) << name;
        EXPECT_FALSE(decodeColumnsPasteboardData(bytes)) << name;
        EXPECT_FALSE(decodeItemIdentifierPasteboardData(bytes)) << name;
    }
}

TEST(PasteboardDecoders, HostileStylesheetsAreRefused)
{
    // Where a limit is tested, the case fixes a value that must stay refused: 40 nested arrays, or
    // a text of 1,000,001 characters. Raising a decoder limit past one of these means changing its
    // case too.
    const std::vector<std::pair<std::string, Value>> cases {
        {"array root", array({goodSet()})},
        {"extra top key", dict({{"stylesheet document", dict({})}, {"x", 1}})},
        {"document not a dictionary", dict({{"stylesheet document", QStringLiteral("s")}})},
        {"title not text", stylesheetData(goodSet(), 42)},
        {"set not a dictionary", stylesheetData(array({}))},
        {"entry not a dictionary", stylesheetData(dict({{"_field_text", 3}}))},
        {"entry with a foreign key", stylesheetData(dict({{"_field_text", dict({{"code", QStringLiteral("x")}})}}))},
        {"entry naming another field", stylesheetData(dict({{"_field_text", dict({{"field", QStringLiteral("_field_item")}})}}))},
        {"rules not an array", stylesheetData(dict({{"_field_text", dict({{"stylesheet", goodRule()}})}}))},
        {"rule without format", stylesheetData(goodSet(dict({{"value", 1}})))},
        {"rule not a dictionary", stylesheetData(goodSet(QStringLiteral("rule")))},
        {"level beyond 999", stylesheetData(goodSet(dict({{"format", QStringLiteral("x")}, {"level to", 5000}})))},
        {"negative level", stylesheetData(goodSet(dict({{"format", QStringLiteral("x")}, {"level from", -1}})))},
        {"level as text", stylesheetData(goodSet(dict({{"format", QStringLiteral("x")}, {"level from", QStringLiteral("0")}})))},
        {"attribute flag as text",
            stylesheetData(goodSet(dict({{"format", QStringLiteral("x")}, {"rule for attribute", QStringLiteral("yes")}})))},
        {"nested too deep", stylesheetData(goodSet(dict({{"format", QStringLiteral("x")}, {"value", deeplyNested(40)}})))},
        {"huge text", stylesheetData(goodSet(dict({{"format", QStringLiteral("x")}, {"value", QString(1'000'001, QLatin1Char('a'))}})))},
    };
    for (const auto& [name, root] : cases)
        EXPECT_FALSE(decodeStylesheetPasteboardData(archive(root))) << name;
}

TEST(PasteboardDecoders, HostileColumnsAreRefused)
{
    // Sets one key on a fresh good column, replacing "width" or adding "script", so each case
    // built with it has a single fault.
    auto column = [](const QString& key, const Value& value) {
        Ref<Dictionary> c = goodColumn();
        c->setObject(value, key);
        return c;
    };
    // Width 60 decodes, while -5 and 1e12 do not. "cell with a bad rule" holds an empty rule,
    // which lacks a format, so rules inside cells are held to the same demand as those in a
    // stylesheet.
    const std::vector<std::pair<std::string, Value>> cases {
        {"dictionary root", dict({{"column", goodColumn()}})},
        {"empty array", array({})},
        {"record not a dictionary", array({QStringLiteral("r")})},
        {"record with a foreign key", columnsData(goodColumn(), Value(), 1)},
        {"no column", array({dict({{"cell data", array({})}})})},
        {"column with a foreign key", columnsData(column(QStringLiteral("script"), QStringLiteral("x")))},
        {"identifier empty", columnsData(column(QStringLiteral("identifier"), QString()))},
        {"negative width", columnsData(column(QStringLiteral("width"), -5.0))},
        {"absurd width", columnsData(column(QStringLiteral("width"), 1e12))},
        {"outline cell", columnsData(column(QStringLiteral("cell"), QStringLiteral("outline")))},
        {"title a number", columnsData(column(QStringLiteral("title"), 3))},
        {"header colour a string", columnsData(column(QStringLiteral("header background color"), QStringLiteral("red")))},
        {"cell data not an array", columnsData(goodColumn(), dict({}))},
        {"cell id as text", columnsData(goodColumn(), array({cell(QStringLiteral("9"), dict({}))}))},
        {"cell id zero", columnsData(goodColumn(), array({cell(Value::unsignedInteger(0), dict({}))}))},
        {"cell object not a dictionary", columnsData(goodColumn(), array({cell(Value::unsignedInteger(9), 5)}))},
        {"cell with a bad rule",
            columnsData(goodColumn(), array({cell(Value::unsignedInteger(9), dict({{"stylesheet", array({dict({})})}}))}))},
        {"source not text", array({dict({{"column", goodColumn()}, {"source document", 4}})})},
    };
    for (const auto& [name, root] : cases)
        EXPECT_FALSE(decodeColumnsPasteboardData(archive(root))) << name;
}

TEST(PasteboardDecoders, HostileItemPointersAreRefused)
{
    // "one bad among good" requires the whole list to be refused; skipping the bad pointer and
    // returning the good one would fail. "object" is a proper key in a column's cell but foreign
    // in a pointer.
    const std::vector<std::pair<std::string, Value>> cases {
        {"dictionary root", dict({{"ID", Value::unsignedInteger(5)}})},
        {"empty array", array({})},
        {"pointer not a dictionary", array({5})},
        {"no id", array({dict({{"field", QStringLiteral("_field_text")}})})},
        {"id as text", array({dict({{"ID", QStringLiteral("5")}})})},
        {"id zero", array({dict({{"ID", Value::unsignedInteger(0)}})})},
        {"foreign key", array({dict({{"ID", Value::unsignedInteger(5)}, {"object", dict({})}})})},
        {"field a number", array({dict({{"ID", Value::unsignedInteger(5)}, {"field", 3}})})},
        {"range as text", array({dict({{"ID", Value::unsignedInteger(5)}, {"selected range", QStringLiteral("{0, 1}")}})})},
        {"file info as text", array({dict({{"ID", Value::unsignedInteger(5)}, {"YX file info", QStringLiteral("/etc")}})})},
        {"one bad among good", array({dict({{"ID", Value::unsignedInteger(5)}}), dict({{"ID", -1.5}})})},
    };
    for (const auto& [name, root] : cases)
        EXPECT_FALSE(decodeItemIdentifierPasteboardData(archive(root))) << name;
}

TEST(PasteboardDecoders, CommandsGivenHostileDataChangeNothing)
{
    StylingFixture f;
    f.child("root", "p");
    f.settle();
    // The deep copy keeps the starting state apart from the document's own dictionary. Without it,
    // a change made in place could show up on both sides of the final comparison.
    const Ref<Dictionary> columnsBefore = Value(f.document->columns().columnsDictionary()).deepCopy().toDictionary();
    std::vector<QByteArray> inputs;
    for (const auto& [name, bytes] : garbage())
        inputs.push_back(bytes);
    // The column itself is good and only its cell data is wrong, so a paste that took the column
    // and dropped the cells would show up as a changed column dictionary.
    inputs.push_back(archive(columnsData(goodColumn(), dict({}))));
    // The id is that of the real item "p". If the foreign key "script" were overlooked, the
    // pointer would lead to an existing item and bookmark it, which the last check would catch.
    inputs.push_back(archive(array({dict({{"ID", f["p"]->uniqueId()}, {"script", 1}})})));
    for (const QByteArray& bytes : inputs) {
        // A new pasteboard for each input keeps earlier data out. The same bytes go in under both
        // types, so each command also meets data shaped for the other.
        MemoryPasteboard board;
        board.setData(bytes, ColumnsDataPasteboardType);
        board.setData(bytes, ItemIdentifierPasteboardType);
        f.userEvent([&] { f.controller->pasteColumnFromPasteboard(board); });
        f.userEvent([&] { f.controller->bookmarkDroppedItems(board); });
    }
    // This also catches a command that leaves the data equal but still records an undo step.
    EXPECT_FALSE(f.owner.undo.canUndo());
    EXPECT_TRUE(f.document->columns().columnsDictionary()->isEqual(*columnsBefore));
    EXPECT_FALSE(f["p"]->boolForKey(KeyBookmark, FieldItem));
}

} // namespace ziv::test
