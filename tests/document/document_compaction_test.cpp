// Compaction every so many saves, the attachments it moves out of the item texts into the
// package and back into copies, and the attached files it keeps while anything can still bring
// their items back.
#include "lifecycle_test_support.h"

#include "model/ControllerItem.h"
#include "platform/text/TextAttachment.h"

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// The tests save a document several times and then judge it from two sides: the names and bytes of
// the entries in the package folder, and the texts held in memory or read back by reopening.
// setTextWithAttachment puts a small file into an item's text, attachedFiles lists what saves have
// written for such files, and attachmentWrapperOf shows whether the text still holds the bytes or
// only a link. The save path has to be scripted before the first save, because an untitled
// document asks where to go.
Ref<FileWrapper> attachmentWrapperOf(OutlineItem* item)
{
    // A field that holds no attributed text ends here with an empty reference, so a caller has to
    // test the result before using it.
    auto text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    if (!text)
        return {};
    Ref<FileWrapper> found;
    // The callback never stops the walk, so with several attachments the last one would win; the
    // tests put in one at most.
    text->enumerateAttribute(
        AttachmentAttributeName, Range {0, text->length()}, [&](const Value& value, Range, bool*) {
            if (auto attachment = value.as<TextAttachment>())
                found = attachment->fileWrapper();
        });
    return found;
}

void setTextWithAttachment(OutlineItem* item, const QByteArray& bytes)
{
    Ref<FileWrapper> file = FileWrapper::regularFileWithContents(bytes);
    // This name comes back as the end of the file's name in the package, where the differential
    // test looks for "_note.txt".
    file->setPreferredFilename(QStringLiteral("note.txt"));
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("see "));
    text->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(file)));
    item->setObject(Value(text), KeyValue, FieldText);
}

// Attached files are told from the rest by their leading underscore alone. Item files such as
// "items" or "items_..." have theirs later or not at all, so they are not counted.
QStringList attachedFiles(const QString& package)
{
    QStringList names;
    for (const QString& name : packageEntries(package))
        if (name.startsWith(u'_'))
            names.append(name);
    return names;
}

} // namespace

TEST(DocumentCompaction, TheIntervalIsClampedAndDefaultsToFifty)
{
    struct Case {
        bool autoCompact;
        int interval;
        int expected;
    };
    // With auto compaction off the set interval is ignored: 7 gives 50. With it on the value is
    // held within 1 to 50, so 0 and -3 become 1, 80 becomes 50, and 7 stays.
    for (const Case& c : {Case {false, 7, 50}, Case {true, 0, 1}, Case {true, -3, 1}, Case {true, 7, 7},
             Case {true, 50, 50}, Case {true, 80, 50}}) {
        Life life(Dictionary::create({{QStringLiteral("global.isAutoCompact"), c.autoCompact},
            {QStringLiteral("global.autoCompactInterval"), c.interval}}));
        EXPECT_EQ(life.doc->compactionInterval(), c.expected) << c.autoCompact << " " << c.interval;
    }
}

TEST(DocumentCompaction, ASaveAtAMultipleOfTheIntervalWritesOneWholeItemFile)
{
    Life life(Dictionary::create(
        {{QStringLiteral("global.isAutoCompact"), true}, {QStringLiteral("global.autoCompactInterval"), 2}}));
    std::vector<OutlineItem*> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(life.add(QStringLiteral("item %1").arg(i)));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument()); // never compacted: nothing saved before
    // The underscore matters: "items_" matches the files of differential saves, while the whole
    // item file is plain "items".
    EXPECT_EQ(countEntriesStartingWith(path, QStringLiteral("items_")), 0);
    life.edit(items[1], QStringLiteral("one"));
    ASSERT_TRUE(life.doc->saveDocument()); // saved_times 1: differential
    EXPECT_EQ(countEntriesStartingWith(path, QStringLiteral("items_")), 1);
    life.edit(items[2], QStringLiteral("two"));
    ASSERT_TRUE(life.doc->saveDocument()); // saved_times 2: compaction
    EXPECT_EQ(countEntriesStartingWith(path, QStringLiteral("items_")), 0);
    // The prefix "items" would match "items_" files too, so the 1 proves a single whole file only
    // together with the 0 checked just before.
    EXPECT_EQ(countEntriesStartingWith(path, QStringLiteral("items")), 1);
    // The count starts again at a compaction: the third save stores 1, as the first one did, and
    // not 3.
    EXPECT_EQ(life.reopen(path)->document().attributes()->integerForKey(kSavedTimesKey), 1);
    // "one" was written by the differential save and "two" by the compaction itself, so finding
    // both shows that compacting lost neither the earlier layer nor the current edit.
    EXPECT_EQ(Life::textsBelowTop(*life.reopen(path)).mid(1, 2), (QStringList {"one", "two"}));
}

