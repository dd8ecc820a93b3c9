/*
 * Runs the one floating find panel, which holds the find and replace texts and the search options
 * but does no searching itself. Buttons send an action name to the front client, and typed text is
 * copied to the clients' toolbar fields. An option click changes a member first, then the controls
 * are set from the members, and for options that affect highlighting the clients are told to
 * redraw. Texts, options and visibility are read from the user defaults at construction and
 * written back by doTermination().
 */
#include "filters/FindPanel.h"

#include "model/ModelDefaults.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

// Set by the constructor and cleared by the destructor, so it never outlives the panel it points
// to.
FindPanel* g_findPanel = nullptr;

// Registration, loading and saving share these keys; changing one leaves the value users have
// stored under the old name unread.
const QString kFindString = QStringLiteral("findPanel.findString");
const QString kReplaceString = QStringLiteral("findPanel.replaceString");
const QString kCaseInsensitive = QStringLiteral("findPanel.caseInsensitive");
const QString kWordMatchMode = QStringLiteral("findPanel.wordMatchMode");
const QString kFindDisplayedItems = QStringLiteral("findPanel.findDisplayedItems");
const QString kShowAllResults = QStringLiteral("findPanel.showAllResults");
const QString kFindHoistedFamily = QStringLiteral("findPanel.find_hoisted_family");
const QString kIsFindPanelShown = QStringLiteral("global.isFindPanelShown");

// The entries of the word-match menu, their tags being the modes.
const std::pair<const char*, int> kWordModes[]
    = {{"Contains", 0}, {"Starts Word", 1}, {"Ends Word", 2}, {"Whole Word", 3}};

} // namespace

// Creates the panel on first use. allocInit() can return null only when a panel exists, and that
// case is answered before it is called.
FindPanel* FindPanel::sharedInstance()
{
    return g_findPanel ? g_findPanel : allocInit();
}

FindPanel* FindPanel::allocInit()
{
    if (g_findPanel) {
        platformLog(QStringLiteral("Attempt to allocate more than one FindPanel object!"));
        return nullptr;
    }
    return new FindPanel();
}

// Lets a caller ask for the panel without creating it, which sharedInstance() would do.
bool FindPanel::exists()
{
    return g_findPanel != nullptr;
}

