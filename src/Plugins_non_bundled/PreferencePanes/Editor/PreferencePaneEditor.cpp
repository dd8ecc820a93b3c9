/*
 * Builds the editor settings and carries their values between stored preferences, member fields
 * and controls. Loading fills the fields, synchronizeToDefaults() copies them into the controls,
 * and the action methods take user changes back into the fields and enable OK. validationProblem()
 * has to be asked before writeValues(), because the handle characters have no member value and are
 * written straight from their text boxes. Switches keep their state in the shared _switches table,
 * addressed by preference key. The default text attributes are edited in a modal sheet, whose
 * edits reach the pane only when it ends with OK.
 */
#include "Plugins_non_bundled/PreferencePanes/Editor/PreferencePaneEditor.h"

#include "Plugins_non_bundled/PreferencePanes/FontAttributesView.h"
#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePanesShared.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"
#include "toolbox/TextAttributes.h"
#include "toolbox/Utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

// The delay slider counts tenths of a second.
constexpr int kDelayTenthsMax = 30;

struct HandleField {
    const char* key;
    const char* title;
};
// The order is a contract: makeTextTab(), synchronizeToDefaults(), validationProblem() and
// writeValues() each list the text fields as sibling, attribute, expand, collapse and match them
// to this table by index. Reordering one list alone would store a character under another case's
// key. A title has to read on from "For", as in "For an expanded parent:", and is used in the
// refusal message too.
const HandleField kHandleFields[4] = {
    {"global.paste.handle_char.sibling", "an item without children"},
    {"global.paste.handle_char.attribute", "an item under an attribute parent"},
    {"global.paste.handle_char.expand", "an expanded parent"},
    {"global.paste.handle_char.collapse", "a collapsed parent"},
};

// The change callback receives an entry's key as its name, so "global.isRulerShown" has to be
// spelt the same here and in the comparison in makeEditingTab().
const std::vector<SwitchEntry>& editingSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.countCharactersInStringIgnoringSpaces", "SWT_count_char_ignoring_spaces",
            "Count characters without spaces"},
        {"global.showItemFrame", "SWT_showItemFrame", "Frame the selected items"},
        {"global.isRulerShown", "SWT_showRuler", "Show the ruler in new documents"},
    };
    return entries;
}

const std::vector<SwitchEntry>& textSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.showControlCharacters", "SWT_show_control_characters", "Show control characters"},
        {"global.allowHyphenation", "SWT_hyphenation", "Hyphenation"},
        {"global.inheritTextAttributesOfPreviousSibling", "SWT_inheritTextAttributes",
            "New items take the text attributes of the item above"},
    };
    return entries;
}

// The order decides the place in the grid of makeEditingTab(): the first five go down the left
// column, the other four down the right. The spelling "grammer" is part of the preference key;
// changing it would cut the switch off from values saved under that key.
const std::vector<SwitchEntry>& checkingSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.enable_spell_checking", "SWT_spellCheck", "Check spelling"},
        {"global.enable_grammer_checking", "SWT_grammerCheck", "Check grammar"},
        {"global.enable_auto_spell_checking", "SWT_autoSpellCheck", "Correct spelling automatically"},
        {"global.enable_data_detectors", "SWT_dataDetection", "Data detectors"},
        {"global.enable_smart_copy", "SWT_smartCopy", "Smart copy and paste"},
        {"global.enable_smart_quotes", "SWT_smartQuotes", "Smart quotes"},
        {"global.enable_smart_dashes", "SWT_smartDashes", "Smart dashes"},
        {"global.enable_smart_links", "SWT_smartLinks", "Smart links"},
        {"global.enable_text_replacement", "SWT_textReplacement", "Text replacement"},
    };
    return entries;
}

