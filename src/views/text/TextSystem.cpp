/*
 * Lays an attributed string out in a QTextDocument and answers questions about its lines, or draws
 * it. setString fills the document and then fits pictures to its attachment characters, while
 * setContainerWidth sets the wrapping width; either is skipped when nothing changed. Most queries
 * go through lines(), which forces the layout and lists the lines with their indexes in the string
 * and their block's origin. Rectangles are in container coordinates, and draw shifts them to the
 * painter's origin.
 */
#include "views/text/TextSystem.h"

#include "platform/files/FileWrapper.h"
#include "platform/text/TextAttachment.h"
#include "platform/text/PointLayoutDevice.h"
#include "platform/text/TextDocumentBridge.h"
#include "platform/values/Image.h"
#include "toolbox/Images.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace ziv {

// Every text system lays out at 72 dots per inch, so one layout unit is one point whatever the
// screen: frames, fonts and tab stops are all in points, as the stored documents are.
QPaintDevice* pointDevice()
{
    return pointLayoutDevice();
}

namespace {

constexpr double FileIconSide = 32;

QImage fileIconImage()
{
    static QImage icon = [] {
        QImage image {int(FileIconSide), int(FileIconSide), QImage::Format_ARGB32_Premultiplied};
        // A new QImage holds uninitialised pixels, so it must be cleared before painting on it.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(QColor(90, 90, 90));
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(QRectF(6.5, 2.5, 19, 27));
        p.drawLine(QPointF(10, 10), QPointF(22, 10));
        p.drawLine(QPointF(10, 15), QPointF(22, 15));
        p.drawLine(QPointF(10, 20), QPointF(18, 20));
        return image;
    }();
    return icon;
}

// Pictures of attachments, decoded once per file wrapper (the wrapper is kept so its address is
// never reused while the picture is remembered).
struct AttachmentPicture {
    Ref<Object> holder;
    QImage image;
    // In points, and not necessarily the pixel size of the image.
    QSizeF size;
};

// Looks for a movie preview first, then for an attachment's file wrapper, and answers the file
// icon when there is neither. The reference may point into the hash, so it holds only until the
// next call that inserts or clears; callers use or copy it at once.
const AttachmentPicture& pictureForAttributes(const Dictionary& attributes)
{
    static QHash<const Object*, AttachmentPicture> pictures;
    static const AttachmentPicture none {nullptr, fileIconImage(), QSizeF(FileIconSide, FileIconSide)};
    if (auto preview = attributes.objectForKey(QURMoviePreviewImageAttributeName).as<Image>()) {
        auto it = pictures.find(preview.get());
        if (it == pictures.end())
            it = pictures.insert(preview.get(), {preview, preview->image(), preview->size()});
        return *it;
    }
    auto attachment = attributes.objectForKey(AttachmentAttributeName).as<TextAttachment>();
    Ref<FileWrapper> wrapper = attachment ? attachment->fileWrapper() : nullptr;
    if (!wrapper)
        return none;
    auto it = pictures.find(wrapper.get());
    if (it == pictures.end()) {
        QImage image = imageWithFileWrapper(wrapper);
        // Bounds the memory held: a miss with more than 512 pictures remembered drops them all,
        // together with their holders. The iterator is dead after this, but both branches below
        // assign it again.
        if (pictures.size() > 512)
            pictures.clear();
        if (image.isNull()) {
            // A file that gives no picture is remembered with the icon, so decoding is not tried
            // again at each layout.
            it = pictures.insert(wrapper.get(), {wrapper, fileIconImage(), none.size});
        } else {
            const QSizeF size = pictureSizeOfImage(image);
            it = pictures.insert(wrapper.get(), {wrapper, image, size});
        }
    }
    return *it;
}

} // namespace

QSizeF attachmentSizeForAttributes(const Dictionary& attributes)
{
    return pictureForAttributes(attributes).size;
}

QImage attachmentImageForAttributes(const Dictionary& attributes)
{
    return pictureForAttributes(attributes).image;
}

double layoutUnitsPerPoint()
{
    return qtUnitsPerPoint();
}

// A QTextLine is a handle into its block's layout, so a Line must not be kept past the next change
// of text or width.
struct TextSystem::Line {
    QTextLine line;
    QPointF origin; // of the block's layout
    int start = 0; // character index in the string
    int length = 0;
};

TextSystem::TextSystem()
    : _document(std::make_unique<QTextDocument>())
{
    // Qt's default margin would shift the text away from the container's corner and narrow the
    // lines.
    _document->setDocumentMargin(0);
    _document->setUndoRedoEnabled(false);
    _document->documentLayout()->setPaintDevice(pointDevice());
    // Brings the document in step with the initial _width, because setContainerWidth returns early
    // when asked for the width it already has.
    _document->setTextWidth(_width);
}

TextSystem::~TextSystem() = default;

