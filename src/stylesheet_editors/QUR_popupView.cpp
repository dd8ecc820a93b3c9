/*
 * Edits an ordered list of pop-up choices, in which an entry is either a plain string or an
 * attributed string that may carry a text and a background colour. The list in _items is the
 * master and the table model is only a picture of it: an edited cell goes through setObjectValue
 * into the list, and reloadData then builds the rows again. Buttons, edit commands and row drags
 * likewise change the list first, then reload and choose the new selection. A row number is an
 * index into both list and model, which agree only after a reload. The enabled state of the
 * buttons follows from the selection and the number of entries.
 */
#include "stylesheet_editors/QUR_popupView.h"

#include "platform/services/NotificationCenter.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/values/Archiver.h"
#include "toolbox/NotificationBus.h"
#include "toolbox_widgets/ColorWell.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace ziv {

namespace {

// Gives null for a plain string, and callers use that null as the test for an entry that cannot
// hold colours.
Ref<AttributedString> attributedOf(const Value& entry)
{
    return entry.as<AttributedString>();
}

// An attributed entry gives its characters without the attributes, a plain one its own text.
QString plainTextOf(const Value& entry)
{
    if (const Ref<AttributedString> text = attributedOf(entry))
        return text->string();
    return entry.toString();
}

// The entry's colour of that attribute at index 0; null when it has none.
Ref<Color> colorOf(const Value& entry, const QString& attribute)
{
    const Ref<AttributedString> text = attributedOf(entry);
    // An empty text has no character at index 0 to ask. Looking at the first character is enough
    // for colours set here, because setTextColor puts a colour on the whole text.
    if (!text || text->length() == 0)
        return nullptr;
    return text->attributeAtIndex(attribute, 0).as<Color>();
}

// The filter for lists that come from outside, used on loading and on pasting. The other methods
// rely on it and treat whatever is in the list as one of these two kinds.
bool isEntry(const Value& value)
{
    return value.isString() || attributedOf(value);
}

// A null colour gives a black square, so the result can be used as an icon in any case.
QImage swatch(const Ref<Color>& color)
{
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(color ? color->toQColor() : QColor(Qt::black));
    QPainter painter(&image);
    painter.setPen(QColor(90, 90, 90));
    // Qt draws a one-pixel outline one pixel beyond the given width and height, so 7 by 7 frames
    // the full 8 by 8 image.
    painter.drawRect(0, 0, 7, 7);
    return image;
}

// The list's model: drags and drops of rows go to the view, which moves the entries itself.
class PopUpListModel : public QStandardItemModel {
public:
    PopUpListModel(QUR_popupView* view, QObject* parent)
        : QStandardItemModel(parent)
        , _view(view)
    {
    }
    QStringList mimeTypes() const override { return {mimeTypeForPasteboardType(PopUpListIndexesPBoardType)}; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        std::vector<int> rows;
        // Selection goes by whole rows, so Qt passes an index for several columns of the same row;
        // each row number must be written once.
        for (const QModelIndex& index : indexes)
            if (std::find(rows.begin(), rows.end(), index.row()) == rows.end())
                rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        MemoryPasteboard board;
        // Given null data, Qt starts no drag.
        if (!_view->writeRows(rows, board))
            return nullptr;
        auto* data = new QMimeData;
        data->setData(mimeTypeForPasteboardType(PopUpListIndexesPBoardType), board.dataForType(PopUpListIndexesPBoardType));
        return data;
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const override
    {
        // Qt passes row -1 when the drop is not between two rows; on the empty area below them
        // this is taken as the end of the list. A valid parent means that the drop is on a row
        // instead of between rows, which validateDrop refuses.
        const MemoryPasteboard board = MemoryPasteboard::fromMimeData(*data, {PopUpListIndexesPBoardType});
        return _view->validateDrop(board, row < 0 ? _view->numberOfRows() : row, !parent.isValid());
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) override
    {
        // The posted call below runs after Qt has finished with the drop, so it gets its own board
        // by value and not the mime data pointer.
        const MemoryPasteboard board = MemoryPasteboard::fromMimeData(*data, {PopUpListIndexesPBoardType});
        const int target = row < 0 ? _view->numberOfRows() : row;
        if (!_view->validateDrop(board, target, !parent.isValid()))
            return false;
        // The model is rebuilt by the drop; Qt must not touch the rows it thinks it moved.
        QTimer::singleShot(0, _view, [view = _view, board, target] { view->acceptDrop(board, target); });
        return false;
    }

private:
    QUR_popupView* _view;
};

} // namespace

// The number goes in after the lookup, so a translation may put %d wherever its language needs it.
// Without a translation, number 3 gives "Item 3".
QString QUR_popupView::newItemTitle(int number)
{
    return localizedString(Strings, QStringLiteral("Item %d")).replace(QStringLiteral("%d"), QString::number(number));
}

QUR_popupView::QUR_popupView(QWidget* parent)
    : QWidget(parent)
    , _items(Array::create())
{
    setObjectName(QStringLiteral("VIEW_popup_configurator"));
    auto* column = new QVBoxLayout(this);
    TBLV_popup = new QTableView(this);
    TBLV_popup->setObjectName(QStringLiteral("TBLV_popup"));
    _model = new PopUpListModel(this, TBLV_popup);
    _model->setColumnCount(4);
    _model->setHorizontalHeaderLabels({localizedString(Strings, QStringLiteral("Items")),
        localizedString(Strings, QStringLiteral("Colors")), localizedString(Strings, QStringLiteral("Text")),
        localizedString(Strings, QStringLiteral("Background"))});
    // The columns must exist before this, because the resize mode below is set on header section
    // 0. Setting the model also gives the table a new selection model, so the selection signal can
    // be connected only afterwards.
    TBLV_popup->setModel(_model);
    TBLV_popup->verticalHeader()->hide();
    TBLV_popup->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    TBLV_popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_popup->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TBLV_popup->setDragEnabled(true);
    TBLV_popup->setAcceptDrops(true);
    TBLV_popup->setDropIndicatorShown(true);
    TBLV_popup->setDragDropMode(QAbstractItemView::InternalMove);
    TBLV_popup->setDragDropOverwriteMode(false);
    TBLV_popup->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    column->addWidget(TBLV_popup);

    auto* buttons = new QHBoxLayout;
    BTN_add = new QPushButton(QStringLiteral("+"), this);
    BTN_add->setObjectName(QStringLiteral("BTN_add"));
    BTN_remove = new QPushButton(QStringLiteral("-"), this);
    BTN_remove->setObjectName(QStringLiteral("BTN_remove"));
    BTN_move_item_up = new QPushButton(QStringLiteral("\u2191"), this);
    BTN_move_item_up->setObjectName(QStringLiteral("BTN_move_item_up"));
    BTN_move_item_down = new QPushButton(QStringLiteral("\u2193"), this);
    BTN_move_item_down->setObjectName(QStringLiteral("BTN_move_item_down"));
    TEXT_info = new QLabel(this);
    TEXT_info->setObjectName(QStringLiteral("TEXT_info"));
    CW_text_color = new ColorWell(QStringLiteral("CW_text_color"), this);
    for (QWidget* widget : std::initializer_list<QWidget*>{BTN_add, BTN_remove, BTN_move_item_up, BTN_move_item_down, TEXT_info})
        buttons->addWidget(widget);
    buttons->addStretch();
    buttons->addWidget(CW_text_color);
    column->addLayout(buttons);
    SWT_multi_selection = new QCheckBox(localizedString(Strings, QStringLiteral("Allow multiple selection")), this);
    SWT_multi_selection->setObjectName(QStringLiteral("SWT_multi_selection"));
    column->addWidget(SWT_multi_selection);

    connect(BTN_add, &QPushButton::clicked, this, [this] { addItem(); });
    connect(BTN_remove, &QPushButton::clicked, this, [this] { removeItem(); });
    connect(BTN_move_item_up, &QPushButton::clicked, this, [this] { moveItem(BTN_move_item_up); });
    connect(BTN_move_item_down, &QPushButton::clicked, this, [this] { moveItem(BTN_move_item_down); });
    connect(TBLV_popup->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    // Both title edits and check box clicks arrive here: column 0 passes its text on, the others
    // their check state. The flag keeps a reload in progress from being written back into the
    // list.
    connect(_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (_reloading)
            return;
        const QVariant value = item->column() == ItemsColumn ? QVariant(item->text())
                                                             : QVariant(item->checkState() == Qt::Checked);
        setObjectValue(value, item->column(), item->row());
    });

    // The edit commands while the table has the keyboard.
    struct Command {
        QKeySequence::StandardKey key;
        const char* action;
        void (QUR_popupView::*run)();
    };
    for (const Command& command : {Command{QKeySequence::Copy, "copy:", &QUR_popupView::copy},
             Command{QKeySequence::Cut, "cut:", &QUR_popupView::cut}, Command{QKeySequence::Paste, "paste:", &QUR_popupView::paste},
             Command{QKeySequence::Delete, "delete:", &QUR_popupView::deleteItem}}) {
        auto* action = new QAction(TBLV_popup);
        action->setShortcut(command.key);
        // The shortcut works only while the table itself has the focus. An open title editor is a
        // child widget with its own focus, so copy and paste inside a title stay with the editor.
        action->setShortcutContext(Qt::WidgetShortcut);
        const QString name = QString::fromLatin1(command.action);
        // The command is checked at the moment of the key press, since neither the selection nor
        // the pasteboard is followed to keep the actions enabled or disabled.
        connect(action, &QAction::triggered, this, [this, name, run = command.run] {
            if (validateMenuItem(name))
                (this->*run)();
        });
        TBLV_popup->addAction(action);
    }

    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification&) { resetPanel(); }, ZiVValidatePanelResetNotification, Value());
    // Comes last because loading touches the table, the info label, the remove button and the
    // switch, which must all have been created.
    initPanelWithItems(nullptr, false);
}

