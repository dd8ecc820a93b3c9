/*
 * Edits the defaults that concern documents: what new windows show, outline columns, colours, the
 * default document and style sheet, saving, backups and compaction. Values travel in a circle:
 * loadPreferencesWithDictionary fills the fields, synchronizeToDefaults shows them in the
 * controls, the change... actions copy edits back and enable the OK button, and writeValues stores
 * the fields. Plain on/off settings live in _switches under their defaults key; settings with
 * rules of their own have separate members. The view must be built before synchronizeToDefaults or
 * an action runs, since these use the controls directly.
 */
#include "Plugins_non_bundled/PreferencePanes/Document/PreferencePaneDocument.h"

#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePanesShared.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"
#include "app/ApplicationDefaults.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace ziv {

namespace {

// The factory pair of row colours, in the text form that colorFromString reads. The stored pair is
// read by the same function.
const char* const kWhiteText = "[1.0000] [1.0000] [1.0000] [1.0000]";
const char* const kBlueText = "[0.784314] [0.854902] [1.0000] [1.0000]";

// Each limit serves both the slider's range and the check of the number typed beside it, so the
// two cannot drift apart. The lower limit is 1 in all three cases.
constexpr int kAutoSaveIntervalMax = 60;
constexpr int kBackupLevelMax = 20;
constexpr int kCompactIntervalMax = 50;

// Each entry holds the defaults key, the control's object name and its title. Both keys are also
// spelled out in synchronizeToDefaults and changeNoteStatus, which disable these switches while
// comments are shown inline; a renamed key must change there too.
const std::vector<SwitchEntry>& commentSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.closeNote", "SWT_closeNote", "Comment pane closed in new windows"},
        {"global.noteVertical", "SWT_noteVertical", "Comment pane beside the outline"},
    };
    return entries;
}

const std::vector<SwitchEntry>& barSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.isStatusbarShown", "SWT_showStatusbar", "Status bar"},
        {"global.isLinkToolbarShown", "SWT_showAdditionalToolbar", "Link bar"},
        {"global.hoistAfterJumpWhenClickingLinkToolbar", "SWT_hoistAfterJumpToolbar",
            "Hoist after a jump from the link bar"},
        {"global.isLinkSidebarShown", "SWT_showLinkSidebar", "Link side pane"},
        {"global.hoistAfterJumpWhenClickingLinkSidebar", "SWT_hoistAfterJump",
            "Hoist after a jump from the side pane"},
        {"global.isMapSidebarShown", "SWT_showMapSidebar", "Map"},
        {"global.isTopPaneShown", "SWT_showTopPane", "Top pane"},
        {"global.isConnectionLineShown", "SWT_showConnectionLine", "Connection lines"},
        {"global.isFormatToolbarShown", "SWT_showFormatToolbar", "Format bar"},
        {"global.isConnectionToolbarShown", "SWT_showConnectionToolbar", "Connection bar"},
        {"global.isViewToolbarShown", "SWT_showViewToolbar", "View bar"},
        {"global.isOrganizeToolbarShown", "SWT_showOrganizeToolbar", "Organize bar"},
        {"global.isItemToolbarShown", "SWT_showItemToolbar", "Item bar"},
    };
    return entries;
}

// The outline tab lays these out two to a row in this order, and puts the hover pop-up in the
// third row. A fifth entry would land in that row as well.
const std::vector<SwitchEntry>& indicatorSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.isStatusIndicatorsShown", "SWT_showStatusIndicator", "Show status indicators"},
        {"global.useColorsForStatusIndicator", "SWT_useColorsStatusIndicator",
            "Use colours for status indicators"},
        {"global.showHandlesAndStatusIndicatorsWhileMouseInOn", "SWT_showUnderMouse",
            "Handles and indicators under the pointer"},
        {"global.hoverClickableStatusIndicatorsWhileMouseInOn", "SWT_hoverStatusIndicator",
            "Highlight clickable indicators"},
    };
    return entries;
}

// The order is the order on screen. makeOutlineTab inserts the line and paragraph number switches
// at positions 2 and 3, that is, after the first two entries, so a new entry at the top would
// shift them.
const std::vector<SwitchEntry>& columnSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.isRootItemShown", "SWT_showRootItem", "Show the root item"},
        {"global.isHiddenItemsShownOnColumn", "SWT_showHiddenItems", "Show hidden items"},
        {"global.isCharCountShownOnColumn", "SWT_showCharCount", "Character count"},
        {"global.isWordCountShownOnColumn", "SWT_showWordCount", "Word count"},
        {"global.isCreatedDateShownOnColumn", "SWT_showCreatedDate", "Date created"},
        {"global.isModifiedDateShownOnColumn", "SWT_showModifiedDate", "Date modified"},
        {"global.isItemNumberShownOnColumn", "SWT_showItemNumber", "Item number"},
        {"global.isIndentLevelShownOnColumn", "SWT_showLevel", "Level"},
        {"global.isCheckboxShownOnColumn", "SWT_showCheckbox", "Checkbox"},
        {"global.isTagShownOnColumn", "SWT_showTag", "Tag"},
        {"global.isValueShownOnColumn", "SWT_showValue", "Value"},
        {"global.isHorizontalGridOnColumnShown", "SWT_isHorizontalGridOnColumnShown", "Horizontal grid"},
        {"global.isVerticalGridOnColumnShown", "SWT_isVerticalGridOnColumnShown", "Vertical grid"},
    };
    return entries;
}

// The keys for compression and encryption are compared by name in makeSavingTab, which sends them
// to changeFileFormat.
const std::vector<SwitchEntry>& fileSwitches()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.useRootTextAsFilename", "SWT_useRootTextAsFilename",
            "Propose the root item's text as file name"},
        {"global.isFileCompressed", "SWT_compressedFile", "Compress new documents"},
        {"global.isFileEncrypted", "SWT_encryptedFile", "Encrypt new documents"},
        {"global.previewImage", "SWT_previewImage", "Save a preview"},
        {"global.previewImageFirstPageOnly", "SWT_previewImageOnlyFirstPage",
            "Preview of the first page only"},
        {"global.dont_create_differentials", "SWT_dontCreateDifferentials",
            "Always save the whole item file"},
    };
    return entries;
}

// A list of one entry, so that this switch is loaded, shown and written by _switches like the
// others.
const std::vector<SwitchEntry>& stripedSwitch()
{
    static const std::vector<SwitchEntry> entries = {
        {"global.use_striped_bg_color", "SWT_useStripedColor", "Alternating row colours"},
    };
    return entries;
}

// Makes a new array at each call. The pane replaces colours inside its array, and a shared one
// would carry those edits into the factory pair.
Ref<Array> defaultStripedColors()
{
    return Array::create(
        {colorFromString(QString::fromLatin1(kWhiteText)), colorFromString(QString::fromLatin1(kBlueText))});
}

