// The commands behind the toolbar's items and controls, their validation, and the deferred pass
// that enables the items and turns them to the face of their next use.
#include "document_window/WindowToolbar.h"
#include "document_window/WindowToolbarSupport.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/FontPickerButton.h"
#include "document_window/ToolbarCatalogue.h"
#include "document_window/ToolbarImages.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Array.h"
#include "toolbox/Drawing.h"
#include "views/editor/YX_fontAttrConfTextView.h"
#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {

// Without a modifier the checkboxes go to the children (the rules' level range of the modifier
// keys), so the title says whose checkboxes the command shows or hides.
QString checkboxCommandTitle(bool hide, unsigned modifierFlags)
{
    // A case matches when its bit is the sole one set within the mask; combinations fall to the
    // children's title. With 0x20000 and 0x80000 both set the value is 0xa0000, which matches no
    // case. Bits outside the mask are ignored.
    const char* key = nullptr;
    switch (modifierFlags & 0x1e0000) {
    case 0x20000:
        key = hide ? "Hide Checkboxes For Descendants" : "Show Checkboxes For Descendants";
        break;
    case 0x100000:
        key = hide ? "Hide Checkbox" : "Show Checkbox";
        break;
    case 0x80000:
        key = hide ? "Hide Checkboxes For Family" : "Show Checkboxes For Family";
        break;
    default:
        key = hide ? "Hide Checkboxes For Children" : "Show Checkboxes For Children";
    }
    return localizedString(QStringLiteral("GUIStrings"), QString::fromLatin1(key));
}

} // namespace

using namespace toolbar_support;

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

