// Measuring text through the pool of text-geometry managers: sizes, lines, caret positions and
// the hand-out of managers.
#include "cell_test_support.h"

#include "platform/files/FileWrapper.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextAttachment.h"
#include "views/text/TextGeometryManager.h"

#include <QBuffer>
#include <QImage>

#include <thread>

#include <gtest/gtest.h>

using namespace ziv;
using namespace ziv::test;

namespace {

// Measures text through one manager shared by the tests here, and checks how a separate pool of
// three hands its managers out. Expected heights are multiples of lineHeight(), which comes from
// the same manager, so they follow whatever font is installed. Ranges are start and length, so {4,
// 4} covers characters 4 to 7. State set on the shared manager by one test would still be there
// for the next, which is why the pool test marks managers busy in a cluster of its own.
TextGeometryManager& manager()
{
    static TextGeometryManager m;
    return m;
}

// A single letter in a 500-point container cannot wrap, so the front fragment is the whole text
// and its height is that of one line.
double lineHeight()
{
    LineFragments lines;
    manager().requiredRect(text(QStringLiteral("x")).get(), QSizeF(500, 10), &lines, false, false, nullptr);
    return lines.front().rect.height();
}

} // namespace

TEST(TextGeometry, EmptyTextIsOneLineOfTheDefaultFontAndNothingWide)
{
    const Ref<AttributedString> empty = text(QString());
    // A null string and an empty one must measure alike. The casts give both list elements one
    // pointer type, which the braced list needs for its deduction.
    for (const AttributedString* string :
        {static_cast<const AttributedString*>(nullptr), static_cast<const AttributedString*>(empty.get())}) {
        LineFragments lines;
        const Ref<Dictionary> font = fontAttributes(24);
        const QRectF r = manager().requiredRect(string, QSizeF(300, 10), &lines, false, false, font.get());
        EXPECT_EQ(r.width(), 0);
        // This stops the test before front() is called on an empty list, which would be undefined.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines.front().range, (Range {0, 0}));
        EXPECT_NEAR(r.height(), 2 * lineHeight(), 2.0) << "one line of a 24-point font";
    }
}

TEST(TextGeometry, WrappingTrailingLinesAndInlinedText)
{
    const double h = lineHeight();
    const Ref<AttributedString> threeLines = text(QStringLiteral("one\ntwo\nthree"));
    const Ref<AttributedString> endsInBreak = text(QStringLiteral("one\n"));
    const Ref<AttributedString> longText = text(QString(QStringLiteral("word ")).repeated(60));

    // The container height has no effect: a long text still measures all its lines.
    LineFragments wrapped;
    const QRectF tall
        = manager().requiredRect(longText.get(), QSizeF(100, 10), &wrapped, false, false, nullptr);
    EXPECT_GT(wrapped.size(), 10u);
    // The total is the plain sum of the lines, with no extra space between them.
    EXPECT_NEAR(tall.height(), wrapped.size() * h, 0.5);
    EXPECT_LE(tall.width(), 100.0);

    LineFragments lines;
    const QRectF all
        = manager().requiredRect(threeLines.get(), QSizeF(500, 0), &lines, false, false, nullptr);
    EXPECT_EQ(lines.size(), 3u);
    // A line's range takes in its own break: "one\n" fills characters 0 to 3, so the second line
    // starts at 4 and "two\n" is 4 long.
    EXPECT_EQ(lines[1].range, (Range {4, 4}));
    EXPECT_NEAR(all.height(), 3 * h, 0.5);
    const QRectF first
        = manager().requiredRect(threeLines.get(), QSizeF(500, 0), nullptr, true, false, nullptr);
    EXPECT_NEAR(first.height(), h, 0.5) << "inlined: the first line only";
    EXPECT_EQ(first.y(), 0);

    LineFragments trailing;
    const QRectF withBreak
        = manager().requiredRect(endsInBreak.get(), QSizeF(500, 0), &trailing, false, false, nullptr);
    ASSERT_EQ(trailing.size(), 2u);
    EXPECT_EQ(trailing[1].rect.width(), 0) << "the empty last line";
    // The text has 4 characters, so the empty line starts just past the last one with length 0. It
    // still adds a full line to the height.
    EXPECT_EQ(trailing[1].range, (Range {4, 0}));
    EXPECT_NEAR(withBreak.height(), 2 * h, 0.5);
    // The baseline value is the distance from the baseline to the bottom of the line.
    EXPECT_GT(trailing[0].baseline, 0);
    // Measured from the top of the line instead, the distance would be more than half the height
    // and fail here.
    EXPECT_LT(trailing[0].baseline, h / 2);
}

