// Field records (a field of an item, named by pointer, and its new dictionary or nil) applied to
// many items in one call: the fields, the undo and the redo come out as when each record is
// applied by a call of its own.
#include "controller_fakes.h"

#include "controller/ControllerInternal.h"
#include "controller/ItemLookup.h"
#include "model/ModelHooks.h"
#include "platform/values/Archiver.h"
#include "toolbox/Files.h"

#include <QFile>
#include <QTemporaryDir>
#include <random>

using namespace ziv;
using namespace ziv::test;

namespace {

const QString kRecordsColumn = QStringLiteral("column_") + QString::number(31337);

// One record as drawn: the item named (or "unknown" for an id no item has, "no id" for a
// pointer without one, "no record" for an entry that is no dictionary), its field, its new value.
struct RecordPlan {
    std::string item;
    QString field;
    int object; // -1: the field removed; else the seed of its new dictionary
};

std::vector<RecordPlan> drawRecords(unsigned seed)
{
    std::mt19937 random(seed);
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    static const char* const names[] = {"c1", "c2", "c3", "c4", "c5", "c6", "unknown", "no id", "no record"};
    const QString fields[] = {FieldText, FieldComment, kRecordsColumn};
    std::vector<RecordPlan> plan;
    // Often more records than items, so that one item's field comes twice.
    for (int n = 4 + below(14); n > 0; --n)
        plan.push_back({names[below(9)], fields[below(3)], below(4) == 0 ? -1 : below(1000)});
    return plan;
}

void buildRecordsOutline(ControllerFixture& f)
{
    f.children("root", "c", 6);
    f["c2"]->setObject(AttributedString::create(QStringLiteral("a comment")), KeyValue, FieldComment);
    f["c3"]->setObject(Value(7), KeyValue, kRecordsColumn);
    f["c5"]->setObject(Value(QStringLiteral("five")), KeyValue, kRecordsColumn);
    f["c5"]->setObject(true, KeyCheck, FieldText);
    f.relayout();
}

Ref<Array> recordsFor(ControllerFixture& f, const std::vector<RecordPlan>& plan)
{
    Ref<Array> records = Array::create();
    for (const RecordPlan& p : plan) {
        if (p.item == "no record") {
            records->addObject(Value(QStringLiteral("not a record")));
            continue;
        }
        Ref<Dictionary> record;
        if (p.item == "unknown")
            record = Dictionary::create(
                {{PointerID, Value::unsignedInteger(987654321)}, {PointerField, p.field}});
        else if (p.item == "no id")
            record = Dictionary::create({{PointerField, p.field}});
        else
            record = f.pointer(p.item, p.field);
        if (p.object >= 0) {
            Ref<Dictionary> object = Dictionary::create();
            object->setObject(AttributedString::create(QStringLiteral("new %1").arg(p.object)), KeyValue);
            if (p.object % 3 == 0)
                object->setObject(Value(p.object), QStringLiteral("extra"));
            record->setObject(object, kObject);
        }
        records->addObject(record);
    }
    return records;
}

// Every item's fields but the item field (whose ids differ between documents), by name: as
// archived, to compare two routes, and as values, to compare with a state before (a deep copy put
// back by undo archives its own objects where the original shared some).
std::map<std::string, QByteArray> archivedFieldsOfItems(const ControllerFixture& f)
{
    std::map<std::string, QByteArray> fields;
    for (const auto& [name, item] : f.byName) {
        Ref<Dictionary> dictionary = item->copyOfItemDictionary();
        dictionary->removeObjectForKey(FieldItem);
        fields[name] = archivedDataWithRootObject(Value(dictionary));
    }
    return fields;
}

std::map<std::string, Value> fieldsOfItems(const ControllerFixture& f)
{
    std::map<std::string, Value> fields;
    for (const auto& [name, item] : f.byName) {
        Ref<Dictionary> dictionary = item->copyOfItemDictionary();
        dictionary->removeObjectForKey(FieldItem);
        fields[name] = Value(dictionary);
    }
    return fields;
}

} // namespace

