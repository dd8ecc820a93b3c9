/*
 * Runs the Preferences window: it builds the frame and its buttons, creates the panes, and swaps
 * their views in and out of the content area. A pane's view is made when the pane is first
 * selected, and only panes shown that way take part in OK and Cancel. Panes report edits through
 * markChanged and i_am_ok; the dictionary of changed groups then steers checking, writing and the
 * announcement, and is emptied when OK or Cancel finishes. The window must exist before the panes
 * are set up, since their buttons go into its toolbar and grid.
 */
#include "Plugins_non_bundled/PreferencePanes/PreferencesPanel.h"

#include "Plugins_non_bundled/PreferencePanes/KeyBindingsList/KeyBindingsListPanel.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePane.h"
#include "Plugins_non_bundled/PreferencePanes/PreferencePaneList.h"
#include "app/ApplicationDefaults.h"
#include "app/ShortcutManager.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "toolbox_widgets/ButtonImages.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Set by the first panel's constructor and cleared by that panel's destructor; the panel is not
// owned through it.
PreferencesPanel* gSharedPanel = nullptr;

// Above and below the shown view: the row of small pane buttons and the row of OK, Cancel and
// Revert to default.
constexpr int kToolbarHeight = 70;
// placeView adds this and the toolbar height to the view's height, so both rows are given exactly
// these fixed heights.
constexpr int kButtonRowHeight = 50;
constexpr int kMinimumWidth = 640;
constexpr int kGridColumns = 5;

} // namespace

PreferencesPanel* PreferencesPanel::sharedInstance()
{
    return gSharedPanel;
}

PreferencesPanel::PreferencesPanel(ApplicationDefaults& defaults, ShortcutManager* shortcuts)
    : _applicationDefaults(defaults)
    , _shortcuts(shortcuts)
    , _changedAttributesDictionary(Dictionary::create())
{
    // The early return leaves the window pointer null, which show, selectPanel and
    // showPaneListButtons test before doing anything.
    if (gSharedPanel) {
        platformLog(QStringLiteral("Attempt to allocate more than one PreferencesPanel object!"));
        return;
    }
    gSharedPanel = this;
    // doInitialization fills the toolbar and the grid view that makeWindow creates, so the two
    // calls cannot be swapped.
    makeWindow();
    doInitialization();
}

PreferencesPanel::~PreferencesPanel()
{
    // A refused second panel must not unregister the first one when it is destroyed.
    if (gSharedPanel == this)
        gSharedPanel = nullptr;
    // The panes' views live in the window; the panes go first so that none outlives its view.
    _preferencePanes.clear();
    delete WIN_preference;
}

