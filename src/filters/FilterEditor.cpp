/*
 * Shows a tree of filter rules in a Qt outline and lets the user add, remove, copy, paste, drag
 * and undo them. The tree is nested dictionaries and arrays, a rule whose value is an array being
 * a group. buildRows flattens the visible part into numbered rows, and rebuildModel fills the Qt
 * model with cells that carry the rule's address, so a selection or drop in the view is turned
 * back into rules and row numbers. An edit registers an undo step first, changes the arrays in
 * place, rebuilds the rows, selects the result and then tells the host. Row numbers hold only
 * until the next rebuild, and code that must follow a rule across one keeps its address.
 */
#include "filters/FilterEditor.h"

#include "model/ModelDefaults.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UserDefaults.h"
#include "platform/formats/Format.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "platform/values/Archiver.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/FilterManager.h"
#include "toolbox_widgets/MenuBuilding.h"
#include "filters/FiltersShared.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

// The rules' outline. A current cell changed by no event of the user's (a row's field taking the
// keyboard, a rule added or pasted and selected) selects its row as a plain click does: the
// modifier keys last seen down, a Control or Shift still held from the key that added the rule,
// toggled its row out of the selection or extended the selection to it.
class RulesView final : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (!event && index.isValid() && selectionMode() == ExtendedSelection)
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        // With an event present, Qt's own rules for clicks and keys apply, so Control and Shift
        // still toggle and extend.
        return QTreeView::selectionCommand(index, event);
    }
};

// Kept inside the rule's own dictionary, so the open state goes along when the rules are copied or
// archived. The rows themselves are built from _expanded, not from this key.
const QString kExpand = QStringLiteral("expand");
// Holds the address of the rule's dictionary as a number. It keeps no reference, so it serves as
// an identity to look up in _rows and must not be trusted to point to a living rule.
constexpr int RuleRole = Qt::UserRole + 1;

// The rule a row of the outline shows, whichever of the row's cells the index names.
const Dictionary* ruleOfIndex(const QModelIndex& index)
{
    // An invalid index yields no data, hence zero and a null pointer, which rowForRule answers
    // with -1.
    return reinterpret_cast<const Dictionary*>(index.siblingAtColumn(0).data(RuleRole).value<quintptr>());
}

QString plainTitle(const Value& title)
{
    // Titles come as plain or as styled text; of the styled ones only the characters are kept.
    if (const Ref<AttributedString> attributed = title.as<AttributedString>())
        return attributed->string();
    return title.toString();
}

bool isGroup(const Ref<Dictionary>& rule)
{
    // The value decides, not the rule's type: an empty array still makes a group, which is how a
    // newly added one starts out.
    return rule && rule->objectForKey(FilterRuleValue).isArray();
}

Ref<Array> childrenOf(const Ref<Dictionary>& rule)
{
    // Null for a leaf or a missing rule, and an array, perhaps empty, for a group. Callers insert
    // into the result to change the tree, so null and empty must be kept apart.
    return isGroup(rule) ? rule->objectForKey(FilterRuleValue).toArray() : nullptr;
}

// Whether `inner` lies in the branch of `outer` (outer itself included).
bool isInBranch(const Dictionary* inner, const Ref<Dictionary>& outer)
{
    // Null also arrives from the recursion below, when a child is not a dictionary.
    if (!outer)
        return false;
    if (outer.get() == inner)
        return true;
    if (const Ref<Array> children = childrenOf(outer))
        for (const Value& child : *children)
            if (isInBranch(inner, child.toDictionary()))
                return true;
    return false;
}

// The rule tree's model: its drags and drops go to the editor, which moves the rules itself.
class RuleModel : public QStandardItemModel {
public:
    RuleModel(FilterEditor* editor, QObject* parent)
        : QStandardItemModel(parent)
        , _editor(editor)
    {
    }
    QStringList mimeTypes() const override
    {
        return {mimeTypeForPasteboardType(FilterRuleIndexesPBoardType), mimeTypeForPasteboardType(FilterRuleDragPBoardType)};
    }
    // Only copying is offered because Qt's views delete the dragged rows themselves after a move,
    // while here acceptDrop takes the rules out of their arrays.
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // Qt passes one index per cell, so two selected rows of five columns arrive as ten indexes
        // and must be reduced to two row numbers.
        std::vector<int> rows;
        for (const QModelIndex& index : indexes) {
            const int row = _editor->rowForRule(ruleOfIndex(index));
            if (row >= 0 && std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
        }
        // writeRows takes the parent of the first row as the parent of the whole drag, so the
        // topmost row has to come first.
        std::sort(rows.begin(), rows.end());
        MemoryPasteboard board;
        // Without mime data Qt starts no drag, which is the outcome when only row 0 is dragged.
        if (!_editor->writeRows(rows, board))
            return nullptr;
        auto* data = new QMimeData;
        for (const QString& type : {FilterRuleIndexesPBoardType, FilterRuleDragPBoardType})
            data->setData(mimeTypeForPasteboardType(type), board.dataForType(type));
        return data;
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const override
    {
        const MemoryPasteboard board = MemoryPasteboard::fromMimeData(*data, {FilterRuleIndexesPBoardType, FilterRuleDragPBoardType});
        return _editor->validateDrop(board, parentRule(parent), childIndex(row, parent));
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) override
    {
        const MemoryPasteboard board = MemoryPasteboard::fromMimeData(*data, {FilterRuleIndexesPBoardType, FilterRuleDragPBoardType});
        const Ref<Dictionary> group = parentRule(parent);
        const int child = childIndex(row, parent);
        // Checked now so that a refused drop sets no timer. acceptDrop checks once more, since the
        // rules or the drag may have changed by the time the timer fires.
        if (!_editor->validateDrop(board, group, child))
            return false;
        // The model is rebuilt by the drop; Qt must not touch the rows it thinks it moved.
        QTimer::singleShot(0, _editor, [editor = _editor, board, group, child] { editor->acceptDrop(board, group, child); });
        return false;
    }

private:
    Ref<Dictionary> parentRule(const QModelIndex& parent) const
    {
        // An invalid parent is Qt's way of naming the top level, passed on to the editor as a null
        // group.
        if (!parent.isValid())
            return nullptr;
        return _editor->ruleAtRow(_editor->rowForRule(ruleOfIndex(parent)));
    }
    int childIndex(int row, const QModelIndex& parent) const
    {
        // Qt gives -1 when the drop is on an item or on empty space rather than between rows. On
        // an item the -1 is passed on and validateDrop refuses it.
        if (row >= 0)
            return row;
        // Dropped on empty space below the rows: at the end of the top level.
        return parent.isValid() ? -1 : int(rowCount());
    }
    FilterEditor* _editor;
};

} // namespace

FilterEditor::FilterEditor(QObject* parent)
    : QObject(parent)
{
    doInitialization();
}

FilterEditor::~FilterEditor()
{
    // The hosts own the undo managers and clear them of this editor's steps before it goes; the
    // panel goes with the editor wherever the host placed it.
    delete VIEW_panel.data();
}

