// Connection lines of the outline view: the gutter the rows leave for them, the geometry of the
// stubs, corners, lane segment, terminals and description dot, ends drawn at a collapsed parent,
// the style read from the connection, and what a rendered pane shows.
#include "outline_view_support.h"

#include "controller/ConnectionSupport.h"
#include "platform/text/Color.h"

namespace ziv::test {

using namespace connection_keys;

namespace {

// root: a (a1), b, c, d; connections are shown.
struct ConnectionView : ViewFixture {
    ConnectionView()
    {
        child("root", "a");
        child("a", "a1");
        child("root", "b");
        child("root", "c");
        child("root", "d");
        document->attributes()->setObject(Value(true), QStringLiteral("window.show_connection"));
        show();
    }
    void connect(const char* from, const char* to, int direction, const Ref<Dictionary>& style = nullptr)
    {
        Ref<Dictionary> request = style ? style->mutableCopy() : Dictionary::create();
        request->setObject((*this)[from]->pointerDictionary(), Source);
        request->setObject((*this)[to]->pointerDictionary(), Destination);
        request->setObject(direction, Direction);
        controller->changeConnectionDescriptionWithObjects(Array::create({Value(request)}));
        QApplication::processEvents();
    }
    std::vector<ConnectionStroke> strokes()
    {
        const QRectF all(0, 0, 2000, 2000);
        return view->connectionStrokesInRect(all, controller->displayedItemsArray(), all);
    }
    // The y where an item's line meets its row.
    double yOf(const char* name) const
    {
        OutlineViewItemCell* cell = (*this)[name]->outlineCell();
        return cell->itemFrame().y() + cell->handleFrameToSelect().height() / 2;
    }
};

// The points of a path's elements.
std::vector<QPointF> pointsOf(const QPainterPath& path)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.push_back(path.elementAt(i));
    return points;
}

bool isSegment(const ConnectionStroke& stroke, QPointF from, QPointF to)
{
    const std::vector<QPointF> points = pointsOf(stroke.path);
    auto near = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
    };
    return points.size() == 2 && near(points[0], from) && near(points[1], to);
}

int countSegments(const std::vector<ConnectionStroke>& strokes, QPointF from, QPointF to)
{
    int n = 0;
    for (const ConnectionStroke& stroke : strokes)
        n += isSegment(stroke, from, to) ? 1 : 0;
    return n;
}

} // namespace

TEST(ConnectionLines, RowsMakeRoomForTheGutterWhileConnectionsExist)
{
    ConnectionView f;
    const double before = f["b"]->outlineCell()->textFrame().x();
    f.connect("a", "c", 1);
    const double with = f["b"]->outlineCell()->textFrame().x();
    EXPECT_DOUBLE_EQ(with - before, 70.0);
    // The terminals end just left of the handles.
    EXPECT_LE(f.view->connectionTerminalColumn(),
        f.columns()->rectForIdentifier(ColumnOutline).x() + f["b"]->outlineCell()->handleFrame().x() + 0.01);
    f.controller->disconnectAllToSelectedObjects(); // no cursor: nothing
    f.controller->setCursoredItemPointer(f["a"]->pointerDictionary(), false);
    f.controller->disconnectAllToSelectedObjects();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(f["b"]->outlineCell()->textFrame().x(), before);
}