QString autoSaveFolderInLibrary()
{
    // libraryDir() is joined to the home folder here, so it has to be a path relative to it. The
    // pane uses the result for display only; for this choice writeValues stores the location's
    // number and no path.
    return QDir::homePath() + QLatin1Char('/') + libraryDir() + QStringLiteral("/Auto Save");
}

// A whole number within the range, from a text field; nothing when the text is not one.
std::optional<int> wholeNumber(const QLineEdit* field, int low, int high)
{
    // toInt reports failure for an empty text, for "5.5" and for a number too large for an int, so
    // these are refused like a value out of range. Blanks around the number are allowed: " 12 "
    // gives 12.
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

QSlider* makeSlider(const char* name, int low, int high, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(key(name));
    // A slider clamps whatever it is given to this range, so setValue(0) on a slider that starts
    // at 1 shows 1.
    slider->setRange(low, high);
    slider->setMinimumWidth(160);
    return slider;
}

QLineEdit* makeNumberField(const char* name, QWidget* parent)
{
    // The field has no validator and accepts any text; wholeNumber decides later whether the text
    // counts.
    QLineEdit* field = makeTextField(name, parent);
    field->setMaximumWidth(48);
    return field;
}

} // namespace

PreferencePaneDocument::PreferencePaneDocument()
    : _stylehseetSets(Array::create())
    , _stripedBGColorsArray(Array::create())
{
    // A change in the style sheet list rebuilds the pop-up while the pane exists. The notification
    // may come before the view is built, in which case constructStylehseetPopup returns at its
    // first test.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { constructStylehseetPopup(); },
        ZiVStyleSheetListChangeNotification, Value());
    _observing = true;
}

PreferencePaneDocument::~PreferencePaneDocument()
{
    // The observer's callback holds a bare pointer to this pane, so it must be gone before the
    // pane is.
    if (_observing)
        NotificationCenter::defaultCenter().removeObserver(this);
}

PreferencePane::MenuRecord PreferencePaneDocument::nameAndOrderForMenu() const
{
    return makeRecord(QStringLiteral("PreferencePaneDocumentsLocalizable"), QStringLiteral("Document"),
        QStringLiteral("1"), className());
}

QWidget* PreferencePaneDocument::initWithPanel(PreferencesPanel* panel)
{
    // The base class runs first and hands back the view; the two pop-ups are refilled only after
    // that.
    QWidget* view = PreferencePane::initWithPanel(panel);
    // The library may have changed since the pane was last shown.
    constructStylehseetPopup();
    // The library's documents enter the pop-up only here, so a document added while the pane is
    // showing appears the next time the pane is opened.
    constructDefaultDocumentPopup();
    return view;
}

// ---------------------------------------------------------------------------------------------
// The view

QWidget* PreferencePaneDocument::makeView()
{
    // The four tab makers also set the control members that the rest of the class uses. They
    // connect actions but show no values; that is left to synchronizeToDefaults.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VIEW_general"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 12, 16, 8);
    auto* tabs = new QTabWidget(view);
    tabs->setObjectName(QStringLiteral("TAB_document"));
    tabs->addTab(makeWindowTab(), QObject::tr("Window"));
    tabs->addTab(makeOutlineTab(), QObject::tr("Outline"));
    tabs->addTab(makeColorsTab(), QObject::tr("Colours and Files"));
    tabs->addTab(makeSavingTab(), QObject::tr("Saving"));
    layout->addWidget(tabs);
    return view;
}

QWidget* PreferencePaneDocument::makeWindowTab()
{
    auto* tab = new QWidget;
    auto* columns = new QHBoxLayout(tab);
    auto* comments = new QGroupBox(QObject::tr("Comments"), tab);
    auto* commentLayout = new QVBoxLayout(comments);
    // Kept apart from _switches because its default is stored as an integer, 1 or 0, and because
    // it governs the two switches below it.
    SWT_showCommentInline
        = makeSwitch("SWT_showCommentInline", QObject::tr("Show comments under their items"), comments);
    commentLayout->addWidget(SWT_showCommentInline);
    // clicked comes from the user and not from setChecked, so showing loaded values does not count
    // as an edit. The box is also the connection's context object, which ends the connection when
    // the box is destroyed.
    QObject::connect(
        SWT_showCommentInline, &QCheckBox::clicked, SWT_showCommentInline, [this] { changeNoteStatus(); });
    _switches.make(
        commentSwitches(), commentLayout, comments, [this](const QString&) { changeNoteStatus(); });
    commentLayout->addStretch(1);
    columns->addWidget(comments);

    auto* bars = new QGroupBox(QObject::tr("New windows show"), tab);
    auto* barLayout = new QVBoxLayout(bars);
    _switches.make(barSwitches(), barLayout, bars, [this](const QString&) { enableOkButton(); });
    columns->addWidget(bars);
    return tab;
}

