// The vocabulary of the document window's toolbar: the identifier of every item kind as the saved
// configuration stores it, what each item shows and sends, the order in which the customisation
// palette offers them and the set a new window shows.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ziv {

// One identifier for every document window's toolbar, so that all share one saved configuration.
inline const QString YxDocToolbarIdentifier = QStringLiteral("YX Document Toolbar Identifier");

struct ToolbarItemSpec {
    enum class Kind { Image, View, Platform };
    // Where the action goes: the window's document, along the responder chain (the field editor
    // first), or the font manager's commands, which the document carries out.
    enum class Target { Document, None, FontManager };

    const char* exportedName;
    const char* identifier;
    Kind kind;
    const char* labelKey; // of "ToolbarStrings"
    const char* imageName;
    Target target;
    const char* action;
    int tag; // the tag the item carries once it stands in the toolbar
};

// The 102 entries of the allowed set in the order the customisation palette offers them; the
// last seven are the platform's own (print, colours, fonts, customise, flexible space, space,
// separator).
const std::vector<ToolbarItemSpec>& toolbarItemSpecs();
// Null for an identifier outside the allowed set.
const ToolbarItemSpec* toolbarItemSpec(const QString& identifier);
// The identifier of an exported name ("AddChildDocToolbarItemIdentifier"); empty when unknown.
QString toolbarIdentifier(const char* exportedName);

QStringList toolbarAllowedItemIdentifiers();
QStringList toolbarDefaultItemIdentifiers();

// The platform's identifiers, as the saved configuration names them.
inline const QString ToolbarPrintItemIdentifier = QStringLiteral("NSToolbarPrintItem");
inline const QString ToolbarShowColorsItemIdentifier = QStringLiteral("NSToolbarShowColorsItem");
inline const QString ToolbarShowFontsItemIdentifier = QStringLiteral("NSToolbarShowFontsItem");
inline const QString ToolbarCustomizeToolbarItemIdentifier = QStringLiteral("NSToolbarCustomizeToolbarItem");
inline const QString ToolbarFlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
inline const QString ToolbarSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
inline const QString ToolbarSeparatorItemIdentifier = QStringLiteral("NSToolbarSeparatorItem");

} // namespace ziv
