/*
 * Runs a find over a list of document files and shows each file with its hits in a tree. The file
 * list is the shared state: every entry is a dictionary holding the path and, after a search, the
 * hits, the password or the problem, and the tree rows refer back to it by index. A search takes
 * either a typed string or the rules of the filter editor, packs them with the paths into a job
 * and runs that on a worker thread. The worker reports back through the main thread, where the
 * results are merged into the entries by position and the tree is rebuilt. The controls that edit
 * the list are disabled meanwhile. At termination the list, the string, the rules and the layout
 * go to the user defaults, from which the next panel is set up.
 */
#include "filters/MultiFileFindPanel.h"

#include "filters/FilterEditor.h"
#include "filters/FindPanel.h"
#include "model/ModelDefaults.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "stylesheet/FilterManager.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"
#include "filters/FiltersShared.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Assigned only after the constructor has returned, so during construction exists() still answers
// false. Code run from the constructor must not call sharedInstance(), which would build a second
// panel.
MultiFileFindPanel* gPanel = nullptr;

// The keys down to the aspect ratio name values in the user defaults; the four after it name the
// fields of one file list entry. Changing one of the former loses what users have stored under it.
const QString kMultiFindString = QStringLiteral("multiFileFindPanel.findString");
const QString kFindType = QStringLiteral("multiFileFindPanel.findType");
const QString kMultiFindIsShown = QStringLiteral("multiFileFindPanel.isMultiFindPanelShown");
const QString kFileList = QStringLiteral("multiFileFindPanel.multiFileFindList");
const QString kFilter = QStringLiteral("multiFileFindPanel.filter");
const QString kMultiFindAspectRatio = QStringLiteral("multiFileFindPanel.aspectRatio");
const QString kFilename = QStringLiteral("filename");
const QString kItems = QStringLiteral("items");
const QString kPassword = QStringLiteral("password");
const QString kProblem = QStringLiteral("problem");

// In string mode the upper pane is pinned to the first height. The second is the least height of
// either pane in rules mode, and also the upper pane's height when no ratio is stored.
constexpr int kStringPaneHeight = 62;
constexpr int kMinimumPaneHeight = 120;
// Extra item data beside Qt::UserRole, which holds a combo box entry's number. The source role
// tells which filter list an entry came from and is empty for the two built-in entries; the index
// role ties a tree row to its file or hit.
constexpr int kSourceRole = Qt::UserRole + 1;
constexpr int kIndexRole = Qt::UserRole + 2;

// The key doubles as the text to look up, so it has to match the FindStrings table exactly,
// placeholders such as %@ and %d included. The callers replace those themselves.
QString findString(const char* key)
{
    return localizedString(QStringLiteral("FindStrings"), QString::fromLatin1(key));
}

// The order is fixed by reloadResults(), which fills the cells by number: hits go to column 3, the
// label to 4, the check marks to 5 through 9 and the clone count to 10. A column inserted here
// shifts those numbers.
const char* const kColumns[][2] = {{"filename", "Document"}, {"created", "Created"}, {"modified", "Modified"},
    {"hits", "Hits"}, {"label", "Label"}, {"hidden", "Hidden"}, {"bookmarked", "Bookmarked"}, {"locked", "Locked"},
    {"checked", "Checked"}, {"connections", "Connections"}, {"clones", "Clones"}};

// An invalid date gives an empty cell. That happens for the creation date on file systems that do
// not record one.
QString shortDate(const QDateTime& date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

// A hit's text may be stored styled or plain; a value of another kind gives an empty string rather
// than a conversion.
QString plainText(const Value& value)
{
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.isString() ? value.toString() : QString();
}

} // namespace

// One set of callbacks for the whole process, created on first use. Each callback is tested before
// it is called, so one left unset falls back to the file dialog or simply does nothing.
MultiFileFindPanel::Hooks& MultiFileFindPanel::hooks()
{
    static Hooks installed;
    return installed;
}

MultiFileFindPanel* MultiFileFindPanel::sharedInstance()
{
    if (!gPanel)
        gPanel = new MultiFileFindPanel;
    return gPanel;
}

bool MultiFileFindPanel::exists()
{
    return gPanel != nullptr;
}

// The destructor clears gPanel as well; deleting a null pointer is harmless, so this may be called
// when no panel exists.
void MultiFileFindPanel::destroySharedInstance()
{
    delete gPanel;
    gPanel = nullptr;
}

// The panel has no parent widget, so Qt does not delete it with another window;
// destroySharedInstance() does. The file list must exist before doInitialization(), which appends
// the stored paths to it.
MultiFileFindPanel::MultiFileFindPanel()
    : QWidget(nullptr, Qt::Tool)
    , _multiFindFileList(Array::create())
{
    setObjectName(QStringLiteral("PNL_multi_find"));
    setWindowTitle(tr("Multi-File Find"));
    doInitialization();
}

