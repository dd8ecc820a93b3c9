// The pasteboard by type name: on the system clipboard each type travels as a MIME type of our
// own, so data written by one pasteboard object (or another program) is read by another; drops
// carry the same MIME types.
#include "platform/services/Pasteboard.h"

#include <gtest/gtest.h>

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
