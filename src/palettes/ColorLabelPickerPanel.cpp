/*
 * Shows the colour labels as a three-column table and keeps the ticks in a 32-bit mask. The table
 * model holds no data of its own: it passes reads and ticks to the panel, which takes names and
 * colours afresh from model_defaults and the tick from `_labels`. Code that changes the mask
 * without going through the model must therefore tell the view itself, with a reload for the whole
 * mask or dataChanged for one row. The one panel is built on first request and kept in a
 * file-level pointer.
 */
#include "palettes/ColorLabelPickerPanel.h"

#include "model/ModelDefaults.h"
#include "platform/text/Color.h"
#include "toolbox/AdvancedLog.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

namespace ziv {

namespace {

ColorLabelPickerPanel* g_sharedColorLabelPicker = nullptr;

const QString ButtonColumn = QStringLiteral("button");
const QString ImageColumn = QStringLiteral("image");
const QString TitleColumn = QStringLiteral("title");
// The position here is the table's column number; the column widths, the count of 3 in columnCount
// and the column 0 index in eventFilter all rely on this order.
const QString ColumnIdentifiers[] = {ButtonColumn, ImageColumn, TitleColumn};

// The mask has a bit for each of the first 32 labels only.
constexpr int MaxLabels = 32;

// The list is fetched at each call, so the row is checked against the labels as they stand now,
// not as they were at the last reset. A row past the end gives null, which objectValue turns into
// an empty cell.
Ref<Dictionary> labelRecord(int row)
{
    const Ref<Array> labels = model_defaults::labelArray();
    if (!labels || row < 0 || row >= int(labels->count()))
        return nullptr;
    return labels->objectAtIndex(row).toDictionary();
}

} // namespace

// The view side of the picker's data source: every question goes to the picker.
class ColorLabelTableModel : public QAbstractTableModel {
public:
    ColorLabelTableModel(ColorLabelPickerPanel* picker, QTableView* table)
        : _picker(picker)
        , _table(table)
    {
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // A valid parent is a cell, and cells of a flat table have no children.
        return parent.isValid() ? 0 : _picker->numberOfRowsInTableView(_table);
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QString& column = ColumnIdentifiers[index.column()];
        const QVariant value = _picker->objectValue(_table, column, index.row());
        if (column == ButtonColumn && role == Qt::CheckStateRole)
            return value.toInt() ? Qt::Checked : Qt::Unchecked;
        if (column == ImageColumn && role == Qt::DecorationRole)
            return value;
        if (column == TitleColumn && role == Qt::DisplayRole)
            return value;
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || ColumnIdentifiers[index.column()] != ButtonColumn)
            return false;
        // Qt::Checked is 2, so the state is turned into the 1 or 0 that the panel's data source
        // uses; a partial check (1) would count as unticked.
        _picker->setObjectValue(value.toInt() == Qt::Checked ? 1 : 0, ButtonColumn, index.row());
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (ColumnIdentifiers[index.column()] == ButtonColumn)
            flags |= Qt::ItemIsUserCheckable;
        return flags;
    }

    void reload()
    {
        // A reset makes the view drop its current index as well as its cells, which is why
        // prepareToShow chooses the current row after it.
        beginResetModel();
        endResetModel();
    }

private:
    ColorLabelPickerPanel* _picker;
    QTableView* _table;
};

ColorLabelPickerPanel* ColorLabelPickerPanel::madeInstance()
{
    return g_sharedColorLabelPicker;
}

ColorLabelPickerPanel* ColorLabelPickerPanel::sharedInstance()
{
    if (!g_sharedColorLabelPicker)
        g_sharedColorLabelPicker = new ColorLabelPickerPanel;
    return g_sharedColorLabelPicker;
}

ColorLabelPickerPanel* ColorLabelPickerPanel::allocInit()
{
    // A repeated call is logged but still answers the one panel.
    if (g_sharedColorLabelPicker)
        ADVANCED_LOG("Attempt to allocate more than one ColorLabelPickerPanel object!");
    return sharedInstance();
}