TEST(ConnectionLines, GeometryOfAForwardConnection)
{
    ConnectionView f;
    Ref<Dictionary> style = Dictionary::create(
        {{LineWidth, 0.2}, {Description, Value(AttributedString::create(QStringLiteral("d")))}});
    f.connect("a", "c", 1, style);
    const std::vector<ConnectionStroke> strokes = f.strokes();
    const double X0 = f.view->connectionTerminalColumn();
    const double yS = f.yOf("a");
    const double yD = f.yOf("c");
    ASSERT_GT(yD - yS, 10.0);
    const double L = 0; // one connection: lane 0
    // Stubs, the lane segment, and the plain end at the source.
    EXPECT_EQ(countSegments(strokes, {X0 - 10 - L, yS}, {X0 - 5, yS}), 1);
    EXPECT_EQ(countSegments(strokes, {X0 - 10 - L, yD}, {X0 - 5, yD}), 1);
    EXPECT_EQ(countSegments(strokes, {X0 - 15 - L, yS + 5}, {X0 - 15 - L, yD - 5}), 1);
    EXPECT_EQ(countSegments(strokes, {X0, yS}, {X0 - 5, yS}), 1);
    // The corners turn from the lane into the stubs.
    int corners = 0;
    for (const ConnectionStroke& stroke : strokes) {
        const QRectF box = stroke.path.boundingRect();
        if (stroke.path.elementCount() > 2 && !stroke.filled && std::abs(box.left() - (X0 - 15)) < 0.01
            && std::abs(box.width() - 5) < 0.01)
            ++corners;
    }
    EXPECT_EQ(corners, 2);
    // The arrow head at the destination points at the row; the dot marks the description.
    bool arrow = false, dot = false;
    for (const ConnectionStroke& stroke : strokes) {
        const QRectF box = stroke.path.boundingRect();
        if (box == QRectF(X0 - 5, yD - 2.5, 5, 5) && stroke.path.contains(QPointF(X0 - 0.5, yD)))
            arrow = true;
        if (stroke.filled && box == QRectF(X0 - 20, yS + (yD - yS) / 2 - 2.5, 5, 5))
            dot = true;
    }
    EXPECT_TRUE(arrow);
    EXPECT_TRUE(dot);
    // A width below 0.5 draws at 0.5, solid, in black at 0.9.
    EXPECT_DOUBLE_EQ(strokes.front().pen.widthF(), 0.5);
    EXPECT_EQ(strokes.front().pen.style(), Qt::SolidLine);
    EXPECT_NEAR(strokes.front().pen.color().alphaF(), 0.9, 0.01);
}

TEST(ConnectionLines, AnEndUnderACollapsedParentIsDrawnAtTheParentWithATick)
{
    ConnectionView f;
    f.connect("a1", "b", 3);
    f["a"]->setObject(Value(false), QStringLiteral("expand"), FieldItem);
    f.view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    const std::vector<ConnectionStroke> strokes = f.strokes();
    const double X0 = f.view->connectionTerminalColumn();
    const double yS = f.yOf("a");
    EXPECT_EQ(countSegments(strokes, {X0 - 5, yS}, {X0 - 5, yS + 4}), 1);
    // The other end still gets its terminal (a two-way connection).
    const double yD = f.yOf("b");
    bool terminal = false;
    for (const ConnectionStroke& stroke : strokes)
        terminal = terminal || stroke.path.boundingRect() == QRectF(X0 - 5, yD - 2.5, 5, 5);
    EXPECT_TRUE(terminal);
}

TEST(ConnectionLines, StyleAndHighlightAtTheCursor)
{
    ConnectionView f;
    Ref<Dictionary> style
        = Dictionary::create({{LineColor, Value(Color::colorWithQColor(Qt::red))}, {LineWidth, 2.0},
            {LinePattern,
                Value(Array::create(
                    {Value(4.0), Value(2.0), Value(1.0), Value(1.0), Value(1.0), Value(1.0), Value(9.0)}))},
            {DestinationTerminalType, 1}, {DestinationTerminalFill, 1}});
    f.connect("b", "d", 1, style);
    std::vector<ConnectionStroke> strokes = f.strokes();
    ASSERT_FALSE(strokes.empty());
    EXPECT_EQ(strokes.front().pen.color().rgb(), QColor(Qt::red).rgb());
    EXPECT_DOUBLE_EQ(strokes.front().pen.widthF(), 2.0);
    // Six lengths at most, in pen widths.
    EXPECT_EQ(strokes.front().pen.dashPattern(), QList<qreal>({2.0, 1.0, 0.5, 0.5, 0.5, 0.5}));
    bool filledCircle = false;
    for (const ConnectionStroke& stroke : strokes)
        filledCircle = filledCircle || (stroke.filled && stroke.brush.color().rgb() == QColor(Qt::red).rgb());
    EXPECT_TRUE(filledCircle);

    f.controller->setCursoredItemPointer(f["d"]->pointerDictionary(), false);
    strokes = f.strokes();
    EXPECT_NE(strokes.front().pen.color().rgb(), QColor(Qt::red).rgb());
    EXPECT_DOUBLE_EQ(strokes.front().pen.color().alphaF(), 1.0);
}

