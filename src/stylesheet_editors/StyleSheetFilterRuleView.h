// The value panel of the "filter" and "no-children" rule formats: the filter's title, the mode,
// an embedded filter editor, and a menu that imports the rules of an existing filter.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

namespace ziv {

class FilterEditor;
class UndoManager;

class StyleSheetFilterRuleView : public QWidget {
public:
    explicit StyleSheetFilterRuleView(const QString& objectName, QWidget* parent = nullptr);
    ~StyleSheetFilterRuleView() override;

    // Loads {"rules", "title", "mode"} (the entries of a rule's value with the rule's mode).
    void initPanelWithRule(const Ref<Dictionary>& rule);
    // {"value": {"version": 2.0, "title", "rules"}, "mode"}, as a new dictionary.
    Ref<Dictionary> rule() const;
    void reconstructImportFilterList();
    // The import menu's entries: the filter at the entry's tag of the front document's filters,
    // the global filters or the library filters.
    void selectDocumentFilter(int tag);
    void selectGlobalFilter(int tag);
    void selectFilterInCollection(int tag);
    void selectFilter(const Ref<Array>& filters, int index);

    FilterEditor* filterEditor() const { return _filterEditor.get(); }
    UndoManager* undoManager() const { return _undoManager.get(); }
    QComboBox* modeMenu() const { return PUB_filter; }
    QLineEdit* titleField() const { return TEXT_filter; }
    QToolButton* importMenu() const { return PUB_filter_import; }

    // The modes a filter rule offers, by tag: what it does to the items the filter selects.
    static constexpr int ModeCount = 2;

private:
    void doInitialization();

    QComboBox* PUB_filter = nullptr;
    QLineEdit* TEXT_filter = nullptr;
    QGroupBox* BOX_filter = nullptr;
    QToolButton* PUB_filter_import = nullptr;
    std::unique_ptr<FilterEditor> _filterEditor;
    std::unique_ptr<UndoManager> _undoManager;
};

} // namespace ziv