// Builds the panel and wires it up, in an order that matters: containers before the titles that
// fill them, and the model before the selection connection. The first rebuildModel comes last
// because it needs the view, the model and the titles.
void FilterEditor::doInitialization()
{
    // These containers live as long as the editor and are emptied and refilled, never replaced, so
    // a reference to one of them stays current.
    _rules = Array::create();
    _draggedRules = Array::create();
    _FieldIDsAndTitles = Dictionary::create();
    _titlesForFields = Dictionary::create();
    _ColumnIDsAndTitles = Dictionary::create();
    _titlesForColumns = Dictionary::create();

    VIEW_panel = new QWidget;
    VIEW_panel->setObjectName(QStringLiteral("VIEW_panel"));
    auto* column = new QVBoxLayout(VIEW_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    OLV_rules = new RulesView(VIEW_panel);
    OLV_rules->setObjectName(QStringLiteral("OLV_rules"));
    _model = new RuleModel(this, this);
    // Setting the model gives the view a new selection model. The selectionChanged connection
    // further down must therefore come after this line, or it would listen to the old one.
    OLV_rules->setModel(_model);
    OLV_rules->setSelectionMode(QAbstractItemView::ExtendedSelection);
    OLV_rules->setSelectionBehavior(QAbstractItemView::SelectRows);
    OLV_rules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OLV_rules->setDragEnabled(true);
    OLV_rules->setAcceptDrops(true);
    OLV_rules->setDropIndicatorShown(true);
    OLV_rules->setDragDropMode(QAbstractItemView::DragDrop);
    OLV_rules->setDefaultDropAction(Qt::CopyAction);
    OLV_rules->setUniformRowHeights(true);
    OLV_rules->setAllColumnsShowFocus(true);
    column->addWidget(OLV_rules, 1);
    TEXT_error = new QLabel(VIEW_panel);
    TEXT_error->setObjectName(QStringLiteral("TEXT_error"));
    TEXT_error->setStyleSheet(QStringLiteral("color: #c00000;"));
    TEXT_error->setWordWrap(true);
    TEXT_error->hide();
    column->addWidget(TEXT_error);

    // A group opened or closed by the user: the rule keeps the state, stored with it.
    const auto followExpansion = [this](const QModelIndex& index, bool expanded) {
        // rebuildModel opens groups in the view while it walks _rows. Reacting then would rebuild
        // _rows under that loop.
        if (_reloading)
            return;
        const Ref<Dictionary> rule = ruleAtRow(rowForRule(ruleOfIndex(index)));
        if (!rule)
            return;
        if (expanded)
            _expanded.insert(rule.get());
        else
            _expanded.erase(rule.get());
        // Opening or closing a group is recorded in the rule, but it registers no undo step and
        // does not call the host.
        rule->setObject(expanded, kExpand);
        // Row numbers count visible rows only, so they shift at once: closing a group at row 1
        // with three leaf children moves the rule at row 5 to row 2.
        buildRows();
        if (expanded)
            OLV_rules->resizeColumnToContents(0);
    };
    connect(OLV_rules, &QTreeView::expanded, this,
        [followExpansion](const QModelIndex& index) { followExpansion(index, true); });
    connect(OLV_rules, &QTreeView::collapsed, this,
        [followExpansion](const QModelIndex& index) { followExpansion(index, false); });
    connect(OLV_rules->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { selectionDidChange(); });

    // The edit keys work while the outline has the keyboard, whichever window holds it.
    const std::pair<QKeySequence::StandardKey, const char*> keys[] = {{QKeySequence::Copy, "copy:"},
        {QKeySequence::Cut, "cut:"}, {QKeySequence::Paste, "paste:"}, {QKeySequence::Delete, "delete:"},
        {QKeySequence::SelectAll, "selectAll:"}, {QKeySequence::Undo, "undo:"}, {QKeySequence::Redo, "redo:"}};
    for (const auto& [key, action] : keys) {
        auto* shortcut = new QShortcut(key, OLV_rules);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action = QString::fromLatin1(action)] {
            // validateMenuItem reads the action's name from a QAction, so a throwaway one carries
            // it. A key press thus passes the same test as a menu item with that action.
            if (QAction probe; true) {
                setMenuItemAction(&probe, action);
                if (validateMenuItem(&probe).value_or(false))
                    performAction(action);
            }
        });
    }
    auto* backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), OLV_rules);
    backspace->setContext(Qt::WidgetShortcut);
    connect(backspace, &QShortcut::activated, this, [this] {
        // The same condition validateMenuItem sets for "delete:". Row 0 cannot be removed, and -1
        // means nothing is selected.
        if (_enabled && selectedRow() > 0)
            removeRule();
    });

    registerActions();
    // Fills in the built-in fields, so the titles exist before a host supplies its own columns
    // through setFieldsFromColumns.
    setFieldIDsAndTitles(nullptr, localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Outline")));
    rebuildModel();
}