const std::vector<SwitchEntry>& itemSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.isItemsCombinedByDeleteKey", "SWT_deleteCombineMode", "The delete key joins items"},
        {"global.contextDependentAddNewItem", "SWT_contextDependentAddNewItem",
            "Add new items where the context asks"},
        {"global.warnBeforeDeleteItem", "SWT_warn_before_delete", "Ask before deleting items"},
        {"global.onlyWarnWhenItemHasDescendants", "SWT_only_warn_item_has_descendants",
            "Only for items with descendants"},
        {"global.showSelectionInfo", "SWT_show_selection_info", "Show selection information"},
        {"global.highlightWholeAreaOfSelectedItem", "SWT_highlight_whole_item",
            "Highlight the whole selected item"},
        {"global.doubleClickToExpandParent", "SWT_double_click_to_expand", "Double-click expands a parent"},
        {"global.collapse_descendants_with_parent", "SWT_collapse_all",
            "Collapsing a parent collapses its descendants"},
    };
    return entries;
}

const std::vector<SwitchEntry>& pasteSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.skipEmptyItemWhenPasteAsOutline", "SWT_skipEmptyItemWhenPastingAsOutline",
            "Skip empty lines"},
    };
    return entries;
}

// A delay typed in seconds; nothing when it is no number from 0 to 3.
std::optional<double> delayFromText(const QString& text)
{
    bool ok = false;
    // The C locale reads a dot as the decimal sign whatever the user's locale is, which matches
    // the text QString::number() puts into the field.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The limit is 30 / 10.0 = 3.0, so "3" passes and "3.1" does not; an empty text fails through
    // ok.
    if (!ok || value < 0 || value > kDelayTenthsMax / 10.0)
        return std::nullopt;
    return value;
}

} // namespace

PreferencePane::MenuRecord PreferencePaneEditor::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneEditorLocalizable"), QStringLiteral("Editor"),
        QStringLiteral("2"), className());
}

// ---------------------------------------------------------------------------------------------
// The view

QWidget* PreferencePaneEditor::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VIEW_general"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 12, 16, 8);
    auto* tabs = new QTabWidget(view);
    tabs->setObjectName(QStringLiteral("TAB_editor"));
    tabs->addTab(makeEditingTab(), QObject::tr("Editing"));
    tabs->addTab(makeTextTab(), QObject::tr("Text"));
    tabs->addTab(makeItemsTab(), QObject::tr("Items"));
    layout->addWidget(tabs);

    // A child of the view, so Qt deletes the sheet together with it. Window modality blocks the
    // window the sheet belongs to, not the whole application.
    WIN_font_configurator = new QDialog(view);
    WIN_font_configurator->setObjectName(QStringLiteral("WIN_font_configurator"));
    WIN_font_configurator->setWindowTitle(QObject::tr("Default Text Attributes"));
    WIN_font_configurator->setWindowModality(Qt::WindowModal);
    auto* sheet = new QVBoxLayout(WIN_font_configurator);
    VIEW_font_configurator = new FontAttributesView(WIN_font_configurator);
    sheet->addWidget(VIEW_font_configurator);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QObject::tr("Cancel"), WIN_font_configurator);
    cancel->setObjectName(QStringLiteral("BTN_font_configurator_cancel"));
    BTN_font_configurator_ok = new QPushButton(QObject::tr("OK"), WIN_font_configurator);
    BTN_font_configurator_ok->setObjectName(QStringLiteral("BTN_font_configurator_ok"));
    buttons->addWidget(cancel);
    buttons->addWidget(BTN_font_configurator_ok);
    sheet->addLayout(buttons);
    // The button is also the context object, so the connection ends with it. The lambda holds a
    // bare pointer to the pane, which therefore has to outlive the view.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { closeDefaultTextAttribute(0); });
    QObject::connect(BTN_font_configurator_ok, &QPushButton::clicked, BTN_font_configurator_ok,
        [this] { closeDefaultTextAttribute(1); });
    // Escape and the window's close button reject the dialog without pressing either button, so
    // they are handled as Cancel here. The buttons hide the sheet instead of rejecting it, so this
    // handler does not run for them as well.
    QObject::connect(WIN_font_configurator, &QDialog::rejected, WIN_font_configurator,
        [this] { defaultTextAttributeSheetDidEnd(0); });
    return view;
}