// The order matters. Observers go first so that no notification reaches a half-destroyed panel,
// then the stop flag is raised, and only then is the worker waited for. The wait cannot be
// dropped: the job holds a pointer to _needToStop, which is a member of this object.
MultiFileFindPanel::~MultiFileFindPanel()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    _needToStop = true;
    _needToExit = true;
    if (_worker) {
        // Without this the finished handler could still be delivered and would handle a worker
        // that is deleted just below.
        _worker->disconnect(this);
        _worker->wait();
        delete _worker;
        _worker = nullptr;
    }
    if (gPanel == this)
        gPanel = nullptr;
}

// Creates the widgets and their connections only; the contents come from doInitialization(). The
// handlers use the filter editor, which does not exist yet, so nothing here may trigger one of
// them after it is connected.
void MultiFileFindPanel::buildPanel()
{
    auto* column = new QVBoxLayout(this);
    SPLTV_window = new QSplitter(Qt::Vertical, this);
    SPLTV_window->setObjectName(QStringLiteral("SPLTV_window"));
    SPLTV_window->setChildrenCollapsible(false);
    column->addWidget(SPLTV_window);

    BOX_conditions_pane = new QWidget;
    BOX_conditions_pane->setObjectName(QStringLiteral("BOX_conditions_pane"));
    auto* conditions = new QVBoxLayout(BOX_conditions_pane);
    auto* findRow = new QHBoxLayout;
    TEXT_multi_find = new QLineEdit;
    TEXT_multi_find->setObjectName(QStringLiteral("TEXT_multi_find"));
    PUB_filters = new QComboBox;
    PUB_filters->setObjectName(QStringLiteral("PUB_filters"));
    PUB_filters->addItem(tr("Find String"), int(KindString));
    PUB_filters->addItem(tr("Find with Rules"), int(KindRules));
    BTN_find = new QPushButton(filterString("Find"));
    BTN_find->setObjectName(QStringLiteral("BTN_find"));
    // The tag tells startFind() what a click means: 0 starts a search, 1 cancels the running one.
    // setSearching() switches it together with the button's title.
    BTN_find->setProperty("tag", 0);
    findRow->addWidget(TEXT_multi_find, 1);
    findRow->addWidget(PUB_filters);
    findRow->addWidget(BTN_find);
    conditions->addLayout(findRow);
    BOX_conditions = new QWidget;
    BOX_conditions->setObjectName(QStringLiteral("BOX_conditions"));
    auto* box = new QVBoxLayout(BOX_conditions);
    box->setContentsMargins(0, 0, 0, 0);
    conditions->addWidget(BOX_conditions, 1);
    SPLTV_window->addWidget(BOX_conditions_pane);

    BOX_results_pane = new QWidget;
    BOX_results_pane->setObjectName(QStringLiteral("BOX_results_pane"));
    BOX_results_pane->setMinimumHeight(kMinimumPaneHeight);
    auto* results = new QVBoxLayout(BOX_results_pane);
    OTLV_multi_find_results = new QTreeWidget;
    OTLV_multi_find_results->setObjectName(QStringLiteral("OTLV_multi_find_results"));
    QStringList titles;
    for (const auto& columnTitle : kColumns)
        titles.append(tr(columnTitle[1]));
    OTLV_multi_find_results->setHeaderLabels(titles);
    OTLV_multi_find_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OTLV_multi_find_results->header()->setStretchLastSection(false);
    OTLV_multi_find_results->setColumnWidth(0, 260);
    results->addWidget(OTLV_multi_find_results, 1);
    auto* buttons = new QHBoxLayout;
    BTN_add = new QPushButton(tr("Add\u2026"));
    BTN_add->setObjectName(QStringLiteral("BTN_add"));
    BTN_remove = new QPushButton(tr("Remove"));
    BTN_remove->setObjectName(QStringLiteral("BTN_remove"));
    BTN_clear = new QPushButton(tr("Clear"));
    BTN_clear->setObjectName(QStringLiteral("BTN_clear"));
    PI_multi_find = new QProgressBar;
    PI_multi_find->setObjectName(QStringLiteral("PI_multi_find"));
    PI_multi_find->setRange(0, 1);
    PI_multi_find->setValue(0);
    PI_multi_find->setTextVisible(false);
    PI_multi_find->setMaximumWidth(120);
    TEXT_multi_find_info = new QLabel;
    TEXT_multi_find_info->setObjectName(QStringLiteral("TEXT_multi_find_info"));
    TEXT_multi_find_info->setTextFormat(Qt::PlainText);
    buttons->addWidget(BTN_add);
    buttons->addWidget(BTN_remove);
    buttons->addWidget(BTN_clear);
    buttons->addWidget(PI_multi_find);
    buttons->addWidget(TEXT_multi_find_info, 1);
    results->addLayout(buttons);
    SPLTV_window->addWidget(BOX_results_pane);
    resize(760, 520);

    connect(BTN_find, &QPushButton::clicked, this, [this] { startFind(BTN_find->property("tag").toInt(), true); });
    // Return passes false and so always searches for the typed string, never for the editor's
    // rules. The tag is fixed at 0, so Return cannot cancel a search.
    connect(TEXT_multi_find, &QLineEdit::returnPressed, this, [this] { startFind(0, false); });
    connect(TEXT_multi_find, &QLineEdit::textChanged, this, [this] { validateFindButton(); });
    // Qt emits activated only for a choice made by the user. The setCurrentIndex() calls in
    // updateFilterList() therefore do not reload a saved filter over rules being edited.
    connect(PUB_filters, &QComboBox::activated, this, [this](int index) { changeFindType(index); });
    connect(BTN_add, &QPushButton::clicked, this, [this] { multiFindPanelLoadFile(); });
    connect(BTN_remove, &QPushButton::clicked, this, [this] { multiFindPanelRemoveFile(); });
    connect(BTN_clear, &QPushButton::clicked, this, [this] { multiFindPanelClearFileList(); });
    connect(OTLV_multi_find_results, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* row) { doubleClickMultiFileFindTable(row); });
    connect(OTLV_multi_find_results, &QTreeWidget::itemSelectionChanged, this, [this] {
        QTreeWidgetItem* row = OTLV_multi_find_results->currentItem();
        // Only file rows can be removed; a hit row has a parent and leaves the button disabled.
        BTN_remove->setEnabled(!isSearching() && row && !row->parent());
    });
    connect(SPLTV_window, &QSplitter::splitterMoved, this, [this] {
        if (!isVisible())
            return;
        UserDefaults& defaults = model_defaults::userDefaults();
        // The ratio is taken of the height the two panes share, without the handle. An upper pane
        // of 150 in a total of 500 is stored as 0.3, and layOutPanesForKind() turns it back into
        // 150 at the same window size.
        const int total = SPLTV_window->height() - SPLTV_window->handleWidth();
        if (findType() == KindString || total <= 0)
            defaults.removeObjectForKey(kMultiFindAspectRatio);
        else
            defaults.setDouble(double(BOX_conditions_pane->height()) / total, kMultiFindAspectRatio);
    });
}