TEST(FieldRecords, ManyRecordsInOneCallChangeAndUndoAsOneCallEach)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<RecordPlan> plan = drawRecords(seed);
        ControllerFixture together, apart;
        buildRecordsOutline(together);
        buildRecordsOutline(apart);
        const auto before = fieldsOfItems(together);
        ASSERT_EQ(archivedFieldsOfItems(together), archivedFieldsOfItems(apart));

        const Ref<Array> all = recordsFor(together, plan);
        together.userEvent([&] { together.controller->setCellObjectWithPointersAndObjects(all); });
        const Ref<Array> each = recordsFor(apart, plan);
        apart.userEvent([&] {
            for (const Value& record : *each)
                apart.controller->setCellObjectWithPointersAndObjects(Array::create({record}));
        });
        const auto after = fieldsOfItems(together);
        EXPECT_EQ(archivedFieldsOfItems(together), archivedFieldsOfItems(apart));
        EXPECT_EQ(together.owner.undo.canUndo(), apart.owner.undo.canUndo());

        together.userEvent([&] { together.owner.undo.undo(); });
        apart.userEvent([&] { apart.owner.undo.undo(); });
        EXPECT_EQ(fieldsOfItems(together), before);
        EXPECT_EQ(archivedFieldsOfItems(together), archivedFieldsOfItems(apart));
        together.userEvent([&] { together.owner.undo.redo(); });
        apart.userEvent([&] { apart.owner.undo.redo(); });
        EXPECT_EQ(fieldsOfItems(together), after);
        EXPECT_EQ(archivedFieldsOfItems(together), archivedFieldsOfItems(apart));
    }
}

// Items found together are those found one by one: by id, none for an id no item has, a pointer
// without one or an entry that is no pointer, the same item for repeated entries, an item
// removed from the register no longer found, and a pointer naming its file found in the open
// document of that file (or, naming this document's own file, not at all).
TEST(FieldRecords, ItemsFoundTogetherAreThoseFoundOneByOne)
{
    ControllerFixture f;
    buildRecordsOutline(f);
    f.children("c1", "d", 3);
    f.document->outline().removeItem(f["d2"], false, true);
    ControllerFixture other;
    other.children("root", "e", 2);
    QTemporaryDir folder;
    const QString otherPath = folder.filePath(QStringLiteral("other.ziv"));
    const QString ownPath = folder.filePath(QStringLiteral("own.ziv"));
    for (const QString& path : {otherPath, ownPath}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ModelHooks::openDocumentOutline() = [&](const QString& path) -> Outline* {
        return path == otherPath ? &other.document->outline() : &f.document->outline();
    };
    auto withFile = [](Ref<Dictionary> pointer, const QString& path) {
        pointer->setObject(resourceLocationDictionaryWithPathAndBasePath(path, QString()), PointerFileInfo);
        return Value(pointer);
    };
    Ref<Array> entries = Array::create();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Ref<Array> records = recordsFor(f, drawRecords(seed));
        for (const Value& record : *records)
            entries->addObject(record);
    }
    for (const char* name : {"d1", "d2", "d3", "root", "c6", "c6"})
        entries->addObject(f.pointer(name));
    entries->addObject(Value(Dictionary::create()));
    entries->addObject(Value(Dictionary::create({{PointerID, Value(QStringLiteral("not a number"))}})));
    entries->addObject(withFile(other.pointer("e2"), otherPath));
    entries->addObject(withFile(other.pointer("e1"), ownPath));
    entries->addObject(withFile(f.pointer("c4"), otherPath));

    const std::vector<ControllerItem*> together = itemsWithPointers(*f.controller, *entries);
    ASSERT_EQ(together.size(), std::size_t(entries->count()));
    int found = 0;
    for (qsizetype i = 0; i < entries->count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(together[std::size_t(i)], f.controller->itemWithPointer(entries->objectAtIndex(i)));
        found += together[std::size_t(i)] != nullptr;
    }
    const std::size_t last = std::size_t(entries->count()) - 1;
    EXPECT_GT(found, 10);
    EXPECT_EQ(together[last - 9], nullptr); // "d2", removed
    EXPECT_EQ(together[last - 2], other["e2"]);
    EXPECT_EQ(together[last - 1], nullptr);
    EXPECT_EQ(together[last], f["c4"]);
    ModelHooks::openDocumentOutline() = nullptr;
}
