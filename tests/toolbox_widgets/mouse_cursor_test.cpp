// The program's own pointers: one shared set, each with its picture and hot spot.
#include "toolbox/AdvancedLog.h"
#include "toolbox_widgets/MouseCursor.h"

#include <QBitmap>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

using Getter = const QCursor& (MouseCursor::*)() const;

// One table row per pointer ties a getter to the name of its picture and to the hot spot expected,
// so that a single loop can check them. The names serve twice: they fetch the picture to compare
// with, and at the end they are paired off to show that no two of them fetch equal images.
TEST(MouseCursor, EveryPointerHasItsPictureAndHotSpot)
{
    struct Case {
        Getter getter;
        const char* image;
        QPoint hotSpot;
    };
    const QPoint arrow(19, 4);
    const Case cases[] = {
        {&MouseCursor::closedHandCursor, "closedHandCursor", {8, 8}},
        {&MouseCursor::collapseArrowCursor, "collapseArrow", arrow},
        {&MouseCursor::expandArrowCursor, "expandArrow", arrow},
        {&MouseCursor::popupArrowCursor, "popupArrow", {4, 4}},
        {&MouseCursor::selectArrowCursor, "selectArrow", arrow},
        {&MouseCursor::selectAndAppendArrowCursor, "selectAndAppendArrow", arrow},
        {&MouseCursor::deselectArrowCursor, "deselectArrow", arrow},
        {&MouseCursor::selectCellArrowCursor, "selectCellArrow", arrow},
        {&MouseCursor::deselectCellArrowCursor, "deselectCellArrow", arrow},
        {&MouseCursor::noteArrowCursor, "noteArrow", arrow},
        {&MouseCursor::moveArrowCursor, "moveArrow", {14, 7}},
        {&MouseCursor::moveAsChildArrowCursor, "moveAsChildArrow", {14, 7}},
        {&MouseCursor::linkArrowCursor, "linkArrow", arrow},
        {&MouseCursor::revArrowCursor, "revArrow", arrow},
        {&MouseCursor::attributeArrow, "attributeArrow", arrow},
        {&MouseCursor::bookmarkArrow, "bookmarkArrow", arrow},
        {&MouseCursor::unbookmarkArrow, "unbookmarkArrow", arrow},
        {&MouseCursor::lockArrow, "lockArrow", arrow},
        {&MouseCursor::unlockArrow, "unlockArrow", arrow},
        {&MouseCursor::speakersNoteArrow, "speakersNoteArrow", arrow},
        {&MouseCursor::styleSheetArrow, "styleSheetArrow", arrow},
        {&MouseCursor::namedStyleArrow, "namedStyleArrow", arrow},
    };
    MouseCursor* cursors = MouseCursor::sharedInstance();
    ASSERT_EQ(cursors, MouseCursor::sharedInstance());
    QList<qint64> pictures;
    for (const Case& c : cases) {
        // Bound by reference: a copied QCursor would have an address of its own, and the identity
        // check below would fail.
        const QCursor& cursor = (cursors->*c.getter)();
        SCOPED_TRACE(c.image);
        // The same object every time, with the picture of its name.
        EXPECT_EQ(&cursor, &(cursors->*c.getter)());
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), c.hotSpot);
        const QImage image = MouseCursor::cursorImageNamed(QString::fromLatin1(c.image));
        ASSERT_FALSE(image.isNull());
        // QImage's comparison takes the format into account, so the pixmap's image is first
        // brought to the format the named pictures are expected in.
        EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), image);
        // The hot spot lies on the picture, where the pointer is drawn.
        EXPECT_TRUE(image.rect().contains(c.hotSpot));
        // Lying inside the rectangle is not enough, since a picture can have transparent room
        // around its shape; the pixel at the hot spot must have some opacity.
        EXPECT_GT(qAlpha(image.pixel(c.hotSpot)), 0);
        pictures.append(image.cacheKey());
    }
    EXPECT_TRUE(MouseCursor::cursorImageNamed(QStringLiteral("noSuchArrow")).isNull());
    // Each pointer says something of its own.
    for (size_t i = 0; i < std::size(cases); ++i)
        for (size_t j = i + 1; j < std::size(cases); ++j)
            EXPECT_NE(MouseCursor::cursorImageNamed(QString::fromLatin1(cases[i].image)),
                MouseCursor::cursorImageNamed(QString::fromLatin1(cases[j].image)))
                << cases[i].image << " " << cases[j].image;
}

TEST(MouseCursor, ASecondOneIsLoggedAndTheSharedOneStays)
{
    // Fetched first, so that the shared object exists before the local one is made and the local
    // one is certainly the second.
    MouseCursor* shared = MouseCursor::sharedInstance();
    QStringList lines;
    AdvancedLog::setSink([&lines](const QString& line) { lines.append(line); });
    {
        // The inner block destroys the second object while the sink still listens; the last check
        // of the test then shows that its end did not take the shared one along.
        MouseCursor second;
        EXPECT_EQ(MouseCursor::sharedInstance(), shared);
        EXPECT_EQ(second.revArrowCursor().hotSpot(), QPoint(19, 4));
    }
    // The sink holds a reference to the local list, so it has to be taken out before the list goes
    // away.
    AdvancedLog::setSink({});
    // The log's first line of a run may come with its start-up block.
    EXPECT_EQ(lines.filter(QStringLiteral("Attempt to allocate more than one MouseCursor object!")).size(), 1);
    EXPECT_EQ(MouseCursor::sharedInstance(), shared);
}

} // namespace