TEST(DocumentCompaction, ADifferentialSaveMovesAttachmentsIntoThePackageAndCopiesCarryTheBytes)
{
    Life life;
    life.add(QStringLiteral("plain"));
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    OutlineItem* holder = life.add(QStringLiteral("holder"));
    for (int i = 0; i < 6; ++i)
        life.add(QStringLiteral("filler %1").arg(i));
    // Saving here makes the holder and the fillers known to the package, so the attachment is the
    // only change left for the next save.
    ASSERT_TRUE(life.doc->saveDocument());
    setTextWithAttachment(holder, "attached bytes");
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_GE(countEntriesStartingWith(path, QStringLiteral("items_")), 1);

    const QStringList attached = attachedFiles(path);
    ASSERT_EQ(attached.size(), 1);
    EXPECT_TRUE(attached.first().endsWith(QStringLiteral("_note.txt")));
    QFile file(QDir(path).filePath(attached.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("attached bytes"));
    // This reads the live item, not a reopened one: the save itself has to swap the regular file
    // in the text for a link.
    Ref<FileWrapper> wrapper = attachmentWrapperOf(holder);
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(wrapper->isSymbolicLink()) << "the text now refers to the file";

    // A copy of the item leaves the package: it carries the bytes again.
    Ref<Array> nodes = Array::create();
    // The copy call belongs to ControllerItem, and the cast is unchecked, so it relies on the
    // document making its items of that type. The holder's own node is the first in the array.
    static_cast<ControllerItem*>(holder)->recursiveItemArrayForCopy(*nodes, holder, false, false, false);
    const Ref<Dictionary> data = nodes->objectAtIndex(0).toDictionary()->dictionaryForKey(CopyNodeData);
    // In copied data the field comes first and the value key second, the reverse of the argument
    // order in objectForKeyDirectly.
    auto copied = data->dictionaryForKey(FieldText)->objectForKey(KeyValue).as<AttributedString>();
    ASSERT_TRUE(copied);
    Ref<FileWrapper> copiedWrapper;
    copied->enumerateAttribute(
        AttachmentAttributeName, Range {0, copied->length()}, [&](const Value& value, Range, bool*) {
            if (auto attachment = value.as<TextAttachment>())
                copiedWrapper = attachment->fileWrapper();
        });
    ASSERT_TRUE(copiedWrapper);
    EXPECT_TRUE(copiedWrapper->isRegularFile());
    EXPECT_EQ(copiedWrapper->regularFileContents(), QByteArray("attached bytes"));
}

TEST(DocumentCompaction, AttachedFilesStayWhileUndoCanBringTheirItemBack)
{
    // Interval 1 makes every save after the first a compaction, so each later save is a chance to
    // trash the file.
    Life life(Dictionary::create(
        {{QStringLiteral("global.isAutoCompact"), true}, {QStringLiteral("global.autoCompactInterval"), 1}}));
    OutlineItem* holder = life.add(QStringLiteral("holder"));
    OutlineItem* other = life.add(QStringLiteral("other"));
    setTextWithAttachment(holder, "keep me");
    const QString path = life.path(QStringLiteral("doc.ziv2"));
    life.questions.savePath = path;
    ASSERT_TRUE(life.doc->saveDocument());
    life.edit(other, QStringLiteral("1"));
    ASSERT_TRUE(life.doc->saveDocument()); // compaction: the attachment becomes a file
    ASSERT_EQ(attachedFiles(path).size(), 1);

    // The item is deleted, undoably.
    Outline& outline = life.doc->document().outline();
    holder->unlinkItem();
    outline.removeItem(holder, true, true);
    // The action does nothing when run. What the test needs is an undo step that names the holder,
    // since that makes the deleted item count as reachable.
    life.doc->undoManager().registerUndo(holder, [] {});
    life.endEvent();
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_EQ(attachedFiles(path).size(), 1) << "undo can still bring the item back";

    life.doc->undoManager().removeAllActions();
    life.edit(other, QStringLiteral("2"));
    // The edit before this gives the save something to write but registers an undo step of its
    // own, so the stack is emptied a second time to be bare when the save runs.
    life.doc->undoManager().removeAllActions();
    ASSERT_TRUE(life.doc->saveDocument());
    EXPECT_TRUE(attachedFiles(path).isEmpty()) << "unreachable now: trashed at the next compaction";
}
