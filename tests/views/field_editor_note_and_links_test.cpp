// The comment pane edited through the field editor, the pane's scroll position restored with a
// bounded number of tries, links followed by their kind, and pictures dropped as data.
#include "field_editor_test_support.h"

#include "model/ModelKeys.h"
#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

TEST(NoteView, EditsTheCommentInThePaneStoresAndUndoes)
{
    EditorFixture f;
    // Set directly on the item before any editing, so this value is the state that the single undo
    // below must come back to.
    f["b"]->setObjectDirectly(AttributedString::create(QStringLiteral("old"), EditorFixture::font()), KeyValue,
        FieldComment);
    // The cursor has to be on b first: the pane takes a click only when its client is the cursor's
    // item, as IgnoresClicksOnTheNoteOfAnotherItemThanTheCursors shows.
    f.event([&] { f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false); });
    f.note->setClient(f["b"]);
    f.note->setAttributedText(f["b"]->attributedStringForIdentifier(FieldComment));

    f.event([&] { QTest::mouseClick(f.note->viewport(), Qt::LeftButton, {}, QPoint(2, 4)); }, EventType::LeftMouseDown);
    ASSERT_EQ(f.editor->editingItem(), f["b"]);
    EXPECT_EQ(f.editor->editingField(), FieldComment);
    EXPECT_TRUE(f.editor->isEditingInNotePane());
    EXPECT_EQ(f.noteArea->widget(), f.editor.get()) << "the editor sits in the pane in the note view's place";
    EXPECT_TRUE(f.host.highlighted);

    // Position 3 is the end of "old", so typing "er" gives "older" and Return adds the line break
    // stored below.
    f.editor->setSelectedRangeWithoutScroll({3, 0});
    f.type("er");
    f.key(Qt::Key_Return); // a line break inside the comment, not a new item
    EXPECT_TRUE(f.recorder.performed.isEmpty());
    // Leaving ends the session: the text goes into the item, the note view returns to the pane and
    // the highlight goes off.
    f.leave();
    EXPECT_EQ(f.textOf("b", FieldComment), QStringLiteral("older\n"));
    EXPECT_EQ(f.noteArea->widget(), f.note) << "the note view is back";
    EXPECT_FALSE(f.host.highlighted);
    EXPECT_TRUE(f.note->toPlainText().startsWith(QStringLiteral("older")));
    // Leaving also records what the pane showed, as a dictionary kept with the item's comment.
    EXPECT_TRUE(f["b"]->objectForKeyDirectly(QStringLiteral("visible rects"), FieldComment).isDictionary());

    // One undo takes back the typing and the line break together, since the session was stored as
    // one change; redo brings both back.
    f.owner.undo.undo();
    EXPECT_EQ(f.textOf("b", FieldComment), QStringLiteral("old"));
    f.owner.undo.redo();
    EXPECT_TRUE(f.textOf("b", FieldComment).startsWith(QStringLiteral("older")));
}

// An editor that goes while it edits a comment in the pane gives the pane its note view back: the
// view had been taken out of the pane with no parent, and went nowhere.
TEST(NoteView, AnEditorGoneWhileEditingInThePaneGivesTheNoteViewBack)
{
    EditorFixture f;
    f.event([&] { f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false); });
    f.note->setClient(f["b"]);
    f.event([&] { QTest::mouseClick(f.note->viewport(), Qt::LeftButton, {}, QPoint(2, 4)); }, EventType::LeftMouseDown);
    ASSERT_TRUE(f.editor->isEditingInNotePane());
    // While the editor fills the pane the note view has no parent, so no widget would show or
    // delete it. Destroying the editor must therefore put it back.
    ASSERT_EQ(f.note->parentWidget(), nullptr);

    // The owner's pointer is cleared before the editor is destroyed, so that it never points at a
    // dead object.
    f.owner.editor = nullptr;
    f.editor.reset();
    EXPECT_EQ(f.noteArea->widget(), f.note);
    // isVisibleTo asks whether the view would show if the window did, so it also catches a view
    // that was put back but left hidden.
    EXPECT_TRUE(f.note->isVisibleTo(&f.window));
}

