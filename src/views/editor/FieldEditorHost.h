// What the field editor asks of the window it belongs to: the pane it is placed on while a field
// is edited (and how pane coordinates map onto that widget), the comment pane, and the window
// services around editing. The document window implements it; before the outline view exists a
// plain widget serves as the pane, and the tests use a fake.
#pragma once

#include <QRect>
#include <QRectF>
#include <QString>

class QScrollArea;
class QWidget;

namespace ziv {

class ControllerItem;
class YX_noteView;

// The document's menus of options for files a text receives: how a link looks, and whether a text
// file is read in.
enum class FileLinkMenu { Appearance, Text };

class FieldEditorHost {
public:
    virtual ~FieldEditorHost() = default;

    // The focused editor pane's widget, on which the editor sits over the edited cell; null when
    // the window has no pane.
    virtual QWidget* fieldEditorPane() const = 0;
    // A rectangle of the pane (its flipped, unzoomed layout coordinates) in the coordinates of the
    // pane widget. By default: a pane widget that is also a drawing view maps its visible
    // rectangle onto the whole widget (scrolled and zoomed), any other widget takes the rectangle
    // as it is. The editor follows the scroll bars of the scroll area the pane is the viewport of;
    // a pane that moves otherwise calls YX_textView::updatePlacement.
    virtual QRect paneRectToWidget(const QRectF& rect) const;
    // The pane's zoom ("editor.scaling_factor"), 1.0 for 100 %; by default the scale of a pane
    // widget that is a drawing view, 1.0 for any other.
    virtual double paneScale() const;

    // The comment pane: its scroll area and the note view it normally shows; null without one.
    virtual QScrollArea* notePaneScrollArea() const { return nullptr; }
    virtual YX_noteView* noteView() const { return nullptr; }
    virtual void setNotePaneHighlighted(bool highlighted) { (void)highlighted; }

    // Whether the document is writing itself or its backups now (the caret does not scroll then).
    virtual bool isSavingDocument() const { return false; }
    // Opens one of our own documents (a link to a ".ziv2" or ".qur1" file).
    virtual void openDocument(const QString& path) { (void)path; }
    // The mouse cursor for what lies under the pointer now.
    virtual void changeMouseCursor() { }
    // The editor's frame changed height while editing in a pane: the rows below must move.
    virtual void fieldEditorFrameDidChange() { }
    // Pops the document's menu up at the pointer and answers the option chosen, which the document
    // keeps as its setting; -1 when the menu closed without a choice.
    virtual int popUpFileLinkMenu(FileLinkMenu menu)
    {
        (void)menu;
        return -1;
    }
    // A "_column_tag" field was left with a new text: the item's named styles follow it.
    virtual void setTagString(const QString& text, ControllerItem* item)
    {
        (void)text;
        (void)item;
    }
};

} // namespace ziv