TEST(TextGeometry, CaretsAndHitTests)
{
    const Ref<AttributedString> string = text(QStringLiteral("MMMM"));
    const QSizeF box(500, 100);
    const QRectF second = manager().boundingRectForString(string.get(), box, {1, 1}, false);
    // A glyph wide enough keeps the quarter points used below clearly apart from its edges and its
    // middle.
    ASSERT_GT(second.width(), 4);
    // The caret goes to the nearer side of a glyph. If the second glyph ran from 10 to 20, x =
    // 12.5 would give index 1, before it, and x = 17.5 index 2, after it. Points outside the text
    // clamp to 0 or to the length, 4.
    struct Case {
        const char* name;
        double x;
        int index;
    } cases[] = {
        {"left half of the second glyph", second.x() + second.width() * 0.25, 1},
        {"right half of the second glyph", second.x() + second.width() * 0.75, 2},
        {"beyond the end", 400, 4},
        {"before the start", -10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager().cursorLocWithString(string.get(), box, QPointF(c.x, 5), false), c.index)
            << c.name;

    const QRectF end = manager().cursorRectWithString(string.get(), box, 4, false);
    const QRectF all = manager().boundingRectForString(string.get(), box, {0, 4}, false);
    EXPECT_EQ(end.width(), 1);
    EXPECT_NEAR(end.x(), all.right(), 0.5) << "the caret at the end stands at the last line's right edge";
    EXPECT_NEAR(manager().cursorRectWithString(string.get(), box, 1, false).x(), second.x(), 0.5);
    // A line's rectangle spans the container's 500 points, not the width of the four letters.
    EXPECT_EQ(manager().lineRectWithString(string.get(), box, QPointF(3, 3), false).width(), 500);

    // Empty text answers the empty results.
    EXPECT_EQ(manager().cursorLocWithString(nullptr, box, QPointF(50, 5), false), 0);
    // Index 3 lies beyond an absent text, yet the answer is a caret at the origin, one point wide
    // and as high as the box.
    EXPECT_EQ(manager().cursorRectWithString(nullptr, box, 3, false), QRectF(0, 0, 1, 100));
    EXPECT_EQ(manager().boundingRectForString(nullptr, box, {0, 1}, false), QRectF(0, 0, 0, 100));
    EXPECT_EQ(manager().lineRectWithString(nullptr, box, QPointF(), false), QRectF(0, 0, 500, 100));
    EXPECT_EQ(manager().baselineOffsetForString(nullptr, box, 0, false), 0.0);
}

TEST(TextGeometry, TabStopsAndAttachmentsShapeTheLayout)
{
    // A tab moves the text after it to the paragraph's tab stop.
    Ref<ParagraphStyle> style = ParagraphStyle::create();
    style->setTabStops(Array::create({Value(TextTab::create(TextTabType::Left, 150))}));
    style->setMutable(false);
    Ref<AttributedString> tabbed = text(QStringLiteral("a\tb"));
    tabbed->addAttribute(ParagraphStyleAttributeName, Value(style), {0, 3});
    // Character 0 is "a", 1 the tab and 2 the "b", so this is the frame of the letter after the
    // tab.
    const QRectF b = manager().boundingRectForString(tabbed.get(), QSizeF(500, 100), {2, 1}, false);
    EXPECT_NEAR(b.x(), 150, 1.0);

    // A picture attachment takes its picture's size in the line.
    QImage picture(40, 60, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // At 72 dots per inch, and 0.0254 metres to the inch, this is 2835 dots per metre. One pixel
    // then equals one point, so the 40 by 60 picture should measure 40 by 60 points.
    picture.setDotsPerMeterX(qRound(72 / 0.0254));
    picture.setDotsPerMeterY(qRound(72 / 0.0254));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto wrapper = FileWrapper::regularFileWithContents(png);
    wrapper->setPreferredFilename(QStringLiteral("red.png"));
    Ref<AttributedString> withPicture = text(QStringLiteral("a"));
    withPicture->appendAttributedString(
        *AttributedString::attributedStringWithAttachment(TextAttachment::create(wrapper)));
    // The attachment is the one character after the "a", at index 1, and gets its font attributes
    // there.
    withPicture->addAttributes(*fontAttributes(), {1, 1});
    const QRectF r
        = manager().requiredRect(withPicture.get(), QSizeF(500, 0), nullptr, false, false, nullptr);
    // These are lower bounds because the line also holds the "a", which adds to the width and may
    // add to the height.
    EXPECT_GE(r.height(), 60);
    EXPECT_GE(r.width(), 40);
}

TEST(TextGeometry, PoolHandsOutTheSameFreeManagerAndMovesOnlyPastBusyOnes)
{
    EXPECT_EQ(TextGeometryManagerCluster::numberOfManagersForProcessorCount(4), 12);
    // A processor count of 0 still yields a usable pool instead of an empty one.
    EXPECT_EQ(TextGeometryManagerCluster::numberOfManagersForProcessorCount(0), 16);

    TextGeometryManagerCluster pool(3);
    TextGeometryManager* first = &pool.availableManager();
    // Each measurement has finished when the call returns, so its manager is free again and the
    // next request has no reason to move on.
    pool.requiredSize(text(QStringLiteral("a")).get(), QSizeF(100, 0), nullptr, false, false, nullptr);
    pool.requiredSize(text(QStringLiteral("b")).get(), QSizeF(100, 0), nullptr, false, false, nullptr);
    EXPECT_EQ(&pool.availableManager(), first);
    EXPECT_EQ(pool.indexOfManager(), 0);

    // Setting the flag by hand imitates a measurement in progress, which makes the pool pass over
    // manager 0.
    pool.managerAt(0).setBusy(true);
    EXPECT_EQ(&pool.availableManager(), &pool.managerAt(1));
    pool.managerAt(0).setBusy(false);
    EXPECT_EQ(pool.indexOfManager(), 1) << "the hand-out stays where it moved";
    EXPECT_FALSE(pool.managerAt(1).busy()) << "a measurement leaves its manager free";
}

TEST(TextGeometry, MeasuringOffTheMainThreadIsRefusedNotWaitedFor)
{
    const Ref<AttributedString> string = text(QStringLiteral("measured"));
    // The starting value differs from the expected QSizeF(), which is the invalid size (-1, -1),
    // so the check proves that the worker's call returned and was assigned.
    QSizeF size(1, 1);
    std::thread worker(
        [&] { size = manager().requiredSize(string.get(), QSizeF(300, 0), nullptr, false, false, nullptr); });
    // The main thread blocks here, so a measurement that waited for it would hang the test. The
    // join also makes the worker's write to size visible to the checks below.
    worker.join();
    EXPECT_EQ(size, QSizeF());
    // The same request succeeds on the main thread, so the thread and not the text caused the
    // refusal.
    EXPECT_GT(
        manager().requiredSize(string.get(), QSizeF(300, 0), nullptr, false, false, nullptr).width(), 10);
}