TEST(NoteView, IgnoresClicksOnTheNoteOfAnotherItemThanTheCursors)
{
    EditorFixture f;
    // The cursor is on a while the pane shows b, so the click must start no editing and leave the
    // note view in its place.
    f.event([&] { f.controller->setCursoredItemPointer(f["a"]->pointerDictionary(), false); });
    f.note->setClient(f["b"]);
    f.event([&] { QTest::mouseClick(f.note->viewport(), Qt::LeftButton, {}, QPoint(2, 4)); }, EventType::LeftMouseDown);
    EXPECT_EQ(f.editor->editingItem(), nullptr);
    EXPECT_EQ(f.noteArea->widget(), f.note);
}

TEST(NoteView, ScrollPositionRetriesAreBounded)
{
    EditorFixture f;
    QStringList log;
    // The sink writes to the local log by reference and is global, so it is taken out again before
    // the test ends.
    setPlatformLogSink([&](const QString& line) { log.append(line); });
    // The pane's contents are shorter than the position asked for: it can never be reached.
    f.editor->synchronizeScrollRect(QRectF(0, 5000, 100, 100));
    // Waits 250 ms for each permitted try and for three more, so that a retry beyond the limit
    // would still happen within the test.
    QTest::qWait(250 * (YX_textView::MaxScrollSyncAttempts + 3));
    setPlatformLogSink(nullptr);
    // A single message shows that the editor gives up once and does not report every failed try.
    EXPECT_EQ(log.count(QStringLiteral("*** failed to update scroll clip view.")), 1);
    EXPECT_EQ(f.editor->scrollSyncAttempts(), 0) << "given up, nothing pending";
}

// A link has one outcome: an address for the desktop, a document opened by the host, a path told
// as missing, or a beep. Empty fields mean that nothing may arrive there, and all four are checked
// for each link.
struct LinkCase {
    const char* name;
    QString link; // "%1" stands for a folder holding "doc.ziv2", "plan.ziv2", "run.sh" and "notes/x.txt"
    bool inDocument; // the document has a file in that folder
    QString opened; // the address handed to the desktop, if any
    QString openedDocument;
    QString missing; // the path told as not found
    bool beeps;
};

