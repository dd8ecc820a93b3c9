// The menu bar of a document window, the document's actions and their validation.
#include "document_window/DocumentWindow.h"
#include "toolbox_widgets/MenuBuilding.h"
#include "document_window/WindowCommandCatalogue.h"
#include "document_window/WindowFind.h"
#include "document_window/WindowToolbar.h"
#include "document_window/WindowValidation.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Outline.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UndoManager.h"
#include "views/editor/YX_textView.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>

#include <functional>
#include <unordered_set>

namespace ziv {

namespace {

// The bar and pane toggles with the attribute each shows.
const std::vector<std::pair<QString, QString>>& barToggles()
{
    // Built on the first call and kept for the whole run. Two places read it: registerActions
    // installs a handler that flips the attribute, and validateMenuItem ticks the item from that
    // same attribute. A row added here therefore gets both; a row removed loses both.
    static const std::vector<std::pair<QString, QString>> toggles = {
        {QStringLiteral("toggleConnectionLineStatus:"), QStringLiteral("window.show_connection")},
        {QStringLiteral("toggleOrganizeToolbarStatus:"), QStringLiteral("window.show_organize_bar")},
        {QStringLiteral("toggleItemToolbarStatus:"), QStringLiteral("window.show_item_bar")},
        {QStringLiteral("toggleViewToolbarStatus:"), QStringLiteral("window.show_view_bar")},
        {QStringLiteral("toggleConnectionToolbarStatus:"), QStringLiteral("window.show_connection_bar")},
        {QStringLiteral("toggleFormatToolbarStatus:"), QStringLiteral("window.show_format_bar")},
        {QStringLiteral("toggleStatusbarStatus:"), QStringLiteral("window.show_statusbar")},
        {QStringLiteral("toggleAdditionalToolbarStatus:"), QStringLiteral("window.show_linkbar")},
        {QStringLiteral("toggleMapSidebarStatus:"), QStringLiteral("window.show_map")},
        {QStringLiteral("toggleSidePaneStatus:"), QStringLiteral("window.show_side_pane")},
        {QStringLiteral("toggleTopPaneStatus:"), QStringLiteral("window.show_top_pane")},
    };
    return toggles;
}

// The editing commands: disabled while the document is locked.
const std::unordered_set<QString>& editingActions()
{
    // validateMenuItem consults this set only after the lock test, and for one purpose: an action
    // found here returns without a verdict before the attribute sub-item rule, so that rule can't
    // refuse it. A new editing command left out of the set is refused while the cursor is on an
    // attribute sub-item, unless an earlier rule answers for it.
    static const std::unordered_set<QString> actions = {QStringLiteral("delete:"), QStringLiteral("cut:"),
        QStringLiteral("paste:"), QStringLiteral("pasteAsPlainText:"), QStringLiteral("pasteAsChildren:"),
        QStringLiteral("pasteAsOutline:"), QStringLiteral("deleteItem:"), QStringLiteral("deleteComment:"),
        QStringLiteral("insertCurrentDate:"), QStringLiteral("insertCurrentTime:"),
        QStringLiteral("insertDateTimeStamp:"), QStringLiteral("insertSoftReturn:"), QStringLiteral("insertJot:"),
        QStringLiteral("addAttribute:"),
        QStringLiteral("checkSelectedItems:"), QStringLiteral("setChecked:"), QStringLiteral("setUnchecked:"),
        QStringLiteral("lockSelectedItems:"),
        QStringLiteral("bookmarkSelectedItems:"), QStringLiteral("hideSelectedItems:"),
        QStringLiteral("setNamedStyleToItem:")};
    return actions;
}

} // namespace

namespace {

// Menus are validated as they open, so an item's enabled state may be stale when its key is
// pressed, and Qt fires no shortcut of a disabled item: the items a key names are validated
// just before Qt looks for the shortcut.
class MenuKeyValidation : public QObject {
public:
    // The window is the parent, so the filter is destroyed with it and nobody has to delete it.
    explicit MenuKeyValidation(DocumentWindow* window)
        : QObject(window)
        , _window(window)
    {
        // Installed on the application, not on the window: a key event goes first to the widget
        // with the focus, and a child that accepts it would keep it from ever reaching the window.
        qApp->installEventFilter(this);
    }

protected:
    // Every path returns false. The filter only refreshes the enabled state of items and must let
    // the event go on, or the focused widget would lose its chance to claim the key for itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        // The application filter sees events for objects that are not widgets as well; the cast
        // gives null for those and they are passed on.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Each document window has a filter of its own, and all of them see every key press. Only
        // the one whose window holds the receiving widget acts. A dialog is a window of its own,
        // so keys typed there validate nothing here.
        if (!widget || widget->window() != _window)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Key and modifiers joined into one stroke, so that it can be compared with the shortcut
        // of an item: S pressed with Ctrl becomes the sequence Ctrl+S.
        const QKeySequence pressed(key->keyCombination());
        for (QAction* top : _window->menuBar()->actions())
            if (QMenu* menu = top->menu())
                validate(menu, pressed);
        return false;
    }

private:
    // Goes down through the submenus and validates just the items whose whole shortcut is the
    // pressed stroke. Ordinary typing thus costs a walk over the menus but no validation. An item
    // that opens a submenu is only descended into; its own shortcut is not looked at.
    void validate(QMenu* menu, const QKeySequence& pressed)
    {
        for (QAction* item : menu->actions()) {
            if (QMenu* submenu = item->menu())
                validate(submenu, pressed);
            else if (!item->shortcut().isEmpty() && item->shortcut().matches(pressed) == QKeySequence::ExactMatch)
                ActionDispatcher::sharedDispatcher().validateItem(item);
        }
    }

    // Not owned here; the window is the parent and owns this object.
    DocumentWindow* _window;
};

} // namespace

