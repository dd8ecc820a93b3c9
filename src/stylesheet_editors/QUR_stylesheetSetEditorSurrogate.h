// The window side of the stylesheet set editor's preview model: what its editing controller, its
// outline view controller and the sample items' cells ask of the document window, answered with
// the preview's fixed values (no undo, no file, no field editor, no print options, the outline
// mode at 100 %, nothing editable, no handles or status indicators).
#pragma once

#include "controller/ControllerOwner.h"
#include "views/outline/OutlineCellHost.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "stylesheet_editors/QUR_stylesheetSetEditor.h"

namespace ziv {

class QUR_stylesheetSetEditor::PreviewSurrogate final : public ControllerOwner,
                                                        public OutlineViewDocument,
                                                        public OutlineCellHost {
public:
    explicit PreviewSurrogate(QUR_stylesheetSetEditor* editor)
        : _editor(editor)
    {
    }

    // ControllerOwner
    UndoManager* undoManager() const override { return nullptr; }
    QString documentFileName() const override { return {}; }
    FieldEditor* textview() const override { return nullptr; }

    // Shared by the three.
    bool isDocumentLocked() const override { return false; }
    Ref<Dictionary> printOptions() const override { return nullptr; }
    double minOffsetToOutline() const override { return 0; }
    Value preference(const QString& key) const override { return OutlineCellHost::preference(key); }
    void processQueuedJobs() override { }
    void validatePanelButtons() override { }
    void enableKeyboardNavigationIfNeeded() override { }
    void setMapViewNeedsDisplay() override { }

    // OutlineViewDocument: the preview takes no commands.
    void setExpansionState(bool, const std::vector<ControllerItem*>&) override { }
    void setChecked(bool, const std::vector<ControllerItem*>&) override { }
    void setInlined(bool, const std::vector<ControllerItem*>&) override { }
    void setSelectedColumnAt(QPointF) override { }
    void addSelectedColumnAt(QPointF) override { }
    void rangeSelectedColumnAt(QPointF) override { }
    void deselectAllColumns() override { }
    void moveColumnWithDict(const Ref<Dictionary>&, const Ref<Dictionary>&, bool) override { }
    void resizeColumns() override { }
    void setActionName(const QString&) override { }

    // OutlineCellHost
    bool isOutlinerDocument() const override { return false; }
    Ref<Dictionary> documentAttributes() const override;
    Columns* columnManager() const override { return _editor->_columnManager; }
    double frontColumnsWidth() const override
    {
        return _editor->_columnManager ? _editor->_columnManager->frontColumnsWidth() : 0;
    }
    bool shouldDrawHandlesAndStatusIndicators() const override { return false; }
    bool isSelectingByDragging() const override { return false; }
    QPointF onMousePoint() const override { return {}; }

private:
    QUR_stylesheetSetEditor* _editor; // not owned: it owns the surrogate
};

} // namespace ziv
