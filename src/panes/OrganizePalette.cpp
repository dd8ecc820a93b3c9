/*
 * Builds a palette of structure commands from a static table and keeps its controls in step with
 * the document. The constructor turns the table rows into buttons, adds the pop-ups for sorting,
 * columns and the library by hand, and then subscribes to notifications. After that, refresh and
 * the modifier handler find controls by name, so a name used there must be one the constructor
 * gave out. Commands are given as action strings, and pop-up entries that share one string are
 * told apart by a number.
 */
#include "panes/OrganizePalette.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/ToolbarImages.h"
#include "document_window/WindowToolbar.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "toolbox/NotificationBus.h"

#include <QGuiApplication>
#include <QMenu>
#include <QToolButton>

namespace ziv {

namespace {

// One table row: the name refresh looks the control up by, the icon name, the untranslated tool
// tip and the action string. A row whose name is null stands for a gap between groups and must be
// skipped before its other fields are read.
struct Button {
    const char* name;
    const char* image;
    const char* toolTip;
    const char* action;
};

// In the order the refresh validates them.
const Button kButtons[] = {
    {"BTN_add_child", "AddChild_s", "Add Child", "addChild:"},
    {"BTN_add_below", "AddSiblingBelow_s", "Add Lower Sibling", "addLower:"},
    {"BTN_add_above", "AddSiblingAbove_s", "Add Upper Sibling", "addUpper:"},
    {"BTN_add_parent", "AddParent_s", "Add Parent's Sibling", "addParent:"},
    {"BTN_add_attribute", "AddAttribute_s", "Add Attribute", "addAttribute:"},
    {nullptr, nullptr, nullptr, nullptr},
    {"BTN_move_left", "moveLeft_s", "Move Left", "moveItemToLeft:"},
    {"BTN_move_right", "moveRight_s", "Move Right", "moveItemToRight:"},
    {"BTN_move_up", "moveUp_s", "Move Up", "moveItemToAbove:"},
    {"BTN_move_down", "moveDown_s", "Move Down", "moveItemToBelow:"},
    {"BTN_indent", "indent_s", "Indent", "indentItems:"},
    {"BTN_outdent", "outdent_s", "Outdent", "outdentItems:"},
    {"BTN_promote", "promote_s", "Promote", "promote:"},
    {"BTN_demote", "demote_s", "Demote", "demote:"},
    {nullptr, nullptr, nullptr, nullptr},
    {"BTN_divide_child", "divideIntoChild_s", "Split Text To Child", "divideIntoChild:"},
    {"BTN_divide_parent", "divideIntoParent_s", "Split Text To Parent's Sibling", "divideIntoParent:"},
    {"BTN_divide_above", "divideIntoAbove_s", "Split Text To Upper Sibling", "divideIntoUpper:"},
    {"BTN_divide_below", "divideIntoBelow_s", "Split Text To Lower Sibling", "divideIntoLower:"},
    {"BTN_combine", "combine_s", "Join", "combine:"},
    {"BTN_group", "group_s", "Group", "groupSelectedItems:"},
    {nullptr, nullptr, nullptr, nullptr},
    {"BTN_clone", "clone_s", "Clone", "cloneSelectedItems:"},
    {"BTN_unclone", "unclone_s", "Unclone", "uncloneSelectedItems:"},
    {"BTN_delete", "trash_s", "Delete", "deleteItem:"},
    {nullptr, nullptr, nullptr, nullptr},
    {"BTN_link_clear", "unmarkAll_s", "Deselect All", "unselectAll:"},
    {"BTN_link_append", "mark_s", "Select", "toggleSelectedFieldAtCursor:"},
};

} // namespace

OrganizePalette::OrganizePalette(DocumentWindow* document)
    : BarPalette(document, QStringLiteral("OrganizePalette"), QStringLiteral("window.show_organize_bar"))
{
    for (const Button& button : kButtons) {
        if (!button.name) {
            addSpace();
            continue;
        }
        // The tool tip in the table doubles as the key into ToolbarStrings, so rewording it there
        // also changes which translation is looked up.
        addButton(QString::fromLatin1(button.name), QString::fromLatin1(button.image),
            localizedString(QStringLiteral("ToolbarStrings"), QString::fromLatin1(button.toolTip)),
            QString::fromLatin1(button.action));
    }
    addSpace();
    QToolButton* sort = addPopUp(QStringLiteral("PUB_sort"), tr("Sort"));
    addPopUpEntry(sort, tr("Ascending"), QStringLiteral("sortItems:"), 0);
    addPopUpEntry(sort, tr("Descending"), QStringLiteral("sortItems:"), 1);
    addPopUpEntry(sort, tr("Numerically Ascending"), QStringLiteral("sortItems:"), 2);
    addPopUpEntry(sort, tr("Numerically Descending"), QStringLiteral("sortItems:"), 3);
    addButton(QStringLiteral("BTN_swap_fields"), QStringLiteral("swapFields_s"),
        localizedString(QStringLiteral("ToolbarStrings"), QStringLiteral("Swap Fields")),
        QStringLiteral("swapFieldsFromToolbar:"));
    QToolButton* columns = addPopUp(QStringLiteral("PUB_add_column"), tr("Column"));
    // The two arrays run in parallel, and the loop bound of 6 must match both. Type 2, for
    // instance, gives the Date entry with the icon add_column_date_s and the number 2 for
    // addColumn:, so reordering the arrays changes what each number means.
    static const char* const types[] = {"Text", "Checkbox", "Date", "Number", "Pop-up List", "Duration"};
    static const char* const images[] = {"add_column_text_s", "add_column_button_s", "add_column_date_s",
        "add_column_number_s", "add_column_popup_s", "add_column_duration_s"};
    for (int type = 0; type < 6; ++type)
        addPopUpEntry(columns, tr(types[type]), QStringLiteral("addColumn:"), type)
            ->setIcon(toolbarIconNamed(QString::fromLatin1(images[type]), 16, tr(types[type])));
    QToolButton* library = addPopUp(QStringLiteral("PUB_library"), tr("Library"));
    // The menu is filled as it is about to open, so it uses the document that is current at that
    // moment. Passing this as the context ends the connection when the palette is destroyed.
    connect(library->menu(), &QMenu::aboutToShow, this,
        [this, library] { WindowToolbar::fillOutlineLibraryMenu(library->menu(), currentDocument()); });
    addStretch();
    // Subscribes last, when the controls that the callbacks look up already exist.
    doInitialization();
}

void OrganizePalette::doInitialization()
{
    observe({ZiVValidatePanelButtonsForSelectedItemsNotification, ZiVValidatePanelButtonsForBeginEditingNotification,
        ZiVValidatePanelButtonsForEditingItemsNotification});
    // queryKeyboardModifiers asks the window system for the keys held now, whereas
    // keyboardModifiers would give the state as of the last event Qt delivered.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { flagsChangedWithModifiers(QGuiApplication::queryKeyboardModifiers()); },
        ZiVFlagsChangedNotification, Value());
}

