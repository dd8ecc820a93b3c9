// Attachments and resource locations: moving attachments into the package behind links, the
// repair of links after the document or its files moved, movie previews, PICT pictures, and the
// pointer that names the item's document.
#include "controller_item_support.h"

#include "model/ModelHooks.h"
#include "platform/values/Archiver.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "toolbox/Files.h"
#include "toolbox/Images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

namespace {

// Only the preferred name is set here; a test that also needs an actual file name sets it itself,
// as MoviePreviews does. A null preferredName gives the wrapper without a name that the "no name"
// case needs.
Ref<FileWrapper> regular(const QByteArray& contents, const QString& preferredName)
{
    Ref<FileWrapper> wrapper = FileWrapper::regularFileWithContents(contents);
    wrapper->setPreferredFilename(preferredName);
    return wrapper;
}

// The attachment is appended behind the single letter "x", so it sits at index 1. The ranges {1,
// 1} in the tests and the default index of attachmentWrapper rely on this; a longer lead text
// would shift them all.
Ref<AttributedString> withAttachment(const Ref<FileWrapper>& wrapper)
{
    Ref<AttributedString> text = AttributedString::create(QStringLiteral("x"));
    text->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper)));
    return text;
}

// Reads the text from the item on each call, so it shows what a conversion or refresh left there
// and not the wrapper the test put in. The item must already hold an attributed string in
// FieldText. The result is null when the character at index carries no attachment.
Ref<FileWrapper> attachmentWrapper(OutlineItem* item, qsizetype index = 1)
{
    auto text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    auto attachment = text->attributeAtIndex(AttachmentAttributeName, index).as<TextAttachment>();
    return attachment ? attachment->fileWrapper() : nullptr;
}

// The bytes form a real picture that can be decoded again, which the PICT test needs. The fill
// comes first because a new QImage of a given size starts with undefined pixels.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return PngDataWithImage(image);
}

// The folder must exist already, since QFile creates no folders. The bytes are on disk when this
// returns, because the destructor closes the file. A failed assertion leaves only this helper, and
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(Attachments, MovedIntoThePackageBehindLinks)
{
    QTemporaryDir folder;
    ControllerTree tree;
    // All cases write into the same folder but use an item of their own, so a file left by an
    // earlier case does not count for a later one.
    struct Case {
        const char* name;
        QString preferredName;
        // Only the end of the file name is fixed: the name must start with an underscore and end
        // like this, and what lies between is left open. For "../../escape.txt" just the last
        // component may survive, giving "_escape.txt".
        QString fileNameEnd;
    } cases[] = {
        {"named file", QStringLiteral("photo.png"), QStringLiteral("_photo.png")},
        {"no name", QString(), QStringLiteral("_attachment")},
        {"name that climbs out of the folder", QStringLiteral("../../escape.txt"),
            QStringLiteral("_escape.txt")},
    };
    for (const Case& c : cases) {
        ControllerItem* item = tree.child("root", c.name);
        item->setObject(withAttachment(regular("bytes", c.preferredName)), KeyValue, FieldText);
        // A second wrapper hangs on the same character as an attribute, apart from the attachment.
        // Its contents and name differ from those of the attachment, so a mix-up of the two would
        // show in the checks below.
        Ref<FileWrapper> image = regular("original", QStringLiteral("big.png"));
        // The attribute goes onto the text as the item holds it, after setObject, and so the
        // conversion meets it together with the attachment.
        item->objectForKeyDirectly(KeyValue, FieldText)
            .as<AttributedString>()
            ->addAttribute(QURImageFileAttributeName, image, {1, 1});
        item->convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(folder.path());

        Ref<FileWrapper> link = attachmentWrapper(item);
        ASSERT_TRUE(link && link->isSymbolicLink()) << c.name;
        const QString file = link->symbolicLinkDestination();
        // This is the check that matters for "../../escape.txt": the written file must lie
        // directly in the folder, neither above it nor in a subfolder.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(folder.path()).absolutePath()) << c.name;
        EXPECT_TRUE(file.endsWith(c.fileNameEnd)) << c.name;
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QLatin1Char('_'))) << c.name;
        // The link carries the name of its file as well as the destination. BrokenLinksFoundAgain
        // shows why that counts: a link with a file name is left alone by the refresh, one without
        // is repaired.
        EXPECT_EQ(link->filename(), QFileInfo(file).fileName()) << c.name;
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(written.readAll(), QByteArray("bytes")) << c.name;
        auto text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
        // The conversion also records a location dictionary on the attachment's character. It
        // names the same file as the link, so the file can still be looked up when the link's
        // destination no longer holds.
        Ref<Dictionary> location = text->attributeAtIndex(YXFileInfoAttributeName, 1).toDictionary();
        ASSERT_TRUE(location) << c.name;
        EXPECT_EQ(location->stringForKey(QStringLiteral("filename")), file) << c.name;
        Ref<FileWrapper> imageLink = text->attributeAtIndex(QURImageFileAttributeName, 1).as<FileWrapper>();
        ASSERT_TRUE(imageLink && imageLink->isSymbolicLink()) << c.name;
        // The image becomes a link too, but keeps the preferred name it had before the move.
        EXPECT_EQ(imageLink->preferredFilename(), QStringLiteral("big.png")) << c.name;
    }
    // Without a folder nothing moves.
    ControllerItem* item = tree.child("root", "kept");
    item->setObject(withAttachment(regular("bytes", QStringLiteral("a.txt"))), KeyValue, FieldText);
    item->convertAttachmentsFromRegularOnesToSymbolicOnesWithPath(QString());
    EXPECT_TRUE(attachmentWrapper(item)->isRegularFile());
}