QWidget* PreferencePaneEditor::makeEditingTab()
{
    auto* tab = new QWidget;
    auto* form = new QFormLayout(tab);
    // Tag 0 stands for no limit. Showing and reading go by tag, not by position, so the entries
    // may be reordered.
    PUB_undoLevel = makePopUp("PUB_undoLevel",
        {{"10", 10}, {"20", 20}, {"50", 50}, {"100", 100}, {"200", 200}, {"Unlimited", 0}}, tab);
    // Unlike currentIndexChanged, activated fires only for a choice by the user, so setting the
    // pop-up from code does not enable OK.
    QObject::connect(PUB_undoLevel, &QComboBox::activated, PUB_undoLevel, [this] { changeUndoLevel(); });
    form->addRow(QObject::tr("Undo levels:"), PUB_undoLevel);

    auto* delay = new QHBoxLayout;
    SLDR_GuiDelayTime = new QSlider(Qt::Horizontal, tab);
    SLDR_GuiDelayTime->setObjectName(QStringLiteral("SLDR_GuiDelayTime"));
    SLDR_GuiDelayTime->setRange(0, kDelayTenthsMax);
    TEXT_GuiDelayTime = makeTextField("TEXT_GuiDelayTime", tab);
    TEXT_GuiDelayTime->setMaximumWidth(56);
    delay->addWidget(SLDR_GuiDelayTime, 1);
    delay->addWidget(TEXT_GuiDelayTime);
    delay->addWidget(new QLabel(QObject::tr("seconds"), tab));
    form->addRow(QObject::tr("Update bars and palettes after:"), delay);
    // valueChanged also fires when code moves the slider, which is why both places that call
    // setValue() block its signals first.
    QObject::connect(SLDR_GuiDelayTime, &QSlider::valueChanged, SLDR_GuiDelayTime,
        [this] { changeGuiDelayTime(SLDR_GuiDelayTime); });
    // textEdited leaves out changes made by setText(), so the text written while the slider is
    // dragged does not come back as typing.
    QObject::connect(TEXT_GuiDelayTime, &QLineEdit::textEdited, TEXT_GuiDelayTime,
        [this] { changeGuiDelayTime(TEXT_GuiDelayTime); });

    auto* switches = new QVBoxLayout;
    _switches.make(editingSwitches(), switches, tab, [this](const QString& name) {
        if (name == QLatin1String("global.isRulerShown"))
            changeMesurementUnits();
        else
            changeEditMode(_switches.control(name));
    });
    form->addRow(switches);
    // Here tags equal positions and the handlers use the position, so a new unit belongs at the
    // end, and the bound of 4 in synchronizeToDefaults() has to grow with it.
    PUB_measureUnits = makePopUp(
        "PUB_measureUnits", {{"Inches", 0}, {"Centimetres", 1}, {"Points", 2}, {"Picas", 3}}, tab);
    QObject::connect(
        PUB_measureUnits, &QComboBox::activated, PUB_measureUnits, [this] { changeMesurementUnits(); });
    form->addRow(QObject::tr("Measurement units:"), PUB_measureUnits);

    auto* checking = new QGroupBox(QObject::tr("New documents"), tab);
    auto* grid = new QGridLayout(checking);
    // A temporary column without a parent: the switches are made into it in table order, and the
    // loop then moves them into the grid. It has to be deleted by hand afterwards.
    auto* all = new QVBoxLayout;
    _switches.make(checkingSwitches(), all, checking, [this](const QString&) { enableOkButton(); });
    int row = 0;
    while (QLayoutItem* item = all->takeAt(0)) {
        // Five rows to a column: entry 4 lands at row 4, column 0, entry 5 at row 0, column 1, and
        // the last, entry 8, at row 3, column 1.
        grid->addWidget(item->widget(), row % 5, row / 5);
        ++row;
        // takeAt() hands over the layout item; deleting it frees the wrapper and leaves the check
        // box alive.
        delete item;
    }
    delete all;
    form->addRow(checking);
    return tab;
}