TEST(FieldEditorLinks, FollowedByTheirKindNeverLaunched)
{
    // The folder and its files are removed when dir goes out of scope, after the last case.
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("notes"));
    // The files stay empty. The links need them only to exist under these names.
    for (const char* name : {"doc.ziv2", "plan.ziv2", "run.sh", "notes/x.txt"}) {
        QFile file(root + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Encoded in full, the same way the opener below records addresses, so the two can be compared
    // as strings.
    const QString rootUrl = QUrl::fromLocalFile(root).toString(QUrl::FullyEncoded);
    // For an ordinary file the desktop gets the folder that holds it: notes/x.txt opens the
    // address of notes, and run.sh that of the root folder. Only a .ziv2 file goes to the host as
    // a document.
    const LinkCase cases[] = {
        {"web", QStringLiteral("https://example.org/a%20b"), false, QStringLiteral("https://example.org/a%20b"), {}, {},
            false},
        {"plain web", QStringLiteral("http://example.org"), false, QStringLiteral("http://example.org"), {}, {}, false},
        // As Make Selected Text URL stores it: escaped whole, its scheme separator too.
        {"an address made from text", QStringLiteral("https%3A%2F%2Fexample.org%2Fa%20b"), true,
            QStringLiteral("https://example.org/a%20b"), {}, {}, false},
        {"mail", QStringLiteral("mailto:someone@example.org"), false, QStringLiteral("mailto:someone@example.org"), {},
            {}, false},
        {"our own document", QStringLiteral("file://%1/plan.ziv2"), false, {}, QStringLiteral("%1/plan.ziv2"), {},
            false},
        {"a program is shown, not run", QStringLiteral("file://%1/run.sh"), false, rootUrl, {}, {}, false},
        {"an absolute path", QStringLiteral("%1/notes/x.txt"), false, rootUrl + QStringLiteral("/notes"), {}, {},
            false},
        {"a relative path against the document's folder", QStringLiteral("notes/x.txt"), true,
            rootUrl + QStringLiteral("/notes"), {}, {}, false},
        {"a missing file", QStringLiteral("%1/gone.txt"), false, {}, {}, QStringLiteral("%1/gone.txt"), false},
        {"a missing document", QStringLiteral("file://%1/gone.ziv2"), false, {}, {}, QStringLiteral("%1/gone.ziv2"),
            false},
        {"a missing relative file", QStringLiteral("notes/gone.txt"), true, {}, {},
            QStringLiteral("%1/notes/gone.txt"), false},
        {"any other scheme", QStringLiteral("javascript:alert(1)"), false, {}, {}, {}, true},
        {"ftp", QStringLiteral("ftp://example.org/x"), false, {}, {}, {}, true},
    };
    // The test for "%1" is needed because arg() replaces the lowest numbered marker it finds. In
    // "a%20b" it would take %20 for marker 20 and put the folder's path there.
    const auto rooted = [&](const QString& text) { return text.contains(QLatin1String("%1")) ? text.arg(root) : text; };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        // A relative link is resolved against the folder of this file name, so notes/x.txt becomes
        // a path under root. The other cases run with no file name.
        f.owner.fileName = c.inDocument ? root + QStringLiteral("/doc.ziv2") : QString();
        QStringList opened;
        // desktopOpener() gives access to one shared function, and auto takes a copy of it. The
        // replacement keeps links from reaching the real desktop, and it refers to the local list,
        // so the saved one goes back before this pass ends.
        auto saved = YX_textView::desktopOpener();
        YX_textView::desktopOpener() = [&](const QUrl& url) {
            opened.append(url.toString(QUrl::FullyEncoded));
            return true;
        };
        f.edit("a", FieldText);
        f.editor->clickedOnLink(Value(rooted(c.link)), 0);
        YX_textView::desktopOpener() = saved;
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList {c.opened});
        EXPECT_EQ(f.host.openedDocuments,
            c.openedDocument.isEmpty() ? QStringList() : QStringList {rooted(c.openedDocument)});
        EXPECT_EQ(f.owner.missingFiles, c.missing.isEmpty() ? QStringList() : QStringList {rooted(c.missing)});
        EXPECT_EQ(f.owner.beeps, c.beeps ? 1 : 0);
    }
}

TEST(FieldEditorPictures, APastedPictureTravelsInsideItsAttachment)
{
    EditorFixture f;
    // The folder is shared with other programs and may already hold such names, so its listing is
    // compared before and after instead of being expected empty.
    const QStringList before = QDir::temp().entryList({QStringLiteral("YX_image*")});
    f.edit("a", FieldText, {1, 0});
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The clipboard takes ownership of the data in setMimeData, so nothing is deleted here.
    auto* data = new QMimeData;
    data->setImageData(picture);
    QGuiApplication::clipboard()->setMimeData(data);
    f.event([&] { f.editor->paste(); });
    f.leave();

    const Ref<AttributedString> stored = f["a"]->attributedStringForIdentifier(FieldText);
    // The picture was pasted at caret 1, after the "a". It counts as one character, which makes
    // the length 2 and puts the attachment at index 1.
    ASSERT_EQ(stored->length(), 2);
    const Ref<TextAttachment> attachment = stored->attributeAtIndex(AttachmentAttributeName, 1).as<TextAttachment>();
    ASSERT_TRUE(attachment);
    ASSERT_TRUE(attachment->fileWrapper());
    QImage read;
    // The wrapper holds the picture's PNG bytes themselves. Reading them back at 8 by 6 shows that
    // the stored text needs no outside file.
    EXPECT_TRUE(read.loadFromData(attachment->fileWrapper()->regularFileContents(), "PNG"));
    EXPECT_EQ(read.size(), picture.size());
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("YX_image*")}), before) << "no file in the shared folder";
}


