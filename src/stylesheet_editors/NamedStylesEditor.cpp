#include "stylesheet_editors/NamedStylesEditor.h"

#include "controller/StyleFileDecoders.h"
#include "platform/files/Md5.h"
#include "platform/services/StringTables.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet_editors/StyleSheetEditor.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/Utilities.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

const QString kHash = QStringLiteral("hash");
constexpr int kTagRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;

QString entryTitle(const Value& entry)
{
    if (entry.isString())
        return entry.toString();
    Ref<Dictionary> dictionary = entry.toDictionary();
    Ref<Dictionary> document = dictionary ? dictionary->dictionaryForKey(kStylesheetDocument) : nullptr;
    const Value title = document ? document->objectForKey(kTitle) : Value();
    return title.isString() ? title.toString() : QString();
}

bool isLocalStylesheet(const Value& entry)
{
    Ref<Dictionary> dictionary = entry.toDictionary();
    return dictionary && !dictionary->containsKey(kFileInfo);
}

bool isBoundFile(const Value& entry)
{
    Ref<Dictionary> dictionary = entry.toDictionary();
    return dictionary && dictionary->containsKey(kFileInfo);
}

} // namespace

// The list view with its dragging (NamedStylesEditor+Transfer.cpp).
QTreeWidget* makeNamedStyleList(NamedStylesEditor* editor);

QStringList namesForTag(const Ref<Array>& tags)
{
    QStringList names;
    for (qsizetype i = 0; tags && i < tags->count(); ++i)
        if (Ref<Dictionary> style = tags->objectAtIndex(i).toDictionary())
            names.append(style->stringForKey(kName));
    return names;
}

QStringList namesForStylesheets(const Ref<Array>& entries)
{
    QStringList names;
    for (qsizetype i = 0; entries && i < entries->count(); ++i) {
        const Value entry = entries->objectAtIndex(i);
        const QString title = entryTitle(entry);
        if (entry.isString() || !title.isEmpty())
            names.append(title);
    }
    return names;
}

QString newNameWithSerialNumber(const QString& name, const QStringList& names)
{
    int count = 0;
    for (const QString& other : names)
        if (other.size() >= name.size() && other.contains(name))
            ++count;
    return count == 0 ? name : QStringLiteral("%1 (%2)").arg(name).arg(count + 1);
}

void removeStringFromArray(const QString& string, QStringList& array)
{
    for (qsizetype i = array.size() - 1; i >= 0; --i)
        if (array[i] == string)
            array.removeAt(i);
}

std::function<bool(const QString&)>& NamedStylesEditor::openFileWithApplication()
{
    static std::function<bool(const QString&)> open;
    return open;
}

NamedStylesEditor::NamedStylesEditor()
{
    doInitialization();
}

NamedStylesEditor::NamedStylesEditor(StyleSheetEditor* external)
    : _stylesheetEditor(external)
    , _useExternalStyleSheetEditor(true)
{
    doInitialization();
}

NamedStylesEditor::~NamedStylesEditor()
{
    removeObserverOnMainThread(this, QString(), Value());
    if (_useExternalStyleSheetEditor && _stylesheetEditor) {
        _stylesheetEditor->setTarget(nullptr);
        _stylesheetEditor->setAction(nullptr);
    }
    // The panel may have taken the list view into its own window.
    if (VIEW_namedStyleEditor && VIEW_namedStyleEditor->parent() != VIEW_panel)
        delete VIEW_namedStyleEditor;
    delete VIEW_panel;
}