QWidget* PreferencePaneDocument::makeOutlineTab()
{
    auto* tab = new QWidget;
    // Stacked, each group the tab's full width, so that no title is cut.
    auto* columns = new QVBoxLayout(tab);
    auto* indicators = new QGroupBox(QObject::tr("Status indicators and handles"), tab);
    auto* indicatorLayout = new QGridLayout(indicators);
    // The switches are first made in a temporary vertical layout and then moved to the grid, since
    // _switches.make adds them one after another.
    auto* made = new QVBoxLayout;
    _switches.make(indicatorSwitches(), made, indicators,
        [this](const QString& key) { changeStatusIndicatorMode(_switches.control(key)); });
    // takeAt passes ownership of the layout item but not of its widget, so the item is deleted and
    // the check box lives on. Item 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1.
    for (int i = 0; QLayoutItem* item = made->takeAt(0); ++i) {
        indicatorLayout->addWidget(item->widget(), i / 2, i % 2);
        delete item;
    }
    delete made;
    auto* hover = new QHBoxLayout;
    hover->addWidget(new QLabel(QObject::tr("Handles on hover:"), indicators));
    // The numbers are the tags that are stored under global.hoveringHandleMode; changing one would
    // give saved settings another meaning.
    PUB_hoveringHandleMode = makePopUp("PUB_hoveringHandleMode",
        {{"While the pointer is over the item", -1}, {"Never", 0}, {"Always", 1}}, indicators);
    hover->addWidget(PUB_hoveringHandleMode, 1);
    indicatorLayout->addLayout(hover, 2, 0, 1, 2);
    QObject::connect(PUB_hoveringHandleMode, &QComboBox::activated, PUB_hoveringHandleMode,
        [this] { changeStatusIndicatorMode(PUB_hoveringHandleMode); });
    columns->addWidget(indicators);

    auto* columnBox = new QGroupBox(QObject::tr("Columns of new documents"), tab);
    auto* grid = new QGridLayout(columnBox);
    QVBoxLayout* lists[3] = {new QVBoxLayout, new QVBoxLayout, new QVBoxLayout};
    SWT_showLineNumber = makeSwitch("SWT_showLineNumber", QObject::tr("Line number"), columnBox);
    SWT_showParagraphNumber
        = makeSwitch("SWT_showParagraphNumber", QObject::tr("Paragraph number"), columnBox);
    // These two exclude each other, which _switches does not handle, so they have their own
    // members and go through changeColumnsStatus.
    for (QCheckBox* box : {SWT_showLineNumber, SWT_showParagraphNumber})
        QObject::connect(box, &QCheckBox::clicked, box, [this, box] { changeColumnsStatus(box); });
    auto* allColumns = new QVBoxLayout;
    _switches.make(columnSwitches(), allColumns, columnBox,
        [this](const QString& key) { changeColumnsStatus(_switches.control(key)); });
    // Two columns of switches: the list as made, split in half.
    QList<QWidget*> boxes;
    // takeAt returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = allColumns->takeAt(0)) {
        boxes.append(item->widget());
        delete item;
    }
    delete allColumns;
    // The order of these two inserts matters: line number lands at 2, then paragraph number at 3,
    // between "Show hidden items" and "Character count".
    boxes.insert(2, SWT_showLineNumber);
    boxes.insert(3, SWT_showParagraphNumber);
    // Three columns of switches: the list as made, in thirds, each column from the top.
    const int perColumn = int((boxes.size() + 2) / 3);
    // The 13 listed switches and the two inserted ones make 15, so perColumn is (15 + 2) / 3 = 5
    // and box 7 goes to column 1. The + 2 rounds up: 16 boxes give 6 per column, whereas 5 would
    // send box 15 to a fourth column that the array does not have.
    for (int i = 0; i < boxes.size(); ++i)
        lists[i / perColumn]->addWidget(boxes[i]);
    for (int column = 0; column < 3; ++column) {
        lists[column]->addStretch(1);
        grid->addLayout(lists[column], 0, column);
    }
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(new QLabel(QObject::tr("Column header:"), columnBox));
    // As with the hover pop-up, these tags are the stored values, here of
    // global.columnHeaderDisplayMode.
    PUB_columnHeaderDisplayMode = makePopUp("PUB_columnHeaderDisplayMode",
        {{"When there are several columns", -1}, {"Never", 0}, {"Always", 1}}, columnBox);
    headerRow->addWidget(PUB_columnHeaderDisplayMode, 1);
    grid->addLayout(headerRow, 1, 0, 1, 3);
    QObject::connect(PUB_columnHeaderDisplayMode, &QComboBox::activated, PUB_columnHeaderDisplayMode,
        [this] { changeColumnsStatus(PUB_columnHeaderDisplayMode); });
    columns->addWidget(columnBox, 1);
    return tab;
}

QWidget* PreferencePaneDocument::makeColorsTab()
{
    auto* tab = new QWidget;
    auto* form = new QFormLayout(tab);
    CW_background_color = new ColorWell(QStringLiteral("CW_background_color"), tab);
    CW_background_color->setAction([this] { changeStyle(CW_background_color); });
    form->addRow(QObject::tr("Background colour:"), CW_background_color);

    auto* striped = new QHBoxLayout;
    _switches.make(stripedSwitch(), striped, tab,
        [this](const QString& key) { setStripedBGColor(_switches.control(key)); });
    CW_stripedColor1 = new ColorWell(QStringLiteral("CW_stripedColor1"), tab);
    CW_stripedColor2 = new ColorWell(QStringLiteral("CW_stripedColor2"), tab);
    CW_stripedColor1->setAction([this] { setStripedBGColor(CW_stripedColor1); });
    CW_stripedColor2->setAction([this] { setStripedBGColor(CW_stripedColor2); });
    striped->addWidget(CW_stripedColor1);
    striped->addWidget(CW_stripedColor2);
    striped->addStretch(1);
    form->addRow(QObject::tr("Rows:"), striped);

    PUB_default_doc = new QComboBox(tab);
    PUB_default_doc->setObjectName(QStringLiteral("PUB_default_doc"));
    // The five fixed items: the shown title, no default document, a separator, the chooser and a
    // separator before the library's documents.
    PUB_default_doc->addItem(QObject::tr("None"), -3);
    // Negative tags mark the fixed items: -3 the title, -1 no default document, -2 the file
    // chooser. Library documents get tags from 0. This item's text is also the source from which
    // the title is set back to "None".
    PUB_default_doc->addItem(QObject::tr("None"), -1);
    PUB_default_doc->insertSeparator(2);
    PUB_default_doc->addItem(QObject::tr("Other\u2026"), -2);
    // With this separator the fixed part is five items long, the number
    // constructDefaultDocumentPopup relies on when it clears the rest.
    PUB_default_doc->insertSeparator(4);
    // Works as a menu: item 0 is selected again after each choice, and the present document is
    // shown by rewriting the text of item 0. Separators carry no tag, and the title's own tag is
    // ignored.
    QObject::connect(PUB_default_doc, &QComboBox::activated, PUB_default_doc, [this](int index) {
        const QVariant tag = PUB_default_doc->itemData(index);
        PUB_default_doc->setCurrentIndex(0);
        if (tag.isValid() && tag.toInt() != -3)
            selectDefaultDocument(tag.toInt());
    });
    form->addRow(QObject::tr("Default document:"), PUB_default_doc);

    // A container of its own, so that the style sheet choice can be hidden while a default
    // document is set.
    VIEW_document_styles = new QWidget(tab);
    auto* styles = new QHBoxLayout(VIEW_document_styles);
    styles->setContentsMargins(0, 0, 0, 0);
    // Left empty here; constructStylehseetPopup fills it.
    PUB_stylesheet = new QComboBox(VIEW_document_styles);
    PUB_stylesheet->setObjectName(QStringLiteral("PUB_stylesheet"));
    styles->addWidget(PUB_stylesheet, 1);
    QObject::connect(
        PUB_stylesheet, &QComboBox::activated, PUB_stylesheet, [this] { changeStyle(PUB_stylesheet); });
    form->addRow(QObject::tr("Default style sheet:"), VIEW_document_styles);
    return tab;
}