TEST(ConnectionLines, NothingWithoutConnectionsAndRepairedLanes)
{
    ConnectionView f;
    EXPECT_TRUE(f.strokes().empty());
    EXPECT_TRUE(f.view->loggedLines().isEmpty());
    f.connect("a", "b", 0);
    // Lanes that lost step with the connections are recomputed once, with a log line.
    f.controller->connectionSerialArray()->addObject(3);
    EXPECT_FALSE(f.strokes().empty());
    ASSERT_EQ(f.view->loggedLines().size(), 1);
    EXPECT_EQ(f.view->loggedLines().front(),
        QStringLiteral("*** [ControllerOutlinerView] connectionSerialArray needs to be updated!"));
    EXPECT_EQ(f.controller->connectionSerialArray()->count(), 1);
}

TEST(ConnectionLines, RenderedPaneShowsTheLineOnlyWhileShown)
{
    ConnectionView f;
    f.connect("a", "d", 1, Dictionary::create({{LineWidth, 2.0}}));
    const double X0 = f.view->connectionTerminalColumn();
    const QPoint top = f.widgetPoint(QPointF(X0 - 15, f.yOf("a") + 8));
    const QPoint bottom = f.widgetPoint(QPointF(X0 - 15, f.yOf("d") - 8));
    const QRect lane(top.x() - 2, top.y(), 5, bottom.y() - top.y());
    auto dark = [&](const QImage& image) {
        int n = 0;
        for (int y = lane.top(); y <= lane.bottom(); ++y)
            for (int x = lane.left(); x <= lane.right(); ++x)
                n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return n;
    };
    EXPECT_GE(dark(f.render()), lane.height());
    // Hidden, the pane looks as if there were no connections.
    f.document->attributes()->setObject(Value(false), QStringLiteral("window.show_connection"));
    f.view->recalculateOutlineLayoutOnlyForChangedItems(false, false);
    ConnectionView plain;
    EXPECT_EQ(f.render(), plain.render());
}

TEST(ConnectionLines, ThePressInAFieldsCornerGoesToItsOneConnection)
{
    ConnectionView f;
    Ref<Dictionary> request
        = Dictionary::create({{Source, Value(f["b"]->pointerDictionaryWithField(FieldText))},
            {Destination, Value(f["d"]->pointerDictionary())}, {Direction, 1}});
    f.controller->changeConnectionDescriptionWithObjects(Array::create({Value(request)}));
    QApplication::processEvents();
    auto cornerOf = [&](const char* name) {
        OutlineViewItemCell* cell = f[name]->outlineCell();
        const QPointF corner = cell->textFrame().topLeft()
            + QPointF(f.columns()->rectForIdentifier(ColumnOutline).x() + 1, cell->itemFrame().y() + 1);
        return f.widgetPoint(corner);
    };
    // A corner without connections selects the field; the other goes to the end.
    QTest::mouseClick(f.pane(), Qt::LeftButton, {}, cornerOf("c"));
    QApplication::processEvents();
    EXPECT_EQ(f.controller->itemAtCursor(), f["c"]);
    QTest::mouseClick(f.pane(), Qt::LeftButton, {}, cornerOf("b"));
    QApplication::processEvents();
    EXPECT_EQ(f.controller->itemAtCursor(), f["d"]);
}