void TextSystem::setString(const AttributedString& string)
{
    // Both values must match: the identity tells one string object from another, and the change
    // count reveals that the same object was edited since it was laid in.
    if (_identity == string.identity() && _changeCount == string.changeCount())
        return;
    _identity = string.identity();
    _changeCount = string.changeCount();
    _length = string.length();
    ++_layoutCount;
    // The stops come in the layout's units, as the document lays out in points.
    setTextDocumentFromAttributedString(*_document, string);
    // Must follow the filling of the document, as it formats characters by their positions in it.
    sizeAttachments(string);
    // The cache setting belongs to each block's layout, and the blocks are new after every fill,
    // so it is set again here. Turning _keepsShapedLines on therefore takes effect at the next
    // string laid in.
    if (_keepsShapedLines)
        for (QTextBlock block = _document->begin(); block.isValid(); block = block.next())
            if (QTextLayout* layout = block.layout())
                layout->setCacheEnabled(true);
}

void TextSystem::clear()
{
    _document->clear();
    // Makes the next setString see a different string, even when it is given the one just cleared.
    _identity = 0;
    _length = 0;
}

void TextSystem::sizeAttachments(const AttributedString& string)
{
    showAttachmentPictures(*_document, string);
}

// String indexes are used directly as document positions, so the document must hold the same
// string, character for character.
void showAttachmentPictures(QTextDocument& document, const AttributedString& string)
{
    if (!string.string().contains(QChar(AttachmentCharacter)))
        return;
    QTextCursor cursor(&document);
    int serial = 0;
    string.enumerateAttributes(
        {0, string.length()}, [&](const Ref<Dictionary>& attributes, Range run, bool*) {
            if (!attributes->containsKey(AttachmentAttributeName)
                && !attributes->containsKey(QURMoviePreviewImageAttributeName))
                return;
            const AttachmentPicture& picture = pictureForAttributes(*attributes);
            for (qsizetype i = run.location; i < run.end(); ++i) {
                // A run with attachment attributes may also hold ordinary characters, or several
                // attachment characters in a row. Each of the latter gets its own picture format.
                if (string.string()[i] != QChar(AttachmentCharacter))
                    continue;
                // The serial gives each occurrence its own resource name (ziv-attachment:1, then
                // :2), so one picture does not replace another within the document.
                const QUrl name(QStringLiteral("ziv-attachment:%1").arg(++serial));
                document.addResource(QTextDocument::ImageResource, name, QVariant(picture.image));
                QTextImageFormat format;
                format.setName(name.toString());
                format.setWidth(picture.size.width() * qtUnitsPerPoint());
                format.setHeight(picture.size.height() * qtUnitsPerPoint());
                cursor.setPosition(int(i));
                cursor.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
                // Merging keeps the character's other properties, such as those that came with the
                // string.
                cursor.mergeCharFormat(format);
            }
        });
}

void TextSystem::setContainerWidth(double width)
{
    if (width == _width)
        return;
    _width = width;
    _document->setTextWidth(width);
}

std::vector<TextSystem::Line> TextSystem::lines(bool firstOnly) const
{
    std::vector<Line> result;
    QAbstractTextDocumentLayout* layout = _document->documentLayout();
    // Qt lays documents out lazily, so without this call later blocks could still report no lines.
    layout->documentSize(); // lays the whole text out
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        QTextLayout* blockLayout = block.layout();
        if (!blockLayout)
            continue;
        const QPointF origin = blockLayout->position();
        const int count = blockLayout->lineCount();
        for (int i = 0; i < count; ++i) {
            QTextLine line = blockLayout->lineAt(i);
            // A paragraph's last line holds the character that ends the paragraph.
            const int terminator = i == count - 1 && block.next().isValid() ? 1 : 0;
            result.push_back(
                {line, origin, block.position() + line.textStart(), line.textLength() + terminator});
            if (firstOnly)
                return result;
        }
    }
    return result;
}

LineFragments TextSystem::lineFragments(bool firstOnly) const
{
    LineFragments fragments;
    for (const Line& l : lines(firstOnly)) {
        QRectF used = l.line.naturalTextRect().translated(l.origin);
        // The natural rectangle supplies x and width, while y and height come from the full line.
        // setY moves the top edge and keeps the bottom, which alters the height, so setHeight has
        // to come after it.
        used.setY(l.line.y() + l.origin.y());
        used.setHeight(l.line.height());
        fragments.push_back({used, l.line.height() - l.line.ascent(), {l.start, l.length}});
    }
    return fragments;
}

QRectF TextSystem::usedRect() const
{
    QRectF result;
    bool first = true;
    for (const LineFragment& f : lineFragments()) {
        result = first ? f.rect : result.united(f.rect);
        first = false;
    }
    return result;
}