void NamedStylesEditor::doInitialization()
{
    _tags = Array::create();
    VIEW_panel = new QWidget;
    VIEW_panel->setObjectName(QStringLiteral("VIEW_panel"));
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* panelLayout = new QVBoxLayout(VIEW_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(splitter);

    VIEW_namedStyleEditor = new QWidget;
    VIEW_namedStyleEditor->setObjectName(QStringLiteral("VIEW_namedStyleEditor"));
    auto* column = new QVBoxLayout(VIEW_namedStyleEditor);
    column->setContentsMargins(0, 0, 0, 0);
    OLV_list = makeNamedStyleList(this);
    OLV_list->setObjectName(QStringLiteral("OLV_list"));
    OLV_list->setColumnCount(2);
    OLV_list->setHeaderHidden(true);
    OLV_list->header()->setStretchLastSection(false);
    OLV_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    OLV_list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    OLV_list->header()->resizeSection(1, 24);
    OLV_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    OLV_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    OLV_list->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(OLV_list, 1);
    auto* buttons = new QHBoxLayout;
    auto makeButton = [&buttons](const char* name, const QString& text, const QString& tip) {
        auto* button = new QPushButton(text);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(tip);
        button->setMaximumWidth(32);
        buttons->addWidget(button);
        return button;
    };
    BTN_add = makeButton("BTN_add", QStringLiteral("+"), editorString(QStringLiteral("Add a style")));
    BTN_remove = makeButton("BTN_remove", QStringLiteral("\u2212"), editorString(QStringLiteral("Remove")));
    BTN_move_up = makeButton("BTN_move_up", QStringLiteral("\u25b2"), editorString(QStringLiteral("Move up")));
    BTN_move_down = makeButton("BTN_move_down", QStringLiteral("\u25bc"), editorString(QStringLiteral("Move down")));
    PUB_tag_sets = new QToolButton;
    PUB_tag_sets->setObjectName(QStringLiteral("PUB_tag_sets"));
    PUB_tag_sets->setText(editorString(QStringLiteral("Named Styles")));
    PUB_tag_sets->setPopupMode(QToolButton::InstantPopup);
    PUB_tag_sets->setMenu(new QMenu(PUB_tag_sets));
    buttons->addWidget(PUB_tag_sets);
    buttons->addStretch();
    BTN_export = new QPushButton(editorString(QStringLiteral("Export\u2026")));
    BTN_export->setObjectName(QStringLiteral("BTN_export"));
    buttons->addWidget(BTN_export);
    column->addLayout(buttons);
    splitter->addWidget(VIEW_namedStyleEditor);

    VIEW_stylesheet_editor = new QWidget;
    VIEW_stylesheet_editor->setObjectName(QStringLiteral("VIEW_stylesheet_editor"));
    auto* editorLayout = new QVBoxLayout(VIEW_stylesheet_editor);
    editorLayout->setContentsMargins(0, 0, 4, 0);
    splitter->addWidget(VIEW_stylesheet_editor);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    if (!_useExternalStyleSheetEditor) {
        _stylesheetEditor = new StyleSheetEditor;
        editorLayout->addWidget(_stylesheetEditor->panelView());
    } else {
        // The host places the list view; the editor is the host's.
        VIEW_namedStyleEditor->setParent(nullptr);
        VIEW_stylesheet_editor->hide();
    }

    connect(BTN_add, &QPushButton::clicked, this, [this] { addTag(); });
    connect(BTN_remove, &QPushButton::clicked, this, [this] { removeItem(); });
    connect(BTN_move_up, &QPushButton::clicked, this, [this] { moveItem(true); });
    connect(BTN_move_down, &QPushButton::clicked, this, [this] { moveItem(false); });
    connect(BTN_export, &QPushButton::clicked, this, [this] { exportNamedStyles(); });
    connect(OLV_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (_reloading)
            return;
        enforceSelectionRule();
        selectionDidChange();
    });
    connect(OLV_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (_reloading || column != 0)
            return;
        const int row = rowFor(item->data(0, kTagRole).toInt(), item->data(0, kEntryRole).toInt());
        setObjectValue(row, item->text(0));
    });
    connect(OLV_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const int tag = item->data(0, kTagRole).toInt();
        const int entry = item->data(0, kEntryRole).toInt();
        Ref<Array> entries = entry >= 0 ? entriesOfTag(tag, false) : nullptr;
        if (!entries || !isBoundFile(entries->objectAtIndex(entry)))
            return;
        // A bound file opens in ZiV instead of being renamed.
        const QString path = pathFromResourceLocationDictionaryWithBasePath(
            entries->objectAtIndex(entry).toDictionary()->dictionaryForKey(kFileInfo), basePathForDocument());
        if (path.isEmpty())
            return;
        if (!openFileWithApplication() || !openFileWithApplication()(path))
            QApplication::beep();
    });
    // The row buttons: a named style's menu, a reference's removal, an entry's menu.
    connect(OLV_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 1 || !_action)
            return;
        const int tag = item->data(0, kTagRole).toInt();
        const int entry = item->data(0, kEntryRole).toInt();
        const int row = rowFor(tag, entry);
        selectRows({row});
        if (entry < 0)
            popUpMenu(menuForTag());
        else if (entriesOfTag(tag, false)->objectAtIndex(entry).isString())
            removeItem();
        else
            popUpMenu(menuForStylesheet(row));
    });
    connect(OLV_list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QTreeWidgetItem* item = OLV_list->itemAt(point);
        if (!item || !_action)
            return;
        const int row = rowFor(item->data(0, kTagRole).toInt(), item->data(0, kEntryRole).toInt());
        if (!OLV_list->selectedItems().contains(item))
            selectRows({row});
        popUpMenu(isNamedStyleRow(row) ? menuForTag() : menuForStylesheet(row));
    });
    if (!_useExternalStyleSheetEditor)
        _stylesheetEditor->setAction([this](const Ref<Dictionary>& set) { changeStylesheet(set); });
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { constructNamedStylePopupButton(); }, ZiVNamedStylesListChangeNotification,
        Value());
    hideStylesheetEditor();
    updateEditor();
    BTN_remove->setEnabled(false);
    BTN_move_up->setEnabled(false);
    BTN_move_down->setEnabled(false);
}

