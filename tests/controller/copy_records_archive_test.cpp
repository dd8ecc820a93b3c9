// Copying archives the copy records item by item: the bytes must be those of the record array
// archived whole, for outlines with children, attribute items, clones inside and outside the
// copy, shared stylesheets, coloured texts and dates, and the copy must fail alike where the
// archive cannot hold the outline's depth. Undoing a deletion gives the deletion's records to
// the items it restores: they come back as a copy of the records would bring them back.
#include "pasteboard_support.h"
#include "support/copy_record_stamps.h"
#include "styling_fixture.h"

#include "controller/StructureSupport.h"
#include "model/CloneItem.h"
#include "model/ModelHooks.h"
#include "model/StyledItem.h"
#include "platform/text/Color.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"
#include "toolbox/TextAttributes.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

struct BothRoutes {
    QByteArray whole;
    QByteArray streamed;
    QString streamedError;
    bool sameMillisecond = false;
};

// Both routes stamp the copy's instant in milliseconds: made within one millisecond, they must
// agree byte for byte. A few tries look for such a millisecond.
BothRoutes archiveBothWays(const std::vector<ControllerItem*>& tops)
{
    BothRoutes both;
    for (int attempt = 0; attempt < 50 && !both.sameMillisecond; ++attempt) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        both.whole = archivedDataWithRootObject(ControllerDocument::copyRecordsForItems(tops));
        both.streamed = archivedCopyRecordsOfItems(tops, &both.streamedError);
        both.sameMillisecond = QDateTime::currentMSecsSinceEpoch() == before;
    }
    return both;
}

// The two routes' bytes are the same but for the instants stamped in them, and wholly the same
// where both were made within one millisecond (a slow machine may never manage that).
void expectSameRecords(const BothRoutes& both)
{
    EXPECT_EQ(withoutCopyRecordStamps(both.streamed), withoutCopyRecordStamps(both.whole));
    if (both.sameMillisecond)
        EXPECT_EQ(both.streamed, both.whole);
}

// root: a (a1 (a11) [attribute items a1x, a1y], a2 (a21)), b, b's clone, c, and `underC`
// children of c (c0, c1, ...), every fifth with a child of its own (c0k, c5k, ...).
void buildTrickyOutline(PasteboardFixture& f, int underC = 0)
{
    f.buildSmallOutline();
    f.child("a1", "a11");
    f.child("a2", "a21");
    for (int i = 0; i < underC; ++i) {
        const std::string name = "c" + std::to_string(i);
        f.child("c", name);
        if (i % 5 == 0)
            f.child(name, name + "k");
    }
    for (const char* name : {"a1x", "a1y"}) {
        ControllerItem* attribute = f.make(name);
        if (OutlineItem* last = f["a1"]->attribute()) {
            while (last->lower())
                last = last->lower();
            last->insertLowerItem(attribute);
        } else {
            f["a1"]->insertAttributeItem(attribute);
        }
        f.document->outline().addItem(attribute, false, true);
    }
    f.relayout();
    f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false);
    f.controller->cloneSelectedItems();
    f.relayout();
    f.controller->hideObjectCursor();

    // One colour object shared by the texts of several items, comments, notes and dates.
    const Ref<Color> red = Color::colorWithDeviceRed(1.0, 0.0, 0.0, 1.0);
    int n = 0;
    for (OutlineItem* item : f.document->outline().items()) {
        auto* styled = static_cast<ControllerItem*>(item);
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("item %1 text").arg(n));
        text->addAttribute(ForegroundColorAttributeName, Value(red), {0, 4});
        styled->setObjectDirectly(text, KeyValue, FieldText);
        if (n % 2 == 0)
            setText(styled, FieldComment, QStringLiteral("note %1").arg(n));
        if (n % 3 == 0)
            setText(styled, QStringLiteral("_column_note"), QStringLiteral("n%1").arg(n));
        styled->setModifiedDate(QDateTime(QDate(2024, 3, 1), QTime(10, n % 60)));
        ++n;
    }
    // Compiled stylesheets, each shared by the items that compile alike.
    installItemStylesheetService();
    settle(f);
}

TEST(CopyRecordsArchive, ItemByItemGivesTheBytesOfTheWholeRecordArray)
{
    PasteboardFixture f;
    buildTrickyOutline(f);
    ControllerItem* clone = static_cast<ControllerItem*>(f["b"]->lower());
    ASSERT_TRUE(clone && f["b"]->isCloned());
    ASSERT_TRUE(f["a1"]->stylesheetArrayCache());
    ASSERT_EQ(f["a1"]->stylesheetArrayCache(), f["a2"]->stylesheetArrayCache());

    const std::vector<std::vector<ControllerItem*>> selections {
        {f["a"]},
        {f["a1"]},
        {f["a"], f["b"], clone, f["c"]},
        {f["b"], clone},
        {f["a2"], f["c"]},
        {f["a1"], f["a1"]->attribute() ? static_cast<ControllerItem*>(f["a1"]->attribute()) : f["a2"]},
    };
    for (size_t i = 0; i < selections.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "selection " << i);
        const BothRoutes both = archiveBothWays(selections[i]);
        ASSERT_FALSE(both.whole.isEmpty());
        EXPECT_TRUE(both.streamedError.isEmpty()) << both.streamedError.toStdString();
        expectSameRecords(both);
        // And it reads back as the records the paste takes.
        QString why;
        EXPECT_TRUE(decodeDocumentFormatPasteboardData(both.streamed, &why)) << why.toStdString();
    }

    // Nothing selected: an empty array, as archiving an empty one gives.
    expectSameRecords(archiveBothWays({}));
}

TEST(CopyRecordsArchive, ACopyPutsTheStreamedRecordsOnThePasteboard)
{
    PasteboardFixture f;
    buildTrickyOutline(f);
    selectFields(f, {{"a", FieldItem}, {"c", FieldItem}});
    BothRoutes both;
    for (int attempt = 0; attempt < 50 && !both.sameMillisecond; ++attempt) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        f.controller->doCopy();
        both.whole = archivedDataWithRootObject(ControllerDocument::copyRecordsForItems({f["a"], f["c"]}));
        both.sameMillisecond = QDateTime::currentMSecsSinceEpoch() == before;
        both.streamed = f.board().dataForType(DocumentFormatPboardType);
    }
    ASSERT_FALSE(both.streamed.isEmpty());
    expectSameRecords(both);
}

