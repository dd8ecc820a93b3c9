/*
 * Builds a bar of tool buttons and pop-up menus for a document window and keeps their state up to
 * date. Subclasses fill the strip through addButton, addPopUp, addSpace and addStretch, whose call
 * order is the order in the bar. Notifications registered with observe lead to
 * validatePanelButtonsForSelectedItems, which covers the controls with a mask and requests a
 * delayed pass; doValidatePanelButtonsForSelectedItems calls refresh() and uncovers them. Nothing
 * is refreshed after willRelease or while the bar is not shown.
 */
#include "panes/BarPalette.h"

#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/ToolbarImages.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "toolbox/NotificationBus.h"

#include <QEvent>

#include <algorithm>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace ziv {

namespace {
// Other sizes follow from this one: icons are 4 smaller (20), and the bar is 7 taller (31), which
// takes in the layout's margins of 2 above and 3 below.
const int kButtonSide = 24;
} // namespace

ToolbarBackgroundView::ToolbarBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void ToolbarBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    // The shading runs across the bar's thickness: left to right when vertical, top to bottom
    // otherwise.
    QLinearGradient gradient = _isVertical ? QLinearGradient(bounds.topLeft(), bounds.topRight())
                                           : QLinearGradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0, QColor(219, 219, 219));
    gradient.setColorAt(1, QColor(188, 188, 188));
    painter.fillRect(bounds, gradient);
    painter.setPen(QColor(105, 105, 105));
    if (_isVertical)
        painter.drawLine(0, 0, 0, height());
    else
        painter.drawLine(0, height() - 1, width(), height() - 1);
}

// Lets nothing through while it is shown, and draws almost nothing.
class BarMaskView : public QWidget {
public:
    explicit BarMaskView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    // An alpha of 1 out of 255 leaves the controls visible beneath.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 1)); }
};

BarPalette::BarPalette(DocumentWindow* document, const QString& name, const QString& showKey)
    : _document(document)
    , _showKey(showKey)
{
    auto* background = new ToolbarBackgroundView;
    background->setObjectName(name);
    VIEW_panel = background;
    // The controls sit in a strip of their own, not in a layout of the panel, so that the strip
    // can be wider than the panel.
    _strip = new QWidget(VIEW_panel);
    _strip->setObjectName(QStringLiteral("controls"));
    _layout = new QHBoxLayout(_strip);
    _layout->setContentsMargins(6, 2, 6, 3);
    _layout->setSpacing(1);
    // A narrow window clips the bar at its right instead of growing to hold it or squeezing it.
    VIEW_panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    VIEW_panel->setFixedHeight(kButtonSide + 7);
    // The mask is a sibling of the strip and lies over it. Clicks therefore reach the mask and
    // then the panel, but not the buttons.
    VIEW_mask = new BarMaskView(VIEW_panel);
    VIEW_mask->setObjectName(QStringLiteral("VIEW_mask"));
    VIEW_mask->hide();
    VIEW_panel->installEventFilter(this);
    // The view goes with the window's layout; the bar goes with its view.
    setParent(VIEW_panel);
}

BarPalette::~BarPalette()
{
    willRelease();
}

void BarPalette::willRelease()
{
    // May be called ahead of the destructor, which calls it again; the flag makes the second call
    // do nothing.
    if (_released)
        return;
    _released = true;
    _refresh.cancel();
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool BarPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == VIEW_panel && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        VIEW_mask->setGeometry(VIEW_panel->rect());
        // The panel has no layout, so its children are placed by hand. If the strip wants 420 in a
        // panel of 300, it stays 420 and the right 120 are cut off; in a panel of 600 it gets 600,
        // and the stretches fill the rest.
        _strip->setGeometry(0, 0, std::max(VIEW_panel->width(), _strip->sizeHint().width()), VIEW_panel->height());
    }
    return QObject::eventFilter(watched, event);
}

Value BarPalette::documentObject() const
{
    return _document ? _document->outlinerDocument().notificationObject() : Value();
}

void BarPalette::observe(std::initializer_list<QString> names)
{
    // The names share one callback, so it makes no difference to the refresh which of them was
    // posted.
    for (const QString& name : names)
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { validatePanelButtonsForSelectedItems(); }, name, documentObject());
}

bool BarPalette::isPaletteShown() const
{
    // The order matters: the attributes are read after the document is known to exist and to be
    // alive.
    return _document && _document->isDocumentAlive() && _document->attributes()->boolForKey(_showKey);
}

bool BarPalette::isDocumentLocked() const
{
    return _document && _document->isDocumentLocked();
}