// Turns the table of menu definitions into the menus of the bar. The nulls in an entry tell its
// kind: no title is a separator, a title without an action is a submenu, and both together make a
// command. The steps after the loop look up menus and items by name, so they must stay behind it.
void DocumentWindow::buildMenus()
{
    for (const WindowMenuDefinition& definition : windowMenuDefinitions()) {
        QMenu* menu = menuBar()->addMenu(tr(definition.title));
        // The object name keeps the untranslated title, which is what menuNamed compares. A lookup
        // of "Edit" therefore works in every language of the interface.
        menu->setObjectName(QString::fromLatin1(definition.title));
        for (const WindowMenuEntry& entry : definition.entries) {
            if (!entry.title) {
                menu->addSeparator();
                continue;
            }
            if (!entry.action) {
                // The object name comes from a field of its own, so the visible title can be
                // translated without changing how the submenu is identified.
                auto* submenu = new QMenu(tr(entry.title), menu);
                submenu->setObjectName(QString::fromLatin1(entry.submenu));
                menu->addMenu(submenu);
                // Filling comes before validating, since the items that are validated are the ones
                // the filling has just put there.
                connect(submenu, &QMenu::aboutToShow, this, [this, submenu] {
                    fillSubmenu(submenu);
                    validateMenu(submenu);
                });
                // Filled once now as well, without waiting for the first opening: the search by
                // action and the validation at a key press both walk the items that exist, and a
                // shortcut can only fire for an item that has been created.
                fillSubmenu(submenu);
                continue;
            }
            QAction* item = menu->addAction(tr(entry.title));
            // The action name ties the item to its handler and its rule; the tag tells apart items
            // that share one action and is what many handlers read from their sender.
            setMenuItemAction(item, QString::fromLatin1(entry.action));
            setMenuItemTag(item, entry.tag);
            // The binding set may give the item another key later; this is the desktop's own.
            if (entry.key != QKeySequence::UnknownKey)
                item->setShortcut(QKeySequence(entry.key));
        }
        // Validation runs before a menu shows, so its items tell the truth of this moment.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
    }
    // The result isn't stored because the window, as parent, owns the filter. It reads the menu
    // bar anew at each key press, so menus added after this point are covered too.
    new MenuKeyValidation(this);
    buildFileLinkMenus();
    // The outline snippets of the library, listed anew each time the submenu opens.
    if (QMenu* edit = menuNamed(QStringLiteral("Edit"))) {
        auto* library = new QMenu(tr("Paste Outline from Library"), edit);
        library->setObjectName(QStringLiteral("Outline Library"));
        // The submenu goes just above the Delete item. If that item isn't in this menu, Qt puts
        // the submenu at the end instead.
        edit->insertMenu(menuItemWithAction(QStringLiteral("delete:")), library);
        connect(library, &QMenu::aboutToShow, this, [this, library] {
            // Clearing first keeps the entries of the previous opening from staying beside the new
            // ones.
            library->clear();
            // The list is brought up to date before it is read, so the indexes given out below
            // belong to its current content.
            _clipboardServices.updateOutlineLibraryList();
            const Ref<Array> list = _clipboardServices.outlineLibraryList();
            for (qsizetype i = 0; i < list->count(); ++i) {
                // The index in the list becomes the tag of the item, and the paste command hands
                // that tag back: the third outline carries 2. An entry that is no dictionary still
                // gets an item, with an empty title, and the numbering stays that of the list.
                const Ref<Dictionary> entry = list->objectAtIndex(i).toDictionary();
                // Titles alike in the library are told apart by the menu (ideographic spaces).
                addItemToMenuInPlain(library, entry ? entry->stringForKey(QStringLiteral("title")) : QString(),
                    nullptr, QStringLiteral("pasteItemsFromLibrary:"), int(i), QImage());
            }
            // Validation runs before the placeholder for an empty library is added. The
            // placeholder has no action of its own, and coming after the validation it keeps the
            // disabled state it is given.
            validateMenu(library);
            if (list->isEmpty())
                library->addAction(tr("No Outlines"))->setEnabled(false);
        });
    }
}

// Builds two pop-up menus that don't hang in the menu bar, so menuNamed and menuItemWithAction
// don't find them. Both send the same action; its handler tells them apart by the menu that is the
// parent of the chosen item.
void DocumentWindow::buildFileLinkMenus()
{
    struct Option {
        const char* title;
        int tag;
    };
    const auto build = [this](const char* name, std::initializer_list<Option> options) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        for (const Option& option : options) {
            // The menu creates the item and becomes its parent. The handler of setFileLinkFormat:
            // depends on this, so an item created with another parent would store nothing.
            QAction* item = menu->addAction(tr(option.title));
            setMenuItemAction(item, QStringLiteral("setFileLinkFormat:"));
            setMenuItemTag(item, option.tag);
        }
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
        return menu;
    };
    // The tag is the value that is stored and returned, and it is independent of the place in the
    // menu: Full Path stands last but carries 0. Reordering the rows is harmless as long as each
    // title keeps its number.
    CMENU_fileLinkAppearance = build("CMENU_fileLinkAppearance",
        {{"File Name", 1}, {"Icon", 2}, {"Icon and Full Path", 3}, {"Icon and File Name", 4}, {"Name (Folder)", 5},
            {"Icon and Name (Folder)", 6}, {"Full Path", 0}});
    CMENU_fileLinkText = build("CMENU_fileLinkText", {{"Insert Contents", 1}, {"Insert as Attachment", 0}});
}

QMenu* DocumentWindow::fileLinkMenu(FileLinkMenu menu) const
{
    return menu == FileLinkMenu::Appearance ? CMENU_fileLinkAppearance : CMENU_fileLinkText;
}

// Shows the menu at the mouse pointer and blocks until it closes. The result is the tag of the
// choice, or -1 when there is no menu or it was dismissed. Zero can't serve for "nothing chosen",
// as Full Path and Insert as Attachment both carry it. Choosing Icon and Full Path stores 3 and
// returns 3.
int DocumentWindow::popUpFileLinkMenu(FileLinkMenu which)
{
    QMenu* menu = fileLinkMenu(which);
    // The chosen item stores its tag through `setFileLinkFormat:` before exec returns.
    if (!menu || !menu->exec(QCursor::pos()))
        return -1;
    // The stored setting outlasts the call; after a dismissal it still holds the earlier choice,
    // though -1 is returned.
    return which == FileLinkMenu::Appearance ? _fileLinkFormat : _fileLinkText;
}