QWidget* PreferencePaneDocument::makeSavingTab()
{
    auto* tab = new QWidget;
    auto* form = new QFormLayout(tab);
    // The tag 0 stands for an unlimited history and is stored as such.
    PUB_linkAccessHistory = makePopUp("PUB_linkAccessHistory",
        {{"10", 10}, {"20", 20}, {"50", 50}, {"100", 100}, {"200", 200}, {"Unlimited", 0}}, tab);
    QObject::connect(
        PUB_linkAccessHistory, &QComboBox::activated, PUB_linkAccessHistory, [this] { changeLinkStatus(); });
    form->addRow(QObject::tr("Access history:"), PUB_linkAccessHistory);

    auto* autoSave = new QHBoxLayout;
    SWT_autoSave = makeSwitch("SWT_autoSave", QObject::tr("Save automatically every"), tab);
    SLDR_autoSaveInterval = makeSlider("SLDR_autoSaveInterval", 1, kAutoSaveIntervalMax, tab);
    TEXT_autoSaveInterval = makeNumberField("TEXT_autoSaveInterval", tab);
    autoSave->addWidget(SWT_autoSave);
    autoSave->addWidget(SLDR_autoSaveInterval, 1);
    autoSave->addWidget(TEXT_autoSaveInterval);
    autoSave->addWidget(new QLabel(QObject::tr("minutes"), tab));
    form->addRow(autoSave);

    auto* backup = new QHBoxLayout;
    SWT_backup = makeSwitch("SWT_backup", QObject::tr("Keep backups:"), tab);
    // The range starts at 1, so "no backups" cannot be set on the slider. It is expressed by the
    // switch alone, which sets the level to 0.
    SLDR_autoSaveLevel = makeSlider("SLDR_autoSaveLevel", 1, kBackupLevelMax, tab);
    TEXT_autoSaveLevel = makeNumberField("TEXT_autoSaveLevel", tab);
    backup->addWidget(SWT_backup);
    backup->addWidget(SLDR_autoSaveLevel, 1);
    backup->addWidget(TEXT_autoSaveLevel);
    backup->addWidget(new QLabel(QObject::tr("generations"), tab));
    form->addRow(backup);

    auto* location = new QHBoxLayout;
    PUB_autoSaveLocation = makePopUp("PUB_autoSaveLocation",
        {{"Library's Auto Save folder", 0}, {"Beside the document", 1}, {"Other folder\u2026", 2}}, tab);
    TEXT_autoSaveLocation = makeTextField("TEXT_autoSaveLocation", tab);
    // The path comes from the folder chooser or from showAutoSaveLocation, never from typing.
    TEXT_autoSaveLocation->setReadOnly(true);
    location->addWidget(PUB_autoSaveLocation);
    location->addWidget(TEXT_autoSaveLocation, 1);
    form->addRow(QObject::tr("Backups go to:"), location);

    for (QCheckBox* box : {SWT_autoSave, SWT_backup})
        QObject::connect(box, &QCheckBox::clicked, box, [this, box] { changeAutoSave(box); });
    for (QSlider* slider : {SLDR_autoSaveInterval, SLDR_autoSaveLevel})
        QObject::connect(slider, &QSlider::valueChanged, slider, [this, slider] {
            // valueChanged is emitted for setValue too. Only a slider being dragged or holding the
            // keyboard focus is taken as moved by the user; without this test, loading values
            // could enable the OK button.
            if (slider->isSliderDown() || slider->hasFocus())
                changeAutoSave(slider);
        });
    // textEdited is emitted for typing but not for setText, so a slider that rewrites its field
    // does not set off the field's action.
    for (QLineEdit* field : {TEXT_autoSaveInterval, TEXT_autoSaveLevel})
        QObject::connect(field, &QLineEdit::textEdited, field, [this, field] { changeAutoSave(field); });
    QObject::connect(PUB_autoSaveLocation, &QComboBox::activated, PUB_autoSaveLocation,
        [this] { changeAutoSave(PUB_autoSaveLocation); });

    auto* files = new QVBoxLayout;
    // The callback gets the defaults key of the switch that was clicked.
    _switches.make(fileSwitches(), files, tab, [this](const QString& key) {
        if (key == QLatin1String("global.isFileCompressed") || key == QLatin1String("global.isFileEncrypted"))
            changeFileFormat();
        else
            enableOkButton();
    });
    form->addRow(files);

    auto* compact = new QHBoxLayout;
    SWT_autoCompact = makeSwitch("SWT_autoCompact", QObject::tr("Compact every"), tab);
    SLDR_autoCompactInterval = makeSlider("SLDR_autoCompactInterval", 1, kCompactIntervalMax, tab);
    TEXT_autoCompactInterval = makeNumberField("TEXT_autoCompactInterval", tab);
    compact->addWidget(SWT_autoCompact);
    compact->addWidget(SLDR_autoCompactInterval, 1);
    compact->addWidget(TEXT_autoCompactInterval);
    compact->addWidget(new QLabel(QObject::tr("saves"), tab));
    form->addRow(compact);
    QObject::connect(SWT_autoCompact, &QCheckBox::clicked, SWT_autoCompact,
        [this] { changeAutoCompact(SWT_autoCompact); });
    QObject::connect(SLDR_autoCompactInterval, &QSlider::valueChanged, SLDR_autoCompactInterval, [this] {
        // The same test as for the auto-save sliders, and for the same reason.
        if (SLDR_autoCompactInterval->isSliderDown() || SLDR_autoCompactInterval->hasFocus())
            changeAutoCompact(SLDR_autoCompactInterval);
    });
    QObject::connect(TEXT_autoCompactInterval, &QLineEdit::textEdited, TEXT_autoCompactInterval,
        [this] { changeAutoCompact(TEXT_autoCompactInterval); });
    return tab;
}

// ---------------------------------------------------------------------------------------------
// Loading, showing, writing

void PreferencePaneDocument::loadPreferencesWithDictionary(const PreferenceSource& source)
{
    // Fills fields only and touches no control, so synchronizeToDefaults has to follow before the
    // user sees these values.
    _switches.load(source);
    // Exactly 1 means inline; a stored 2, for instance, counts as off.
    _showCommentInline = source.objectForKey(key("global.comment_show_inline")).toInt() == 1;
    _hoveringHandleMode = qint8(source.intForKey(key("global.hoveringHandleMode")));
    _isLineNumberShown = source.boolForKey(key("global.isLineNumberShownOnColumn"));
    _isParagraphNumberShown = source.boolForKey(key("global.isParagraphNumberShownOnColumn"));
    _columnHeaderDisplayMode = source.intForKey(key("global.columnHeaderDisplayMode"));

    _defaultDocumentPath = source.stringForKey(key("global.defaultDocumentPath"));
    _stylesheetPath = source.stringForKey(key("global.defaultStylesheetPath"));
    // The colour is stored as archived data. A value of another type leaves the field null, which
    // means that no colour was chosen and is shown as white.
    const Value background = source.objectForKey(key("global.documentBackgroundColor"));
    _documentBGColor = background.type() == Value::Type::Data
        ? unarchiveObjectWithData(background.toData()).as<Color>()
        : nullptr;
    _stripedBGColorsArray->removeAllObjects();
    // Texts that give no colour are skipped, so a damaged entry leaves the array short and the
    // check below catches it.
    if (const Ref<Array> texts = source.objectForKey(key("global.alternating_row_colors")).toArray())
        for (const Value& text : *texts)
            if (const Ref<Color> color = colorFromString(text.toString()))
                _stripedBGColorsArray->addObject(color);
    // A damaged or short stored pair stands in for the factory pair, so that both wells have a
    // colour to show and OK writes two colours again.
    if (_stripedBGColorsArray->count() < 2)
        _stripedBGColorsArray = defaultStripedColors();

    _linkAccessHistory = source.intForKey(kObjectAccessHistoryLengthKey);
    _isAutoSave = source.boolForKey(key("global.isAutoSave"));
    _autoSaveInterval = source.intForKey(key("global.autoSaveInterval"));
    // The level doubles as the on/off state of backups: 0 means none, and there is no separate key
    // for the switch.
    _autoSaveLevel = source.intForKey(key("global.autoSaveLevel"));
    _autoSaveLocation = source.intForKey(key("global.autoSaveLocation"));
    _isAutoCompact = source.boolForKey(key("global.isAutoCompact"));
    // Clamped so that the interval fits the slider: a stored 0 becomes 1 and 80 becomes 50.
    _autoCompactInterval
        = std::clamp(source.intForKey(key("global.autoCompactInterval")), 1, kCompactIntervalMax);
}