void NamedStylesEditor::initPanelWithTags(const Ref<Array>& tags)
{
    initPanelWithTags(tags, Source());
}

void NamedStylesEditor::initPanelWithTags(const Ref<Array>& tags, const Source& source)
{
    const int remembered = selectedRow();
    _source = source;
    _tags->removeAllObjects();
    if (tags && !tags->isEmpty())
        _tags->addObjectsFromArray(*Value(tags).deepCopy().toArray());
    BTN_add->setEnabled(bool(_action));
    PUB_tag_sets->setEnabled(bool(_action));
    BTN_remove->setEnabled(false);
    BTN_move_up->setEnabled(false);
    BTN_move_down->setEnabled(false);
    updateEditor();
    reload();
    if (remembered >= 0 && remembered < numberOfRows())
        selectRows({remembered});
    selectionDidChange();
}

void NamedStylesEditor::updateEditor()
{
    constructNamedStylePopupButton();
    PUB_tag_sets->setEnabled(bool(_action));
    BTN_add->setEnabled(bool(_action));
    BTN_export->setVisible(bool(_action) && !_source.isPlatformDocument && bool(frontDocumentTags));
    BTN_export->setEnabled(!_tags->isEmpty());
}

QString NamedStylesEditor::basePathForDocument() const
{
    return _source.basePath ? _source.basePath() : QString();
}

void NamedStylesEditor::report()
{
    if (_action)
        _action(_tags);
}

Ref<Array> NamedStylesEditor::entriesOfTag(int tagIndex, bool create)
{
    Ref<Dictionary> style = _tags->objectAtIndex(tagIndex).toDictionary();
    if (!style)
        return nullptr;
    Ref<Array> entries = style->arrayForKey(kStylesheet);
    if (!entries && create) {
        entries = Array::create();
        style->setObject(entries, kStylesheet);
    }
    return entries;
}

// --- Rows ---

void NamedStylesEditor::reload()
{
    _reloading = true;
    // A name field still open ends before its row goes (what it holds is dropped: the list is
    // rebuilt from the model).
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != OLV_list && OLV_list->viewport()->isAncestorOf(focus))
        OLV_list->setFocus();
    QSet<int> expanded;
    for (int i = 0; i < OLV_list->topLevelItemCount(); ++i)
        if (OLV_list->topLevelItem(i)->isExpanded())
            expanded.insert(i);
    OLV_list->clear();
    const QString base = basePathForDocument();
    for (qsizetype t = 0; t < _tags->count(); ++t) {
        Ref<Dictionary> style = _tags->objectAtIndex(t).toDictionary();
        auto* top = new QTreeWidgetItem(OLV_list);
        QFont bold = top->font(0);
        bold.setBold(true);
        top->setText(0, style ? style->stringForKey(kName) : QString());
        top->setFont(0, bold);
        top->setData(0, kTagRole, int(t));
        top->setData(0, kEntryRole, -1);
        top->setFlags(top->flags() | Qt::ItemIsEditable);
        top->setToolTip(0, editorString(QStringLiteral("Click to select style. Double-click to edit style.")));
        top->setText(1, QStringLiteral("\u2295"));
        top->setToolTip(1, editorString(QStringLiteral("Click to bind a new style sheet.")));
        Ref<Array> entries = style ? style->arrayForKey(kStylesheet) : nullptr;
        for (qsizetype e = 0; entries && e < entries->count(); ++e) {
            const Value entry = entries->objectAtIndex(e);
            auto* child = new QTreeWidgetItem(top);
            child->setData(0, kTagRole, int(t));
            child->setData(0, kEntryRole, int(e));
            QString text = entryTitle(entry);
            if (entry.isString()) {
                child->setFont(0, bold);
                child->setFlags(child->flags() | Qt::ItemIsEditable);
                child->setToolTip(0, editorString(QStringLiteral("Click to select style. Double-click to edit style.")));
                child->setText(1, QStringLiteral("\u2296"));
                child->setToolTip(1, editorString(QStringLiteral("Click to remove style.")));
            } else if (isLocalStylesheet(entry)) {
                child->setFlags(child->flags() | Qt::ItemIsEditable);
                child->setToolTip(
                    0, editorString(QStringLiteral("Click to select and edit style sheet. Double-click to edit name.")));
                child->setText(1, QStringLiteral("\u270e"));
                child->setToolTip(1, editorString(QStringLiteral("Click to edit style sheet.")));
            } else {
                const QString path = pathFromResourceLocationDictionaryWithBasePath(
                    entry.toDictionary()->dictionaryForKey(kFileInfo), base);
                text += QStringLiteral(" (%1)").arg(path.isEmpty() ? gui(QStringLiteral("File not found")) : path);
                child->setForeground(0, path.isEmpty() ? QColor::fromRgbF(0.25f, 0.25f, 0.5f) : QColor(Qt::darkGray));
                child->setToolTip(
                    0, editorString(QStringLiteral("Click to select style sheet. Double-click to edit style sheet.")));
                child->setText(1, QStringLiteral("\u270e"));
                child->setToolTip(1, editorString(QStringLiteral("Click to edit style sheet.")));
            }
            child->setText(0, text);
        }
        if (expanded.contains(int(t)))
            top->setExpanded(true);
    }
    _reloading = false;
}

