/*
 * Fills a pop-up grid with ready-made box styles and reports the picked one to a client.
 * setDefaultStyles builds the list of records, generated groups first and saved styles after them,
 * then makes one button per record whose tag is the record's index. showPanelWithClient remembers
 * who asked and for which view; a click goes through changeBoxStyle to that client, and endClient
 * tells it that the menu is done with the view. List and buttons have to be rebuilt together,
 * since the index is their only link.
 */
#include "palettes/BoxMenuPalette.h"

#include "palettes/BorderConfiguratorView.h"
#include "palettes/PaletteServices.h"
#include "platform/services/StringTables.h"
#include "platform/text/Color.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"
#include "palettes/PaletteKeys.h"

#include <QGridLayout>
#include <QPainter>
#include <QToolButton>

namespace ziv {

namespace {

BoxMenuPalette* g_boxMenuPalette = nullptr;

// The ten edge combinations of a group, each with the line style on those edges.
void addGroup(const Ref<Array>& list, const Ref<Dictionary>& line, const QString& description)
{
    const Ref<Dictionary> n;
    const Ref<Dictionary>& l = line;
    // The arguments run top, bottom, right, left, right diagonal, left diagonal. The records are
    // therefore, in order: top, bottom, left, right, left diagonal, right diagonal, top with
    // bottom, both verticals, the four sides, and all six edges.
    addBoxStyleToLibrary(list, l, n, n, n, n, n, description);
    addBoxStyleToLibrary(list, n, l, n, n, n, n, description);
    addBoxStyleToLibrary(list, n, n, n, l, n, n, description);
    addBoxStyleToLibrary(list, n, n, l, n, n, n, description);
    addBoxStyleToLibrary(list, n, n, n, n, n, l, description);
    addBoxStyleToLibrary(list, n, n, n, n, l, n, description);
    addBoxStyleToLibrary(list, l, l, n, n, n, n, description);
    addBoxStyleToLibrary(list, n, n, l, l, n, n, description);
    addBoxStyleToLibrary(list, l, l, l, l, n, n, description);
    addBoxStyleToLibrary(list, l, l, l, l, l, l, description);
}

} // namespace

void addBoxStyleToLibrary(const Ref<Array>& list, const Ref<Dictionary>& top, const Ref<Dictionary>& bottom,
    const Ref<Dictionary>& right, const Ref<Dictionary>& left, const Ref<Dictionary>& rightDiagonal,
    const Ref<Dictionary>& leftDiagonal, const QString& description)
{
    if (!list)
        return;
    Ref<Dictionary> style = Dictionary::create();
    const std::pair<const Ref<Dictionary>&, const QString&> edges[] = {{top, BorderTopKey}, {bottom, BorderBottomKey},
        {right, BorderRightKey}, {left, BorderLeftKey}, {rightDiagonal, BorderRightDiagonalKey},
        {leftDiagonal, BorderLeftDiagonalKey}};
    // A null line leaves the edge out of the style, while an empty dictionary is a valid handle
    // and is stored. That difference separates an edge the style doesn't mention from one whose
    // border is removed.
    for (const auto& [line, edge] : edges)
        if (line)
            style->setObject(line, edge);
    // The key kStyle is used on two levels: in the record it holds the dictionary of edges, in a
    // line style it holds the kind of line, such as "none".
    Ref<Dictionary> record = Dictionary::create();
    record->setObject(style, kStyle);
    if (!description.isNull())
        record->setObject(description, kDescription);
    list->addObject(record);
}

QImage boxMenuImage(const Ref<Dictionary>& style)
{
    QImage image(22, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawCheckerInRect(painter, QRectF(0, 0, 22, 22), 5.0, Color::colorWithCalibratedWhite(0.85, 1.0),
        Color::colorWithCalibratedWhite(0.8, 1.0));
    // A 14-pixel box centred in the 22-pixel image leaves 4 pixels on each side, room for lines
    // drawn on the box's edge.
    const QRectF rect(4, 4, 14, 14);
    drawBackgroundImageForLinesAroundRect(painter, rect, style, true);
    drawLinesAroundRect(painter, rect, style, false);
    return image;
}

BoxMenuPalette* BoxMenuPalette::sharedInstance()
{
    if (!g_boxMenuPalette)
        new BoxMenuPalette;
    return g_boxMenuPalette;
}

bool BoxMenuPalette::exists()
{
    return g_boxMenuPalette != nullptr;
}

BoxMenuPalette::BoxMenuPalette()
    : PopUpMenuPanel(QStringLiteral("BoxMenuPalette"))
    , _boxStyles(Array::create())
{
    if (g_boxMenuPalette)
        ADVANCED_LOG("Attempt to allocate more than one BoxMenuPalette object!");
    g_boxMenuPalette = this;
    MTRX_boxes = new QGridLayout(panel());
    MTRX_boxes->setContentsMargins(4, 4, 4, 4);
    MTRX_boxes->setSpacing(1);
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification&) { updatePalette(); }, ZiVCustomBorderListChangeNotification, Value());
    // Comes last because it adds buttons to the grid layout created above.
    setDefaultStyles();
}