// Every part of a text or a paragraph style that its holder alone holds is written without an
// identity; the copy records must archive to the bytes they give when a second handle holds every
// part, so that every part goes through the table of shared objects.
TEST(CopyRecordsArchive, RecordsArchiveAsWhenEveryPartIsHeldTwice)
{
    PasteboardFixture f;
    buildTrickyOutline(f);
    // Paragraph styles with stops of their own and stops shared by two styles.
    Ref<ParagraphStyle> own = ParagraphStyle::create();
    own->setTabStops(Array::create({Value(TextTab::create(TextTabType::Left, 12))}));
    Ref<ParagraphStyle> shared = ParagraphStyle::create();
    shared->setTabStops(Array::create({Value(TextTab::create(TextTabType::Right, 40))}));
    Ref<ParagraphStyle> sharing = shared->mutableCopy();
    sharing->setHeadIndent(8);
    // One colour over the whole text, its set split around each style: three runs share it.
    Ref<AttributedString> styled = AttributedString::create(QStringLiteral("one two three"));
    styled->addAttribute(ForegroundColorAttributeName, Value(Color::colorWithDeviceRed(0, 0, 1, 1)), {0, 13});
    styled->addAttribute(ParagraphStyleAttributeName, Value(own), {2, 2});
    styled->addAttribute(ParagraphStyleAttributeName, Value(shared), {6, 2});
    styled->addAttribute(ParagraphStyleAttributeName, Value(sharing), {10, 3});
    f["a11"]->setObjectDirectly(styled, KeyValue, FieldText);
    own = shared = sharing = nullptr;
    styled = nullptr;

    std::function<void(const Value&, std::vector<Value>&)> holdEveryPart = [&](const Value& value,
                                                                              std::vector<Value>& held) {
        held.push_back(value);
        if (const Ref<Array> array = value.toArray())
            for (const Value& element : *array)
                holdEveryPart(element, held);
        if (const Ref<Dictionary> dictionary = value.toDictionary())
            dictionary->forEach([&](const QString&, const Value& element) { holdEveryPart(element, held); });
        if (const Ref<AttributedString> text = value.as<AttributedString>())
            for (qsizetype at = 0; at < text->length();) {
                Range run;
                holdEveryPart(Value(text->attributesAtIndex(at, &run)), held);
                at = run.end();
            }
        if (const Ref<ParagraphStyle> style = value.as<ParagraphStyle>(); style && style->tabStops())
            held.emplace_back(style->tabStops());
    };
    ControllerItem* clone = static_cast<ControllerItem*>(f["b"]->lower());
    for (const std::vector<ControllerItem*>& tops :
        {std::vector<ControllerItem*> {f["a"]}, std::vector<ControllerItem*> {f["a"], f["b"], clone, f["c"]}}) {
        const Ref<Array> records = ControllerDocument::copyRecordsForItems(tops);
        const QByteArray alone = archivedDataWithRootObject(Value(records));
        std::vector<Value> held;
        holdEveryPart(Value(records), held);
        EXPECT_EQ(archivedDataWithRootObject(Value(records)), alone);
    }
}