void NamedStylesEditor::expandAll()
{
    OLV_list->expandAll();
}

int NamedStylesEditor::numberOfRows() const
{
    int rows = 0;
    for (int i = 0; i < OLV_list->topLevelItemCount(); ++i) {
        ++rows;
        QTreeWidgetItem* top = OLV_list->topLevelItem(i);
        if (top->isExpanded())
            rows += top->childCount();
    }
    return rows;
}

namespace {

QTreeWidgetItem* itemAtRow(QTreeWidget* list, int row)
{
    if (row < 0)
        return nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = list->topLevelItem(i);
        if (row == 0)
            return top;
        --row;
        if (top->isExpanded()) {
            if (row < top->childCount())
                return top->child(row);
            row -= top->childCount();
        }
    }
    return nullptr;
}

} // namespace

bool NamedStylesEditor::rowPosition(int row, int* tagIndex, int* entryIndex) const
{
    QTreeWidgetItem* item = itemAtRow(OLV_list, row);
    if (!item)
        return false;
    *tagIndex = item->data(0, kTagRole).toInt();
    *entryIndex = item->data(0, kEntryRole).toInt();
    return true;
}

int NamedStylesEditor::rowFor(int tagIndex, int entryIndex) const
{
    int row = 0;
    for (int i = 0; i < OLV_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = OLV_list->topLevelItem(i);
        if (i == tagIndex) {
            if (entryIndex < 0)
                return row;
            return top->isExpanded() && entryIndex < top->childCount() ? row + 1 + entryIndex : -1;
        }
        row += 1 + (top->isExpanded() ? top->childCount() : 0);
    }
    return -1;
}

QString NamedStylesEditor::rowText(int row) const
{
    QTreeWidgetItem* item = itemAtRow(OLV_list, row);
    return item ? item->text(0) : QString();
}

bool NamedStylesEditor::isNamedStyleRow(int row) const
{
    int tag = -1, entry = -1;
    return rowPosition(row, &tag, &entry) && entry < 0;
}

std::vector<int> NamedStylesEditor::selectedRows() const
{
    std::vector<int> rows;
    for (int row = 0, count = numberOfRows(); row < count; ++row)
        if (itemAtRow(OLV_list, row)->isSelected())
            rows.push_back(row);
    return rows;
}

int NamedStylesEditor::selectedRow() const
{
    QTreeWidgetItem* current = OLV_list->currentItem();
    if (current && current->isSelected())
        return rowFor(current->data(0, kTagRole).toInt(), current->data(0, kEntryRole).toInt());
    const std::vector<int> rows = selectedRows();
    return rows.empty() ? -1 : rows.back();
}

void NamedStylesEditor::selectRows(const std::vector<int>& rows, bool extend)
{
    _reloading = true;
    if (!extend)
        OLV_list->clearSelection();
    QTreeWidgetItem* last = nullptr;
    for (int row : rows)
        if (QTreeWidgetItem* item = itemAtRow(OLV_list, row)) {
            item->setSelected(true);
            last = item;
        }
    if (last)
        OLV_list->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
    _reloading = false;
    _selectionKind = -2;
    enforceSelectionRule();
    selectionDidChange();
}

void NamedStylesEditor::enforceSelectionRule()
{
    // A named style joins only named styles, an entry only entries of its own named style: every
    // command treats the selection as the kind of its first row.
    const QList<QTreeWidgetItem*> selected = OLV_list->selectedItems();
    if (selected.isEmpty()) {
        _selectionKind = -2;
        return;
    }
    auto kindOf = [](QTreeWidgetItem* item) {
        return item->data(0, kEntryRole).toInt() < 0 ? -1 : item->data(0, kTagRole).toInt();
    };
    if (_selectionKind == -2 || selected.size() == 1) {
        const std::vector<int> rows = selectedRows();
        QTreeWidgetItem* first = rows.empty() ? selected.front() : itemAtRow(OLV_list, rows.front());
        // With a fresh selection the clicked row decides.
        QTreeWidgetItem* current = OLV_list->currentItem();
        _selectionKind = kindOf(current && current->isSelected() && _selectionKind == -2 ? current : first);
    }
    const bool wasReloading = _reloading;
    _reloading = true;
    for (QTreeWidgetItem* item : selected)
        if (kindOf(item) != _selectionKind)
            item->setSelected(false);
    _reloading = wasReloading;
}

