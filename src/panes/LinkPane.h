// The bookmark pane, first tab ("link") of the window's side pane: the document's bookmarked
// items in a one-column table. A click moves the cursor to the item and, by a preference and the
// Option key, hoists it or returns from it; items dragged from the outline onto the table become
// bookmarks. It follows the document only while it is the visible tab of a shown side pane.
#pragma once

#include "document_window/DebouncedPass.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class QLabel;
class QMimeData;
class QWidget;

namespace ziv {

class ControllerDocument;
class ControllerItem;
class DocumentWindow;
class QUR_draggableTableView;
class BookmarkTableModel;

class LinkPane {
public:
    explicit LinkPane(DocumentWindow* document);
    ~LinkPane();
    LinkPane(const LinkPane&) = delete;
    LinkPane& operator=(const LinkPane&) = delete;

    void doInitialization();
    QWidget* panelView() const { return VIEW_panel.data(); }
    // Takes drops of dragged items, asking the pane before each.
    void setupDraggableTableView();
    // The "link" tab was selected: initialise when not yet done, refresh at once.
    void updatePanel();
    // Deferred refreshes, after "global.GuiDelayTime" seconds and only while the pane shows.
    void updateBookmarkList();
    void updateForCursorChange();
    void doUpdateBookmarkList();
    void doUpdateForCursorChange();
    bool isPaneShown() const;
    bool isDroppingAllowedForBookmark() const;
    void doTermination();

    int numberOfRows() const;
    // The row's cell: {list image, title}; invalid outside the bookmarks.
    QVariant objectValue(const QString& column, int row) const;
    QString headerTitle() const { return _header; }
    // The table's action: a click on a row, with the modifier keys held.
    void clickTable(int row, Qt::KeyboardModifiers modifiers);
    void clickHeader(int column);

    QUR_draggableTableView* table() const { return TBLV_bookmark; }
    bool isRefreshPending() const { return _listPass.isPending() || _cursorPass.isPending(); }

private:
    ControllerDocument* controller() const;
    double guiDelay() const;
    void showMask();

    QPointer<QWidget> VIEW_panel;
    QLabel* VIEW_mask = nullptr;
    QUR_draggableTableView* TBLV_bookmark = nullptr;
    BookmarkTableModel* _model = nullptr; // a child of the table
    DocumentWindow* _theDocument; // not owned
    bool _initDone = false;
    QString _header;
    DebouncedPass _listPass;
    DebouncedPass _cursorPass;
};

} // namespace ziv