QWidget* PreferencePaneEditor::makeTextTab()
{
    auto* tab = new QWidget;
    auto* form = new QFormLayout(tab);
    auto* font = new QHBoxLayout;
    TEXT_default_font = makeTextField("TEXT_default_font", tab);
    // The text is a summary from describeFont() that is not parsed back, so typing into it would
    // have no effect; changes go through the sheet.
    TEXT_default_font->setReadOnly(true);
    BTN_default_font = new QPushButton(QObject::tr("Set\u2026"), tab);
    BTN_default_font->setObjectName(QStringLiteral("BTN_default_font"));
    QObject::connect(
        BTN_default_font, &QPushButton::clicked, BTN_default_font, [this] { setDefaultTextAttribute(); });
    font->addWidget(TEXT_default_font, 1);
    font->addWidget(BTN_default_font);
    form->addRow(QObject::tr("Default text:"), font);
    PUB_line_breaking_mode
        = makePopUp("PUB_line_breaking_mode", {{"Wrap at words", 0}, {"Wrap at characters", 1}}, tab);
    QObject::connect(PUB_line_breaking_mode, &QComboBox::activated, PUB_line_breaking_mode,
        [this] { changeEditMode(PUB_line_breaking_mode); });
    form->addRow(QObject::tr("Line breaking:"), PUB_line_breaking_mode);

    auto* switches = new QVBoxLayout;
    _switches.make(textSwitches(), switches, tab,
        [this](const QString& name) { changeEditMode(_switches.control(name)); });
    form->addRow(switches);
    CW_control_characters = new ColorWell(QStringLiteral("CW_control_characters"), tab);
    CW_control_characters->setAction([this] { changeEditMode(CW_control_characters); });
    form->addRow(QObject::tr("Control characters:"), CW_control_characters);
    CW_find_hilightColor = new ColorWell(QStringLiteral("CW_find_hilightColor"), tab);
    CW_find_hilightColor->setAction([this] { changeEditMode(CW_find_hilightColor); });
    form->addRow(QObject::tr("Found text:"), CW_find_hilightColor);

    auto* paste = new QHBoxLayout;
    PUB_pasteAsOutlineMode = makePopUp("PUB_pasteAsOutlineMode",
        {{"Tabs", 0}, {"Paragraph indents", 1}, {"Spaces", 2}, {"No-break spaces", 3}}, tab);
    QObject::connect(PUB_pasteAsOutlineMode, &QComboBox::activated, PUB_pasteAsOutlineMode,
        [this] { changeItemEditorMode(PUB_pasteAsOutlineMode); });
    paste->addWidget(PUB_pasteAsOutlineMode);
    _switches.make(pasteSwitches(), paste, tab,
        [this](const QString& name) { changeItemEditorMode(_switches.control(name)); });
    paste->addStretch(1);
    form->addRow(QObject::tr("Paste as outline indents by:"), paste);

    auto* handles = new QGroupBox(QObject::tr("Handle characters of labelled items"), tab);
    auto* handleForm = new QFormLayout(handles);
    QLineEdit** fields[4]
        = {&TEXT_handle_sibling, &TEXT_handle_attribute, &TEXT_handle_expand, &TEXT_handle_collapse};
    const char* names[4]
        = {"TEXT_handle_sibling", "TEXT_handle_attribute", "TEXT_handle_expand", "TEXT_handle_collapse"};
    for (int i = 0; i < 4; ++i) {
        *fields[i] = makeTextField(names[i], handles);
        (*fields[i])->setMaximumWidth(48);
        handleForm->addRow(QObject::tr("For %1:").arg(QObject::tr(kHandleFields[i].title)), *fields[i]);
        // Typing here, and only here among the pane's text fields, enables OK.
        QObject::connect(*fields[i], &QLineEdit::textEdited, *fields[i], [this] { changeCopyPasteMode(); });
    }
    form->addRow(handles);
    return tab;
}

