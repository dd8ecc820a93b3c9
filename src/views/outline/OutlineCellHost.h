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

    // Text drawing: by default nothing limits drawing, there are no marks, no control characters.
    std::optional<QRectF> visibleDrawingRect() const override { return std::nullopt; }
    QList<TextHighlight> temporaryHighlights(OutlineItem*, const QString&, Range) override { return {}; }
    bool showsControlCharacters() const override;
};

} // namespace ziv