TEST(NoteView, DropsGoToTheCommentOfAnUnlockedClient)
{
    struct Case {
        const char* name;
        bool client;
        bool locked;
        bool accepted;
    };
    // Two conditions are covered: the pane needs a client, and the client must not be locked. The
    // cursor is on b in all three cases, so a refusal comes from one of these two.
    const Case cases[] = {
        {"no item shown", false, false, false},
        {"a locked item", true, true, false},
        {"an item", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.event([&] { f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false); });
        if (c.client)
            f.note->setClient(f["b"]);
        if (c.locked)
            f["b"]->setBool(true, KeyLock, FieldItem);
        QMimeData data;
        data.setText(QStringLiteral("dropped"));
        // Moves and the drop go where the drag entered.
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, {});
        // sendEvent delivers before it returns, so the events and the mime data can live on the
        // stack.
        QApplication::sendEvent(f.note->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        QDragMoveEvent move(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(f.note->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(f.note->dragDestCursorRect(), QRectF(0, 2, 1, 10)) << "the caret over an empty note";
        }
        QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, {});
        f.event([&] { QApplication::sendEvent(f.note->viewport(), &drop); }, EventType::LeftMouseUp);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        if (c.accepted) {
            // An accepted drop starts editing by itself, with no click before it. The selection
            // {0, 7} covers the seven letters of "dropped".
            EXPECT_EQ(f.editor->editingItem(), f["b"]);
            EXPECT_EQ(f.editor->editingField(), FieldComment);
            EXPECT_EQ(f.editor->textStorage()->string(), QStringLiteral("dropped"));
            EXPECT_EQ(f.editor->selectedRange(), (Range {0, 7})) << "what was dropped is selected";
        } else {
            EXPECT_EQ(f.editor->editingItem(), nullptr);
        }
    }
}


TEST(NoteView, GetsThePaneBackWhenTheEditorIsParkedFromIt)
{
    EditorFixture f;
    f.edit("b", FieldComment);
    ASSERT_TRUE(f.editor->isEditingInNotePane());
    // Clearing the cursored field while b stays the editing item parks the editor: it keeps the
    // item but has no field to show, so it must leave the pane with no parent and let the note
    // view in.
    f.event([&] { f.controller->setCursoredField(QString()); });
    f.event([&] { f.editor->setEditingItem(f["b"]); });
    EXPECT_FALSE(f.editor->isEditingInNotePane());
    EXPECT_EQ(f.noteArea->widget(), f.note);
    EXPECT_EQ(f.editor->parentWidget(), nullptr);
}


// The width of what is drawn darker than mid-grey.
int inkWidth(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    // Starting values that any dark pixel replaces. If there is none, right stays below left and
    // the width is 0.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // Both edge columns count, hence the + 1: ink from column 3 to column 9 is 7 wide.
    return right < left ? 0 : right - left + 1;
}

TEST(NoteView, TheCommentIsEditedAtThePanesZoomAndTheEditorDrawsAt100PercentAfter)
{
    EditorFixture f;
    // A filled background gives the grabbed image a plain ground, so that the dark pixels counted
    // are those of the text.
    f.note->setAutoFillBackground(true);
    f["b"]->setObjectDirectly(AttributedString::create(QStringLiteral("mmmm"), EditorFixture::font()), KeyValue,
        FieldComment);
    f.edit("b", FieldComment);
    f.editor->setAutoFillBackground(true);
    // The width at 100 percent is the measure for the zoomed one. It is taken before the scaling
    // factor is set.
    const int plain = inkWidth(f.editor.get());
    f.leave();
    f.document->attributes()->setObject(2.0, QStringLiteral("comment.scaling_factor"));
    // The second round shows a zoom that builds on the last one: multiplied again, it would be 4.0
    // instead of 2.0.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        f.edit("b", FieldComment);
        EXPECT_DOUBLE_EQ(f.editor->zoom(), 2.0) << "the same zoom each time, never multiplied";
        const int zoomed = inkWidth(f.editor.get());
        // Letter shapes and spacing are rounded to pixels, so any ratio from 1.65 to 2.35 passes.
        EXPECT_NEAR(double(zoomed) / plain, 2.0, 0.35);
        f.leave();
        EXPECT_DOUBLE_EQ(f.editor->zoom(), 1.0);
    }
}

} // namespace
} // namespace ziv::test
