// The link bar: the bookmarks of the document (showing the one nearest the item at the cursor),
// the clones of the item at the cursor and the other open documents, each a pop-up list. Three
// kinds of change refresh it, each in a deferred job of its own.
#pragma once

#include "panes/BarPalette.h"

class QLabel;

namespace ziv {

class LinkToolbar : public BarPalette {
public:
    explicit LinkToolbar(DocumentWindow* document);

    bool isLinkToolbarShown() const;
    void updateBarForItemChanged();
    void updateBarForPanelUpdate();
    void updateBarForWindowChanged();
    void doUpdateBarForItemChanged();
    void doUpdateBarForPanelUpdate();
    void doUpdateBarForWindowChanged();
    bool isUpdatePending() const;

    void popupFileList();
    void popupCloneItemsList();
    void popupBookmarkItemsList();

    QLabel* bookmarksMarker() const { return IMG_bookmarks_marker; }
    QLabel* filesMarker() const { return IMG_files_marker; }

protected:
    void refresh() override;

private:
    void schedule(DebouncedPass& job, bool needsLiveWindow = false);
    void finish(DebouncedPass& job);
    void showBookmark(class ControllerItem* item);

    QLabel* IMG_bookmarks_marker = nullptr;
    QLabel* IMG_files_marker = nullptr;
    DebouncedPass _itemChanged {[this] { doUpdateBarForItemChanged(); }};
    DebouncedPass _panelUpdate {[this] { doUpdateBarForPanelUpdate(); }};
    DebouncedPass _windowChanged {[this] { doUpdateBarForWindowChanged(); }};
};

} // namespace ziv
