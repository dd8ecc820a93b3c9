/*
 * Edits colour labels kept as one dictionary per label, holding its name and colour.
 * _selectedLabelDict is the very dictionary inside _labelArray, so setLabelTitle and setLabelColor
 * change the array through it and then rebuild the list. The target of an edit is therefore this
 * dictionary and not the list's current row: after synchronizeToDefaults the first label is edited
 * with no row current. writeValues turns the colours back into text for the defaults.
 */
#include "Plugins_non_bundled/PreferencePanes/ColorLabels/PreferencePaneColorLabels.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/Colors.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

namespace ziv {

namespace {

const QString kLabelKey = QStringLiteral("global.label");
const QString kLabel = QStringLiteral("label");
const QString kColor = QStringLiteral("color");

// The browser's picture of a label: a dot of its colour.
QIcon labelImage(const Ref<Color>& color)
{
    QPixmap image(15, 10);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color ? color->toQColor() : QColor(Qt::black));
    // (15 - 10) / 2 = 2.5 centres the dot across the image.
    painter.drawEllipse(QRectF(2.5, 0, 10, 10));
    painter.end();
    return QIcon(image);
}

} // namespace

PreferencePane::MenuRecord PreferencePaneColorLabels::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneColorLabelsLocalizable"), QStringLiteral("Color Label"),
        QStringLiteral("4"), className());
}

QWidget* PreferencePaneColorLabels::makeView()
{
    const NamedColorsView made = makeNamedColorsView(
        "VIEW_label", QSize(15, 10), [this] { selectLabel(); },
        [this] {
            // With no label chosen there is nothing to rename, and a name equal to the stored one
            // is not treated as an edit.
            if (_selectedLabelDict && TEXT_label->text() != _selectedLabelDict->stringForKey(kLabel))
                setLabelTitle();
        },
        [this] { setLabelColor(); });
    BRWS_label = made.list;
    TEXT_label = made.name;
    CW_label = made.well;
    return made.view;
}

void PreferencePaneColorLabels::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    _labelArray = Array::create();
    // Entries that are not dictionaries are skipped. The rest are rebuilt with colour objects in
    // place of text, so edits change these new dictionaries and leave the stored ones alone.
    if (const Ref<Array> stored = source.objectForKey(kLabelKey).toArray())
        for (const Value& entry : *stored)
            if (const Ref<Dictionary> label = entry.toDictionary())
                _labelArray->addObject(Dictionary::create({{kLabel, label->stringForKey(kLabel)},
                    {kColor, colorFromString(label->stringForKey(kColor))}}));
    // The old selection belongs to the array just replaced; an edit through it would be lost.
    _selectedLabelDict = nullptr;
}

void PreferencePaneColorLabels::reloadColumn()
{
    const int current = BRWS_label->currentRow();
    const QSignalBlocker quiet(BRWS_label);
    BRWS_label->clear();
    for (const Value& entry : *_labelArray) {
        const Ref<Dictionary> label = entry.toDictionary();
        auto* cell = new QListWidgetItem(
            labelImage(label->objectForKey(kColor).as<Color>()), label->stringForKey(kLabel));
        BRWS_label->addItem(cell);
    }
    // NoUpdate moves the current row without touching the selection, which the next step sets. The
    // row still exists, since edits keep the number of labels and synchronizeToDefaults resets the
    // row to -1 before it rebuilds the list.
    BRWS_label->setCurrentRow(current, QItemSelectionModel::NoUpdate);
    if (current >= 0)
        BRWS_label->item(current)->setSelected(true);
}

void PreferencePaneColorLabels::synchronizeToDefaults()
{
    // Blocking covers the reset to -1 as well, which would otherwise be announced as a change of
    // row. The blocker inside reloadColumn restores the state it found, so signals stay blocked
    // until this method returns.
    const QSignalBlocker quiet(BRWS_label);
    BRWS_label->setCurrentRow(-1);
    reloadColumn();
    if (!_labelArray->count())
        return;
    // The first label is the one edited, though no row shows as selected.
    _selectedLabelDict = _labelArray->objectAtIndex(0).toDictionary();
    TEXT_label->setText(_selectedLabelDict->stringForKey(kLabel));
    CW_label->setColor(_selectedLabelDict->objectForKey(kColor).as<Color>());
}

void PreferencePaneColorLabels::selectLabel()
{
    const int row = BRWS_label->currentRow();
    if (row < 0 || row >= _labelArray->count())
        return;
    _selectedLabelDict = _labelArray->objectAtIndex(row).toDictionary();
    TEXT_label->setText(_selectedLabelDict->stringForKey(kLabel));
    CW_label->setColor(_selectedLabelDict->objectForKey(kColor).as<Color>());
}

void PreferencePaneColorLabels::setLabelTitle()
{
    if (!_selectedLabelDict)
        return;
    _selectedLabelDict->setObject(TEXT_label->text(), kLabel);
    reloadColumn();
    enableOkButton();
}

void PreferencePaneColorLabels::setLabelColor()
{
    // Changes from the well are ignored before a label is chosen and while the panel shows
    // something other than VIEW_general.
    if (!_selectedLabelDict || !_thePreference || _thePreference->selectedPanel() != VIEW_general)
        return;
    _selectedLabelDict->setObject(CW_label->color(), kColor);
    reloadColumn();
    enableOkButton();
}

void PreferencePaneColorLabels::writeValues(UserDefaults& defaults)
{
    // Built anew, so _labelArray keeps its colour objects and can go on being edited after saving.
    Ref<Array> stored = Array::create();
    for (const Value& entry : *_labelArray) {
        const Ref<Dictionary> label = entry.toDictionary();
        stored->addObject(
            Dictionary::create({{kColor, stringFromColor(label->objectForKey(kColor).as<Color>())},
                {kLabel, label->stringForKey(kLabel)}}));
    }
    defaults.setObject(Value(stored), kLabelKey);
}

} // namespace ziv