// Sets up a document that was moved from old/ to new/. Both packages exist as folders, and the
// document already carries its new path. The former path is not recorded here; tests that need it
// set the attribute "document.last_saved_path" themselves.
class LinkRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders come first because writeFile cannot create them. If one of these assertions
        // fails, the test body does not run.
        ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("old/doc.ziv2")));
        ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("new/doc.ziv2")));
        oldDocument = temp.path() + QStringLiteral("/old/doc.ziv2");
        newDocument = temp.path() + QStringLiteral("/new/doc.ziv2");
        tree.document->setFileName(newDocument);
        item = tree.child("root", "a");
    }
    // Fetched anew on each call, so a check after the refresh sees the stored text even if the
    // refresh replaced the object.
    Ref<AttributedString> text()
    {
        return item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
    }

    // Declared before the tree and therefore destroyed after it, so the folder still exists while
    // the document and its items go away.
    QTemporaryDir temp;
    QString oldDocument, newDocument;
    ControllerTree tree;
    ControllerItem* item = nullptr;
};

TEST_F(LinkRepair, DocumentMovedRebasesOrDropsLocations)
{
    // Only kept.txt is written. The file gone.txt never exists, so its location cannot be found
    // from either place.
    writeFile(temp.path() + QStringLiteral("/old/kept.txt"), "k");
    tree.document->setAttribute(oldDocument, QStringLiteral("document.last_saved_path"));
    // "kept" covers characters 0 to 3 and "gone" 5 to 8, with a space between that has no
    // location. The check at index 6 therefore falls inside "gone".
    Ref<AttributedString> value = AttributedString::create(QStringLiteral("kept gone"));
    // Found where it lies relative to the old place, then recorded relative to the new one.
    value->addAttribute(YXFileInfoAttributeName,
        resourceLocationDictionaryWithPathAndBasePath(
            temp.path() + QStringLiteral("/old/kept.txt"), oldDocument),
        {0, 4});
    value->addAttribute(YXFileInfoAttributeName,
        resourceLocationDictionaryWithPathAndBasePath(
            temp.path() + QStringLiteral("/old/gone.txt"), oldDocument),
        {5, 4});
    item->setObject(value, KeyValue, FieldText);
    item->setSelectedRanges(Array::create({Value::range({0, 1})}), FieldText);

    EXPECT_TRUE(item->updateRelativePathToResourceLocationInformationWithPath());
    Ref<Dictionary> kept = text()->attributeAtIndex(YXFileInfoAttributeName, 0).toDictionary();
    ASSERT_TRUE(kept);
    // The file itself did not move, so the rebased dictionary has to lead from the new document
    // back to old/kept.txt.
    EXPECT_EQ(pathFromResourceLocationDictionaryWithBasePath(kept, newDocument),
        QFileInfo(temp.path() + QStringLiteral("/old/kept.txt")).absoluteFilePath());
    // The path counts from the folder that contains the document, not from the package: one step
    // up from new/, then down into old/.
    EXPECT_EQ(kept->stringForKey(QStringLiteral("relative path")), QStringLiteral("../old/kept.txt"));
    EXPECT_TRUE(text()->attributeAtIndex(YXFileInfoAttributeName, 6).isNil());
    // Every run drops the stored selections.
    EXPECT_TRUE(item->objectForKeyDirectly(KeySelectedRanges, FieldText).isNil());
}

