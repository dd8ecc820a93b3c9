/*
 * Supplies the window's commands as constant tables, plus one lookup over the smallest of them.
 * The tables are tied together by strings and numbers, not by types: a menu entry without an
 * action names a submenu, that name leads to the action in the submenu table, and the tags of that
 * action come from a list such as the labeling styles or field types. The compiler checks none of
 * these links, so a changed name or tag has to be followed through by hand. Each table is built on
 * the first call of its function and then shared by reference.
 */
#include "document_window/WindowCommandCatalogue.h"

#include "controller/SortTags.h"

#include <algorithm>

namespace ziv {

// An action name alone does not identify a command, because many entries share one and differ only
// in the tag. "Paste as Children" and "Paste as Siblings" both send pasteAsChildren:, with tags 1
// and 0, and the four plain Connect entries send connectSelectedObjects: with 0 to 3. Code that
// searches this table must therefore compare action and tag together. Tags are also not always
// positions: the column header entries use 0, 1 and -1. A new entry that leaves out its tag gets
// 0, which may already mean something for that action.
const std::vector<WindowMenuDefinition>& windowMenuDefinitions()
{
    // Entries are filled by position: title, action, tag, key, submenu. An entry for a filled
    // submenu must therefore spell out tag 0 and UnknownKey just to reach its fifth value, while a
    // plain command can stop after the action. Numbered entries count from one in the title and
    // from zero in the tag, so "Stamp 10" sends 9 and "Favorite 1" sends 0. The doubled ampersand
    // in "Replace && Find" shows as one, since Qt takes a single one as the mark of a shortcut
    // letter. Keys are StandardKey values, which Qt turns into the platform's own sequences.
    static const std::vector<WindowMenuDefinition> menus = {
        {"File",
            {{"Save", "saveDocument:", 0, QKeySequence::Save}, {"Save As\u2026", "saveDocumentAs:", 0, QKeySequence::SaveAs},
                {"Compact and Save", "compactAndSaveDocument:"}, {"Save As Template\u2026", "saveDocumentAsTemplate:"},
                {"Revert to Saved", "revertDocumentToSaved:"}, {nullptr, nullptr}, {"Export\u2026", "exportFile:"},
                {"Page Setup\u2026", "runPageLayout:"}, {"Print Options\u2026", "showPrintOptionsSheet:"},
                {"Print\u2026", "printDocument:", 0, QKeySequence::Print}}},
        {"Edit",
            {{"Undo", "undo:", 0, QKeySequence::Undo}, {"Redo", "redo:", 0, QKeySequence::Redo}, {nullptr, nullptr}, {"Cut", "cut:", 0, QKeySequence::Cut}, {"Copy", "copy:", 0, QKeySequence::Copy},
                {"Paste", "paste:", 0, QKeySequence::Paste}, {"Paste as Plain Text", "pasteAsPlainText:"},
                {"Paste as Children", "pasteAsChildren:", 1}, {"Paste as Siblings", "pasteAsChildren:", 0},
                {"Paste as Outline", "pasteAsOutline:"}, {"Paste Outline from File\u2026", "pasteItemsFromFile:"},
                {"Save Selection to Outline Library\u2026", "saveSelectedItemsToLibrary:", 0},
                {"Save Selection as Outline File\u2026", "saveSelectedItemsToLibrary:", 1}, {"Delete", "delete:"},
                {"Delete Item", "deleteItem:"}, {"Delete Comment", "deleteComment:"}, {nullptr, nullptr},
                {"Select All", "selectAll:", 0, QKeySequence::SelectAll}, {"Deselect All", "unselectAll:"},
                {"Select Item at Cursor", "selectItemAtCursor:"}, {"Select Field at Cursor", "selectFieldAtCursor:"},
                {"Deselect Field at Cursor", "unselectFieldAtCursor:"},
                {"Select", "toggleSelectedFieldAtCursor:"}, {"Select to Cursor", "selectFieldToCursor:"},
                {nullptr, nullptr}, {"Find\u2026", "openFindPanel:"}, {"Find Next", "findNextFromPanel:"},
                {"Find Previous", "findPreviousFromPanel:"}, {"Replace", "replaceFromPanel:"},
                {"Replace && Find", "replaceAndFindFromPanel:"}, {"Replace All", "replaceAllFromPanel:"},
                {"Use Selection for Find", "useSelectionToFind:"}, {nullptr, nullptr},
                {"Check Spelling", "checkSpelling:"}, {"Check Spelling While Typing", "toggleContinuousSpellChecking:"},
                {nullptr, nullptr}, {"Insert Date", "insertCurrentDate:"}, {"Insert Time", "insertCurrentTime:"},
                {"Insert Soft Return", "insertSoftReturn:"}, {"Link Files\u2026", "linkFiles:"}, {nullptr, nullptr},
                {"Stamp 1", "insertDateTimeStamp:", 0}, {"Stamp 2", "insertDateTimeStamp:", 1},
                {"Stamp 3", "insertDateTimeStamp:", 2}, {"Stamp 4", "insertDateTimeStamp:", 3},
                {"Stamp 5", "insertDateTimeStamp:", 4}, {"Stamp 6", "insertDateTimeStamp:", 5},
                {"Stamp 7", "insertDateTimeStamp:", 6}, {"Stamp 8", "insertDateTimeStamp:", 7},
                {"Stamp 9", "insertDateTimeStamp:", 8}, {"Stamp 10", "insertDateTimeStamp:", 9}}},
        {"Item",
            {{"New Child", "addChild:"}, {"New Parent", "addParent:"}, {"New Upper", "addUpper:"},
                {"New Lower", "addLower:"}, {"Add Attribute", "addAttribute:"}, {nullptr, nullptr},
                {"Promote", "promote:"}, {"Demote", "demote:"}, {"Indent", "indentItems:"},
                {"Outdent", "outdentItems:"}, {"Move Left", "moveItemToLeft:"}, {"Move Right", "moveItemToRight:"},
                {"Move Up", "moveItemToAbove:"}, {"Move Down", "moveItemToBelow:"}, {nullptr, nullptr},
                {"Divide into Child", "divideIntoChild:"}, {"Divide into Parent", "divideIntoParent:"},
                {"Divide into Upper", "divideIntoUpper:"}, {"Divide into Lower", "divideIntoLower:"},
                {"Combine", "combine:"}, {"Group", "groupSelectedItems:"}, {"Gather\u2026", "gatherSelectedItems:"},
                {"Swap Fields\u2026", "swapTwoFields:", 1}, {"Swap Fields of All Items\u2026", "swapTwoFields:", 0},
                {"Swap Selected Fields", "swapSelectedFields:"},
                // The combined Clone/Unclone stays the toolbar's: here it would stand as a second
                // "Clone" or "Unclone" beside the plain entries.
                {nullptr, nullptr}, {"Clone", "cloneSelectedItems:"}, {"Unclone", "uncloneSelectedItems:"},
                {"Clones Share", nullptr, 0, QKeySequence::UnknownKey, "Clones Share"},
                {nullptr, nullptr}, {"Connect", "connectSelectedObjects:", 0},
                {"Connect (Forward)", "connectSelectedObjects:", 1}, {"Connect (Backward)", "connectSelectedObjects:", 2},
                {"Connect (Two-Way)", "connectSelectedObjects:", 3}, {"Connect\u2026", "enterLinkDescription:"},
                {"Disconnect All", "disconnectAllToSelectedObjects:"}, {nullptr, nullptr}, {"Check", "checkSelectedItems:"},
                {"Check All Selected", "setChecked:"}, {"Uncheck All Selected", "setUnchecked:"},
                {"Lock", "lockSelectedItems:"}, {"Bookmark", "bookmarkSelectedItems:"}, {"Make Invisible", "hideSelectedItems:"},
                {"Show Checkboxes For Children", "hasCheckboxSelectedItems:"},
                {"Start New Page", "pageBreakSelectedItems:"}, {"Show Attributes", "setShowAttributesToSelectedItems:"},
                {"Color Label", nullptr, 0, QKeySequence::UnknownKey, "Color Label"},
                {"Labeling", nullptr, 0, QKeySequence::UnknownKey, "Labeling"}, {nullptr, nullptr},
                {"Sort", "sortItems:", kSortInDocumentOrder}, {"Sort with Options\u2026", "sortItemsWithOptions:"},
                {"Switch to Descending Order", "toggleSortOrder:"},
                {"Cancel Automatic Sort", "cancelAutomaticSortChildren:"}}},
        {"View",
            {{"Expand", "expandSelectedItems:"}, {"Collapse", "collapseSelectedItems:"},
                {"Expand Family", "toggleExpansionStateOfSelectedItems:", 1},
                {"Expand All", "expandAllItems:"}, {"Collapse All", "collapseAllItems:"},
                {"Collapse to Parent", "collapseToParent:"},
                {"Expand To", nullptr, 0, QKeySequence::UnknownKey, "Expand To"},
                {"Expand Cursor Item To", nullptr, 0, QKeySequence::UnknownKey, "Expand Cursor Item To"},
                {"Hoist", "hoist:"}, {"Unhoist", "unhoist:"},
                {"Unhoist All", "unhoistAll:"}, {nullptr, nullptr}, {"Show Root Item", "toggleRootItemShown:"},
                {"Status Indicators", "toggleStatusIndicatorsShown:"},
                {"Control Characters", "toggleControlCharacters:"}, {"Connection Lines", "toggleConnectionLineStatus:"},
                {nullptr, nullptr}, {"Open", "toggleNoteStatus:"}, {"Display Inline", "toggleNoteDisplayMode:"},
                {"Vertical", "toggleNoteEditorOrientation:"}, {"Edit Comment", "toggleEditTextOrNote:"},
                {"Show All Comments", "showAllComments:"}, {"Hide All Comments", "hideAllComments:"},
                {"Speaker's Note", "toggleShowSpeakersNote:"}, {nullptr, nullptr}, {"Split Editor", "splitEditor:"},
                {"Collapse Editor", "collapseEditor:"}, {"Zoom", nullptr, 0, QKeySequence::UnknownKey, "Zoom"},
                {"Zoom In", "zoomOutlineEditorWithButton:", 1, QKeySequence::ZoomIn},
                {"Zoom Out", "zoomOutlineEditorWithButton:", 2, QKeySequence::ZoomOut},
                {"Actual Size", "zoomOutlineEditorWithButton:", 3}, {"Fit to Page Width", "toggleFitToPageWidth:"},
                {nullptr, nullptr}, {"Fold", "inlineSelectedItems:"}, {"Fold All", "foldAll:"},
                {"Unfold All", "unfoldAll:"}, {"Show Invisible Items", "toggleHiddenItemsAppearance:"}}},
        {"Format",
            {{"Bold", "addFontTrait:", 2, QKeySequence::Bold}, {"Italic", "addFontTrait:", 1, QKeySequence::Italic}, {"Underline", "underline:", 0, QKeySequence::Underline},
                {"Bigger", "modifyFont:", 3}, {"Smaller", "modifyFont:", 4}, {nullptr, nullptr},
                {"Strikethrough", "strikethrough:"}, {"Shadow", "shadow:"},
                {"Make Selected Text URL", "makeSelectedTextURL:"}, {nullptr, nullptr},
                {"Wrap at Words", "setTextLineBreak:", 0}, {"Wrap at Characters", "setTextLineBreak:", 1},
                {"Clip", "setTextLineBreak:", 2}, {"Truncate Head", "setTextLineBreak:", 3},
                {"Truncate Tail", "setTextLineBreak:", 4}, {"Truncate Middle", "setTextLineBreak:", 5},
                {nullptr, nullptr}, {"Allow Hyphenation", "toggleHyphenation:"},
                {"Reset Text Attributes", "resetTextAttributes:"}, {nullptr, nullptr},
                {"Favorite 1", "setFavoriteFont:", 0}, {"Favorite 2", "setFavoriteFont:", 1},
                {"Favorite 3", "setFavoriteFont:", 2}, {"Favorite 4", "setFavoriteFont:", 3},
                {"Favorite 5", "setFavoriteFont:", 4}, {"Favorite 6", "setFavoriteFont:", 5},
                {"Favorite 7", "setFavoriteFont:", 6}, {"Favorite 8", "setFavoriteFont:", 7},
                {"Favorite 9", "setFavoriteFont:", 8}, {"Favorite 10", "setFavoriteFont:", 9}, {nullptr, nullptr},
                {"Copy Style", "copyStylesheet:"}, {"Cut Style", "cutStylesheet:"}, {"Paste Style", "pasteStylesheet:"},
                {"Delete Style", "deleteStylesheet:"}, {"Save Style to Library\u2026", "saveStyleSheetsToLibrary:", 0},
                {"Save Style to File\u2026", "saveStyleSheetsToLibrary:", 1}, {nullptr, nullptr},
                {"Use Alternating Row Colors", "toggleStripedBGColor:"},
                {"Row Color 1", nullptr, 0, QKeySequence::UnknownKey, "Row Color 1"},
                {"Row Color 2", nullptr, 0, QKeySequence::UnknownKey, "Row Color 2"},
                {"Item Margin", nullptr, 0, QKeySequence::UnknownKey, "Item Margin"},
                {"Left Spacing\u2026", "setObjectSpacing:", 0}, {"Right Spacing\u2026", "setObjectSpacing:", 1},
                {"Top Spacing\u2026", "setObjectSpacing:", 2}, {"Bottom Spacing\u2026", "setObjectSpacing:", 3},
                {nullptr, nullptr}, {"Border Style", nullptr, 0, QKeySequence::UnknownKey, "Border Style"},
                {"Custom Border", nullptr, 0, QKeySequence::UnknownKey, "Custom Border"},
                {"Border Color", nullptr, 0, QKeySequence::UnknownKey, "Border Color"},
                {"Solid Border", "setBorderTypeOfSelectedFields:", 0},
                {"Double Border", "setBorderTypeOfSelectedFields:", 1},
                {"Dotted Border", "setBorderTypeOfSelectedFields:", 2},
                {"Dashed Border", "setBorderTypeOfSelectedFields:", 3}}},
        {"Column",
            {{"Add Text Column", "addColumn:", 0}, {"Add Checkbox Column", "addColumn:", 1},
                {"Add Date Column", "addColumn:", 2}, {"Add Number Column", "addColumn:", 3},
                {"Add Pop-up List Column", "addColumn:", 4}, {"Add Duration Column", "addColumn:", 5},
                {"Configure Column\u2026", "configureSelectedColumn:"}, {"Hide Column", "hideSelectedColumn:"},
                {"Field Type", nullptr, 0, QKeySequence::UnknownKey, "Field Type"},
                {nullptr, nullptr}, {"Checkbox", "toggleCheckboxShown:"}, {"Level", "toggleLevelShown:"},
                {"Tag", "toggleTagShown:"}, {"Value", "toggleValueShown:"}, {"Item Number", "toggleItemNumberShown:"},
                {"Created Date", "toggleCreatedDateShown:"}, {"Modified Date", "toggleModifiedDateShown:"},
                {"Word Count", "toggleWordCount:"}, {"Character Count", "toggleCharCount:"},
                {"Custom Columns", nullptr, 0, QKeySequence::UnknownKey, "Custom Columns"}, {nullptr, nullptr},
                {"Line Numbers", "toggleLineNumber:", 0}, {"Paragraph Numbers", "toggleLineNumber:", 1},
                {nullptr, nullptr}, {"Vertical Grid", "setColumnGridAppearance:", 0},
                {"Horizontal Grid", "setColumnGridAppearance:", 1}, {nullptr, nullptr},
                {"Hide Column Header", "setColumnHeaderDisplayMode:", 0},
                {"Show Column Header", "setColumnHeaderDisplayMode:", 1},
                {"Show Column Header for Two or More Columns", "setColumnHeaderDisplayMode:", -1}}},
        {"Window",
            {{"Side Pane", "toggleSidePaneStatus:"}, {"Bookmark Pane", "selectSidePaneAtIndexMenu:", 0},
                {"Folder Pane", "selectSidePaneAtIndexMenu:", 1}, {"Top Pane", "toggleTopPaneStatus:"},
                {"Filter Pane", "selectTopPaneAtIndexFromMenu:", 0},
                {"Connection Pane", "selectTopPaneAtIndexFromMenu:", 1},
                {"All Connections Pane", "selectTopPaneAtIndexFromMenu:", 2},
                {"Map", "toggleMapSidebarStatus:"}, {"Status Bar", "toggleStatusbarStatus:"},
                {"Link Bar", "toggleAdditionalToolbarStatus:"}, {"Organize Bar", "toggleOrganizeToolbarStatus:"},
                {"Item Bar", "toggleItemToolbarStatus:"}, {"View Bar", "toggleViewToolbarStatus:"},
                {"Connection Bar", "toggleConnectionToolbarStatus:"}, {"Format Bar", "toggleFormatToolbarStatus:"},
                {"Ruler", "toggleRulerView:"}, {nullptr, nullptr},
                {"Left Half of Screen", "placeWindowOnHelfOfScreen:", 0},
                {"Right Half of Screen", "placeWindowOnHelfOfScreen:", 1}, {nullptr, nullptr},
                {"Customize Toolbar\u2026", "customizeToolbar:"}, {nullptr, nullptr},
                {"Back", "goPreviousObjectAccessHistory:"}, {"Forward", "goNextObjectAccessHistory:"},
                {"Clear History", "clearObjectAccessHistory:"}, {nullptr, nullptr},
                {"Bookmarks\u2026", "popupBookmarkListOnLinkToolbar:"}, {"Clones\u2026", "popupCloneListOnLinkToolbar:"},
                {"Connections\u2026", "popupConnectionListOnLinkToolbar:"},
                {"Other Documents\u2026", "popupFileListOnLinkToolbar:"}}},
    };
    // The same object is returned on every call, so references and pointers into it stay good
    // until the program's statics are destroyed. The strings are literals and need no owner. Being
    // const, the table can't hold per-window state such as check marks or enabled flags; that has
    // to live with the menus built from it.
    return menus;
}

// Completes the menu entries that have a title but no action. The key is the entry's `submenu`
// string, compared as text, so both spellings must agree exactly: the View menu's "Zoom" entry
// leads here to zoomOutlineEditor:, the action for the items put inside. Its neighbours "Zoom In"
// and "Zoom Out" are plain commands with a different action, zoomOutlineEditorWithButton:.
// Renaming a submenu in one table alone breaks the pairing without a compile error.
const std::vector<FilledSubmenu>& windowFilledSubmenus()
{
    // The order differs from that of the menus, so rows must be found by name and not by index. At
    // present each submenu named in the menu table has exactly one row here, and a new one needs
    // its row added as well.
    static const std::vector<FilledSubmenu> submenus = {{"Zoom", "zoomOutlineEditor:"},
        {"Row Color 1", "setAlternatingRowColor1:"}, {"Row Color 2", "setAlternatingRowColor2:"},
        {"Item Margin", "setItemMargin:"}, {"Border Style", "setBorderStyleFromMenu:"},
        {"Custom Border", "setCustomBorderStyleFromMenu:"}, {"Border Color", "setBorderColorFromMenu:"},
        {"Custom Columns", "toggleCustomColumn:"}, {"Color Label", "selectLabel:"},
        {"Labeling", "setNumberingStyle:"}, {"Expand To", "showNthLevel:"},
        {"Expand Cursor Item To", "showNthLevelFromCurrent:"}, {"Field Type", "changeFieldType:"},
        {"Clones Share", "setClonedAttribute:"}};
    return submenus;
}

// The style number has to be read from the entry and never worked out from its position. "Handle"
// comes first with -1000 and "None" follows with 0, so from there on the number is one less than
// the index: "Harvard" is at index 2 with style 1, and "Square" at index 12 with style 11. Using
// the index as the tag would pick the neighbouring style.
const std::vector<NumberingStyleEntry>& numberingStyleEntries()
{
    // Row order decides only the order in which a menu built from this list shows the styles; rows
    // can move as long as each keeps its number.
    static const std::vector<NumberingStyleEntry> entries = {{"Handle", -1000}, {"None", 0}, {"Harvard", 1},
        {"Legal", 2}, {"Decimal", 3}, {"Upper Roman", 4}, {"Lower Roman", 5}, {"Upper Alphabet", 6},
        {"Lower Alphabet", 7}, {"Leader Characters", 8}, {"Diamond", 9}, {"Disc", 10}, {"Square", 11}};
    return entries;
}

// Here, unlike the labeling styles, the position is the tag: "Text" is 0, "Date" is 2 and
// "Duration" is 5. The Column menu's addColumn: entries use the same numbers, with "Add Date
// Column" at tag 2 and "Add Duration Column" at tag 5, so the two lists have to stay in step.
// There is no stored number to fall back on if they drift apart.
const std::vector<const char*>& fieldTypeTitles()
{
    // Add a new type at the end. One put in the middle would shift the tag of each title after it;
    // a type inserted before "Date", for example, would turn "Date" from 2 into 3.
    static const std::vector<const char*> titles = {"Text", "Checkbox", "Date", "Number", "Pop-up List", "Duration"};
    return titles;
}

// The reason is text for the reader of the table and plays no part in the lookup below. Removing a
// row is enough to make isCommandAwaitingItsPart() answer false for that action, so a row should
// go once its command has a working handler.
const std::vector<AwaitingCommand>& commandsAwaitingTheirParts()
{
    // The name includes its trailing colon, as in the menu table. No menu entry above sends this
    // action.
    static const std::vector<AwaitingCommand> commands = {
        {"outline:", "outlined glyphs: Qt draws no outline font style"},
    };
    return commands;
}

// Compares the whole name with regard to case, colon included. "outline:" gives true, while
// "outline", "Outline:" and "pasteAsOutline:" give false. An empty or unknown name also gives
// false, so false means only that the action is not listed, not that a handler for it exists. The
// tag is not considered: listing an action covers all the entries that share it.
bool isCommandAwaitingItsPart(const QString& action)
{
    const auto& commands = commandsAwaitingTheirParts();
    // A linear scan is enough for so short a list, and it stops at the first match; with no rows
    // left it would simply return false. QLatin1String wraps the literal without copying it, which
    // suits action names because they are plain ASCII. Menu titles are not all so, as many end in
    // an ellipsis character, and should not be compared this way. Capturing the argument by
    // reference is fine since the lambda is used only within this call.
    return std::any_of(commands.begin(), commands.end(),
        [&action](const AwaitingCommand& command) { return action == QLatin1String(command.action); });
}

} // namespace ziv