// Searches only the top level of the bar and compares object names, which are the untranslated
// titles. Returns null when no menu matches, so callers have to test the result.
QMenu* DocumentWindow::menuNamed(const QString& title) const
{
    for (QAction* action : menuBar()->actions())
        if (QMenu* menu = action->menu(); menu && menu->objectName() == title)
            return menu;
    return nullptr;
}

// Searches the whole bar depth first and returns the first item for which both action and tag
// agree, or null. The tag matters because several items may share an action, as the ones for
// showing a level do.
QAction* DocumentWindow::menuItemWithAction(const QString& action, int tag) const
{
    // A std::function rather than a plain lambda, because the search has to call itself by name
    // for the submenus.
    std::function<QAction*(QMenu*)> find = [&](QMenu* menu) -> QAction* {
        for (QAction* item : menu->actions()) {
            if (menuItemAction(item) == action && menuItemTag(item) == tag)
                return item;
            if (QMenu* submenu = item->menu())
                if (QAction* found = find(submenu))
                    return found;
        }
        return nullptr;
    };
    for (QAction* top : menuBar()->actions())
        if (QMenu* menu = top->menu())
            if (QAction* found = find(menu))
                return found;
    return nullptr;
}

// Covers one level only. A submenu isn't entered, since it is validated by its own aboutToShow
// connection when it opens.
void DocumentWindow::validateMenu(QMenu* menu)
{
    // A submenu's own item sends nothing: it stays enabled.
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && !item->menu())
            ActionDispatcher::sharedDispatcher().validateItem(item);
}

// Refreshes the edited mark and nothing else. The toolbar items are validated by the two
// panel-button methods below.
void DocumentWindow::validateToolbar()
{
    updateEditedMark();
}

// The comment services may be absent and are tested for; the validation and toolbar helpers are
// used without a test, so they must exist before this is called.
void DocumentWindow::validatePanelButtons()
{
    // The comment pane and the speaker's note follow the cursor in a refresh of their own.
    if (_commentServices)
        _commentServices->scheduleRefresh();
    _validation->validatePanelButtons();
    _toolbar->validateToolbarItem(nullptr);
}

// The counterpart for item editing. Unlike validatePanelButtons it doesn't schedule a refresh of
// the comment services.
void DocumentWindow::validatePanelButtonsForEditingItems()
{
    _validation->validatePanelButtonsForEditingItems();
    _toolbar->validateToolbarItem(nullptr);
}

bool DocumentWindow::isDocumentEdited() const
{
    return _outlinerDocument->isDocumentEdited();
}

// The change is counted before the mark is updated, so that the mark shows the state after it.
void DocumentWindow::updateChangeCount()
{
    _outlinerDocument->updateChangeCount(DocumentChange::Done);
    updateEditedMark();
}

Value DocumentWindow::notificationObject() const
{
    return _outlinerDocument->notificationObject();
}

// Each modifier has one bit, so combinations can be tested singly: Shift with Alt gives 0x20000 |
// 0x80000 = 0xA0000. The rules for the clone commands test the Alt bit, 0x80000, to choose a
// title. The keys are read at the moment of the call, not stored with a menu item.
unsigned DocumentWindow::modifierFlagsWhileSelectingMenuItem() const
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= 0x20000;
    if (modifiers & Qt::MetaModifier)
        flags |= 0x40000;
    if (modifiers & Qt::AltModifier)
        flags |= 0x80000;
    if (modifiers & Qt::ControlModifier)
        flags |= 0x100000;
    return flags;
}

