// What the style, column and flag commands of the editing controller need of the window around
// them and of the application's shared panels: the rule editor, the stylesheet panel and the
// palettes, the window's opacity, the column header of the editor panes, the column menus and
// the pasteboard. Every service has a harmless default, so a preview or a test implements only
// what it has.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QPointF>
#include <QString>

#include <vector>

namespace ziv {

class Pasteboard;

// One menu item as data: the window turns a list of them into menu items (title, the action
// selector sent up the responder chain, tag, and the check state 0 / 1 / -1).
struct MenuEntry {
    QString title;
    QString action;
    int tag = 0;
    int state = 0;
    bool operator==(const MenuEntry&) const = default;
};

class StylingServices {
public:
    virtual ~StylingServices() = default;

    // The rule editor, modal: the edited rule, or null when the user cancels.
    virtual Ref<Dictionary> configureRule(const Ref<Dictionary>& rule)
    {
        (void)rule;
        return nullptr;
    }

    // The shared stylesheet panel and palettes.
    virtual bool isStyleSheetPanelVisible() const { return false; }
    virtual void showItemStylesheet() { }
    virtual void showDocumentStylesheet() { }
    virtual void updateStyleSheetPanelEditor() { }
    virtual bool isInformationPaletteVisible() const { return false; }
    virtual void activateColorWellForBackgroundColor() { }
    virtual void openDocumentPropertiesPanel() { }
    virtual void updateBookmarkList() { }

    // The application's colours: the colour menus' palette and the default row colours.
    virtual Ref<Array> backgroundColorsArray() const { return Array::create(); }
    virtual Ref<Array> defaultAlternatingRowColors() const { return Array::create(); }

    // The document window.
    virtual bool isWindowOpaque() const { return true; }
    virtual void setWindowOpaque(bool opaque) { (void)opaque; }
    virtual void setNeedsRecalculateShadow(bool value) { (void)value; }
    virtual void setWindowAlphaValue(double alpha) { (void)alpha; }
    virtual bool windowFrameInitFlag() const { return true; }
    virtual void setDocumentViewNeedsDisplay() { }

    // The column header of every editor pane.
    virtual void showColumnHeader(bool shown) { (void)shown; }
    virtual void updateColumnHeaderSize() { }
    virtual void endEditColumnTitle() { }
    virtual void updateColumnHeaderVisibility() { }
    virtual void editColumnTitleAt(double x, bool selectAll)
    {
        (void)x;
        (void)selectAll;
    }
    // Copies of the shown column dictionaries with the widths and locations of a drag-resize.
    virtual Ref<Array> serializedColumnsArrayForResizing() const { return nullptr; }

    // The user-column items of both column menus (the items after the fixed ones), replaced whole.
    virtual void setUserColumnMenuItems(const std::vector<MenuEntry>& entries) { (void)entries; }
    // Pops up the named contextual menu ("text column", "non-text column", "window") at the point.
    virtual void popUpContextMenu(const QString& menu, const QPointF& location)
    {
        (void)menu;
        (void)location;
    }

    // The general pasteboard; null when there is none.
    virtual Pasteboard* generalPasteboard() const { return nullptr; }
};

} // namespace ziv
