// The outline view as the items' outline cells see it: the document's attributes and columns, the
// field editor, hover state of the pane being drawn, and the click commands, answered from the
// editing controller, the view controller and the window. Items are made with this host before
// the view controller exists; both are attached once made.
#pragma once

#include "views/outline/OutlineCellController.h"
#include "views/outline/OutlineCellHost.h"

namespace ziv {

class ControllerDocument;
class ControllerOutlinerView;

class OutlineViewCellHost : public OutlineCellHost, public OutlineCellController {
public:
    void setControllers(ControllerDocument* controller, ControllerOutlinerView* view)
    {
        _controller = controller;
        _view = view;
    }

    // OutlineCellHost
    Ref<Dictionary> documentAttributes() const override;
    Ref<Dictionary> printOptions() const override;
    double minOffsetToOutline() const override;
    bool hasConnections() const override;
    int connectionTypeForItem(OutlineItem* item, const QString& field) const override;
    Columns* columnManager() const override;
    double frontColumnsWidth() const override;
    QRectF rectForIdentifier(const QString& identifier) const override;
    OutlineItem* editingItem() const override;
    QString cursoredField() const override;
    double fieldEditorHeight() const override;
    OutlineItem* destItem() const override;
    bool shouldDrawHandlesAndStatusIndicators() const override;
    QPointF onMousePoint() const override;
    QRectF focusedVisibleRect() const override;
    bool isSelectingByDragging() const override;
    QRectF rectForSelectingByDragging() const override;
    OutlineItem* itemAtCursor() const override;
    Ref<AttributedString> liveFieldText(OutlineItem* item, const QString& field, bool* drawsNothing) const override;
    bool shouldDrawIndicatorForComment(OutlineItem* item) const override;
    bool shouldDrawIndicatorForSpeakersNote(OutlineItem* item) const override;
    OutlineCellController* controller() const override;
    bool isDocumentLocked() const override;
    Value preference(const QString& key) const override;
    // The editing controller's marks, as formats over the drawn text.
    QList<TextHighlight> temporaryHighlights(
        const AttributedString& string, OutlineItem* item, const QString& field, Range range) override;

    // OutlineCellController
    void resetCurrentFindTarget() override;
    void changeActiveTextTo(OutlineItem* item, const QString& field, bool forceEditText) override;
    void reactivatePreviousEditingText() override;
    QRectF fieldEditorFrame() const override;
    int fieldEditorIndexAtPoint(QPointF) const override { return 0; }
    int fieldEditorTextLength() const override { return 0; }
    void setFieldEditorSelection(Range range) override;
    QRectF fieldEditorScreenRect() const override;
    QRectF screenFrame() const override;
    QSizeF pickerSize(PickerKind kind) const override;
    void showPicker(PickerKind kind, const QString& value, QPointF screenPoint) override;
    void setCellObjectWithPointersAndObjects(const Ref<Array>& records) override;
    void setTag(const Value& value, const std::vector<OutlineItem*>& items, const QString& field) override;
    std::vector<OutlineItem*> selectedItems() const override;
    Ref<Array> documentTags() const override;
    bool isFieldSelected(const QString& field, OutlineItem* item) const override;
    QRectF rectForField(const QString& field, OutlineItem* item) const override;
    std::optional<int> popUpFieldMenu(const QList<FieldMenuEntry>& entries) override;
    void setActionName(const QString& undoKey) override;
    void redisplayAfterClick() override;
    // A link clicked in a locked item's row goes the way of one clicked in the field editor.
    void followLink(const Value& link, qsizetype index) override;

private:

    ControllerDocument* _controller = nullptr; // not owned
    ControllerOutlinerView* _view = nullptr; // not owned
};

} // namespace ziv
