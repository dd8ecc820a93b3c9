// The application's one floating "Style sheet" panel: a stylesheet editor over the stylesheet set
// of the item at the cursor, of the whole document, or the named styles of the front document
// (their list in a drawer beside the rule list, which then edits a named style's rules). It keeps no model data: every refresh rebuilds the editor from the document,
// and every change goes to the document's editing controller as one undoable step.
#pragma once

#include "platform/actions/Responder.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"
#include "stylesheet_editors/StyleSheetEditor.h"

#include <QWidget>

#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;

namespace ziv {

class ControllerDocument;
class NamedStylesEditor;
class ControllerItem;
class UndoManager;
class UserDefaults;

// What the panel needs of a document window, which lives above it.
class StyleSheetPanelDocument {
public:
    virtual ~StyleSheetPanelDocument() = default;
    virtual ControllerDocument& stylesheetController() = 0;
    // From the making of the window until the document closes.
    virtual bool isDocumentAlive() = 0;
    virtual bool isDocumentLocked() const = 0;
    virtual QString displayName() = 0;
    // The document's file, against which bound stylesheet files are located; empty while untitled.
    virtual QString documentFilePath() { return {}; }
    virtual UndoManager* undoManager() const = 0;
    // Cancels the window's pending panel pass, which the panel's own change has asked for.
    virtual void invalidatePanelUpdateTimer() = 0;
};

class StyleSheetPanel : public QWidget, public Responder, public StyleSheetEditorTarget {
public:
    static StyleSheetPanel* sharedInstance();
    static bool exists();
    ~StyleSheetPanel() override;
    QString responderClassName() const override { return QStringLiteral("StyleSheetPanel"); }

    // The front live document, as the panel finds it; tests may replace it.
    static std::function<StyleSheetPanelDocument*()>& frontDocument();
    // The defaults the panel reads and writes; the standard ones unless a test gives its own.
    static void setUserDefaults(UserDefaults* defaults);

    // Brings the panel up (without taking the focus when it need not) and refreshes it.
    void show();
    void showItemStylesheet();
    void showDocumentStylesheet();
    void showNamedStyles();
    void updateEditor();
    void updateNamedStyleEditor();
    void doUpdateNamedStyleEditor();
    void resetAllPanels();
    void reloadOutline();
    void savePanelLayout();
    // A set of the document's fields without rules, for a new named style; null when the front
    // document is missing or locked.
    Ref<Dictionary> emptyStylesheetForDocument();
    void changeRules(const Ref<Dictionary>& request);
    void changeStylesheet(const Ref<Dictionary>& stylesheets);
    void changeNamedStyle(const Ref<Array>& tags);
    void doTermination();

    // StyleSheetEditorTarget: undo and redo of the editing document.
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

    // --- State and parts, for the application and the tests ---
    int selectedSegment() const;
    void selectSegment(int segment);
    QButtonGroup* segments() const { return MTRX_local_global; }
    QCheckBox* showAllFieldsSwitch() const { return SWTCH_show_all_fields; }
    StyleSheetEditor* stylesheetEditor() const { return _stylesheetEditor; }
    NamedStylesEditor* namedStylesEditor() const { return _namedStylesEditor.get(); }
    QWidget* namedStylesDrawer() const { return DRWR_named_styles; }
    ControllerItem* editingItem() const { return _editingItem; }
    StyleSheetPanelDocument* editingDocument() const;
    int namedStyleRefreshCount() const { return _namedStyleRefreshes; }

protected:
    void closeEvent(class QCloseEvent* event) override;
    // However it is shown (the application's palette commands show it as a plain window), the
    // panel fills itself from the front document: hidden, it let every change go by.
    void showEvent(class QShowEvent* event) override;

private:
    StyleSheetPanel();
    void doInitialization();
    void setEditorDetached();
    bool editingDocumentIsLive() const;

    QButtonGroup* MTRX_local_global = nullptr;
    QCheckBox* SWTCH_show_all_fields = nullptr;
    QWidget* VIEW_editorBase = nullptr;
    QWidget* DRWR_named_styles = nullptr;
    std::unique_ptr<NamedStylesEditor> _namedStylesEditor;
    StyleSheetEditor* _stylesheetEditor = nullptr; // a child widget
    ControllerItem* _editingItem = nullptr; // not owned
    StyleSheetPanelDocument* _editingDocument = nullptr; // not owned
    int _namedStyleRefreshes = 0;
    // While the panel's own change is applied, the refresh the change asks for is not wanted: the
    // editor already shows the result.
    bool _applyingOwnChange = false;
};

} // namespace ziv