void NamedStylesEditor::selectionDidChange()
{
    const int row = selectedRow();
    int tag = -1, entry = -1;
    if (row < 0 || !rowPosition(row, &tag, &entry)) {
        BTN_remove->setEnabled(false);
        BTN_move_up->setEnabled(false);
        BTN_move_down->setEnabled(false);
        hideStylesheetEditor();
        return;
    }
    BTN_remove->setEnabled(bool(_action));
    const int index = entry < 0 ? tag : entry;
    const qsizetype count = entry < 0 ? _tags->count() : entriesOfTag(tag, false)->count();
    BTN_move_down->setEnabled(bool(_action) && index < count - 1);
    BTN_move_up->setEnabled(bool(_action) && index > 0);
    if (entry >= 0 && isLocalStylesheet(entriesOfTag(tag, false)->objectAtIndex(entry)))
        showStylesheetEditorForRow(row);
    else
        hideStylesheetEditor();
}

void NamedStylesEditor::showStylesheetEditorForRow(int row)
{
    int tag = -1, entry = -1;
    if (!_stylesheetEditor || !_drivesStylesheetEditor || !rowPosition(row, &tag, &entry) || entry < 0)
        return;
    Ref<Dictionary> document
        = entriesOfTag(tag, false)->objectAtIndex(entry).toDictionary()->dictionaryForKey(kStylesheetDocument);
    Ref<Dictionary> set = document ? document->dictionaryForKey(kStylesheet) : nullptr;
    Ref<Dictionary> shown;
    const Ref<Dictionary> fields = _source.emptyStylesheetForDocument ? _source.emptyStylesheetForDocument() : nullptr;
    if (fields) {
        shown = fields;
        if (set)
            shown->addEntriesFromDictionary(*Value(set).deepCopy().toDictionary());
    } else {
        shown = set ? Value(set).deepCopy().toDictionary() : Dictionary::create();
    }
    _stylesheetEditor->initPanelWithStylesheets(shown);
    _stylesheetEditor->setAction([this](const Ref<Dictionary>& edited) { changeStylesheet(edited); });
    if (!_useExternalStyleSheetEditor)
        _stylesheetEditor->setTarget(this);
    _stylesheetEditor->setEnabled(bool(_action));
    if (!_useExternalStyleSheetEditor)
        VIEW_stylesheet_editor->setEnabled(true);
}

void NamedStylesEditor::hideStylesheetEditor()
{
    if (!_stylesheetEditor || !_drivesStylesheetEditor)
        return;
    _stylesheetEditor->initPanelWithStylesheets(nullptr);
    if (_useExternalStyleSheetEditor)
        _stylesheetEditor->setAction(nullptr);
    else
        VIEW_stylesheet_editor->setEnabled(false);
}

void NamedStylesEditor::changeStylesheet(const Ref<Dictionary>& set)
{
    const int row = selectedRow();
    int tag = -1, entry = -1;
    if (row < 0 || !rowPosition(row, &tag, &entry) || entry < 0)
        return;
    Ref<Dictionary> local = entriesOfTag(tag, false)->objectAtIndex(entry).toDictionary();
    if (!local || local->containsKey(kFileInfo))
        return;
    Ref<Dictionary> document = local->dictionaryForKey(kStylesheetDocument);
    if (!document) {
        document = Dictionary::create();
        local->setObject(document, kStylesheetDocument);
    }
    document->setObject(set ? Value(set).deepCopy() : Value(Dictionary::create()), kStylesheet);
    report();
}

// --- Queries ---

int NamedStylesEditor::indexOfTagForName(const QString& name) const
{
    const QStringList names = namesForTag(_tags);
    return int(names.indexOf(name));
}

QString NamedStylesEditor::registerTag(const QString& name, const Ref<Array>& list)
{
    const QString base = name.isEmpty() ? editorString(QStringLiteral("Style")) : name;
    const QString unique = newNameWithSerialNumber(base, namesForTag(list));
    list->addObject(Dictionary::create({{kName, unique}}));
    return unique;
}

// --- Commands ---

void NamedStylesEditor::selectNewTag(const QString& name)
{
    report();
    reload();
    const int index = indexOfTagForName(name);
    if (index >= 0) {
        selectRows({rowFor(index, -1)});
        if (OLV_list->window()->isActiveWindow())
            OLV_list->editItem(OLV_list->topLevelItem(index), 0);
    }
    BTN_export->setEnabled(!_tags->isEmpty());
}

void NamedStylesEditor::addTag()
{
    if (!_action)
        return;
    selectNewTag(registerTag(editorString(QStringLiteral("Style")), _tags));
}

