// The package preview drawn from the package's own files, without opening the document and
// without any editor view: the outline as the view files recorded it at the last save, from the
// row that was at the top of the window, written as ".Preview.pdf" into the package.
#pragma once

#include "platform/files/FileWrapper.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace ziv {

// The view files of the package ("view.outline.items…") merged in ascending case-insensitive
// order of their names, so a differential file wins over the full one; empty when there is none.
Ref<Dictionary> readOutlineViewDictWithFileWrapper(const Ref<FileWrapper>& wrapper);

class PreviewImageComposer {
public:
    // Answers empty when the PDF was written or nothing could be done, and the PDF's bytes (the
    // file then removed) when the time-out (seconds; 0 or less: none) cut the drawing short.
    QByteArray createPreviewWithPath(const QString& path, double timeout, bool firstPageOnly);

    // Appends, depth first, the id texts of the nodes from the one whose "ID" is topId on, into
    // the children of expanded items only; a node the item dictionary does not know ends its level.
    static void recursiveGetVisibleSerialIdsWithEnumerator(const Ref<Array>& nodes,
        const Ref<Dictionary>& items, QStringList& ids, const Value& topId, bool& visible);

    // Draws the band (image coordinates, y down) of the preview with the painter.
    void drawPreview(QPainter& painter, const QRectF& band);
    // Draws the range of the text in a box of the width given (its height does not clip) at the
    // point; firstLineOnly keeps the first laid-out line alone.
    static void drawText(QPainter& painter, const Ref<AttributedString>& text, Range range, QSizeF box,
        QPointF point, bool firstLineOnly, bool hyphenate);

    // The first page drawn into a picture at most `longestSide` pixels on its longer side; null
    // before createPreviewWithPath has read the package or when there is nothing to draw.
    QImage firstPageImage(int longestSide);
    // The image's size, known once createPreviewWithPath has read the package.
    QSizeF imageSize() const { return _imageSize; }
    // The header height for the stored value: 18 unless it is 12 or more.
    static double columnHeaderHeight(const Value& stored);

private:
    Ref<Dictionary> previewEntries(const QString& idText, const QString& field) const;
    Ref<Dictionary> itemFields(const QString& idText, const QString& field) const;
    Ref<Array> visibleColumns() const;
    void drawHandle(QPainter& painter, const Ref<Dictionary>& entries, QPointF offset) const;

    QStringList _visibleItemsIds;
    Ref<Dictionary> _itemsDict;
    Ref<Dictionary> _attributesDict;
    Ref<Dictionary> _stylesDict;
    QSizeF _imageSize;
    double _headerHeight = 18;
};

} // namespace ziv