// The observer's callback holds this, so it must not stay registered after the panel is gone.
QUR_popupView::~QUR_popupView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The clipboard object is made on first use and shared by all panels. A pasteboard set from
// outside is not owned and must stay alive as long as it is set.
Pasteboard* QUR_popupView::pasteboard() const
{
    static ClipboardPasteboard clipboard;
    return _pasteboard ? _pasteboard : &clipboard;
}

void QUR_popupView::initPanelWithItems(const Ref<Array>& items, bool allowMultipleSelection)
{
    _items = Array::create();
    if (items)
        for (const Value& entry : *items) {
            if (!isEntry(entry))
                continue;
            // An attributed entry without either colour is only a plain title.
            const Ref<AttributedString> text = attributedOf(entry);
            // Attributed "Red" with neither colour is stored as the plain string "Red", while one
            // with only a background colour stays attributed. An empty attributed text is kept as
            // it is.
            if (text && text->length() > 0 && !colorOf(entry, ForegroundColorAttributeName)
                && !colorOf(entry, BackgroundColorAttributeName))
                _items->addObject(Value(text->string()));
            else
                _items->addObject(entry);
        }
    // A list that was null, empty or held nothing usable ends up with one entry, so row 0 exists
    // for the selection below.
    if (_items->isEmpty())
        _items->addObject(Value(newItemTitle(1)));
    reloadData();
    selectRows({0});
    updateInfo();
    BTN_remove->setEnabled(_items->count() >= 2);
    SWT_multi_selection->setChecked(allowMultipleSelection);
}

