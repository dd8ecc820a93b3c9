/*
 * Builds the preference pane for dropped files and dragged items, and keeps its settings in fields
 * between the defaults and the controls. loadPreferencesWithDictionary fills the fields from a
 * preference source, synchronizeToDefaults shows them in the controls, and writeValues stores them
 * again. User actions go through changeFileLinkFormat or changeItemDraggingMode, which update the
 * fields and enable the OK button without touching the defaults. makeView has to run before
 * synchronizeToDefaults or either change method, because these use the control pointers it sets.
 */
#include "Plugins_non_bundled/PreferencePanes/DragAndDrop/PreferencePaneDragAndDrop.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePanesShared.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/Colors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Each entry ties a defaults key to a control name and a title. The order matters, because
// makeView inserts the colour row at a fixed position among the controls made from this table.
const std::vector<SwitchEntry>& draggingSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.showPointerToMoveItems", "SWT_showPointer", "Show where dragged items will go"},
        {"global.blinkPointerToMoveItems", "SWT_pointerBlinking", "The pointer blinks"},
        {"global.showImagesOfDraggedItems", "SWT_showImagesOfDraggedItems", "Show images of dragged items"},
        {"global.doesDraggingTextMoveItem", "SWT_doesDraggingTextMoveItem",
            "Dragging an item's text moves the item"},
    };
    return entries;
}

} // namespace

PreferencePane::MenuRecord PreferencePaneDragAndDrop::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneDragAndDropLocalizable"), QStringLiteral("Drag & Drop"),
        QStringLiteral("3"), className());
}

QWidget* PreferencePaneDragAndDrop::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VIEW_general"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 12, 24, 8);

    auto* files = new QGroupBox(QObject::tr("Dropped and pasted files"), view);
    auto* form = new QFormLayout(files);
    auto* modes = new QVBoxLayout;
    MTRX_link_file_mode = new QButtonGroup(view);
    MTRX_link_file_mode->setObjectName(QStringLiteral("MTRX_link_file_mode"));
    const char* modeTitles[]
        = {"Make a link to the file", "Copy the file into the document", "Take in the file's contents"};
    for (int row = 0; row < 3; ++row) {
        auto* cell = new QRadioButton(QObject::tr(modeTitles[row]), files);
        cell->setObjectName(QStringLiteral("MTRX_link_file_mode_%1").arg(row));
        MTRX_link_file_mode->addButton(cell, row);
        modes->addWidget(cell);
    }
    form->addRow(QObject::tr("Dropping a file:"), modes);
    // Tags differ from positions here: "Full path" has tag 0 but stands last, at index 6. This
    // pop-up must therefore be read and set by tag, while the next two have tags equal to their
    // indexes and are handled by index.
    PUB_link_file_appearance = makePopUp("PUB_link_file_appearance",
        {{"File name", 1}, {"Icon", 2}, {"Icon and full path", 3}, {"Icon and file name", 4},
            {"Name (folder)", 5}, {"Icon and name (folder)", 6}, {"Full path", 0}},
        files);
    form->addRow(QObject::tr("Links show:"), PUB_link_file_appearance);
    PUB_fileLinkOpenMode
        = makePopUp("PUB_fileLinkOpenMode", {{"Opens the file", 0}, {"Shows it in its folder", 1}}, files);
    form->addRow(QObject::tr("Clicking a link:"), PUB_fileLinkOpenMode);
    PUB_link_file_text = makePopUp("PUB_link_file_text", {{"The file name", 0}, {"The full path", 1}}, files);
    form->addRow(QObject::tr("Link text:"), PUB_link_file_text);
    layout->addWidget(files);
    // idClicked and activated come from user actions only, so setting these controls in
    // synchronizeToDefaults does not call changeFileLinkFormat.
    QObject::connect(MTRX_link_file_mode, &QButtonGroup::idClicked, view, [this] { changeFileLinkFormat(); });
    for (QComboBox* popUp : {PUB_link_file_appearance, PUB_fileLinkOpenMode, PUB_link_file_text})
        QObject::connect(popUp, &QComboBox::activated, popUp, [this] { changeFileLinkFormat(); });

    auto* dragging = new QGroupBox(QObject::tr("Dragging items"), view);
    auto* dragLayout = new QVBoxLayout(dragging);
    _switches.make(draggingSwitches(), dragLayout, dragging,
        [this](const QString& name) { changeItemDraggingMode(_switches.control(name)); });
    auto* colorRow = new QHBoxLayout;
    PUB_bar_color = makePopUp(
        "PUB_bar_color", {{"Selection colour", 0}, {"Label colour", 1}, {"This colour:", 2}}, dragging);
    CW_bar_color = new ColorWell(QStringLiteral("CW_bar_color"), dragging);
    CW_bar_color->setAction([this] { changeItemDraggingMode(CW_bar_color); });
    QObject::connect(PUB_bar_color, &QComboBox::activated, PUB_bar_color,
        [this] { changeItemDraggingMode(PUB_bar_color); });
    colorRow->addWidget(PUB_bar_color);
    colorRow->addWidget(CW_bar_color);
    colorRow->addStretch(1);
    // Index 2 puts the colour row after the first two items already in this layout, which keeps it
    // near the pointer switches at the top of the table.
    dragLayout->insertLayout(2, colorRow);
    layout->addWidget(dragging);
    layout->addStretch(1);
    return view;
}