BoxMenuPalette::~BoxMenuPalette()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (g_boxMenuPalette == this)
        g_boxMenuPalette = nullptr;
}

void BoxMenuPalette::setDefaultStyles()
{
    _boxStyles->removeAllObjects();
    // The empty line style means "border removed", so this group clears the edges it names.
    addGroup(_boxStyles, Dictionary::create(), localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Remove")));
    Ref<Dictionary> hide = Dictionary::create();
    hide->setObject(QStringLiteral("none"), kStyle);
    addGroup(_boxStyles, hide, localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Hide")));
    const Ref<Array> presets = defaultLineStyles();
    const QString styleWord = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Style"));
    // Only the first half of the presets gets a group: 12 presets give i from 1 to 6, titled with
    // the numbers 1 to 6. With the two groups above that makes 80 records, so saved styles start
    // at index 80.
    for (int i = 1; i <= presets->count() / 2; ++i)
        addGroup(_boxStyles, presets->objectAtIndex(i - 1).toDictionary(), QStringLiteral("%1 %2").arg(styleWord).arg(i));
    // Held here: a range over a temporary handle's array would outlive the array.
    const Ref<Array> saved = PaletteServices::arrayOf(PaletteServices::shared().customBoxStyles);
    for (const Value& style : *saved)
        _boxStyles->addObject(style);

    // Deleting a button also takes it out of the grid layout, so the new ones can use the same
    // positions.
    for (QToolButton* cell : _cells)
        delete cell;
    _cells.clear();
    const int count = int(_boxStyles->count());
    // Rounds up so that a partly filled last row counts: if Columns were 10, 80 records would give
    // 8 rows and 81 would give 9.
    _rows = (count + Columns - 1) / Columns;
    for (int row = 0; row < _rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            const int index = row * Columns + column;
            auto* cell = new QToolButton(panel());
            cell->setObjectName(QStringLiteral("MTRX_boxes_%1").arg(index));
            cell->setAutoRaise(true);
            cell->setFixedSize(26, 26);
            cell->setIconSize(QSize(22, 22));
            if (index < count) {
                const Ref<Dictionary> record = _boxStyles->objectAtIndex(index).toDictionary();
                // An entry that isn't a dictionary still gets a button, which keeps later buttons
                // in step with their records.
                cell->setIcon(QIcon(QPixmap::fromImage(boxMenuImage(record ? record->dictionaryForKey(kStyle) : nullptr))));
                if (record && record->containsKey(kDescription))
                    cell->setToolTip(record->stringForKey(kDescription));
                cell->setProperty("tag", index);
                cell->setEnabled(true);
                connect(cell, &QToolButton::clicked, this, [this, index] { changeBoxStyle(index); });
            } else {
                // Fillers complete the last row and are stored in _cells too, so row * Columns +
                // column finds any cell.
                cell->setProperty("tag", -1);
                cell->setEnabled(false);
            }
            MTRX_boxes->addWidget(cell, row, column);
            _cells.push_back(cell);
        }
    }
    window()->adjustSize();
}

QToolButton* BoxMenuPalette::cellAt(int row, int column) const
{
    const size_t index = size_t(row * Columns + column);
    // The column is tested separately because column Columns of row 0 would otherwise return the
    // first cell of row 1. Negative values are refused before the index is used.
    return row >= 0 && column >= 0 && column < Columns && index < _cells.size() ? _cells[index] : nullptr;
}

void BoxMenuPalette::showPanelWithClient(BoxMenuClient* client, QWidget* view, bool isModal)
{
    if (!canShow())
        return;
    // The previous client is told first, while its own view is still remembered; assigning the new
    // pair earlier would notify the wrong client.
    endClient();
    _client = client;
    _view = view;
    // The menu never takes the keyboard.
    present(view, isModal, false);
}

void BoxMenuPalette::endClient()
{
    // Both fields are cleared before the callback, so a call back into endClient finds no client
    // and notifies nobody twice. The QPointer becomes null if the view is destroyed, and then the
    // client isn't called.
    BoxMenuClient* client = _client;
    QPointer<QWidget> view = _view;
    _client = nullptr;
    _view = nullptr;
    if (client && view)
        client->endChangeBoxStyleWithView(view);
}

void BoxMenuPalette::changeBoxStyle(int tag)
{
    // The client receives the whole record, with the edges under kStyle and the description if
    // there is one. The menu is hidden afterwards even when the tag is out of range or no client
    // is set.
    if (_client && _view && tag >= 0 && tag < _boxStyles->count())
        _client->changeBoxStyleWithMenu(_boxStyles->objectAtIndex(tag).toDictionary(), _view);
    hidePanel();
}

} // namespace ziv