void NamedStylesEditor::duplicateTag()
{
    const int row = selectedRow();
    int tag = -1, entry = -1;
    if (!_action || row < 0 || _tags->isEmpty() || !rowPosition(row, &tag, &entry))
        return;
    Ref<Dictionary> source = _tags->objectAtIndex(tag).toDictionary();
    const QString name
        = registerTag(gui(QStringLiteral("Copy of %@")).replace(QStringLiteral("%@"), source->stringForKey(kName)), _tags);
    if (Ref<Array> entries = source->arrayForKey(kStylesheet))
        _tags->lastObject().toDictionary()->setObject(Value(entries).deepCopy(), kStylesheet);
    selectNewTag(name);
}

int NamedStylesEditor::receivingTagIndex() const
{
    int tag = -1, entry = -1;
    const int row = selectedRow();
    if (row < 0 || !rowPosition(row, &tag, &entry))
        return -1;
    return tag;
}

void NamedStylesEditor::insertStylesheet(const Value& newEntry)
{
    if (!_action || selectedRow() < 0 || _tags->isEmpty())
        return;
    if (_source.emptyStylesheetForDocument && !_source.emptyStylesheetForDocument())
        return; // a locked document
    const int tag = receivingTagIndex();
    Ref<Array> entries = entriesOfTag(tag, true);
    if (!entries)
        return;
    const QStringList names = namesForStylesheets(entries);
    Value entry = newEntry;
    if (entry.isString()) {
        entry = newNameWithSerialNumber(entry.toString(), names);
    } else if (Ref<Dictionary> document = entry.toDictionary()->dictionaryForKey(kStylesheetDocument)) {
        document->setObject(newNameWithSerialNumber(document->stringForKey(kTitle), names), kTitle);
    }
    entries->insertObject(entry, 0);
    report();
    reload();
    OLV_list->topLevelItem(tag)->setExpanded(true);
    OLV_list->setFocus();
    const int row = rowFor(tag, 0);
    if (row >= 0) {
        selectRows({row});
        if (isLocalStylesheet(entry) && OLV_list->window()->isActiveWindow())
            OLV_list->editItem(OLV_list->topLevelItem(tag)->child(0), 0);
    }
    BTN_export->setEnabled(!_tags->isEmpty());
}

void NamedStylesEditor::bindTag()
{
    insertStylesheet(editorString(QStringLiteral("Style")));
}

void NamedStylesEditor::bindExistingStyle(int index)
{
    const QStringList names = namesForTag(_tags);
    if (index >= 0 && index < names.size())
        insertStylesheet(names[index]);
}

void NamedStylesEditor::addStylesheet()
{
    Ref<Dictionary> set = _source.emptyStylesheetForDocument ? _source.emptyStylesheetForDocument() : nullptr;
    if (!set)
        set = stylesheetsForLibrary(defaultEmptyStylesheets());
    insertStylesheet(Dictionary::create({{kStylesheetDocument,
        Dictionary::create({{kStylesheet, set}, {kTitle, gui(QStringLiteral("Style sheet"))}})}}));
}

void NamedStylesEditor::duplicateStylesheet()
{
    const int row = selectedRow();
    int tag = -1, entry = -1;
    if (row < 0 || !rowPosition(row, &tag, &entry) || entry < 0)
        return;
    const Value source = entriesOfTag(tag, false)->objectAtIndex(entry);
    Value copy = MakePlistMutable(source.deepCopy());
    if (isLocalStylesheet(copy))
        if (Ref<Dictionary> document = copy.toDictionary()->dictionaryForKey(kStylesheetDocument))
            document->setObject(gui(QStringLiteral("Copy of %@")).replace(QStringLiteral("%@"), entryTitle(source)), kTitle);
    insertStylesheet(copy);
}

Ref<Dictionary> NamedStylesEditor::boundEntryForPath(const QString& path) const
{
    Ref<Dictionary> entry
        = Dictionary::create({{kFileInfo, resourceLocationDictionaryWithPathAndBasePath(path, basePathForDocument())}});
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= MaximumStyleFileSize) {
        const QByteArray bytes = file.readAll();
        if (Ref<Dictionary> document = decodeStylesheetFileData(bytes)) {
            entry->setObject(document, kStylesheetDocument);
            entry->setObject(QString::fromLatin1(md5Digest(bytes).toHex()), kHash);
        }
    }
    return entry;
}

void NamedStylesEditor::loadStylesheetsForTag()
{
    if (!_action || selectedRow() < 0 || _tags->isEmpty())
        return;
    const QStringList extensions {StylesheetExtensionVersion1, StylesheetExtension};
    QStringList paths;
    if (chooseFiles) {
        paths = chooseFiles(extensions);
    } else {
        paths = QFileDialog::getOpenFileNames(VIEW_panel, editorString(QStringLiteral("Add Style Sheet Document...")),
            QString(), QStringLiteral("*.%1 *.%2").arg(extensions[0], extensions[1]));
    }
    bindStylesheetFiles(paths);
}