void WindowToolbar::registerActions(const std::function<void(const QString&, std::function<void(QObject*)>)>& add)
{
    // The handlers keep this pointer and the toolbar itself, so both must live as long as the
    // registered actions can be sent. Where a command has variants, the tag of the sender carries
    // the choice.
    ControllerDocument* c = &_window->documentController();
    add(QStringLiteral("customizeToolbar:"), [this](QObject*) { customizeToolbar(); });
    // The colour is read when the command runs, not when it is registered, so the latest choice in
    // the toolbar is applied.
    add(QStringLiteral("toolbar_changeBackgroundColor:"), [this, c](QObject*) { c->setMultipleBGColor(_toolbar_nt_bgColor); });
    // With no stored box style, or an empty one, the command does nothing, so no empty dictionary
    // reaches setBoxStyle() from here.
    add(QStringLiteral("toolbar_changeBoxStyle:"), [this, c](QObject*) {
        const Ref<Dictionary> style = _toolbarBoxStyle ? _toolbarBoxStyle->dictionaryForKey(QStringLiteral("style")) : nullptr;
        if (style && style->count() > 0)
            c->setBoxStyle(style);
    });
    add(QStringLiteral("addColumn:"), [c](QObject* sender) { c->addColumn(menuItemTag(sender)); });
    add(QStringLiteral("addColumnOfType:"), [this](QObject* sender) {
        // The chosen type becomes the button's, which then adds a column of it.
        const int type = menuItemTag(sender);
        // The tag goes on the button and on its default action before click(), because a
        // QToolButton with a default action triggers that action, and addColumn: reads the type
        // from its sender. Picking type 3, for example, leaves 3 on both, so the next plain click
        // finds type 3 too.
        setMenuItemTag(BTN_add_column, type);
        if (QAction* click = BTN_add_column->defaultAction())
            setMenuItemTag(click, type);
        layOutAddColumn();
        BTN_add_column->click();
    });
    add(QStringLiteral("sortItems:"), [c](QObject* sender) { c->sortItems(menuItemTag(sender)); });
    add(QStringLiteral("changeFieldType:"), [c](QObject* sender) { c->changeFieldType(menuItemTag(sender)); });
    add(QStringLiteral("setNumberingStyle:"), [c](QObject* sender) { c->setNumberingStyle(menuItemTag(sender)); });
    // From a bar or the toolbar the colour label goes to the fields.
    // The menu bar's Color Label menu labels the handle, with Alt the field; every other sender the field.
    add(QStringLiteral("selectLabel:"), [c, this](QObject* sender) {
        // The label menu is recognised by the object name of the action's parent. From that menu,
        // flags of 0 label the handle and 0x80000 the field; a sender with another parent fails
        // the name test and labels the field whatever keys are held.
        auto* menu = sender ? qobject_cast<QMenu*>(sender->parent()) : nullptr;
        const bool fromLabelMenu = menu && menu->objectName() == QLatin1String("Color Label");
        const bool toHandle = fromLabelMenu && !(_window->modifierFlagsWhileSelectingMenuItem() & 0x80000);
        c->selectLabel(menuItemTag(sender), toHandle);
    });
    add(QStringLiteral("setNamedStyleToItem:"), [c](QObject* sender) { c->setNamedStyleToItem(menuItemTag(sender)); });
    // The font manager's commands, carried out on the first responder's text.
    add(QStringLiteral("addFontTrait:"), [c](QObject* sender) { c->addFontTrait(menuItemTag(sender)); });
    add(QStringLiteral("modifyFont:"), [c](QObject* sender) { c->modifyFont(menuItemTag(sender)); });
    add(QStringLiteral("underline:"), [c](QObject*) { c->underline(); });
    // The text view's alignment commands, on the same text.
    const char* const alignments[] = {"alignLeft:", "alignCenter:", "alignJustified:", "alignRight:"};
    // The index is the alignment code handed to setTextAlignment(). validateAction() compares the
    // same index with textAlignmentColumn(), so the two lists must keep the same order: a swap in
    // one would check the wrong item.
    for (int column = 0; column < 4; ++column)
        add(QString::fromLatin1(alignments[column]), [c, column](QObject*) { c->setTextAlignment(column); });
    // The item commands of the toolbar and the bars whose work the controller has.
    const std::pair<const char*, void (ControllerDocument::*)()> plain[] = {
        {"inlineSelectedItems:", &ControllerDocument::inlineSelectedItems},
        {"setShowAttributesToSelectedItems:", &ControllerDocument::setShowAttributesToSelectedItems},
        {"setColumnHeaderDisplayModeFromToolbar:", &ControllerDocument::setColumnHeaderDisplayModeFromToolbar},
        {"hasCheckboxSelectedItems:", &ControllerDocument::hasCheckboxSelectedItems},
        {"bookmarkSelectedItems:", &ControllerDocument::bookmarkSelectedItems},
        {"checkSelectedItems:", &ControllerDocument::checkSelectedItems},
        {"pageBreakSelectedItems:", &ControllerDocument::pageBreakSelectedItems},
        {"lockSelectedItems:", &ControllerDocument::lockSelectedItems},
        {"hideSelectedItems:", &ControllerDocument::hideSelectedItems},
        {"toggleHiddenItemsAppearance:", &ControllerDocument::toggleHiddenItemsAppearance},
    };
    // The member pointer is copied into the handler because the table is gone once this method
    // returns.
    for (const auto& [action, work] : plain)
        add(QString::fromLatin1(action), [c, work = work](QObject*) { (c->*work)(); });
}