TEST_F(LinkRepair, BrokenLinksFoundAgain)
{
    // A link whose file now lies in the package under the same name: repaired when it lacks a
    // file name, left alone when it has one.
    writeFile(newDocument + QStringLiteral("/_0001_pic.png"), "p");
    // Nothing exists under /gone, so the destination is broken. Its last component,
    // "_0001_pic.png", equals the name of the file just written into the package, and this link
    // has no file name yet.
    Ref<FileWrapper> unnamed
        = FileWrapper::symbolicLinkWithDestination(QStringLiteral("/gone/_0001_pic.png"));
    item->setObject(withAttachment(unnamed), KeyValue, FieldText);
    EXPECT_TRUE(item->updateRelativePathToResourceLocationInformationWithPath());
    EXPECT_EQ(
        attachmentWrapper(item)->symbolicLinkDestination(), newDocument + QStringLiteral("/_0001_pic.png"));
    // The repair fills in the file name as well, which puts the link in the state that the next
    // part expects to be left alone.
    EXPECT_EQ(attachmentWrapper(item)->filename(), QStringLiteral("_0001_pic.png"));

    // Same broken destination, but with a file name. Setting the new text replaces the repaired
    // one, so the result of the first part has no influence.
    Ref<FileWrapper> named = FileWrapper::symbolicLinkWithDestination(QStringLiteral("/gone/_0001_pic.png"));
    named->setFilename(QStringLiteral("_0001_pic.png"));
    item->setObject(withAttachment(named), KeyValue, FieldText);
    EXPECT_FALSE(item->updateRelativePathToResourceLocationInformationWithPath());

    // A link found through its location dictionary.
    writeFile(temp.path() + QStringLiteral("/new/moved.txt"), "m");
    // The name x.txt matches nothing in the package, and the real file has another name and lies
    // beside the package. Only the location dictionary can lead to moved.txt.
    Ref<AttributedString> value
        = withAttachment(FileWrapper::symbolicLinkWithDestination(QStringLiteral("/gone/x.txt")));
    value->addAttribute(YXFileInfoAttributeName,
        resourceLocationDictionaryWithPathAndBasePath(
            temp.path() + QStringLiteral("/new/moved.txt"), newDocument),
        {1, 1});
    item->setObject(value, KeyValue, FieldText);
    EXPECT_TRUE(item->updateRelativePathToResourceLocationInformationWithPath());
    EXPECT_EQ(QFileInfo(attachmentWrapper(item)->symbolicLinkDestination()).fileName(),
        QStringLiteral("moved.txt"));
}

