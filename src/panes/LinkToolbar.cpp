/*
 * Notification handlers don't touch the bar themselves: they go through schedule(), which masks
 * the bar and requests one of three deferred passes, and the pass later reads the controller or
 * window and updates the buttons. Each doUpdate method can also be called directly, since it
 * cancels its own pending pass first and ends in finish(). The mask is shared by the passes, so it
 * goes away only when the last of them is done. Clicks on the buttons are handed to the window,
 * which shows the lists.
 */
#include "panes/LinkToolbar.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/ToolbarImages.h"
#include "model/CloneItem.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/services/StringTables.h"
#include "toolbox/NotificationBus.h"
#include "panes/PaneShared.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <cstdlib>

namespace ziv {

namespace {

// Replaces the placeholder in the looked-up text instead of using it as a printf format, so a
// translated text without "%d" is simply shown as it is.
QString counted(const char* key, qsizetype n)
{
    return guiString(key).replace(QStringLiteral("%d"), QString::number(n));
}

// Draws a small round dot; the ellipse is inset by half a pixel (0.5 to 5.5 in a 6-pixel image) so
// that its smoothed edge isn't cut off. The label belongs to its parent.
QLabel* marker(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(6, 6);
    QImage dot(6, 6, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 66));
    p.drawEllipse(QRectF(0.5, 0.5, 5, 5));
    // The painter has to let go of the image before it is converted to a pixmap.
    p.end();
    label->setPixmap(QPixmap::fromImage(dot));
    return label;
}

} // namespace

// Builds the controls from left to right, then subscribes to changes of this document only. The
// zero counts in the tool tips are starting values that the first item pass replaces.
LinkToolbar::LinkToolbar(DocumentWindow* document)
    : BarPalette(document, QStringLiteral("LinkToolbar"), QStringLiteral("window.show_linkbar"))
{
    QToolButton* bookmarks = addButton(QStringLiteral("BTN_bookmarks"), QStringLiteral("bookmarks_s"),
        counted("%d bookmarks.", 0), QString());
    bookmarks->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bookmarks->setMinimumWidth(160);
    bookmarks->setMaximumWidth(260);
    connect(bookmarks, &QToolButton::clicked, this, [this] { popupBookmarkItemsList(); });
    IMG_bookmarks_marker = marker(_strip, QStringLiteral("IMG_bookmarks_marker"));
    _layout->addWidget(IMG_bookmarks_marker);
    addSpace();
    QToolButton* clone = addButton(QStringLiteral("BTN_clone"), QStringLiteral("pub_clone"), counted("%d clones.", 0), QString());
    connect(clone, &QToolButton::clicked, this, [this] { popupCloneItemsList(); });
    addSpace();
    QToolButton* files = addButton(QStringLiteral("BTN_files"), QStringLiteral("files_s"), QString(), QString());
    files->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    files->setMinimumSize(120, files->height());
    files->setMaximumWidth(240);
    connect(files, &QToolButton::clicked, this, [this] { popupFileList(); });
    IMG_files_marker = marker(_strip, QStringLiteral("IMG_files_marker"));
    _layout->addWidget(IMG_files_marker);
    addStretch();

    const Value object = documentObject();
    // A changed bookmark list and a moved cursor share one pass, because the bookmark shown
    // depends on both.
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateBarForItemChanged(); }, ZiVBookmarkListChangeNotification, object);
    safelyAddObserverToNotificationCenter(
        this, [this](const Notification&) { updateBarForItemChanged(); }, ZiVItemAtCursorChangeNotification, object);
    safelyAddObserverToNotificationCenter(this, [this](const Notification&) { updateBarForPanelUpdate(); },
        ZiVValidatePanelButtonsForEditingItemsNotification, object);
    for (const QString& name : {ZiVWindowChangeNotification, ZiVWindowOpenNotification, ZiVDidSaveNotification})
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { updateBarForWindowChanged(); }, name, object);
}

// False without a window, so code that has seen true may use currentDocument() without a null
// check.
bool LinkToolbar::isLinkToolbarShown() const
{
    DocumentWindow* window = currentDocument();
    return window && window->attributes()->boolForKey(QStringLiteral("window.show_linkbar"));
}

// Drops the job's earlier request before anything else, so a hidden bar keeps no stale run
// waiting. The test for a live document comes after the shown test, which has already ruled out a
// null window.
void LinkToolbar::schedule(DebouncedPass& job, bool needsLiveWindow)
{
    job.cancel();
    if (!isLinkToolbarShown() || (needsLiveWindow && !currentDocument()->isDocumentAlive()))
        return;
    maskAndRequest(job);
}

// Called on every way out of a pass, early returns included; otherwise the mask could stay over
// the bar.
void LinkToolbar::finish(DebouncedPass& job)
{
    job.cancel();
    if (!isUpdatePending())
        VIEW_mask->hide();
}

// Also counts the pending full refresh, so that a finished single pass doesn't uncover the bar
// ahead of it.
bool LinkToolbar::isUpdatePending() const
{
    return _itemChanged.isPending() || _panelUpdate.isPending() || _windowChanged.isPending() || isRefreshPending();
}

void LinkToolbar::updateBarForItemChanged()
{
    schedule(_itemChanged);
}

void LinkToolbar::updateBarForPanelUpdate()
{
    schedule(_panelUpdate);
}

void LinkToolbar::updateBarForWindowChanged()
{
    schedule(_windowChanged, true);
}