// Sets the panel up from the user defaults. The widgets, the undo manager and the filter editor
// have to exist before the string and the rules are filled in, since each step uses the ones
// before it.
void MultiFileFindPanel::doInitialization()
{
    UserDefaults& defaults = model_defaults::userDefaults();
    Ref<Dictionary> registered = Dictionary::create();
    registered->setObject(QString(), kMultiFindString);
    // Registered values apply only while nothing is stored, so a first launch starts in rules mode
    // with an empty string.
    registered->setObject(int(KindRules), kFindType);
    defaults.registerDefaults(*registered);

    // Paths whose file has gone since the last launch are dropped here. Only paths are stored, so
    // the entries start without hits, problems or passwords.
    if (const Ref<Array> paths = defaults.arrayForKey(kFileList))
        for (const Value& path : *paths)
            if (path.isString() && QFileInfo::exists(path.toString()))
                _multiFindFileList->addObject(Dictionary::create({{kFilename, path.toString()}}));

    buildPanel();
    _undoManager = std::make_unique<UndoManager>();
    const Value levels = defaults.objectForKey(QStringLiteral("global.maxUndoLevels"));
    // When the setting is absent the undo manager keeps its own limit instead of being given 0.
    if (!levels.isNil())
        _undoManager->setLevelsOfUndo(int(levels.toInt()));
    _filterEditor = std::make_unique<FilterEditor>();
    _filterEditor->setTarget(this);
    _filterEditor->setAction([this](const Ref<Array>& rules) { changeRules(rules); });
    if (QWidget* view = _filterEditor->panelView(); view && !view->parentWidget())
        BOX_conditions->layout()->addWidget(view);
    _filterEditor->setAutosaveName(QStringLiteral("ZiV 2 Filter Editor in Multi Files Find Panel"));

    safelyAddObserverToNotificationCenter(
        this,
        [this](const Notification& note) {
            // The sender may pass the defaults to write to as a raw pointer under "defaults";
            // without one the model's are used. The pointer has to stay valid for the duration of
            // the notification.
            UserDefaults* given = note.userInfo ? static_cast<UserDefaults*>(const_cast<void*>(
                                      note.userInfo->objectForKey(QStringLiteral("defaults")).toPointer()))
                                                : nullptr;
            doTermination(given ? *given : model_defaults::userDefaults());
        },
        ZiVObjectTerminationNotification, Value());
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateFilterList(); }, QStringLiteral("ZiV filter list change"), Value());

    // Setting the text fires textChanged and with it validateFindButton(), which may ask the
    // filter editor for its rules. This line must therefore stay below the creation of the editor.
    TEXT_multi_find->setText(defaults.stringForKey(kMultiFindString));
    updateFilterList();
    const int type = int(defaults.integerForKey(kFindType));
    const int index = PUB_filters->findData(type == KindString ? int(KindString) : int(KindRules));
    PUB_filters->setCurrentIndex(index < 0 ? 1 : index);
    Ref<Array> rules;
    const Value archived = defaults.objectForKey(kFilter);
    if (archived.type() == Value::Type::Data)
        rules = unarchiveObjectWithData(archived.toData()).toArray();
    // Reached when no rules are stored or the data does not decode to an array. As doTermination()
    // removes the key for an empty rule list, a panel closed without rules starts again with the
    // default filter.
    if (!rules)
        rules = defaultFilter()->objectForKey(QStringLiteral("rules")).toArray();
    _filterEditor->initPanelWithRules(rules, _undoManager.get());
    // The selection above was made in code and does not run changeFindType(), so the panes and the
    // button are brought in line explicitly.
    layOutPanesForKind();
    validateFindButton();
    reloadResults();
    BTN_remove->setEnabled(false);
    if (defaults.boolForKey(kMultiFindIsShown))
        openPanel();
}

