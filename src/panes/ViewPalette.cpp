/*
 * Builds the outline controls in the constructor and brings their enabled state and faces up to
 * date in refresh(). The two halves meet through the control names: the constructor registers a
 * control under a string such as BTN_hoist, and refresh() asks for it by the same string. An
 * action is given as a selector text, in some cases with a number, so controls can share a
 * selector and differ by the number alone. refresh() reads the current document at each call and
 * keeps no state of its own.
 */
#include "panes/ViewPalette.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "platform/services/StringTables.h"
#include "toolbox/NotificationBus.h"
#include "panes/PaneShared.h"

#include <QToolButton>

namespace ziv {

namespace {
} // namespace

ViewPalette::ViewPalette(DocumentWindow* document)
    : BarPalette(document, QStringLiteral("ViewPalette"), QStringLiteral("window.show_view_bar"))
{
    // The icon and text given here are just the first face; refresh() swaps them as the expansion
    // state changes. The last argument tells this button (0) from the family button (1), which is
    // given the same selector.
    addButton(QStringLiteral("BTN_expansion"), QStringLiteral("collapse_s"), toolbarString("Collapse"),
        QStringLiteral("toggleExpansionStateOfSelectedItems:"), 0);
    addButton(QStringLiteral("BTN_expansion_family"), QStringLiteral("collapseFamily_s"),
        toolbarString("Collapse Family"), QStringLiteral("toggleExpansionStateOfSelectedItems:"), 1);
    addButton(QStringLiteral("BTN_collapse_all"), QStringLiteral("collapseAll_s"), toolbarString("Collapse All"),
        QStringLiteral("collapseAllItems:"));
    addButton(QStringLiteral("BTN_expand_all"), QStringLiteral("expandAll_s"), toolbarString("Expand All"),
        QStringLiteral("expandAllItems:"));
    addButton(QStringLiteral("BTN_collapse_to_parent"), QStringLiteral("collapseToParent_s"),
        toolbarString("Collapse To Parent"), QStringLiteral("collapseToParent:"));
    QToolButton* level = addPopUp(QStringLiteral("PUB_level"), toolbarString("Expand To"));
    // The loop number is both the label and the argument: entry 3 reads "Level 3" and goes with
    // showNthLevel: and 3.
    for (int n = 1; n <= 9; ++n)
        addPopUpEntry(level, tr("Level %1").arg(n), QStringLiteral("showNthLevel:"), n);
    addSpace();
    addButton(QStringLiteral("BTN_unhide_all"), QStringLiteral("unhideAll_s"), guiString("Show all invisible items."),
        QStringLiteral("toggleHiddenItemsAppearance:"));
    addSpace();
    addButton(QStringLiteral("BTN_hoist"), QStringLiteral("hoist_hoist_s"), toolbarString("Hoist"), QStringLiteral("hoist:"));
    addButton(QStringLiteral("BTN_unhoist"), QStringLiteral("hoist_unhoist_s"), toolbarString("Unhoist"),
        QStringLiteral("unhoist:"));
    addButton(QStringLiteral("BTN_unhoist_all"), QStringLiteral("hoist_unhoist_all_s"), toolbarString("Unhoist All"),
        QStringLiteral("unhoistAll:"));
    addSpace();
    QToolButton* filter = addPopUp(QStringLiteral("PUB_filter"), toolbarString("Filter"));
    addPopUpEntry(filter, toolbarString("Filter"), QStringLiteral("popupDocumentFilterList:"), 0);
    addStretch();
    // Comes after the last control is added, since refresh() looks the controls up by name and
    // needs them to exist.
    observe({ZiVValidatePanelButtonsForSelectedItemsNotification, ZiVValidatePanelButtonsForBeginEditingNotification,
        ZiVValidatePanelButtonsForEditingItemsNotification});
}

// Needs a current document, and a name used here must have been added by the constructor, because
// the results of currentDocument() and control() are used without a check.
void ViewPalette::refresh()
{
    ControllerDocument& c = currentDocument()->documentController();
    QToolButton* expansion = control(QStringLiteral("BTN_expansion"));
    expansion->setEnabled(validateButton(expansion));
    // Mixed (-1) and none (0) both offer to expand.
    if (c.expansionStateWithFamily(false) == 1)
        setFace(expansion, QStringLiteral("collapse_s"), toolbarString("Collapse"));
    else
        setFace(expansion, QStringLiteral("expand_s"), toolbarString("Expand"));
    QToolButton* family = control(QStringLiteral("BTN_expansion_family"));
    family->setEnabled(validateButton(family));
    if (c.expansionStateWithFamily(true) == 1)
        setFace(family, QStringLiteral("collapseFamily_s"), toolbarString("Collapse Family"));
    else
        setFace(family, QStringLiteral("expandFamily_s"), toolbarString("Expand Family"));
    control(QStringLiteral("BTN_collapse_all"))->setEnabled(true);
    control(QStringLiteral("BTN_expand_all"))->setEnabled(true);
    control(QStringLiteral("BTN_collapse_to_parent"))->setEnabled(c.canCollapseToParent());
    control(QStringLiteral("PUB_level"))->setEnabled(true);
    QToolButton* unhide = control(QStringLiteral("BTN_unhide_all"));
    unhide->setEnabled(true);
    // The face tells what a click would do, not what is shown now: with invisible items on display
    // it offers to hide them.
    if (currentDocument()->attributes()->boolForKey(QStringLiteral("document.show_invisible_items")))
        setFace(unhide, QStringLiteral("hideAll_s"), guiString("Hide all invisible items."));
    else
        setFace(unhide, QStringLiteral("unhideAll_s"), guiString("Show all invisible items."));
    for (const char* name : {"BTN_hoist", "BTN_unhoist", "BTN_unhoist_all"}) {
        QToolButton* button = control(QString::fromLatin1(name));
        button->setEnabled(validateButton(button));
    }
    control(QStringLiteral("PUB_filter"))->setEnabled(true);
}

} // namespace ziv