// Connects each action name with the code that carries it out. The names are plain strings that
// must be spelled exactly as in the menu definitions and in validateMenuItem; the compiler can't
// notice a mismatch. Enabling isn't decided here, so handlers that depend on a state test it again
// themselves.
void DocumentWindow::registerActions()
{
    // The handlers below keep this raw pointer. The controller must exist before the actions are
    // registered, and replacing it later would require registering them again.
    ControllerDocument* c = _controller.get();
    // The plain commands: the sender is ignored.
    const std::pair<const char*, void (ControllerDocument::*)()> plain[] = {
        {"moveUp:", &ControllerDocument::moveUp}, {"moveDown:", &ControllerDocument::moveDown},
        {"moveForward:", &ControllerDocument::moveForward}, {"moveBackward:", &ControllerDocument::moveBackward},
        {"moveToNextField:", &ControllerDocument::moveForward},
        {"moveToPreviousField:", &ControllerDocument::moveBackward},
        {"moveToFirstField:", &ControllerDocument::moveToFirstField},
        {"moveToLastField:", &ControllerDocument::moveToLastField},
        {"moveUpAndModifySelection:", &ControllerDocument::moveUpAndModifySelection},
        {"moveDownAndModifySelection:", &ControllerDocument::moveDownAndModifySelection},
        {"moveForwardAndModifySelection:", &ControllerDocument::moveForwardAndModifySelection},
        {"moveBackwardAndModifySelection:", &ControllerDocument::moveBackwardAndModifySelection},
        {"moveToNextEditor:", &ControllerDocument::moveToNextEditor},
        {"scrollPageUp:", &ControllerDocument::scrollPageUp}, {"scrollPageDown:", &ControllerDocument::scrollPageDown},
        {"scrollToBeginningOfDocument:", &ControllerDocument::scrollToBeginningOfDocument},
        {"scrollToEndOfDocument:", &ControllerDocument::scrollToEndOfDocument},
        {"selectColumn:", &ControllerDocument::selectColumn},
        {"doSingleClickActionViaShortcut:", &ControllerDocument::doSingleClickActionViaShortcut},
        {"doOptionClickActionViaShortcut:", &ControllerDocument::doOptionClickActionViaShortcut},
        {"doRightClickActionViaShortcut:", &ControllerDocument::doRightClickActionViaShortcut},
        {"addChild:", &ControllerDocument::addChild}, {"addParent:", &ControllerDocument::addParent},
        {"addUpper:", &ControllerDocument::addUpper}, {"addLower:", &ControllerDocument::addLower},
        {"promote:", &ControllerDocument::promote}, {"demote:", &ControllerDocument::demote},
        {"indentItems:", &ControllerDocument::indentItems}, {"outdentItems:", &ControllerDocument::outdentItems},
        {"moveItemToLeft:", &ControllerDocument::moveItemToLeft},
        {"moveItemToRight:", &ControllerDocument::moveItemToRight},
        {"moveItemToAbove:", &ControllerDocument::moveItemToAbove},
        {"moveItemToBelow:", &ControllerDocument::moveItemToBelow},
        {"divideIntoChild:", &ControllerDocument::divideIntoChild},
        {"divideIntoParent:", &ControllerDocument::divideIntoParent},
        {"divideIntoUpper:", &ControllerDocument::divideIntoUpper},
        {"divideIntoLower:", &ControllerDocument::divideIntoLower},
        {"groupSelectedItems:", &ControllerDocument::groupSelectedItems},
        {"gatherSelectedItems:", &ControllerDocument::gatherSelectedItems},
        {"cloneSelectedItems:", &ControllerDocument::cloneSelectedItems},
        {"uncloneSelectedItems:", &ControllerDocument::uncloneSelectedItems},
        {"makeCloneSelectedItems:", &ControllerDocument::makeCloneSelectedItems},
        {"expandSelectedItems:", &ControllerDocument::expandSelectedItems},
        {"collapseSelectedItems:", &ControllerDocument::collapseSelectedItems},
        {"expandSelectedItemsAndFamily:", &ControllerDocument::expandSelectedItemsAndFamily},
        {"collapseSelectedItemsAndFamily:", &ControllerDocument::collapseSelectedItemsAndFamily},
        {"collapseToParent:", &ControllerDocument::collapseToParent},
        {"expandAllItems:", &ControllerDocument::expandAllItems},
        {"collapseAllItems:", &ControllerDocument::collapseAllItems}, {"hoist:", &ControllerDocument::hoist},
        {"unhoist:", &ControllerDocument::unhoist}, {"unhoistAll:", &ControllerDocument::unhoistAll},
        {"goPreviousObjectAccessHistory:", &ControllerDocument::goPreviousObjectAccessHistory},
        {"goNextObjectAccessHistory:", &ControllerDocument::goNextObjectAccessHistory},
        {"clearObjectAccessHistory:", &ControllerDocument::clearObjectAccessHistory},
        {"cancelAutomaticSortChildren:", &ControllerDocument::cancelAutomaticSortChildren},
        {"setChecked:", &ControllerDocument::setChecked}, {"setUnchecked:", &ControllerDocument::setUnchecked},
    };
    // The member pointer is copied into each handler by the named capture. The table is local to
    // this method and gone when a handler runs, so a reference to its row would dangle.
    for (const auto& [action, work] : plain)
        setActionHandler(QString::fromLatin1(action), [c, work = work](QObject*) { (c->*work)(); });
    // The tag commands.
    setActionHandler(QStringLiteral("combine:"), [c](QObject* sender) { c->combine(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("toggleExpansionStateOfSelectedItems:"),
        [c](QObject* sender) { c->toggleExpansionStateOfSelectedItems(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("setClonedAttribute:"),
        [c](QObject* sender) { c->setClonedAttribute(menuItemTag(sender)); });
    // The second argument chooses what the level is counted from: false here for the plain level,
    // true in the next handler for a level relative to the item at the cursor.
    setActionHandler(
        QStringLiteral("showNthLevel:"), [c](QObject* sender) { c->showNthLevel(menuItemTag(sender), false); });
    setActionHandler(QStringLiteral("showNthLevelFromCurrent:"), [c](QObject* sender) {
        // Without an item at the cursor there is nothing to count from, so the command does
        // nothing.
        if (c->itemAtCursor())
            c->showNthLevel(menuItemTag(sender), true);
    });
    setActionHandler(QStringLiteral("addNewItem:"), [c](QObject*) { c->addNewItem(); });
    // An item of a file-link menu stores its tag as that menu's setting; one of any other menu
    // changes nothing.
    setActionHandler(QStringLiteral("setFileLinkFormat:"), [this](QObject* sender) {
        auto* item = qobject_cast<QAction*>(sender);
        // A sender that is no menu item leaves this null. The null tests below keep such a sender
        // from matching a menu pointer that is itself null.
        const QObject* menu = item ? item->parent() : nullptr;
        if (menu && menu == CMENU_fileLinkAppearance)
            _fileLinkFormat = menuItemTag(item);
        else if (menu && menu == CMENU_fileLinkText)
            _fileLinkText = menuItemTag(item);
    });
    // The entries of the access-history menu: an index into the history as it was when the menu
    // was built; one beyond it does nothing.
    setActionHandler(QStringLiteral("accessToSelectedConnection:"), [c](QObject* sender) {
        const Ref<Array> history = c->objectAccessHistory();
        const int tag = menuItemTag(sender);
        if (!history || tag < 0 || tag >= history->count())
            return;
        // An entry that is no dictionary gives null and is skipped. The target is added to the
        // history only after the focus has moved to it, so a failed jump leaves no trace there.
        const Ref<Dictionary> target = history->objectAtIndex(tag).toDictionary();
        if (target && c->focusSelectedConnection(target))
            c->saveObjectAccessToHistory(target);
    });
    // Copy, cut, delete and paste. While text is edited the menu's commands are the field
    // editor's, as its keys are: they act on the selected text, not on the item.
    auto editedText = [this]() -> YX_textView* {
        // Three things must hold: there is a field editor, it is editing an item, and it has the
        // keyboard focus. With the focus elsewhere the command goes to the controller even though
        // an editor is open. The handlers run this at each call, since the answer changes as the
        // user works.
        YX_textView* editor = fieldEditor();
        return editor && editor->editingItem() && QApplication::focusWidget() == editor ? editor : nullptr;
    };
    setActionHandler(QStringLiteral("copy:"), [c, editedText](QObject*) {
        if (YX_textView* editor = editedText())
            editor->copy();
        else
            c->doCopy();
    });
    setActionHandler(QStringLiteral("cut:"), [c, editedText](QObject*) {
        if (YX_textView* editor = editedText())
            editor->cut();
        else
            c->doCut();
    });
    setActionHandler(QStringLiteral("delete:"), [c](QObject*) { c->doDelete(); });
    // A sender is a menu item or a bound key; none is the Delete key itself.
    setActionHandler(QStringLiteral("deleteItem:"), [c](QObject* sender) {
        if (sender)
            c->deleteItem();
        else
            c->deleteWithKey();
    });
    setActionHandler(QStringLiteral("deleteComment:"), [c](QObject*) { c->deleteComment(); });
    setActionHandler(QStringLiteral("paste:"), [c, editedText](QObject*) {
        if (YX_textView* editor = editedText())
            editor->paste();
        else
            c->paste();
    });
    setActionHandler(QStringLiteral("pasteAsPlainText:"), [c](QObject*) { c->pasteAsPlainText(); });
    setActionHandler(QStringLiteral("pasteAsChildren:"), [c](QObject* sender) { c->pasteAsChildren(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("pasteAsOutline:"), [c](QObject*) { c->pasteAsOutline(); });
    setActionHandler(QStringLiteral("pasteItemsFromFile:"), [c](QObject*) { c->pasteItemsFromFile(); });
    setActionHandler(
        QStringLiteral("pasteItemsFromLibrary:"), [c](QObject* sender) { c->pasteItemsFromLibrary(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("saveSelectedItemsToLibrary:"),
        [c](QObject* sender) { c->saveSelectedItemsToLibrary(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("selectAll:"), [c](QObject*) { c->selectAll(); });
    setActionHandler(QStringLiteral("unselectAll:"), [c](QObject*) { c->unselectAll(); });
    setActionHandler(QStringLiteral("selectItemAtCursor:"), [c](QObject*) { c->selectItemAtCursor(); });
    setActionHandler(QStringLiteral("selectFieldAtCursor:"), [c](QObject*) { c->selectFieldAtCursor(); });
    setActionHandler(QStringLiteral("unselectFieldAtCursor:"), [c](QObject*) { c->unselectFieldAtCursor(); });
    setActionHandler(
        QStringLiteral("toggleSelectedFieldAtCursor:"), [c](QObject*) { c->toggleSelectedFieldAtCursor(); });
    setActionHandler(QStringLiteral("selectFieldToCursor:"), [c](QObject*) { c->selectFieldToCursor(); });

    // Tested again although validation has the same rule, because a handler can't count on the
    // item having been validated just before.
    setActionHandler(QStringLiteral("undo:"), [this](QObject*) {
        if (undoManager()->canUndo())
            undoManager()->undo();
    });
    setActionHandler(QStringLiteral("redo:"), [this](QObject*) {
        if (undoManager()->canRedo())
            undoManager()->redo();
    });
    setActionHandler(QStringLiteral("saveDocument:"), [this](QObject*) { saveDocumentCommand(false); });
    setActionHandler(QStringLiteral("saveDocumentAs:"), [this](QObject*) { saveDocumentCommand(true); });
    setActionHandler(
        QStringLiteral("revertDocumentToSaved:"), [this](QObject*) { revertDocument(); });
    setActionHandler(QStringLiteral("exportFile:"), [this](QObject*) { exportFile(); });
    setActionHandler(QStringLiteral("changeFileFormat:"), [this](QObject*) { changeFileFormat(); });

    for (const auto& [action, key] : barToggles()) {
        // The connection lines get a handler of their own further down, because flipping their
        // attribute also calls for a new layout and a redraw.
        if (action == QLatin1String("toggleConnectionLineStatus:"))
            continue;
        setActionHandler(action, [this, key = key](QObject*) { toggleAttribute(key); });
    }
    setActionHandler(QStringLiteral("toggleRulerView:"),
        [this](QObject*) { toggleAttribute(QStringLiteral("editor.show_ruler")); });
    setActionHandler(QStringLiteral("toggleConnectionLineStatus:"), [this](QObject*) {
        // The attribute is stored first, so that the layout and the drawing after it work with the
        // new value.
        const QString key = QStringLiteral("window.show_connection");
        attributes()->setObject(Value(!boolAttribute(key)), key);
        recalculateOutlineLayoutOnlyForChangedItems(false, false);
        updateDrawingArea();
    });
    setActionHandler(QStringLiteral("toggleControlCharacters:"), [this](QObject*) {
        // Like the connection lines, but without a new layout: the window and the drawing area are
        // only repainted.
        const QString key = QStringLiteral("editor.show_control_characters");
        attributes()->setObject(Value(!boolAttribute(key)), key);
        update();
        updateDrawingArea();
    });
    setActionHandler(QStringLiteral("placeWindowOnHelfOfScreen:"), [this](QObject* sender) {
        // Falls back to the primary screen when the window has none, and gives up when there is no
        // screen at all.
        QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!on)
            return;
        // The frame, title bar included, fills the half.
        const QRect half = halfScreenFrame(on->availableGeometry(), menuItemTag(sender));
        // setGeometry places the area inside the frame, so the width of the frame on each side is
        // measured and taken off the half. With a title bar of 30 and borders of 1, a half of 960
        // by 1040 at (0, 0) gives an inner area of 958 by 1009 at (1, 30).
        const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
            frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
        setGeometry(half.marginsRemoved(frame));
    });
    setActionHandler(QStringLiteral("splitEditor:"), [this](QObject*) { _view->splitEditor(); });
    setActionHandler(QStringLiteral("collapseEditor:"), [this](QObject* sender) {
        // The pane to close is the one with the focus; without one the command does nothing.
        // Validation offers it only while there is more than one pane.
        if (QWidget* pane = _view->focusedBaseView())
            _view->collapseEditor(pane);
        (void)sender;
    });
    registerTextAttributeActions();
    registerConnectionActions();
    registerListActions();
    registerFilterActions();
    registerSidePaneActions();
    registerCommentActions();
    registerSheetActions();
    registerCommandActions();
    // The parents of submenus: validation retitles them; choosing them does nothing.
    for (const char* dummy : {"dummyMethodForColorLabel:", "dummyMethodForLabeling:", "dummyMethodForBox:",
             "dummyMethodForBGColor:", "dummyMethodForSortChildren:", "dummyMethodForFilter:"})
        setActionHandler(QString::fromLatin1(dummy), [](QObject*) { });
}

// Handles both Save and Save As. The title, the preview and the flag about conversion change only
// after a successful save, so a failed one leaves them as they were. The edited mark is brought up
// to date in either case.
void DocumentWindow::saveDocumentCommand(bool saveAs)
{
    const bool saved = saveAs ? _outlinerDocument->saveDocumentAs() : _outlinerDocument->saveDocument(true);
    if (saved) {
        // The storage registers the saved path for reopening, once a file exists there.
        _convertedAtOpening = false;
        // Save As may have given the document another name.
        synchronizeWindowTitleWithDocumentName();
        writePreviewThumbnail();
    }
    updateEditedMark();
}

// Decides whether an item is enabled and, on the way, sets its tick or title. The first rule that
// matches wins, so the order carries meaning: a rule above the lock test also holds for a locked
// document, and one above the attribute test also holds on an attribute sub-item. True or false is
// a verdict; an empty result means that no rule here decided and leaves the matter to the caller.
std::optional<bool> DocumentWindow::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    const int tag = menuItemTag(item);
    ControllerDocument& c = *_controller;
    // Gathered once, as the rules for notes, named styles, check marks and attribute sub-items all
    // use it.
    const std::vector<ControllerItem*> family = c.selectedItemsFamilyIncludingItemAtCursor();
    ControllerItem* cursor = c.itemAtCursor();
    const Ref<Dictionary>& attrs = attributes();
    // While backups are being written or links updated, the commands that save or revert are
    // refused. Otherwise a document without a file name can be saved even when unedited, since it
    // has no file yet.
    const bool busy = _outlinerDocument->isSavingBackups() || _outlinerDocument->isUpdatingLinks();

    // A command whose part of the program is not built yet does nothing and shows nothing.
    if (isCommandAwaitingItsPart(action)) {
        setMenuItemState(item, 0);
        return false;
    }

    // 1. General rules: they hold whether or not the document is locked.
    if (action == QLatin1String("saveDocument:"))
        return !busy && (_outlinerDocument->isDocumentEdited() || _outlinerDocument->fileName().isEmpty());
    if (action == QLatin1String("saveDocumentAs:"))
        return !busy;
    if (action == QLatin1String("compactAndSaveDocument:"))
        return !busy && !_outlinerDocument->isFileLocked();
    // Only an edited document is decided here. For an unedited one the search goes on, so later
    // rules, the lock test among them, still have a say.
    if (action == QLatin1String("saveDocumentAsTemplate:")) {
        if (busy)
            return false;
        if (_outlinerDocument->isDocumentEdited())
            return true;
    }
    if (action == QLatin1String("revertDocumentToSaved:"))
        return !busy && !_outlinerDocument->fileName().isEmpty() && isWindowModified();
    if (action == QLatin1String("undo:"))
        return undoManager()->canUndo();
    if (action == QLatin1String("redo:"))
        return undoManager()->canRedo();
    // Each helper returns an empty result for an action it doesn't decide, and the search goes on;
    // any value it does return is final. The same convention holds for the other helpers called
    // below.
    if (const std::optional<bool> sheet = validateSheetMenuItem(action, tag))
        return *sheet;
    if (const std::optional<bool> side = validateSidePaneMenuItem(item, action, tag))
        return *side;
    if (const std::optional<bool> context = validateContextMenuItem(action))
        return *context;
    if (const std::optional<bool> find = _find->validateAction(action))
        return *find;
    if (const std::optional<bool> toolbar = _toolbar->validateAction(action, item))
        return *toolbar;
    // Standing above the lock test, these remain available in a locked document.
    for (const char* always : {"exportFile:", "changeFileFormat:", "printDocument:", "runPageLayout:",
             "showPrintOptionsSheet:", "selectAll:", "openFindPanel:", "openFindPanelOnToolbar:", "expandAllItems:",
             "collapseAllItems:", "placeWindowOnHelfOfScreen:", "splitEditor:", "toggleShowSpeakersNote:",
             "foldAll:", "unfoldAll:", "focusSelectedBookmarkedItem:",
             "focusSelectedCloneItem:"})
        if (action == QLatin1String(always))
            return true;
    if (action == QLatin1String("copy:"))
        return c.canCopy();
    if (action == QLatin1String("selectFieldAtCursor:") || action == QLatin1String("selectFieldToCursor:")
        || action == QLatin1String("selectItemAtCursor:") || action == QLatin1String("unselectFieldAtCursor:"))
        return c.cursoredItemPointer() != nullptr;
    if (action == QLatin1String("toggleSelectedFieldAtCursor:")) {
        // The title names what choosing the item will do, so a field that is already selected
        // offers Deselect.
        setMenuItemTitle(item, c.selectedFieldsState() == 1 ? tr("Deselect") : tr("Select"));
        return c.cursoredItemPointer() != nullptr;
    }
    if (action == QLatin1String("unselectAll:"))
        return (c.selectedObjects() && c.selectedObjects()->count() > 0) || cursor;
    if (action == QLatin1String("expandSelectedItems:"))
        return c.canExpandSelectedItems();
    if (action == QLatin1String("collapseSelectedItems:"))
        return c.canCollapseSelectedItems();
    if (action == QLatin1String("collapseToParent:"))
        return c.canCollapseToParent();
    if (action == QLatin1String("hoist:"))
        return c.canHoist();
    if (action == QLatin1String("toggleExpansionStateOfSelectedItems:")) {
        // A nonzero tag means the command includes the family. Only state 1 counts as expanded and
        // offers to collapse; any other state offers to expand. With tag 1 and state 1 the title
        // is Collapse Family.
        const bool withFamily = tag != 0;
        const bool expanded = c.expansionStateWithFamily(withFamily) == 1;
        setMenuItemTitle(item,
            expanded ? (withFamily ? tr("Collapse Family") : tr("Collapse"))
                     : (withFamily ? tr("Expand Family") : tr("Expand")));
        return c.canExpansionState(expanded, withFamily);
    }
    if (action == QLatin1String("showNthLevel:")) {
        // While an item is hoisted, levels are counted from it: tag 2 with a hoisted item at level
        // 3 asks for level 5. The command is enabled only if the outline has an item at that
        // level.
        int level = tag;
        if (c.hoistHistoryArray() && c.hoistHistoryArray()->count() > 0)
            level += c.hoistItemIndentLevel();
        return !_outlinerDocument->document().outline().itemsForLevel(level).empty();
    }
    // Levels counted from the cursor item: only as deep as its family goes.
    if (action == QLatin1String("showNthLevelFromCurrent:")) {
        ControllerItem* current = c.itemAtCursor();
        if (!current)
            return false;
        // Filled by the recursive call with an absolute level, from which the level of the cursor
        // item is then subtracted. With the cursor item at level 2 and its deepest descendant at
        // 5, tags up to 3 are enabled.
        int deepest = 0;
        current->recursiveGetMaxLevel(deepest, current);
        return tag <= deepest - current->indentLevel();
    }
    if (action == QLatin1String("unhoist:") || action == QLatin1String("unhoistAll:"))
        return c.hoistHistoryArray() && c.hoistHistoryArray()->count() > 0;
    if (action == QLatin1String("collapseEditor:"))
        return _view->drawingBaseViews().size() > 1;
    for (const auto& [toggle, key] : barToggles())
        if (action == toggle) {
            setMenuItemState(item, attrs->objectForKey(key).toBool() ? 1 : 0);
            return true;
        }
    if (action == QLatin1String("toggleRulerView:")) {
        setMenuItemState(item, boolAttribute(QStringLiteral("editor.show_ruler")) ? 1 : 0);
        return true;
    }
    if (action == QLatin1String("toggleControlCharacters:")) {
        setMenuItemState(item, boolAttribute(QStringLiteral("editor.show_control_characters")) ? 1 : 0);
        return true;
    }
    // Zero means that notes are shown in a pane, any other value that they are shown inline. The
    // note rules below depend on it.
    const int displayMode = attrs->integerForKey(QStringLiteral("comment.display_mode"));
    if (action == QLatin1String("toggleNoteStatus:")) {
        // In pane mode the question is whether the pane is open, and the command is always
        // enabled. Inline it concerns the notes of items, so there must be a selection or an item
        // at the cursor.
        const bool open = displayMode == 0 ? isCommentPaneOpened() : c.noteShownState() == 1;
        setMenuItemTitle(item, open ? tr("Close") : tr("Open"));
        return displayMode == 0 || !family.empty() || cursor;
    }
    if (action == QLatin1String("toggleNoteDisplayMode:")) {
        // The title names the mode the command would switch to, not the present one.
        setMenuItemTitle(item, displayMode != 0 ? tr("Display In Pane") : tr("Display Inline"));
        return true;
    }
    if (action == QLatin1String("toggleNoteEditorOrientation:")) {
        setMenuItemTitle(item, boolAttribute(QStringLiteral("comment.vertical_pane")) ? tr("Horizontal") : tr("Vertical"));
        // The orientation belongs to the pane, so it can't be chosen while notes are inline.
        return displayMode == 0;
    }
    if (action == QLatin1String("showAllComments:") || action == QLatin1String("hideAllComments:"))
        return displayMode == 1;
    // An index carried by a tag into a list that has changed since the menu was built does
    // nothing and is disabled.
    if (action == QLatin1String("goPreviousObjectAccessHistory:"))
        return c.canGoPreviousObjectAccessHistory();
    if (action == QLatin1String("goNextObjectAccessHistory:"))
        return c.canGoNextObjectAccessHistory();
    if (action == QLatin1String("clearObjectAccessHistory:"))
        return c.canClearObjectAccessHistory();

    if (action == QLatin1String("accessToSelectedConnection:")) {
        const Ref<Array> history = attrs->objectForKey(QStringLiteral("document.object_access_history")).toArray();
        return tag >= 0 && history && tag < history->count();
    }
    if (action == QLatin1String("focusSelectedConnectedObject:")) {
        const Ref<Array>& ends = c.lastPopupConnections();
        return ends && tag >= 0 && tag < ends->count();
    }
    if (const std::optional<bool> list = validateListAction(action, tag))
        return *list;
    if (const std::optional<bool> connection = validateConnectionMenuItem(action))
        return connection;
    if (const std::optional<bool> general = validateGeneralCommand(item))
        return general;

    // 2. A locked document refuses everything not decided yet.
    if (_outlinerDocument->isDocumentLocked())
        return false;

    // From here on the document is known to be unlocked, so the rules below don't test for it
    // again. A command that must work in a locked document needs its rule above this point.
    if (const std::optional<bool> editing = validateEditingCommand(item))
        return editing;

    if (const std::optional<bool> filter = validateFilterMenuItem(item))
        return filter;

    // 3. Editing rules.
    if (action == QLatin1String("setNamedStyleToItem:")) {
        // A tag of zero or more is an index into the document's tags and must lie within them:
        // with three tags, 0 to 2 pass and 3 is refused. A negative tag skips that test and needs
        // only an item. Passing gives no verdict yet; the rules further down go on.
        const Ref<Array> tags = attrs->objectForKey(QStringLiteral("document.tags")).toArray();
        if (family.empty() || (tag >= 0 && (!tags || tag >= tags->count())))
            return false;
    }
    // These are only refused here, when there is no item to act on. With items the search goes on
    // to the set of editing commands, which returns without a verdict.
    if (action == QLatin1String("checkSelectedItems:") || action == QLatin1String("setChecked:")
        || action == QLatin1String("setUnchecked:") || action == QLatin1String("lockSelectedItems:")
        || action == QLatin1String("bookmarkSelectedItems:") || action == QLatin1String("hideSelectedItems:"))
        if (family.empty())
            return false;
    if (action == QLatin1String("selectLabel:")) {
        setMenuItemState(item, c.labelStateWithNumber(tag) ? 1 : 0);
        return editingItem() || c.selectedFields()->count() > 0 || cursor;
    }
    if (action == QLatin1String("addUpper:") || action == QLatin1String("addLower:"))
        return c.canAddItem();
    if (action == QLatin1String("moveItemToBelow:"))
        return c.canMoveItemToBelow();
    if (action == QLatin1String("moveItemToAbove:"))
        return c.canMoveItemToAbove();
    if (action == QLatin1String("combine:"))
        return c.canCombine();
    if (action == QLatin1String("divideIntoUpper:") || action == QLatin1String("divideIntoLower:"))
        return c.canDivideIntoItem();
    if (const std::optional<bool> text = validateTextAttributeMenuItem(item))
        return text;
    if (action == QLatin1String("toggleEditTextOrNote:")) {
        // The controller supplies both the verdict and the untranslated title, which is translated
        // here. An empty title leaves the present one in place.
        const auto [enabled, title] = c.editTextOrNoteMenuState();
        if (!title.isEmpty())
            setMenuItemTitle(item, tr(title.toLatin1().constData()));
        return enabled;
    }
    // Pairs each action with the controller's test for it. The table stands above the attribute
    // rule, so these commands are judged by their own tests even on an attribute sub-item.
    const std::pair<const char*, bool (ControllerDocument::*)() const> pasteboardRules[] = {
        {"cut:", &ControllerDocument::canCutDelete}, {"delete:", &ControllerDocument::canCutDelete},
        {"paste:", &ControllerDocument::canPaste}, {"pasteAsPlainText:", &ControllerDocument::canPasteAsPlainText},
        {"pasteAsChildren:", &ControllerDocument::canPasteAsChildren},
        {"deleteItem:", &ControllerDocument::canDeleteItems},
        {"deleteComment:", &ControllerDocument::canDeleteComment},
        {"pasteAsOutline:", &ControllerDocument::canPasteAsOutline},
    };
    for (const auto& [name, test] : pasteboardRules)
        if (action == QLatin1String(name))
            return (c.*test)();
    if (action == QLatin1String("saveSelectedItemsToLibrary:"))
        return c.canCopy();
    if (action == QLatin1String("pasteItemsFromFile:"))
        return true;
    if (action == QLatin1String("pasteItemsFromLibrary:")) {
        // The list may have changed since the submenu gave out its indexes, so the tag is checked
        // against its present length.
        const Ref<Array> list = _clipboardServices.outlineLibraryList();
        return tag >= 0 && list && tag < list->count();
    }
    // Leaves without a verdict on purpose: going on would let the attribute rule below refuse
    // these commands.
    if (editingActions().count(action))
        return std::nullopt;
    if (action == QLatin1String("setFileLinkFormat:"))
        return true;

    // 4. The cursor on an attribute sub-item refuses the structure commands and every command no
    // rule names.
    const bool onAttribute = (cursor && cursor->attributeParentStored())
        || (!family.empty() && family.front()->attributeParentStored());
    // The cursor item and the first item of the selection's family are examined, not the rest of
    // the family.
    if (onAttribute)
        return false;

    // 5. Structure rules.
    const std::pair<const char*, bool (ControllerDocument::*)() const> structure[] = {
        {"addParent:", &ControllerDocument::canAddParent}, {"addChild:", &ControllerDocument::canAddChild},
        {"moveItemToLeft:", &ControllerDocument::canMoveItemToLeft},
        {"moveItemToRight:", &ControllerDocument::canMoveItemToRight},
        {"indentItems:", &ControllerDocument::canMoveItemToRight},
        {"outdentItems:", &ControllerDocument::canOutdentItems}, {"promote:", &ControllerDocument::canPromote},
        {"demote:", &ControllerDocument::canDemote}, {"groupSelectedItems:", &ControllerDocument::canGroupSelectedItems},
        {"gatherSelectedItems:", &ControllerDocument::canGather}, {"cloneSelectedItems:", &ControllerDocument::canClone},
        {"divideIntoParent:", &ControllerDocument::canDivideIntoParent},
        {"divideIntoChild:", &ControllerDocument::canDivideIntoChild},
        {"cancelAutomaticSortChildren:", &ControllerDocument::canCancelAutomaticSortChildren},
    };
    // Some tests are shared: indenting uses the same one as moving to the right, while outdenting
    // has its own.
    for (const auto& [name, test] : structure)
        if (action == QLatin1String(name))
            return (c.*test)();
    if (action == QLatin1String("uncloneSelectedItems:")) {
        // Holding Alt changes the title only; the verdict is the same with or without it.
        setMenuItemTitle(item, (modifierFlagsWhileSelectingMenuItem() & 0x80000) ? tr("Unclone All") : tr("Unclone"));
        return c.canUnclone();
    }
    if (action == QLatin1String("makeCloneSelectedItems:")) {
        // The whole "or" expression is the condition of the choice: Clone is shown when Alt is
        // held or the cloned state is 0, Unclone otherwise. Whether the item is enabled is asked
        // separately and needs the state to be exactly 1.
        setMenuItemTitle(item,
            (modifierFlagsWhileSelectingMenuItem() & 0x80000) || c.clonedState() == 0 ? tr("Clone") : tr("Unclone"));
        return c.clonedEnableState() == 1;
    }
    // On when every cloned root of the selection shares the attribute, mixed when some do.
    if (action == QLatin1String("setClonedAttribute:")) {
        const ControllerDocument::ClonedAttributeCondition condition
            = c.getValidateConditionForClonedAttribute(tag, nullptr);
        // Without a cloned root there is nothing to set, and the item is disabled before its state
        // is touched.
        if (condition.roots < 1)
            return false;
        // State 1 is on, 0 off and -1 mixed. With three roots, none sharing gives 0, two give -1
        // and all three give 1.
        setMenuItemState(item, condition.sharing == 0 ? 0 : condition.sharing == condition.roots ? 1 : -1);
        return true;
    }
    // An action that reaches this point matched no rule, and the caller decides about it.
    return std::nullopt;
}

} // namespace ziv
