// The rule-tree editor of a filter: an outline in which each row is one filter rule and a group
// rule shows its nested rules as children. It edits its own deep copy of the rules, registers
// every change with the host's undo manager under "Change Filter" and reports the live rule array
// to the host after each change. It knows nothing of files, documents or evaluation; the palette,
// the filter pane's rule sheet and the other hosts each make their own instance.
//
// Groups of methods: FilterEditor.cpp (tree, structure, undo, pasteboard, view state),
// FilterEditor+Cells.cpp (what the columns show and how a value is typed or picked).
#pragma once

#include "platform/actions/Responder.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class QLabel;
class QMenu;
class QModelIndex;
class QStandardItemModel;
class QTreeView;
class QWidget;

namespace ziv {

class Pasteboard;
class UndoManager;

inline const QString FilterRulePBoardType = QStringLiteral("ZiV Filter Rule PBoard Data");
inline const QString FilterRuleIndexesPBoardType = QStringLiteral("ZiV Filter Rule Indexes PBoard Data");
// Names the drag the positions belong to, so that an editor takes only its own drag's positions.
inline const QString FilterRuleDragPBoardType = QStringLiteral("ZiV Filter Rule Drag PBoard Data");

// The pickers a value button opens. Each answers the chosen value, or nothing when cancelled;
// the defaults are the application's pop-up pickers, shown modally at `origin` (screen
// coordinates). Tests put their own.
struct FilterValuePickers {
    using DatePicker = std::function<std::optional<QDateTime>(
        QWidget* parent, QPoint origin, const QDateTime& date, bool showDate, bool showTime)>;
    using DurationPicker
        = std::function<std::optional<QString>(QWidget* parent, QPoint origin, const QString& duration)>;
    using ColorLabelPicker
        = std::function<std::optional<unsigned>(QWidget* parent, QPoint origin, unsigned mask)>;
    static DatePicker& datePicker();
    static DurationPicker& durationPicker();
    static ColorLabelPicker& colorLabelPicker();
};

class FilterEditor : public QObject, public Responder {
public:
    // The host's report: the editor's live rule array after a change.
    using Action = std::function<void(const Ref<Array>& rules)>;

    explicit FilterEditor(QObject* parent = nullptr);
    ~FilterEditor() override;

    QString responderClassName() const override { return QStringLiteral("FilterEditor"); }
    std::optional<bool> validateMenuItem(QAction* item) override;

    // --- Host interface ---
    QWidget* panelView() const { return VIEW_panel; }
    // The host told of every change: the target identifies it (and must be set), the action runs.
    void setTarget(const void* target) { _target = target; }
    void setAction(Action action) { _action = std::move(action); }
    const void* target() const { return _target; }
    void setAutosaveName(const QString& name);
    QString autosaveName() const { return _autosaveName; }
    // hostFields: any key -> {"field", "title"}, one per user column, in its own order.
    void setFieldIDsAndTitles(const Ref<Dictionary>& hostFields, const QString& outlineColumnName);
    // The same from a document's columns dictionary (identifier -> column): the user columns
    // ("column_..."), and the outline column's title ("Outline" while it has none).
    void setFieldsFromColumns(const Ref<Dictionary>& columnsDictionary);
    void initPanelWithRules(const Ref<Array>& rules, UndoManager* undoManager);
    // A deep copy of the rules being edited (a new empty array when there are none).
    Ref<Array> rules() const;
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void finishEditingFilter();
    // Null when there are no top-level rules.
    Ref<Dictionary> guiStates() const;
    void setGuiStates(const Ref<Dictionary>& states);
    // Undoable replacement of the whole tree, and the inverse of every edit.
    void setRules(const Ref<Array>& rules, const void* target, const Action& action, const std::vector<int>& selectedRows);

    // --- Actions (also reachable through performAction with their selector names) ---
    void clickEditButton();
    // The "Edit Rule" menu as clickEditButton would show it; the caller owns it.
    QMenu* editRuleMenu();
    // tag: the position of the vocabulary string in allAvailableConditions.
    void addRule(int tag);
    void removeRule();
    void copy();
    void cut();
    void paste();
    void selectAll();
    void undo();
    void redo();

    // --- Rows (as shown: a group's children follow it while it is expanded) ---
    int numberOfRows() const { return int(_rows.size()); }
    Ref<Dictionary> ruleAtRow(int row) const;
    int rowForRule(const Dictionary* rule) const;
    int levelForRow(int row) const;
    Ref<Array> arrayForRuleAtRow(int row) const;
    Ref<Dictionary> parentItemForRow(int row) const;
    bool isItemAtRowDescendantOfItemAt(int row, int ofRow) const;
    bool isExpanded(const Dictionary* rule) const { return _expanded.count(rule) != 0; }
    void expandRule(const Ref<Dictionary>& rule, bool withChildren = false);
    void collapseRule(const Ref<Dictionary>& rule);
    // The selected row as the Mac's outline answers it (the current row when it is selected,
    // else the lowest selected), -1 for none; all selected rows ascending.
    int selectedRow() const;
    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows, bool extend = false);
    // With Shift held, a row joins the selection only beside the first selected row's siblings.
    bool shouldSelectRow(int row, bool shiftHeld) const;

