/*
 * Edits named colours held in two parallel arrays, where index i of one is the colour and index i
 * of the other its title. loadPreferencesWithDictionary fills them and evens out their lengths,
 * synchronizeToDefaults shows them, and the callbacks given to makeNamedColorsView change one
 * entry at the list's current row. Such a change goes into the array first, then reloadColumn
 * redraws the list and enableOkButton is called; the defaults are not written before writeValues.
 */
#include "Plugins_non_bundled/PreferencePanes/BackgroundColors/PreferencePaneBackgroundColors.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/Colors.h"
#include "toolbox/NotificationBus.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>

namespace ziv {

namespace {

const QString kColorsKey = QStringLiteral("global.background_colors");
const QString kTitlesKey = QStringLiteral("global.titles_for_background_colors");

// The browser's picture of a colour: a rounded bar of it with a darker rim.
QIcon colorImage(const Ref<Color>& color)
{
    QPixmap image(28, 12);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = color ? color->toQColor() : QColor(Qt::white);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel rim on pixel centres: it runs from 0.5 to 27.5
    // across a 28-pixel image, so its outer edge is not cut off.
    shape.addRoundedRect(QRectF(0.5, 0.5, 27, 11), 6, 6);
    painter.fillPath(shape, fill);
    QColor rim = fill.darker(133);
    rim.setAlphaF(0.75);
    painter.setPen(rim);
    painter.drawPath(shape);
    // Painting has to finish before the pixmap is copied into the icon.
    painter.end();
    return QIcon(image);
}

} // namespace

PreferencePaneBackgroundColors::PreferencePaneBackgroundColors()
    : _backgroundColorsArray(Array::create())
    , _titleForColorArray(Array::create())
{
}

PreferencePaneBackgroundColors::~PreferencePaneBackgroundColors()
{
    // The redraws it asked for must not reach anyone after it is gone.
    dequeueAllNotificationsFrom(Value::pointer(this));
}

PreferencePane::MenuRecord PreferencePaneBackgroundColors::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneBackgroundColorsLocalizable"),
        QStringLiteral("Favorite Colors"), QStringLiteral("6"), className());
}

QWidget* PreferencePaneBackgroundColors::makeView()
{
    const NamedColorsView made = makeNamedColorsView(
        "VIEW_bg_colors", QSize(28, 12), [this] { selectLabel(); },
        [this] {
            // Text equal to the stored title is ignored, so a callback without a real change
            // neither rebuilds the list nor enables OK.
            const int row = BRWS_label->currentRow();
            if (row >= 0 && row < _titleForColorArray->count()
                && TEXT_label->text() != _titleForColorArray->objectAtIndex(row).toString())
                setLabelTitle();
        },
        [this] { setLabelColor(); });
    BRWS_label = made.list;
    TEXT_label = made.name;
    CW_label = made.well;
    return made.view;
}

void PreferencePaneBackgroundColors::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    // The colour array is emptied in place while the titles get a new array, so a Ref copied from
    // backgroundColorsArray() sees the new entries and one copied from titleForColorArray() does
    // not.
    _backgroundColorsArray->removeAllObjects();
    if (const Ref<Array> texts = source.objectForKey(kColorsKey).toArray())
        for (const Value& text : *texts)
            _backgroundColorsArray->addObject(colorFromString(text.toString()));
    _titleForColorArray = Array::create();
    if (const Ref<Array> titles = source.objectForKey(kTitlesKey).toArray())
        for (const Value& title : *titles)
            _titleForColorArray->addObject(title.toString());
    // Both lists are kept the same length, so that every colour has a name and every name a colour.
    while (_titleForColorArray->count() < _backgroundColorsArray->count())
        _titleForColorArray->addObject(QObject::tr("Color %1").arg(_titleForColorArray->count() + 1));
    // Surplus titles go from the end: two colours with four titles keep the first two. In the
    // opposite case, three colours with one title, the loop above has added "Color 2" and "Color
    // 3".
    while (_titleForColorArray->count() > _backgroundColorsArray->count())
        _titleForColorArray->removeLastObject();
}

void PreferencePaneBackgroundColors::reloadColumn()
{
    const int current = BRWS_label->currentRow();
    // Clearing the list drops its current row. With signals blocked, neither that nor setting the
    // row again is announced as a selection.
    const QSignalBlocker quiet(BRWS_label);
    BRWS_label->clear();
    for (qsizetype i = 0; i < _backgroundColorsArray->count(); ++i)
        BRWS_label->addItem(
            new QListWidgetItem(colorImage(_backgroundColorsArray->objectAtIndex(i).as<Color>()),
                _titleForColorArray->objectAtIndex(i).toString()));
    BRWS_label->setCurrentRow(current);
}

void PreferencePaneBackgroundColors::synchronizeToDefaults()
{
    if (_backgroundColorsArray->count() && _titleForColorArray->count()) {
        reloadColumn();
        TEXT_label->setText(_titleForColorArray->objectAtIndex(0).toString());
        CW_label->setColor(_backgroundColorsArray->objectAtIndex(0).as<Color>());
    }
    // Posted with this pane as the sender, which is what the destructor goes by to take pending
    // ones back.
    postNotificationNameOnMainThread(ZiVDocumentRedrawNotification, Value::pointer(this));
}

void PreferencePaneBackgroundColors::selectLabel()
{
    const int row = BRWS_label->currentRow();
    if (row < 0 || row >= _backgroundColorsArray->count())
        return;
    TEXT_label->setText(_titleForColorArray->objectAtIndex(row).toString());
    CW_label->setColor(_backgroundColorsArray->objectAtIndex(row).as<Color>());
}

void PreferencePaneBackgroundColors::setLabelTitle()
{
    const int row = BRWS_label->currentRow();
    if (row < 0 || row >= _titleForColorArray->count())
        return;
    _titleForColorArray->replaceObjectAtIndex(row, TEXT_label->text());
    reloadColumn();
    enableOkButton();
}

void PreferencePaneBackgroundColors::setLabelColor()
{
    // A colour is taken only while the preferences panel shows VIEW_general and a valid row is
    // current. A null colour from the well does not replace a stored one.
    const int row = BRWS_label->currentRow();
    if (!_thePreference || _thePreference->selectedPanel() != VIEW_general || row < 0
        || row >= _backgroundColorsArray->count() || !CW_label->color())
        return;
    _backgroundColorsArray->replaceObjectAtIndex(row, CW_label->color());
    reloadColumn();
    enableOkButton();
}

void PreferencePaneBackgroundColors::writeValues(UserDefaults& defaults)
{
    // Colours are stored as text, the form that colorFromString reads back on loading.
    Ref<Array> texts = Array::create();
    for (const Value& color : *_backgroundColorsArray)
        texts->addObject(stringFromColor(color.as<Color>()));
    defaults.setObject(Value(texts), kColorsKey);
    // A copy goes to the defaults, so later renames here do not change the array handed over.
    defaults.setObject(Value(_titleForColorArray->mutableCopy()), kTitlesKey);
    CW_label->deactivate();
}

} // namespace ziv