QRectF TextSystem::boundingRectForRange(Range range) const
{
    QRectF result;
    bool found = false;
    for (const Line& l : lines()) {
        // An empty line counts as one character long, so that an index can fall on it. A range of
        // length 0 picks the line holding its location and yields a rectangle of no width.
        const qsizetype lineEnd = l.start + std::max(l.length, 1);
        const bool meets = range.length > 0 ? range.location < lineEnd && range.end() > l.start
                                            : range.location >= l.start && range.location < lineEnd;
        if (!meets)
            continue;
        // Clips the range to this line. Range 2 to 6 over lines starting at 0 and 5, each 5 long,
        // gives offsets 2 to 5 on the first and 0 to 1 on the second.
        const int from = int(std::max<qsizetype>(range.location, l.start) - l.start);
        const int to = int(std::min<qsizetype>(range.end(), l.start + l.length) - l.start);
        const double x1 = l.line.cursorToX(from + l.line.textStart());
        const double x2 = l.line.cursorToX(std::max(from, to) + l.line.textStart());
        // In right-to-left text the end can lie left of the start, hence the minimum and the
        // absolute width.
        QRectF r(
            std::min(x1, x2) + l.origin.x(), l.line.y() + l.origin.y(), std::abs(x2 - x1), l.line.height());
        result = found ? result.united(r) : r;
        found = true;
    }
    return result;
}

int TextSystem::indexAtPoint(QPointF point) const
{
    const int index = _document->documentLayout()->hitTest(point, Qt::FuzzyHit);
    // The clamp turns a hit test that finds nothing (-1) into 0 and keeps the index within the
    // string.
    return std::clamp(index, 0, int(_length));
}

QRectF TextSystem::lineRectAtPoint(QPointF point) const
{
    const std::vector<Line> all = lines();
    if (all.empty())
        return {};
    // Lines are tried from the top and the first whose bottom lies below the point wins, whatever
    // its x. With bottoms at 20 and 40, y 20 picks the second line. A point above the text gets
    // the first line, and one below it the last.
    const Line* hit = &all.back();
    for (const Line& l : all)
        if (point.y() < l.line.y() + l.origin.y() + l.line.height()) {
            hit = &l;
            break;
        }
    return QRectF(0, hit->line.y() + hit->origin.y(), _width, hit->line.height());
}

QRectF TextSystem::caretRectAtIndex(int index) const
{
    const std::vector<Line> all = lines();
    if (all.empty())
        return {};
    if (index >= _length) {
        // After the last character: the right edge of the line that holds it.
        const Line* last = &all.back();
        for (const Line& l : all)
            if (_length > 0 && l.start <= _length - 1 && _length - 1 < l.start + std::max(l.length, 1))
                last = &l;
        const QRectF used = last->line.naturalTextRect().translated(last->origin);
        return QRectF(used.right(), last->line.y() + last->origin.y(), 1, last->line.height());
    }
    for (const Line& l : all)
        if (index >= l.start && index < l.start + std::max(l.length, 1)) {
            // cursorToX counts from the start of the block, not of the string. Index 7 on a line
            // that starts at 5, and at 3 within its block, becomes 7 - 5 + 3 = 5.
            const double x = l.line.cursorToX(index - l.start + l.line.textStart()) + l.origin.x();
            return QRectF(x, l.line.y() + l.origin.y(), 1, l.line.height());
        }
    // Reached when no line holds the index, as with a negative one.
    return {};
}

double TextSystem::baselineOffsetAtIndex(int index) const
{
    for (const Line& l : lines())
        if (index >= l.start && index < l.start + std::max(l.length, 1))
            return l.line.height() - l.line.ascent();
    return 0;
}

Range TextSystem::rangeOfLinesInRect(const QRectF& rect) const
{
    qsizetype from = -1, to = -1;
    for (const Line& l : lines()) {
        const double top = l.line.y() + l.origin.y();
        if (top + l.line.height() <= rect.top() || top >= rect.bottom())
            continue;
        if (from < 0)
            from = l.start;
        // Overwritten by each line that meets the rectangle, so it ends up as the end of the
        // lowest one.
        to = l.start + l.length;
    }
    return from < 0 ? Range {0, 0} : Range {from, to - from};
}

void TextSystem::draw(
    QPainter& painter, QPointF origin, Range range, const QRectF& clip, const QList<Overlay>& overlays) const
{
    // From here the clip is in container coordinates, like the lines.
    QRectF area = clip.translated(-origin);
    // A partial range narrows the area to the band of its lines, at full container width, so
    // neighbouring characters on those lines are drawn too. A range that meets no line leaves an
    // empty area and nothing is drawn.
    if (range.location != 0 || range.length < _length) {
        const QRectF lines = boundingRectForRange(range);
        area = area.intersected(QRectF(0, lines.top(), _width, lines.height()));
    }
    if (area.isEmpty())
        return;
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = area;
    // Applies to text that has no colour of its own, which would otherwise follow the
    // application's palette.
    context.palette.setColor(QPalette::Text, Qt::black);
    for (const Overlay& overlay : overlays) {
        QTextCursor cursor(_document.get());
        // Overlay ranges may reach past the text: with 10 characters, a range of 5 from 8 is cut
        // to 8 to 10.
        cursor.setPosition(int(std::clamp<qsizetype>(overlay.range.location, 0, _length)));
        cursor.setPosition(
            int(std::clamp<qsizetype>(overlay.range.end(), 0, _length)), QTextCursor::KeepAnchor);
        context.selections.append({cursor, overlay.format});
    }
    painter.save();
    painter.translate(origin);
    // Set after the translation because the area is in container coordinates. Intersecting keeps a
    // clip the caller has already set on the painter.
    painter.setClipRect(area, Qt::IntersectClip);
    _document->documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace ziv