// A preview stays only when it covers a single character whose file is a movie. The three cases
// break one condition at a time: the first is a movie with too long a run, the second a run of the
// right length on a text file. "clip.MOV" shows that capitals in the extension do not matter.
TEST_F(LinkRepair, MoviePreviews)
{
    struct Case {
        const char* name;
        QString movieName;
        qsizetype runLength;
        bool kept;
    } cases[] = {
        {"preview over two characters", QStringLiteral("clip.mov"), 2, false},
        {"not a movie", QStringLiteral("notes.txt"), 1, false},
        {"a movie", QStringLiteral("clip.MOV"), 1, true},
    };
    for (const Case& c : cases) {
        Ref<FileWrapper> wrapper = regular("m", c.movieName);
        // The actual file name is set along with the preferred one, so both names agree on the
        // extension.
        wrapper->setFilename(c.movieName);
        Ref<AttributedString> value = withAttachment(wrapper);
        // The range is {0, 2} for the long run and {1, 1} otherwise. Both include index 1, where
        // the attachment sits and where the check below looks.
        value->addAttribute(QURMoviePreviewImageAttributeName, Value(QStringLiteral("preview")),
            {c.runLength == 2 ? 0 : 1, c.runLength});
        item->setObject(value, KeyValue, FieldText);
        // The return value tells whether the text was changed, so it is true exactly when the
        // preview was dropped.
        EXPECT_EQ(item->updateRelativePathToResourceLocationInformationWithPath(), !c.kept) << c.name;
        EXPECT_EQ(text()->attributeAtIndex(QURMoviePreviewImageAttributeName, 1).isNil(), !c.kept) << c.name;
    }
}

// All cases hold the same PNG bytes under different names, so the extension alone decides whether
// a picture is converted. Only the lower-case "pict" counts.
TEST(Attachments, PictPicturesBecomePng)
{
    ControllerTree tree;
    struct Case {
        const char* name;
        QString preferredName;
        bool converted;
        QString newName;
    } cases[] = {
        {"lower-case pict", QStringLiteral("scan.pict"), true, QStringLiteral("scan.png")},
        {"capitals are left", QStringLiteral("scan.PICT"), false, QString()},
        {"other pictures are left", QStringLiteral("scan.png"), false, QString()},
    };
    for (const Case& c : cases) {
        ControllerItem* item = tree.child("root", c.name);
        Ref<AttributedString> value = withAttachment(regular(pngBytes(), c.preferredName));
        // An empty location dictionary is enough here: what counts is that the attribute is
        // present before the conversion and gone after it, when the picture has a new name.
        value->addAttribute(YXFileInfoAttributeName, Dictionary::create(), {1, 1});
        item->setObject(value, KeyValue, FieldText);
        EXPECT_EQ(item->convertPictFromPng(), c.converted) << c.name;
        Ref<FileWrapper> wrapper = attachmentWrapper(item);
        if (c.converted) {
            EXPECT_EQ(wrapper->preferredFilename(), c.newName) << c.name;
            // The format is given explicitly, so bytes that are a readable picture of another kind
            // would not pass.
            EXPECT_FALSE(QImage::fromData(wrapper->regularFileContents(), "PNG").isNull()) << c.name;
            auto text = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
            EXPECT_TRUE(text->attributeAtIndex(YXFileInfoAttributeName, 1).isNil()) << c.name;
        } else {
            EXPECT_EQ(wrapper->preferredFilename(), c.preferredName) << c.name;
        }
    }
}

TEST(Attachments, PointerWithTheDocumentFile)
{
    ControllerTree tree;
    ControllerItem* item = tree.child("root", "a");
    // Must run before the document gets its file name: as long as there is none, the pointer has
    // no file entry at all, not an empty one.
    EXPECT_FALSE(item->pointerDictionaryWithFilename()->containsKey(PointerFileInfo));
    EXPECT_TRUE(item->filename().isNull()); // no window-side document
    tree.document->setFileName(QStringLiteral("/tmp/some/doc.ziv2"));
    Ref<Dictionary> pointer = item->pointerDictionaryWithFilename();
    // The item's id is in the pointer alongside the file entry.
    EXPECT_EQ(pointer->objectForKey(PointerID).toUInt64(), item->uniqueIdValue());
    EXPECT_EQ(pointer->dictionaryForKey(PointerFileInfo)->stringForKey(QStringLiteral("filename")),
        QStringLiteral("/tmp/some/doc.ziv2"));
}

} // namespace