void PreferencePaneDragAndDrop::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    _switches.load(source);
    _linkFileMode = source.intForKey(key("global.linkFileMode"));
    _fileLinkFormat = source.intForKey(key("global.fileLinkFormat"));
    _fileLinkOpenMode = source.intForKey(key("global.fileLinkHandling"));
    _linkFileText = source.intForKey(key("global.linkFileTextMode"));
    _barColorMode = source.intForKey(key("global.blinkPointerColorMode"));
    const QString color = source.stringForKey(key("global.blinkPointerColor"));
    // Null means that no colour is stored, which is kept distinct from a stored black.
    _barColor = color.isEmpty() ? nullptr : colorFromString(color);
}

void PreferencePaneDragAndDrop::synchronizeToDefaults()
{
    // An id outside 0 to 2 has no button, so button() returns null and the selection is left as it
    // is.
    if (QAbstractButton* cell = MTRX_link_file_mode->button(_linkFileMode))
        cell->setChecked(true);
    selectItemWithTag(PUB_link_file_appearance, _fileLinkFormat);
    PUB_fileLinkOpenMode->setCurrentIndex(_fileLinkOpenMode);
    PUB_link_file_text->setCurrentIndex(_linkFileText);
    _switches.synchronize();
    // Blinking depends on the pointer being shown, so its switch is disabled with it. Only the
    // enabled state changes here, not the blink setting.
    _switches.control(key("global.blinkPointerToMoveItems"))
        ->setEnabled(_switches.field(key("global.showPointerToMoveItems")));
    selectItemWithTag(PUB_bar_color, _barColorMode);
    CW_bar_color->setEnabled(_barColorMode == 2);
    // Black is just what the well displays when no colour is set; _barColor is not assigned here.
    CW_bar_color->setColor(_barColor ? _barColor : Color::blackColor());
}

void PreferencePaneDragAndDrop::writeValues(UserDefaults& defaults)
{
    _switches.write(defaults);
    defaults.setInteger(_linkFileMode, key("global.linkFileMode"));
    defaults.setInteger(_fileLinkFormat, key("global.fileLinkFormat"));
    defaults.setInteger(_fileLinkOpenMode, key("global.fileLinkHandling"));
    defaults.setInteger(_linkFileText, key("global.linkFileTextMode"));
    defaults.setInteger(_barColorMode, key("global.blinkPointerColorMode"));
    // The colour is written whatever the mode, so a custom colour survives a switch to the
    // selection or label colour. With no colour the key is removed, so a missing value stays
    // missing after a save.
    if (_barColor)
        defaults.setObject(stringFromColor(_barColor), key("global.blinkPointerColor"));
    else
        defaults.removeObjectForKey(key("global.blinkPointerColor"));
}

void PreferencePaneDragAndDrop::changeItemDraggingMode(QObject* sender)
{
    // This reads the switch's field, not the check box, so the field must already hold the new
    // state when the callback runs. The other switches match no branch and only enable the OK
    // button.
    if (sender == _switches.control(key("global.showPointerToMoveItems")))
        _switches.control(key("global.blinkPointerToMoveItems"))
            ->setEnabled(_switches.field(key("global.showPointerToMoveItems")));
    else if (sender == PUB_bar_color) {
        _barColorMode = selectedTag(PUB_bar_color);
        // Tag 2 is "This colour:", the one choice that uses the well.
        CW_bar_color->setEnabled(_barColorMode == 2);
    } else if (sender == CW_bar_color)
        _barColor = CW_bar_color->color();
    enableOkButton();
}

void PreferencePaneDragAndDrop::changeFileLinkFormat()
{
    // checkedId() gives -1 when no radio button is checked, and max turns that into 0, the link
    // mode. All four fields are reread on any change, so if a stored mode of 7 left no button
    // checked, changing just a pop-up would also set the mode to 0.
    _linkFileMode = std::max(0, MTRX_link_file_mode->checkedId());
    _fileLinkFormat = selectedTag(PUB_link_file_appearance);
    _fileLinkOpenMode = PUB_fileLinkOpenMode->currentIndex();
    _linkFileText = PUB_link_file_text->currentIndex();
    enableOkButton();
}

} // namespace ziv