// The names, colon included, are the strings that menu items and the key shortcuts use to reach
// these methods. Renaming one here means renaming it there and in validateMenuItem.
void FilterEditor::registerActions()
{
    setActionHandler(QStringLiteral("clickEditButton:"), [this](QObject*) { clickEditButton(); });
    // The sender's tag is an index into the full list of conditions, put there by editRuleMenu.
    setActionHandler(QStringLiteral("addRule:"), [this](QObject* sender) { addRule(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("removeRule:"), [this](QObject*) { removeRule(); });
    setActionHandler(QStringLiteral("delete:"), [this](QObject*) { removeRule(); });
    setActionHandler(QStringLiteral("cut:"), [this](QObject*) { cut(); });
    setActionHandler(QStringLiteral("copy:"), [this](QObject*) { copy(); });
    setActionHandler(QStringLiteral("paste:"), [this](QObject*) { paste(); });
    setActionHandler(QStringLiteral("selectAll:"), [this](QObject*) { selectAll(); });
    setActionHandler(QStringLiteral("undo:"), [this](QObject*) { undo(); });
    setActionHandler(QStringLiteral("redo:"), [this](QObject*) { redo(); });
    setActionHandler(QStringLiteral("setDateWithPicker:"), [this](QObject*) { setDateWithPicker(); });
    setActionHandler(QStringLiteral("setDurationWithConfigurator:"), [this](QObject*) { setDurationWithConfigurator(); });
    setActionHandler(QStringLiteral("setColorLabelWithPicker:"), [this](QObject*) { setColorLabelWithPicker(); });
}

// ---------------------------------------------------------------------------------------------
// Host interface

void FilterEditor::setAutosaveName(const QString& name)
{
    _autosaveName = name;
    OLV_rules->header()->setObjectName(name);
    // The column layout of each host is remembered under its own name.
    const QString key = QStringLiteral("FilterEditor Columns %1").arg(name);
    const QByteArray saved = model_defaults::userDefaults().objectForKey(key).toData();
    // The stored form is two numbers with a space between them, such as "150 110" for columns 1
    // and 2. A missing or unreadable number parses as 0 and is raised to 24.
    if (!saved.isEmpty()) {
        OLV_rules->setColumnWidth(1, std::max(24, int(QByteArray(saved).split(' ').value(0).toInt())));
        OLV_rules->setColumnWidth(2, std::max(24, int(QByteArray(saved).split(' ').value(1).toInt())));
    }
    // Drops the connection of an earlier call. Otherwise a second name would leave both active,
    // and one resize would be stored under both names.
    disconnect(OLV_rules->header(), &QHeaderView::sectionResized, this, nullptr);
    connect(OLV_rules->header(), &QHeaderView::sectionResized, this, [this, key](int section, int, int) {
        // Only a change to column 1 or 2 on a visible outline outside a rebuild is stored. The
        // rebuild sets widths itself, and the other columns are stretched or fixed.
        if (_reloading || (section != 1 && section != 2) || !OLV_rules->isVisible())
            return;
        const QByteArray widths = QByteArray::number(OLV_rules->columnWidth(1)) + ' ' + QByteArray::number(OLV_rules->columnWidth(2));
        model_defaults::userDefaults().setObject(Value::data(widths), key);
    });
}

void FilterEditor::setFieldsFromColumns(const Ref<Dictionary>& columnsDictionary)
{
    Ref<Dictionary> hostFields = Dictionary::create();
    QString outlineName;
    if (columnsDictionary)
        columnsDictionary->forEach([&](const QString& identifier, const Value& value) {
            const Ref<Dictionary> column = value.toDictionary();
            if (!column)
                return;
            const QString title = plainTitle(column->objectForKey(QStringLiteral("title")));
            // This identifier only supplies the title of the outline column and does not become a
            // host field.
            if (identifier == QLatin1String("_column_outline"))
                outlineName = title;
            // The prefix is seven characters long, so "column_3" is taken while a bare "column_"
            // is passed over. Identifiers with a leading underscore fail the prefix test.
            if (identifier.size() > 7 && identifier.startsWith(QLatin1String("column_")))
                hostFields->setObject(Dictionary::create({{QStringLiteral("field"), identifier},
                                          {QStringLiteral("title"), title.isEmpty() ? identifier : title}}),
                    identifier);
        });
    setFieldIDsAndTitles(hostFields,
        outlineName.isEmpty() ? localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Outline")) : outlineName);
}

// Rebuilds two pairs of tables, one for fields and one for columns. In each pair the first maps an
// ordinal to a field and title, and the second, derived from it, maps the field to its title.
// Entries of an earlier call are dropped, so calling it again with other host fields is fine.
void FilterEditor::setFieldIDsAndTitles(const Ref<Dictionary>& hostFields, const QString& outlineColumnName)
{
    _FieldIDsAndTitles->removeAllObjects();
    _titlesForFields->removeAllObjects();
    _ColumnIDsAndTitles->removeAllObjects();
    _titlesForColumns->removeAllObjects();
    const QString gui = QStringLiteral("GUIStrings");
    const QString editor = QStringLiteral("StylesheetEditorStrings");
    const QString check = QString(QChar(0x2713));
    const std::pair<QString, QString> fields[] = {{QStringLiteral("_field_item"), localizedString(editor, QStringLiteral("item"))},
        {QStringLiteral("_field_text"), localizedString(editor, QStringLiteral("text"))},
        {QStringLiteral("_field_comment"), localizedString(editor, QStringLiteral("comment"))},
        {QStringLiteral("_column_creation_date"), localizedString(gui, QStringLiteral("Created"))},
        {QStringLiteral("_column_modification_date"), localizedString(gui, QStringLiteral("Modified"))},
        {QStringLiteral("_column_checkbox"), check}, {QStringLiteral("_column_tag"), localizedString(gui, QStringLiteral("Style"))},
        {QStringLiteral("_column_value"), localizedString(gui, QStringLiteral("Value"))},
        {QStringLiteral("_field_speakers_note"), localizedString(gui, QStringLiteral("Speaker's Note"))}};
    const std::pair<QString, QString> columns[] = {{QStringLiteral("_column_outline"), outlineColumnName},
        {QStringLiteral("_column_creation_date"), localizedString(gui, QStringLiteral("Created"))},
        {QStringLiteral("_column_modification_date"), localizedString(gui, QStringLiteral("Modified"))},
        {QStringLiteral("_column_checkbox"), check}, {QStringLiteral("_column_tag"), localizedString(gui, QStringLiteral("Style"))},
        {QStringLiteral("_column_value"), localizedString(gui, QStringLiteral("Value"))},
        {QStringLiteral("_field_speakers_note"), localizedString(gui, QStringLiteral("Speaker's Note"))}};
    auto entry = [](const QString& field, const QString& title) {
        return Dictionary::create({{QStringLiteral("field"), field}, {QStringLiteral("title"), title}});
    };
    // The ordinal is padded to eight digits so that sorting the keys as text keeps the order of
    // entry: "00000009" sorts before "00000010", while "9" would sort after "10".
    int fieldOrdinal = 0;
    for (const auto& [field, title] : fields)
        _FieldIDsAndTitles->setObject(entry(field, title), QString::asprintf("%08d", fieldOrdinal++));
    int columnOrdinal = 0;
    for (const auto& [field, title] : columns)
        _ColumnIDsAndTitles->setObject(entry(field, title), QString::asprintf("%08d", columnOrdinal++));
    // Host fields carry on both counts behind the built-in entries, so the first one gets
    // "00000009" among the fields and "00000007" among the columns.
    if (hostFields)
        hostFields->forEach([&](const QString&, const Value& value) {
            const Ref<Dictionary> host = value.toDictionary();
            if (!host)
                return;
            const QString field = host->stringForKey(QStringLiteral("field"));
            const QString title = host->stringForKey(QStringLiteral("title"));
            _FieldIDsAndTitles->setObject(entry(field, title), QString::asprintf("%08d", fieldOrdinal++));
            _ColumnIDsAndTitles->setObject(entry(field, title), QString::asprintf("%08d", columnOrdinal++));
        });
    _FieldIDsAndTitles->forEach([this](const QString&, const Value& value) {
        const Ref<Dictionary> entry = value.toDictionary();
        _titlesForFields->setObject(entry->stringForKey(QStringLiteral("title")), entry->stringForKey(QStringLiteral("field")));
    });
    // Blanks that grow from entry to entry keep two columns of one title apart.
    int blanks = 0;
    // The count rises with every entry, duplicate or not: the third entry visited gets two
    // trailing blanks and the fifth gets four, so two columns both titled "Value" still differ.
    // Only this lookup has the blanks; _ColumnIDsAndTitles keeps the bare title.
    _ColumnIDsAndTitles->forEach([this, &blanks](const QString&, const Value& value) {
        const Ref<Dictionary> entry = value.toDictionary();
        _titlesForColumns->setObject(entry->stringForKey(QStringLiteral("title")) + QString(blanks++, QLatin1Char(' ')),
            entry->stringForKey(QStringLiteral("field")));
    });
}

// Loads a fresh set of rules without registering an undo step or calling the host. A null array
// leaves the editor empty.
void FilterEditor::initPanelWithRules(const Ref<Array>& rules, UndoManager* undoManager)
{
    _undoManager = undoManager;
    clearError();
    _rules->removeAllObjects();
    // A deep copy, because the editor changes rules in place and the caller's dictionaries must
    // not change with them.
    if (rules)
        _rules->addObjectsFromArray(*deepCopyOf(rules));
    // The set knows rules by address, so entries of the replaced tree mean nothing for the new
    // one.
    _expanded.clear();
    // Opens the first rule with its whole branch. Other top-level groups start closed.
    if (!_rules->isEmpty())
        expandRule(_rules->firstObject().toDictionary(), true);
    reloadData();
    VIEW_panel->update();
}

Ref<Array> FilterEditor::rules() const
{
    // The caller gets a deep copy to keep or change, whereas the host's action is handed the live
    // array.
    return deepCopyOf(_rules);
}

void FilterEditor::setEnabled(bool enabled)
{
    // addRule, removeRule, paste and clickEditButton test this flag themselves, since an action
    // can reach them without going through the greyed outline.
    _enabled = enabled;
    OLV_rules->setEnabled(enabled);
}

void FilterEditor::finishEditingFilter()
{
    endEditing();
    OLV_rules->setFocus();
}

// Packs the selection and scroll position so that setGuiStates can restore them later. Rows are
// stored as numbers, so they fit only the same rules with the same groups open.
Ref<Dictionary> FilterEditor::guiStates() const
{
    if (_rules->isEmpty())
        return nullptr;
    Ref<Dictionary> states = Dictionary::create();
    states->setObject(int(_rules->count()), QStringLiteral("number of rules"));
    std::vector<int> rows = selectedRows();
    if (!rows.empty()) {
        Ref<Array> selected = Array::create();
        // Stored from the bottom up. selectRows makes the last row it handles the current one, so
        // after a restore the topmost selected row is current.
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            selected->addObject(*row);
        states->setObject(selected, QStringLiteral("selected rows"));
    }
    const QRect visible(OLV_rules->horizontalScrollBar()->value(), OLV_rules->verticalScrollBar()->value(),
        OLV_rules->viewport()->width(), OLV_rules->viewport()->height());
    states->setObject(Value::rect(QRectF(visible)), QStringLiteral("visible rect"));
    return states;
}

void FilterEditor::setGuiStates(const Ref<Dictionary>& states)
{
    if (!states || states->isEmpty())
        return;
    const int count = states->integerForKey(QStringLiteral("number of rules"));
    // The saved number counts top-level rules, while numberOfRows also counts the children of open
    // groups. A tree with fewer rows than the saved number is taken as a different one, and
    // nothing is restored.
    if (count == 0 || count > numberOfRows())
        return;
    std::vector<int> rows;
    if (const Ref<Array> selected = states->arrayForKey(QStringLiteral("selected rows")))
        for (const Value& row : *selected)
            rows.push_back(row.toInt());
    // Selecting makes a row current, which can scroll the outline, so the scroll bars are set
    // after it.
    selectRows(rows);
    const QRectF visible = states->objectForKey(QStringLiteral("visible rect")).toRect();
    OLV_rules->horizontalScrollBar()->setValue(int(visible.x()));
    OLV_rules->verticalScrollBar()->setValue(int(visible.y()));
}

// Replaces all rules at once and is what an undo step runs. It first registers the opposite step
// with the present rules and selection, and that is what makes a redo, and then another undo,
// possible.
void FilterEditor::setRules(
    const Ref<Array>& rules, const void* target, const Action& action, const std::vector<int>& selectedRows)
{
    if (_undoManager) {
        const Ref<Array> before = deepCopyOf(_rules);
        const std::vector<int> rows = this->selectedRows();
        // The step may outlive the editor in the host's undo manager, so it holds a guarded
        // pointer and does nothing once the editor is gone.
        QPointer<FilterEditor> self(this);
        _undoManager->registerUndo(this, [self, before, target, action, rows] {
            if (self)
                self->setRules(before, target, action, rows);
        });
        _undoManager->setActionName(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Change Filter")));
    }
    clearError();
    // Replaced in place: the host may hold the array it was told of.
    const Ref<Array> incoming = rules ? rules->mutableCopy() : Array::create();
    _rules->removeAllObjects();
    _rules->addObjectsFromArray(*incoming);
    // Rules from an undo snapshot are copies whose addresses _expanded does not know, so every
    // group is opened, including ones the user had closed.
    for (const Value& rule : *_rules)
        if (const Ref<Dictionary> dictionary = rule.toDictionary())
            expandRule(dictionary, true);
    // Uses the target and action handed in, which for an undo step are those in force when it was
    // registered. The target is only tested for null here.
    if (target && action)
        action(_rules);
    reloadData();
    // The numbers refer to the rows of the incoming rules, so they can be applied only after the
    // reload.
    selectRows(selectedRows);
}

// ---------------------------------------------------------------------------------------------
// Rows

void FilterEditor::buildRows()
{
    // Walks the tree parent first and gives a row to each visible rule. An open group with two
    // leaf children, alone at the top, yields rows 0, 1 and 2 with levels 0, 1 and 1. Children of
    // a closed group get no row, so row lookups for them fail.
    _rows.clear();
    std::function<void(const Ref<Array>&, const Ref<Dictionary>&, int)> walk
        = [&](const Ref<Array>& array, const Ref<Dictionary>& parent, int level) {
              for (const Value& value : *array) {
                  const Ref<Dictionary> rule = value.toDictionary();
                  // Entries that are not dictionaries are skipped here and in rebuildModel alike,
                  // so the rows and the model show the same rules.
                  if (!rule)
                      continue;
                  _rows.push_back({rule, level, array, parent});
                  if (const Ref<Array> children = childrenOf(rule); children && isExpanded(rule.get()))
                      walk(children, rule, level + 1);
              }
          };
    walk(_rules, nullptr, 0);
}

Ref<Dictionary> FilterEditor::ruleAtRow(int row) const
{
    // Null for a number outside the rows, so the -1 of an empty selection can be passed straight
    // in.
    return row >= 0 && row < numberOfRows() ? _rows[size_t(row)].rule : nullptr;
}

// Compares addresses, not contents, so two equal rules keep separate rows. A rule inside a closed
// group gives -1, the same as an unknown one.
int FilterEditor::rowForRule(const Dictionary* rule) const
{
    if (!rule)
        return -1;
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i].rule.get() == rule)
            return int(i);
    return -1;
}

int FilterEditor::levelForRow(int row) const
{
    return row >= 0 && row < numberOfRows() ? _rows[size_t(row)].level : -1;
}

// Gives the array that directly holds the rule, which is the one to change when removing it or
// inserting beside it. It never gives null: row 0 and numbers out of range fall back to the top
// level.
Ref<Array> FilterEditor::arrayForRuleAtRow(int row) const
{
    if (row <= 0 || row >= numberOfRows())
        return _rules;
    return _rows[size_t(row)].parentArray ? _rows[size_t(row)].parentArray : _rules;
}

Ref<Dictionary> FilterEditor::parentItemForRow(int row) const
{
    if (row <= 0 || row >= numberOfRows())
        return nullptr;
    // Null for a top-level rule, as it has no group around it.
    return _rows[size_t(row)].parentRule;
}

bool FilterEditor::isItemAtRowDescendantOfItemAt(int row, int ofRow) const
{
    if (row == ofRow)
        return true;
    // Rows list a parent before its children, so a row above the other cannot lie inside it.
    if (row < ofRow || row == 0 || ofRow < 0 || row >= numberOfRows())
        return false;
    // Every row between b and a must lie deeper than b for a to be in b's branch.
    const int level = levelForRow(ofRow);
    // With levels 0, 1, 2, 1 for rows 0 to 3, row 2 is in the branch of row 1, but row 3 is not:
    // its level equals that of row 1, so the branch ended before it.
    for (int walked = row; walked > ofRow; --walked)
        if (levelForRow(walked) <= level)
            return false;
    return true;
}

// Only marks groups as open and leaves the outline as it is, so callers follow it with reloadData.
// A leaf is ignored.
void FilterEditor::expandRule(const Ref<Dictionary>& rule, bool withChildren)
{
    const Ref<Array> children = childrenOf(rule);
    if (!children)
        return;
    _expanded.insert(rule.get());
    if (withChildren)
        for (const Value& child : *children)
            expandRule(child.toDictionary(), true);
}

void FilterEditor::collapseRule(const Ref<Dictionary>& rule)
{
    // Nested groups keep their own marks, so they appear open again when this one is reopened.
    if (rule)
        _expanded.erase(rule.get());
    reloadData();
}

int FilterEditor::selectedRow() const
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return -1;
    // The current row can lie outside the selection, for instance after a Control-click took it
    // out. It is used only when selected; otherwise the topmost selected row stands in.
    const QModelIndex current = OLV_rules->selectionModel()->currentIndex();
    if (current.isValid()) {
        const int row = rowForRule(ruleOfIndex(current));
        if (std::find(rows.begin(), rows.end(), row) != rows.end())
            return row;
    }
    return rows.front();
}

std::vector<int> FilterEditor::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : OLV_rules->selectionModel()->selectedRows(0)) {
        const int row
            = rowForRule(reinterpret_cast<const Dictionary*>(index.data(RuleRole).value<quintptr>()));
        if (row >= 0)
            rows.push_back(row);
    }
    // The selection model gives no top-down order. Callers rely on it: front() is taken as the
    // topmost row, and removeRule walks from the end.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FilterEditor::selectRows(const std::vector<int>& rows, bool extend)
{
    QItemSelectionModel* model = OLV_rules->selectionModel();
    // Keeps selectionDidChange from reacting to changes made here; it calls this method itself and
    // would otherwise run again for each step.
    _filteringSelection = true;
    if (!extend)
        model->clearSelection();
    QModelIndex last;
    for (int row : rows) {
        const Ref<Dictionary> rule = ruleAtRow(row);
        // Rows that no longer exist are passed over, so an outdated list selects what it still
        // can.
        auto found = rule ? _indexes.find(rule.get()) : _indexes.end();
        if (found == _indexes.end() || !found->second.isValid())
            continue;
        model->select(QModelIndex(found->second), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        last = found->second;
    }
    // Moves the keyboard position to the last row handled without altering the selection just
    // made.
    if (last.isValid())
        model->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    _filteringSelection = false;
}

// Without Shift any row may be selected. With it, a row must share the level and the very same
// array as the topmost selected row.
bool FilterEditor::shouldSelectRow(int row, bool shiftHeld) const
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || !shiftHeld)
        return true;
    const int first = rows.front();
    return levelForRow(row) == levelForRow(first) && arrayForRuleAtRow(row).get() == arrayForRuleAtRow(first).get();
}