void PreferencePaneDocument::synchronizeToDefaults()
{
    // Comes before the dependent switches are enabled or disabled below.
    _switches.synchronize();
    SWT_showCommentInline->setChecked(_showCommentInline);
    // While comments are shown inline, the two settings of the comment pane are greyed out but
    // keep their values.
    for (const char* name : {"global.closeNote", "global.noteVertical"})
        _switches.control(key(name))->setEnabled(!_showCommentInline);

    // This switch can be used only while the status indicators are off. changeStatusIndicatorMode
    // applies the same rule after a click.
    _switches.control(key("global.showHandlesAndStatusIndicatorsWhileMouseInOn"))
        ->setEnabled(!_switches.field(key("global.isStatusIndicatorsShown")));
    selectItemWithTag(PUB_hoveringHandleMode, _hoveringHandleMode);

    SWT_showLineNumber->setChecked(_isLineNumberShown);
    SWT_showParagraphNumber->setChecked(_isParagraphNumberShown);
    selectItemWithTag(PUB_columnHeaderDisplayMode, _columnHeaderDisplayMode);

    // A default document and a default style sheet exclude each other on screen: once a document
    // is set, the style sheet row's control is hidden. _stylesheetPath is left as it is.
    if (!_defaultDocumentPath.isEmpty()) {
        PUB_default_doc->setItemText(0, QFileInfo(_defaultDocumentPath).completeBaseName());
        VIEW_document_styles->setHidden(true);
    } else {
        // Item 1 holds the translated "None", so the title is restored without repeating the text.
        PUB_default_doc->setItemText(0, PUB_default_doc->itemText(1));
        VIEW_document_styles->setHidden(false);
    }
    PUB_default_doc->setCurrentIndex(0);

    // Must come before the search: it reloads _stylehseetSets and gives the pop-up items their
    // positions in that array as tags, and the loop looks for just such a position.
    constructStylehseetPopup();
    // -1 is the tag of the "Default" item, used when no path is set or the path is not found.
    int stylesheetTag = -1;
    if (!_stylesheetPath.isEmpty()) {
        for (qsizetype i = 0; i < _stylehseetSets->count(); ++i) {
            const Ref<Dictionary> record = _stylehseetSets->objectAtIndex(i).toDictionary();
            if (record && record->stringForKey(QStringLiteral("path")) == _stylesheetPath) {
                stylesheetTag = int(i);
                break;
            }
        }
        // A style sheet no longer in the library is dropped, so that the next OK removes it.
        if (stylesheetTag < 0)
            _stylesheetPath.clear();
    }
    selectItemWithTag(PUB_stylesheet, stylesheetTag);

    // White stands for "no colour chosen"; changeStyle makes the reverse step when the user picks
    // white.
    CW_background_color->setColor(_documentBGColor ? _documentBGColor : Color::whiteColor());
    if (_stripedBGColorsArray->count() > 1) {
        CW_stripedColor1->setColor(_stripedBGColorsArray->objectAtIndex(0).as<Color>());
        CW_stripedColor2->setColor(_stripedBGColorsArray->objectAtIndex(1).as<Color>());
    }

    selectItemWithTag(PUB_linkAccessHistory, _linkAccessHistory);

    SWT_autoSave->setChecked(_isAutoSave);
    // This can emit valueChanged, which the test in the slider's connection is there to ignore.
    SLDR_autoSaveInterval->setValue(_autoSaveInterval);
    TEXT_autoSaveInterval->setText(QString::number(_autoSaveInterval));
    SWT_backup->setChecked(_autoSaveLevel > 0);
    // At level 0 the slider shows its lowest value, 1, while the field beside it shows 0. Both are
    // disabled by the call at the end.
    SLDR_autoSaveLevel->setValue(_autoSaveLevel);
    TEXT_autoSaveLevel->setText(QString::number(_autoSaveLevel));
    selectItemWithTag(PUB_autoSaveLocation, _autoSaveLocation);
    showAutoSaveLocation();

    SWT_autoCompact->setChecked(_isAutoCompact);
    SLDR_autoCompactInterval->setValue(_autoCompactInterval);
    TEXT_autoCompactInterval->setText(QString::number(_autoCompactInterval));
    // Has to come last, since it reads the state of SWT_backup that was set above.
    enableAutoSaveControls();
}

void PreferencePaneDocument::showAutoSaveLocation()
{
    switch (_autoSaveLocation) {
    case 1:
        TEXT_autoSaveLocation->setText(QString());
        break;
    case 2: {
        // The chosen folder has no member of its own. It is read from the stored defaults into the
        // text field, and writeValues takes it from that field again.
        const Value stored = defaults().objectForKey(QStringLiteral("global.autoSaveLocationPath"));
        TEXT_autoSaveLocation->setText(stored.isString() ? stored.toString() : QString());
        break;
    }
    default:
        // Covers 0 and any stored number that is not 1 or 2.
        TEXT_autoSaveLocation->setText(autoSaveFolderInLibrary());
    }
}

void PreferencePaneDocument::enableAutoSaveControls()
{
    SLDR_autoSaveInterval->setEnabled(_isAutoSave);
    TEXT_autoSaveInterval->setEnabled(_isAutoSave);
    // Read from the switch itself, whereas the other two groups follow their fields. Location and
    // level belong together, so both depend on it.
    const bool backups = SWT_backup->isChecked();
    SLDR_autoSaveLevel->setEnabled(backups);
    TEXT_autoSaveLevel->setEnabled(backups);
    PUB_autoSaveLocation->setEnabled(backups);
    SLDR_autoCompactInterval->setEnabled(_isAutoCompact);
    TEXT_autoCompactInterval->setEnabled(_isAutoCompact);
}

