// The editing surface of a stylesheet document: the title, a comment and the rules of every
// built-in field (a stylesheet editor), with a pull-down that replaces the rules by the default,
// the empty or a library set, under a live preview of a sample outline drawn with the set. It
// changes its own copy of the document dictionary and reports the whole dictionary after every
// change; the owner turns that into a document change and owns undo.
//
// The preview has a model of its own (a document, an editing controller, a column set and the
// outline view's controller, whose cells measure and draw the sample items); the set editor
// stands in for the window those objects normally talk to. Groups of methods:
// QUR_stylesheetSetEditor.cpp (the editor, reports, layout), +Preview.cpp (the sample outline,
// its columns, layout and drawing).
#pragma once

#include "platform/values/Dictionary.h"
#include "stylesheet_editors/QUR_stylesheetSetEditorPreview.h"
#include "stylesheet_editors/StyleSheetEditor.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QToolButton;

namespace ziv {

class ControllerDocument;
class ControllerOutlinerView;
class Document;
class OutlineCellItem;
class OutlineViewColumns;

class QUR_stylesheetSetEditor : public QWidget, public StyleSheetEditorTarget, public PreviewTarget {
public:
    using Action = std::function<void(const Ref<Dictionary>&)>;

    explicit QUR_stylesheetSetEditor(QWidget* parent = nullptr);
    ~QUR_stylesheetSetEditor() override;

    QWidget* panelView() { return this; }
    // The report of every change; undo and redo go to the undo target (the document).
    void setAction(Action action) { _action = std::move(action); }
    void setUndoTarget(StyleSheetEditorTarget* target) { _undoTarget = target; }

    // Shows a stylesheet document dictionary ("stylesheet", "title", "comment"); a copy is kept.
    void initPanelWithStylesheetDocument(const Ref<Dictionary>& document);
    const Ref<Dictionary>& stylesheetDocument() const { return _stylesheetDocument; }
    // {"editor": the rule editor's state, and the keys of a layout given earlier}.
    Ref<Dictionary> panelLayout() const;
    void setPanelLayout(const Ref<Dictionary>& layout);

    // The controls' actions.
    void changeProperty();
    void textDidChange();
    void changeStylesheet(const Ref<Dictionary>& stylesheets);
    void setDefaultStylesheet();
    void setEmptyStylesheet();
    void importStylesheet(int index);
    void constructStyleSheetPopupButton();
    // Ends typing in the title field so its text is in the document.
    void commitEditing();

    // --- the preview (+Preview.cpp)
    // The sample outline for the level combo's value, in a preview model of its own: the root,
    // then three items per level, each level's first item the first child of the level above's
    // last item.
    void setupPreviewItems();
    void setupPreviewColumns();
    // Installs the set on the sample root, applies it down the outline and lays the rows out.
    void updatePreviewImage();
    void drawPreview(QPainter& painter, const QRectF& rect) override;
    // The update switch and the level combo.
    void changePreviewConfigration(QObject* sender);
    // The largest divider position the split view allows: the rule editor keeps 222 points.
    double splitViewConstrainMaxCoordinate(QSplitter* splitView, double proposed, int dividerIndex) const;

    const std::vector<Ref<OutlineCellItem>>& previewItems() const { return _previewItems; }
    OutlineViewColumns* previewColumns() const { return _columnManager; }
    QUR_stylesheetSetEditorPreview* previewView() const { return VIEW_preview; }
    QScrollArea* previewScrollView() const { return SCRLV_preview; }
    QSplitter* splitView() const { return SPLTV_panel; }
    QWidget* editorPane() const { return VIEW_editor; }
    QCheckBox* updatePreviewSwitch() const { return SWTCH_update_preview; }
    QComboBox* levelComboBox() const { return CMBB_show_level_to; }
    QProgressBar* progressIndicator() const { return PRGB_progress; }
    // The item indices at which the last layout showed its progress.
    const std::vector<int>& progressSteps() const { return _progressSteps; }

    QLineEdit* titleField() const { return TEXT_title; }
    QPlainTextEdit* commentView() const { return TV_comment; }
    QToolButton* stylesheetSetsButton() const { return PUB_stylesheet_sets; }
    StyleSheetEditor* stylesheetEditor() const { return _stylesheetEditor; }

    // StyleSheetEditorTarget: the undo target's.
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

private:
    class PreviewSurrogate;

    void report();
    void showDocumentKeepingTitleAndComment(const Ref<Dictionary>& set);
    void buildPreviewModel();
    int previewLevel() const;

    QSplitter* SPLTV_panel = nullptr;
    QUR_stylesheetSetEditorPreview* VIEW_preview = nullptr;
    QScrollArea* SCRLV_preview = nullptr;
    QWidget* VIEW_editor = nullptr;
    QProgressBar* PRGB_progress = nullptr;
    QCheckBox* SWTCH_update_preview = nullptr;
    QComboBox* CMBB_show_level_to = nullptr;
    QLineEdit* TEXT_title = nullptr;
    QPlainTextEdit* TV_comment = nullptr;
    QToolButton* PUB_stylesheet_sets = nullptr;
    QWidget* VIEW_editorBase = nullptr;
    StyleSheetEditor* _stylesheetEditor = nullptr;
    Ref<Dictionary> _stylesheetDocument;
    Ref<Array> _libraryList;
    // The preview model; the surrogate answers its window-side questions. Declared in the order
    // they are made, so the view controller goes before the controller and the model.
    std::unique_ptr<PreviewSurrogate> _surrogate;
    std::unique_ptr<Document> _document;
    std::unique_ptr<ControllerDocument> _document_controller;
    std::unique_ptr<ControllerOutlinerView> _outlinerView;
    OutlineViewColumns* _columnManager = nullptr; // the preview model's column set
    std::vector<Ref<OutlineCellItem>> _previewItems;
    std::vector<int> _progressSteps;
    Action _action;
    StyleSheetEditorTarget* _undoTarget = nullptr;
    bool _isUpdatingStyleSheetPopupButton = false;
    bool _loading = false;
};

} // namespace ziv
