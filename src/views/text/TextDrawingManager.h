// Drawing of item text on screen and in print: only the lines that can be seen (or that fall on
// the printed page's band), with the temporary marks the editing controller adds (find matches),
// inline movie previews and, on request, marks for control characters. Texts longer than 2500
// characters keep a laid-out text system of their own per item field between drawings.
#pragma once

#include "views/text/KeptTextSystems.h"

#include <QColor>
#include <QList>
#include <QTextCharFormat>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace ziv {

class OutlineItem;

// A mark laid over a run of drawn text without changing it (a find match, a selected run).
struct TextHighlight {
    Range range;
    QTextCharFormat format;
};

// What the drawer asks of the window it draws for (or of a stylesheet preview standing in).
class TextDrawingDocument {
public:
    virtual ~TextDrawingDocument() = default;
    // The part of the view being drawn that can be seen (the preview area while a preview image
    // is made), in the drawing's coordinates; none when nothing limits the drawing.
    virtual std::optional<QRectF> visibleDrawingRect() const = 0;
    // The controller's temporary marks for the range of the item's field drawn with the string.
    virtual QList<TextHighlight> temporaryHighlights(
        const AttributedString& string, OutlineItem* item, const QString& field, Range range)
        = 0;
    // "editor.show_control_characters" of the document attributes.
    virtual bool showsControlCharacters() const = 0;
    virtual QColor controlCharacterColor() const { return QColor(64, 64, 64); }
    // The value type of the field ("text" draws control-character marks).
    virtual QString fieldTypeForItem(OutlineItem* item, const QString& field) const;
};

// A field's own text system, kept while its text is big.
struct BigTextEntry {
    std::unique_ptr<TextSystem> text;
    double width = 0;
};
using BigTextCache = std::unordered_map<QString, BigTextEntry>;


class TextDrawingManager {
public:
    static TextDrawingManager& sharedInstance();

    // The screen drawer: the range of the text in a container of the given size whose top-left
    // is at the point. The cache is the item cell's, null without an item.
    void drawText(QPainter& painter, const AttributedString* string, Range range, QSizeF containerSize,
        QPointF atPoint, bool isInlined, bool allowHyphenation, TextDrawingDocument* document,
        BigTextCache* bigTexts, OutlineItem* item, const QString& field);
    // The whole string, with no document, item or field.
    void drawText(QPainter& painter, const AttributedString* string, QSizeF containerSize, QPointF atPoint,
        bool isInlined, bool allowHyphenation);
    // The print drawer: only the lines on the page band between the edges.
    void drawTextForPrint(QPainter& painter, const AttributedString* string, QSizeF containerSize,
        QPointF atPoint, bool isInlined, bool allowHyphenation, double topEdge, double bottomEdge);

    void drawTextImpl(QPainter& painter, const AttributedString* string, Range range, QSizeF containerSize,
        QPointF atPoint, bool isInlined, bool allowHyphenation, TextDrawingDocument* document,
        BigTextCache* bigTexts, OutlineItem* item, const QString& field);
    void drawTextForPrintImpl(QPainter& painter, const AttributedString* string, QSizeF containerSize,
        QPointF atPoint, bool isInlined, bool allowHyphenation, double topEdge, double bottomEdge);

    // How many big-text systems were laid out afresh (for tests and benchmarks).
    int bigTextLayouts() const { return _bigTextLayouts; }
    // How many shorter texts the screen drawer laid out afresh (for tests and benchmarks).
    int drawnTextLayouts() const { return _drawnTextLayouts; }
    // The marks of every item field drawn while recording is on (for tests): what was laid over
    // which text.
    struct DrawnHighlights {
        OutlineItem* item;
        QString field;
        QList<TextHighlight> highlights;
    };
    void setRecordingHighlights(bool on)
    {
        _recordingHighlights = on;
        _recordedHighlights.clear();
    }
    const std::vector<DrawnHighlights>& recordedHighlights() const { return _recordedHighlights; }

private:
    TextSystem& system();

    // Made on the first drawing, so on the main thread whichever thread asked for the manager.
    std::unique_ptr<TextSystem> _system;
    int _bigTextLayouts = 0;
    int _drawnTextLayouts = 0;
    bool _recordingHighlights = false;
    std::vector<DrawnHighlights> _recordedHighlights;
};

// The range of the lines that print on the band: lines ending at or above the top edge drop,
// lines ending at or above the bottom edge print, a line across the bottom edge prints when at
// least a tenth of the band's height lies between its top and the edge. None when no line prints.
// Line rectangles are in the same coordinates as the edges.
std::optional<Range> printRangeForLines(const LineFragments& lines, double topEdge, double bottomEdge);

} // namespace ziv
