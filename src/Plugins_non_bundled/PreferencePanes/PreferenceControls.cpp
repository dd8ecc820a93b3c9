/*
 * Makes the labelled controls, the named-colour view and the icons that preference panes are put
 * together from. Object names are set on the widgets so that they can be found by name, and
 * pop-ups carry an integer tag with each item, so choices are read and set by tag instead of by
 * row. Selecting by tag and reading the tag back are counterparts and agree on -1 for no choice.
 */
#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ziv {

QCheckBox* makeSwitch(const char* objectName, const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    return box;
}

// A null title makes a separator and its tag is ignored. A separator takes up a row, so rows and
// item positions differ after it: with items A, separator, B, the item B is in row 2. Hence the
// lookups by tag.
QComboBox* makePopUp(
    const char* objectName, std::initializer_list<std::pair<const char*, int>> items, QWidget* parent)
{
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(QString::fromLatin1(objectName));
    for (const auto& [title, tag] : items) {
        if (!title)
            popUp->insertSeparator(popUp->count());
        else
            popUp->addItem(QObject::tr(title), tag);
    }
    return popUp;
}

// An unknown tag leaves the pop-up with nothing selected, because findData answers -1 and that
// index clears the selection. selectedTag then gives -1, so -1 should not serve as a real tag.
void selectItemWithTag(QComboBox* popUp, int tag)
{
    popUp->setCurrentIndex(popUp->findData(tag));
}

int selectedTag(const QComboBox* popUp)
{
    const QVariant tag = popUp->currentData();
    return tag.isValid() ? tag.toInt() : -1;
}

QLineEdit* makeTextField(const char* objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(objectName));
    return field;
}

// The view has no parent, so the caller must place or delete it; the list, field and well go with
// it. The callbacks are moved into the connections and live as long as their widgets, so whatever
// they capture must last as long.
NamedColorsView makeNamedColorsView(const char* viewName, QSize iconSize, std::function<void()> selected,
    std::function<void()> nameFinished, std::function<void()> colorChosen)
{
    NamedColorsView made;
    made.view = new QWidget;
    made.view->setObjectName(QString::fromLatin1(viewName));
    auto* row = new QHBoxLayout(made.view);
    row->setContentsMargins(24, 16, 24, 12);
    made.list = new QListWidget(made.view);
    made.list->setObjectName(QStringLiteral("BRWS_label"));
    made.list->setMinimumSize(220, 280);
    made.list->setIconSize(iconSize);
    row->addWidget(made.list);
    auto* form = new QFormLayout;
    made.name = makeTextField("TEXT_label", made.view);
    made.well = new ColorWell(QStringLiteral("CW_label"), made.view);
    form->addRow(QObject::tr("Name:"), made.name);
    form->addRow(QObject::tr("Colour:"), made.well);
    row->addLayout(form, 1);
    // Runs for row changes made by code as well as by the user, also when the list is filled or
    // cleared. The callback takes no row, so it has to ask the list for it.
    QObject::connect(made.list, &QListWidget::currentRowChanged, made.list, std::move(selected));
    // Comes on Return or when the field loses focus, not on each keystroke.
    QObject::connect(made.name, &QLineEdit::editingFinished, made.name, std::move(nameFinished));
    made.well->setAction(std::move(colorChosen));
    return made;
}

QIcon paneIcon(const QString& className)
{
    struct Look {
        const char* initials;
        QColor color;
    };
    static const QHash<QString, Look> looks = {
        {QStringLiteral("PreferencePaneGeneral"), {"G", QColor(96, 110, 130)}},
        {QStringLiteral("PreferencePaneDocument"), {"D", QColor(52, 120, 200)}},
        {QStringLiteral("PreferencePaneEditor"), {"E", QColor(70, 150, 90)}},
        {QStringLiteral("PreferencePaneDragAndDrop"), {"DD", QColor(200, 120, 40)}},
        {QStringLiteral("PreferencePaneColorLabels"), {"L", QColor(200, 60, 80)}},
        {QStringLiteral("PreferencePaneFonts"), {"F", QColor(120, 80, 170)}},
        {QStringLiteral("PreferencePaneBackgroundColors"), {"C", QColor(220, 170, 30)}},
        {QStringLiteral("PreferencePaneDateFormat"), {"T", QColor(40, 150, 160)}},
        {QStringLiteral("PreferencePaneKeyBindings"), {"K", QColor(80, 80, 80)}},
    };
    // A class name without an entry gets a grey tile with "?", so the icon is never empty.
    const Look look = looks.value(className, Look {"?", QColor(128, 128, 128)});
    QPixmap tile(32, 32);
    // A new pixmap has undefined contents; without this the corners outside the rounded shape
    // could show rubbish.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by one pixel on each side, which leaves room for the outline drawn along the edge.
    shape.addRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QLinearGradient shade(0, 0, 0, 32);
    shade.setColorAt(0, look.color.lighter(130));
    shade.setColorAt(1, look.color.darker(115));
    painter.fillPath(shape, shade);
    painter.setPen(look.color.darker(150));
    painter.drawPath(shape);
    QFont font = painter.font();
    font.setBold(true);
    // Two letters need a smaller size to fit the tile: "DD" gets 13 pixels, "G" gets 18.
    font.setPixelSize(qstrlen(look.initials) > 1 ? 13 : 18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(look.initials));
    // Painting ends before the pixmap is handed to the icon, as a pixmap should not be copied
    // while a painter is active on it.
    painter.end();
    return QIcon(tile);
}

} // namespace ziv