TEST(ConnectionLines, PictureOfAStyle)
{
    const Ref<Dictionary> style = Dictionary::create({{Direction, 1}, {LineWidth, 1.0}});
    const QImage image = imageForConnectionLine(style, 60, 9, false);
    ASSERT_EQ(image.size(), QSize(60, 9));
    auto darkIn = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < 9; ++y)
                n += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        return n;
    };
    // The arrow in the 9 x 9 square at the right end covers more than the plain end at the left.
    EXPECT_GT(darkIn(51, 59), darkIn(0, 8));
    const QImage reversed = imageForConnectionLine(style, 60, 9, true);
    EXPECT_EQ(reversed.mirrored(true, false).pixel(56, 2), image.pixel(56, 2));
}

} // namespace ziv::test

namespace ziv::test {

// The sample of a style: terminals in h x h squares at the ends, the line between them, dashed
// only when the line mode asks for it.
TEST(ConnectionLines, TheSampleScalesItsTerminalsWithItsHeightAndReadsTheLineMode)
{
    const int w = 80;
    const int h = 20;
    auto sample = [&](std::initializer_list<std::pair<QString, Value>> entries) {
        Ref<Dictionary> style = Dictionary::create({{LineWidth, 2.0}});
        for (const auto& [key, value] : entries)
            style->setObject(value, key);
        return imageForConnectionLine(style, w, h, false);
    };
    auto inked = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 100; };
    auto inkedRun = [&](const QImage& image, int x0, int x1, int y) {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            n += inked(image, x, y) ? 1 : 0;
        return n;
    };

    // Direction 0: a plain black line across the whole width, nothing above or below it.
    const QImage plain = sample({{Direction, 0}});
    EXPECT_EQ(inkedRun(plain, 0, w - 1, h / 2), w);
    EXPECT_EQ(inkedRun(plain, 0, w - 1, 2), 0);
    EXPECT_EQ(QColor(plain.pixel(w / 2, h / 2)).rgb() & 0xffffff, 0u);

    // Both ends with arrow heads h wide pointing outwards: near the picture's top and bottom
    // edges the arrows' backs are inked at x = h and x = w - h, their tips at the ends are not.
    const QImage arrows = sample({{Direction, 3}, {SourceTerminalFill, 1}, {DestinationTerminalFill, 1}});
    EXPECT_TRUE(inked(arrows, h - 2, 2));
    EXPECT_TRUE(inked(arrows, w - h + 1, h - 3));
    EXPECT_FALSE(inked(arrows, 1, 2));
    EXPECT_FALSE(inked(arrows, w - 2, 2));
    EXPECT_TRUE(inked(arrows, 1, h / 2));
    EXPECT_TRUE(inked(arrows, w - 2, h / 2));

    // Fill 0 with a square: an outline in the terminal colour, hollow inside.
    const QImage square = sample({{Direction, 1}, {DestinationTerminalType, 2}, {DestinationTerminalFill, 0},
        {DestinationTerminalColor, Value(Color::colorWithQColor(Qt::red))}});
    EXPECT_TRUE(inked(square, w - h / 2, 1));
    EXPECT_FALSE(inked(square, w - h / 2, h / 2 - 4));
    EXPECT_GT(qRed(square.pixel(w - h / 2, 1)), 100);
    EXPECT_LT(qGreen(square.pixel(w - h / 2, 1)), 60);

    // A pattern dashes the line only when the mode is not 0.
    const Ref<Array> pattern = Array::create({Value(4.0), Value(4.0)});
    const QImage solid = sample({{Direction, 0}, {LineMode, 0}, {LinePattern, Value(pattern)}});
    const QImage dashed = sample({{Direction, 0}, {LineMode, 1}, {LinePattern, Value(pattern)}});
    EXPECT_EQ(inkedRun(solid, 0, w - 1, h / 2), w);
    EXPECT_LT(inkedRun(dashed, 0, w - 1, h / 2), w * 3 / 4);
    EXPECT_GT(inkedRun(dashed, 0, w - 1, h / 2), w / 4);
}

} // namespace ziv::test