void NamedStylesEditor::bindStylesheetFiles(const QStringList& paths)
{
    const int tag = receivingTagIndex();
    if (!_action || tag < 0 || paths.isEmpty())
        return;
    Ref<Array> entries = entriesOfTag(tag, true);
    for (const QString& path : paths)
        entries->addObject(boundEntryForPath(path));
    report();
    reload();
    OLV_list->topLevelItem(tag)->setExpanded(true);
    const int row = rowFor(tag, int(entries->count()) - 1);
    if (row >= 0)
        selectRows({row});
}

void NamedStylesEditor::bindExternalStylesheet(int index)
{
    const Ref<Array> library = styleSheetLibraryList ? styleSheetLibraryList() : getStylesheetsInLibrary();
    if (!library || index < 0 || index >= int(library->count()))
        return;
    Ref<Dictionary> item = library->objectAtIndex(index).toDictionary();
    const QString path = item ? item->stringForKey(QStringLiteral("path")) : QString();
    if (path.isEmpty() || !QFile::exists(path))
        return;
    bindStylesheetFiles({path});
}

void NamedStylesEditor::removeItem()
{
    const int noted = selectedRow();
    const std::vector<int> rows = selectedRows();
    if (!_action || noted < 0 || rows.empty())
        return;
    int tag = -1, entry = -1;
    rowPosition(noted, &tag, &entry);
    if (entry < 0) {
        std::vector<int> tagIndexes;
        for (int row : rows) {
            int t = -1, e = -1;
            if (rowPosition(row, &t, &e) && e < 0)
                tagIndexes.push_back(t);
        }
        std::sort(tagIndexes.rbegin(), tagIndexes.rend());
        for (int t : tagIndexes)
            _tags->removeObjectAtIndex(t);
    } else {
        std::vector<int> entryIndexes;
        for (int row : rows) {
            int t = -1, e = -1;
            if (rowPosition(row, &t, &e) && e >= 0 && t == tag)
                entryIndexes.push_back(e);
        }
        std::sort(entryIndexes.rbegin(), entryIndexes.rend());
        Ref<Array> entries = entriesOfTag(tag, false);
        for (int e : entryIndexes)
            entries->removeObjectAtIndex(e);
    }
    report();
    reload();
    if (noted > 0 && noted - 1 < numberOfRows())
        selectRows({noted - 1});
    else
        selectRows({});
    BTN_remove->setEnabled(bool(_action) && !_tags->isEmpty() && selectedRow() >= 0);
    BTN_export->setEnabled(!_tags->isEmpty());
}

void NamedStylesEditor::moveItem(bool up)
{
    const int row = selectedRow();
    int tag = -1, entry = -1;
    if (!_action || row < 0 || !rowPosition(row, &tag, &entry))
        return;
    Ref<Array> siblings = entry < 0 ? _tags : entriesOfTag(tag, false);
    const int index = entry < 0 ? tag : entry;
    const int other = up ? index - 1 : index + 1;
    if (!siblings || other < 0 || other >= int(siblings->count()))
        return;
    siblings->exchangeObjectAtIndex(index, other);
    if (entry < 0) {
        // The expansion follows the named styles it belongs to.
        const bool a = OLV_list->topLevelItem(index)->isExpanded();
        const bool b = OLV_list->topLevelItem(other)->isExpanded();
        OLV_list->topLevelItem(index)->setExpanded(b);
        OLV_list->topLevelItem(other)->setExpanded(a);
    }
    reload();
    report();
    selectRows({entry < 0 ? rowFor(other, -1) : rowFor(tag, other)});
}

void NamedStylesEditor::setObjectValue(int row, const QString& value)
{
    int tag = -1, entry = -1;
    if (!_action || !rowPosition(row, &tag, &entry))
        return;
    if (value.isEmpty()) {
        QApplication::beep();
        // The old name comes back once the field editor has closed.
        QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
        return;
    }
    if (entry < 0) {
        Ref<Dictionary> style = _tags->objectAtIndex(tag).toDictionary();
        const QString old = style->stringForKey(kName);
        if (old.isEmpty() || old == value)
            return;
        QStringList names = namesForTag(_tags);
        removeStringFromArray(old, names);
        style->setObject(newNameWithSerialNumber(value, names), kName);
    } else {
        Ref<Array> entries = entriesOfTag(tag, false);
        const Value current = entries->objectAtIndex(entry);
        const QString old = entryTitle(current);
        if (old.isEmpty() || old == value || isBoundFile(current))
            return;
        QStringList names = namesForStylesheets(entries);
        removeStringFromArray(old, names);
        const QString name = newNameWithSerialNumber(value, names);
        if (current.isString())
            entries->replaceObjectAtIndex(entry, name);
        else
            current.toDictionary()->dictionaryForKey(kStylesheetDocument)->setObject(name, kTitle);
    }
    // Not while the edit that sent the new name is still being closed.
    QMetaObject::invokeMethod(
        this,
        [this, row] {
            reload();
            if (row < numberOfRows())
                selectRows({row});
        },
        Qt::QueuedConnection);
    report();
}