// A large copy is archived while the walk of its texts still reads (and changes) later items:
// each family is made once the walk has passed it, so the bytes are those of the record array
// made after the walk. The archive is sized from its first records: texts growing along the copy
// outgrow that guess, even ones keep within it.
TEST(CopyRecordsArchive, RecordsMadeWhileAWalkPassesTheirFamiliesAreTheWholeArraysBytes)
{
    PasteboardFixture f;
    constexpr int kTops = 1200;
    std::vector<ControllerItem*> tops;
    for (int i = 0; i < kTops; ++i) {
        const std::string name = "t" + std::to_string(i);
        tops.push_back(f.child("root", name));
        f.child(name, name + "a");
        if (i % 3 == 0)
            f.child(name + "a", name + "aa");
    }
    f.relayout();
    const Ref<Color> red = Color::colorWithDeviceRed(1.0, 0.0, 0.0, 1.0);
    for (const bool growing : {true, false}) {
        SCOPED_TRACE(growing ? "texts growing along the copy" : "texts alike");
        auto walkFamily = [&](int i) {
            std::vector<OutlineItem*> family {tops[size_t(i)]};
            for (size_t k = 0; k < family.size(); ++k) {
                for (OutlineItem* c = family[k]->child(); c; c = c->lower())
                    family.push_back(c);
                const int length = growing ? 8 + 3 * i : 60;
                Ref<AttributedString> text
                    = AttributedString::create(QStringLiteral("%1 ").arg(i) + QString(length, QLatin1Char('w')));
                text->addAttribute(ForegroundColorAttributeName, Value(red), {0, 2});
                static_cast<ControllerItem*>(family[k])->setObjectDirectly(text, KeyValue, FieldText);
            }
        };
        for (int i = 0; i < kTops; ++i)
            setText(tops[size_t(i)], FieldText, QStringLiteral("before the walk"));

        const CopyRecordsPreparation prepared = prepareCopyRecordsOfItems(tops);
        ASSERT_GT(prepared.records, 2 * kTops);
        CopiedItemsGate gate;
        QString error;
        std::future<QByteArray> made = std::async(
            std::launch::async, [&] { return archivedCopyRecordsOfItems(tops, prepared, &gate, &error); });
        // Passed in uneven steps, the walk now and then resting while the records catch up.
        for (int i = 0; i < kTops; ++i) {
            walkFamily(i);
            if (i % 7 == 6 || i % 64 == 0)
                gate.pass(size_t(i) + 1);
            if (i % 256 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        gate.open();
        const QByteArray alongside = made.get();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        const QByteArray whole = archivedDataWithRootObject(ControllerDocument::copyRecordsForItems(tops));
        ASSERT_FALSE(whole.isEmpty());
        EXPECT_EQ(withoutCopyRecordStamps(alongside), withoutCopyRecordStamps(whole));
        EXPECT_EQ(withoutCopyRecordStamps(archivedCopyRecordsOfItems(tops)), withoutCopyRecordStamps(whole));
    }
}

// Deeper than the archive holds: both routes give no data, the item by item one says why.
// A copy large enough that its records are made on several cores at once, of items sharing
// compiled stylesheets (read by every maker through the field types), with a hook that looks at
// each record's texts: the same bytes as the record tree archived whole.
TEST(CopyRecordsArchive, RecordsOfSharedStylesheetsMadeOnSeveralCoresAreTheWholeArraysBytes)
{
    PasteboardFixture f;
    constexpr int kTops = 300;
    std::vector<ControllerItem*> tops;
    for (int i = 0; i < kTops; ++i) {
        const std::string name = "s" + std::to_string(i);
        tops.push_back(f.child("root", name));
        f.child(name, name + "a");
    }
    f.relayout();
    const Ref<Color> red = Color::colorWithDeviceRed(1.0, 0.0, 0.0, 1.0);
    for (OutlineItem* item : f.document->outline().items()) {
        Ref<AttributedString> text = AttributedString::create(QStringLiteral("text of a styled item"));
        text->addAttribute(ForegroundColorAttributeName, Value(red), {0, 4});
        static_cast<ControllerItem*>(item)->setObjectDirectly(text, KeyValue, FieldText);
    }
    installItemStylesheetService();
    settle(f);
    ASSERT_TRUE(tops.front()->stylesheetArrayCache());
    ASSERT_EQ(tops.front()->stylesheetArrayCache(), tops.back()->stylesheetArrayCache());
    std::atomic<int> looked {0};
    ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes() = [&](AttributedString&, const QString&) { ++looked; };
    QString error;
    const QByteArray streamed = archivedCopyRecordsOfItems(tops, &error);
    ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes() = nullptr;
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(looked.load(), 2 * kTops);
    const QByteArray whole = archivedDataWithRootObject(ControllerDocument::copyRecordsForItems(tops));
    EXPECT_EQ(withoutCopyRecordStamps(streamed), withoutCopyRecordStamps(whole));
}

TEST(CopyRecordsArchive, AnOutlineDeeperThanTheArchiveHoldsFailsAlike)
{
    PasteboardFixture f;
    f.child("root", "d0");
    for (int i = 1; i < 2600; ++i)
        f.child("d" + std::to_string(i - 1), "d" + std::to_string(i));
    const BothRoutes both = archiveBothWays({f["d0"]});
    EXPECT_TRUE(both.whole.isEmpty());
    EXPECT_TRUE(both.streamed.isEmpty());
    EXPECT_FALSE(both.streamedError.isEmpty());

    // Just within the depth the archive holds, both write the same bytes.
    const BothRoutes within = archiveBothWays({f["d1200"]});
    EXPECT_FALSE(within.whole.isEmpty());
    EXPECT_EQ(within.streamed, within.whole);
}

// The records a copy keeps beside its archive, for pastes in this program, are what the archive
// reads back as, node for node, and keeping them changes no byte of it: copies small enough to
// be made as they are written and one whose records are made on several cores, with attribute
// chains, clones and shared stylesheets. A copy the archive cannot hold keeps nothing.
TEST(CopyRecordsArchive, KeptRecordsAreWhatTheArchiveReadsBackAs)
{
    PasteboardFixture f;
    buildTrickyOutline(f, 300);
    auto* clone = static_cast<ControllerItem*>(f["b"]->lower());
    const std::pair<const char*, std::vector<ControllerItem*>> selections[] = {
        {"one family with attribute items", {f["a"]}},
        {"clones and a large family", {f["a"], f["b"], clone, f["c"]}},
        {"a large family alone", {f["c"]}},
        {"an item and its attribute item", {f["a1"], static_cast<ControllerItem*>(f["a1"]->attribute())}},
        {"nothing", {}},
    };
    for (const auto& [name, tops] : selections) {
        SCOPED_TRACE(name);
        std::shared_ptr<KeptCopyRecords> kept;
        QString error;
        const QByteArray archive = archivedCopyRecordsOfItems(tops, &error, &kept);
        ASSERT_FALSE(archive.isEmpty()) << error.toStdString();
        ASSERT_TRUE(kept);
        const Ref<Array> decoded = decodeDocumentFormatPasteboardData(archive, &error);
        ASSERT_TRUE(decoded) << error.toStdString();
        EXPECT_TRUE(kept->records()->isEqual(*decoded));
        EXPECT_EQ(withoutCopyRecordStamps(archive), withoutCopyRecordStamps(archivedCopyRecordsOfItems(tops)));
    }

    PasteboardFixture deep;
    deep.child("root", "d0");
    for (int i = 1; i < 2600; ++i)
        deep.child("d" + std::to_string(i - 1), "d" + std::to_string(i));
    std::shared_ptr<KeptCopyRecords> kept;
    EXPECT_TRUE(archivedCopyRecordsOfItems({deep["d0"]}, nullptr, &kept).isEmpty());
    EXPECT_FALSE(kept);
}


// The items of the document, deep and in their own order of keys, by id, with the tree's shape.
QByteArray documentBytes(ControllerFixture& f, const std::vector<std::uint64_t>& only = {})
{
    const DocumentSnapshot snapshot = DocumentSnapshot::of(f);
    Ref<Dictionary> items = snapshot.items;
    if (!only.empty()) {
        items = Dictionary::create();
        for (std::uint64_t id : only)
            items->setObject(snapshot.items->objectForKey(QString::number(id)), QString::number(id));
    }
    return QByteArray::fromStdString(snapshot.shape) + archivedDataWithRootObject(Value(items));
}

void deleteInOneEvent(ControllerFixture& f, const std::vector<ControllerItem*>& items)
{
    Ref<Array> pointers = Array::create();
    for (ControllerItem* item : items)
        pointers->addObject(item->pointerDictionary());
    f.userEvent([&] {
        f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        f.controller->deleteMultipleItems(pointers);
        f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    });
}

// The records given to the restored items bring back what their copy brings back, byte for byte,
// and again after each redo: runs of siblings, gaps, a clone and its original, attribute items,
// items sharing a compiled stylesheet, coloured texts with notes.
TEST(CopyRecordsArchive, AnUndoneDeletionRestoresWhatACopyOfItsRecordsWould)
{
    const RouteSwitchRestored restore(structure_support::setDeletionRecordsGiven);
    using Pick = std::function<std::vector<ControllerItem*>(PasteboardFixture&)>;
    auto clone = [](PasteboardFixture& f) { return static_cast<ControllerItem*>(f["b"]->lower()); };
    auto attribute = [](PasteboardFixture& f) { return static_cast<ControllerItem*>(f["a1"]->attribute()); };
    const std::pair<const char*, Pick> cases[] = {
        {"a family", [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a"]}; }},
        {"children of two parents", [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a11"], f["a21"]}; }},
        {"every top item", [&](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a"], f["b"], clone(f), f["c"]}; }},
        {"a clone and its original", [&](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["b"], clone(f)}; }},
        {"the clone alone", [&](PasteboardFixture& f) { return std::vector<ControllerItem*> {clone(f)}; }},
        {"with a gap", [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a2"], f["c"]}; }},
        {"an attribute item", [&](PasteboardFixture& f) { return std::vector<ControllerItem*> {attribute(f)}; }},
    };
    for (const auto& [name, pick] : cases) {
        SCOPED_TRACE(name);
        PasteboardFixture f;
        buildTrickyOutline(f);
        const DocumentSnapshot before = DocumentSnapshot::of(f);
        deleteInOneEvent(f, pick(f));
        const QByteArray deleted = documentBytes(f);
        std::vector<QByteArray> restored;
        for (const bool given : {true, false, true, false}) {
            SCOPED_TRACE(given ? "given" : "copied");
            structure_support::setDeletionRecordsGiven(given);
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
            EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
            restored.push_back(documentBytes(f));
            f.userEvent([&] { f.owner.undo.redo(); });
            EXPECT_EQ(documentBytes(f), deleted);
        }
        EXPECT_EQ(restored[0], restored[1]);
        EXPECT_EQ(restored[2], restored[3]);
        EXPECT_EQ(restored[1], restored[2]);
    }
}

// Drops the marks the layout leaves on the texts of the rows it restored fonts for: rows laid out
// again after an undo are marked anew, with a new stamp, whichever way their items came back.
void dropRestoredFontMarks(PasteboardFixture& f)
{
    for (OutlineItem* item : f.document->outline().items())
        for (const QString& field : {FieldText, FieldComment, QStringLiteral("_column_note")})
            if (const Ref<AttributedString> text = static_cast<ControllerItem*>(item)->attributedStringForIdentifier(field))
                text->removeAttribute(RestoredFontDescriptorMarkerAttributeName, {0, text->length()});
}

// The ids of items picked now, and the items with those ids later (an undo restores new ones).
std::vector<std::uint64_t> idsOf(const std::vector<ControllerItem*>& items)
{
    std::vector<std::uint64_t> ids;
    for (ControllerItem* item : items)
        ids.push_back(item->uniqueIdValue());
    return ids;
}

std::vector<ControllerItem*> itemsWithIds(PasteboardFixture& f, const std::vector<std::uint64_t>& ids)
{
    std::vector<ControllerItem*> items;
    for (std::uint64_t id : ids)
        items.push_back(static_cast<ControllerItem*>(f.document->outline().itemWithUniqueID(Value::unsignedInteger(id))));
    return items;
}

// A large deletion's data are made on several cores before its records are put together: the
// records restore the same items as records made one by one, again after each redo, for
// families with attribute items, clones, runs of siblings and gaps among hundreds of items.
// The data are copies: a deleted item's text changed in place afterwards changes nothing that
// the undo restores.
TEST(CopyRecordsArchive, DeletionDataMadeOnSeveralCoresRestoreWhatDataMadeOneByOneRestore)
{
    const RouteSwitchRestored restore(structure_support::setDeletionDataMadeAlongside);
    using Pick = std::function<std::vector<ControllerItem*>(PasteboardFixture&)>;
    auto clone = [](PasteboardFixture& f) { return static_cast<ControllerItem*>(f["b"]->lower()); };
    const std::pair<const char*, Pick> cases[] = {
        {"every top item", [&](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a"], f["b"], clone(f), f["c"]}; }},
        {"a run of siblings", [](PasteboardFixture& f) {
             std::vector<ControllerItem*> picked;
             for (int i = 0; i < 400; ++i)
                 picked.push_back(f["c" + std::to_string(i)]);
             return picked;
         }},
        {"every other sibling and a family elsewhere", [](PasteboardFixture& f) {
             std::vector<ControllerItem*> picked {f["a1"]};
             for (int i = 0; i < 400; i += 2)
                 picked.push_back(f["c" + std::to_string(i)]);
             return picked;
         }},
    };
    for (const auto& [name, pick] : cases) {
        SCOPED_TRACE(name);
        PasteboardFixture f;
        buildTrickyOutline(f, 400);
        dropRestoredFontMarks(f);
        const DocumentSnapshot before = DocumentSnapshot::of(f);
        const std::vector<std::uint64_t> ids = idsOf(pick(f));
        std::vector<QByteArray> deleted;
        std::vector<QByteArray> restored;
        for (const bool alongside : {true, false}) {
            SCOPED_TRACE(alongside ? "on several cores" : "one by one");
            structure_support::setDeletionDataMadeAlongside(alongside);
            const std::vector<ControllerItem*> picked = itemsWithIds(f, ids);
            ASSERT_TRUE(std::all_of(picked.begin(), picked.end(), [](ControllerItem* item) { return item; }));
            // Held past the deletion and changed in place once the item is gone.
            const Ref<AttributedString> text = picked.back()->attributedStringForIdentifier(FieldText);
            ASSERT_TRUE(text && text->isMutable());
            deleteInOneEvent(f, picked);
            dropRestoredFontMarks(f);
            deleted.push_back(documentBytes(f));
            text->replaceCharactersInRange({0, text->length()}, QStringLiteral("changed after the deletion"));
            for (int round = 0; round < 2; ++round) {
                f.userEvent([&] { f.owner.undo.undo(); });
                dropRestoredFontMarks(f);
                EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
                EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
                restored.push_back(documentBytes(f));
                f.userEvent([&] { f.owner.undo.redo(); });
                dropRestoredFontMarks(f);
                EXPECT_EQ(documentBytes(f), deleted.back());
            }
            f.userEvent([&] { f.owner.undo.undo(); });
            f.owner.undo.removeAllActions();
        }
        ASSERT_EQ(restored.size(), 4u);
        EXPECT_EQ(deleted[0], deleted[1]);
        EXPECT_EQ(restored[0], restored[1]);
        EXPECT_EQ(restored[0], restored[2]);
        EXPECT_EQ(restored[0], restored[3]);
    }
}

// Items restored from given records are made flat from the records' entries at once, or take a
// dictionary of each field that they flatten: both bring back the same items, each with the very
// compiled stylesheet it had (shared by identity), for families with attribute items, runs of
// siblings, clones (which keep their dictionaries' way) and items with fields that cannot be flat.
TEST(CopyRecordsArchive, ItemsRestoredFromGivenEntriesComeBackAsFromTheirOwnFields)
{
    const RouteSwitchRestored restore(structure_support::setGivenEntriesMadeFlat);
    using Pick = std::function<std::vector<ControllerItem*>(PasteboardFixture&)>;
    const std::pair<const char*, Pick> cases[] = {
        {"a family with attribute items", [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a"]}; }},
        {"a run of siblings", [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a1"], f["a2"]}; }},
        {"every top item", [](PasteboardFixture& f) {
             return std::vector<ControllerItem*> {f["a"], f["b"], static_cast<ControllerItem*>(f["b"]->lower()), f["c"]};
         }},
        {"fields that cannot be flat", [](PasteboardFixture& f) {
             f["a11"]->itemRawDictionary()->setObject(Dictionary::create(), QStringLiteral("_column_empty"));
             f["a21"]->itemRawDictionary()->setObject(Value(QStringLiteral("loose")), QStringLiteral("_column_loose"));
             return std::vector<ControllerItem*> {f["a11"], f["a21"]};
         }},
    };
    for (const auto& [name, pick] : cases) {
        SCOPED_TRACE(name);
        PasteboardFixture f;
        buildTrickyOutline(f);
        const std::vector<ControllerItem*> picked = pick(f);
        std::map<std::uint64_t, const Dictionary*> stylesheets;
        for (ControllerItem* top : picked)
            top->walkFamilies(top, true, [&](OutlineItem* item, bool) {
                stylesheets[item->uniqueIdValue()] = static_cast<ControllerItem*>(item)->stylesheetArrayCache().get();
                return OutlineItem::WalkStep::Continue;
            });
        ASSERT_TRUE(std::any_of(stylesheets.begin(), stylesheets.end(), [](const auto& entry) { return entry.second; }));
        const DocumentSnapshot before = DocumentSnapshot::of(f);
        deleteInOneEvent(f, picked);
        const QByteArray deleted = documentBytes(f);
        std::vector<QByteArray> restored;
        for (const bool flat : {true, false, true}) {
            SCOPED_TRACE(flat ? "flat from the entries" : "from own fields");
            structure_support::setGivenEntriesMadeFlat(flat);
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
            restored.push_back(documentBytes(f));
            for (const auto& [id, stylesheet] : stylesheets) {
                auto* item = static_cast<ControllerItem*>(f.document->outline().itemWithUniqueID(Value::unsignedInteger(id)));
                ASSERT_TRUE(item && !item->isDeleted());
                EXPECT_EQ(item->stylesheetArrayCache().get(), stylesheet) << id;
            }
            f.userEvent([&] { f.owner.undo.redo(); });
            EXPECT_EQ(documentBytes(f), deleted);
        }
        EXPECT_EQ(restored[0], restored[1]);
        EXPECT_EQ(restored[1], restored[2]);
    }
}

// Fields an item cannot keep flat (an empty field dictionary, a field that is no dictionary) make
// the restored item keep its dictionaries: given or copied, the records bring back the same items.
TEST(CopyRecordsArchive, ItemsWithFieldsThatCannotBeFlatComeBackAsACopyBringsThem)
{
    const RouteSwitchRestored restore(structure_support::setDeletionRecordsGiven);
    PasteboardFixture f;
    buildTrickyOutline(f);
    f["a11"]->itemRawDictionary()->setObject(Dictionary::create(), QStringLiteral("_column_empty"));
    f["a21"]->itemRawDictionary()->setObject(Value(QStringLiteral("loose")), QStringLiteral("_column_loose"));
    const DocumentSnapshot before = DocumentSnapshot::of(f);
    deleteInOneEvent(f, {f["a11"], f["a2"]});
    const QByteArray deleted = documentBytes(f);
    std::vector<QByteArray> restored;
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "given" : "copied");
        structure_support::setDeletionRecordsGiven(given);
        f.userEvent([&] { f.owner.undo.undo(); });
        EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
        restored.push_back(documentBytes(f));
        f.userEvent([&] { f.owner.undo.redo(); });
        EXPECT_EQ(documentBytes(f), deleted);
    }
    EXPECT_EQ(restored[0], restored[1]);
}

// Records a caller hands over stay the caller's: only a deletion's own undo gives its records
// away, and the items made from others own copies.
TEST(CopyRecordsArchive, RecordsACallerHoldsAreNeverGivenAway)
{
    PasteboardFixture f;
    buildTrickyOutline(f);
    Ref<Array> nodes = Array::create();
    f["a1"]->recursiveItemArrayForCopy(*nodes, f["a1"], true, true, true);
    const Ref<Dictionary> parent = f["a"]->pointerDictionary();
    f.owner.undo.disableUndoRegistration();
    f.controller->deleteMultipleItems(Array::create({f.pointer("a1")}));
    f.owner.undo.enableUndoRegistration();
    const QByteArray held = archivedDataWithRootObject(Value(nodes));

    const Ref<Array> records = Array::create({Value(Dictionary::create({{QStringLiteral("item"), nodes},
        {QStringLiteral("parent"), parent}}))});
    f.userEvent([&] {
        f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        EXPECT_TRUE(f.controller->insertMultipleItems(records));
        f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    });
    // Restored as the first child of its parent.
    auto* restored = static_cast<ControllerItem*>(f["a"]->child());
    ASSERT_TRUE(restored && !restored->isDeleted());
    restored->setObjectDirectly(AttributedString::create(QStringLiteral("changed")), KeyValue, FieldText);
    restored->setObjectDirectly(true, KeyBookmark, FieldItem);
    EXPECT_EQ(archivedDataWithRootObject(Value(nodes)), held);
}

// With a2 gone, undoing the deletion of a11 and a21 fails at a21 and rolls back, a11 not kept;
// once a2 is back, the same undo restores both as they were.
void expectUndoFailingWithoutA2RestoresLater(PasteboardFixture& f, const std::vector<std::uint64_t>& ids,
    const Ref<Dictionary>& a11, const QByteArray& before)
{
    Ref<Array> a2 = Array::create();
    f["a2"]->recursiveItemArrayForCopy(*a2, f["a2"], true, true, true);
    f.owner.undo.disableUndoRegistration();
    f.controller->deleteMultipleItems(Array::create({f.pointer("a2")}));
    f.owner.undo.enableUndoRegistration();

    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_FALSE(f.controller->itemWithPointer(a11));
    EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
    ASSERT_TRUE(f.owner.undo.canUndo());

    f.owner.undo.disableUndoRegistration();
    f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    f.controller->pasteItemsFromArray(a2, f["a1"], 1);
    f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    f.owner.undo.enableUndoRegistration();
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(documentBytes(f, ids), before);
    EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
}

// Deletes a11 and a21 as `deleteThem` does, with the records given to the restored items and
// copied for them, then checks that undoing fails without a2 and restores both once it is back.
void checkUndoOfDeletingA11AndA21RestoresLater(const std::function<void(PasteboardFixture&)>& deleteThem)
{
    const RouteSwitchRestored restore(structure_support::setDeletionRecordsGiven);
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "given" : "copied");
        structure_support::setDeletionRecordsGiven(given);
        PasteboardFixture f;
        buildTrickyOutline(f);
        const std::vector<std::uint64_t> ids {f["a11"]->uniqueIdValue(), f["a21"]->uniqueIdValue()};
        const Ref<Dictionary> a11 = f.pointer("a11");
        const QByteArray before = documentBytes(f, ids);
        deleteThem(f);
        expectUndoFailingWithoutA2RestoresLater(f, ids, a11, before);
    }
}

// A step whose later part cannot be placed is rolled back after the records of its earlier part
// were given to the items it restored; once the place is back, undoing it again restores both
// deleted items as they were.
TEST(CopyRecordsArchive, AStepRolledBackAfterGivingItsRecordsRestoresThemLater)
{
    // Replayed in reverse: a11 is restored first, then a21 finds no a2.
    checkUndoOfDeletingA11AndA21RestoresLater([](PasteboardFixture& f) {
        f.userEvent([&] {
            f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
            f.controller->deleteMultipleItems(Array::create({f.pointer("a21")}));
            f.controller->deleteMultipleItems(Array::create({f.pointer("a11")}));
            f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        });
    });
}

// A step that fails within one replay of a deletion's records, after the records of an earlier
// run were given to the items it restored: rolled back, the records still restore every item as
// it was once the missing place is back.
TEST(CopyRecordsArchive, AStepFailingAfterAnEarlierRunWasGivenRestoresItLater)
{
    // One deletion, two records of two runs (two parents): a11 is restored first, then a21 finds
    // no a2.
    checkUndoOfDeletingA11AndA21RestoresLater(
        [](PasteboardFixture& f) { deleteInOneEvent(f, {f["a11"], f["a21"]}); });
}

// The records of a large deletion are freed on a thread of their own once the step holding them
// is gone, or where it goes: never before. A step that fails after giving its records away is
// rolled back and kept, with its records made anew; once the missing place is back, undoing it
// restores every item, the hundreds in runs after the failure among them. Records made again by
// a redo are copies: a deleted item's text changed in place afterwards is not what the next undo
// brings back.
TEST(CopyRecordsArchive, LargeDeletionsFreeTheirRecordsOnlyOnceTheirStepIsGone)
{
    const RouteSwitchRestored restore(structure_support::setDeletionRecordsFreedAside);
    for (const bool aside : {true, false}) {
        SCOPED_TRACE(aside ? "freed aside" : "freed where the step goes");
        structure_support::setDeletionRecordsFreedAside(aside);
        {
            SCOPED_TRACE("rolled back");
            PasteboardFixture f;
            buildTrickyOutline(f, 400);
            dropRestoredFontMarks(f);
            std::vector<ControllerItem*> picked {f["a11"], f["a21"]};
            for (int i = 0; i < 400; ++i)
                picked.push_back(f["c" + std::to_string(i)]);
            std::vector<std::uint64_t> ids;
            for (ControllerItem* top : picked)
                top->walkFamilies(top, true, [&](OutlineItem* item, bool) {
                    ids.push_back(item->uniqueIdValue());
                    return OutlineItem::WalkStep::Continue;
                });
            const Ref<Dictionary> a11 = f.pointer("a11");
            const QByteArray before = documentBytes(f, ids);
            // Replayed in reverse: the large deletion is restored first, then a21 finds no a2.
            Ref<Array> large = Array::create();
            for (ControllerItem* item : picked)
                if (item != f["a21"])
                    large->addObject(item->pointerDictionary());
            f.userEvent([&] {
                f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
                f.controller->deleteMultipleItems(Array::create({f.pointer("a21")}));
                f.controller->deleteMultipleItems(large);
                f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
            });
            dropRestoredFontMarks(f);
            expectUndoFailingWithoutA2RestoresLater(f, ids, a11, before);
        }
        {
            SCOPED_TRACE("undone, redone and undone again");
            PasteboardFixture f;
            buildTrickyOutline(f, 400);
            dropRestoredFontMarks(f);
            std::vector<ControllerItem*> picked;
            for (int i = 0; i < 400; ++i)
                picked.push_back(f["c" + std::to_string(i)]);
            const std::uint64_t last = picked.back()->uniqueIdValue();
            auto lastItem = [&] {
                return static_cast<ControllerItem*>(f.document->outline().itemWithUniqueID(Value::unsignedInteger(last)));
            };
            deleteInOneEvent(f, picked);
            f.userEvent([&] { f.owner.undo.undo(); });
            ASSERT_TRUE(lastItem() && !lastItem()->isDeleted());
            // The restored item's text, changed in place while its records may still be freed.
            const Ref<AttributedString> text = lastItem()->attributedStringForIdentifier(FieldText);
            ASSERT_TRUE(text && text->isMutable());
            text->replaceCharactersInRange({0, text->length()}, QStringLiteral("edited after the undo"));
            dropRestoredFontMarks(f);
            const DocumentSnapshot edited = DocumentSnapshot::of(f);
            f.userEvent([&] { f.owner.undo.redo(); });
            text->replaceCharactersInRange({0, text->length()}, QStringLiteral("changed after the redo"));
            f.userEvent([&] { f.owner.undo.undo(); });
            dropRestoredFontMarks(f);
            ASSERT_TRUE(lastItem() && !lastItem()->isDeleted());
            EXPECT_EQ(textOf(lastItem()), QStringLiteral("edited after the undo"));
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(edited), "");
            EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
        }
    }
}

// The items a large undone deletion restores are made from its records on several cores before
// they are placed, or each as it is placed: both restore the same items in the same places, again
// after each redo, for families with attribute items, clones (made as they are placed), runs of
// siblings with children and gaps among hundreds of items.
TEST(CopyRecordsArchive, ItemsOfALargeUndoneDeletionMadeOnSeveralCoresAreWhatItemsMadeOneByOneAre)
{
    const RouteSwitchRestored restore(structure_support::setGivenItemsMadeAlongside);
    using Pick = std::function<std::vector<ControllerItem*>(PasteboardFixture&)>;
    auto clone = [](PasteboardFixture& f) { return static_cast<ControllerItem*>(f["b"]->lower()); };
    const std::pair<const char*, Pick> cases[] = {
        {"every top item", [&](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a"], f["b"], clone(f), f["c"]}; }},
        {"every other sibling, a family with attribute items and a clone", [&](PasteboardFixture& f) {
             std::vector<ControllerItem*> picked {f["a1"], clone(f)};
             for (int i = 0; i < 400; i += 2)
                 picked.push_back(f["c" + std::to_string(i)]);
             return picked;
         }},
    };
    for (const auto& [name, pick] : cases) {
        SCOPED_TRACE(name);
        PasteboardFixture f;
        buildTrickyOutline(f, 400);
        dropRestoredFontMarks(f);
        const DocumentSnapshot before = DocumentSnapshot::of(f);
        const std::vector<std::uint64_t> ids = idsOf(pick(f));
        std::vector<QByteArray> restored;
        for (const bool alongside : {true, false}) {
            SCOPED_TRACE(alongside ? "on several cores" : "one by one");
            structure_support::setGivenItemsMadeAlongside(alongside);
            const std::vector<ControllerItem*> picked = itemsWithIds(f, ids);
            ASSERT_TRUE(std::all_of(picked.begin(), picked.end(), [](ControllerItem* item) { return item; }));
            deleteInOneEvent(f, picked);
            dropRestoredFontMarks(f);
            const QByteArray deleted = documentBytes(f);
            for (int round = 0; round < 2; ++round) {
                f.userEvent([&] { f.owner.undo.undo(); });
                dropRestoredFontMarks(f);
                EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
                EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
                restored.push_back(documentBytes(f));
                f.userEvent([&] { f.owner.undo.redo(); });
                dropRestoredFontMarks(f);
                EXPECT_EQ(documentBytes(f), deleted);
            }
            f.userEvent([&] { f.owner.undo.undo(); });
            f.owner.undo.removeAllActions();
        }
        ASSERT_EQ(restored.size(), 4u);
        for (size_t i = 1; i < restored.size(); ++i)
            EXPECT_EQ(restored[i], restored[0]) << i;
    }
}

// The families of the items in document order, their ids (wherever an id or a pointer names
// one of them) replaced by their places in that order: two pastes of the same records compare
// equal whatever ids they drew.
QByteArray familiesWithoutIds(const std::vector<ControllerItem*>& tops)
{
    std::vector<OutlineItem*> members;
    std::unordered_map<std::uint64_t, qint64> places;
    QByteArray shape;
    for (ControllerItem* top : tops)
        top->walkFamilies(top, true, [&](OutlineItem* item, bool) {
            places.emplace(item->uniqueIdValue(), qint64(members.size()));
            members.push_back(item);
            OutlineItem* owner = item->parentStored() ? item->parentStored() : item->attributeParentStored();
            const auto place = owner ? places.find(owner->uniqueIdValue()) : places.end();
            shape += QByteArray::number(place != places.end() ? place->second : -1);
            shape += item->isAttributeItem() ? "a " : "c ";
            return OutlineItem::WalkStep::Continue;
        });
    std::function<Value(const Value&)> renamed = [&](const Value& value) -> Value {
        if (value.type() == Value::Type::Integer)
            if (const auto found = places.find(value.toUInt64()); found != places.end())
                return Value(QStringLiteral("#%1").arg(found->second));
        if (const Ref<Array> array = value.toArray()) {
            Ref<Array> copy = Array::create();
            for (const Value& element : *array)
                copy->addObject(renamed(element));
            return Value(copy);
        }
        if (const Ref<Dictionary> dictionary = value.toDictionary()) {
            Ref<Dictionary> copy = Dictionary::create();
            dictionary->forEach([&](const QString& key, const Value& element) { copy->setObject(renamed(element), key); });
            return Value(copy);
        }
        return value;
    };
    Ref<Array> dictionaries = Array::create();
    for (OutlineItem* item : members)
        // A copy, so that reading an item does not change the form it keeps its fields in.
        dictionaries->addObject(renamed(Value(item->copyOfItemDictionary())));
    return shape + archivedDataWithRootObject(Value(dictionaries));
}

// What a paste test copies, where the copy goes and how it is pasted there.
struct CopiedCase {
    const char* name;
    std::vector<ControllerItem*> (*pick)(PasteboardFixture&);
    const char* destination;
    int mode;
};

ControllerItem* cloneOfB(PasteboardFixture& f)
{
    return static_cast<ControllerItem*>(f["b"]->lower());
}

const CopiedCase kFamilyWithAttributeItems {"a family with attribute items",
    [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a"]}; }, "c", 1};
const CopiedCase kEveryTopItem {"every top item",
    [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a"], f["b"], cloneOfB(f), f["c"]}; }, "c", 1};
const CopiedCase kCloneAndOriginal {"a clone and its original",
    [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["b"], cloneOfB(f)}; }, "a1", 2};
const CopiedCase kChildrenOfTwoParents {"children of two parents",
    [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a11"], f["a21"]}; }, "c", 3};
const CopiedCase kAnAttributeItem {"an attribute item",
    [](PasteboardFixture& f) { return std::vector<ControllerItem*> {static_cast<ControllerItem*>(f["a1"]->attribute())}; },
    "a2", 5};
const CopiedCase kIntoAClonedItem {"into a cloned item",
    [](PasteboardFixture& f) { return std::vector<ControllerItem*> {f["a1"], f["c"]}; }, "b", 2};

// Pastes the records as one user event, as the Paste command does.
std::vector<ControllerItem*> pasteInOneEvent(
    PasteboardFixture& f, const Ref<Array>& records, const char* destination, int mode, bool owned = false)
{
    std::vector<ControllerItem*> made;
    f.userEvent([&] {
        f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        made = f.controller->pasteItemsFromArray(records, f[destination], mode, owned);
        f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
    });
    return made;
}

// The items the pointers still name, in their order.
std::vector<ControllerItem*> itemsWithPointers(ControllerFixture& f, const std::vector<Ref<Dictionary>>& pointers)
{
    std::vector<ControllerItem*> items;
    for (const Ref<Dictionary>& pointer : pointers)
        if (ControllerItem* item = f.controller->itemWithPointer(pointer))
            items.push_back(item);
    return items;
}

// Records just read from the pasteboard are given to the items pasted from them: those items are
// what a copy of the records makes, and undo and redo bring the document back alike.
TEST(CopyRecordsArchive, APasteGivenTheRecordsReadMakesWhatACopyOfThemMakes)
{
    // Into a cloned item, the copy is made once in each member of the group: nothing may be given.
    for (const auto& [name, pick, destination, mode] :
        {kFamilyWithAttributeItems, kEveryTopItem, kCloneAndOriginal, kChildrenOfTwoParents, kIntoAClonedItem}) {
        SCOPED_TRACE(name);
        PasteboardFixture f;
        buildTrickyOutline(f);
        const QByteArray copied = archivedCopyRecordsOfItems(pick(f));
        const DocumentSnapshot before = DocumentSnapshot::of(f);
        std::vector<QByteArray> pasted;
        for (const bool owned : {true, false}) {
            const Ref<Array> records = decodeDocumentFormatPasteboardData(copied, nullptr);
            ASSERT_TRUE(records);
            std::vector<ControllerItem*> made = pasteInOneEvent(f, records, destination, mode, owned);
            ASSERT_FALSE(made.empty());
            pasted.push_back(familiesWithoutIds(made));
            // Undone and redone, the given items come back as they were made.
            const DocumentSnapshot after = DocumentSnapshot::of(f);
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
            f.userEvent([&] { f.owner.undo.redo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(after), "");
            f.userEvent([&] { f.owner.undo.undo(); });
        }
        EXPECT_EQ(pasted[0], pasted[1]);
        EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
    }
}

// Items pasted from a copy of the records keep their fields flat: they are what items keeping the
// copied dictionaries are, and stay so through undo, redo, a deletion of them and its undo, and a
// change of their fields.
TEST(CopyRecordsArchive, ItemsPastedFlatAreWhatItemsKeepingTheCopiedDictionariesAre)
{
    const RouteSwitchRestored restore(structure_support::setMadeItemsFlat);
    for (const auto& [name, pick, destination, mode] :
        {kFamilyWithAttributeItems, kEveryTopItem, kCloneAndOriginal, kAnAttributeItem, kIntoAClonedItem}) {
        SCOPED_TRACE(name);
        PasteboardFixture f;
        buildTrickyOutline(f);
        const QByteArray copied = archivedCopyRecordsOfItems(pick(f));
        const DocumentSnapshot before = DocumentSnapshot::of(f);
        std::vector<std::vector<QByteArray>> routes;
        for (const bool flat : {true, false}) {
            SCOPED_TRACE(flat ? "flat" : "dictionaries");
            structure_support::setMadeItemsFlat(flat);
            const Ref<Array> records = decodeDocumentFormatPasteboardData(copied, nullptr);
            ASSERT_TRUE(records);
            std::vector<ControllerItem*> made = pasteInOneEvent(f, records, destination, mode);
            ASSERT_FALSE(made.empty());
            std::vector<Ref<Dictionary>> pointers;
            for (ControllerItem* item : made)
                pointers.push_back(item->pointerDictionary());
            auto current = [&] { return itemsWithPointers(f, pointers); };
            std::vector<QByteArray> states {familiesWithoutIds(made)};
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
            f.userEvent([&] { f.owner.undo.redo(); });
            states.push_back(familiesWithoutIds(current()));
            // Pasted again, then deleted and brought back: the deletion's records are made from
            // the pasted items.
            f.userEvent([&] { f.owner.undo.undo(); });
            const Ref<Array> again = decodeDocumentFormatPasteboardData(copied, nullptr);
            made = pasteInOneEvent(f, again, destination, mode);
            ASSERT_FALSE(made.empty());
            pointers.clear();
            for (ControllerItem* item : made)
                pointers.push_back(item->pointerDictionary());
            const DocumentSnapshot pasted = DocumentSnapshot::of(f);
            states.push_back(familiesWithoutIds(made));
            deleteInOneEvent(f, made);
            EXPECT_TRUE(current().empty());
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(pasted), "");
            states.push_back(familiesWithoutIds(current()));
            // Fields changed on the pasted items read back the same.
            for (ControllerItem* item : current()) {
                item->setObject(Value(QStringLiteral("changed")), KeyValue, FieldComment);
                item->setObject(Value(), KeyValue, QStringLiteral("_column_note"));
                item->setObject(true, KeyBookmark, FieldItem);
            }
            states.push_back(familiesWithoutIds(current()));
            EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
            routes.push_back(states);
            // Back to the outline as it was for the other route.
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
        }
        ASSERT_EQ(routes.size(), 2u);
        EXPECT_EQ(routes[0], routes[1]);
    }
}

// What an item made from copy nodes is beyond its fields: its class, register, clone state,
// compiled stylesheet, the kind of its id and whether it shows, member by member in document order.
QByteArray madeItemStates(const std::vector<ControllerItem*>& tops, const Outline& register_)
{
    QByteArray states;
    for (ControllerItem* top : tops)
        top->walkFamilies(top, true, [&](OutlineItem* member, bool) {
            auto* item = static_cast<ControllerItem*>(member);
            states += item->className().toUtf8();
            states += item->outline() == &register_ ? " ours" : " elsewhere";
            states += register_.isRegistered(item) ? " registered" : " loose";
            states += item->isClone() ? " clone" : "";
            states += item->isCloned() ? " cloned" : "";
            states += item->stylesheetArrayCache() ? " styled" : " unstyled";
            states += item->isShown() ? " shown" : " hidden";
            states += " id kind " + QByteArray::number(int(item->uniqueId().numberKind()));
            states += item->uniqueIdValue() != 0 ? " numbered\n" : " unnumbered\n";
            return OutlineItem::WalkStep::Continue;
        });
    return states;
}

// Whether each made item, member by member in document order, is on the bookmarks list.
QByteArray bookmarkListings(PasteboardFixture& f, const std::vector<ControllerItem*>& tops)
{
    const std::vector<ControllerItem*>& listed = f.controller->bookmarkedItems();
    QByteArray listings;
    for (ControllerItem* top : tops)
        top->walkFamilies(top, true, [&](OutlineItem* member, bool) {
            listings += std::find(listed.begin(), listed.end(), member) != listed.end() ? 'b' : '-';
            return OutlineItem::WalkStep::Continue;
        });
    return listings + '\n';
}

// Pastes the copy as the route switches stand, undoes and redoes the paste, deletes the pasted
// items and brings them back, and changes their fields; `states` gets what the made items are at
// each step (their ids left out) and whether the records were left as read. The outline is left
// as it was.
void pasteStepByStep(PasteboardFixture& f, const QByteArray& copied, const CopiedCase& copy, std::vector<QByteArray>& states)
{
    const DocumentSnapshot before = DocumentSnapshot::of(f);
    Outline& register_ = f.document->outline();
    std::vector<Ref<Dictionary>> pointers;
    auto current = [&] { return itemsWithPointers(f, pointers); };
    auto note = [&](const std::vector<ControllerItem*>& items) {
        states.push_back(familiesWithoutIds(items) + madeItemStates(items, register_) + bookmarkListings(f, items));
    };
    const Ref<Array> records = decodeDocumentFormatPasteboardData(copied, nullptr);
    ASSERT_TRUE(records);
    const QByteArray read = archivedDataWithRootObject(Value(records));
    std::vector<ControllerItem*> made = pasteInOneEvent(f, records, copy.destination, copy.mode);
    ASSERT_FALSE(made.empty());
    // Copied, the records stay as they were read; into a cloned place they are given.
    states.push_back(archivedDataWithRootObject(Value(records)) == read ? "records as read" : "records given");
    for (ControllerItem* item : made)
        pointers.push_back(item->pointerDictionary());
    note(made);
    const DocumentSnapshot pasted = DocumentSnapshot::of(f);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(pasted), "");
    note(current());
    // Deleted and brought back: the deletion's records are given to the restored items.
    deleteInOneEvent(f, current());
    EXPECT_TRUE(current().empty());
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(pasted), "");
    note(current());
    for (ControllerItem* item : current()) {
        item->setObject(Value(QStringLiteral("changed")), KeyValue, FieldComment);
        item->setObject(true, KeyBookmark, FieldItem);
    }
    note(current());
    EXPECT_TRUE(registeredItemsOutsideTree(register_).empty());
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
}

// Pastes each case's copy, as pasteStepByStep does, with the switch's route on and off, and
// expects the same states of both; `prepare` changes the outline before the copy is taken.
void expectPasteRoutesAlike(void (*set)(bool), std::initializer_list<CopiedCase> cases, int underC = 0,
    const std::function<void(PasteboardFixture&)>& prepare = {})
{
    const RouteSwitchRestored restore(set);
    for (const CopiedCase& copy : cases) {
        SCOPED_TRACE(copy.name);
        PasteboardFixture f;
        buildTrickyOutline(f, underC);
        if (prepare)
            prepare(f);
        const QByteArray copied = archivedCopyRecordsOfItems(copy.pick(f));
        std::vector<std::vector<QByteArray>> routes;
        for (const bool on : {true, false}) {
            SCOPED_TRACE(on ? "the route on" : "the route off");
            set(on);
            routes.emplace_back();
            pasteStepByStep(f, copied, copy, routes.back());
        }
        ASSERT_EQ(routes.size(), 2u);
        EXPECT_EQ(routes[0], routes[1]);
    }
}

// Items that take the fields made for them are made bare, as items read from a file are: they are
// what items made new and then given the fields are, pasted, undone and redone, deleted and
// brought back by the deletion's given records, and changed afterwards.
TEST(CopyRecordsArchive, ItemsMadeBareForTheirFieldsAreWhatNewItemsGivenThemAre)
{
    expectPasteRoutesAlike(structure_support::setOwnFieldsMadeAsStored,
        {kFamilyWithAttributeItems, kEveryTopItem, kCloneAndOriginal, kAnAttributeItem, kIntoAClonedItem});
}

// Items pasted from records others hold are made flat from a copy of each value: they are what
// items taking a copy of the whole data are, pasted, undone and redone, deleted and brought back,
// and changed afterwards; the records they were made from are left as the copy leaves them.
TEST(CopyRecordsArchive, ItemsMadeFromCopiedEntriesAreWhatItemsTakingACopyOfTheDataAre)
{
    expectPasteRoutesAlike(structure_support::setCopiedEntriesMadeFlat,
        {kFamilyWithAttributeItems, kEveryTopItem, kCloneAndOriginal, kAnAttributeItem, kIntoAClonedItem});
}

// The items of a large paste are made from the copied records on several cores before they are
// placed, or each as it is placed: both make the same items (fields, compiled stylesheets, clone
// state, bookmarks), undone, redone, deleted and brought back alike, for hundreds of copied items
// with attribute items, children, bookmarks, a clone and its original, and into a cloned item.
TEST(CopyRecordsArchive, ItemsOfALargePasteMadeOnSeveralCoresAreWhatItemsMadeOneByOneAre)
{
    // Bookmarked items among the copied ones: the pasted copies join the bookmarks list.
    expectPasteRoutesAlike(structure_support::setCopiedItemsMadeAlongside, {kEveryTopItem, kIntoAClonedItem}, 400,
        [](PasteboardFixture& f) {
            for (int i = 0; i < 400; i += 7) {
                ControllerItem* item = f["c" + std::to_string(i)];
                item->setObjectDirectly(true, KeyBookmark, FieldItem);
                f.controller->addToBookmarksListWith(item);
            }
        });
}

// Data the archive shares between records, or keeps frozen, is copied: each pasted item owns a
// mutable copy of its own. A compiled stylesheet shared by records is taken by identity.
TEST(CopyRecordsArchive, SharedOrFrozenDataIsCopiedForEachPastedItem)
{
    auto node = [](const Ref<Dictionary>& comment, const Value& cache = Value()) {
        Ref<Dictionary> data = Dictionary::create({{FieldText, Value(Dictionary::create({{KeyValue, Value(AttributedString::create(QStringLiteral("x"))->mutableCopy())}}))},
            {FieldComment, Value(comment)}});
        if (!cache.isNil())
            data->setObject(cache, KeyStyleSheetArrayCache);
        return Value(Dictionary::create({{CopyNodeData, Value(data)}}));
    };
    auto comment = [] { return Dictionary::create({{KeyValue, Value(QStringLiteral("note"))}}); };
    const Ref<Dictionary> shared = comment();
    const Ref<Dictionary> frozen = comment();
    frozen->setMutable(false);
    const Value cache(Dictionary::create({{FieldText, Value(Dictionary::create())}}));
    const struct {
        const char* name;
        Ref<Array> records;
    } cases[] = {
        {"each its own", Array::create({node(comment()), node(comment())})},
        {"one stylesheet cache for both", Array::create({node(comment(), cache), node(comment(), cache)})},
        {"one comment field for both", Array::create({node(shared), node(shared)})},
        {"a frozen comment field", Array::create({node(frozen), node(comment())})},
    };
    for (const auto& [name, records] : cases) {
        SCOPED_TRACE(name);
        const Ref<Array> read = decodeDocumentFormatPasteboardData(archivedDataWithRootObject(Value(records)), nullptr);
        ASSERT_TRUE(read);

        PasteboardFixture f;
        f.buildSmallOutline();
        const std::vector<ControllerItem*> made = pasteInOneEvent(f, read, "c", 1);
        ASSERT_EQ(made.size(), 2u);
        made[0]->setObject(Value(QStringLiteral("changed")), KeyValue, FieldComment);
        EXPECT_EQ(made[1]->objectForKeyDirectly(KeyValue, FieldComment).toString(), QStringLiteral("note"));
        EXPECT_TRUE(made[0]->itemRawDictionary()->dictionaryForKey(FieldComment)->isMutable());
        EXPECT_TRUE(made[1]->itemRawDictionary()->dictionaryForKey(FieldComment)->isMutable());
    }
}

// Items deleted together keep the neighbours' ids they held, instead of having each one stored
// and removed again as the run is unlinked: the items that stay (the rows below and above a run,
// a parent whose first or last children went) are linked and written as when each id was
// stored, and undo and redo bring back the same items either way. Runs at the start, middle and
// end of a family, a whole family of children, families with attribute items, a clone with its
// original, and runs with gaps.
TEST(CopyRecordsArchive, ItemsDeletedTogetherLeaveTheStayingItemsAsWhenEachLinkWasStored)
{
    const RouteSwitchRestored restore(structure_support::setLeavingItemsLinksLeft);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"the first children, with families and attribute items", {"a1", "a2"}},
        {"a run in the middle", {"c2", "c3", "c4"}},
        {"a run at the end", {"c4", "c5"}},
        {"every child", {"c1", "c2", "c3", "c4", "c5"}},
        {"runs with gaps", {"c1", "c2", "c4", "a2"}},
        {"a clone with its original and the next top item", {"b", "", "c"}},
        {"every top item", {"a", "b", "", "c"}},
    };
    for (const auto& [name, names] : cases) {
        SCOPED_TRACE(name);
        PasteboardFixture f;
        buildTrickyOutline(f);
        f.children("c", "c", 5);
        f.relayout();
        settle(f);
        std::vector<ControllerItem*> picked;
        for (const std::string& n : names)
            picked.push_back(n.empty() ? static_cast<ControllerItem*>(f["b"]->lower()) : f[n]);
        const DocumentSnapshot before = DocumentSnapshot::of(f);
        structure_support::setLeavingItemsLinksLeft(true);
        deleteInOneEvent(f, picked);
        EXPECT_TRUE(registeredItemsOutsideTree(f.document->outline()).empty());
        std::vector<QByteArray> deleted {documentBytes(f)};
        for (const bool left : {false, true, false}) {
            SCOPED_TRACE(left ? "links left" : "each link stored");
            f.userEvent([&] { f.owner.undo.undo(); });
            EXPECT_EQ(DocumentSnapshot::of(f).differenceFrom(before), "");
            structure_support::setLeavingItemsLinksLeft(left);
            f.userEvent([&] { f.owner.undo.redo(); });
            deleted.push_back(documentBytes(f));
        }
        for (size_t i = 1; i < deleted.size(); ++i)
            EXPECT_EQ(deleted[i], deleted[0]) << i;
    }
}

} // namespace
} // namespace ziv::test