    // --- Drag and drop inside the outline ---
    bool writeRows(const std::vector<int>& rows, Pasteboard& pasteboard);
    // parent: the group proposed (null: the top level); childIndex -1 means on a row.
    bool validateDrop(const Pasteboard& pasteboard, const Ref<Dictionary>& parent, int childIndex) const;
    bool acceptDrop(const Pasteboard& pasteboard, const Ref<Dictionary>& parent, int childIndex);

    // --- Cells (FilterEditor+Cells.cpp) ---
    // The sentence of a rule (column "handle").
    QString sentenceForRule(const Ref<Dictionary>& rule) const;
    // The value text of a rule (column "value"); for groups "(%d %@)".
    QString valueTextForRule(const Ref<Dictionary>& rule) const;
    // The value description, "[Value]" when empty.
    QString valueDescription(const Ref<Dictionary>& rule) const;
    // The position of the rule's vocabulary string among its type's, -1 when it is not there.
    int conditionIndexForRule(const Ref<Dictionary>& rule) const;
    // Stores a chosen condition (index into the type's vocabulary strings).
    void setConditionAtRow(int row, int index);
    // Stores a typed value; a text that is no number for a number type is refused, shown as an
    // error on the row and answered false, the rule unchanged.
    bool setValueTextAtRow(int row, const QString& text);
    // A field or column chosen from the value pop-up (position in the sorted map).
    void setValueIndexAtRow(int row, int index);
    // The value widget of a row, made for its rule's type, and the condition pop-up.
    QWidget* valueWidgetAtRow(int row) const;
    QWidget* conditionWidgetAtRow(int row) const;
    QWidget* removeButtonAtRow(int row) const;
    // The open pickers of the selected row; the replies store their values.
    void setDateWithPicker();
    void setDurationWithConfigurator();
    void setColorLabelWithPicker();
    void setDateFromPicker(const QDateTime& date);
    void setDurationFromConfigurator(const QString& duration);
    void setColorLabelFromPicker(unsigned mask);
    // The last refused value ("" when none is outstanding).
    QString errorText() const;
    // The colour-label swatch of a mask: 112 x 14 points, 16 labels a row.
    static QImage colorLabelSwatch(unsigned mask);
    // Where a picker of the given size opens for a cell (outline coordinates) on a screen.
    static QPoint pickerOrigin(const QRect& cellInGlobal, QSize picker, const QRect& screen);
    // Starts editing the value text of a row when the editor's window is active.
    void activateTextFieldAtRow(int row);
    void endEditing();

    const Ref<Dictionary>& titlesForFields() const { return _titlesForFields; }
    const Ref<Dictionary>& titlesForColumns() const { return _titlesForColumns; }
    const Ref<Dictionary>& fieldIDsAndTitles() const { return _FieldIDsAndTitles; }
    const Ref<Dictionary>& columnIDsAndTitles() const { return _ColumnIDsAndTitles; }
    QTreeView* outlineView() const { return OLV_rules; }
    // The pasteboard copy and paste use: the system clipboard unless a test gives another.
    void setPasteboard(Pasteboard* pasteboard) { _pasteboard = pasteboard; }
    // The delay before a new text or number rule opens its value for typing (0.8 s).
    void setActivationDelay(int milliseconds) { _activationDelay = milliseconds; }

    void reloadData();

private:
    struct Row {
        Ref<Dictionary> rule;
        int level = 0;
        Ref<Array> parentArray;
        Ref<Dictionary> parentRule;
    };
    void doInitialization();
    void registerActions();
    void buildRows();
    void rebuildModel();
    void makeRowWidgets(int row);
    void registerUndoOfCurrentRules();
    void tellHost();
    Pasteboard* pasteboard() const;
    Ref<Dictionary> newRuleForVocabulary(const QString& vocabulary, bool* startEditing) const;
    void selectionDidChange();
    void openPicker(int kind);
    void showError(int row, const QString& message);
    void clearError();
    QPoint pickerOriginForRow(int row, QSize picker) const;
    Ref<Array> sortedMapEntries(const Ref<Dictionary>& map) const;

    QPointer<QWidget> VIEW_panel;
    QTreeView* OLV_rules = nullptr;
    QStandardItemModel* _model = nullptr;
    QLabel* TEXT_error = nullptr;
    Ref<Array> _rules;
    Ref<Array> _draggedRules;
    Ref<Array> _parentForDraggedRules;
    // The drag this editor began last; a drag that never ended in a drop leaves it behind.
    QByteArray _dragSerial;
    UndoManager* _undoManager = nullptr;
    const void* _target = nullptr;
    Action _action;
    Ref<Dictionary> _FieldIDsAndTitles;
    Ref<Dictionary> _titlesForFields;
    Ref<Dictionary> _ColumnIDsAndTitles;
    Ref<Dictionary> _titlesForColumns;
    QString _autosaveName;
    std::vector<Row> _rows;
    std::set<const Dictionary*> _expanded;
    std::unordered_map<const Dictionary*, QPersistentModelIndex> _indexes;
    std::unordered_map<const Dictionary*, QPointer<QWidget>> _valueWidgets;
    std::unordered_map<const Dictionary*, QPointer<QWidget>> _conditionWidgets;
    std::unordered_map<const Dictionary*, QPointer<QWidget>> _removeButtons;
    Pasteboard* _pasteboard = nullptr;
    bool _enabled = true;
    bool _reloading = false;
    bool _filteringSelection = false;
    int _activationDelay = 800;
    int _errorRow = -1;
    QString _error;
};

} // namespace ziv