// For the two built-in entries this is the kind itself; for a saved filter it is the filter's
// position in its own list, which means something only together with the entry's source role. An
// entry without data counts as KindRules.
int MultiFileFindPanel::findType() const
{
    const QVariant data = PUB_filters->currentData();
    return data.isValid() ? data.toInt() : int(KindRules);
}

QString MultiFileFindPanel::infoLine() const
{
    return TEXT_multi_find_info->text();
}

void MultiFileFindPanel::openPanel()
{
    show();
    raise();
    activateWindow();
}

// Fits the panes to the chosen kind. The limits are changed in an order that never leaves the
// minimum above the maximum: string mode lowers the minimum to 62 before the maximum, rules mode
// lifts the maximum before raising the minimum to 120.
void MultiFileFindPanel::layOutPanesForKind()
{
    const bool string = findType() == KindString;
    const int total = SPLTV_window->height() - SPLTV_window->handleWidth();
    if (string) {
        BOX_conditions->hide();
        BOX_conditions_pane->setMinimumHeight(kStringPaneHeight);
        BOX_conditions_pane->setMaximumHeight(kStringPaneHeight);
        SPLTV_window->setSizes({kStringPaneHeight, std::max(0, total - kStringPaneHeight)});
    } else {
        BOX_conditions_pane->setMaximumHeight(QWIDGETSIZE_MAX);
        BOX_conditions_pane->setMinimumHeight(kMinimumPaneHeight);
        const double ratio = model_defaults::userDefaults().doubleForKey(kMultiFindAspectRatio);
        // A missing ratio reads as 0 and selects the minimum height. With a total of 500, a ratio
        // of 0.4 gives the upper pane 200 and the lower one 300.
        const int top = ratio > 0.0 ? int(total * ratio) : kMinimumPaneHeight;
        SPLTV_window->setSizes({top, std::max(0, total - top)});
        BOX_conditions->show();
    }
    TEXT_multi_find->setEnabled(string);
    _filterEditor->setEnabled(findType() == KindRules);
}

// Choosing a saved filter replaces the rules in the editor with that filter's. The built-in
// entries have no source, so switching between them leaves the edited rules alone.
void MultiFileFindPanel::changeFindType(int index)
{
    if (index >= 0 && index != PUB_filters->currentIndex())
        PUB_filters->setCurrentIndex(index);
    const QString source = PUB_filters->currentData(kSourceRole).toString();
    if (source == QLatin1String("global"))
        selectFilter(FilterManager::sharedInstance()->globalFilters(), findType());
    else if (source == QLatin1String("library"))
        selectFilter(FilterManager::sharedInstance()->filtersInCollections(), findType());
    layOutPanesForKind();
    validateFindButton();
}

// A position outside the list changes nothing, while a filter without rules empties the editor.
// The panel's own undo manager is passed along each time the editor is filled.
void MultiFileFindPanel::selectFilter(const Ref<Array>& filters, int index)
{
    if (!filters || index < 0 || index >= filters->count())
        return;
    const Ref<Dictionary> filter = filters->objectAtIndex(index).toDictionary();
    const Ref<Array> rules = filter ? filter->objectForKey(QStringLiteral("rules")).toArray() : nullptr;
    _filterEditor->initPanelWithRules(rules ? rules : Array::create(), _undoManager.get());
}

