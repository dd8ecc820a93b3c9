/*
 * Shows panes as tabs and hands the identifier of a newly selected one to the refresher. Clicks on
 * the bar and calls from outside meet in selectPaneAtIndex, which records the index in the
 * document's attributes before it changes the tab. The tab widget's change signal then leads to
 * tabViewDidSelectTabViewItem, which calls the refresher. Until both a document and a refresher
 * are set, selecting a tab refreshes nothing. The view observes its document's close notification
 * from initWithDocument until doTermination.
 */
#include "panes/DocumentSidebarView.h"

#include "document_window/DocumentWindow.h"
#include "platform/services/NotificationCenter.h"
#include "platform/values/Dictionary.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/NotificationBus.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ziv {

DocumentSidebarView::DocumentSidebarView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TABV_panes = new QTabWidget(this);
    TABV_panes->setObjectName(QStringLiteral("TABV_panes"));
    TABV_panes->setDocumentMode(true);
    TABV_panes->tabBar()->setExpanding(true);
    TABV_panes->setUsesScrollButtons(false);
    TABV_panes->setElideMode(Qt::ElideRight);
    setMinimumWidth(160);
    layout->addWidget(TABV_panes);
    QObject::connect(TABV_panes, &QTabWidget::currentChanged, this,
        [this](int index) { tabViewDidSelectTabViewItem(index); });
    // A tab chosen on the bar is the user's choice as much as one chosen from the menu.
    QObject::connect(TABV_panes->tabBar(), &QTabBar::tabBarClicked, this,
        [this](int index) { selectPaneAtIndex(index, _isTop); });
}

DocumentSidebarView::~DocumentSidebarView()
{
    doTermination();
}

void DocumentSidebarView::initWithDocument(DocumentWindow* document)
{
    // The first document given stays; a null one does not set the flag, so a later call can still
    // supply it.
    if (_initDone)
        return;
    if (!document) {
        ADVANCED_LOG("*** [%p] no pointer to document", this);
        return;
    }
    _initDone = true;
    theDocument = document;
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { doTermination(); }, ZiVWindowCloseNotification,
        document->notificationObject());
}

void DocumentSidebarView::addPane(QWidget* panel, const QString& identifier, const QString& title)
{
    // The name is set before the tab is added, because adding the first tab already makes it
    // current and reports a selection that reads the name.
    panel->setObjectName(identifier);
    TABV_panes->addTab(panel, title);
}

int DocumentSidebarView::indexOfSelectedPane() const
{
    return TABV_panes->currentIndex();
}

QString DocumentSidebarView::identifierOfSelectedPane() const
{
    QWidget* current = TABV_panes->currentWidget();
    return current ? current->objectName() : QString();
}

void DocumentSidebarView::selectPaneAtIndex(int index, bool isTop)
{
    // Qt reports a click beside the tabs as -1, which ends here.
    if (index < 0 || index >= TABV_panes->count())
        return;
    _isTop = isTop;
    // The index is stored first: the pane refreshed by the selection asks whether it shows.
    if (theDocument)
        theDocument->attributes()->setObject(
            Value(index), isTop ? QStringLiteral("window.selected_top_pane") : QStringLiteral("window.selected_side_pane"));
    // Choosing the tab that is already current emits no change signal, so the refresh is called
    // directly.
    if (TABV_panes->currentIndex() == index)
        tabViewDidSelectTabViewItem(index);
    else
        TABV_panes->setCurrentIndex(index);
}

void DocumentSidebarView::tabViewDidSelectTabViewItem(int index)
{
    QWidget* panel = TABV_panes->widget(index);
    if (!panel || !theDocument || !_refresher)
        return;
    _refresher(panel->objectName());
}

void DocumentSidebarView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Grey 160 of 255 (0.627451 * 255), laid over just the part that needs repainting.
    painter.fillRect(event->rect(), QColor::fromRgbF(0.627451f, 0.627451f, 0.627451f, 1.0f));
}

void DocumentSidebarView::doTermination()
{
    // Runs on the close notification and again from the destructor.
    NotificationCenter::defaultCenter().removeObserver(this);
}

} // namespace ziv