// Not const, because it may have to fill the list: the delete command is allowed with every row
// selected and can leave nothing behind. The caller gets at least one entry, in an array it may
// change without disturbing the panel.
Ref<Array> QUR_popupView::items()
{
    if (_items->isEmpty())
        _items->addObject(Value(newItemTitle(1)));
    return _items->mutableCopy();
}

bool QUR_popupView::allowMultipleSelection() const
{
    return SWT_multi_selection->isChecked();
}

void QUR_popupView::updateInfo()
{
    TEXT_info->setText(
        localizedString(Strings, QStringLiteral("%d items")).replace(QStringLiteral("%d"), QString::number(_items->count())));
}

// Builds every row again from the list and puts the old selection back by row number. Callers that
// moved, added or removed entries must select afterwards, as the same numbers may now stand for
// other entries.
void QUR_popupView::reloadData()
{
    _reloading = true;
    // Must be read before the rows are removed, since the selection goes with them.
    const std::vector<int> selected = selectedRows();
    _model->setRowCount(0);
    for (int row = 0; row < numberOfRows(); ++row) {
        const Value& entry = _items->objectAtIndex(row);
        const bool attributed = bool(attributedOf(entry));
        QList<QStandardItem*> cells;
        auto* title = new QStandardItem(plainTextOf(entry));
        title->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        cells << title;
        for (int column = UseTextColorsColumn; column <= BackgroundColumn; ++column) {
            auto* cell = new QStandardItem;
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled;
            // The two colour boxes can be clicked only for an attributed entry; a plain one must
            // first be switched over in the second column.
            if (column == UseTextColorsColumn || attributed)
                flags |= Qt::ItemIsEnabled;
            cell->setFlags(flags);
            cell->setCheckState(objectValue(column, row).toBool() ? Qt::Checked : Qt::Unchecked);
            if (column != UseTextColorsColumn) {
                const Ref<AttributedString> text = attributedOf(entry);
                if (text && text->length() > 0) {
                    const bool foreground = column == ForegroundColumn;
                    // An attributed entry without the colour shows the default swatch, black for
                    // text and white for background, next to a box that is off.
                    Ref<Color> color = colorOf(entry, foreground ? ForegroundColorAttributeName : BackgroundColorAttributeName);
                    if (!color)
                        color = foreground ? Color::blackColor() : Color::whiteColor();
                    cell->setIcon(QIcon(QPixmap::fromImage(swatch(color))));
                }
            }
            cells << cell;
        }
        for (int column = 0; column < 4; ++column)
            cells[column]->setToolTip(toolTip(column, row));
        // From here on the model owns the cells.
        _model->appendRow(cells);
    }
    // Row numbers past the new end are dropped in selectRows, which also brings the move and
    // remove buttons up to date.
    selectRows(selected);
    _reloading = false;
}