void NamedStylesEditor::selectAll()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    int tag = -1, entry = -1;
    rowPosition(rows.front(), &tag, &entry);
    std::vector<int> all;
    const int count = entry < 0 ? int(_tags->count()) : int(entriesOfTag(tag, false)->count());
    for (int i = 0; i < count; ++i) {
        const int row = entry < 0 ? rowFor(i, -1) : rowFor(tag, i);
        if (row >= 0)
            all.push_back(row);
    }
    selectRows(all);
}

std::function<void(QMenu*)>& NamedStylesEditor::popUpHandlerForTesting()
{
    static std::function<void(QMenu*)> handler;
    return handler;
}

void NamedStylesEditor::popUpMenu(QMenu* menu)
{
    if (!menu)
        return;
    if (popUpHandlerForTesting()) {
        popUpHandlerForTesting()(menu);
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(QCursor::pos());
}

QMenu* NamedStylesEditor::menuForTag()
{
    auto* menu = new QMenu(editorString(QStringLiteral("Add Stylesheet")), OLV_list);
    menu->setObjectName(QStringLiteral("namedStyleMenu"));
    menu->addAction(editorString(QStringLiteral("Add Style Sheets")), this, [this] { addStylesheet(); });
    menu->addSeparator();
    menu->addAction(editorString(QStringLiteral("Add Named Style")), this, [this] { bindTag(); });
    menu->addSeparator();
    menu->addAction(editorString(QStringLiteral("Add Existing Named Style")))->setEnabled(false);
    const int selected = receivingTagIndex();
    const QStringList names = namesForTag(_tags);
    for (int i = 0; i < names.size(); ++i)
        if (i != selected)
            menu->addAction(names[i], this, [this, i] { bindExistingStyle(i); });
    menu->addSeparator();
    menu->addAction(editorString(QStringLiteral("Add Style Sheet Document...")), this, [this] { loadStylesheetsForTag(); });
    menu->addAction(editorString(QStringLiteral("Add Style Sheet Document From Library")))->setEnabled(false);
    const Ref<Array> library = styleSheetLibraryList ? styleSheetLibraryList() : getStylesheetsInLibrary();
    QStringList titles;
    for (qsizetype i = 0; library && i < library->count(); ++i) {
        Ref<Dictionary> item = library->objectAtIndex(i).toDictionary();
        if (!item)
            continue;
        const QFileInfo info(item->stringForKey(QStringLiteral("path")));
        Ref<Dictionary> object = item->dictionaryForKey(QStringLiteral("object"));
        const Value name = object ? object->objectForKey(kName) : Value();
        const Value title = object ? object->objectForKey(kTitle) : Value();
        QString text = name.isString() && !name.toString().isEmpty()
            ? name.toString()
            : (title.isString() && !title.toString().isEmpty() ? title.toString() : info.completeBaseName());
        if (titles.contains(text))
            text = QStringLiteral("%1 (%2)").arg(text, info.dir().dirName());
        titles.append(text);
        const int index = int(i);
        menu->addAction(text, this, [this, index] { bindExternalStylesheet(index); });
    }
    menu->addSeparator();
    menu->addAction(editorString(QStringLiteral("Duplicate")), this, [this] { duplicateTag(); });
    menu->addSeparator();
    menu->addAction(editorString(QStringLiteral("Remove")), this, [this] { removeItem(); });
    return menu;
}

QMenu* NamedStylesEditor::menuForStylesheet(int row)
{
    int tag = -1, entry = -1;
    if (!rowPosition(row, &tag, &entry) || entry < 0)
        return nullptr;
    auto* menu = new QMenu(editorString(QStringLiteral("Edit Stylesheet")), OLV_list);
    menu->setObjectName(QStringLiteral("entryMenu"));
    menu->addAction(editorString(QStringLiteral("Remove")), this, [this] { removeItem(); });
    menu->addSeparator();
    menu->addAction(editorString(QStringLiteral("Duplicate")), this, [this] { duplicateStylesheet(); });
    const Value object = entriesOfTag(tag, false)->objectAtIndex(entry);
    if (isBoundFile(object)) {
        menu->addSeparator();
        menu->addAction(editorString(QStringLiteral("Import")), this, [this] { importStylesheet(); });
    } else if (isLocalStylesheet(object)) {
        menu->addSeparator();
        menu->addAction(editorString(QStringLiteral("Export...")), this, [this] { exportStylesheet(); });
    }
    return menu;
}

} // namespace ziv