// Runs the passes at once. The item pass comes before the panel pass: the first picks the nearest
// bookmark, the second may then show the cursor item in its place.
void LinkToolbar::refresh()
{
    doUpdateBarForItemChanged();
    doUpdateBarForPanelUpdate();
    doUpdateBarForWindowChanged();
}

void LinkToolbar::showBookmark(ControllerItem* item)
{
    QToolButton* button = control(QStringLiteral("BTN_bookmarks"));
    const Ref<AttributedString> title = item->listTitleOfSize(11.0f, nullptr);
    button->setText(title ? title->string() : QString());
    button->setIcon(QIcon(QPixmap::fromImage(item->listImageOfSize(11.0f, true, nullptr))));
}

// Updates the bookmark and clone buttons from the item at the cursor. With bookmarks but no cursor
// item, the bookmark button keeps its former text and icon.
void LinkToolbar::doUpdateBarForItemChanged()
{
    _itemChanged.cancel();
    if (!isLinkToolbarShown()) {
        finish(_itemChanged);
        return;
    }
    ControllerDocument& c = currentDocument()->documentController();
    ControllerItem* cursor = c.itemAtCursor();
    const std::vector<ControllerItem*>& bookmarks = c.bookmarkedItems();
    const qsizetype n = qsizetype(bookmarks.size());
    QToolButton* button = control(QStringLiteral("BTN_bookmarks"));
    button->setEnabled(n > 0);
    button->setToolTip(counted("%d bookmarks.", n));
    if (cursor && n > 0) {
        // The cursor item itself, else the nearest by serial number (the first of equals).
        int chosen = 0;
        // Starting limit for the search: if no distance is below it, the first bookmark stays
        // chosen.
        long best = 10000000;
        for (int i = 0; i < int(n); ++i) {
            if (bookmarks[size_t(i)] == cursor) {
                chosen = i;
                break;
            }
            const long distance = std::labs(long(bookmarks[size_t(i)]->serialNumber()) - long(cursor->serialNumber()));
            // The strict comparison keeps the earlier of two equals: with bookmarks at 10 and 20
            // and the cursor at 15, both distances are 5 and index 0 stays.
            if (distance < best) {
                best = distance;
                chosen = i;
            }
        }
        // Records the index of the shown bookmark within bookmarkedItems() on the button.
        button->setProperty("tag", chosen);
        showBookmark(bookmarks[size_t(chosen)]);
    } else if (n == 0) {
        button->setText(QString());
        button->setIcon(toolbarIconNamed(QStringLiteral("bookmarks_s"), 24));
    }
    IMG_bookmarks_marker->setVisible(n > 0);

    // No cursor, an item that isn't a clone item and a null array all end up as a count of zero.
    CloneItem* clone = cursor ? cursor->asCloneItem() : nullptr;
    const Ref<Array> clones = clone ? clone->cloneItemPointers() : Ref<Array>();
    const qsizetype count = clones ? clones->count() : 0;
    QToolButton* cloneButton = control(QStringLiteral("BTN_clone"));
    cloneButton->setEnabled(count > 0);
    QImage image = toolbarImageNamed(QStringLiteral("clone"), 24);
    // Without clones the icon is redrawn at half opacity onto a transparent image of the same
    // size.
    if (count == 0) {
        QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(0.5);
        p.drawImage(0, 0, image);
        p.end();
        image = faded;
    }
    cloneButton->setIcon(QIcon(QPixmap::fromImage(image)));
    cloneButton->setToolTip(counted("%d clones.", count));
    finish(_itemChanged);
}

// Refreshes only the title and icon, and only when the cursor item is itself bookmarked; otherwise
// the button goes on showing what the item pass chose.
void LinkToolbar::doUpdateBarForPanelUpdate()
{
    _panelUpdate.cancel();
    if (!isLinkToolbarShown()) {
        finish(_panelUpdate);
        return;
    }
    ControllerItem* cursor = currentDocument()->documentController().itemAtCursor();
    if (cursor && cursor->boolForKey(QStringLiteral("bookmark"), FieldItem))
        showBookmark(cursor);
    finish(_panelUpdate);
}

void LinkToolbar::doUpdateBarForWindowChanged()
{
    _windowChanged.cancel();
    if (!isLinkToolbarShown()) {
        finish(_windowChanged);
        return;
    }
    DocumentWindow* window = currentDocument();
    const std::vector<DocumentWindow*> others = window->documentWindowList();
    // The marker needs at least two windows in the list, while one is enough to enable the button.
    IMG_files_marker->setVisible(others.size() >= 2);
    QToolButton* files = control(QStringLiteral("BTN_files"));
    files->setEnabled(!others.empty());
    const QString fileName = window->outlinerDocument().fileName();
    // Shows the file's name without its folder; a document with no file name yet shows the
    // window's title.
    files->setText(fileName.isEmpty() ? window->shownTitle() : QFileInfo(fileName).fileName());
    finish(_windowChanged);
}

void LinkToolbar::popupFileList()
{
    if (DocumentWindow* window = currentDocument())
        window->popupFileList(control(QStringLiteral("BTN_files")));
}

void LinkToolbar::popupCloneItemsList()
{
    if (DocumentWindow* window = currentDocument())
        window->popupCloneItemsList(control(QStringLiteral("BTN_clone")));
}

// Like the other two pop-ups, passes its button to the window along with the request, and does
// nothing when there is no window.
void LinkToolbar::popupBookmarkItemsList()
{
    if (DocumentWindow* window = currentDocument())
        window->popupBookmarkItemsList(control(QStringLiteral("BTN_bookmarks")));
}

} // namespace ziv
