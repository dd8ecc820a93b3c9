// What an item's outline cell asks of the view it is shown in: a document window's outline view,
// or the live preview of the stylesheet-set editor. Layout and drawing run against this interface,
// so they are tested without a window. Every answer has a neutral default.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "views/text/TextDrawingManager.h"

#include <QRectF>

namespace ziv {

class Columns;
class OutlineCellController;
class OutlineItem;

class OutlineCellHost : public TextDrawingDocument {
public:
    // A document window; the stylesheet preview answers NO and takes the other branch of the rules
    // that test for it (checkbox column, comment display).
    virtual bool isOutlinerDocument() const { return true; }
    // The document attributes ("window.show_connection", "document.show_status_indicators",
    // "comment.display_mode", "editor.line_number_mode", "editor.scaling_factor", ...).
    virtual Ref<Dictionary> documentAttributes() const = 0;
    // The print options in force; null outside a document window.
    virtual Ref<Dictionary> printOptions() const { return nullptr; }
    // Whether the document has connection lines (the controller's connection lanes are not empty).
    virtual bool hasConnections() const { return false; }
    // The column set, null when there is none.
    virtual Columns* columnManager() const { return nullptr; }
    // Total width of the visible columns left of the outline column.
    virtual double frontColumnsWidth() const { return 0; }
    // A column's x ("location") and "width"; empty for an unknown identifier.
    virtual QRectF rectForIdentifier(const QString& identifier) const;

    // The field editor: the item it edits (null when none), the cursored field, its frame height.
    virtual OutlineItem* editingItem() const { return nullptr; }
    virtual QString cursoredField() const { return {}; }
    virtual double fieldEditorHeight() const { return 0; }
    virtual bool isFieldEditorDrawingDisabled() const { return false; }

    // The current drop destination of an item drag, and the innermost hoisted item.
    virtual OutlineItem* destItem() const { return nullptr; }
    virtual bool isItemHoisted(OutlineItem*) const { return false; }
    // The colour labels: entry n is {"color", "label"}; entry 0 stands for no label.
    virtual Ref<Array> labelArray() const;

    // --- drawing
    // The print manager's offset of the outline column on the page (used without status indicators).
    virtual double minOffsetToOutline() const { return 0; }
    // The pane being drawn wants hover handles and status indicators (never in the preview).
    virtual bool shouldDrawHandlesAndStatusIndicators() const { return false; }
    // The last mouse position over the focused pane, in its coordinates.
    virtual QPointF onMousePoint() const { return {}; }
    // The focused pane's visible rectangle and frame (page-break markers span them).
    virtual QRectF focusedVisibleRect() const { return {}; }
    virtual QRectF focusedFrame() const { return focusedVisibleRect(); }
    // A rubber-band selection under way in the pane being drawn, and its rectangle.
    virtual bool isSelectingByDragging() const { return false; }
    virtual QRectF rectForSelectingByDragging() const { return {}; }
    // Bit 1: the item's field is the source of a whole-field connection; bit 2: a destination.
    virtual int connectionTypeForItem(OutlineItem*, const QString&) const { return 0; }
    // The comment is being edited and holds text; the speaker's note window shows the item.
    virtual bool shouldDrawIndicatorForComment(OutlineItem*) const { return false; }
    virtual bool shouldDrawIndicatorForSpeakersNote(OutlineItem*) const { return false; }
    virtual OutlineItem* itemAtCursor() const { return nullptr; }
    // The field editor's live text while it edits the item's field in another pane than the one
    // being drawn; null when the cell draws the stored text. Set drawsNothing when the editor sits
    // in the pane being drawn (it shows the text itself).
    virtual Ref<AttributedString> liveFieldText(OutlineItem*, const QString&, bool* drawsNothing) const
    {
        *drawsNothing = false;
        return nullptr;
    }
    // The editing controller's commands the cell's clicks run; null where there is none.
    virtual OutlineCellController* controller() const { return nullptr; }
    // The document-level lock ("document.is_locked").
    virtual bool isDocumentLocked() const;
    // A preference of the snapshot ("global.useColorsForStatusIndicator", ...).
    virtual Value preference(const QString& key) const;

    // Text drawing: by default nothing limits drawing, there are no marks, no control characters.
    std::optional<QRectF> visibleDrawingRect() const override { return std::nullopt; }
    QList<TextHighlight> temporaryHighlights(const AttributedString&, OutlineItem*, const QString&, Range) override
    {
        return {};
    }
    bool showsControlCharacters() const override;
};

} // namespace ziv