QString PreferencePaneDocument::validationProblem() const
{
    // Without a view there are no text fields to examine.
    if (!VIEW_general)
        return {};
    // Checks the text and not _autoSaveInterval, because the member keeps its last good value.
    // With 10 set and "75" typed, the member still holds 10, but the message must name 75. A
    // switched-off interval is not checked. The user's text is put in last, so a "%1" typed there
    // is not taken for a placeholder.
    if (_isAutoSave && !wholeNumber(TEXT_autoSaveInterval, 1, kAutoSaveIntervalMax))
        return QObject::tr(
            "The auto-save interval must be a whole number of minutes from 1 to %1; \u201c%2\u201d is not.")
            .arg(kAutoSaveIntervalMax)
            .arg(TEXT_autoSaveInterval->text());
    // The level is checked only while backups are on, so the 0 shown for "none" is not refused.
    if (SWT_backup->isChecked() && !wholeNumber(TEXT_autoSaveLevel, 1, kBackupLevelMax))
        return QObject::tr(
            "The number of backups must be a whole number from 1 to %1; \u201c%2\u201d is not.")
            .arg(kBackupLevelMax)
            .arg(TEXT_autoSaveLevel->text());
    if (_isAutoCompact && !wholeNumber(TEXT_autoCompactInterval, 1, kCompactIntervalMax))
        return QObject::tr(
            "Compaction must come every 1 to %1 saves; \u201c%2\u201d is not a number in that range.")
            .arg(kCompactIntervalMax)
            .arg(TEXT_autoCompactInterval->text());
    // An empty path is no folder either, so choosing "Other folder" without a path is refused
    // here.
    if (_autoSaveLocation == 2 && SWT_backup->isChecked()
        && !QFileInfo(TEXT_autoSaveLocation->text()).isDir())
        return QObject::tr("The backup folder \u201c%1\u201d does not exist.")
            .arg(TEXT_autoSaveLocation->text());
    return {};
}

void PreferencePaneDocument::writeValues(UserDefaults& defaults)
{
    // Writes the fields and not the controls, apart from the backup folder, which exists only in
    // its text field.
    _switches.write(defaults);
    defaults.setInteger(_showCommentInline ? 1 : 0, key("global.comment_show_inline"));
    defaults.setInteger(_hoveringHandleMode, key("global.hoveringHandleMode"));
    defaults.setBool(_isLineNumberShown, key("global.isLineNumberShownOnColumn"));
    defaults.setBool(_isParagraphNumberShown, key("global.isParagraphNumberShownOnColumn"));
    defaults.setInteger(_columnHeaderDisplayMode, key("global.columnHeaderDisplayMode"));

    // No colour means no key, rather than a stored white.
    if (_documentBGColor)
        defaults.setObject(Value::data(archivedDataWithRootObject(Value(_documentBGColor))),
            key("global.documentBackgroundColor"));
    else
        defaults.removeObjectForKey(key("global.documentBackgroundColor"));
    // Row colours are stored as texts, unlike the background, which is stored as an archived
    // object. The loader expects the same two forms.
    Ref<Array> striped = Array::create();
    for (const Value& color : *_stripedBGColorsArray)
        striped->addObject(stringFromColor(color.as<Color>()));
    defaults.setObject(Value(striped), key("global.alternating_row_colors"));
    defaults.setObject(_defaultDocumentPath.isEmpty() ? Value() : Value(_defaultDocumentPath),
        key("global.defaultDocumentPath"));
    defaults.setObject(
        _stylesheetPath.isEmpty() ? Value() : Value(_stylesheetPath), key("global.defaultStylesheetPath"));

    defaults.setInteger(_linkAccessHistory, kObjectAccessHistoryLengthKey);
    defaults.setBool(_isAutoSave, key("global.isAutoSave"));
    defaults.setInteger(_autoSaveInterval, key("global.autoSaveInterval"));
    // A level of 0 is what records that backups are off.
    defaults.setInteger(_autoSaveLevel, key("global.autoSaveLevel"));
    defaults.setInteger(_autoSaveLocation, key("global.autoSaveLocation"));
    // The field is null if the view was never built. For the other two locations the path is
    // removed, so a folder chosen earlier is forgotten once they are stored.
    if (_autoSaveLocation == 2)
        defaults.setObject(TEXT_autoSaveLocation ? Value(TEXT_autoSaveLocation->text()) : Value(),
            key("global.autoSaveLocationPath"));
    else
        defaults.removeObjectForKey(key("global.autoSaveLocationPath"));
    defaults.setBool(_isAutoCompact, key("global.isAutoCompact"));
    defaults.setInteger(_autoCompactInterval, key("global.autoCompactInterval"));
}

// ---------------------------------------------------------------------------------------------
// Actions

void PreferencePaneDocument::changeNoteStatus()
{
    // One action serves all three comment switches: whichever was clicked, the state of each is
    // read again.
    _showCommentInline = SWT_showCommentInline->isChecked();
    for (const char* name : {"global.closeNote", "global.noteVertical"}) {
        QCheckBox* box = _switches.control(key(name));
        box->setEnabled(!_showCommentInline);
        // The value is kept even when the box is disabled, so turning inline comments off brings
        // back the earlier choice.
        _switches.setField(key(name), box->isChecked());
    }
    enableOkButton();
}

void PreferencePaneDocument::changeStatusIndicatorMode(QObject* sender)
{
    // The indicator switches come through here too. For them there is nothing to copy, since their
    // values are held by _switches.
    if (sender == PUB_hoveringHandleMode)
        _hoveringHandleMode = qint8(selectedTag(PUB_hoveringHandleMode));
    // Reads the field and not the check box, so _switches must have stored the click before it
    // calls back.
    _switches.control(key("global.showHandlesAndStatusIndicatorsWhileMouseInOn"))
        ->setEnabled(!_switches.field(key("global.isStatusIndicatorsShown")));
    enableOkButton();
}

void PreferencePaneDocument::changeColumnsStatus(QObject* sender)
{
    // Read whoever the sender is. For the column switches this only stores the value that the
    // pop-up already shows.
    _columnHeaderDisplayMode = selectedTag(PUB_columnHeaderDisplayMode);
    // Line and paragraph numbers share one column: turning one on turns the other off.
    if (sender == SWT_showLineNumber) {
        _isLineNumberShown = SWT_showLineNumber->isChecked();
        if (_isLineNumberShown) {
            // setChecked does not emit clicked, so this method is not entered again, and the
            // second field has to be cleared by hand. Both switches may be off, but not both on.
            SWT_showParagraphNumber->setChecked(false);
            _isParagraphNumberShown = false;
        }
    } else if (sender == SWT_showParagraphNumber) {
        _isParagraphNumberShown = SWT_showParagraphNumber->isChecked();
        if (_isParagraphNumberShown) {
            SWT_showLineNumber->setChecked(false);
            _isLineNumberShown = false;
        }
    }
    _switches.control(key("global.showHandlesAndStatusIndicatorsWhileMouseInOn"))
        ->setEnabled(!_switches.field(key("global.isStatusIndicatorsShown")));
    enableOkButton();
}

void PreferencePaneDocument::changeLinkStatus()
{
    _linkAccessHistory = selectedTag(PUB_linkAccessHistory);
    enableOkButton();
}