// Answers in three ways: true or false settles whether the item is enabled, and an empty result
// leaves it to the rules elsewhere. Along the way it writes the check state or title into some
// items, even when the answer is false, so a disabled item still shows the current state. The
// tests run in order and the first matching action returns.
std::optional<bool> WindowToolbar::validateAction(const QString& action, QAction* item) const
{
    const ControllerDocument& c = _window->documentController();
    const bool locked = _window->isDocumentLocked();
    if (action == QLatin1String("customizeToolbar:"))
        return _toolbar && !_toolbar->isHidden() && !_customizing;
    if (action == QLatin1String("addFontTrait:")) {
        const int tag = menuItemTag(item);
        setMenuItemState(item, c.fontTraitState(tag));
        return c.canChangeTextAttributes();
    }
    if (action == QLatin1String("underline:")) {
        setMenuItemState(item, c.textAttributeStateWithAttribute(UnderlineStyleAttributeName));
        return c.canChangeTextAttributes();
    }
    if (action == QLatin1String("modifyFont:"))
        return c.canChangeTextAttributes();
    const char* const alignments[] = {"alignLeft:", "alignCenter:", "alignJustified:", "alignRight:"};
    for (int column = 0; column < 4; ++column)
        if (action == QLatin1String(alignments[column])) {
            // At most one of the four alignment items is checked; a column outside 0 to 3 checks
            // none.
            setMenuItemState(item, c.textAlignmentColumn() == column ? 1 : 0);
            return c.canChangeTextAttributes();
        }
    if (action == QLatin1String("addColumn:") || action == QLatin1String("addColumnOfType:")
        || action == QLatin1String("toolbar_changeBackgroundColor:"))
        return !locked;
    // Labeling styles the selected items; with none there is nothing to style.
    if (action == QLatin1String("setNumberingStyle:"))
        return !locked && !c.selectedItemsFamilyIncludingItemAtCursor().empty();
    if (action == QLatin1String("toolbar_changeBoxStyle:"))
        return c.canApplyBorders();
    // The type goes to the selected fields, else to the field at the cursor; never under the
    // text being edited.
    if (action == QLatin1String("changeFieldType:"))
        return !locked && !_window->editingItem()
            && (c.selectedFields()->count() > 0 || (c.cursoredItemPointer() && !c.cursoredField().isNull()));
    // A lone item has nothing to be sorted with: the sort is offered only where it reorders.
    if (action == QLatin1String("sortItems:"))
        return !locked && c.canSortChildren(menuItemTag(item));
    // Pairs each command with the query for its present state. Adding a command here also needs a
    // row in the title table below, unless, like the checkbox command, it gets its title
    // separately.
    const std::pair<const char*, int (ControllerDocument::*)() const> flags[] = {
        {"inlineSelectedItems:", &ControllerDocument::inlineState},
        {"setShowAttributesToSelectedItems:", &ControllerDocument::showAttributesState},
        {"hasCheckboxSelectedItems:", &ControllerDocument::hasCheckboxState},
        {"bookmarkSelectedItems:", &ControllerDocument::bookmarkState},
        {"checkSelectedItems:", &ControllerDocument::checkState},
        {"pageBreakSelectedItems:", &ControllerDocument::pageBreakState},
        {"lockSelectedItems:", &ControllerDocument::lockState},
        {"hideSelectedItems:", &ControllerDocument::invisibleState},
    };
    for (const auto& [name, state] : flags)
        if (action == QLatin1String(name)) {
            // The title says what the command will do; the bars read their faces from it.
            const bool on = (c.*state)() == 1;
            // The first face is for a state of 1, the second for any other value of the query:
            // bookmarkState() of 1 gives Unbookmark, 0 gives Bookmark. The checkbox command has no
            // row, since its title also depends on the modifier keys.
            static const std::pair<const char*, std::pair<const char*, const char*>> titles[] = {
                {"inlineSelectedItems:", {"Unfold", "Fold"}},
                {"setShowAttributesToSelectedItems:", {"Hide Attributes", "Show Attributes"}},
                {"bookmarkSelectedItems:", {"Unbookmark", "Bookmark"}},
                {"checkSelectedItems:", {"Uncheck", "Check"}},
                {"pageBreakSelectedItems:", {"Clear Page Break", "Start New Page"}},
                {"lockSelectedItems:", {"Unlock", "Lock"}},
                {"hideSelectedItems:", {"Make Visible", "Make Invisible"}}};
            for (const auto& [titled, faces] : titles)
                if (action == QLatin1String(titled)) {
                    const bool gui = action == QLatin1String("setShowAttributesToSelectedItems:")
                        || action == QLatin1String("hasCheckboxSelectedItems:");
                    const QString key = QString::fromLatin1(on ? faces.first : faces.second);
                    setMenuItemTitle(item, localizedString(gui ? QStringLiteral("GUIStrings") : QStringLiteral("UndoStrings"), key));
                }
            if (action == QLatin1String("hasCheckboxSelectedItems:"))
                setMenuItemTitle(item, checkboxCommandTitle(on, _window->modifierFlagsWhileSelectingMenuItem()));
            // The menus' own rules decide these four; only the titles are the toolbar's.
            if (action == QLatin1String("checkSelectedItems:") || action == QLatin1String("lockSelectedItems:")
                || action == QLatin1String("bookmarkSelectedItems:") || action == QLatin1String("hideSelectedItems:"))
                return std::nullopt;
            // This test must stay below the return for the four commands, otherwise a locked
            // document would answer false for them before the menus' rules were asked.
            if (locked)
                return false;
            if (action == QLatin1String("setShowAttributesToSelectedItems:"))
                return c.canShowAttributes();
            // Reached by the fold, checkbox and page break commands: text being edited counts as a
            // target even when nothing is selected.
            return !c.selectedItemsFamilyIncludingItemAtCursor().empty() || _window->editingItem();
        }
    if (action == QLatin1String("setColumnHeaderDisplayModeFromToolbar:"))
        return true;
    // Actions without a rule here, such as toggleHiddenItemsAppearance: or selectLabel:, are left
    // to the other rules.
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The toolbar pass
// ---------------------------------------------------------------------------------------------

bool WindowToolbar::validateToolbarItem(QAction* item)
{
    // Checks nothing itself: it restarts the wait for the deferred pass and returns the item's
    // enabled state as it stands. Restarting folds a burst of calls into one pass: with a delay of
    // 0.4, calls at 0, 0.1 and 0.3 leave one request, due at 0.7. When the document is no longer
    // alive the pending request is dropped and no new one is made. A null item may be passed to
    // ask for the pass alone; the result is then false.
    _toolbarPass.cancel();
    if (_window->isDocumentAlive()) {
        // Only a missing preference falls back to 0.4; a stored 0 is passed on as 0.
        const Value delay = _window->preference(QStringLiteral("global.GuiDelayTime"));
        _toolbarPass.request(delay.isNull() ? 0.4 : delay.toDouble());
    }
    return item ? item->isEnabled() : false;
}

bool WindowToolbar::isToolbarPassPending() const
{
    return _toolbarPass.isPending();
}

// Does the pass at once. An item goes through up to two steps: first its enabled state and its
// face, then, unless the document is locked, the widgets inside view items. The add-column button
// is laid out last. Where no rule applies, the face and enabled state stay as they were.
void WindowToolbar::doValidateToolbarItem()
{
    // A direct call also uses up a waiting request, so the same work is not done again a moment
    // later.
    _toolbarPass.cancel();
    if (!_window->isDocumentAlive() || !_toolbar || _toolbar->isHidden())
        return;
    // Waits for a pass with a live document and a visible toolbar, and comes before the controls
    // are refreshed below.
    if (!_storedChoicesRestored)
        restoreStoredChoices();
    ControllerDocument& c = _window->documentController();
    const Ref<Dictionary>& attributes = _window->attributes();
    // Zero means there is neither a selection nor an item at the cursor to act on; several items
    // below then keep the face they had.
    const size_t n = c.selectedItemsFamilyIncludingItemAtCursor().size();
    const bool editing = _window->editingItem() != nullptr;
    // Asks the window system for the keys held now, because a deferred pass has no key event of
    // its own and keyboardModifiers() would give the state of the last event received.
    const bool option = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    const bool locked = _window->isDocumentLocked();
    const bool findable = !TEXT_search->text().isEmpty();
    // A property that was never set reads as false, so the search and replace items then follow
    // the text alone.
    const bool markedText = TEXT_search->property("hasMarkedText").toBool();
    const bool canText = c.canChangeTextAttributes();
    ActionDispatcher& dispatcher = ActionDispatcher::sharedDispatcher();

    // The state an item shows: its image and tool tip (and label, where given).
    const auto show = [](QAction* item, const char* image, const QString& tip, bool label = false) {
        // Only the expand and collapse items ask for the label as well; elsewhere the label stays
        // fixed while icon and tool tip change.
        item->setIcon(toolbarIconNamed(QString::fromLatin1(image), 24, tip));
        item->setToolTip(tip);
        if (label) {
            item->setText(tip);
            item->setIconText(tip);
        }
    };
    const auto is = [](const QString& identifier, std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (identifier == id(name))
                return true;
        return false;
    };
    using Query = bool (ControllerDocument::*)() const;
    // Items whose enabled state is one yes-or-no question to the controller. A row here settles
    // the answer, so step 1 does not ask the dispatcher for that item. Related items may share a
    // query, as the two commands that add a sibling above and below share canAddItem().
    const std::pair<const char*, Query> queries[] = {{"CollapseToParentDocToolbarItemIdentifier", &ControllerDocument::canCollapseToParent},
        {"HoistDocToolbarItemIdentifier", &ControllerDocument::canHoist},
        {"DeleteDocToolbarItemIdentifier", &ControllerDocument::canCutDelete},
        {"AddParentDocToolbarItemIdentifier", &ControllerDocument::canAddParent},
        {"AddSiblingAboveDocToolbarItemIdentifier", &ControllerDocument::canAddItem},
        {"AddSiblingBelowDocToolbarItemIdentifier", &ControllerDocument::canAddItem},
        {"AddChildDocToolbarItemIdentifier", &ControllerDocument::canAddChild},
        {"AddAttributeDocToolbarItemIdentifier", &ControllerDocument::canAddAttribute},
        {"MoveDownDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToBelow},
        {"MoveLeftDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToLeft},
        {"MoveRightDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToRight},
        {"IndentDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToRight},
        {"MoveUpDocToolbarItemIdentifier", &ControllerDocument::canMoveItemToAbove},
        {"PromoteDocToolbarItemIdentifier", &ControllerDocument::canPromote},
        {"DemoteDocToolbarItemIdentifier", &ControllerDocument::canDemote},
        {"OutdentToolbarItemIdentifier", &ControllerDocument::canOutdentItems},
        {"CombineDocToolbarItemIdentifier", &ControllerDocument::canCombine},
        {"GroupDocToolbarItemIdentifier", &ControllerDocument::canGroupSelectedItems},
        {"DivideIntoParentDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoParent},
        {"DivideIntoAboveDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoItem},
        {"DivideIntoBelowDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoItem},
        {"DivideIntoChildDocToolbarItemIdentifier", &ControllerDocument::canDivideIntoChild},
        {"CloneDocToolbarItemIdentifier", &ControllerDocument::canClone},
        {"UncloneDocToolbarItemIdentifier", &ControllerDocument::canUnclone},
        {"LinkDocToolbarItemIdentifier", &ControllerDocument::canWriteLinkDescriptionAtCursorToSelectedObjects},
        {"LinkForwardDocToolbarItemIdentifier", &ControllerDocument::canWriteLinkDescriptionAtCursorToSelectedObjects},
        {"LinkBackwardDocToolbarItemIdentifier", &ControllerDocument::canWriteLinkDescriptionAtCursorToSelectedObjects},
        {"LinkTwoWayDocToolbarItemIdentifier", &ControllerDocument::canWriteLinkDescriptionAtCursorToSelectedObjects},
        {"LinkEditDocToolbarItemIdentifier", &ControllerDocument::canWriteLinkDescriptionAtCursorToSelectedObjects},
        {"UnlinkAllDocToolbarItemIdentifier", &ControllerDocument::canDisconnectAllToSelectedObjects},
        {"GoPrevLinkDocToolbarItemIdentifier", &ControllerDocument::canGoPreviousObjectAccessHistory},
        {"GoNextLinkDocToolbarItemIdentifier", &ControllerDocument::canGoNextObjectAccessHistory}};

    for (QAction* item : _toolbar->actions()) {
        const QString identifier = identifierOfItem(item);
        const ToolbarItemSpec* spec = toolbarItemSpec(identifier);
        if (!spec || item->isSeparator())
            continue;
        // A command nothing carries out yet stays disabled.
        const QString action = menuItemAction(item);
        // An item whose action finds no target is disabled and skips the rest of the loop, face
        // included. View items are let through because their widgets are handled separately in
        // step 2.
        if (spec->kind != ToolbarItemSpec::Kind::View && !action.isEmpty()) {
            if (!dispatcher.targetForItem(item)) {
                item->setEnabled(false);
                continue;
            }
        }
        // 1. The image items.
        std::optional<bool> enabled;
        // enabled stays empty until a rule settles it, and empty differs from false: after this
        // chain, empty passes the question of a non-view item on to the dispatcher, while false is
        // kept.
        for (const auto& [name, query] : queries)
            if (identifier == id(name))
                enabled = (c.*query)();
        if (is(identifier, {"SaveDocToolbarItemIdentifier"}))
            enabled = _window->outlinerDocument().isDocumentEdited();
        else if (is(identifier, {"SearchForwardDocToolbarItemIdentifier", "SearchBackwardDocToolbarItemIdentifier",
                     "ReplaceOnceDocToolbarItemIdentifier", "ReplaceFindDocToolbarItemIdentifier",
                     "ReplaceAllDocToolbarItemIdentifier"})) {
            // Uncommitted input-method text decides nothing yet.
            if (!markedText)
                enabled = findable;
        } else if (is(identifier, {"SelectDocToolbarItemIdentifier"})) {
            // A state of 1 means the fields are already selected, so the item offers Deselect; the
            // other toggles below follow the same pattern.
            if (c.selectedFieldsState() == 1)
                show(item, "unmark", toolbarString("Deselect"));
            else
                show(item, "mark", toolbarString("Select"));
        } else if (is(identifier, {"UnselectAllDocToolbarItemIdentifier"}))
            enabled = c.selectedFields()->count() > 0;
        else if (is(identifier, {"ToggleExpansionDocToolbarItemIdentifier", "ToggleExpansionFamilyDocToolbarItemIdentifier"})) {
            // Both expansion items share this branch and are told apart by their tag, 1 being the
            // family variant. The s == 1 test picks the face and is also passed to
            // canExpansionState(), so the enabled state is asked for the command the face names.
            // With s of 1 and tag 0 the item reads Collapse and is enabled when
            // canExpansionState(true, false) holds.
            const bool family = menuItemTag(item) == 1;
            const int s = c.expansionStateWithFamily(family);
            enabled = c.canExpansionState(s == 1, family);
            if (family)
                s == 1 ? show(item, "collapseFamily", toolbarString("Collapse Family"), true)
                       : show(item, "expandFamily", toolbarString("Expand Family"), true);
            else
                s == 1 ? show(item, "collapse", toolbarString("Collapse"), true)
                       : show(item, "expand", toolbarString("Expand"), true);
        } else if (is(identifier, {"ShowHiddensDocToolbarItemIdentifier"})) {
            attributes->boolForKey(QStringLiteral("document.show_invisible_items"))
                ? show(item, "hideAll", toolbarString("Hide Invisible Items"))
                : show(item, "unhideAll", toolbarString("Show Invisible Items"));
        } else if (is(identifier, {"CommentToolbarItemIdentifier"})) {
            // Mode 0 asks the window whether the comment pane is open; in other modes the item
            // keeps the Show Comment face.
            const bool open = attributes->integerForKey(QStringLiteral("comment.display_mode")) == 0
                ? _window->isCommentPaneOpened()
                : false; // the inline comments' shown state has no query yet
            open ? show(item, "comment_hide", toolbarString("Hide Comment"))
                 : show(item, "comment_show", toolbarString("Show Comment"));
        } else if (is(identifier, {"AttributesToolbarItemIdentifier"})) {
            // With no items to act on, enabled is left empty and the fallback after this chain
            // decides.
            if (n == 0)
                show(item, "attributes_show", undoString("Show Attributes"));
            else {
                enabled = c.canShowAttributes();
                c.showAttributesState() == 1 ? show(item, "attributes_hide", undoString("Hide Attributes"))
                                             : show(item, "attributes_show", undoString("Show Attributes"));
            }
        } else if (is(identifier, {"RowHeaderToolbarItemIdentifier"})) {
            // The row header is the serial number column, so that column's visibility decides the
            // face.
            _window->outlinerDocument().document().columns().isColumnForIdentifierVisible(QStringLiteral("_column_serial_number"))
                ? show(item, "hide_row_header", toolbarString("Hide Row Header"))
                : show(item, "show_row_header", toolbarString("Show Row Header"));
        } else if (is(identifier, {"ColumnHeaderToolbarItemIdentifier"})) {
            attributes->integerForKey(QStringLiteral("document.column_display_mode")) != 0
                ? show(item, "hide_column_header", toolbarString("Hide Column Header"))
                : show(item, "show_column_header", toolbarString("Show Column Header"));
        } else if (is(identifier, {"InvisibleCharToolbarItemIdentifier"})) {
            attributes->boolForKey(QStringLiteral("editor.show_control_characters"))
                ? show(item, "invisible_char_hide", toolbarString("Hide Invisible Characters"))
                : show(item, "invisible_char_show", toolbarString("Show Invisible Characters"));
        } else if (is(identifier, {"UnhoistDocToolbarItemIdentifier", "UnhoistAllDocToolbarItemIdentifier"}))
            enabled = c.hoistHistoryArray() && c.hoistHistoryArray()->count() > 0;
        else if (is(identifier, {"LockDocToolbarItemIdentifier"})) {
            // Lock and the fold item below look at the item count alone, whereas the checkbox,
            // page break, bookmark and check items also accept text being edited. Where the test
            // fails the last face stays, and the enabled state is still settled after the chain.
            if (n > 0)
                c.lockState() == 1 ? show(item, "unlock", undoString("Unlock")) : show(item, "lock", undoString("Lock"));
        } else if (is(identifier, {"ShowOneLineDocToolbarItemIdentifier"})) {
            if (n > 0)
                c.inlineState() == 1 ? show(item, "showAllLines", undoString("Unfold"))
                                     : show(item, "showOneLine", undoString("Fold"));
        } else if (is(identifier, {"AddCheckboxDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.hasCheckboxState() == 1 ? show(item, "remove_checkbox", undoString("Remove Checkbox"))
                                          : show(item, "add_checkbox", undoString("Put Checkbox"));
        } else if (is(identifier, {"StartNewPageDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.pageBreakState() == 1 ? show(item, "clear_page_break", undoString("Clear Page Break"))
                                        : show(item, "start_new_page", undoString("Start New Page"));
        } else if (is(identifier, {"RulerDocToolbarItemIdentifier"})) {
            attributes->boolForKey(QStringLiteral("editor.show_ruler"))
                ? show(item, "text_ruler_hide", toolbarString("Hide Ruler"))
                : show(item, "text_ruler_show", toolbarString("Show Ruler"));
        } else if (is(identifier, {"CloneUncloneDocToolbarItemIdentifier"})) {
            // || binds tighter than ?:, so the whole test is Alt held or a clonedState() of 0.
            // With a state of 1 the item reads Unclone, and holding Alt turns it into Clone. When
            // clonedEnableState() is not 1 the face is left alone.
            if (c.clonedEnableState() == 1)
                option || c.clonedState() == 0 ? show(item, "clone", undoString("Clone"))
                                               : show(item, "unclone", undoString("Unclone"));
        } else if (is(identifier, {"UncloneDocToolbarItemIdentifier"})) {
            // canUnclone() has already settled the enabled state through the query table; Alt
            // changes the face alone.
            option ? show(item, "uncloneAll", undoString("Unclone All")) : show(item, "unclone", undoString("Unclone"));
        } else if (is(identifier, {"PutBookmarkDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.bookmarkState() == 1 ? show(item, "removeBookmark", undoString("Unbookmark"))
                                       : show(item, "putBookmark", undoString("Bookmark"));
        } else if (is(identifier, {"CheckedDocToolbarItemIdentifier"})) {
            if (n > 0 || editing)
                c.checkState() == 1 ? show(item, "unchecked", undoString("Uncheck"))
                                    : show(item, "checked", undoString("Check"));
        } else if (is(identifier, {"HideDocToolbarItemIdentifier"})) {
            // The face is updated when items remain after removeRedundantEntriesFrom() and
            // excludeTopAndHoist(); a selection reduced to nothing keeps the old face. The list is
            // a local one used for this test alone.
            std::vector<ControllerItem*> items = c.removeRedundantEntriesFrom(c.selectedItemsIncludingItemAtCursor());
            if (!c.excludeTopAndHoist(items).empty())
                c.invisibleState() == 1 ? show(item, "unhide", undoString("Make Visible"))
                                        : show(item, "hide", undoString("Make Invisible"));
        }
        // Any other item asks what its menu command would answer.
        if (!enabled && spec->kind != ToolbarItemSpec::Kind::View && !action.isEmpty())
            enabled = dispatcher.validateItem(item);
        // A rule's false is kept, since the fallback above tests whether enabled holds a value,
        // not what the value is. If it is still empty, as for a view item without a rule, the item
        // keeps its enabled state.
        if (enabled)
            item->setEnabled(*enabled);

        // 2. The controls of the view items, unless the document is locked.
        if (!locked) {
            if (is(identifier, {"FontDocToolbarItemIdentifier"})) {
                for (QWidget* control : std::initializer_list<QWidget*> {BTN_font_face, PUB_font_face, PUB_text_size})
                    control->setEnabled(canText);
                // Runs also when the text cannot be changed, so the controls still show the font
                // found at the focus.
                showFontOfFirstResponder();
            } else if (is(identifier, {"TextColorDocToolbarItemIdentifier"})) {
                for (QWidget* control : {BTN_fg_color, BTN_fg_color_menu, BTN_bg_color, BTN_bg_color_menu})
                    control->setEnabled(canText);
            } else if (is(identifier, {"BoxDocToolbarItemIdentifier"})) {
                BTN_borderline->setEnabled(c.canApplyBorders());
                BTN_borderline_menu->setEnabled(c.canApplyBorders());
            } else if (is(identifier, {"DateTimeStampDocToolbarItemIdentifier"})) {
                // Both follow the edit alone: a selected item whose text is not being edited
                // leaves them disabled.
                BTN_date_time_stamp->setEnabled(editing);
                PUB_date_time_stamp->setEnabled(editing);
            } else if (is(identifier, {"BoldFontDocToolbarItemIdentifier", "ItalicFontDocToolbarItemIdentifier",
                           "UnderlineFontDocToolbarItemIdentifier", "OutlineFontDocToolbarItemIdentifier",
                           "StrikethroughFontDocToolbarItemIdentifier", "ShadowFontDocToolbarItemIdentifier",
                           "LargeFontDocToolbarItemIdentifier", "SmallFontDocToolbarItemIdentifier",
                           "CopyFontDocToolbarItemIdentifier", "PasteFontDocToolbarItemIdentifier",
                           "CopyRulerDocToolbarItemIdentifier", "PasteRulerDocToolbarItemIdentifier"})) {
                // The item asks what its menu command would answer, check mark included.
                if (canText)
                    dispatcher.validateItem(item);
                else
                    item->setEnabled(false);
            } else if (is(identifier, {"SortChildrenDocToolbarItemIdentifier"}))
                PUB_tb_sort->setEnabled(c.itemAtCursor() || c.selectedFields()->count() > 0);
        }
    }
    // 3. The add-column button follows the size mode.
    applyAddColumnLayout(true);
}

// Takes the font from the focused text view: the typing attributes of this window's field editor,
// or the first character of a font configuration view. With the focus elsewhere, or no font among
// the attributes, it returns early and the controls keep the font last shown.
void WindowToolbar::showFontOfFirstResponder()
{
    // The focus widget is application-wide, so comparing it with this window's field editor keeps
    // another window's editor from changing these controls. Without a focus widget both casts give
    // null.
    QWidget* focus = QApplication::focusWidget();
    Ref<Dictionary> attributes;
    if (auto* editor = dynamic_cast<YX_textView*>(focus); editor && editor == _window->fieldEditor())
        attributes = editor->typingAttributes();
    else if (auto* configurer = dynamic_cast<YX_fontAttrConfTextView*>(focus)) {
        // The length test guards index 0, which empty text does not have.
        const Ref<AttributedString> text = configurer->textStorage();
        attributes = text && text->length() > 0 ? text->attributesAtIndex(0) : nullptr;
    }
    const Ref<Font> font = attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
    if (!font)
        return;
    // The face is shown at size 12 whatever the real size, which goes to the size control instead.
    // If no such font is found, or it has no display name, the family name is used.
    const Ref<Font> shown = getFontOfSize(font->familyName(), 12);
    const QString name = shown && !shown->displayName().isEmpty() ? shown->displayName() : font->familyName();
    PUB_font_face->setText(name);
    if (shown)
        PUB_font_face->setFont(FontPickerButton::controlFont(shown, 12));
    // Rounded to a whole number for display: 12.4 reads 12 and 13.6 reads 14.
    PUB_text_size->setText(QString::asprintf("%.0f", font->pointSize()));
}

} // namespace ziv