QString QUR_popupView::toolTip(int column, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return QString();
    const bool on = objectValue(column, row).toBool();
    switch (column) {
    case ItemsColumn:
        return localizedString(Strings, QStringLiteral("Click to select item. Double-click to edit title."));
    case UseTextColorsColumn:
        return localizedString(Strings, on ? QStringLiteral("Click to cancel colors for text.") : QStringLiteral("Click to use colors for text."));
    case ForegroundColumn:
        return localizedString(Strings,
            on ? QStringLiteral("Click to remove text foreground color.") : QStringLiteral("Click to set text foreground color."));
    case BackgroundColumn:
        return localizedString(Strings,
            on ? QStringLiteral("Click to remove text background color.") : QStringLiteral("Click to set text background color."));
    default:
        return QString();
    }
}

// The one reading of an entry by column, from which reloadData takes the check states and toolTip
// its wording. The check columns give a bool, the first column the title, and a row or column out
// of range an invalid value.
QVariant QUR_popupView::objectValue(int column, int row) const
{
    if (row < 0 || row >= numberOfRows())
        return QVariant();
    const Value& entry = _items->objectAtIndex(row);
    const Ref<AttributedString> text = attributedOf(entry);
    switch (column) {
    case ItemsColumn:
        return plainTextOf(entry);
    case UseTextColorsColumn:
        return bool(text);
    case ForegroundColumn:
        return bool(colorOf(entry, ForegroundColorAttributeName));
    case BackgroundColumn:
        return bool(colorOf(entry, BackgroundColorAttributeName));
    default:
        return QVariant();
    }
}