void FilterEditor::selectionDidChange()
{
    // Changes made by selectRows or during a rebuild are not the user's and are left alone.
    if (_filteringSelection || _reloading)
        return;
    if (!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier))
        return;
    // A Shift-extended selection keeps to the first selected row's siblings.
    std::vector<int> rows = selectedRows();
    if (rows.size() < 2)
        return;
    const int first = rows.front();
    // For example, if Shift selects rows 1 to 3 and row 2 is a child of the group at row 1, rows 1
    // and 3 stay and row 2 is dropped.
    std::vector<int> kept;
    for (int row : rows)
        if (levelForRow(row) == levelForRow(first) && arrayForRuleAtRow(row).get() == arrayForRuleAtRow(first).get())
            kept.push_back(row);
    if (kept.size() != rows.size())
        selectRows(kept);
}

void FilterEditor::reloadData()
{
    rebuildModel();
}

// Rebuilds rows, model and cell widgets from _rules and puts the selection back. It must follow
// every change to the arrays, because the row numbers and model indexes used elsewhere are made
// here.
void FilterEditor::rebuildModel()
{
    _reloading = true;
    const std::vector<int> keep = selectedRows();
    // The selection is remembered by rule, as row numbers are about to change, and it is read
    // before buildRows replaces the old rows. A removed rule may be gone by the end, so these
    // pointers are only compared and never followed.
    std::vector<const Dictionary*> keptRules;
    for (int row : keep)
        keptRules.push_back(ruleAtRow(row).get());
    buildRows();
    // Clearing the model drops the header labels too, so they are set again below. The maps are
    // emptied because they refer to the old rows.
    _model->clear();
    _indexes.clear();
    _valueWidgets.clear();
    _conditionWidgets.clear();
    _removeButtons.clear();
    _model->setHorizontalHeaderLabels({filterString(QStringLiteral("Rule")), filterString(QStringLiteral("Condition")),
        filterString(QStringLiteral("Value")), QString(), QString()});
    // Adds every rule, also those inside closed groups, since the view decides what is shown.
    // _rows holds only the visible ones.
    std::function<void(const Ref<Array>&, QStandardItem*)> fill = [&](const Ref<Array>& array, QStandardItem* parent) {
        for (const Value& value : *array) {
            const Ref<Dictionary> rule = value.toDictionary();
            if (!rule)
                continue;
            QList<QStandardItem*> cells;
            for (int column = 0; column < 5; ++column) {
                auto* cell = new QStandardItem;
                cell->setEditable(false);
                // All five cells carry the address, so a drag or click on any column can be traced
                // to its rule.
                cell->setData(quintptr(rule.get()), RuleRole);
                Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
                // A drop onto an item's children needs this flag, so leaves cannot receive rules.
                if (isGroup(rule))
                    flags |= Qt::ItemIsDropEnabled;
                cell->setFlags(flags);
                cells.append(cell);
            }
            cells[0]->setText(sentenceForRule(rule));
            cells[0]->setToolTip(cells[0]->text());
            if (parent)
                parent->appendRow(cells);
            else
                _model->appendRow(cells);
            // Taken after the row has been appended, because an item outside a model has no valid
            // index.
            _indexes[rule.get()] = QPersistentModelIndex(cells[0]->index());
            if (const Ref<Array> children = childrenOf(rule))
                fill(children, cells[0]);
        }
    };
    fill(_rules, nullptr);
    // Each expand makes the view signal followExpansion, which ignores it while _reloading is set.
    for (const Row& row : _rows)
        if (isExpanded(row.rule.get()))
            OLV_rules->expand(QModelIndex(_indexes[row.rule.get()]));
    for (int row = 0; row < numberOfRows(); ++row)
        makeRowWidgets(row);
    // The sentence takes what the pop-ups and buttons leave.
    QHeaderView* header = OLV_rules->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(24);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Interactive);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    header->setSectionResizeMode(4, QHeaderView::Fixed);
    // At least 150 and 110 pixels, while a wider setting by the user is kept. As _reloading is
    // still set, these widths are not stored as the user's.
    OLV_rules->setColumnWidth(1, std::max(OLV_rules->columnWidth(1), 150));
    OLV_rules->setColumnWidth(2, std::max(OLV_rules->columnWidth(2), 110));
    OLV_rules->setColumnWidth(3, 26);
    OLV_rules->setColumnWidth(4, 26);
    std::vector<int> reselect;
    for (const Dictionary* rule : keptRules)
        if (const int row = rowForRule(rule); row >= 0)
            reselect.push_back(row);
    _reloading = false;
    selectRows(reselect);
    OLV_rules->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Structure

