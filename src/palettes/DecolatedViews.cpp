/*
 * Draws table and tree selections as a gradient band under the cells, and routes edit keys and
 * drops to outside handlers. The base views clear the palette highlight and use a delegate that
 * strips the selected state, then paint the band before the base class paints the cells. The
 * editable views turn a key press into a command name and pass it to the edit delegate. The drop
 * table replaces the item view's drag handlers, so its two stored functions settle a drop.
 */
#include "palettes/DecolatedViews.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>

namespace ziv {

namespace {

// The selection is drawn by the view; the cells draw none of their own.
class NoSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option arrives const, so the flags are cleared on a copy. Without State_Selected the
        // text also keeps its normal colour, and without State_HasFocus no focus frame is drawn.
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

// The style's own selection fill goes clear, so the view's gradient beneath shows.
void clearStyleHighlight(QAbstractItemView* view)
{
    QPalette palette = view->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
    view->setPalette(palette);
}

void fillGradient(QPainter& painter, const QRectF& rect, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, top);
    gradient.setColorAt(1.0, bottom);
    painter.fillRect(rect, gradient);
}

} // namespace

void drawDecolatedSelection(QPainter& painter, const QRect& row, bool keyWindow)
{
    const QColor a = keyWindow ? QColor(109, 139, 178) : QColor(139, 139, 139);
    const QColor b = keyWindow ? QColor(152, 181, 205) : QColor(181, 181, 181);
    const QColor l = keyWindow ? QColor(145, 175, 194) : QColor(175, 175, 175);
    painter.save();
    // The lighter colour is at the top, the darker at the bottom.
    fillGradient(painter, QRectF(row.x(), row.y() + 1, row.width(), row.height() - 1), b, a);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(l, 1.0));
    // QRect::bottom() is y + height - 1, so both lines stay inside the row. With y 20 and height
    // 18 the lines are at 20 and 37, the second over the last pixel row of the gradient.
    painter.drawLine(row.left(), row.top(), row.right(), row.top());
    painter.drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    painter.restore();
}

DecolatedTableView::DecolatedTableView(QWidget* parent)
    : QTableView(parent)
{
    setItemDelegate(new NoSelectionDelegate(this));
    // paintEvent asks for selectedRows(), which lists only rows selected across all columns, so
    // selection has to go by whole rows.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    clearStyleHighlight(this);
}

void DecolatedTableView::paintEvent(QPaintEvent* event)
{
    if (selectionModel() && model()) {
        // This painter must be gone before the base class opens its own on the same viewport,
        // since Qt allows one active painter per device; the enclosing block ends its life in
        // time.
        QPainter painter(viewport());
        const bool key = isActiveWindow();
        for (const QModelIndex& row : selectionModel()->selectedRows()) {
            const int y = rowViewportPosition(row.row());
            // Skips rows scrolled off above: with height 20, a row at -30 ends at -10 and is left
            // out, while one at -5 still shows 15 pixels and is drawn.
            if (y < 0 && y + rowHeight(row.row()) < 0)
                continue;
            drawDecolatedSelection(painter, QRect(0, y, viewport()->width(), rowHeight(row.row())), key);
        }
    }
    QTableView::paintEvent(event);
}

DecolatedOutlineView::DecolatedOutlineView(QWidget* parent)
    : QTreeView(parent)
{
    setItemDelegate(new NoSelectionDelegate(this));
    clearStyleHighlight(this);
}

void DecolatedOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent())) {
        drawDecolatedSelection(*painter, QRect(0, option.rect.y(), viewport()->width(), option.rect.height()),
            isActiveWindow());
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        QTreeView::drawRow(painter, plain, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

const QStringList& EditCommandForwarding::editCommands()
{
    static const QStringList commands {QStringLiteral("selectAll:"), QStringLiteral("undo:"), QStringLiteral("redo:"),
        QStringLiteral("cut:"), QStringLiteral("copy:"), QStringLiteral("paste:"), QStringLiteral("delete:")};
    return commands;
}

bool EditCommandForwarding::validateEditCommand(const QString& action) const
{
    if (!_editDelegate)
        return false;
    return _editDelegate->validateEditCommand(action).value_or(false);
}

void EditCommandForwarding::performEditCommand(const QString& action)
{
    if (_editDelegate && editCommands().contains(action))
        _editDelegate->performEditCommand(action);
}

QString EditCommandForwarding::commandForKey(const QKeyEvent* event)
{
    // The first match in table order wins. Each name must also stand in editCommands(), or
    // performEditCommand drops it.
    static const std::pair<QKeySequence::StandardKey, const char*> keys[] = {{QKeySequence::SelectAll, "selectAll:"},
        {QKeySequence::Undo, "undo:"}, {QKeySequence::Redo, "redo:"}, {QKeySequence::Cut, "cut:"},
        {QKeySequence::Copy, "copy:"}, {QKeySequence::Paste, "paste:"}, {QKeySequence::Delete, "delete:"}};
    for (const auto& [key, command] : keys)
        if (event->matches(key))
            return QString::fromLatin1(command);
    // Masking out the keypad flag leaves 0 for a plain Backspace, which counts as delete.
    // Shift+Backspace leaves a bit set and yields no command.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::KeypadModifier))
        return QStringLiteral("delete:");
    return QString();
}

EditableTableView::EditableTableView(QWidget* parent)
    : DecolatedTableView(parent)
{
}

void EditableTableView::keyPressEvent(QKeyEvent* event)
{
    const QString command = commandForKey(event);
    if (command.isEmpty()) {
        DecolatedTableView::keyPressEvent(event);
        return;
    }
    // The view never performs these itself.
    performEditCommand(command);
    // Accepted even without a delegate, so a recognised edit key does not travel on to the parent
    // widget.
    event->accept();
}

EditableOutlineView::EditableOutlineView(QWidget* parent)
    : DecolatedOutlineView(parent)
{
}

void EditableOutlineView::keyPressEvent(QKeyEvent* event)
{
    const QString command = commandForKey(event);
    if (command.isEmpty()) {
        DecolatedOutlineView::keyPressEvent(event);
        return;
    }
    performEditCommand(command);
    event->accept();
}

StylesheetOutlineView::StylesheetOutlineView(QWidget* parent)
    : EditableOutlineView(parent)
{
}

void StylesheetOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
    if (!selected && _isFieldRow && _isFieldRow(index)) {
        const QRectF row(0, option.rect.y(), viewport()->width(), option.rect.height());
        const double half = row.height() / 2;
        // The upper band reaches one pixel past the middle and the lower one covers the overlap,
        // so rounding leaves no gap. For a row at 40 with height 21 they run from 40 to 51.5 and
        // from 50.5 to 61.
        fillGradient(*painter, QRectF(row.x(), row.y(), row.width(), half + 1), QColor(236, 238, 249),
            QColor(224, 228, 241));
        fillGradient(*painter, QRectF(row.x(), row.y() + half, row.width(), half), QColor(219, 222, 237),
            QColor(189, 193, 210));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(QColor::fromRgbF(0.6f, 0.6f, 0.6f), 1.0));
        painter->drawLine(row.topLeft(), row.topRight());
        // QRectF's bottom is y + height, one past the last pixel row. A row at 40 with height 20
        // gets its line at 59 instead of 60.
        painter->drawLine(row.bottomLeft() - QPointF(0, 1), row.bottomRight() - QPointF(0, 1));
        painter->restore();
    }
    EditableOutlineView::drawRow(painter, option, index);
}

QUR_draggableTableView::QUR_draggableTableView(QWidget* parent)
    : DecolatedTableView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

bool QUR_draggableTableView::prepareForDragOperation()
{
    return _actionToPrepareForDragOperation && _actionToPrepareForDragOperation(this);
}

void QUR_draggableTableView::concludeDragOperation(const QMimeData* data)
{
    if (_actionToConcludeDragOperation)
        _actionToConcludeDragOperation(data);
}

void QUR_draggableTableView::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void QUR_draggableTableView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base handler is not called, so no position in the table is refused while dragging. The
    // copy action tells the source to keep its data.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void QUR_draggableTableView::dragLeaveEvent(QDragLeaveEvent*) { }

void QUR_draggableTableView::dropEvent(QDropEvent* event)
{
    // An unset prepare function gives false, so the drop is refused. The base dropEvent is not
    // called either, so the view does not hand the data to its model.
    if (!prepareForDragOperation()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    concludeDragOperation(event->mimeData());
}

} // namespace ziv
