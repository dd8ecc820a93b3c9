// Borders, checkboxes, swatches and marks, checked on rendered pictures at a few telling pixels.
#include "platform/values/Array.h"
#include "support/qt_printers.h"
#include "toolbox/Drawing.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace ziv;

namespace {

QImage render(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

bool isDark(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 100;
}

bool isWhite(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 255, 255);
}

Ref<Dictionary> side(const QString& style, double thickness, const Ref<Array>& dashes = nullptr)
{
    auto d = Dictionary::create({{QStringLiteral("style"), style}, {QStringLiteral("thickness"), thickness}});
    if (dashes)
        d->setObject(Value(dashes), QStringLiteral("dash pattern"));
    return d;
}

bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isWhite(image, x, y))
                return false;
    return true;
}

} // namespace

TEST(Borders, DoubleSideLiesOnBothSidesOfTheEdgeAndSingleSidesMeetItsOuterLine)
{
    const auto borders = Dictionary::create({
        {BorderTopKey, Value(side("double", 2))},
        {BorderLeftKey, Value(side("solid", 1))},
        {BorderRightKey, Value(side("solid", 1))},
    });
    const QImage image = render(
        100, 100, [&](QPainter& p) { drawLinesAroundRect(p, QRectF(20, 20, 60, 60), borders, false); });
    // Outer line centred on y 18 and inner on y 22, each 2 wide; the edge itself (y 20) is in
    // the gap between them.
    for (int y : {17, 18, 21, 22})
        EXPECT_TRUE(isDark(image, 50, y)) << "row " << y;
    for (int y : {16, 19, 20, 23})
        EXPECT_TRUE(isWhite(image, 50, y)) << "row " << y;
    // The left side starts at the outer line (18), so it shows in the gap at row 19 too.
    const int leftColumn = isDark(image, 19, 50) ? 19 : 20;
    EXPECT_TRUE(isDark(image, leftColumn, 50));
    EXPECT_TRUE(isDark(image, leftColumn, 19));
    EXPECT_TRUE(isWhite(image, leftColumn, 16));
    EXPECT_TRUE(isWhite(image, 50, 50)); // nothing inside
}

TEST(Borders, DoubleSidesOnAllEdgesCloseTheirCorners)
{
    auto borders = Dictionary::create();
    for (const QString& key : {BorderTopKey, BorderLeftKey, BorderBottomKey, BorderRightKey})
        borders->setObject(Value(side("double", 2)), key);
    const QImage image = render(
        100, 100, [&](QPainter& p) { drawLinesAroundRect(p, QRectF(20, 20, 60, 60), borders, false); });
    // Each line reaches the other's position: outer corner at (18, 18), inner at (22, 22).
    EXPECT_TRUE(isDark(image, 18, 17)); // top outer line from x 18
    EXPECT_TRUE(isDark(image, 17, 18)); // left outer line from y 18
    EXPECT_TRUE(isDark(image, 22, 21));
    EXPECT_TRUE(isDark(image, 21, 22));
    EXPECT_TRUE(isWhite(image, 19, 30)); // gap of the left side
    EXPECT_TRUE(isDark(image, 82, 50)); // right side outer line at 82
    EXPECT_TRUE(isDark(image, 78, 50)); // and inner at 78
    EXPECT_TRUE(isWhite(image, 80, 50));
}

TEST(Borders, DashPatternIsInPointsStartingWithADash)
{
    const auto borders
        = Dictionary::create({{BorderTopKey, Value(side("dashed", 1, Array::create({3.0, 1.0})))}});
    // Four times larger, so each point covers whole pixels: dashes of 12 and gaps of 4 from x 40.
    const QImage image = render(400, 100, [&](QPainter& p) {
        p.scale(4, 4);
        drawLinesAroundRect(p, QRectF(10, 10, 80, 10), borders, true);
    });
    for (int x : {42, 50, 58, 66, 74})
        EXPECT_TRUE(isDark(image, x, 40)) << "x " << x;
    for (int x : {54, 70, 86})
        EXPECT_TRUE(isWhite(image, x, 40)) << "x " << x;
}

