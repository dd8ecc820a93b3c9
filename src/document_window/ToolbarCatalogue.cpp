/*
 * Holds the table of toolbar items and answers lookups on it. toolbarItemSpecs owns the rows;
 * toolbarItemSpec finds a row by identifier, and toolbarIdentifier turns an exported name into an
 * identifier, each through a map built from the table on its first call. The allowed list is the
 * whole table in row order, while the default list names its items by exported name and goes
 * through toolbarIdentifier. A new row is therefore picked up by both lookups and the allowed
 * list, but reaches the default list only when its exported name is added there.
 */
#include "document_window/ToolbarCatalogue.h"

#include <string_view>
#include <unordered_map>

namespace ziv {

namespace {
using ItemKind = ToolbarItemSpec::Kind;
using Target = ToolbarItemSpec::Target;
} // namespace

// A row gives, in order, the exported name, identifier, kind, label, image name, target, action
// and a number. Image rows have a label, image and action; View rows have a label but an empty
// image and action; Platform rows leave all three empty and use Target::None. Rows that share an
// action differ by the number: connectSelectedObjects: has 0 for Connect, 1 for Connect (Forward),
// 2 for Connect (Backward) and 3 for Connect (Two-Way). A new row should keep to these patterns
// and needs an exported name and an identifier not yet in use.
const std::vector<ToolbarItemSpec>& toolbarItemSpecs()
{
    // The identifier strings are what saved configurations hold: they never change (the lower-case
    // "underline" and "Save Document Item Identifier" included).
    static const std::vector<ToolbarItemSpec> specs = {
    {"ToggleExpansionDocToolbarItemIdentifier", "Toggle Expansion State Toolbar Identifier", ItemKind::Image, "Collapse", "collapse", Target::Document, "toggleExpansionStateOfSelectedItems:", 0},
    {"ToggleExpansionFamilyDocToolbarItemIdentifier", "Toggle Expansion Family State Toolbar Identifier", ItemKind::Image, "Collapse Family", "collapseFamily", Target::Document, "toggleExpansionStateOfSelectedItems:", 1},
    {"CollapseToParentDocToolbarItemIdentifier", "Collapse To Parent Toolbar Identifier", ItemKind::Image, "Collapse To Parent", "collapseToParent", Target::Document, "collapseToParent:", 0},
    {"CollapseAllDocToolbarItemIdentifier", "Collapse All Toolbar Identifier", ItemKind::Image, "Collapse All", "collapseAll", Target::Document, "collapseAllItems:", 0},
    {"ExpandAllDocToolbarItemIdentifier", "Expand All Toolbar Identifier", ItemKind::Image, "Expand All", "expandAll", Target::Document, "expandAllItems:", 0},
    {"ShowNthLevelDocToolbarItemIdentifier", "Show Nth Level Toolbar Identifier", ItemKind::View, "Expand To", "", Target::Document, "", 0},
    {"HoistDocToolbarItemIdentifier", "Hoist Toolbar Identifier", ItemKind::Image, "Hoist", "hoist_hoist", Target::Document, "hoist:", 0},
    {"UnhoistDocToolbarItemIdentifier", "Unhoist Toolbar Identifier", ItemKind::Image, "Unhoist", "hoist_unhoist", Target::Document, "unhoist:", 0},
    {"UnhoistAllDocToolbarItemIdentifier", "Unhoist All Toolbar Identifier", ItemKind::Image, "Unhoist All", "hoist_unhoist_all", Target::Document, "unhoistAll:", 0},
    {"ShowOneLineDocToolbarItemIdentifier", "Show One Line Toolbar Identifier", ItemKind::Image, "Fold", "showOneLine", Target::Document, "inlineSelectedItems:", 0},
    {"CommentToolbarItemIdentifier", "Comment Toolbar Identifier", ItemKind::Image, "Comment", "comment_show", Target::Document, "toggleNoteStatus:", 0},
    {"AttributesToolbarItemIdentifier", "Attributes Toolbar Identifier", ItemKind::Image, "Attributes", "attributes_show", Target::Document, "setShowAttributesToSelectedItems:", 0},
    {"RowHeaderToolbarItemIdentifier", "Row Header Toolbar Identifier", ItemKind::Image, "Row Header", "show_row_header", Target::Document, "toggleItemNumberShown:", 0},
    {"ColumnHeaderToolbarItemIdentifier", "Column Header Toolbar Identifier", ItemKind::Image, "Column Header", "show_column_header", Target::Document, "setColumnHeaderDisplayModeFromToolbar:", 0},
    {"InvisibleCharToolbarItemIdentifier", "Invisible Characters Toolbar Identifier", ItemKind::Image, "Invisible Characters", "invisible_char_show", Target::Document, "toggleControlCharacters:", 0},
    {"DocumentFilterDocToolbarItemIdentifier", "Document Filter Toolbar Identifier", ItemKind::View, "Filter", "", Target::Document, "", 0},
    {"AddParentDocToolbarItemIdentifier", "Add Parent Toolbar Identifier", ItemKind::Image, "Add Parent's Sibling", "AddParent", Target::Document, "addParent:", 0},
    {"AddSiblingAboveDocToolbarItemIdentifier", "Add Sibling Above Toolbar Identifier", ItemKind::Image, "Add Upper Sibling", "AddSiblingAbove", Target::Document, "addUpper:", 0},
    {"AddSiblingBelowDocToolbarItemIdentifier", "Add Sibling Below Toolbar Identifier", ItemKind::Image, "Add Lower Sibling", "AddSiblingBelow", Target::Document, "addLower:", 0},
    {"AddChildDocToolbarItemIdentifier", "Add Child Toolbar Identifier", ItemKind::Image, "Add Child", "AddChild", Target::Document, "addChild:", 0},
    {"AddAttributeDocToolbarItemIdentifier", "Add Attribute Toolbar Identifier", ItemKind::Image, "Add Attribute", "AddAttribute", Target::Document, "addAttribute:", 0},
    {"AddColumnOfTypeToolbarItemIdentifier", "Add Column Of Type Toolbar Identifier", ItemKind::View, "Add Column", "", Target::Document, "", 0},
    {"SelectDocToolbarItemIdentifier", "Select Toolbar Identifier", ItemKind::Image, "Select", "mark", Target::Document, "toggleSelectedFieldAtCursor:", 0},
    {"UnselectAllDocToolbarItemIdentifier", "Unselect All Toolbar Identifier", ItemKind::Image, "Deselect All", "unmarkAll", Target::Document, "unselectAll:", 0},
    {"MoveDownDocToolbarItemIdentifier", "Move Down Toolbar Identifier", ItemKind::Image, "Move Down", "moveDown", Target::Document, "moveItemToBelow:", 0},
    {"MoveLeftDocToolbarItemIdentifier", "Move Left Toolbar Identifier", ItemKind::Image, "Move Left", "moveLeft", Target::Document, "moveItemToLeft:", 0},
    {"MoveRightDocToolbarItemIdentifier", "Move Right Toolbar Identifier", ItemKind::Image, "Move Right", "moveRight", Target::Document, "moveItemToRight:", 0},
    {"MoveUpDocToolbarItemIdentifier", "Move Up Toolbar Identifier", ItemKind::Image, "Move Up", "moveUp", Target::Document, "moveItemToAbove:", 0},
    {"IndentDocToolbarItemIdentifier", "Indent Toolbar Identifier", ItemKind::Image, "Indent", "indent", Target::Document, "indentItems:", 0},
    {"OutdentToolbarItemIdentifier", "Outdent Toolbar Identifier", ItemKind::Image, "Outdent", "outdent", Target::Document, "outdentItems:", 0},
    {"DemoteDocToolbarItemIdentifier", "Demote Toolbar Identifier", ItemKind::Image, "Demote", "demote", Target::Document, "demote:", 0},
    {"PromoteDocToolbarItemIdentifier", "Promote Toolbar Identifier", ItemKind::Image, "Promote", "promote", Target::Document, "promote:", 0},
    {"CombineDocToolbarItemIdentifier", "Combine Toolbar Identifier", ItemKind::Image, "Join", "combine", Target::Document, "combine:", 0},
    {"GroupDocToolbarItemIdentifier", "Group Toolbar Identifier", ItemKind::Image, "Group", "group", Target::Document, "groupSelectedItems:", 0},
    {"SwapFieldsDocToolbarItemIdentifier", "Swap Fields Toolbar Identifier", ItemKind::Image, "Swap Fields", "swapFields", Target::Document, "swapFieldsFromToolbar:", 0},
    {"DivideIntoChildDocToolbarItemIdentifier", "Divide Into Child Toolbar Identifier", ItemKind::Image, "Split Text To Child", "divideIntoChild", Target::Document, "divideIntoChild:", 0},
    {"DivideIntoParentDocToolbarItemIdentifier", "Divide Into Parent Toolbar Identifier", ItemKind::Image, "Split Text To Parent's Sibling", "divideIntoParent", Target::Document, "divideIntoParent:", 0},
    {"DivideIntoAboveDocToolbarItemIdentifier", "Divide Into Above Toolbar Identifier", ItemKind::Image, "Split Text To Upper Sibling", "divideIntoAbove", Target::Document, "divideIntoUpper:", 0},
    {"DivideIntoBelowDocToolbarItemIdentifier", "Divide Into Below Toolbar Identifier", ItemKind::Image, "Split Text To Lower Sibling", "divideIntoBelow", Target::Document, "divideIntoLower:", 0},
    {"CloneUncloneDocToolbarItemIdentifier", "Clone Unclone Toolbar Identifier", ItemKind::Image, "Clone/Unclone", "clone", Target::Document, "makeCloneSelectedItems:", 0},
    {"CloneDocToolbarItemIdentifier", "Clone Toolbar Identifier", ItemKind::Image, "Clone", "clone", Target::Document, "cloneSelectedItems:", 0},
    {"UncloneDocToolbarItemIdentifier", "Unclone Toolbar Identifier", ItemKind::Image, "Unclone", "unclone", Target::Document, "uncloneSelectedItems:", 0},
    {"SortChildrenDocToolbarItemIdentifier", "Sort Children Toolbar Identifier", ItemKind::View, "Sort", "", Target::Document, "", 0},
    {"OutlineLibraryDocToolbarItemIdentifier", "Outline Library Toolbar Identifier", ItemKind::View, "Outline", "", Target::Document, "", 0},
    {"DeleteDocToolbarItemIdentifier", "Delete Toolbar Identifier", ItemKind::Image, "Delete", "trash", Target::Document, "delete:", 0},
    {"BackgroundColorDocToolbarItemIdentifier", "Background Color Toolbar Identifier", ItemKind::View, "Background Color", "", Target::Document, "", 0},
    {"LabelingDocToolbarItemIdentifier", "Labeling Toolbar Identifier", ItemKind::View, "Labeling", "", Target::Document, "", 0},
    {"AddCheckboxDocToolbarItemIdentifier", "Add Checkbox Toolbar Identifier", ItemKind::Image, "Checkbox", "add_checkbox", Target::Document, "hasCheckboxSelectedItems:", 0},
    {"BoxDocToolbarItemIdentifier", "Box Toolbar Identifier", ItemKind::View, "Border", "", Target::Document, "", 0},
    {"OutlineStyleDocToolbarItemIdentifier", "Outline Style Toolbar Identifier", ItemKind::View, "Named Style", "", Target::Document, "", 0},
    {"RulerDocToolbarItemIdentifier", "Ruler Toolbar Identifier", ItemKind::Image, "Ruler", "text_ruler_show", Target::None, "toggleRulerView:", 0},
    {"PutBookmarkDocToolbarItemIdentifier", "Put Bookmark Toolbar Identifier", ItemKind::Image, "Bookmark", "putBookmark", Target::Document, "bookmarkSelectedItems:", 0},
    {"CheckedDocToolbarItemIdentifier", "Checked Toolbar Identifier", ItemKind::Image, "Check", "checked", Target::Document, "checkSelectedItems:", 0},
    {"StartNewPageDocToolbarItemIdentifier", "Start New Page Toolbar Identifier", ItemKind::Image, "Page Break", "start_new_page", Target::Document, "pageBreakSelectedItems:", 0},
    {"LockDocToolbarItemIdentifier", "Lock Toolbar Identifier", ItemKind::Image, "Lock", "lock", Target::Document, "lockSelectedItems:", 0},
    {"HideDocToolbarItemIdentifier", "Hide Toolbar Identifier", ItemKind::Image, "Invisible", "hide", Target::Document, "hideSelectedItems:", 0},
    {"ShowHiddensDocToolbarItemIdentifier", "Show Hiddens Toolbar Identifier", ItemKind::Image, "Show Invisible Items", "unhideAll", Target::Document, "toggleHiddenItemsAppearance:", 0},
    {"ItemFilterDocToolbarItemIdentifier", "Item Filter Toolbar Identifier", ItemKind::View, "Filter For Item", "", Target::Document, "", 0},
    {"LinkDocToolbarItemIdentifier", "Connection Toolbar Identifier", ItemKind::Image, "Connect", "link", Target::Document, "connectSelectedObjects:", 0},
    {"LinkForwardDocToolbarItemIdentifier", "Connection (Forward) Toolbar Identifier", ItemKind::Image, "Connect (Forward)", "linkTo", Target::Document, "connectSelectedObjects:", 1},
    {"LinkBackwardDocToolbarItemIdentifier", "Connection (Backward) Toolbar Identifier", ItemKind::Image, "Connect (Backward)", "referredFrom", Target::Document, "connectSelectedObjects:", 2},
    {"LinkTwoWayDocToolbarItemIdentifier", "Connection (Two-Way) Toolbar Identifier", ItemKind::Image, "Connect (Two-Way)", "linkEachOther", Target::Document, "connectSelectedObjects:", 3},
    {"LinkEditDocToolbarItemIdentifier", "Connection (Edit) Toolbar Identifier", ItemKind::Image, "Connect...", "connect", Target::Document, "enterLinkDescription:", 0},
    {"UnlinkAllDocToolbarItemIdentifier", "Disconnect All Toolbar Identifier", ItemKind::Image, "Disconnect All", "disconnect_all", Target::Document, "disconnectAllToSelectedObjects:", 0},
    {"GoPrevLinkDocToolbarItemIdentifier", "Go Previous Link Toolbar Identifier", ItemKind::Image, "Go To Previous", "go_previous", Target::Document, "goPreviousObjectAccessHistory:", 0},
    {"GoNextLinkDocToolbarItemIdentifier", "Go Next Link Toolbar Identifier", ItemKind::Image, "Go To Next", "go_next", Target::Document, "goNextObjectAccessHistory:", 0},
    {"FontDocToolbarItemIdentifier", "Font Toolbar Identifier", ItemKind::View, "Font", "", Target::Document, "", 0},
    {"TextColorDocToolbarItemIdentifier", "Text Color Toolbar Identifier", ItemKind::View, "Text Color", "", Target::Document, "", 0},
    {"LargeFontDocToolbarItemIdentifier", "Large Font Toolbar Identifier", ItemKind::Image, "Bigger", "text_larger", Target::FontManager, "modifyFont:", 3},
    {"SmallFontDocToolbarItemIdentifier", "Small Font Toolbar Identifier", ItemKind::Image, "Smaller", "text_smaller", Target::FontManager, "modifyFont:", 4},
    {"BoldFontDocToolbarItemIdentifier", "Bold Font Toolbar Identifier", ItemKind::Image, "Bold", "font_bold", Target::FontManager, "addFontTrait:", 2},
    {"ItalicFontDocToolbarItemIdentifier", "Italic Font Toolbar Identifier", ItemKind::Image, "Italic", "font_italic", Target::FontManager, "addFontTrait:", 1},
    {"UnderlineFontDocToolbarItemIdentifier", "underline Font Toolbar Identifier", ItemKind::Image, "Underline", "font_underline", Target::None, "underline:", 0},
    {"StrikethroughFontDocToolbarItemIdentifier", "Strikethrough Font Toolbar Identifier", ItemKind::Image, "Strikethrough", "font_strikethrough", Target::Document, "strikethrough:", 0},
    {"OutlineFontDocToolbarItemIdentifier", "Outline Font Toolbar Identifier", ItemKind::Image, "Outline", "font_outline", Target::None, "outline:", 0},
    {"ShadowFontDocToolbarItemIdentifier", "Shadow Font Toolbar Identifier", ItemKind::Image, "Shadow", "font_shadow", Target::Document, "shadow:", 0},
    {"CopyFontDocToolbarItemIdentifier", "Copy Font Toolbar Identifier", ItemKind::Image, "Copy Font", "font_copy_font", Target::None, "copyFont:", 0},
    {"PasteFontDocToolbarItemIdentifier", "Paste Font Toolbar Identifier", ItemKind::Image, "Paste Font", "font_paste_font", Target::None, "pasteFont:", 0},
    {"CopyRulerDocToolbarItemIdentifier", "Copy Ruler Toolbar Identifier", ItemKind::Image, "Copy Ruler", "font_copy_ruler", Target::None, "copyRuler:", 0},
    {"PasteRulerDocToolbarItemIdentifier", "Paste Ruler Toolbar Identifier", ItemKind::Image, "Paste Ruler", "font_paste_ruler", Target::None, "pasteRuler:", 0},
    {"SearchDocToolbarItemIdentifier", "Search String Toolbar Identifier", ItemKind::View, "Find String", "", Target::Document, "", 0},
    {"SearchForwardDocToolbarItemIdentifier", "Search Forward Toolbar Identifier", ItemKind::Image, "Find Forward", "FindForward", Target::Document, "findNextFromToolbar:", 0},
    {"SearchBackwardDocToolbarItemIdentifier", "Search Backward Toolbar Identifier", ItemKind::Image, "Find Backward", "FindBackward", Target::Document, "findPreviousFromToolbar:", 0},
    {"ReplaceDocToolbarItemIdentifier", "Replace String Toolbar Identifier", ItemKind::View, "Replace String", "", Target::Document, "", 0},
    {"ReplaceOnceDocToolbarItemIdentifier", "Replace Toolbar Identifier", ItemKind::Image, "Replace", "ReplaceOnce", Target::Document, "replaceFromToolbar:", 0},
    {"ReplaceFindDocToolbarItemIdentifier", "Replace Find Toolbar Identifier", ItemKind::Image, "Replace and Find Next", "ReplaceAndFind", Target::Document, "replaceAndFindFromToolbar:", 0},
    {"ReplaceAllDocToolbarItemIdentifier", "Replace All Toolbar Identifier", ItemKind::Image, "Replace All", "ReplaceAll", Target::Document, "replaceAllFromToolbar:", 0},
    {"DateStampDocToolbarItemIdentifier", "Date Stamp Toolbar Identifier", ItemKind::Image, "Insert Date", "dateStamp", Target::Document, "insertCurrentDate:", 0},
    {"TimeStampDocToolbarItemIdentifier", "Time Stamp Toolbar Identifier", ItemKind::Image, "Insert Time", "timeStamp", Target::Document, "insertCurrentTime:", 0},
    {"DateTimeStampDocToolbarItemIdentifier", "Date & Time Stamp Toolbar Identifier", ItemKind::View, "Insert Date & Time", "", Target::Document, "", 0},
    {"JotDocToolbarItemIdentifier", "Jot Toolbar Identifier", ItemKind::Image, "Jot", "jot", Target::Document, "insertJot:", 0},
    {"WindowOpacityToolbarItemIdentifier", "Window Opacity Toolbar Identifier", ItemKind::View, "Window Opacity", "", Target::Document, "", 0},
    {"ZoomEditorToolbarItemIdentifier", "Zoom Editor Toolbar Identifier", ItemKind::View, "Zoom Editor", "", Target::Document, "", 0},
    {"ZoomCommentToolbarItemIdentifier", "Zoom Comment Toolbar Identifier", ItemKind::View, "Zoom Comment", "", Target::Document, "", 0},
    {"SaveDocToolbarItemIdentifier", "Save Document Item Identifier", ItemKind::Image, "Save Document", "SaveDocumentItemImage", Target::Document, "saveDocument:", 0},
    {"NSToolbarPrintItemIdentifier", "NSToolbarPrintItem", ItemKind::Platform, "", "", Target::None, "", 0},
    {"NSToolbarShowColorsItemIdentifier", "NSToolbarShowColorsItem", ItemKind::Platform, "", "", Target::None, "", 0},
    {"NSToolbarShowFontsItemIdentifier", "NSToolbarShowFontsItem", ItemKind::Platform, "", "", Target::None, "", 0},
    {"NSToolbarCustomizeToolbarItemIdentifier", "NSToolbarCustomizeToolbarItem", ItemKind::Platform, "", "", Target::None, "", 0},
    {"NSToolbarFlexibleSpaceItemIdentifier", "NSToolbarFlexibleSpaceItem", ItemKind::Platform, "", "", Target::None, "", 0},
    {"NSToolbarSpaceItemIdentifier", "NSToolbarSpaceItem", ItemKind::Platform, "", "", Target::None, "", 0},
    {"NSToolbarSeparatorItemIdentifier", "NSToolbarSeparatorItem", ItemKind::Platform, "", "", Target::None, "", 0},
    };
    // The rows are built on the first call and stay until the program ends, and each call returns
    // the same vector. Being const, it does not grow or move its rows, so pointers to them stay
    // valid. toolbarItemSpec depends on this: returning a copy here instead would leave the
    // pointers in its map dangling.
    return specs;
}

// Finds the row for an identifier in the form that saved configurations hold, such as "Hoist
// Toolbar Identifier", which gives the row with the action hoist:. The match is exact and
// case-sensitive: "underline Font Toolbar Identifier" is found, but not with a capital U. An
// exported name such as "HoistDocToolbarItemIdentifier" is not found here and must first go
// through toolbarIdentifier. An unknown identifier gives null, so callers have to test the result.
// A row that is found belongs to the table and must not be deleted.
const ToolbarItemSpec* toolbarItemSpec(const QString& identifier)
{
    // Built once, on the first lookup, so later calls cost one hash lookup rather than a walk over
    // the table with a string conversion per row. The language guards the initialization of a
    // local static, so concurrent first calls still build a single map.
    static const std::unordered_map<QString, const ToolbarItemSpec*> byIdentifier = [] {
        std::unordered_map<QString, const ToolbarItemSpec*> map;
        // The loop variable is a reference, so &spec is the address of the row in the static
        // vector; a copy here would fill the map with pointers to a dead local. emplace keeps the
        // first row for a repeated identifier, so a later duplicate could not be reached by lookup
        // although the allowed list would still name it.
        for (const ToolbarItemSpec& spec : toolbarItemSpecs())
            map.emplace(QString::fromUtf8(spec.identifier), &spec);
        return map;
    }();
    // find leaves the map unchanged, where operator[] would insert a missing key and so does not
    // work on a const map.
    const auto found = byIdentifier.find(identifier);
    return found == byIdentifier.end() ? nullptr : found->second;
}

// Translates an exported name into its identifier. Neither can be derived from the other, so the
// table has to be asked: "LinkDocToolbarItemIdentifier" gives "Connection Toolbar Identifier", and
// "ReplaceDocToolbarItemIdentifier" gives "Replace String Toolbar Identifier", while "Replace
// Toolbar Identifier" belongs to "ReplaceOnceDocToolbarItemIdentifier". A null or unknown name
// gives an empty string rather than an error, so a misspelled name in a caller shows up only as an
// identifier that has no row.
QString toolbarIdentifier(const char* exportedName)
{
    // Asked by name for every item each time the toolbar is validated, after every event.
    static const std::unordered_map<std::string_view, QString> byExportedName = [] {
        // The keys are views, which copy no characters and need the exported names to outlive the
        // map; they do, being string literals in the table. The values are converted to QString
        // once here, so a lookup hands out an implicitly shared copy without another UTF-8
        // conversion. Names are compared by their characters, not by address, so a caller may pass
        // a string of its own with the same spelling.
        std::unordered_map<std::string_view, QString> map;
        // A string_view cannot be made from a null pointer, so a row without an exported name
        // would be left out of this map. toolbarItemSpec would still find it by its identifier.
        for (const ToolbarItemSpec& spec : toolbarItemSpecs())
            if (spec.exportedName)
                map.emplace(spec.exportedName, QString::fromUtf8(spec.identifier));
        return map;
    }();
    // Has to come before find, which makes a string_view of the argument and would read through a
    // null pointer to measure it. The map above is built even when the first call passes null.
    if (!exportedName)
        return {};
    const auto found = byExportedName.find(exportedName);
    // The string is returned by value, so the caller can keep or change it without touching the
    // map.
    return found == byExportedName.end() ? QString() : found->second;
}

// Lists the identifiers of the whole table, the platform's own items included, in row order: it
// starts with "Toggle Expansion State Toolbar Identifier" and ends with "NSToolbarSeparatorItem".
// Reordering the rows therefore reorders this list. Unlike the two lookups it keeps no cache, so
// each call converts the strings again and gives the caller a list of its own.
QStringList toolbarAllowedItemIdentifiers()
{
    QStringList identifiers;
    for (const ToolbarItemSpec& spec : toolbarItemSpecs())
        identifiers.append(QString::fromUtf8(spec.identifier));
    return identifiers;
}

// Builds the default arrangement in the order of the names below. It holds fourteen entries but
// only twelve different ones, since the separator occurs three times, between the groups for
// adding, moving, formatting and searching. Treating the result as a set would lose two
// separators, and sorting it would break up the groups. The table's row order plays no part here,
// so rows can be moved there without changing the default toolbar.
QStringList toolbarDefaultItemIdentifiers()
{
    QStringList identifiers;
    // These are exported names, not identifiers: "AddChildDocToolbarItemIdentifier" is turned into
    // "Add Child Toolbar Identifier", and "NSToolbarSeparatorItemIdentifier" into
    // "NSToolbarSeparatorItem". Each name must match a table row, because toolbarIdentifier
    // answers an unknown one with an empty string, and the loop appends that all the same, leaving
    // a blank entry in the list.
    for (const char* name : {"AddSiblingBelowDocToolbarItemIdentifier", "AddChildDocToolbarItemIdentifier",
             "AddColumnOfTypeToolbarItemIdentifier", "NSToolbarSeparatorItemIdentifier",
             "MoveLeftDocToolbarItemIdentifier", "MoveRightDocToolbarItemIdentifier",
             "NSToolbarSeparatorItemIdentifier", "FontDocToolbarItemIdentifier", "TextColorDocToolbarItemIdentifier",
             "BackgroundColorDocToolbarItemIdentifier", "BoxDocToolbarItemIdentifier",
             "NSToolbarSeparatorItemIdentifier", "SearchDocToolbarItemIdentifier",
             "SearchForwardDocToolbarItemIdentifier"})
        identifiers.append(toolbarIdentifier(name));
    return identifiers;
}

} // namespace ziv