void PreferencesPanel::makeWindow()
{
    WIN_preference = new QWidget(nullptr, Qt::Window);
    WIN_preference->setObjectName(QStringLiteral("WIN_preference"));
    // Closing this window does not end the program, even when it is the last one open.
    WIN_preference->setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(WIN_preference);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _toolbar = new QWidget(WIN_preference);
    _toolbar->setObjectName(QStringLiteral("MTX_pane_toolbar"));
    _toolbar->setFixedHeight(kToolbarHeight);
    _toolbar->setAutoFillBackground(true);
    auto* toolbarRow = new QHBoxLayout(_toolbar);
    toolbarRow->setContentsMargins(12, 8, 12, 8);
    auto* showAll = new QPushButton(QObject::tr("Show All"), _toolbar);
    showAll->setObjectName(QStringLiteral("BTN_show_all"));
    QObject::connect(showAll, &QPushButton::clicked, showAll, [this] { showPaneListButtons(); });
    toolbarRow->addWidget(showAll);
    toolbarRow->addSpacing(8);
    MTX_pane_toolbar_buttons = new QButtonGroup(_toolbar);
    // One small button at a time stays checked and shows which pane is selected.
    MTX_pane_toolbar_buttons->setExclusive(true);
    layout->addWidget(_toolbar);

    _content = new QWidget(WIN_preference);
    _contentLayout = new QVBoxLayout(_content);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    _contentLayout->setSpacing(0);
    layout->addWidget(_content, 1);

    auto* buttons = new QWidget(WIN_preference);
    buttons->setFixedHeight(kButtonRowHeight);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(12, 8, 12, 10);
    BTN_revert = new QPushButton(QObject::tr("Revert to Default"), buttons);
    BTN_revert->setObjectName(QStringLiteral("BTN_revert"));
    _problem = new QLabel(buttons);
    _problem->setObjectName(QStringLiteral("TEXT_problem"));
    _problem->setStyleSheet(QStringLiteral("color: #b00000;"));
    _problem->setWordWrap(true);
    BTN_cancel = new QPushButton(QObject::tr("Cancel"), buttons);
    BTN_cancel->setObjectName(QStringLiteral("BTN_cancel"));
    BTN_OK = new QPushButton(QObject::tr("OK"), buttons);
    BTN_OK->setObjectName(QStringLiteral("BTN_OK"));
    BTN_OK->setDefault(true);
    buttonRow->addWidget(BTN_revert);
    buttonRow->addSpacing(10);
    // The stretch factor gives the message all the spare width, which keeps Revert at the left and
    // Cancel and OK at the right.
    buttonRow->addWidget(_problem, 1);
    buttonRow->addWidget(BTN_cancel);
    buttonRow->addWidget(BTN_OK);
    layout->addWidget(buttons);
    QObject::connect(BTN_revert, &QPushButton::clicked, BTN_revert, [this] { revertToDefault(); });
    QObject::connect(BTN_cancel, &QPushButton::clicked, BTN_cancel, [this] { cancel(); });
    QObject::connect(BTN_OK, &QPushButton::clicked, BTN_OK, [this] { writeToPrefs(); });

    VIEW_pane_buttons = new QWidget(_content);
    VIEW_pane_buttons->setObjectName(QStringLiteral("VIEW_pane_buttons"));
    // Hidden until placeView puts it into the content layout, as it does with a pane's view.
    VIEW_pane_buttons->hide();
    MTX_pane_buttons = new QButtonGroup(VIEW_pane_buttons);
    MTX_pane_buttons->setExclusive(false);
}