TEST(Borders, ASolidSideIsContinuousWhateverPatternItKeptFromADottedStyle)
{
    // The Solid Border command leaves the dotted style's pattern in the side, so that Dotted
    // Border brings it back; the solid line itself must not show it.
    struct Case {
        const char* style;
        bool continuous;
    };
    for (const Case& c : {Case{"solid", true}, Case{"dotted", false}, Case{"dashed", false}}) {
        const auto borders
            = Dictionary::create({{BorderTopKey, Value(side(c.style, 1, Array::create({1.0})))}});
        const QImage image = render(400, 100, [&](QPainter& p) {
            p.scale(4, 4);
            drawLinesAroundRect(p, QRectF(10, 10, 80, 10), borders, true);
        });
        int gaps = 0;
        for (int x = 44; x < 356; ++x)
            gaps += isWhite(image, x, 40) ? 1 : 0;
        EXPECT_EQ(gaps == 0, c.continuous) << c.style << " has " << gaps << " blank pixels";
    }
}

TEST(Borders, NoneAndEmptySidesDrawNothing)
{
    const auto borders = Dictionary::create({
        {BorderTopKey, Value(side("none", 5))}, {BorderBottomKey, Value(Dictionary::create())},
        {BorderLeftKey, Value(3)}, // not a side dictionary
    });
    EXPECT_TRUE(isBlank(render(
        60, 60, [&](QPainter& p) { drawLinesAroundRect(p, QRectF(10, 10, 40, 40), borders, false); })));
    EXPECT_TRUE(isBlank(render(
        60, 60, [&](QPainter& p) { drawLinesAroundRect(p, QRectF(10, 10, 40, 40), nullptr, false); })));
}

TEST(Borders, DiagonalsRunCornerToCorner)
{
    const auto borders = Dictionary::create({{BorderRightDiagonalKey, Value(side("solid", 2))}});
    const QImage image = render(
        60, 60, [&](QPainter& p) { drawLinesAroundRect(p, QRectF(10, 10, 40, 40), borders, false); });
    EXPECT_TRUE(isDark(image, 30, 30));
    EXPECT_TRUE(isWhite(image, 40, 20)); // not the other diagonal
}

TEST(Borders, GuideLayerShowsNoneSidesAndProhibitsEmptyOnes)
{
    const auto noneTop = Dictionary::create({{BorderTopKey, Value(side("none", 1))}});
    const QImage guide = render(100, 100, [&](QPainter& p) {
        drawBackgroundImageForLinesAroundRect(p, QRectF(20, 20, 60, 60), noneTop, false);
    });
    int blue = 0;
    for (int x = 20; x < 80; ++x)
        for (int y = 17; y < 24; ++y)
            blue += qBlue(guide.pixel(x, y)) > 200 && qRed(guide.pixel(x, y)) < 100;
    EXPECT_GT(blue, 20); // dashed, so not every pixel
    EXPECT_TRUE(isWhite(guide, 50, 50));

    // An empty side with show-empty: a black line and a red prohibition sign (ring and bar).
    const auto emptyTop = Dictionary::create({{BorderTopKey, Value(Dictionary::create())}});
    const QImage sign = render(100, 100, [&](QPainter& p) {
        drawBackgroundImageForLinesAroundRect(p, QRectF(0, 0, 100, 100), emptyTop, true);
    });
    auto reddish = [&](int x, int y) {
        const QRgb c = sign.pixel(x, y);
        return qRed(c) > 200 && qGreen(c) < 200 && qBlue(c) < 200;
    };
    EXPECT_TRUE(reddish(50, 50)); // the bar through the centre
    EXPECT_TRUE(reddish(71, 71)); // the bar towards the lower right (0.8 r)
    EXPECT_TRUE(isWhite(sign, 29, 71)); // a hole towards the lower left
    EXPECT_TRUE(isWhite(sign, 71, 29)); // and the upper right
    EXPECT_TRUE(reddish(50, 94)); // the ring
    EXPECT_TRUE(isBlank(render(60, 60, [&](QPainter& p) {
        drawBackgroundImageForLinesAroundRect(p, QRectF(0, 0, 60, 60), emptyTop, false);
    })));
}