QWidget* PreferencePaneEditor::makeItemsTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    // The two warning switches need a handler that also updates the dependency between them; for
    // the others it is enough to enable OK.
    _switches.make(itemSwitches(), layout, tab, [this](const QString& name) {
        if (name == QLatin1String("global.warnBeforeDeleteItem")
            || name == QLatin1String("global.onlyWarnWhenItemHasDescendants"))
            changeItemDeletingWarningMode();
        else
            changeItemEditorMode(_switches.control(name));
    });
    if (QCheckBox* descendants = _switches.control(key("global.onlyWarnWhenItemHasDescendants")))
        descendants->setContentsMargins(20, 0, 0, 0);
    layout->addStretch(1);
    return tab;
}

void PreferencePaneEditor::didLoadView()
{
    // The attributes passed along are ignored: a change only enables the sheet's OK, and the
    // result is fetched once, when the sheet ends.
    VIEW_font_configurator->setAction([this](const Ref<Dictionary>&) { changeTextAttribute(); });
}

// ---------------------------------------------------------------------------------------------
// Loading, showing, writing

void PreferencePaneEditor::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    _switches.load(source);
    _undoLevel = source.intForKey(key("global.maxUndoLevels"));
    _GuiDelayTime = source.doubleForKey(key("global.GuiDelayTime"));
    _line_breaking_mode = source.intForKey(key("global.lineBreakingMode"));
    _measureUnits = source.intForKey(key("global.measurementUnits"));
    _pasteAsOutlineMode = source.intForKey(key("global.pasteAsOutlineMode"));
    const QString control = source.stringForKey(key("global.controlCharactersColor"));
    // An empty string counts as not set and gets a fallback: a grey of one third white here, pure
    // green for found text below.
    _control_characters_color
        = control.isEmpty() ? Color::colorWithCalibratedWhite(1.0 / 3.0, 1) : colorFromString(control);
    const QString found = source.stringForKey(key("findPanel.highlightColor"));
    _highlight_color_for_found_object
        = found.isEmpty() ? Color::colorWithCalibratedRed(0, 1, 0, 1) : colorFromString(found);
    const Value font = source.objectForKey(key("global.defaultFont"));
    // The value may be archived data, the form writeValues() stores, or the attributes themselves,
    // so both are accepted.
    const Value unarchived = font.type() == Value::Type::Data ? unarchiveObjectWithData(font.toData()) : font;
    _defaultFontDict = MakePlistMutable(unarchived).toDictionary();
    // A value that is no dictionary is replaced by an empty one, so the field is not null after
    // loading and describeFont() yields an empty text.
    if (!_defaultFontDict)
        _defaultFontDict = Dictionary::create();
    // The handle characters live only in the user defaults and their fields: a revert puts the
    // factory characters straight into the defaults.
    if (source.isGroupDictionary())
        for (const HandleField& handle : kHandleFields) {
            // A key missing from the group dictionary leaves the stored character as it was.
            const Value value = source.objectForKey(key(handle.key));
            if (!value.isNil())
                defaults().setObject(value, key(handle.key));
        }
}

void PreferencePaneEditor::synchronizeToDefaults()
{
    {
        // Without the blocker a moved slider would run changeGuiDelayTime(), which would round a
        // loaded 0.25 to 0.3 and enable OK before the user has changed anything.
        const QSignalBlocker quiet(SLDR_GuiDelayTime);
        // Rounding also absorbs the narrowing to float in writeValues(): 0.7 as a float is about
        // 0.69999999, times 10 is just under 7, and a plain cast would give 6.
        SLDR_GuiDelayTime->setValue(int(std::lround(_GuiDelayTime * 10)));
    }
    TEXT_GuiDelayTime->setText(QString::number(_GuiDelayTime, 'f', 1));
    selectItemWithTag(PUB_undoLevel, _undoLevel);
    _switches.synchronize();
    PUB_line_breaking_mode->setCurrentIndex(_line_breaking_mode != 0 ? 1 : 0);
    TEXT_default_font->setText(describeFont(_defaultFontDict));
    CW_control_characters->setColor(_control_characters_color);
    // A unit outside 0 to 3 is shown as the first entry, since setCurrentIndex() with such a value
    // would leave the pop-up blank.
    PUB_measureUnits->setCurrentIndex(_measureUnits >= 0 && _measureUnits < 4 ? _measureUnits : 0);
    CW_find_hilightColor->setColor(_highlight_color_for_found_object);
    selectItemWithTag(PUB_pasteAsOutlineMode, _pasteAsOutlineMode);
    QLineEdit* fields[4]
        = {TEXT_handle_sibling, TEXT_handle_attribute, TEXT_handle_expand, TEXT_handle_collapse};
    // These four have no member value, so the defaults are the source, and text typed but not yet
    // written is replaced.
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(defaults().stringForKey(key(kHandleFields[i].key)));
    // The descendants switch only narrows the warning, so it is disabled while the warning is off.
    // The control is used without a null test, so makeItemsTab() must have run.
    _switches.control(key("global.onlyWarnWhenItemHasDescendants"))
        ->setEnabled(_switches.field(key("global.warnBeforeDeleteItem")));
}

