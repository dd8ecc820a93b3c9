// What a drop onto the note view puts into the shown comment: files as the field editor reads
// them, text dragged from a text view (moved within the window unless Alt is held), and any
// other content through the pasteboard, as a paste would.
#include "field_editor_test_support.h"

#include "model/ModelKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

// The note of item b shown, unlocked; drops land at the note's top-left.
struct NoteDrops {
    NoteDrops()
        : savedSource(YX_noteView::dropSourceFinder())
    {
        f.event([&] { f.controller->setCursoredItemPointer(f["b"]->pointerDictionary(), false); });
        f.note->setClient(f["b"]);
    }
    ~NoteDrops() { YX_noteView::dropSourceFinder() = savedSource; }

    // Enter, move and drop, the drag offering the actions and coming from the source.
    bool drop(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
        Qt::KeyboardModifiers modifiers = {}, QObject* source = nullptr)
    {
        YX_noteView::dropSourceFinder() = [source](const QDropEvent&) { return source; };
        QWidget* target = f.note->viewport();
        QDragEnterEvent enter(QPoint(3, 3), actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(QPoint(3, 3), actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(QPointF(3, 3), actions, &data, Qt::LeftButton, modifiers);
        f.event([&] { QApplication::sendEvent(target, &dropped); }, EventType::LeftMouseUp);
        return dropped.isAccepted();
    }
    QString comment() const { return f.editor->textStorage()->string(); }

    EditorFixture f;
    std::function<QObject*(const QDropEvent&)> savedSource;
};

class NoteViewDrops : public ::testing::Test, public NoteDrops {
};

TEST_F(NoteViewDrops, AFileBecomesALinkInTheCommentAndIsSelected)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plan");
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // A drag that offers copying alone links the file.
    ASSERT_TRUE(drop(data, Qt::CopyAction));
    EXPECT_EQ(f.editor->editingItem(), f["b"]);
    EXPECT_EQ(f.editor->editingField(), FieldComment);
    const Ref<AttributedString> text = f.editor->textStorage();
    ASSERT_GT(text->length(), 0);
    EXPECT_TRUE(text->string().contains(QStringLiteral("plan.txt"))) << text->string().toStdString();
    EXPECT_FALSE(text->attributeAtIndex(LinkAttributeName, 0).isNil() && text->attributeAtIndex(LinkAttributeName, 1).isNil());
    EXPECT_EQ(f.editor->selectedRange(), (Range {0, text->length()}));
}

TEST(NoteViewDrop, TextFromATextViewOfTheWindowMovesUnlessAltCopiesIt)
{
    struct Case {
        const char* name;
        bool sameWindow;
        Qt::KeyboardModifiers modifiers;
        QString sourceAfter;
    };
    const Case cases[] = {
        {"same window", true, {}, QStringLiteral("keep  rest")},
        {"same window with Alt", true, Qt::AltModifier, QStringLiteral("keep moved rest")},
        {"another window", false, {}, QStringLiteral("keep moved rest")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoteDrops d;
        EditorFixture& f = d.f;
        QWidget elsewhere;
        auto* source = new QTextEdit(c.sameWindow ? static_cast<QWidget*>(&f.window) : &elsewhere);
        source->setPlainText(QStringLiteral("keep moved rest"));
        QTextCursor cursor = source->textCursor();
        cursor.setPosition(5);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        source->setTextCursor(cursor);
        QMimeData data;
        data.setText(QStringLiteral("moved"));
        ASSERT_TRUE(d.drop(data, Qt::CopyAction | Qt::MoveAction, c.modifiers, source->viewport()));
        EXPECT_EQ(source->toPlainText(), c.sourceAfter);
        EXPECT_EQ(d.comment(), QStringLiteral("moved"));
        EXPECT_EQ(f.editor->selectedRange(), (Range {0, 5}));
        delete source;
    }
}

TEST_F(NoteViewDrops, RichContentIsPastedAndTheClipboardKeepsIt)
{
    // HTML alone, no plain text: it reaches the comment as the field editor pastes it.
    QMimeData data;
    data.setHtml(QStringLiteral("<b>strong</b> words"));
    ASSERT_TRUE(drop(data));
    EXPECT_EQ(comment(), QStringLiteral("strong words"));
    EXPECT_EQ(f.editor->selectedRange(), (Range {0, 12}));
    const QMimeData* kept = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->html().contains(QStringLiteral("<b>strong</b>")));

    // A colour alone changes nothing.
    QMimeData colour;
    colour.setColorData(QColor(Qt::red));
    EXPECT_FALSE(drop(colour));
    EXPECT_EQ(comment(), QStringLiteral("strong words"));
}

} // namespace
} // namespace ziv::test