// The refresh after opening looks at every item; most have nothing to refresh. Stored selections
// are still dropped from every field, and an item without links is left exactly as it was.
TEST_F(LinkRepair, SelectionsAreDroppedAndPlainItemsLeftAlone)
{
    // The recorded path differs from the current one, so the document counts as moved and the
    // refresh has a reason to look at links. That it still changes nothing is due to the item.
    tree.document->setAttribute(oldDocument, QStringLiteral("document.last_saved_path"));
    Ref<AttributedString> plain = AttributedString::create(QStringLiteral("plain words"));
    // An attribute that has nothing to do with files, so the text has a run to look at but no link
    // in it.
    plain->addAttribute(QStringLiteral("NSFont"), Value(QStringLiteral("Helvetica 12")), {0, 5});
    item->setObject(plain, KeyValue, FieldText);
    item->setObject(AttributedString::create(QStringLiteral("a note")), KeyValue, FieldComment);
    // A deep copy, because a later change to the item's own dictionaries could otherwise reach the
    // value it is compared with.
    const Value untouched = Value(item->itemRawDictionary()).deepCopy();
    EXPECT_FALSE(item->updateRelativePathToResourceLocationInformationWithPath());
    EXPECT_EQ(Value(item->itemRawDictionary()), untouched);

    // Two kinds of stored selection under different keys and in different fields, so the refresh
    // has to visit more than the first field and the first key.
    item->setSelectedRanges(Array::create({Value::range({0, 1})}), FieldText);
    item->setObjectDirectly(Value::range({1, 2}), QStringLiteral("selected range"), FieldComment);
    // Dropping selections does not count as a change in the return value: it stays false although
    // both entries go.
    EXPECT_FALSE(item->updateRelativePathToResourceLocationInformationWithPath());
    EXPECT_TRUE(item->objectForKeyDirectly(KeySelectedRanges, FieldText).isNil());
    EXPECT_TRUE(item->objectForKeyDirectly(QStringLiteral("selected range"), FieldComment).isNil());
    // The dictionary equals the copy taken before the selections were set, so no empty entry
    // remains in their place.
    EXPECT_EQ(Value(item->itemRawDictionary()), untouched);

    // A link in a second text field is still found behind a plain first one.
    writeFile(temp.path() + QStringLiteral("/old/kept.txt"), "k");
    Ref<AttributedString> linked = AttributedString::create(QStringLiteral("kept"));
    linked->addAttribute(YXFileInfoAttributeName,
        resourceLocationDictionaryWithPathAndBasePath(temp.path() + QStringLiteral("/old/kept.txt"), oldDocument),
        {0, 4});
    // FieldText still holds the plain words. A refresh that stopped after the first text without
    // links would return false here.
    item->setObject(linked, KeyValue, FieldComment);
    EXPECT_TRUE(item->updateRelativePathToResourceLocationInformationWithPath());
}