// Swaps only the icon and text of the unclone button; no action string is passed on here. A hidden
// palette ignores the key.
void OrganizePalette::flagsChangedWithModifiers(Qt::KeyboardModifiers modifiers)
{
    if (!isPaletteShown())
        return;
    const bool option = modifiers & Qt::AltModifier;
    setFace(control(QStringLiteral("BTN_unclone")), option ? QStringLiteral("uncloneAll_s") : QStringLiteral("unclone_s"),
        localizedString(QStringLiteral("UndoStrings"), option ? QStringLiteral("Unclone All") : QStringLiteral("Unclone")));
}

// Needs a current document, which is used without a test. The order matters: the loop validates
// the table's buttons first, and the lines after it refine single controls.
void OrganizePalette::refresh()
{
    DocumentWindow* document = currentDocument();
    const bool locked = isDocumentLocked();
    for (const Button& button : kButtons)
        if (button.name)
            if (QToolButton* control = this->control(QString::fromLatin1(button.name)))
                control->setEnabled(validateButton(control));
    ControllerDocument& c = document->documentController();
    // Sorting needs an item at the cursor or at least one selected field.
    control(QStringLiteral("PUB_sort"))->setEnabled(c.itemAtCursor() || c.selectedFields()->count() > 0);
    QToolButton* swap = control(QStringLiteral("BTN_swap_fields"));
    // The table has no row for this button, so the loop has not validated it.
    swap->setEnabled(!locked && validateButton(swap));
    // The tag is 0 with no selected items and 1 otherwise, and is renewed at each refresh.
    setMenuItemTag(swap->defaultAction(), c.selectedItems().empty() ? 0 : 1);
    QToolButton* select = control(QStringLiteral("BTN_link_append"));
    // Compares the title as it stands after validation. The comparison uses the UndoStrings
    // translation, while the new text comes from ToolbarStrings, so both tables take part.
    if (buttonTitle(select) == localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Deselect")))
        setFace(select, QStringLiteral("unmark_s"), localizedString(QStringLiteral("ToolbarStrings"), QStringLiteral("Deselect")));
    else
        setFace(select, QStringLiteral("mark_s"), localizedString(QStringLiteral("ToolbarStrings"), QStringLiteral("Select")));
    control(QStringLiteral("PUB_add_column"))->setEnabled(!locked);
    control(QStringLiteral("PUB_library"))->setEnabled(!locked);
}

} // namespace ziv
