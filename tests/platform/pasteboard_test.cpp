// The pasteboard by type name: on the system clipboard each type travels as a MIME type of our
// own, so data written by one pasteboard object (or another program) is read by another; drops
// carry the same MIME types.
#include "platform/services/Pasteboard.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ziv {

TEST(Pasteboard, ClipboardCarriesOurTypesBetweenWritersAndReaders)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    ClipboardPasteboard writer;
    writer.declareTypes({QStringLiteral("QUR Columns Data")});
    writer.setData(QByteArray("columns"), QStringLiteral("QUR Columns Data"));
    writer.setData(QByteArray("style"), QStringLiteral("QUR Stylesheet"));

    ClipboardPasteboard reader;
    EXPECT_TRUE(reader.availableType(QStringLiteral("QUR Columns Data")));
    EXPECT_TRUE(reader.availableType(QStringLiteral("QUR Stylesheet")));
    EXPECT_FALSE(reader.availableType(QStringLiteral("YX Item Identifier PBoard Data")));
    EXPECT_EQ(reader.dataForType(QStringLiteral("QUR Columns Data")), QByteArray("columns"));
    EXPECT_EQ(writer.types(), (QStringList {QStringLiteral("QUR Columns Data"), QStringLiteral("QUR Stylesheet")}));

    // Declaring empties the clipboard of the earlier contents.
    writer.declareTypes({QStringLiteral("QUR Stylesheet")});
    EXPECT_FALSE(reader.availableType(QStringLiteral("QUR Columns Data")));
    EXPECT_TRUE(reader.dataForType(QStringLiteral("QUR Columns Data")).isEmpty());
}

// A value kept beside our data is answered, by any pasteboard object of the program, only while
// that data is there: data added of another type keeps it, new data of its type or contents
// written by anyone else drop it.
TEST(Pasteboard, AKeptValueGoesWithTheDataItWasKeptBeside)
{
    const QString ours = QStringLiteral("YX Document Format");
    const QString other = QStringLiteral("QUR Stylesheet");
    auto kept = [&](const Pasteboard& board) {
        const std::any value = board.keptValueForType(ours);
        const auto* number = std::any_cast<int>(&value);
        return number ? *number : 0;
    };
    auto check = [&](Pasteboard& writer, const Pasteboard& reader, const std::function<void()>& writeElsewhere) {
        writer.declareTypes({StringPboardType});
        writer.setString(QStringLiteral("text"), StringPboardType);
        writer.keepValue(7, ours); // no data of the type: nothing kept
        EXPECT_EQ(kept(reader), 0);
        writer.setData(QByteArray("records"), ours);
        writer.keepValue(42, ours);
        EXPECT_EQ(kept(reader), 42);
        EXPECT_EQ(kept(writer), 42);
        writer.setData(QByteArray("style"), other);
        EXPECT_EQ(kept(reader), 42);
        EXPECT_EQ(reader.dataForType(ours), QByteArray("records"));
        writer.setData(QByteArray("records again"), ours);
        EXPECT_EQ(kept(reader), 0);
        writer.keepValue(43, ours);
        writer.declareTypes({ours});
        EXPECT_EQ(kept(reader), 0);
        writer.setData(QByteArray("records"), ours);
        writer.keepValue(44, ours);
        writeElsewhere();
        EXPECT_TRUE(reader.availableType(ours));
        EXPECT_EQ(kept(reader), 0);
    };
    {
        SCOPED_TRACE("in memory");
        MemoryPasteboard board;
        check(board, board, [&] { board.setData(QByteArray("theirs"), ours); });
    }
    if (!QGuiApplication::clipboard())
        return;
    SCOPED_TRACE("the system clipboard");
    ClipboardPasteboard writer;
    ClipboardPasteboard reader;
    check(writer, reader, [&] {
        // Another program's contents: plain MIME data, as the platform gives what others wrote.
        auto* theirs = new QMimeData;
        theirs->setData(mimeTypeForPasteboardType(ours), QByteArray("theirs"));
        QGuiApplication::clipboard()->setMimeData(theirs);
    });
    EXPECT_EQ(reader.dataForType(ours), QByteArray("theirs"));
}

TEST(Pasteboard, DropsAreReadByTheSameTypeNames)
{
    QMimeData mime;
    mime.setData(mimeTypeForPasteboardType(QStringLiteral("YX Item Identifier PBoard Data")), QByteArray("ids"));
    mime.setText(QStringLiteral("plain"));
    const MemoryPasteboard drop = MemoryPasteboard::fromMimeData(
        mime, {QStringLiteral("YX Item Identifier PBoard Data"), QStringLiteral("QUR Stylesheet")});
    EXPECT_EQ(drop.types(), QStringList {QStringLiteral("YX Item Identifier PBoard Data")});
    EXPECT_EQ(drop.dataForType(QStringLiteral("YX Item Identifier PBoard Data")), QByteArray("ids"));
    EXPECT_NE(mimeTypeForPasteboardType(QStringLiteral("QUR Stylesheet")),
        mimeTypeForPasteboardType(QStringLiteral("QUR Columns Data")));
}

} // namespace ziv