void PreferencePaneDocument::changeAutoSave(QObject* sender)
{
    // Slider, text field and member are kept equal: whichever control was changed sets the member
    // and then updates its partner. The two calls at the end run for each sender.
    if (sender == SWT_autoSave) {
        _isAutoSave = SWT_autoSave->isChecked();
    } else if (sender == SLDR_autoSaveInterval) {
        _autoSaveInterval = SLDR_autoSaveInterval->value();
        TEXT_autoSaveInterval->setText(QString::number(_autoSaveInterval));
    } else if (sender == TEXT_autoSaveInterval) {
        // A text that is no number in range is kept in the field and refused at OK.
        if (const auto value = wholeNumber(TEXT_autoSaveInterval, 1, kAutoSaveIntervalMax)) {
            _autoSaveInterval = *value;
            // Without the blocker the slider's change could come back here and rewrite the text
            // under the user's hands: a typed "07" would turn into "7".
            const QSignalBlocker quiet(SLDR_autoSaveInterval);
            SLDR_autoSaveInterval->setValue(*value);
        }
    } else if (sender == SWT_backup) {
        // Turning backups on starts at one generation, whatever was set before: 5, off and on
        // again gives 1. The slider and the field are set to match.
        if (SWT_backup->isChecked()) {
            _autoSaveLevel = 1;
            const QSignalBlocker quiet(SLDR_autoSaveLevel);
            SLDR_autoSaveLevel->setValue(1);
            TEXT_autoSaveLevel->setText(QStringLiteral("1"));
        } else {
            // The numbers on screen stay as they were; only the member drops to 0.
            _autoSaveLevel = 0;
        }
    } else if (sender == SLDR_autoSaveLevel) {
        _autoSaveLevel = SLDR_autoSaveLevel->value();
        TEXT_autoSaveLevel->setText(QString::number(_autoSaveLevel));
    } else if (sender == TEXT_autoSaveLevel) {
        if (const auto value = wholeNumber(TEXT_autoSaveLevel, 1, kBackupLevelMax)) {
            _autoSaveLevel = *value;
            const QSignalBlocker quiet(SLDR_autoSaveLevel);
            SLDR_autoSaveLevel->setValue(*value);
        }
    } else if (sender == PUB_autoSaveLocation) {
        // Kept for the chooser, so that a cancelled choice can go back to it.
        const int previous = _autoSaveLocation;
        _autoSaveLocation = selectedTag(PUB_autoSaveLocation);
        if (_autoSaveLocation == 2) {
            // The chooser is opened without waiting: open() returns at once and the rest of this
            // method runs while the sheet is up. _autoSaveLocation is therefore already 2 before a
            // folder has been picked, and autoSaveSheetDidEnd settles the outcome.
            auto* chooser = new QFileDialog(VIEW_general ? VIEW_general->window() : nullptr);
            chooser->setObjectName(QStringLiteral("autoSaveLocationChooser"));
            chooser->setFileMode(QFileDialog::Directory);
            chooser->setOption(QFileDialog::ShowDirsOnly, true);
            chooser->setAttribute(Qt::WA_DeleteOnClose);
            chooser->setWindowModality(Qt::WindowModal);
            // The chooser deletes itself on closing, so its selection is read here, while it still
            // exists. value(0) gives an empty string when nothing was selected.
            QObject::connect(chooser, &QFileDialog::finished, chooser, [this, chooser, previous](int result) {
                const QStringList chosen = chooser->selectedFiles();
                autoSaveSheetDidEnd(
                    result == QDialog::Accepted && !chosen.isEmpty() ? 1 : 0, chosen.value(0), previous);
            });
            chooser->open();
        } else {
            // The two fixed locations need no question, so their text is shown straight away.
            showAutoSaveLocation();
        }
    }
    enableAutoSaveControls();
    enableOkButton();
}

void PreferencePaneDocument::autoSaveSheetDidEnd(int returnCode, const QString& path, int previousLocation)
{
    // 1 means that a folder was chosen. The pop-up and the field _autoSaveLocation already say 2,
    // so only the path is missing.
    if (returnCode == 1) {
        TEXT_autoSaveLocation->setText(path);
    } else if (previousLocation != 2) {
        // After a cancel the earlier location is selected and run through changeAutoSave, which
        // restores the field and the shown path. As that location is not 2, no second chooser
        // opens. If it was 2 already, the old folder simply stays in the text field.
        selectItemWithTag(PUB_autoSaveLocation, previousLocation);
        changeAutoSave(PUB_autoSaveLocation);
        return;
    }
    enableOkButton();
}

void PreferencePaneDocument::changeAutoCompact(QObject* sender)
{
    if (sender == SWT_autoCompact) {
        // Unlike backups, compaction keeps its interval while it is off, because the on/off state
        // has a key of its own.
        _isAutoCompact = SWT_autoCompact->isChecked();
    } else if (sender == SLDR_autoCompactInterval) {
        _autoCompactInterval = SLDR_autoCompactInterval->value();
        TEXT_autoCompactInterval->setText(QString::number(_autoCompactInterval));
    } else if (sender == TEXT_autoCompactInterval) {
        // A text outside 1 to 50 leaves the interval and the slider alone; validationProblem
        // reports it later if compaction is on.
        if (const auto value = wholeNumber(TEXT_autoCompactInterval, 1, kCompactIntervalMax)) {
            _autoCompactInterval = *value;
            const QSignalBlocker quiet(SLDR_autoCompactInterval);
            SLDR_autoCompactInterval->setValue(*value);
        }
    }
    // This method also covers the compaction slider and field, despite its name.
    enableAutoSaveControls();
    enableOkButton();
}

void PreferencePaneDocument::changeFileFormat()
{
    // The new state is already held by _switches, so only the OK button is left to handle.
    enableOkButton();
}

// ---------------------------------------------------------------------------------------------
// The default document

QStringList PreferencePaneDocument::documentLibraryList()
{
    QStringList paths;
    const QString folder = libraryDirectory() + QStringLiteral("/Documents");
    // Folders are listed as well as files, so a folder whose suffix is a native one counts as a
    // document. The list keeps the order of the walk and is not sorted.
    QDirIterator walk(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (isNativeFileExtention(QFileInfo(path).suffix()))
            paths.append(path);
    }
    return paths;
}

void PreferencePaneDocument::constructDefaultDocumentPopup()
{
    if (!PUB_default_doc)
        return;
    // Removes the documents of the last filling. Indexes 0 to 4 are the fixed items made in
    // makeColorsTab.
    while (PUB_default_doc->count() > 5)
        PUB_default_doc->removeItem(5);
    const QStringList paths = documentLibraryList();
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo file(paths[i]);
        QString title = file.completeBaseName();
        // The search covers the fixed items too. Two documents titled "Plan" become "Plan" and
        // "Plan (folder path)", so that the user can tell them apart.
        if (PUB_default_doc->findText(title) >= 0)
            title = QStringLiteral("%1 (%2)").arg(title, file.absolutePath());
        // The tag is the position in documentLibraryList, which selectDefaultDocument uses to find
        // the path.
        PUB_default_doc->addItem(title, i);
    }
    PUB_default_doc->setCurrentIndex(0);
}