void MultiFileFindPanel::updateFilterList()
{
    // The choice is noted before entries are removed, because removing the current entry makes the
    // combo box select another one.
    const int type = findType();
    const QString source = PUB_filters->currentData(kSourceRole).toString();
    // Removing from the end keeps the two built-in entries at positions 0 and 1, which the
    // fallback to index 1 below relies on.
    while (PUB_filters->count() > 2)
        PUB_filters->removeItem(PUB_filters->count() - 1);
    FilterManager* manager = FilterManager::sharedInstance();
    auto add = [this](const Ref<Array>& filters, const QString& from) {
        // An empty list adds no separator either, so the menu never ends in a bare line.
        if (!filters || filters->isEmpty())
            return;
        PUB_filters->insertSeparator(PUB_filters->count());
        for (qsizetype i = 0; i < filters->count(); ++i) {
            const Ref<Dictionary> filter = filters->objectAtIndex(i).toDictionary();
            PUB_filters->addItem(filter ? filter->stringForKey(QStringLiteral("title")) : QString(), int(i));
            PUB_filters->setItemData(PUB_filters->count() - 1, from, kSourceRole);
        }
    };
    add(manager->globalFilters(), QStringLiteral("global"));
    add(manager->filtersInCollections(), QStringLiteral("library"));
    // The chosen saved filter stays chosen while it is still listed.
    for (int i = 0; i < PUB_filters->count(); ++i)
        if (PUB_filters->itemData(i).isValid() && PUB_filters->itemData(i).toInt() == type
            && PUB_filters->itemData(i, kSourceRole).toString() == source) {
            // Number and source both have to match, since the third global filter and the third
            // library filter carry the same number 2. Separators have no data and are passed over;
            // without that test their missing value would read as 0.
            PUB_filters->setCurrentIndex(i);
            return;
        }
    PUB_filters->setCurrentIndex(1);
}

// A search needs at least one file plus either a string or a rule. During a search nothing is
// touched, because the button then serves as Cancel and must stay usable.
void MultiFileFindPanel::validateFindButton()
{
    if (isSearching())
        return;
    bool condition = false;
    if (findType() == KindString)
        condition = !TEXT_multi_find->text().isEmpty();
    else
        condition = !_filterEditor->rules()->isEmpty();
    BTN_find->setEnabled(!_multiFindFileList->isEmpty() && condition);
}

// Called by the filter editor with its new rules, so the button follows them directly.
void MultiFileFindPanel::changeRules(const Ref<Array>& rules)
{
    if (!isSearching())
        BTN_find->setEnabled(!_multiFindFileList->isEmpty() && rules && !rules->isEmpty());
}

void MultiFileFindPanel::multiFindPanelLoadFile()
{
    QStringList chosen;
    if (hooks().chooseFiles) {
        chosen = hooks().chooseFiles(this);
    } else {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        QStringList patterns;
        for (const QString& extension : nativeFileExtensions())
            patterns.append(QStringLiteral("*.") + extension);
        dialog.setNameFilter(tr("Documents (%1)").arg(patterns.join(QLatin1Char(' '))));
        // Packages are folders: the dialog lets folders be chosen as well as files.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles();
    }
    if (!chosen.isEmpty())
        addPaths(chosen);
    openPanel();
}

