/*
 * Draws text through laid-out text systems: a text above BigTextThreshold uses one cached under
 * its field, or a temporary one without a cache; a shorter text uses a shared kept system or,
 * failing that, the manager's own. The wrappers pass the work to the main thread. The screen path
 * prepares the system, narrows range and clip to what shows, gathers the marks, then draws text,
 * movie previews and control characters in that order. The print path lays the text into the
 * manager's own system to choose lines and place pictures, then sends the other runs through the
 * screen path.
 */
#include "views/text/TextDrawingManager.h"

#include "model/ModelHooks.h"
#include "model/OutlineItem.h"
#include "platform/services/MainThread.h"
#include "platform/text/Color.h"
#include "platform/values/Image.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Drawing.h"
#include "toolbox/Images.h"

#include <QPainter>

namespace ziv {

QString TextDrawingDocument::fieldTypeForItem(OutlineItem* item, const QString& field) const
{
    // Without an item the answer is "text", so control-character marks can still be drawn for such
    // a string.
    return item ? ModelHooks::fieldType(item, field) : QStringLiteral("text");
}

TextDrawingManager& TextDrawingManager::sharedInstance()
{
    static TextDrawingManager manager;
    return manager;
}

TextSystem& TextDrawingManager::system()
{
    if (!_system)
        _system = std::make_unique<TextSystem>();
    return *_system;
}

void TextDrawingManager::drawText(QPainter& painter, const AttributedString* string, Range range,
    QSizeF containerSize, QPointF atPoint, bool isInlined, bool allowHyphenation,
    TextDrawingDocument* document, BigTextCache* bigTexts, OutlineItem* item, const QString& field)
{
    // The lambda captures the parameters by reference, so it must have run before this function
    // returns.
    runOnMainThread(
        [&] {
            drawTextImpl(painter, string, range, containerSize, atPoint, isInlined, allowHyphenation,
                document, bigTexts, item, field);
        },
        true);
}

void TextDrawingManager::drawText(QPainter& painter, const AttributedString* string, QSizeF containerSize,
    QPointF atPoint, bool isInlined, bool allowHyphenation)
{
    drawText(painter, string, {0, string ? string->length() : 0}, containerSize, atPoint, isInlined,
        allowHyphenation, nullptr, nullptr, nullptr, QString());
}

void TextDrawingManager::drawTextForPrint(QPainter& painter, const AttributedString* string,
    QSizeF containerSize, QPointF atPoint, bool isInlined, bool allowHyphenation, double topEdge,
    double bottomEdge)
{
    runOnMainThread(
        [&] {
            drawTextForPrintImpl(
                painter, string, containerSize, atPoint, isInlined, allowHyphenation, topEdge, bottomEdge);
        },
        true);
}

void TextDrawingManager::drawTextImpl(QPainter& painter, const AttributedString* string, Range range,
    QSizeF containerSize, QPointF atPoint, bool isInlined, bool allowHyphenation,
    TextDrawingDocument* document, BigTextCache* bigTexts, OutlineItem* item, const QString& field)
{
    if (!string || string->length() == 0 || !painter.isActive())
        return;
    const double width = containerSize.width();
    const QRectF container(atPoint, containerSize);

    // The text system: a big text's own, kept per field, or the manager's.
    TextSystem* system = &this->system();
    // Owns a big text's system when there is no cache entry to hold it; it must live to the end of
    // the function because the plain pointer above refers to it.
    std::unique_ptr<TextSystem> transient;
    if (string->length() > BigTextThreshold) {
        BigTextEntry* entry = nullptr;
        // Indexing creates a missing entry with a null text, which the branch below fills. A null
        // field name means no caching.
        if (bigTexts && !field.isNull())
            entry = &(*bigTexts)[field];
        if (entry && entry->text) {
            if (entry->width != width) {
                ADVANCED_LOG("BT: refresh text view for %p\t%d", static_cast<const void*>(this),
                    int(string->length()));
                entry->width = width;
                entry->text->setContainerWidth(width);
            }
        } else {
            auto made = std::make_unique<TextSystem>();
            made->setContainerWidth(width);
            if (entry) {
                entry->text = std::move(made);
                entry->width = width;
            } else {
                transient = std::move(made);
            }
        }
        system = entry ? entry->text.get() : transient.get();
        system->setHyphenationFactor(allowHyphenation ? 0.9 : 0.0);
        // A cached text is laid out again only when the string itself changed (another object,
        // or this one edited in place), never drawn stale.
        const int before = system->layoutCount();
        // The string is handed over even on a cache hit, since this is where the system notices an
        // edit; the layout count before and after tells whether that cost a new layout.
        system->setString(*string);
        _bigTextLayouts += system->layoutCount() - before;
    } else {
        if (TextSystem* kept = KeptTextSystems::shared().systemFor(*string))
            system = kept;
        system->setHyphenationFactor(allowHyphenation ? 0.9 : 0.0);
        system->setContainerWidth(width);
        const int before = system->layoutCount();
        system->setString(*string);
        _drawnTextLayouts += system->layoutCount() - before;
        // A text that shrinks to the threshold or below, say from 3000 to 2000 characters, gives
        // up the big system kept for its field.
        if (bigTexts && !field.isNull())
            bigTexts->erase(field);
    }

    // Only what can be seen.
    QRectF clip = container;
    if (document)
        if (std::optional<QRectF> visible = document->visibleDrawingRect())
            clip = clip.intersected(*visible);
    // This test comes after the layout, so a text that is out of sight still leaves its system
    // laid out and counted.
    if (clip.isEmpty())
        return;
    Range drawRange = range;
    // Inlined text shows its first line only: that line's range replaces the caller's, and the
    // clip shrinks to its height. The huge sideways margin leaves the clip's horizontal extent as
    // it was.
    if (isInlined) {
        const LineFragments first = system->lineFragments(true);
        if (!first.empty()) {
            drawRange = first.front().range;
            clip = clip.intersected(first.front().rect.translated(atPoint).adjusted(-1000000, 0, 1000000, 0));
        }
    }

    QList<TextSystem::Overlay> overlays;
    if (document && item && !field.isNull()) {
        const QList<TextHighlight> highlights = document->temporaryHighlights(*string, item, field, drawRange);
        for (const TextHighlight& highlight : highlights)
            overlays.append({highlight.range, highlight.format});
        // Fields without any marks are recorded too, with an empty list.
        if (_recordingHighlights)
            _recordedHighlights.push_back({item, field, highlights});
    }

    painter.save();
    // Intersecting keeps a clip the caller has already set. The painter is limited to the whole
    // container, while the narrower clip goes to the text system.
    painter.setClipRect(container, Qt::IntersectClip);
    system->draw(painter, atPoint, drawRange, clip, overlays);

    // Movie previews stand on the baseline of their one character.
    string->enumerateAttribute(
        QURMoviePreviewImageAttributeName, drawRange, [&](const Value& value, Range run, bool*) {
            auto preview = value.as<Image>();
            if (!preview || run.length != 1)
                return;
            QRectF glyph = system->boundingRectForRange(run);
            // Taking the baseline offset off the height puts the image's bottom edge on the
            // baseline: a 20 high glyph box with an offset of 4 gives an image 16 high from the
            // same top.
            glyph.setHeight(glyph.height() - system->baselineOffsetAtIndex(int(run.location)));
            painter.drawImage(glyph.translated(atPoint), preview->image());
        });

    if (document && document->showsControlCharacters()
        && document->fieldTypeForItem(item, field) == QLatin1String("text"))
        drawSpecialCharactersInString(painter, *string, drawRange, atPoint, system->document(),
            Color::colorWithQColor(document->controlCharacterColor()));
    painter.restore();
}

// Walks the lines once and widens a single range around those that print, so the result runs
// unbroken from the lowest start to the highest end. An empty list gives none.
std::optional<Range> printRangeForLines(const LineFragments& lines, double topEdge, double bottomEdge)
{
    qsizetype from = -1, to = -1;
    const double band = bottomEdge - topEdge;
    for (const LineFragment& line : lines) {
        const double top = line.rect.y(), bottom = line.rect.y() + line.rect.height();
        // Only the line's bottom counts here: a line that begins above the top edge but ends below
        // it is still considered.
        if (bottom <= topEdge)
            continue;
        const bool whole = bottom <= bottomEdge;
        // With a band from 100 to 200, a line from 185 to 205 has 15 of 100 above the edge and
        // prints; one from 195 to 215 has 5 of 100 and does not. The band test also prevents a
        // division by zero.
        const bool mostly
            = top < bottomEdge && bottomEdge < bottom && band > 0 && (bottomEdge - top) / band >= 0.1;
        if (!whole && !mostly)
            continue;
        // A negative start means that no line has been taken yet, so the first one sets it
        // directly instead of being compared with -1.
        from = from < 0 ? line.range.location : std::min(from, line.range.location);
        to = std::max(to, line.range.end());
    }
    if (from < 0)
        return std::nullopt;
    return Range {from, to - from};
}

void TextDrawingManager::drawTextForPrintImpl(QPainter& painter, const AttributedString* string,
    QSizeF containerSize, QPointF atPoint, bool isInlined, bool allowHyphenation, double topEdge,
    double bottomEdge)
{
    if (!string || string->length() == 0 || !painter.isActive())
        return;
    TextSystem& own = system();
    own.setHyphenationFactor(allowHyphenation ? 0.9 : 0.0);
    own.setContainerWidth(containerSize.width());
    own.setString(*string);
    LineFragments lines = own.lineFragments(isInlined);
    // The lines come relative to the container's top, while the page edges are in the painter's
    // coordinates, so they are shifted by the drawing point before the comparison.
    for (LineFragment& line : lines)
        line.rect.translate(0, atPoint.y());
    const std::optional<Range> printed = printRangeForLines(lines, topEdge, bottomEdge);
    if (!printed)
        return;

    painter.save();
    painter.setClipRect(QRectF(atPoint, containerSize), Qt::IntersectClip);
    // Runs that are not pictures are only collected here and are drawn once the pictures are done
    // and the painter is restored.
    std::vector<Range> textRuns;
    string->enumerateAttribute(
        QURImageFileAttributeName, *printed, [&](const Value& value, Range run, bool*) {
            auto file = value.as<FileWrapper>();
            const Value attachment = string->attributeAtIndex(AttachmentAttributeName, run.location);
            // A picture needs both the file and the attachment attribute; a run lacking either is
            // drawn as text.
            if (!file || attachment.isNil()) {
                textRuns.push_back(run);
                return;
            }
            // Pictures print from the file they were made from, at the size they show.
            QRectF place = own.boundingRectForRange(run).translated(0, atPoint.y());
            const QImage image = imageWithFileWrapper(file);
            // An unreadable picture leaves its place empty; the run is not handed on as text.
            if (image.isNull())
                return;
            const QSizeF shown = attachmentSizeForAttributes(*string->attributesAtIndex(run.location));
            double height = place.height();
            double y = place.y();
            double width = place.width();
            // A known display size stands on the baseline: a place at y 100 with height 30, offset
            // 5 and shown height 20 gives y 105, so the picture ends at 125.
            if (shown.height() > 0) {
                width = shown.width();
                height = shown.height();
                y += place.height() - own.baselineOffsetAtIndex(int(run.location)) - height;
            } else if (image.width() > 0) {
                // Without a display size the picture fills the width of its place and keeps its
                // proportions: 400 by 300 pixels in a place 200 wide becomes 150 high, starting at
                // the top of the place.
                height = place.width() * image.height() / image.width();
            }
            // Only x is added here, because the vertical shift is already part of the place.
            painter.drawImage(QRectF(atPoint.x() + place.x(), y, width, height), image);
        });
    painter.restore();
    // Each text run is drawn as the screen drawer draws it (which lays the string out again).
    for (const Range& run : textRuns)
        drawTextImpl(painter, string, run, containerSize, atPoint, isInlined, allowHyphenation, nullptr,
            nullptr, nullptr, QString());
}

} // namespace ziv