void BarPalette::validatePanelButtonsForSelectedItems()
{
    // A pass still waiting is dropped and requested anew, so a burst of notifications keeps
    // putting the refresh off instead of running it each time.
    _refresh.cancel();
    if (_released || !isPaletteShown())
        return;
    maskAndRequest(_refresh);
}

void BarPalette::maskAndRequest(DebouncedPass& pass)
{
    // Reads _document without a check, so callers must have seen isPaletteShown() return true
    // first.
    VIEW_mask->setGeometry(VIEW_panel->rect());
    VIEW_mask->raise();
    VIEW_mask->show();
    const Value delay = _document->preference(QStringLiteral("global.GuiDelayTime"));
    // 0.4 stands in for a preference that is not set; a stored 0 is used as it is.
    pass.request(delay.isNull() ? 0.4 : delay.toDouble());
}

void BarPalette::doValidatePanelButtonsForSelectedItems()
{
    // A direct call takes the place of the waiting pass, which would otherwise repeat the work.
    _refresh.cancel();
    if (_released || !isPaletteShown())
        return;
    ++_refreshes;
    refresh();
    // Uncovered after refresh(), so that no button can be clicked while it still shows its old
    // state.
    VIEW_mask->hide();
}

bool BarPalette::isRefreshPending() const
{
    return _refresh.isPending();
}

QToolButton* BarPalette::control(const QString& name) const
{
    return _strip->findChild<QToolButton*>(name);
}

QToolButton* BarPalette::addButton(
    const QString& name, const QString& image, const QString& toolTip, const QString& action, int tag)
{
    auto* button = new QToolButton(_strip);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setIconSize(QSize(kButtonSide - 4, kButtonSide - 4));
    // The QAction carries action name, tag and target, so the button is validated like a menu
    // entry. A button without an action name gets no QAction, and validateButton returns false for
    // it.
    if (!action.isEmpty()) {
        auto* item = new QAction(button);
        setMenuItemAction(item, action);
        setMenuItemTag(item, tag);
        if (_document)
            setMenuItemTarget(item, _document.data());
        button->setDefaultAction(item);
    }
    // Comes after setDefaultAction, which copies the action's icon and tool tip to the button and
    // would overwrite a face set earlier.
    setFace(button, image, toolTip);
    _layout->addWidget(button);
    return button;
}

QToolButton* BarPalette::addPopUp(const QString& name, const QString& title, int width)
{
    auto* button = new QToolButton(_strip);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(title);
    button->setToolTip(title);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFixedHeight(kButtonSide);
    // A width of 0 or less leaves the button at its natural width.
    if (width > 0)
        button->setFixedWidth(width);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    // Entries are validated each time the menu opens, independently of the delayed refresh.
    // Separators and entries without an action name are skipped.
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* entry : menu->actions())
            if (!entry->isSeparator() && !menuItemAction(entry).isEmpty())
                ActionDispatcher::sharedDispatcher().validateItem(entry);
    });
    _layout->addWidget(button);
    return button;
}

QAction* BarPalette::addPopUpEntry(QToolButton* popUp, const QString& title, const QString& action, int tag)
{
    // The button must have a menu, as those from addPopUp do. The menu owns the new entry.
    QAction* entry = popUp->menu()->addAction(title);
    setMenuItemAction(entry, action);
    setMenuItemTag(entry, tag);
    if (_document)
        setMenuItemTarget(entry, _document.data());
    return entry;
}

void BarPalette::addSpace(int width)
{
    _layout->addSpacing(width);
}

void BarPalette::addStretch()
{
    _layout->addStretch(1);
}

bool BarPalette::validateButton(QToolButton* button) const
{
    QAction* item = button ? button->defaultAction() : nullptr;
    if (!item)
        return false;
    return ActionDispatcher::sharedDispatcher().validateItem(item);
}

QString BarPalette::buttonTitle(QToolButton* button) const
{
    QAction* item = button ? button->defaultAction() : nullptr;
    return item ? menuItemTitle(item) : QString();
}

void BarPalette::setFace(QToolButton* button, const QString& image, const QString& toolTip) const
{
    const QIcon icon = toolbarIconNamed(image, kButtonSide - 4, toolTip);
    // A tool button takes its face from its default action again whenever that action changes, so
    // an icon set on the button alone would be lost.
    if (QAction* item = button->defaultAction()) {
        item->setIcon(icon);
        item->setToolTip(toolTip);
    } else {
        button->setIcon(icon);
    }
    button->setToolTip(toolTip);
}

} // namespace ziv