// Adds files and the documents found below folders, skipping paths already listed. The set of
// known paths also grows during the run, so a document chosen both directly and through its folder
// is added once.
void MultiFileFindPanel::addPaths(const QStringList& paths)
{
    QSet<QString> known;
    for (const Value& entry : *_multiFindFileList)
        if (const Ref<Dictionary> file = entry.toDictionary())
            known.insert(file->stringForKey(kFilename));
    int added = 0;
    auto add = [&](const QString& path) {
        if (known.contains(path))
            return;
        known.insert(path);
        _multiFindFileList->addObject(Dictionary::create({{kFilename, path}}));
        ++added;
    };
    for (const QString& chosen : paths) {
        const QFileInfo info(chosen);
        if (!info.exists())
            continue;
        // Paths are compared as text, so they are made absolute first; otherwise one file named in
        // two ways could be listed twice.
        const QString path = info.absoluteFilePath();
        // A folder with a document extension is a package and is added as one document. Any other
        // folder is searched through.
        if (info.isDir() && !isNativeFileExtention(info.suffix())) {
            TEXT_multi_find_info->setText(findString("Scanning %@").replace(QLatin1String("%@"), path));
            // A range of 0 to 0 makes Qt show a busy bar without a percentage; 0 to 1 brings back
            // the idle one.
            PI_multi_find->setRange(0, 0);
            QStringList found;
            QDirIterator walk(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (walk.hasNext()) {
                const QString below = walk.next();
                if (isNativeFileExtention(QFileInfo(below).suffix()))
                    found.append(path + QLatin1Char('/') + QDir(path).relativeFilePath(below));
            }
            // The directory iterator promises no order, so sorting gives the same list for the
            // same folder every time.
            found.sort();
            for (const QString& document : found)
                add(document);
            PI_multi_find->setRange(0, 1);
        } else {
            add(path);
        }
    }
    reloadResults();
    TEXT_multi_find_info->setText(tr("%1 files added.").arg(added));
    BTN_remove->setEnabled(!_multiFindFileList->isEmpty());
    validateFindButton();
}

void MultiFileFindPanel::multiFindPanelRemoveFile()
{
    QTreeWidgetItem* row = OTLV_multi_find_results->currentItem();
    if (!row || row->parent())
        return;
    // The row's number is valid only as long as the tree matches the list. Every change to the
    // list is therefore followed by reloadResults(): removing file 1 of 0, 1 and 2 makes the old
    // file 2 number 1.
    const int index = row->data(0, kIndexRole).toInt();
    if (index < 0 || index >= _multiFindFileList->count())
        return;
    // The path is read before the removal, as the index belongs to the next file or to none
    // afterwards.
    const QString path = _multiFindFileList->objectAtIndex(index).toDictionary()->stringForKey(kFilename);
    _multiFindFileList->removeObjectAtIndex(index);
    TEXT_multi_find_info->setText(tr("%1 removed.").arg(path));
    reloadResults();
    BTN_remove->setEnabled(!_multiFindFileList->isEmpty());
    validateFindButton();
}

void MultiFileFindPanel::multiFindPanelClearFileList()
{
    _multiFindFileList->removeAllObjects();
    reloadResults();
    TEXT_multi_find_info->setText(tr("File list cleared."));
    BTN_remove->setEnabled(false);
    validateFindButton();
}

// Starts a search, or with a nonzero tag asks the running one to stop. Cancelling only raises the
// flag; the button stays disabled until the worker has ended and finishFindWithHits() has shown
// what it returned.
void MultiFileFindPanel::startFind(int senderTag, bool fromFindButton)
{
    if (senderTag != 0) {
        _needToStop = true;
        BTN_find->setText(filterString("Canceling..."));
        BTN_find->setEnabled(false);
        return;
    }
    if (isSearching())
        return;
    Ref<Array> rules;
    if (fromFindButton && findType() != KindString) {
        rules = _filterEditor->rules();
    } else {
        const QString text = TEXT_multi_find->text();
        if (text.isEmpty())
            return;
        bool caseInsensitive = false;
        int word = 0;
        // The find panel's options are used only when that panel already exists, since
        // sharedInstance() would create it. Otherwise the string is searched case sensitively with
        // word mode 0.
        if (FindPanel::exists()) {
            const Ref<Dictionary> options = FindPanel::sharedInstance()->getFindOptions();
            caseInsensitive = options->boolForKey(QStringLiteral("case insensitive"));
            word = int(options->integerForKey(QStringLiteral("word")));
        }
        rules = Array::create({findStringRule(text, caseInsensitive, word)});
    }
    if (!rules || rules->isEmpty())
        return;

    // All that the worker needs is collected in the job before the thread starts. The results and
    // the document copies are held by shared pointers in the closures, so they live as long as
    // either side uses them.
    MultiFileSearchJob job;
    auto results = std::make_shared<std::vector<MultiFileSearchResult>>();
    auto copies = std::make_shared<QHash<QString, Ref<Dictionary>>>();
    for (const Value& value : *_multiFindFileList) {
        Ref<Dictionary> entry = value.toDictionary();
        // Hits and problems of the previous search are removed, so a file that now has none does
        // not keep showing old ones. The password stays and goes into the job. Paths and passwords
        // are appended in step, one of each per file.
        entry->removeObjectForKey(kItems);
        entry->removeObjectForKey(kProblem);
        const QString path = entry->stringForKey(kFilename);
        job.files.append(path);
        job.passwords.append(entry->stringForKey(kPassword));
        // The worker never touches a live document: an open one is copied here, on the main thread.
        if (hooks().openDocumentData)
            if (Ref<Dictionary> data = hooks().openDocumentData(path))
                copies->insert(path, data);
    }
    reloadResults();
    job.rules = rules;
    job.stop = &_needToStop;
    // A path that is not open has no copy here and yields a null reference.
    job.openDocumentData = [copies](const QString& path) { return copies->value(path); };
    job.willSearchFile = [this](int position, int count, const QString& path) {
        // The callback comes from the worker, while widgets may be used only on the main thread.
        // The queued call moves the update there, with the path captured by value.
        QMetaObject::invokeMethod(this, [this, position, count, path] { showFilename(position, count, path); },
            Qt::QueuedConnection);
    };
    // A cancelled search leaves the flag raised, so it has to be cleared before the next worker
    // starts, or that one would be told to stop at once.
    _needToStop = false;
    _worker = QThread::create([job, results] { *results = runMultiFileSearch(job); });
    // The panel as receiver makes this run on the main thread, after the worker has written its
    // results; that order is why they need no lock.
    connect(_worker, &QThread::finished, this, [this, results] {
        int total = 0;
        for (const MultiFileSearchResult& result : *results)
            total += result.hits ? int(result.hits->count()) : 0;
        QThread* worker = _worker;
        // Cleared before finishFindWithHits() so that the panel no longer refers to a worker about
        // to be deleted. deleteLater() is used because this code is running in response to that
        // thread's own signal.
        _worker = nullptr;
        worker->wait();
        worker->deleteLater();
        // Once termination has begun the results are dropped and the widgets are left as they are.
        if (_needToExit)
            return;
        finishFindWithHits(total, *results);
    });
    setSearching(true);
    _worker->start();
}

// Switches the controls between searching and idle. Locking the list's buttons keeps the entries
// in the order the job was built from, which finishFindWithHits() needs to match results to files.
void MultiFileFindPanel::setSearching(bool searching)
{
    TEXT_multi_find->setEnabled(!searching && findType() == KindString);
    PUB_filters->setEnabled(!searching);
    _filterEditor->setEnabled(!searching && findType() == KindRules);
    OTLV_multi_find_results->setEnabled(!searching);
    BTN_add->setEnabled(!searching);
    BTN_clear->setEnabled(!searching);
    QTreeWidgetItem* row = OTLV_multi_find_results->currentItem();
    BTN_remove->setEnabled(!searching && row && !row->parent());
    BTN_find->setText(filterString(searching ? "Cancel" : "Find"));
    BTN_find->setProperty("tag", searching ? 1 : 0);
    // Enabled in both states, undoing the disabling done by a cancel. When a search ends,
    // validateFindButton() has to run after this to decide whether Find is really possible.
    BTN_find->setEnabled(true);
    PI_multi_find->setRange(0, searching ? 0 : 1);
}

void MultiFileFindPanel::showFilename(int position, int count, const QString& path)
{
    const QFileInfo info(path);
    const QString name = QStringLiteral("%1 (%2)").arg(info.fileName(), info.path());
    // Gives a line such as "[2/5]  Scanning name (folder)". The name is inserted last, so a "%1"
    // in a file name is not taken for a placeholder.
    TEXT_multi_find_info->setText(
        QStringLiteral("[%1/%2]  %3").arg(position).arg(count).arg(findString("Scanning %@").replace(QLatin1String("%@"), name)));
}

void MultiFileFindPanel::finishFindWithHits(int total, const std::vector<MultiFileSearchResult>& results)
{
    // Result i belongs to list entry i. The loop ends with the shorter of the two, so a result
    // list that does not cover all files leaves the remaining entries without hits.
    for (size_t i = 0; i < results.size() && qsizetype(i) < _multiFindFileList->count(); ++i) {
        Ref<Dictionary> entry = _multiFindFileList->objectAtIndex(qsizetype(i)).toDictionary();
        const MultiFileSearchResult& result = results[i];
        if (result.hits && !result.hits->isEmpty())
            entry->setObject(result.hits, kItems);
        // Kept in the entry so that the next search of this file passes it to the worker again;
        // doTermination() writes out paths only, not passwords.
        if (!result.password.isEmpty())
            entry->setObject(result.password, kPassword);
        if (!result.problem.isEmpty())
            entry->setObject(result.problem, kProblem);
    }
    // Sent after the entries have been filled in, so observers receive the list with its hits.
    postNotificationNameOnMainThread(QURMultiFilesFindDoneNotification, Value(_multiFindFileList));
    reloadResults();
    const QString count = findString(total > 1 ? "%d items matched" : "%d item matched");
    QString line = QString(count).replace(QLatin1String("%d"), QString::number(total));
    // Counts files, not hits: 12 hits with two problem files give the matched line for 12,
    // followed by the note on 2 files.
    int skipped = 0;
    for (const MultiFileSearchResult& result : results)
        skipped += result.problem.isEmpty() ? 0 : 1;
    if (skipped > 0)
        line += tr(" (%1 files could not be read)").arg(skipped);
    TEXT_multi_find_info->setText(line);
    // The order of these two calls matters: setSearching(false) enables the button
    // unconditionally, and validateFindButton() then disables it if there is nothing to search.
    setSearching(false);
    validateFindButton();
}

// Rebuilds the whole tree from the file list, one bold row per file with its hits below. All
// previous row pointers become invalid, so callers must not keep one across this call.
void MultiFileFindPanel::reloadResults()
{
    OTLV_multi_find_results->clear();
    const Ref<Array> labels = model_defaults::labelArray();
    for (qsizetype i = 0; i < _multiFindFileList->count(); ++i) {
        const Ref<Dictionary> entry = _multiFindFileList->objectAtIndex(i).toDictionary();
        const QString path = entry->stringForKey(kFilename);
        const QFileInfo info(path);
        auto* row = new QTreeWidgetItem(OTLV_multi_find_results);
        row->setData(0, kIndexRole, int(i));
        row->setText(0, QStringLiteral("%1 (%2)").arg(info.fileName(), info.path()));
        QFont bold = row->font(0);
        bold.setBold(true);
        row->setFont(0, bold);
        row->setToolTip(0, path);
        row->setText(1, shortDate(info.birthTime()));
        row->setText(2, shortDate(info.lastModified()));
        const Ref<Array> hits = entry->objectForKey(kItems).toArray();
        if (hits && hits->count() > 0)
            row->setText(3, QString::number(hits->count()));
        // A skipped file says why, where its count would be.
        if (const QString problem = entry->stringForKey(kProblem); !problem.isEmpty())
            row->setText(3, tr("skipped: %1").arg(problem));
        for (qsizetype j = 0; hits && j < hits->count(); ++j) {
            const Ref<Dictionary> hit = hits->objectAtIndex(j).toDictionary();
            if (!hit)
                continue;
            const Ref<Dictionary> text = hit->dictionaryForKey(QStringLiteral("_field_text"));
            const Ref<Dictionary> item = hit->dictionaryForKey(kFieldItem);
            auto* child = new QTreeWidgetItem(row);
            // The number is the hit's place in the array, not among the child rows. If an entry is
            // skipped above, later rows still lead to the right hit.
            child->setData(0, kIndexRole, int(j));
            child->setText(0, text ? plainText(text->objectForKey(QStringLiteral("value"))) : QString());
            auto date = [&hit](const char* column) {
                const Ref<Dictionary> field = hit->dictionaryForKey(QString::fromLatin1(column));
                // A missing field or a value that is not a date leaves the cell empty.
                const Value value = field ? field->objectForKey(QStringLiteral("value")) : Value();
                return value.type() == Value::Type::Date ? shortDate(value.toDateTime()) : QString();
            };
            child->setText(1, date("_column_creation_date"));
            child->setText(2, date("_column_modification_date"));
            if (!item)
                continue;
            const qsizetype label = item->integerForKey(QStringLiteral("color-label"));
            // The item stores its label as an index into the label list; an index outside the list
            // leaves the column blank.
            if (labels && label >= 0 && label < labels->count())
                if (const Ref<Dictionary> entryLabel = labels->objectAtIndex(label).toDictionary())
                    child->setText(4, entryLabel->stringForKey(QStringLiteral("label")));
            const std::pair<int, const char*> marks[] = {
                {5, "invisible"}, {6, "bookmark"}, {7, "lock"}, {8, "check"}, {9, "has connection"}};
            for (const auto& [columnIndex, key] : marks)
                if (item->boolForKey(QString::fromLatin1(key)))
                    child->setText(columnIndex, QStringLiteral("\u2713"));
            const Ref<Array> clones = item->objectForKey(QStringLiteral("clones")).toArray();
            if (clones && clones->count() > 0)
                child->setText(10, QString::number(clones->count()));
        }
    }
}

// Climbs to the top-level row, so a hit row leads to its file and a file row to itself. Null stays
// null.
QTreeWidgetItem* MultiFileFindPanel::fileRowFor(QTreeWidgetItem* row) const
{
    while (row && row->parent())
        row = row->parent();
    return row;
}

// Opens the file of the clicked row. A hit row also passes the unique id of its item; for a file
// row, or when the hit or its item is not found, the id stays nil and only the document is named.
void MultiFileFindPanel::doubleClickMultiFileFindTable(QTreeWidgetItem* row)
{
    QTreeWidgetItem* fileRow = fileRowFor(row);
    if (!fileRow)
        return;
    const int index = fileRow->data(0, kIndexRole).toInt();
    if (index < 0 || index >= _multiFindFileList->count())
        return;
    const Ref<Dictionary> entry = _multiFindFileList->objectAtIndex(index).toDictionary();
    Value uniqueId;
    if (row != fileRow) {
        const Ref<Array> hits = entry->objectForKey(kItems).toArray();
        const int hitIndex = row->data(0, kIndexRole).toInt();
        const Ref<Dictionary> hit = hits && hitIndex >= 0 && hitIndex < hits->count()
            ? hits->objectAtIndex(hitIndex).toDictionary()
            : nullptr;
        const Ref<Dictionary> item = hit ? hit->dictionaryForKey(kFieldItem) : nullptr;
        if (item)
            uniqueId = item->objectForKey(QStringLiteral("unique id"));
    }
    if (hooks().openDocument)
        hooks().openDocument(entry->stringForKey(kFilename), uniqueId);
}

// Saves the state for the next launch and asks a running search to stop. It does not wait for the
// worker; the destructor does that.
void MultiFileFindPanel::doTermination(UserDefaults& defaults)
{
    _needToExit = true;
    _needToStop = true;
    defaults.setBool(isVisible(), kMultiFindIsShown);
    defaults.setObject(TEXT_multi_find->text(), kMultiFindString);
    // Only the two built-in kinds are ever stored, not which saved filter was chosen. The rules in
    // the editor are saved separately below.
    defaults.setInteger(findType() == KindString ? int(KindString) : int(KindRules), kFindType);
    if (!_multiFindFileList->isEmpty()) {
        Ref<Array> paths = Array::create();
        for (const Value& entry : *_multiFindFileList)
            paths->addObject(entry.toDictionary()->stringForKey(kFilename));
        defaults.setObject(paths, kFileList);
    }
    const Ref<Array> rules = _filterEditor->rules();
    if (rules->isEmpty())
        defaults.removeObjectForKey(kFilter);
    else
        defaults.setObject(Value::data(archivedDataWithRootObject(rules)), kFilter);
    // The upper pane has a fixed height in string mode, so no ratio is kept, just as when the
    // splitter is moved in that mode.
    if (findType() == KindString)
        defaults.removeObjectForKey(kMultiFindAspectRatio);
}

} // namespace ziv