FindPanel::FindPanel()
    : QWidget(nullptr, Qt::Tool)
{
    // Set before anything else, so that code reached during construction that calls
    // sharedInstance() gets this panel and does not start a second one.
    g_findPanel = this;
    setObjectName(QStringLiteral("PNL_find"));
    setWindowTitle(tr("Find"));
    // The panel becomes key only when one of its fields is clicked or it is opened.
    setAttribute(Qt::WA_ShowWithoutActivating);

    TEXT_find = new QLineEdit(this);
    TEXT_find->setObjectName(QStringLiteral("TEXT_find"));
    TEXT_find_replace = new QLineEdit(this);
    TEXT_find_replace->setObjectName(QStringLiteral("TEXT_find_replace"));
    // The action name is used twice: as a property by which button() finds the button, and in the
    // click handler. The handler keeps only the char pointer, so the name must be a string literal
    // or live as long as the button.
    auto makeButton = [this](const QString& title, const char* name, const char* action) {
        auto* button = new QPushButton(title, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("ziv.action", QString::fromLatin1(action));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
            [this, action] { sendToFrontDocument(QString::fromLatin1(action)); });
        return button;
    };
    BTN_find_replaceAll = makeButton(tr("Replace All"), "BTN_find_replaceAll", "replaceAllFromPanel:");
    BTN_find_replace = makeButton(tr("Replace"), "BTN_find_replace", "replaceFromPanel:");
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    BTN_find_replaceAndFind
        = makeButton(tr("Replace && Find"), "BTN_find_replaceAndFind", "replaceAndFindFromPanel:");
    BTN_find_previous = makeButton(tr("Previous"), "BTN_find_previous", "findPreviousFromPanel:");
    BTN_find_next = makeButton(tr("Next"), "BTN_find_next", "findNextFromPanel:");
    TEXT_find_message = new QLabel(this);
    TEXT_find_message->setObjectName(QStringLiteral("TEXT_find_message"));

    _caseControl = new QCheckBox(tr("Ignore Case"), this);
    _wordControl = new QComboBox(this);
    // The mode is stored as item data, so the code reads it from there and does not depend on the
    // translated title.
    for (const auto& [title, tag] : kWordModes)
        _wordControl->addItem(tr(title), tag);
    _displayedControl = new QCheckBox(tr("Displayed Items Only"), this);
    _allResultsControl = new QCheckBox(tr("Highlight All Results"), this);
    _hoistedControl = new QCheckBox(tr("Hoisted Item Only"), this);
    // toggled also fires when code calls setChecked(), so the check boxes ignore it while
    // updateOptionControls() is at work.
    connect(_caseControl, &QCheckBox::toggled, this, [this] {
        if (!_updatingControls)
            toggleCaseSensitive();
    });
    // activated fires only on the user's choice, not on setCurrentIndex(), so this handler needs
    // no such guard.
    connect(_wordControl, &QComboBox::activated, this,
        [this](int index) { toggleLiteralSearch(_wordControl->itemData(index).toInt()); });
    connect(_displayedControl, &QCheckBox::toggled, this, [this] {
        if (!_updatingControls)
            toggleFindForDisplayedItems();
    });
    connect(_allResultsControl, &QCheckBox::toggled, this, [this] {
        if (!_updatingControls)
            toggleShowAllResults();
    });
    connect(_hoistedControl, &QCheckBox::toggled, this, [this] {
        if (!_updatingControls)
            toggleFindForHoistedFamily();
    });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(tr("Find:"), this), 0, 0);
    fields->addWidget(TEXT_find, 0, 1);
    fields->addWidget(new QLabel(tr("Replace:"), this), 1, 0);
    fields->addWidget(TEXT_find_replace, 1, 1);
    auto* options = new QHBoxLayout;
    for (QWidget* control : {static_cast<QWidget*>(_caseControl), static_cast<QWidget*>(_wordControl),
             static_cast<QWidget*>(_displayedControl), static_cast<QWidget*>(_allResultsControl),
             static_cast<QWidget*>(_hoistedControl)})
        options->addWidget(control);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BTN_find_replaceAll);
    buttons->addWidget(BTN_find_replace);
    buttons->addWidget(BTN_find_replaceAndFind);
    buttons->addStretch();
    buttons->addWidget(BTN_find_previous);
    buttons->addWidget(BTN_find_next);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(options);
    layout->addWidget(TEXT_find_message);
    layout->addLayout(buttons);

    // textEdited, unlike textChanged, is silent on setText(), so a string that a client puts into
    // the panel is not sent back to the clients.
    connect(TEXT_find, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
    // Return in the find field is Find Next, as the panel's default button.
    connect(TEXT_find, &QLineEdit::returnPressed, this, [this] {
        if (!TEXT_find->text().isEmpty())
            sendToFrontDocument(QStringLiteral("findNextFromPanel:"));
    });
    connect(TEXT_find_replace, &QLineEdit::textEdited, this, [this](const QString& text) {
        for (FindPanelClient* client : _clients)
            client->setReplaceStringToToolbar(text);
    });
    // Comes last because it fills the fields and sets the state of buttons and options, all of
    // which must exist by then.
    doInitialization();
}

FindPanel::~FindPanel()
{
    // The observer's closure holds this panel's address, so it must be gone before the panel is.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (g_findPanel == this)
        g_findPanel = nullptr;
}

void FindPanel::doInitialization()
{
    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification& notification) {
            // The defaults object travels as a pointer; without one the model's defaults are meant.
            const Value given = notification.userInfo
                ? notification.userInfo->objectForKey(QStringLiteral("defaults"))
                : Value();
            doTermination(given.type() == Value::Type::Pointer
                    ? static_cast<UserDefaults*>(const_cast<void*>(given.toPointer()))
                    : &model_defaults::userDefaults());
        },
        ZiVObjectTerminationNotification, Value());
    UserDefaults& defaults = model_defaults::userDefaults();
    // Registered before the reads below, as these values stand in for keys with nothing stored. A
    // first run thus ignores case, matches in mode 0 (Contains) and highlights all results.
    Ref<Dictionary> registered = Dictionary::create();
    registered->setObject(QString(), kFindString);
    registered->setObject(QString(), kReplaceString);
    registered->setObject(true, kCaseInsensitive);
    registered->setObject(0, kWordMatchMode);
    registered->setObject(false, kFindDisplayedItems);
    registered->setObject(true, kShowAllResults);
    registered->setObject(false, kFindHoistedFamily);
    defaults.registerDefaults(*registered);

    setFindStringToPanel(defaults.stringForKey(kFindString));
    if (const QString replace = defaults.stringForKey(kReplaceString); !replace.isNull())
        setReplaceStringToPanel(replace);
    // The nib's state of the find buttons: usable once there is something to find.
    const bool hasString = !TEXT_find->text().isEmpty();
    // setFindStringToPanel() sets only the three replace buttons, so these two get their state
    // here.
    BTN_find_next->setEnabled(hasString);
    BTN_find_previous->setEnabled(hasString);
    // Despite its name, the member is true when case is ignored: it is stored under the
    // case-insensitive key and ticks the Ignore Case box.
    _isCaseSensitive = defaults.boolForKey(kCaseInsensitive);
    _wordMatchMode = int(defaults.integerForKey(kWordMatchMode));
    _isVisibleItemOnly = defaults.boolForKey(kFindDisplayedItems);
    _showAllResults = defaults.boolForKey(kShowAllResults);
    _isHoistedFamilyOnly = defaults.boolForKey(kFindHoistedFamily);
    updateOptionControls();
    if (defaults.boolForKey(kIsFindPanelShown))
        show();
}