ColorLabelPickerPanel::ColorLabelPickerPanel()
    : PopUpPickerPanel(QStringLiteral("ColorLabelPickerPanel"))
{
    TBLV_list = new QTableView(window());
    TBLV_list->setObjectName(QStringLiteral("TBLV_list"));
    _model = new ColorLabelTableModel(this, TBLV_list);
    TBLV_list->setModel(_model);
    TBLV_list->horizontalHeader()->hide();
    TBLV_list->verticalHeader()->hide();
    TBLV_list->setShowGrid(false);
    TBLV_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    TBLV_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // This only keeps text editors from opening. Clicks on a check box still reach setData,
    // because the delegate handles them through ItemIsUserCheckable.
    TBLV_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBLV_list->verticalHeader()->setDefaultSectionSize(20);
    TBLV_list->setColumnWidth(0, 24);
    TBLV_list->setColumnWidth(1, 22);
    TBLV_list->horizontalHeader()->setStretchLastSection(true);
    TBLV_list->setMinimumSize(200, 240);
    // Space ticks or unticks the current row, whichever column has the focus.
    TBLV_list->installEventFilter(this);
    contentLayout()->addWidget(TBLV_list);
}

Value ColorLabelPickerPanel::selectedLabels() const
{
    return Value(std::uint32_t(_labels));
}

void ColorLabelPickerPanel::setSelectedLabels(const Value& mask)
{
    // Bits above 31 are dropped by the narrowing. A mask of 5 (binary 101) ticks rows 0 and 2.
    _labels = std::uint32_t(mask.toUInt64());
    _model->reload();
}

void ColorLabelPickerPanel::prepareToShow()
{
    // The labels may have been renamed or recoloured since the last show.
    _model->reload();
    // Without a current row the Space key would have nothing to toggle. An empty list has no index
    // (0, 0) to select.
    if (_model->rowCount(QModelIndex()) > 0)
        TBLV_list->setCurrentIndex(_model->index(0, 0));
}

QWidget* ColorLabelPickerPanel::initialFocus() const
{
    return TBLV_list;
}

int ColorLabelPickerPanel::numberOfRowsInTableView(const QTableView* table) const
{
    if (table != TBLV_list)
        return 0;
    const Ref<Array> labels = model_defaults::labelArray();
    // With 40 labels the table shows 32 rows, so each visible row has a bit in the mask.
    return labels ? std::min(int(labels->count()), MaxLabels) : 0;
}

QVariant ColorLabelPickerPanel::objectValue(const QTableView* table, const QString& column, int row) const
{
    // The range test must precede the shift below, since shifting a 32-bit value by 32 or more, or
    // by a negative count, is undefined.
    if (table != TBLV_list || row < 0 || row >= MaxLabels)
        return {};
    // With a mask of 5, row 2 gives 5 >> 2 = 1 and is ticked; row 1 gives 2, whose lowest bit is
    // 0, and is not.
    if (column == ButtonColumn)
        return (_labels >> row) & 1u ? 1 : 0;
    const Ref<Dictionary> label = labelRecord(row);
    if (!label)
        return {};
    if (column == ImageColumn) {
        QPixmap image(14, 14);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const Ref<Color> color = label->objectForKey(QStringLiteral("color")).as<Color>();
        // A label record without a usable colour gets a grey dot instead of an empty cell.
        painter.setBrush(color ? color->toQColor() : QColor(Qt::gray));
        painter.drawEllipse(QRectF(3, 3, 8, 8));
        return image;
    }
    if (column == TitleColumn)
        return label->stringForKey(QStringLiteral("label"));
    return {};
}

void ColorLabelPickerPanel::setObjectValue(const QVariant& value, const QString& column, int row)
{
    if (column != ButtonColumn || row < 0 || row >= MaxLabels)
        return;
    // Only bit `row` changes: ticking row 3 turns 5 into 13, and unticking row 0 then gives 12.
    // The view is not told here; setData and eventFilter do that after the call.
    if (value.toBool())
        _labels |= 1u << row;
    else
        _labels &= ~(1u << row);
}

bool ColorLabelPickerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TBLV_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const int row = TBLV_list->currentIndex().row();
        if (row >= 0) {
            setObjectValue(!((_labels >> row) & 1u), ButtonColumn, row);
            const QModelIndex index = _model->index(row, 0);
            emit _model->dataChanged(index, index, {Qt::CheckStateRole});
        }
        // The key is consumed even when no row is current. If it went on to the table with the
        // focus in the check box column, the view would toggle the same box again and undo the
        // change.
        return true;
    }
    return PopUpPickerPanel::eventFilter(watched, event);
}

} // namespace ziv
