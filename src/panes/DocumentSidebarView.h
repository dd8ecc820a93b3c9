// One of the window's two sidebars: a tab view whose tabs hold panes named by identifier. The
// selected tab is remembered in the document's attributes, so that it is saved with the document
// and chosen again when the window is made up; selecting a tab refreshes the pane it shows.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QTabWidget;

namespace ziv {

class DocumentWindow;

class DocumentSidebarView : public QWidget {
public:
    explicit DocumentSidebarView(QWidget* parent = nullptr);
    ~DocumentSidebarView() override;

    // Once only; a null document is logged and leaves the view without one.
    void initWithDocument(DocumentWindow* document);
    DocumentWindow* document() const { return theDocument; }

    // A pane's view in a new tab named by its identifier ("link", "folder", ...).
    void addPane(QWidget* panel, const QString& identifier, const QString& title);
    int indexOfSelectedPane() const;
    // A negative index is ignored. Stores the index under "window.selected_top_pane" or
    // "window.selected_side_pane" when the view has a document.
    void selectPaneAtIndex(int index, bool isTop);
    QString identifierOfSelectedPane() const;
    // Called with the identifier of each tab selected, to refresh that pane.
    void setPaneRefresher(std::function<void(const QString&)> refresher) { _refresher = std::move(refresher); }
    QTabWidget* tabView() const { return TABV_panes; }
    void doTermination();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tabViewDidSelectTabViewItem(int index);

    QTabWidget* TABV_panes = nullptr;
    DocumentWindow* theDocument = nullptr; // not owned
    bool _initDone = false;
    bool _isTop = false;
    std::function<void(const QString&)> _refresher;
};

} // namespace ziv
