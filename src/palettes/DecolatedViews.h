// Table and outline views with the program's own selection highlight (a blue gradient between
// two lines, grey when the window is not active), views that pass the edit commands on to their
// delegate instead of performing them, the rule tree's banded field rows, and a table that
// answers drops through two functions.
#pragma once

#include <QStyledItemDelegate>
#include <QKeyEvent>
#include <QTableView>
#include <QTreeView>

#include <functional>
#include <optional>

class QMimeData;

namespace ziv {

// Paints the selection highlight of one row.
void drawDecolatedSelection(QPainter& painter, const QRect& row, bool keyWindow);

// Who answers the edit commands of an editable view ("selectAll:", "undo:", "redo:", "cut:",
// "copy:", "paste:", "delete:").
class EditCommandDelegate {
public:
    virtual ~EditCommandDelegate() = default;
    // Nothing: the delegate does not validate that command.
    virtual std::optional<bool> validateEditCommand(const QString& action)
    {
        (void)action;
        return std::nullopt;
    }
    // False when the delegate does not implement the command.
    virtual bool performEditCommand(const QString& action) = 0;
};

class DecolatedTableView : public QTableView {
public:
    explicit DecolatedTableView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DecolatedOutlineView : public QTreeView {
public:
    explicit DecolatedOutlineView(QWidget* parent = nullptr);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The edit commands of an editable view: the delegate's answer, or disabled and ignored.
class EditCommandForwarding {
public:
    static const QStringList& editCommands();
    void setEditDelegate(EditCommandDelegate* delegate) { _editDelegate = delegate; }
    EditCommandDelegate* editDelegate() const { return _editDelegate; }
    bool validateEditCommand(const QString& action) const;
    void performEditCommand(const QString& action);
    // The command a key press stands for; empty for none.
    static QString commandForKey(const QKeyEvent* event);

private:
    EditCommandDelegate* _editDelegate = nullptr;
};

class EditableTableView : public DecolatedTableView, public EditCommandForwarding {
public:
    explicit EditableTableView(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class EditableOutlineView : public DecolatedOutlineView, public EditCommandForwarding {
public:
    explicit EditableOutlineView(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The rule tree of the stylesheet editor: rows of fields (not of formats) get a banded background.
class StylesheetOutlineView : public EditableOutlineView {
public:
    explicit StylesheetOutlineView(QWidget* parent = nullptr);
    // Whether the row stands for a field (its item has no "format").
    void setFieldRowTest(std::function<bool(const QModelIndex&)> test) { _isFieldRow = std::move(test); }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::function<bool(const QModelIndex&)> _isFieldRow;
};

// A table whose drops are answered by two functions: the first decides whether the drop is taken,
// the second receives what was dropped.
class QUR_draggableTableView : public DecolatedTableView {
public:
    explicit QUR_draggableTableView(QWidget* parent = nullptr);
    void setActionToPrepareForDragOperation(std::function<bool(QUR_draggableTableView*)> action)
    {
        _actionToPrepareForDragOperation = std::move(action);
    }
    void setActionToConcludeDragOperation(std::function<void(const QMimeData*)> action)
    {
        _actionToConcludeDragOperation = std::move(action);
    }
    bool prepareForDragOperation();
    void concludeDragOperation(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::function<bool(QUR_draggableTableView*)> _actionToPrepareForDragOperation;
    std::function<void(const QMimeData*)> _actionToConcludeDragOperation;
};

} // namespace ziv