QMenu* FilterEditor::editRuleMenu()
{
    FilterManager* manager = FilterManager::sharedInstance();
    auto* menu = new QMenu(filterString(QStringLiteral("Edit Rule")));
    const int row = selectedRow();
    const Ref<Dictionary> rule = ruleAtRow(row);
    // Chooses the heading only. Where the rule really goes is decided by addRule when an item is
    // picked.
    const bool within = row == 0 || (isGroup(rule) && isExpanded(rule.get()));
    QAction* heading = menu->addAction(filterString(
        within ? QStringLiteral("Add New Rule Within This Rule") : QStringLiteral("Add New Rule Below This Rule")));
    heading->setEnabled(false);
    menu->addSeparator();
    const Ref<Array>& all = manager->allAvailableConditions();
    const QString placeholder = QStringLiteral("[%1]").arg(filterString(QStringLiteral("Value")));
    for (const Value& entry : *manager->availableFilterRules()) {
        const QString type = entry.toString();
        // An empty name in the list stands for a separator.
        if (type.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QMenu* submenu = menu->addMenu(filterString(type));
        // Held: the list is made for the call, and was freed before the loop read it.
        const Ref<Array> conditions = manager->allAvailableConditionsForRule(type);
        for (const Value& vocabulary : *conditions) {
            const QString title = stringWithFormat(filterString(vocabulary.toString()), placeholder);
            // The tag is the place in the full list, not in this submenu, because addRule looks
            // the condition up there.
            addItemToMenuInPlain(submenu, title, this, QStringLiteral("addRule:"), int(all->indexOfObject(vocabulary)), QImage());
        }
    }
    return menu;
}

void FilterEditor::clickEditButton()
{
    if (!_enabled)
        return;
    endEditing();
    QMenu* menu = editRuleMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

// Turns a text of the form type|condition|fixed value into a rule with a starting value. The
// caller's flag is set for the types whose value is meant to be typed right away, and cleared for
// the others.
Ref<Dictionary> FilterEditor::newRuleForVocabulary(const QString& vocabulary, bool* startEditing) const
{
    const QStringList parts = vocabulary.split(QLatin1Char('|'));
    const QString type = parts.value(0);
    // Empty when the text has only two parts, since value() returns an empty string past the end.
    const QString fixed = parts.value(2);
    Ref<Dictionary> rule = Dictionary::create({{FilterRuleType, type}, {FilterRuleCondition, parts.value(1)}});
    *startEditing = false;
    const QDateTime now = QDateTime::currentDateTime();
    auto is = [&type](std::initializer_list<const QString*> types) {
        return std::any_of(types.begin(), types.end(), [&type](const QString* t) { return *t == type; });
    };
    if (!fixed.isEmpty()) {
        // A fixed value takes precedence over the type and becomes a boolean: true for
        // ConditionYes, false for anything else.
        rule->setObject(fixed == ConditionYes, FilterRuleValue);
    } else if (is({&TypeLevel, &TypeIndex})) {
        rule->setObject(1, FilterRuleValue);
        *startEditing = true;
    } else if (type == TypeField) {
        rule->setObject(QStringLiteral("_field_text"), FilterRuleValue);
    } else if (type == TypeColumn) {
        rule->setObject(QStringLiteral("_column_outline"), FilterRuleValue);
    } else if (type == TypeCondition) {
        // The empty array is what makes the rule a group. It is marked open so that rules can be
        // added within it at once.
        rule->setObject(Array::create(), FilterRuleValue);
        rule->setObject(true, kExpand);
    } else if (is({&TypeText, &TypeColumnTitle})) {
        rule->setObject(QString(), FilterRuleValue);
        *startEditing = true;
    } else if (is({&TypeNumerical, &TypeCharacterCount, &TypeWordCount})) {
        rule->setObject(0, FilterRuleValue);
        *startEditing = true;
    } else if (is({&TypeDateTime, &TypeDate, &TypeTime})) {
        rule->setObject(Value::date(now), FilterRuleValue);
    } else if (is({&TypeDuration, &TypeTimeFromNow})) {
        rule->setObject(QStringLiteral("1d"), FilterRuleValue);
    } else if (is({&TypeYearFromNow, &TypeMonthFromNow, &TypeWeekFromNow, &TypeDayFromNow, &TypeHourFromNow})) {
        rule->setObject(1, FilterRuleValue);
    } else if (type == TypeYear) {
        rule->setObject(now.date().year(), FilterRuleValue);
    } else if (type == TypeMonth) {
        rule->setObject(now.date().month(), FilterRuleValue);
    } else if (type == TypeDay) {
        rule->setObject(now.date().day(), FilterRuleValue);
    } else if (type == TypeDayOfWeek) {
        // Qt counts Monday as 1 to Sunday as 7. The remainder turns Sunday into 0 and leaves the
        // others, so Wednesday stays 3.
        rule->setObject(now.date().dayOfWeek() % 7, FilterRuleValue);
    } else if (type == TypeHour) {
        rule->setObject(now.time().hour(), FilterRuleValue);
    } else if (type == TypeMinute) {
        rule->setObject(now.time().minute(), FilterRuleValue);
    } else if (type == TypeSecond) {
        rule->setObject(now.time().second(), FilterRuleValue);
    } else if (type == TypeColorLabel) {
        rule->setObject(1u, FilterRuleValue);
    }
    return rule;
}

// Adds the condition with that index next to or inside the selected rule. An index outside the
// list is ignored before anything changes.
void FilterEditor::addRule(int tag)
{
    if (!_enabled || tag < 0)
        return;
    const Ref<Array>& all = FilterManager::sharedInstance()->allAvailableConditions();
    if (tag >= all->count())
        return;
    bool startEditing = false;
    const Ref<Dictionary> rule = newRuleForVocabulary(all->objectAtIndex(tag).toString(), &startEditing);
    const int r = selectedRow();
    endEditing();

    Ref<Array> destination = _rules;
    qsizetype position = -1; // append
    Ref<Dictionary> toExpand;
    const Ref<Dictionary> selected = ruleAtRow(r);
    // A selected group that is the first row or open takes the new rule at its end. With any other
    // selection the rule goes right below the selected one, in the same array.
    if (r == 0 && isGroup(selected)) {
        destination = childrenOf(selected);
    } else if (r >= 0 && isGroup(selected) && isExpanded(selected.get())) {
        destination = childrenOf(selected);
    } else if (r >= 0) {
        destination = arrayForRuleAtRow(r);
        // A rule found at place 2 puts the new one at 3. If that equals the array's count, the
        // insert amounts to an append.
        position = destination->indexOfObjectIdenticalTo(Value(selected)) + 1;
    }
    if (r >= 0)
        toExpand = isGroup(selected) ? selected : parentItemForRow(r);

    // The snapshot must be taken before the arrays change, or undo would restore the new state.
    registerUndoOfCurrentRules();
    if (position < 0 || position > destination->count())
        destination->addObject(rule);
    else
        destination->insertObject(rule, position);
    if (toExpand)
        expandRule(toExpand);
    if (isGroup(rule))
        expandRule(rule);
    reloadData();
    // Looked up after the reload, since the rule has no row before it.
    const int row = rowForRule(rule.get());
    selectRows({row});
    if (startEditing) {
        QPointer<FilterEditor> self(this);
        QTimer::singleShot(_activationDelay, this, [self, row] {
            if (self)
                self->activateTextFieldAtRow(row);
        });
    }
    tellHost();
}

void FilterEditor::removeRule()
{
    if (!_enabled)
        return;
    endEditing();
    registerUndoOfCurrentRules();
    std::vector<int> rows = selectedRows();
    // Highest first, on the rows as they were: a group's selected children go before the group.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The first row is kept even when it is part of a larger selection.
        if (*row == 0)
            continue;
        // _rows is not rebuilt until the loop is done, so the row numbers still name the right
        // rules and parents while the arrays shrink.
        const Ref<Array> parent = arrayForRuleAtRow(*row);
        const Ref<Dictionary> rule = ruleAtRow(*row);
        if (parent && rule)
            parent->removeObjectIdenticalTo(Value(rule));
    }
    reloadData();
    // The reload reselects any survivor, such as row 0, so the selection is cleared after it.
    OLV_rules->selectionModel()->clearSelection();
    tellHost();
}

void FilterEditor::copy()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    endEditing();
    Ref<Array> copied = Array::create();
    for (int row : rows)
        copied->addObject(ruleAtRow(row));
    Pasteboard* board = pasteboard();
    // Whole dictionaries are archived, so a copied group brings its children along.
    board->declareTypes({FilterRulePBoardType});
    board->setData(archivedDataWithRootObject(Value(copied)), FilterRulePBoardType);
}

