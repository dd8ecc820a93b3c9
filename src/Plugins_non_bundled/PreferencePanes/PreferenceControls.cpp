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

ColorWell::ColorWell(const QString& objectName, QWidget* parent)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setIconSize(QSize(36, 16));
    setAutoRaise(false);
    refresh();
    connect(this, &QToolButton::clicked, this, [this] { chooseColor(); });
}

void ColorWell::setColor(const Ref<Color>& color)
{
    _color = color;
    refresh();
}

void ColorWell::takeColor(const Ref<Color>& color)
{
    if (!isEnabled())
        return;
    setColor(color);
    if (_action)
        _action();
}

void ColorWell::deactivate()
{
    if (_chooser)
        _chooser->close();
}

void ColorWell::chooseColor()
{
    if (_chooser) {
        _chooser->raise();
        return;
    }
    auto* dialog = new QColorDialog(_color ? _color->toQColor() : QColor(Qt::black), window());
    dialog->setOption(QColorDialog::ShowAlphaChannel, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this,
        [this](const QColor& chosen) { takeColor(Color::colorWithQColor(chosen)); });
    _chooser = dialog;
    dialog->open();
}

void ColorWell::refresh()
{
    QPixmap swatch(iconSize());
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor shown = _color ? _color->toQColor() : QColor(Qt::black);
    // A checkerboard under the colour shows its transparency.
    const QRect area = swatch.rect().adjusted(1, 1, -1, -1);
    painter.fillRect(area, Qt::white);
    for (int x = area.left(); x < area.right(); x += 6)
        for (int y = area.top(); y < area.bottom(); y += 6)
            if (((x - area.left()) / 6 + (y - area.top()) / 6) % 2)
                painter.fillRect(QRect(x, y, 6, 6), QColor(200, 200, 200));
    painter.fillRect(area, shown);
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(area);
    painter.end();
    setIcon(QIcon(swatch));
    setToolTip(shown.name(QColor::HexArgb));
}

QCheckBox* makeSwitch(const char* objectName, const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(QString::fromLatin1(objectName));
    return box;
}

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
    QObject::connect(made.list, &QListWidget::currentRowChanged, made.list, std::move(selected));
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
    const Look look = looks.value(className, Look {"?", QColor(128, 128, 128)});
    QPixmap tile(32, 32);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
    QLinearGradient shade(0, 0, 0, 32);
    shade.setColorAt(0, look.color.lighter(130));
    shade.setColorAt(1, look.color.darker(115));
    painter.fillPath(shape, shade);
    painter.setPen(look.color.darker(150));
    painter.drawPath(shape);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(qstrlen(look.initials) > 1 ? 13 : 18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString::fromUtf8(look.initials));
    painter.end();
    return QIcon(tile);
}

} // namespace ziv
