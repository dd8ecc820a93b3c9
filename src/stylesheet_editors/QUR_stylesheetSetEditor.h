// The editing surface of a stylesheet document: the title, a comment and the rules of every
// built-in field (a stylesheet editor), with a pull-down that replaces the rules by the default,
// the empty or a library set. It changes its own copy of the document dictionary and reports
// the whole dictionary after every change; the owner turns that into a document change and owns
// undo.
#pragma once

#include "platform/values/Dictionary.h"
#include "stylesheet_editors/StyleSheetEditor.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QToolButton;

namespace ziv {

class QUR_stylesheetSetEditor : public QWidget, public StyleSheetEditorTarget {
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
    void report();
    void showDocumentKeepingTitleAndComment(const Ref<Dictionary>& set);

    QLineEdit* TEXT_title = nullptr;
    QPlainTextEdit* TV_comment = nullptr;
    QToolButton* PUB_stylesheet_sets = nullptr;
    QWidget* VIEW_editorBase = nullptr;
    StyleSheetEditor* _stylesheetEditor = nullptr;
    Ref<Dictionary> _stylesheetDocument;
    Ref<Dictionary> _layout;
    Ref<Array> _libraryList;
    Action _action;
    StyleSheetEditorTarget* _undoTarget = nullptr;
    bool _isUpdatingStyleSheetPopupButton = false;
    bool _loading = false;
};

} // namespace ziv