void QUR_popupView::setObjectValue(const QVariant& value, int column, int row)
{
    if (row < 0 || row >= numberOfRows())
        return;
    const Value entry = _items->objectAtIndex(row);
    const Ref<AttributedString> text = attributedOf(entry);
    switch (column) {
    case ItemsColumn: {
        const QString title = value.toString();
        // An edited title is a plain string again: the entry loses its colours.
        if (!title.isEmpty())
            _items->replaceObjectAtIndex(row, Value(title));
        break;
    }
    case UseTextColorsColumn:
        // Switching on turns "Red" into attributed "Red" without colours, which enables its two
        // colour boxes. Left like that, it becomes a plain string again when the list is next
        // loaded. Switching off drops both colours and keeps the text.
        if (value.toBool() && !text)
            _items->replaceObjectAtIndex(row, Value(AttributedString::create(plainTextOf(entry))));
        else if (!value.toBool() && text)
            _items->replaceObjectAtIndex(row, Value(text->string()));
        break;
    case ForegroundColumn:
    case BackgroundColumn: {
        const bool foreground = column == ForegroundColumn;
        if (value.toBool()) {
            // setTextColor works on the first selected row, so the clicked row must be the only
            // one selected before the well is used.
            selectRows({row});
            // One well serves both columns, so its action is set anew on each use. Nothing is
            // stored in the entry here: that happens when the action runs, and until then a reload
            // shows the box off.
            CW_text_color->setAction([this, foreground] { setTextColor(CW_text_color, foreground); });
            CW_text_color->setColor(foreground ? Color::blackColor() : Color::whiteColor());
            CW_text_color->click();
        } else if (text && text->length() > 0) {
            // The stored string is not altered; a changed copy takes its place in the list.
            Ref<AttributedString> changed = text->mutableCopy();
            changed->removeAttribute(foreground ? ForegroundColorAttributeName : BackgroundColorAttributeName,
                Range {0, changed->length()});
            _items->replaceObjectAtIndex(row, Value(changed));
        }
        break;
    }
    default:
        return;
    }
    // A posted reload: the table may still be inside the edit that sent the change.
    QTimer::singleShot(0, this, [this] { reloadData(); });
}

// Colours one entry even if several are selected, namely the topmost. Plain and empty entries are
// left alone, as they have no text range that could hold the attribute.
void QUR_popupView::setTextColor(ColorWell* well, bool foreground)
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !well)
        return;
    const int row = rows.front();
    const Ref<AttributedString> text = attributedOf(_items->objectAtIndex(row));
    if (!text || text->length() == 0)
        return;
    Ref<AttributedString> changed = text->mutableCopy();
    changed->addAttribute(foreground ? ForegroundColorAttributeName : BackgroundColorAttributeName,
        Value(well->color()), Range {0, changed->length()});
    _items->replaceObjectAtIndex(row, Value(changed));
    reloadData();
}

std::vector<int> QUR_popupView::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : TBLV_popup->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no row order. Callers take front() as the topmost row and
    // back() as the lowest, and removeItem needs the order to delete from the bottom up.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QUR_popupView::selectRows(const std::vector<int>& rows)
{
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < _model->rowCount())
            selection.select(_model->index(row, 0), _model->index(row, 3));
    TBLV_popup->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The keyboard position moves to the last given row; NoUpdate keeps this from changing the
    // selection just made.
    if (!rows.empty() && rows.back() >= 0 && rows.back() < _model->rowCount())
        TBLV_popup->selectionModel()->setCurrentIndex(_model->index(rows.back(), 0), QItemSelectionModel::NoUpdate);
    // Called directly because Qt sends no signal when the selection stays the same, although the
    // number of rows may have changed. With row 0 still selected and a second row added, the down
    // button must come on.
    selectionDidChange();
}