void FilterEditor::cut()
{
    copy();
    // With row 0 as the selected row, cutting only copies. A disabled editor still copies too, as
    // removeRule refuses there.
    if (selectedRow() > 0)
        removeRule();
}

void FilterEditor::paste()
{
    Pasteboard* board = pasteboard();
    if (!_enabled || !board->availableType(FilterRulePBoardType))
        return;
    const int r = selectedRow();
    const Ref<Dictionary> selected = ruleAtRow(r);
    endEditing();
    // Data that does not unarchive to a filled array ends the paste before an undo step is
    // registered.
    const Ref<Array> pasted = unarchiveObjectWithData(board->dataForType(FilterRulePBoardType)).toArray();
    if (!pasted || pasted->isEmpty())
        return;
    // Only rule dictionaries come in: anything else on the pasteboard is dropped.
    Ref<Array> rules = Array::create();
    for (const Value& value : *pasted)
        if (value.isDictionary())
            rules->addObject(value);
    if (rules->isEmpty())
        return;
    Ref<Array> destination = _rules;
    qsizetype position = -1;
    // The place follows the same scheme as in addRule: within the first or an open group,
    // otherwise below the selected rule.
    if ((r == 0 && isGroup(selected)) || (r > 0 && isGroup(selected) && isExpanded(selected.get()))) {
        destination = childrenOf(selected);
    } else if (r >= 0) {
        destination = arrayForRuleAtRow(r);
        position = destination->indexOfObjectIdenticalTo(Value(selected)) + 1;
    }
    registerUndoOfCurrentRules();
    for (const Value& rule : *rules) {
        if (position < 0 || position > destination->count())
            destination->addObject(rule);
        else
            destination->insertObject(rule, position++);
        // The position moves on with each rule, so rules A and B pasted at 3 land at 3 and 4 in
        // their copied order. Their groups are opened with all nested ones.
        expandRule(rule.toDictionary(), true);
    }
    reloadData();
    const int first = rowForRule(rules->firstObject().toDictionary().get());
    std::vector<int> rows;
    for (int i = 0; i < rules->count() && first >= 0; ++i)
        rows.push_back(first + i);
    selectRows(rows);
    tellHost();
}