// Writes to the given defaults, or to the model's when `into` is null. The keys are those read in
// doInitialization(), so an option added to one must be added to the other.
void FindPanel::doTermination(UserDefaults* into)
{
    // postRedraw() posts with this panel as the sender; its notifications still waiting in the
    // queue are dropped here.
    dequeueAllNotificationsFrom(Value::pointer(this));
    UserDefaults& defaults = into ? *into : model_defaults::userDefaults();
    defaults.setObject(isVisible(), kIsFindPanelShown);
    defaults.setObject(findString(), kFindString);
    defaults.setObject(replaceString(), kReplaceString);
    defaults.setObject(_isCaseSensitive, kCaseInsensitive);
    defaults.setObject(_wordMatchMode, kWordMatchMode);
    defaults.setObject(_isVisibleItemOnly, kFindDisplayedItems);
    defaults.setObject(_showAllResults, kShowAllResults);
    defaults.setObject(_isHoistedFamilyOnly, kFindHoistedFamily);
}

// Builds a new dictionary at each call, so a caller gets the options as they stand now. An empty
// text is left out rather than stored: with "abc" to find and no replacement there is a "find
// string" but no "replace string" entry, and a reader must take the missing key as empty.
Ref<Dictionary> FindPanel::getFindOptions() const
{
    Ref<Dictionary> options = Dictionary::create();
    options->setObject(_isCaseSensitive, QStringLiteral("case insensitive"));
    options->setObject(_wordMatchMode, QStringLiteral("word"));
    options->setObject(_isVisibleItemOnly, QStringLiteral("only displayed item"));
    options->setObject(_isHoistedFamilyOnly, QStringLiteral("only hoisted family"));
    if (const QString find = findString(); !find.isEmpty())
        options->setObject(find, QStringLiteral("find string"));
    if (const QString replace = replaceString(); !replace.isEmpty())
        options->setObject(replace, QStringLiteral("replace string"));
    return options;
}

QString FindPanel::findString() const
{
    return TEXT_find->text();
}

QString FindPanel::replaceString() const
{
    return TEXT_find_replace->text();
}

// Null means no change, while an empty string clears the field and disables the replace buttons.
// The toolbars are not told, as setText() does not fire textEdited.
void FindPanel::setFindStringToPanel(const QString& string)
{
    if (string.isNull())
        return;
    TEXT_find->setText(string);
    const bool enabled = !string.isEmpty();
    BTN_find_replace->setEnabled(enabled);
    BTN_find_replaceAll->setEnabled(enabled);
    BTN_find_replaceAndFind->setEnabled(enabled);
}

// Here null clears the field, unlike in setFindStringToPanel(), which is why doInitialization()
// tests for null before calling.
void FindPanel::setReplaceStringToPanel(const QString& string)
{
    TEXT_find_replace->setText(string.isNull() ? QString() : string);
}

void FindPanel::setStringToMessage(const QString& message)
{
    TEXT_find_message->setText(message.isNull() ? QString() : message);
}

QString FindPanel::message() const
{
    return TEXT_find_message->text();
}

// Showing alone would not activate the panel, because of WA_ShowWithoutActivating, so it is
// activated explicitly before the find field takes the focus. Selecting the old text lets typing
// replace it.
void FindPanel::openFindPanel()
{
    show();
    raise();
    activateWindow();
    TEXT_find->setFocus(Qt::OtherFocusReason);
    TEXT_find->selectAll();
    postRedraw();
}

// Flips the member and then sets the box from it, so the method also works when called from
// elsewhere than the check box.
void FindPanel::toggleCaseSensitive()
{
    _isCaseSensitive = !_isCaseSensitive;
    updateOptionControls();
    postRedraw();
}