void PreferencePaneDocument::selectDefaultDocument(int tag)
{
    // With no default document, the style sheet choice counts again and is shown.
    if (tag == -1) {
        _defaultDocumentPath.clear();
        PUB_default_doc->setItemText(0, PUB_default_doc->itemText(1));
        VIEW_document_styles->setHidden(false);
        enableOkButton();
        return;
    }
    if (tag == -2) {
        QStringList filters;
        // Builds a filter such as "*.a *.b" from the native extensions, so the chooser offers the
        // same kinds of file as the library list.
        for (const QString& extension : nativeFileExtensions())
            filters.append(QStringLiteral("*.") + extension);
        auto* chooser = new QFileDialog(VIEW_general ? VIEW_general->window() : nullptr);
        chooser->setObjectName(QStringLiteral("defaultDocumentChooser"));
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setNameFilter(QObject::tr("ZiV documents (%1)").arg(filters.join(QLatin1Char(' '))));
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setWindowModality(Qt::WindowModal);
        QObject::connect(chooser, &QFileDialog::finished, chooser, [this, chooser](int result) {
            const QStringList chosen = chooser->selectedFiles();
            chooseDefaultDocSheetDidEnd(
                result == QDialog::Accepted && !chosen.isEmpty() ? 1 : 0, chosen.value(0));
        });
        // Returns before the user has answered. _defaultDocumentPath keeps its old value until
        // chooseDefaultDocSheetDidEnd is called with a path.
        chooser->open();
        return;
    }
    const QStringList paths = documentLibraryList();
    // The library is walked again for this, so a tag past the end of the new list is ignored.
    if (tag >= 0 && tag < paths.size()) {
        setFilenameToDefaultDocumentButton(paths[tag]);
        enableOkButton();
    }
}

void PreferencePaneDocument::chooseDefaultDocSheetDidEnd(int returnCode, const QString& path)
{
    // After a cancel there is nothing to undo: the pop-up went back to its title before the
    // chooser opened, and the path was not touched.
    if (returnCode != 1 || path.isEmpty())
        return;
    setFilenameToDefaultDocumentButton(path);
    enableOkButton();
}

void PreferencePaneDocument::setFilenameToDefaultDocumentButton(const QString& path)
{
    // Shared by the library items and the chooser. It does not enable the OK button; both callers
    // do that themselves.
    _defaultDocumentPath = path;
    PUB_default_doc->setItemText(0, QFileInfo(path).completeBaseName());
    PUB_default_doc->setCurrentIndex(0);
    VIEW_document_styles->setHidden(true);
}

// ---------------------------------------------------------------------------------------------
// The default style sheet and the colours

void PreferencePaneDocument::constructStylehseetPopup()
{
    if (!PUB_stylesheet)
        return;
    // A pop-up that has not been filled yet has no selected tag, so the "Default" item is assumed.
    const int remembered = PUB_stylesheet->count() ? selectedTag(PUB_stylesheet) : -1;
    const Ref<Array> sets = getStylesheetsInLibrary();
    // Never null afterwards, so the loops and count() need no test elsewhere.
    _stylehseetSets = sets ? sets : Array::create();
    QStringList titles;
    for (const Value& entry : *_stylehseetSets) {
        const Ref<Dictionary> record = entry.toDictionary();
        const QString path = record ? record->stringForKey(QStringLiteral("path")) : QString();
        const Ref<Dictionary> set
            = record ? record->objectForKey(QStringLiteral("object")).toDictionary() : nullptr;
        QString title = set ? set->stringForKey(QStringLiteral("title")) : QString();
        // A record without a title, or without a usable "object" entry, is listed under its file
        // name.
        if (title.isEmpty())
            title = QFileInfo(path).completeBaseName();
        if (titles.contains(title))
            title = QStringLiteral("%1 (%2)").arg(title, QFileInfo(path).absolutePath());
        // One title is added for each record, even an unusable one. Skipping one would shift the
        // tags below against _stylehseetSets.
        titles.append(title);
    }
    PUB_stylesheet->clear();
    QString defaultTitle
        = localizedString(QStringLiteral("PreferencePaneDocumentLocalizable"), QStringLiteral("Default"));
    PUB_stylesheet->addItem(defaultTitle.isEmpty() ? QStringLiteral("Default") : defaultTitle, -1);
    for (int i = 0; i < titles.size(); ++i)
        PUB_stylesheet->addItem(titles[i], i);
    PUB_stylesheet->setEnabled(true);
    selectItemWithTag(PUB_stylesheet, remembered);
    // A remembered tag may no longer exist; if nothing is selected then, the "Default" item is
    // taken.
    if (PUB_stylesheet->currentIndex() < 0)
        PUB_stylesheet->setCurrentIndex(0);
}

void PreferencePaneDocument::changeStyle(QObject* sender)
{
    if (sender == PUB_stylesheet) {
        // The tag is a position in _stylehseetSets. For "Default" it is -1, which gives no record
        // and so an empty path.
        const int tag = selectedTag(PUB_stylesheet);
        const Ref<Dictionary> record = tag >= 0 && tag < _stylehseetSets->count()
            ? _stylehseetSets->objectAtIndex(tag).toDictionary()
            : nullptr;
        _stylesheetPath = record ? record->stringForKey(QStringLiteral("path")) : QString();
    } else if (sender == CW_background_color) {
        const Ref<Color> chosen = CW_background_color->color();
        // White is kept as null, so that writeValues removes the key instead of storing a colour.
        _documentBGColor = isSameColor(chosen, Color::whiteColor()) ? nullptr : chosen;
    } else {
        // An unknown sender changed nothing, so the OK button is left alone.
        return;
    }
    enableOkButton();
}

void PreferencePaneDocument::setStripedBGColor(QObject* sender)
{
    // A chooser left open after the pane was left must not change it.
    if (!_thePreference || _thePreference->selectedPanel() != VIEW_general)
        return;
    if (sender == CW_stripedColor1 || sender == CW_stripedColor2) {
        const qsizetype index = sender == CW_stripedColor1 ? 0 : 1;
        // The cast holds because the sender was just found to be one of the two wells.
        const Ref<Color> chosen = static_cast<ColorWell*>(sender)->color();
        if (chosen && index < _stripedBGColorsArray->count())
            _stripedBGColorsArray->replaceObjectAtIndex(index, chosen);
        // Announces the new row colour as soon as it is picked, before anything is written to the
        // defaults.
        postNotificationNameOnMainThread(ZiVDocumentRedrawNotification, Value::pointer(this));
    } else if (sender == _switches.control(key("global.use_striped_bg_color"))) {
        // Turning the switch off puts the factory pair back into the array and the wells, so
        // colours picked before are lost. Turning it on leaves the pair as it is.
        if (!_switches.field(key("global.use_striped_bg_color"))) {
            _stripedBGColorsArray = defaultStripedColors();
            CW_stripedColor1->setColor(_stripedBGColorsArray->objectAtIndex(0).as<Color>());
            CW_stripedColor2->setColor(_stripedBGColorsArray->objectAtIndex(1).as<Color>());
        }
    }
    enableOkButton();
}

} // namespace ziv
