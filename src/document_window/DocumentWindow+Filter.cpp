// The document window's filter pane: made in the top pane's "filter" tab once the document's
// attributes are read, and searched again whenever the top pane comes into view.
#include "document_window/DocumentWindow.h"
#include "document_window/WindowFind.h"

#include "filters/FilterPane.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace ziv {

void DocumentWindow::makeFilterPane()
{
    if (_filterPane)
        return;
    if (!_topPaneTabs) {
        auto* layout = new QVBoxLayout(_topPane);
        layout->setContentsMargins(0, 0, 0, 0);
        _topPaneTabs = new QTabWidget(_topPane);
        _topPaneTabs->setObjectName(QStringLiteral("TABV_top_pane"));
        _topPaneTabs->setDocumentMode(true);
        layout->addWidget(_topPaneTabs);
        connect(_topPaneTabs, &QTabWidget::currentChanged, this, [this] {
            if (_filterPane && isFilterPaneShown())
                _filterPane->findWithCurrentCondition();
        });
    }
    _filterPane = std::make_unique<FilterPane>(this);
    QWidget* panel = _filterPane->panelView();
    panel->setObjectName(QStringLiteral("filter"));
    _topPaneTabs->insertTab(0, panel, tr("Filter"));
}

bool DocumentWindow::isFilterPaneShown()
{
    return _filterPane && _topPaneTabs && _topPaneTabs->currentWidget() == _filterPane->panelView();
}

void DocumentWindow::setFindStringToToolbar(const QString& string)
{
    if (_find)
        _find->setFindStringToToolbar(string);
}

void DocumentWindow::registerFilterActions()
{
    // Showing the top pane searches again with its condition: the outline may have changed
    // while the pane was out of sight.
    setActionHandler(QStringLiteral("toggleTopPaneStatus:"), [this](QObject*) {
        toggleAttribute(QStringLiteral("window.show_top_pane"));
        if (_filterPane && boolAttribute(QStringLiteral("window.show_top_pane")) && isFilterPaneShown())
            _filterPane->findWithCurrentCondition();
    });
}

} // namespace ziv