TEST(Checkbox, ThreeStatesAndOthersDrawTheEmptyBox)
{
    auto box = [](int state) {
        return render(64, 64, [state](QPainter& p) { drawCheckbox(p, 0, 0, 64, state); });
    };
    const QImage empty = box(0), checked = box(1), mixed = box(-1);
    for (const QImage* image : {&empty, &checked, &mixed}) {
        EXPECT_TRUE(isDark(*image, 12, 32) || isDark(*image, 13, 32)); // the box's left side
        EXPECT_TRUE(isWhite(*image, 20, 45));
    }
    EXPECT_TRUE(isDark(checked, 32, 40)); // the check mark's lowest point
    EXPECT_TRUE(isWhite(checked, 32, 32));
    EXPECT_TRUE(isDark(mixed, 32, 32)); // the dash
    EXPECT_TRUE(isWhite(mixed, 32, 40));
    EXPECT_TRUE(isWhite(empty, 32, 32));
    EXPECT_TRUE(isWhite(empty, 32, 40));
    EXPECT_EQ(box(2), empty);
    EXPECT_EQ(box(-7), empty);
}

TEST(Swatches, CheckerboardAlternatesRowByRow)
{
    const QImage image = render(40, 20, [](QPainter& p) {
        drawCheckerInRect(p, QRectF(0, 0, 40, 20), 10, Color::whiteColor(), Color::blackColor());
    });
    EXPECT_TRUE(isDark(image, 5, 5));
    EXPECT_TRUE(isWhite(image, 15, 5));
    EXPECT_TRUE(isDark(image, 25, 5));
    EXPECT_TRUE(isWhite(image, 5, 15));
    EXPECT_TRUE(isDark(image, 15, 15));
    // A square size of zero only fills (it used to loop forever).
    const QImage filled = render(10, 10, [](QPainter& p) {
        drawCheckerInRect(p, QRectF(0, 0, 10, 10), 0, Color::blackColor(), Color::whiteColor());
    });
    EXPECT_TRUE(isDark(filled, 5, 5));
}

TEST(Swatches, TileShowsBlackUpperLeftAndWhiteLowerRightThroughTheColour)
{
    const QImage flipped
        = render(20, 20, [](QPainter& p) { drawTileForColorInRect(p, nullptr, QRectF(0, 0, 20, 20), true); });
    EXPECT_TRUE(isDark(flipped, 2, 2));
    EXPECT_TRUE(isWhite(flipped, 17, 17));
    const QImage unflipped = render(
        20, 20, [](QPainter& p) { drawTileForColorInRect(p, nullptr, QRectF(0, 0, 20, 20), false); });
    EXPECT_TRUE(isDark(unflipped, 2, 17));
    EXPECT_TRUE(isWhite(unflipped, 17, 2));

    const QImage red = render(20, 20, [](QPainter& p) {
        drawTileForColorInRect(p, Color::colorWithCalibratedRed(1, 0, 0, 0.5), QRectF(0, 0, 20, 20), true);
    });
    EXPECT_NEAR(qRed(red.pixel(2, 2)), 128, 3);
    EXPECT_EQ(qGreen(red.pixel(2, 2)), 0);
    EXPECT_EQ(qRed(red.pixel(17, 17)), 255);
    EXPECT_NEAR(qGreen(red.pixel(17, 17)), 127, 3);
}