void FindPanel::toggleShowAllResults()
{
    _showAllResults = !_showAllResults;
    updateOptionControls();
    postRedraw();
}

// Sets the mode to the given tag, 0 to 3 from the menu, instead of flipping a state.
void FindPanel::toggleLiteralSearch(int tag)
{
    _wordMatchMode = tag;
    updateOptionControls();
    postRedraw();
}

// Posts no redraw; the new value reaches a search through getFindOptions().
void FindPanel::toggleFindForDisplayedItems()
{
    _isVisibleItemOnly = !_isVisibleItemOnly;
    updateOptionControls();
}

void FindPanel::toggleFindForHoistedFamily()
{
    _isHoistedFamilyOnly = !_isHoistedFamilyOnly;
    updateOptionControls();
}

// A new client goes to the front; null and a client already listed are ignored, and the latter
// keeps its place. The list holds plain pointers, so a client must call removeClient() before it
// is destroyed.
void FindPanel::addClient(FindPanelClient* client)
{
    if (client && std::find(_clients.begin(), _clients.end(), client) == _clients.end())
        _clients.insert(_clients.begin(), client);
}

void FindPanel::removeClient(FindPanelClient* client)
{
    std::erase(_clients, client);
}

// Removal comes first because addClient() would leave a known client where it is. With A, B, C
// listed, moving C gives C, A, B; a client not yet listed is simply added.
void FindPanel::moveClientToFront(FindPanelClient* client)
{
    removeClient(client);
    addClient(client);
}

// The action must match in full, with its closing colon, as in "findNextFromPanel:". An unknown
// action gives null.
QPushButton* FindPanel::button(const QString& action) const
{
    for (QPushButton* each :
        {BTN_find_next, BTN_find_previous, BTN_find_replace, BTN_find_replaceAll, BTN_find_replaceAndFind})
        if (each->property("ziv.action").toString() == action)
            return each;
    return nullptr;
}

void FindPanel::closeEvent(QCloseEvent* event)
{
    // The windows' own fields take the panel's strings when it closes.
    for (FindPanelClient* client : std::vector<FindPanelClient*>(_clients)) {
        // Passes on texts set by code as well, which the typing handlers never sent. The loop runs
        // over a copy because a client may change the list during the call.
        client->setFindStringToToolbar(findString());
        client->setReplaceStringToToolbar(replaceString());
    }
    QWidget::closeEvent(event);
    postRedraw();
}

// A plain QWidget, unlike a QDialog, does not close on Escape by itself. Going through close()
// runs closeEvent(), so the toolbars get the texts this way too.
void FindPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs on each edit of the find field and keeps all five buttons usable only while there is text.
void FindPanel::controlTextDidChange()
{
    const QString text = TEXT_find->text();
    for (FindPanelClient* client : std::vector<FindPanelClient*>(_clients))
        client->setFindStringToToolbar(text);
    const bool enabled = !text.isEmpty();
    for (QPushButton* each :
        {BTN_find_next, BTN_find_previous, BTN_find_replace, BTN_find_replaceAll, BTN_find_replaceAndFind})
        each->setEnabled(enabled);
}

// The flag keeps the boxes from acting on their own update. Without it, a member turned true would
// tick its box, the box would fire toggled, and the toggle method would turn the member back to
// false.
void FindPanel::updateOptionControls()
{
    _updatingControls = true;
    _caseControl->setChecked(_isCaseSensitive);
    const int index = _wordControl->findData(_wordMatchMode);
    // findData() gives -1 for a mode the menu lacks, such as 7; the menu then shows its first
    // entry while the member keeps its value.
    _wordControl->setCurrentIndex(index >= 0 ? index : 0);
    _displayedControl->setChecked(_isVisibleItemOnly);
    _allResultsControl->setChecked(_showAllResults);
    _hoistedControl->setChecked(_isHoistedFamilyOnly);
    _updatingControls = false;
}

// Announces the change twice over: as a notification for whoever observes it, and by a direct call
// to each client, again over a copy of the list.
void FindPanel::postRedraw()
{
    postNotificationNameOnMainThread(QStringLiteral("ZiV document redraw"), Value::pointer(this));
    for (FindPanelClient* client : std::vector<FindPanelClient*>(_clients))
        client->findHighlightOptionsChanged();
}

// With no client registered the action is dropped without a message.
void FindPanel::sendToFrontDocument(const QString& action)
{
    if (FindPanelClient* client = frontClient())
        client->performFindPanelAction(action);
}

} // namespace ziv