// Returns the first problem found as a sentence for the user, or an empty string when there is
// none; the delay is tested before the handle characters. The other controls offer fixed choices
// and are not tested.
QString PreferencePaneEditor::validationProblem() const
{
    // Without a view there are no text fields to read, and nothing can have been typed.
    if (!VIEW_general)
        return {};
    if (!delayFromText(TEXT_GuiDelayTime->text()))
        return QObject::tr(
            "The update delay must be a number of seconds from 0 to %1; \u201c%2\u201d is not.")
            .arg(kDelayTenthsMax / 10.0, 0, 'f', 1)
            .arg(TEXT_GuiDelayTime->text());
    const QLineEdit* fields[4]
        = {TEXT_handle_sibling, TEXT_handle_attribute, TEXT_handle_expand, TEXT_handle_collapse};
    for (int i = 0; i < 4; ++i) {
        // "-" has size 1 and passes; a character beyond U+FFFF has size 2 with a high surrogate in
        // front and passes too; "ab" and an empty text are refused.
        const QString text = fields[i]->text();
        // One character, which may take two UTF-16 units.
        const bool single = text.size() == 1 || (text.size() == 2 && text[0].isHighSurrogate());
        if (!single)
            return QObject::tr(
                "The handle character for %1 must be exactly one character; \u201c%2\u201d is not.")
                .arg(QObject::tr(kHandleFields[i].title), text);
    }
    return {};
}

// Stores the member values, not the controls, apart from the handle characters. A delay text that
// was refused is not noticed here: the last good _GuiDelayTime would be written instead.
void PreferencePaneEditor::writeValues(UserDefaults& defaults)
{
    _switches.write(defaults);
    defaults.setInteger(_undoLevel, key("global.maxUndoLevels"));
    defaults.setFloat(float(_GuiDelayTime), key("global.GuiDelayTime"));
    defaults.setInteger(_line_breaking_mode, key("global.lineBreakingMode"));
    defaults.setInteger(_measureUnits, key("global.measurementUnits"));
    defaults.setInteger(_pasteAsOutlineMode, key("global.pasteAsOutlineMode"));
    defaults.setObject(stringFromColor(_control_characters_color), key("global.controlCharactersColor"));
    defaults.setObject(stringFromColor(_highlight_color_for_found_object), key("findPanel.highlightColor"));
    // The dictionary holds font and colour objects, so it is archived into data; loading
    // recognises that type and reverses the step.
    defaults.setObject(
        Value::data(archivedDataWithRootObject(Value(_defaultFontDict))), key("global.defaultFont"));
    const QLineEdit* fields[4]
        = {TEXT_handle_sibling, TEXT_handle_attribute, TEXT_handle_expand, TEXT_handle_collapse};
    for (int i = 0; i < 4; ++i)
        defaults.setObject(fields[i]->text(), key(kHandleFields[i].key));
}

// ---------------------------------------------------------------------------------------------
// Actions

void PreferencePaneEditor::changeUndoLevel()
{
    _undoLevel = selectedTag(PUB_undoLevel);
    enableOkButton();
}