void PreferencesPanel::doInitialization()
{
    _selectedPaneView = nullptr;
    _selectedPane = nullptr;
    _changedAttributesDictionary = Dictionary::create();
    _preferencePanes.clear();

    for (const PreferencePaneFactory& make : preferencePaneClasses()) {
        // Both an empty factory and one that returns null are skipped, so the tags given out below
        // have no gaps.
        std::unique_ptr<PreferencePane> pane = make ? make() : nullptr;
        if (!pane)
            continue;
        PreferencePane::MenuRecord menu = pane->nameAndOrderForMenu();
        PaneRecord record;
        record.name = menu.name;
        record.tooltip = menu.tooltip;
        record.icon = menu.icon;
        record.order = menu.order;
        record.object = std::move(pane);
        // The record holds a unique_ptr and can only be moved. The vector is complete before the
        // buttons are made, so an index stays a valid tag.
        _preferencePanes.push_back(std::move(record));
    }

    // The grid: one large button per pane, the cells beyond the list left out.
    auto* grid = new QGridLayout(VIEW_pane_buttons);
    grid->setContentsMargins(30, 20, 30, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(16);
    // The cast relies on makeWindow having given the toolbar a QHBoxLayout.
    auto* toolbarRow = static_cast<QHBoxLayout*>(_toolbar->layout());
    for (size_t i = 0; i < _preferencePanes.size(); ++i) {
        const PaneRecord& record = _preferencePanes[i];
        const int tag = int(i);
        auto* large = new QToolButton(VIEW_pane_buttons);
        large->setObjectName(QStringLiteral("pane_button_%1").arg(tag));
        // A title such as "Drag & Drop" keeps its ampersand instead of making it a mnemonic.
        large->setText(QString(record.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        large->setToolTip(record.tooltip);
        large->setIcon(record.icon);
        large->setIconSize(QSize(32, 32));
        large->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        large->setAutoRaise(true);
        large->setFixedSize(104, 70);
        MTX_pane_buttons->addButton(large, tag);
        // Five buttons to a row: tag 7 lands in row 7 / 5 = 1, column 7 % 5 = 2.
        grid->addWidget(large, tag / kGridColumns, tag % kGridColumns);

        auto* small = new QToolButton(_toolbar);
        small->setObjectName(QStringLiteral("pane_toolbar_button_%1").arg(tag));
        small->setToolTip(record.tooltip);
        small->setIcon(QIcon(record.icon.pixmap(24, 24)));
        small->setIconSize(QSize(24, 24));
        small->setFixedSize(34, 34);
        small->setCheckable(true);
        small->setAutoRaise(true);
        // Both groups use the pane's index as the button id, so either click reaches selectPanel
        // with the same tag.
        MTX_pane_toolbar_buttons->addButton(small, tag);
        toolbarRow->addWidget(small);
    }
    toolbarRow->addStretch(1);
    addHighlightImageToMatrixButtons(MTX_pane_toolbar_buttons, false);
    QObject::connect(
        MTX_pane_buttons, &QButtonGroup::idClicked, VIEW_pane_buttons, [this](int tag) { selectPanel(tag); });
    QObject::connect(
        MTX_pane_toolbar_buttons, &QButtonGroup::idClicked, _toolbar, [this](int tag) { selectPanel(tag); });
    // Measured only now that the grid is full. The fixed height makes minimum and maximum equal,
    // so placeView leaves it alone.
    VIEW_pane_buttons->setFixedHeight(VIEW_pane_buttons->sizeHint().height());

    showPaneListButtons();
    // Stays disabled until a pane reports a change through i_am_ok or Revert is used.
    BTN_OK->setEnabled(false);
}

QStringList PreferencesPanel::paneNames() const
{
    QStringList names;
    for (const PaneRecord& record : _preferencePanes)
        names.append(record.name);
    return names;
}

void PreferencesPanel::openKeyboardShortcutsList()
{
    if (KeyBindingsListPanel* list = KeyBindingsListPanel::sharedInstance())
        list->toggle();
}

void PreferencesPanel::show()
{
    if (!WIN_preference)
        return;
    // Centred only when it is about to appear; a window already on screen stays where the user put
    // it.
    if (!WIN_preference->isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = WIN_preference->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            WIN_preference->move(frame.topLeft());
        }
    }
    WIN_preference->show();
    WIN_preference->raise();
    WIN_preference->activateWindow();
}

void PreferencesPanel::placeView(QWidget* view)
{
    // The old view is hidden and taken out of the layout but not deleted, so its controls keep
    // their state for the next visit.
    if (_selectedPaneView && _selectedPaneView != view) {
        _contentLayout->removeWidget(_selectedPaneView);
        _selectedPaneView->hide();
    }
    if (view->parentWidget() != _content)
        view->setParent(_content);
    // A view keeps the height it was made with; the window grows or shrinks around it, its top
    // edge staying where it is.
    if (view->minimumHeight() != view->maximumHeight())
        view->setFixedHeight(view->sizeHint().height());
    // A view 400 high gives a window of 400 + 70 + 50 = 520.
    const int height = view->height() + kToolbarHeight + kButtonRowHeight;
    if (_contentLayout->indexOf(view) < 0)
        _contentLayout->addWidget(view);
    view->show();
    _selectedPaneView = view;
    // A window the user has widened keeps its width; one narrower than 640 is brought up to 640.
    const int width = std::max(WIN_preference->width(), kMinimumWidth);
    // Equal minimum and maximum heights lock the height to the view, while the width can still be
    // enlarged.
    WIN_preference->setMinimumSize(kMinimumWidth, height);
    WIN_preference->setMaximumHeight(height);
    const QPoint topLeft = WIN_preference->geometry().topLeft();
    WIN_preference->setGeometry(QRect(topLeft, QSize(width, height)));
}

void PreferencesPanel::selectPanel(int tag)
{
    if (!WIN_preference || tag < 0 || size_t(tag) >= _preferencePanes.size())
        return;
    if (!WIN_preference->isVisible())
        show();
    // An edit in progress in the previous pane ends here.
    WIN_preference->setFocus();
    // Needed when the pane was chosen from the grid or by the program. setChecked does not emit
    // idClicked, so this does not call selectPanel again.
    if (QAbstractButton* small = MTX_pane_toolbar_buttons->button(tag); small && !small->isChecked())
        small->setChecked(true);

    PaneRecord& record = _preferencePanes[size_t(tag)];
    _selectedPane = record.object.get();
    // The first call builds the view and loads the values; later calls return the same view with
    // any unsaved edits still in it.
    QWidget* view = _selectedPane->initWithPanel(this);
    if (!view)
        return;
    // From here on OK and Cancel include this pane. One never shown has no loaded fields to write
    // or reset.
    if (!record.pane)
        record.pane = view;
    placeView(view);
    WIN_preference->setWindowTitle(record.name);
    WIN_preference->update();
}

void PreferencesPanel::showPaneListButtons()
{
    if (!WIN_preference)
        return;
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
    // moment it takes to clear it.
    MTX_pane_toolbar_buttons->setExclusive(false);
    if (QAbstractButton* checked = MTX_pane_toolbar_buttons->checkedButton())
        checked->setChecked(false);
    MTX_pane_toolbar_buttons->setExclusive(true);
    // Tested after the unchecking, so the small buttons are cleared even when the list is already
    // showing.
    if (_selectedPaneView == VIEW_pane_buttons)
        return;
    _selectedPane = nullptr;
    placeView(VIEW_pane_buttons);
    WIN_preference->setFocus();
    WIN_preference->setWindowTitle(
        localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Preferences")));
    WIN_preference->update();
}

void PreferencesPanel::writeToPrefs()
{
    // Values that cannot be stored keep the window open on their pane, with the reason shown.
    for (size_t i = 0; i < _preferencePanes.size(); ++i) {
        const PaneRecord& record = _preferencePanes[i];
        if (!record.pane)
            continue;
        // A group without a mark will not be written, so its values need no check.
        if (_changedAttributesDictionary->objectForKey(record.object->groupName()).isNil())
            continue;
        const QString problem = record.object->validationProblem();
        if (!problem.isEmpty()) {
            // The record's index is also its tag. The message is set after the switch, so a call
            // to i_am_ok during it cannot wipe the text.
            if (_selectedPane != record.object.get())
                selectPanel(int(i));
            showProblem(problem);
            return;
        }
    }
    showProblem(QString());
    // Each pane looks up its own mark here, so the dictionary must not be emptied before this loop
    // is done.
    for (const PaneRecord& record : _preferencePanes)
        if (record.pane)
            record.object->writeToPrefs();
    WIN_preference->close();
    BTN_OK->setEnabled(false);
    // A copy is announced: a receiver that keeps it still sees the groups after the emptying.
    _applicationDefaults.savePreferences(_changedAttributesDictionary->mutableCopy());
    _changedAttributesDictionary->removeAllObjects();
}

void PreferencesPanel::cancel()
{
    // Every pane that has been shown is reloaded, marked or not: first the fields from the user
    // defaults, then the controls from the fields.
    for (const PaneRecord& record : _preferencePanes) {
        if (!record.pane)
            continue;
        record.object->loadPrefs();
        record.object->synchronizeToDefaults();
    }
    showProblem(QString());
    WIN_preference->close();
    // Without this, the dropped edits would still count as changes at the next OK.
    _changedAttributesDictionary->removeAllObjects();
}

void PreferencesPanel::revertToDefault()
{
    // The base pane loads its registered values and marks its group; the user defaults change only
    // on OK.
    if (_selectedPane)
        _selectedPane->revertToDefault();
    BTN_OK->setEnabled(true);
}

UserDefaults& PreferencesPanel::defaults() const
{
    return _applicationDefaults.defaults();
}

Ref<Dictionary> PreferencesPanel::defaultDictionaryForName(const QString& group) const
{
    const Ref<Dictionary> groupDictionary = ApplicationDefaults::defaultDictionary()->dictionaryForKey(group);
    // An unknown group gives an empty dictionary, not null, so the pane's source still counts as a
    // group dictionary.
    return groupDictionary ? groupDictionary : Dictionary::create();
}

void PreferencesPanel::markChanged(const QString& group)
{
    // Only the key's presence is tested, so marking a group twice has no further effect.
    _changedAttributesDictionary->setObject(Value(true), group);
}

void PreferencesPanel::i_am_ok()
{
    // A new edit also clears the reason shown for an earlier refusal; the next OK checks the
    // values again.
    BTN_OK->setEnabled(true);
    showProblem(QString());
}

void PreferencesPanel::setCustomizedMenuWithNumber(int number)
{
    if (_shortcuts)
        _shortcuts->setCustomizedMenuWithNumber(number);
}

Ref<Dictionary> PreferencesPanel::defaultMenuDictionary() const
{
    // Null when the panel was made without a shortcut manager, so callers must test the result.
    return _shortcuts ? _shortcuts->defaultMenuDictionary() : nullptr;
}

QString PreferencesPanel::problemMessage() const
{
    return _problem ? _problem->text() : QString();
}

void PreferencesPanel::showProblem(const QString& message)
{
    if (_problem)
        _problem->setText(message);
}

} // namespace ziv