// With three entries and row 0 selected, only down is enabled; several selected rows disable both
// move buttons. Two rows selected out of three may be removed, but not two out of two.
void QUR_popupView::selectionDidChange()
{
    const std::vector<int> rows = selectedRows();
    const int count = numberOfRows();
    if (rows.size() == 1) {
        BTN_move_item_up->setEnabled(rows.front() > 0 && count >= 2);
        BTN_move_item_down->setEnabled(rows.front() < count - 1 && count >= 2);
    } else {
        BTN_move_item_up->setEnabled(false);
        BTN_move_item_down->setEnabled(false);
    }
    // The buttons never remove the last entry.
    BTN_remove->setEnabled(!rows.empty() && int(rows.size()) < count);
}

// Writes an open title into the list before the caller changes the order of rows. If the editor
// were still open then, its text could end up in a different entry.
void QUR_popupView::endEditing()
{
    // An open title editor is the focused widget inside the table.
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == TBLV_popup || editor == TBLV_popup->viewport() || !TBLV_popup->isAncestorOf(editor))
        return;
    // Commit comes before close, or the typed text would be lost. Both are protected slots of the
    // table, so they are called by name.
    QMetaObject::invokeMethod(TBLV_popup, "commitData", Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(
        TBLV_popup, "closeEditor", Q_ARG(QWidget*, editor), Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

// Inserts below the lowest selected row, or at the end without a selection. With three entries and
// rows 0 and 1 selected, the new one is called "Item 4" and gets index 2. The number comes from
// the count alone, so a title can occur twice.
void QUR_popupView::addItem()
{
    endEditing();
    const int number = numberOfRows() + 1;
    const std::vector<int> rows = selectedRows();
    int row = numberOfRows();
    if (!rows.empty() && rows.back() < numberOfRows())
        row = rows.back() + 1;
    _items->insertObject(Value(newItemTitle(number)), row);
    reloadData();
    selectRows({row});
    updateInfo();
    BTN_remove->setEnabled(numberOfRows() >= 2);
    // Has to follow the reload, which replaces the rows and with them any editor opened earlier.
    if (TBLV_popup->window()->isActiveWindow())
        TBLV_popup->edit(_model->index(row, 0));
}

void QUR_popupView::removeItem()
{
    endEditing();
    std::vector<int> rows = selectedRows();
    // Goes from the bottom up so that the remaining numbers stay right: for rows 1 and 3, removing
    // 1 first would move the other entry to 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        _items->removeObjectAtIndex(*it);
    reloadData();
    // reloadData has selected the same row numbers again, which now belong to other entries, so
    // the selection is cleared.
    selectRows({});
    if (numberOfRows() <= 1)
        BTN_remove->setEnabled(false);
}

void QUR_popupView::moveItem(QObject* sender)
{
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    const int row = rows.front();
    // Any sender other than the up button means down. Row 2 goes to 1 or 3, and a target outside
    // the list does nothing.
    const int target = sender == BTN_move_item_up ? row - 1 : row + 1;
    if (target < 0 || target >= numberOfRows())
        return;
    endEditing();
    _items->exchangeObjectAtIndex(row, target);
    reloadData();
    // The selection follows the entry, so pressing the button again moves the same entry on.
    selectRows({target});
}

bool QUR_popupView::validateMenuItem(const QString& action) const
{
    if (action == QLatin1String("delete:") || action == QLatin1String("cut:") || action == QLatin1String("copy:"))
        return !selectedRows().empty();
    if (action == QLatin1String("paste:"))
        return pasteboard()->availableType(PopUpListItemsPBoardType);
    return false;
}

// Puts the selected entries on the pasteboard in list order, as an archived array under the
// panel's own type. An empty selection would replace the contents with an empty array;
// validateMenuItem keeps the command from getting that far.
void QUR_popupView::copy()
{
    Ref<Array> copied = Array::create();
    for (int row : selectedRows())
        copied->addObject(_items->objectAtIndex(row));
    Pasteboard* board = pasteboard();
    board->declareTypes({PopUpListItemsPBoardType});
    board->setData(archivedDataWithRootObject(Value(copied)), PopUpListItemsPBoardType);
}

void QUR_popupView::cut()
{
    // Must come first, because deleting clears the selection that copy reads.
    copy();
    deleteItem();
}

void QUR_popupView::paste()
{
    Pasteboard* board = pasteboard();
    if (!board->availableType(PopUpListItemsPBoardType))
        return;
    const Ref<Array> pasted = unarchiveObjectWithData(board->dataForType(PopUpListItemsPBoardType)).toArray();
    if (!pasted)
        return;
    const std::vector<int> rows = selectedRows();
    int at = numberOfRows();
    // With five entries and row 1 selected, two pasted entries get indexes 2 and 3. When the last
    // row is selected, the end of the list is already the right place.
    if (!rows.empty() && rows.back() < numberOfRows() - 1)
        at = rows.back() + 1;
    std::vector<int> inserted;
    for (const Value& entry : *pasted) {
        // Only titles are taken from outside data.
        if (!isEntry(entry))
            continue;
        _items->insertObject(entry, at);
        inserted.push_back(at++);
    }
    reloadData();
    selectRows(inserted);
}

// Writes row numbers and not the entries, so the data has meaning only for this list in its
// present order.
bool QUR_popupView::writeRows(const std::vector<int>& rows, Pasteboard& board) const
{
    if (rows.empty())
        return false;
    Ref<Array> numbers = Array::create();
    for (int row : rows)
        numbers->addObject(Value(row));
    board.declareTypes({PopUpListIndexesPBoardType});
    board.setData(archivedDataWithRootObject(Value(numbers)), PopUpListIndexesPBoardType);
    return true;
}

bool QUR_popupView::validateDrop(const Pasteboard& board, int row, bool above) const
{
    (void)row;
    return above && board.availableType(PopUpListIndexesPBoardType);
}

// Moves the numbered rows as one block in front of the entry at row, keeping the order in which
// they were written. Numbers that are out of range, repeated or not numeric are ignored, and
// without a usable one the list stays unchanged.
bool QUR_popupView::acceptDrop(const Pasteboard& board, int row)
{
    const Ref<Array> numbers = unarchiveObjectWithData(board.dataForType(PopUpListIndexesPBoardType)).toArray();
    std::vector<int> rows;
    if (numbers)
        for (const Value& number : *numbers)
            if (number.isNumber() && number.toInt() >= 0 && number.toInt() < numberOfRows()
                && std::find(rows.begin(), rows.end(), number.toInt()) == rows.end())
                rows.push_back(number.toInt());
    if (rows.empty())
        return false;
    const bool anchored = row >= 0 && row < numberOfRows();
    const bool anchorDragged = std::find(rows.begin(), rows.end(), row) != rows.end();
    // The entries are collected before any is removed, while the numbers still fit the list.
    Ref<Array> moved = Array::create();
    for (int index : rows)
        moved->addObject(_items->objectAtIndex(index));
    std::vector<int> descending = rows;
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    for (int index : descending)
        _items->removeObjectAtIndex(index);
    int at = numberOfRows();
    if (anchored && !anchorDragged) {
        // Each dragged row above the anchor shifts it up by one on removal. Dragging B and C of A
        // B C D E above E, row 4, gives 4 - 2 = 2 and the order A D B C E.
        at = row - int(std::count_if(rows.begin(), rows.end(), [row](int index) { return index < row; }));
    } else if (anchored) {
        // The anchor went with the block: the block goes back where its first entry was.
        at = std::min(*std::min_element(rows.begin(), rows.end()), numberOfRows());
    }
    std::vector<int> selected;
    for (const Value& entry : *moved) {
        _items->insertObject(entry, at);
        selected.push_back(at++);
    }
    reloadData();
    selectRows(selected);
    return true;
}

// Runs on the panel reset notification and only lets go of the colour well; entries and selection
// stay as they are.
void QUR_popupView::resetPanel()
{
    CW_text_color->deactivate();
}

} // namespace ziv