TEST(RoundRect, InsetByOneWithTheRadiusLimited)
{
    const QPainterPath path = bezierPathWithRoundRect(QRectF(0, 0, 10, 30), 20);
    EXPECT_EQ(path.boundingRect(), QRectF(1, 1, 8, 28));
    EXPECT_TRUE(path.contains(QPointF(2.5, 2.5))); // inside a corner of radius 4
    EXPECT_FALSE(path.contains(QPointF(1.6, 1.6))); // cut off by it
    EXPECT_TRUE(bezierPathWithRoundRect(QRectF(0, 0, 10, 30), 0).contains(QPointF(1.1, 1.1)));
    EXPECT_TRUE(bezierPathWithRoundRect(QRectF(0, 0, 2, 30), 3).isEmpty());
}

TEST(SpecialCharacters, MarksOnlyInvisibleCharactersThatExist)
{
    const auto text = AttributedString::create(QStringLiteral("ab c\td"));
    QTextDocument document;
    document.setPlainText(text->string());
    document.setDocumentMargin(0);
    document.setTextWidth(400);
    (void)document.size(); // lays the text out
    const QTextBlock block = document.firstBlock();
    const QTextLine line = block.layout()->lineAt(0);
    auto columns = [&](int i) { return std::pair {line.cursorToX(i), line.cursorToX(i + 1)}; };

    // Far beyond the end: only the characters that exist get marks, and nothing breaks.
    const QImage image = render(400, 60, [&](QPainter& p) {
        drawSpecialCharactersInString(
            p, *text, {0, 1000}, QPointF(0, 0), document, Color::colorWithCalibratedRed(1, 0, 0, 1));
    });
    auto redIn = [&](std::pair<double, double> span) {
        int count = 0;
        for (int x = int(span.first); x < int(std::ceil(span.second)); ++x)
            for (int y = 0; y < int(line.height()) + 2; ++y)
                count += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 100;
        return count;
    };
    EXPECT_GT(redIn(columns(2)), 0); // the space
    EXPECT_GT(redIn(columns(4)), 0); // the tab
    EXPECT_EQ(redIn(columns(0)), 0); // letters get none
    EXPECT_EQ(redIn(columns(5)), 0);
    EXPECT_TRUE(isBlank(render(400, 60, [&](QPainter& p) {
        drawSpecialCharactersInString(p, *text, {10, 5}, QPointF(0, 0), document, Color::blackColor());
    })));
}

TEST(Fonts, MissingFontsFallBackToTheSystemFont)
{
    const Ref<Font> fallback = getFontOfSize(QStringLiteral("No Such Font Anywhere"), 13);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->pointSize(), 13);
    const Ref<Font> system = Font::systemFontOfSize(14);
    ASSERT_TRUE(system);
    const Ref<Font> regular = Font::fontWithName(system->familyName(), 14);
    ASSERT_TRUE(regular);
    EXPECT_TRUE(isBaseFont(regular->fontName()));
    if (const Ref<Font> bold = FontManager::sharedFontManager().convertFontToHaveTrait(regular, BoldFontMask);
        bold && bold->fontName() != regular->fontName()) {
        EXPECT_FALSE(isBaseFont(bold->fontName()));
    }
}

TEST(ButtonImages, PressedPictureShadesAroundTheCentredImage)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QImage pressed = highlightImageForControl(picture, 20, 10, false);
    ASSERT_EQ(pressed.size(), QSize(20, 10));
    EXPECT_EQ(pressed.pixel(8, 3), qRgb(255, 0, 0)); // at floor((20-4)/2), floor((10-4)/2)
    EXPECT_EQ(pressed.pixel(11, 6), qRgb(255, 0, 0));
    EXPECT_GT(qAlpha(pressed.pixel(4, 5)), 30); // the shade is darkest across the middle
    EXPECT_LT(qAlpha(pressed.pixel(4, 0)), qAlpha(pressed.pixel(4, 5)));
    EXPECT_TRUE(highlightImageForControl(QImage(), 0, 0, true).isNull());
}