// Keeps slider and text in step, whichever was used. The text can be finer than the slider: typing
// 0.25 stores 0.25 and moves the slider to lround(2.5) = 3, while dragging to 3 stores 0.3 and
// rewrites the text.
void PreferencePaneEditor::changeGuiDelayTime(QObject* sender)
{
    if (sender == TEXT_GuiDelayTime) {
        // A text that is no delay stays in the field and is refused at OK.
        if (const auto seconds = delayFromText(TEXT_GuiDelayTime->text())) {
            _GuiDelayTime = *seconds;
            // Otherwise the slider would report back, replace the typed 0.25 by 0.3 and overwrite
            // the text while the user is still typing.
            const QSignalBlocker quiet(SLDR_GuiDelayTime);
            SLDR_GuiDelayTime->setValue(int(std::lround(*seconds * 10)));
        }
    } else {
        _GuiDelayTime = SLDR_GuiDelayTime->value() / 10.0;
        TEXT_GuiDelayTime->setText(QString::number(_GuiDelayTime, 'f', 1));
    }
    enableOkButton();
}

// Also serves the ruler switch; the pop-up is then merely read again, as _switches holds the
// ruler's own state.
void PreferencePaneEditor::changeMesurementUnits()
{
    _measureUnits = PUB_measureUnits->currentIndex();
    enableOkButton();
}

// The sender tells which field to refresh. A switch matches no branch, because _switches keeps its
// state. A new control with a member value needs its own branch, or its change would enable OK
// without being stored.
void PreferencePaneEditor::changeEditMode(QObject* sender)
{
    if (sender == PUB_line_breaking_mode)
        _line_breaking_mode = PUB_line_breaking_mode->currentIndex() == 1 ? 1 : 0;
    else if (sender == CW_control_characters)
        _control_characters_color = CW_control_characters->color();
    else if (sender == CW_find_hilightColor)
        _highlight_color_for_found_object = CW_find_hilightColor->color();
    enableOkButton();
}

void PreferencePaneEditor::changeItemEditorMode(QObject* sender)
{
    if (sender == PUB_pasteAsOutlineMode)
        _pasteAsOutlineMode = selectedTag(PUB_pasteAsOutlineMode);
    enableOkButton();
}

// Applies the enabling rule of synchronizeToDefaults() while the user is clicking. It relies on
// _switches having taken the new state before it calls back.
void PreferencePaneEditor::changeItemDeletingWarningMode()
{
    _switches.control(key("global.onlyWarnWhenItemHasDescendants"))
        ->setEnabled(_switches.field(key("global.warnBeforeDeleteItem")));
    enableOkButton();
}

// There is no member value to update: writeValues() takes the characters from the text boxes.
void PreferencePaneEditor::changeCopyPasteMode()
{
    enableOkButton();
}

void PreferencePaneEditor::setDefaultTextAttribute()
{
    // Refilled from the pane's value at each opening, so edits from a cancelled sheet do not
    // reappear.
    VIEW_font_configurator->setTextAttributes(_defaultFontDict);
    // OK starts disabled and becomes available with the first change, through
    // changeTextAttribute().
    BTN_font_configurator_ok->setEnabled(false);
    WIN_font_configurator->open();
}

void PreferencePaneEditor::changeTextAttribute()
{
    BTN_font_configurator_ok->setEnabled(true);
}

// Both buttons end here, with 0 for Cancel and 1 for OK. hide() emits no rejected signal, so the
// end handler runs once per press.
void PreferencePaneEditor::closeDefaultTextAttribute(int returnCode)
{
    WIN_font_configurator->hide();
    defaultTextAttributeSheetDidEnd(returnCode);
}

// Reached from the buttons and directly from the rejected signal. With 0 the pane's attributes
// stay as they were; otherwise the configurator's replace them, but nothing is stored before
// writeValues().
void PreferencePaneEditor::defaultTextAttributeSheetDidEnd(int returnCode)
{
    WIN_font_configurator->hide();
    if (returnCode == 0)
        return;
    _defaultFontDict = VIEW_font_configurator->textAttributes();
    TEXT_default_font->setText(describeFont(_defaultFontDict));
    enableOkButton();
}

} // namespace ziv
