// The private text system of a measuring or drawing manager: one QTextDocument that holds an
// attributed string laid out in a container of a given width, with its attachments sized as
// pictures, and the walks over its laid-out lines.
#pragma once

#include "platform/text/AttributedString.h"

#include <QImage>
#include <QRectF>
#include <QTextCharFormat>
#include <QTextDocument>

#include <memory>
#include <vector>

class QPainter;

class QTextDocument;

namespace ziv {

// The 72-dpi device every text layout uses, so one layout unit is one point: the cells' layouts
// and the field editor's place the same text in the same spot.
QPaintDevice* pointDevice();

// One laid-out line: its used rectangle in container coordinates (y down), the distance from its
// baseline to its bottom, and its character range.
struct LineFragment {
    QRectF rect;
    double baseline = 0;
    Range range;
};
using LineFragments = std::vector<LineFragment>;

// The container is this tall when only the width limits the text.
inline constexpr double UnlimitedContainerHeight = 10000000.0;

class TextSystem {
public:
    TextSystem();
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    // Replaces the text; a string already held (same object, unchanged since) is not laid in again.
    void setString(const AttributedString& string);
    // Forgets the held string, so the next setString lays it in whatever it is.
    void invalidate() { _identity = 0; }
    // Empties the text, so that a system given to another string does not lay the old one out
    // again for the new width first.
    void clear();
    void setContainerWidth(double width);
    double containerWidth() const { return _width; }
    // On, the lines keep their shaped glyphs between drawings (Qt's layout otherwise shapes
    // every line again each time it draws it); for systems kept for texts drawn again.
    void setKeepsShapedLines(bool on) { _keepsShapedLines = on; }
    // Qt's text layout does not hyphenate; the factor is kept for what asks for it.
    void setHyphenationFactor(double factor) { _hyphenationFactor = factor; }
    double hyphenationFactor() const { return _hyphenationFactor; }
    qsizetype length() const { return _length; }
    // How many times a string was laid in.
    int layoutCount() const { return _layoutCount; }

    QTextDocument& document() { return *_document; }
    const QTextDocument& document() const { return *_document; }

    // Every laid-out line in order (an empty last paragraph gives a line of width 0).
    LineFragments lineFragments(bool firstOnly = false) const;
    // The union of the used rectangles of the lines.
    QRectF usedRect() const;
    // The union of the used rectangles of the lines that hold characters of the range.
    QRectF boundingRectForRange(Range range) const;
    // The caret index nearest the point (the index after a character whose right half holds it).
    int indexAtPoint(QPointF point) const;
    // The full line rectangle (container wide) of the line under the point.
    QRectF lineRectAtPoint(QPointF point) const;
    // The caret rectangle (1 wide, line high) before the index; at or past the end, after the
    // last character.
    QRectF caretRectAtIndex(int index) const;
    // Distance from the baseline to the bottom of the line holding the character.
    double baselineOffsetAtIndex(int index) const;
    // The character range of the lines that meet the rectangle (container coordinates).
    Range rangeOfLinesInRect(const QRectF& rect) const;

    // Draws the characters of the range (whole lines) with the container's top-left at origin,
    // inside the clip (drawing coordinates), with extra formats laid over runs.
    struct Overlay {
        Range range;
        QTextCharFormat format;
    };
    void draw(QPainter& painter, QPointF origin, Range range, const QRectF& clip,
        const QList<Overlay>& overlays = {}) const;

private:
    struct Line;
    std::vector<Line> lines(bool firstOnly = false) const;
    void sizeAttachments(const AttributedString& string);

    std::unique_ptr<QTextDocument> _document;
    std::uint64_t _identity = 0;
    std::uint64_t _changeCount = 0;
    qsizetype _length = 0;
    int _layoutCount = 0;
    double _width = 512;
    double _hyphenationFactor = 0;
    bool _keepsShapedLines = false;
};

// The size at which an attachment character is laid out: its picture's size, else a file icon's.
QSizeF attachmentSizeForAttributes(const Dictionary& attributes);
// The picture drawn for an attachment character (a file icon when it holds no picture).
QImage attachmentImageForAttributes(const Dictionary& attributes);
// The attachment characters of a document made from the string drawn as their pictures, at the
// size the text lays them out.
void showAttachmentPictures(QTextDocument& document, const AttributedString& string);
// How many of Qt's units a picture size in points is handed over in.
double layoutUnitsPerPoint();

} // namespace ziv