void FilterEditor::selectAll()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    // "All" means the siblings of the topmost selected rule. With nothing selected there is no
    // such array to go by, and the method has already returned.
    const Ref<Array> parent = arrayForRuleAtRow(rows.front());
    std::vector<int> all;
    for (const Value& rule : *parent)
        if (const int row = rowForRule(rule.toDictionary().get()); row >= 0)
            all.push_back(row);
    // Extends the selection, so selected rows in other groups remain selected.
    selectRows(all, true);
}

void FilterEditor::undo()
{
    if (_undoManager && _undoManager->canUndo())
        _undoManager->undo();
}

void FilterEditor::redo()
{
    if (_undoManager && _undoManager->canRedo())
        _undoManager->redo();
}

// Decides whether an action is available, for menus and for the key shortcuts alike. Actions it
// does not know are refused.
std::optional<bool> FilterEditor::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    const int row = selectedRow();
    if (action == QLatin1String("addRule:"))
        return true;
    // Row 0 is excluded because it cannot be removed, and -1 because nothing is selected.
    if (action == QLatin1String("delete:") || action == QLatin1String("cut:") || action == QLatin1String("removeRule:"))
        return _enabled && row > 0;
    if (action == QLatin1String("copy:"))
        return row >= 0;
    if (action == QLatin1String("paste:"))
        return _enabled && row > 0 && pasteboard()->availableType(FilterRulePBoardType);
    if (action == QLatin1String("undo:"))
        return _undoManager && _undoManager->canUndo();
    if (action == QLatin1String("redo:"))
        return _undoManager && _undoManager->canRedo();
    if (action == QLatin1String("selectAll:")) {
        const std::vector<int> rows = selectedRows();
        // Unavailable once at least as many rows are selected as there are siblings.
        return !rows.empty() && qsizetype(rows.size()) < arrayForRuleAtRow(rows.front())->count();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

bool FilterEditor::writeRows(const std::vector<int>& rows, Pasteboard& board)
{
    // Forgets the previous drag first, so an attempt that fails below leaves nothing for
    // validateDrop to match.
    _parentForDraggedRules = nullptr;
    _draggedRules->removeAllObjects();
    _dragSerial.clear();
    if (rows.empty())
        return false;
    const Ref<Array> parent = arrayForRuleAtRow(rows.front());
    Ref<Array> positions = Array::create();
    // The pasteboard carries positions in the first rule's parent only: rules of other parents
    // stay where they are rather than being lost or doubled.
    for (int row : rows) {
        // Say row 0 is a leaf and row 1 an open group with rows 2 and 3 as children. Dragging rows
        // 1, 2 and 4 then writes positions 1 and 2: row 2 is not in the top-level array and is
        // skipped, and it moves with its group anyway.
        const Ref<Dictionary> rule = ruleAtRow(row);
        const qsizetype position = rule ? parent->indexOfObjectIdenticalTo(Value(rule)) : -1;
        if (position < 0 || row == 0)
            continue;
        _draggedRules->addObject(rule);
        positions->addObject(int(position));
    }
    if (_draggedRules->isEmpty())
        return false;
    _parentForDraggedRules = parent;
    // Unique in the process: every editor's drags, cancelled ones included, count on.
    static quint64 drags = 0;
    _dragSerial = QByteArray::number(++drags);
    board.declareTypes({FilterRuleIndexesPBoardType, FilterRuleDragPBoardType});
    board.setData(archivedDataWithRootObject(Value(positions)), FilterRuleIndexesPBoardType);
    board.setData(_dragSerial, FilterRuleDragPBoardType);
    return true;
}

bool FilterEditor::validateDrop(const Pasteboard& board, const Ref<Dictionary>& parent, int childIndex) const
{
    // A negative child index means the drop was on an item and not between rows.
    if (!board.availableType(FilterRuleIndexesPBoardType) || childIndex < 0)
        return false;
    // Nothing may go ahead of the first top-level rule, which keeps its place at row 0.
    if (!parent && childIndex == 0)
        return false;
    // A drag that began in another editor names positions of that editor's rules; this editor's
    // own cancelled drag must not make them look like its own.
    if (_draggedRules->isEmpty() || !_parentForDraggedRules || _dragSerial.isEmpty()
        || board.dataForType(FilterRuleDragPBoardType) != _dragSerial)
        return false;
    // A group dropped into its own branch would be cut off from the tree together with everything
    // in it.
    if (parent)
        for (const Value& dragged : *_draggedRules)
            if (isInBranch(parent.get(), dragged.toDictionary()))
                return false;
    return true;
}

bool FilterEditor::acceptDrop(const Pasteboard& board, const Ref<Dictionary>& parent, int childIndex)
{
    // Finishes a drop that writeRows began: checks it, moves the same rule objects from the source
    // to the destination array, then reloads and selects them. The moved dictionaries keep their
    // addresses, so their groups stay open.
    const Ref<Array> source = _parentForDraggedRules;
    const bool valid = validateDrop(board, parent, childIndex);
    if (valid) {
        // The drag is used up here, so a second drop with the same serial is refused.
        _draggedRules->removeAllObjects();
        _dragSerial.clear();
    }
    if (!valid || !source)
        return false;
    const Ref<Array> positions = unarchiveObjectWithData(board.dataForType(FilterRuleIndexesPBoardType)).toArray();
    if (!positions || positions->isEmpty())
        return false;
    const Ref<Array> destination = parent ? childrenOf(parent) : _rules;
    if (!destination)
        return false;
    std::vector<qsizetype> taken;
    // A position outside the source or named twice is left out, since the array may have changed
    // since the drag began.
    for (const Value& position : *positions)
        if (const qsizetype at = position.toInt(); at >= 0 && at < source->count()
            && std::find(taken.begin(), taken.end(), at) == taken.end())
            taken.push_back(at);
    if (taken.empty())
        return false;
    // Registered after the last check, so a refused drop leaves no empty undo step.
    registerUndoOfCurrentRules();
    Ref<Array> moved = Array::create();
    for (qsizetype at : taken)
        moved->addObject(source->objectAtIndex(at));
    // Where the block goes in the destination once the moved rules have left it.
    qsizetype insertAt = std::min<qsizetype>(childIndex, destination->count());
    // Rules taken from before the drop point pull it forward. Moving places 1 and 2 of five to
    // index 4 gives 4 - 2 = 2: the rest is 0, 3, 4 and the result 0, 3, 1, 2, 4.
    if (destination.get() == source.get())
        insertAt -= std::count_if(taken.begin(), taken.end(), [childIndex](qsizetype at) { return at < childIndex; });
    std::vector<qsizetype> descending = taken;
    // Removing from the highest place down leaves the lower places valid.
    std::sort(descending.rbegin(), descending.rend());
    for (qsizetype at : descending)
        source->removeObjectAtIndex(at);
    insertAt = std::clamp<qsizetype>(insertAt, 0, destination->count());
    for (const Value& rule : *moved)
        destination->insertObject(rule, insertAt++);
    // Without this, rules dropped into a closed group would have no rows and could not be selected
    // below.
    if (parent)
        expandRule(parent);
    reloadData();
    std::vector<int> rows;
    for (const Value& rule : *moved)
        if (const int row = rowForRule(rule.toDictionary().get()); row >= 0)
            rows.push_back(row);
    selectRows(rows);
    tellHost();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Undo and the host

void FilterEditor::registerUndoOfCurrentRules()
{
    if (!_undoManager)
        return;
    // A deep copy, as later edits change both the array and the dictionaries in place. It has to
    // be made before the edit it is meant to undo.
    const Ref<Array> before = deepCopyOf(_rules);
    const std::vector<int> rows = selectedRows();
    QPointer<FilterEditor> self(this);
    // Target and action are captured now, so the step reports to the host that was set when the
    // edit was made.
    const void* target = _target;
    Action action = _action;
    _undoManager->registerUndo(this, [self, before, target, action, rows] {
        if (self)
            self->setRules(before, target, action, rows);
    });
    _undoManager->setActionName(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Change Filter")));
}

void FilterEditor::tellHost()
{
    // Hands over the live array, which later edits go on changing. A host that wants a fixed state
    // takes a copy, for instance through rules().
    if (_target && _action)
        _action(_rules);
}

Pasteboard* FilterEditor::pasteboard() const
{
    // Created on first use and shared by all editors that have no pasteboard of their own set.
    static ClipboardPasteboard clipboard;
    return _pasteboard ? _pasteboard : &clipboard;
}

} // namespace ziv
