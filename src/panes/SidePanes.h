// The side pane and the map of one document window: the sidebar's tabs with the bookmark pane
// (and the folder pane), and the map column beside the outline.
#pragma once

#include "document_window/DocumentWindow.h"

#include <QPointer>

#include <memory>

namespace ziv {

class DocumentSidebarView;
class FolderPane;
class JotViewController;
class LinkPane;
class MapPane;

class SidePanes : public WindowSidePanes {
public:
    explicit SidePanes(DocumentWindow& window);
    ~SidePanes() override;

    QWidget* sidebarView() const override;
    QWidget* mapView() const override;
    int indexOfSelectedPane() const override;
    void selectPaneAtIndex(int index) override;
    int numberOfPanes() const override;
    void updateBookmarkList() override;
    void updateMap() override;
    bool isBusy() const override;
    bool runJotPanel() override;

    DocumentSidebarView* sidebar() const;
    LinkPane* linkPane() const { return _linkPane.get(); }
    FolderPane* folderPane() const { return _folderPane.get(); }
    JotViewController* jotViewController() const { return _jot.get(); }
    MapPane* mapPane() const;
    // The side panes of a window; null when it has none.
    static SidePanes* of(DocumentWindow& window);

private:
    DocumentWindow& _window;
    QPointer<DocumentSidebarView> _sidebar;
    std::unique_ptr<LinkPane> _linkPane;
    std::unique_ptr<FolderPane> _folderPane;
    QPointer<MapPane> _map;
    std::unique_ptr<JotViewController> _jot;
};

} // namespace ziv