// The refresh after opening lets go of the items it is told it could not change: each kind of
// thing the refresh acts on is told, and an item told otherwise comes out of the refresh as it
// went in.
TEST_F(LinkRepair, TheRefreshIsToldOfEveryItemItCouldChange)
{
    tree.document->setAttribute(oldDocument, QStringLiteral("document.last_saved_path"));
    // The location points to a file that does not exist, so a refresh would have to drop it. With
    // mutableText false the caller gets an immutable copy of the same text, which the refresh
    // cannot change.
    auto linked = [&](bool mutableText) {
        Ref<AttributedString> value = AttributedString::create(QStringLiteral("a link"));
        value->addAttribute(YXFileInfoAttributeName,
            resourceLocationDictionaryWithPathAndBasePath(temp.path() + QStringLiteral("/old/gone.txt"), oldDocument),
            {0, 1});
        return mutableText ? value : value->copy();
    };
    struct Case {
        const char* name;
        std::function<void(ControllerItem*)> give;
        // The answer expected from mayChangeInLinksRefresh. True means only that a change is
        // possible; false is a promise that the refresh leaves the item as it is, and the loop
        // below tests that promise.
        bool told;
    };
    const Case cases[] = {
        {"plain text", [](ControllerItem* it) { it->setObject(AttributedString::create(QStringLiteral("plain")), KeyValue, FieldText); }, false},
        {"empty text", [](ControllerItem* it) { it->setObject(AttributedString::create(QString()), KeyValue, FieldText); }, false},
        {"a kept selection", [](ControllerItem* it) { it->setSelectedRanges(Array::create({Value::range({0, 1})}), FieldText); }, true},
        {"a link to a file", [&](ControllerItem* it) { it->setObject(linked(true), KeyValue, FieldText); }, true},
        {"a link in a text that cannot change", [&](ControllerItem* it) { it->setObject(linked(false), KeyValue, FieldText); }, false},
        {"an attachment", [](ControllerItem* it) { it->setObject(withAttachment(regular("b", QStringLiteral("b.txt"))), KeyValue, FieldText); }, true},
        {"a connection anchor", [](ControllerItem* it) {
             Ref<AttributedString> value = AttributedString::create(QStringLiteral("anchored"));
             value->addAttribute(TextConnectionAttributeName, Value(QStringLiteral("t1")), {0, 3});
             it->setObject(value, KeyValue, FieldText);
         }, true},
        {"a run of many attributes", [](ControllerItem* it) {
             Ref<AttributedString> value = AttributedString::create(QStringLiteral("styled"));
             // None of these twelve attributes is a link, yet the expected answer is true. The
             // question may be answered too cautiously, but not the other way round.
             for (int i = 0; i < 12; ++i)
                 value->addAttribute(QStringLiteral("attribute %1").arg(i), Value(i), {0, 2});
             it->setObject(value, KeyValue, FieldText);
         }, true},
        {"fields kept as dictionaries", [](ControllerItem* it) {
             it->setObject(AttributedString::create(QStringLiteral("plain")), KeyValue, FieldText);
             // Called for its effect, not its result: after this the item keeps its fields as
             // dictionaries. The loop leaves this item as it is and does not rebuild it flat.
             it->itemRawDictionary();
         }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerItem* given = tree.child("root", "case " + std::to_string(n++));
        c.give(given);
        ControllerItem* it = given;
        // Made flat of the same fields, as opening makes items of their stored fields.
        if (std::string(c.name) != "fields kept as dictionaries") {
            // The rebuilt item gets an id of its own, as the given item stays in the tree with its
            // old one. Since n was already raised above, the first case uses 90001.
            std::vector<ArchiveFieldEntry> entries {{FieldItem, KeyUniqueId, Value::unsignedInteger(90000 + n)}};
            given->forEachFieldEntry([&](const QString& field, const QString& key, const Value& value) {
                // Skips the given item's entries under FieldItem, its id among them, so they
                // cannot compete with the new id put in above.
                if (field != FieldItem)
                    entries.push_back({field, key, value});
                return true;
            });
            const Ref<OutlineItem> made = tree.document->itemFromStoredEntries(entries);
            ASSERT_TRUE(made);
            it = static_cast<ControllerItem*>(made.get());
            // The tree has to hold a reference of its own, because made ends with this block while
            // the raw pointer is used after it.
            tree.held.push_back(Ref<ControllerItem>(it));
            tree.place(tree.root, it, false);
            // Without a flat item the answer would be that of the last case, and the case would no
            // longer test its own content.
            ASSERT_TRUE(it->keepsFieldsFlat());
        }
        // Asked before itemRawDictionary is called below, since that call ends the flat storage
        // and with it the basis of the answer.
        EXPECT_EQ(it->mayChangeInLinksRefresh(), c.told);
        // An item that was told may or may not change, so nothing more can be required of it.
        if (c.told)
            continue;
        const Value before = Value(it->itemRawDictionary()).deepCopy();
        EXPECT_FALSE(it->updateRelativePathToResourceLocationInformationWithPath());
        EXPECT_EQ(Value(it->itemRawDictionary()), before);
    }
}
