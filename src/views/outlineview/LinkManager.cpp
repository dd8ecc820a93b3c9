/*
 * Keeps the ends of a drag and turns them into a connection. Panes record the origin, the
 * documents and the two lists; showLinkConnection and updateLinkConnection then keep the line
 * window on the mouse, placed from the origin pane and its square. popUpLinkMenuOnView hands the
 * chosen tag to connectWithTag, which reads the lists, so they and the source document must be set
 * before the menu opens. Connecting does not empty the lists; they last until flushed.
 */
#include "views/outlineview/LinkManager.h"

#include "controller/ConnectionSupport.h"
#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/LinkConnectionView.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "toolbox/Files.h"
#include "toolbox/Utilities.h"
#include "views/editor/QUR_transparentWindow.h"
#include "views/outlineview/YX_baseView.h"

#include <QCursor>
#include <QMenu>

#include <utility>

namespace ziv {

// Both lists exist from the start, so adding, flushing and counting need no null check on them.
LinkManager::LinkManager()
    : _linkSourceList(Array::create())
    , _linkDestinationList(Array::create())
{
}

LinkManager& LinkManager::sharedInstance()
{
    static LinkManager instance;
    return instance;
}

// The cast holds because the setter takes only a YX_baseView. The QPointer turns null once the
// pane is destroyed, so callers must test the result.
YX_baseView* LinkManager::dragSourceBaseView() const
{
    return static_cast<YX_baseView*>(_dragSourceBaseView.data());
}

YX_baseView* LinkManager::linkOriginBaseView() const
{
    return static_cast<YX_baseView*>(_linkOriginBaseView.data());
}

YX_baseView* LinkManager::linkDestinationBaseView() const
{
    return static_cast<YX_baseView*>(_linkDestinationBaseView.data());
}

void LinkManager::setDragSourceBaseView(YX_baseView* view)
{
    _dragSourceBaseView = view;
}

void LinkManager::setLinkOriginBaseView(YX_baseView* view)
{
    _linkOriginBaseView = view;
}

void LinkManager::setLinkDestinationBaseView(YX_baseView* view)
{
    _linkDestinationBaseView = view;
}

// Appends to what is already there, so a new drag has to flush first or it would also connect the
// ends of the last one. A null array adds nothing.
void LinkManager::addLinkToSourceList(const Ref<Array>& pointers)
{
    if (pointers)
        _linkSourceList->addObjectsFromArray(*pointers);
}

void LinkManager::addLinkToDestinationList(const Ref<Array>& pointers)
{
    if (pointers)
        _linkDestinationList->addObjectsFromArray(*pointers);
}

bool LinkManager::drawsLineInOriginPane()
{
    return !LinkConnectionView::isAvailable();
}

QUR_transparentWindow* LinkManager::linkConnectionWindow() const
{
    return _linkConnenctionWindow.data();
}

LinkConnectionView* LinkManager::linkConnectionView() const
{
    return _linkConnenctionView.data();
}

void LinkManager::showLinkConnection()
{
    // Set even where no line window can be made, since updateLinkConnection repaints the origin
    // pane only while this flag is true.
    _connectionShown = true;
    if (LinkConnectionView::isAvailable()) {
        // Made on first use and kept: the line window lives as long as the process. It floats
        // above the pop-up menus too and lets the drag's events through to the windows beneath.
        if (!_linkConnenctionWindow) {
            _linkConnenctionWindow = new QUR_transparentWindow(
                Qt::ToolTip | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput);
            _linkConnenctionWindow->setObjectName(QStringLiteral("_linkConnenctionWindow"));
            _linkConnenctionWindow->setHasShadow(false);
            _linkConnenctionView = new LinkConnectionView;
            _linkConnenctionWindow->setContentView(_linkConnenctionView);
            _linkConnenctionWindow->setGeometry(0, 0, 100, 100);
        }
        // Placed before it is shown, so that the window does not first appear at its initial 100 x
        // 100 frame. The position comes from the last mouse point stored, which
        // updateLinkConnection records even while the line is hidden.
        placeLinkConnectionWindow();
        _linkConnenctionWindow->show();
        _linkConnenctionWindow->raise();
    }
    if (YX_baseView* origin = linkOriginBaseView())
        origin->update();
}

// The window is only hidden, ready for the next drag. The origin pane is repainted after the flag
// is cleared, so this must run while the origin is still set if a line drawn in the pane is to go.
void LinkManager::hideLinkConnection()
{
    _connectionShown = false;
    if (_linkConnenctionWindow)
        _linkConnenctionWindow->hide();
    if (YX_baseView* origin = linkOriginBaseView())
        origin->update();
}

void LinkManager::updateLinkConnection(QPointF globalMouse)
{
    _connectionMouse = globalMouse;
    if (!_connectionShown)
        return;
    placeLinkConnectionWindow();
    if (YX_baseView* origin = linkOriginBaseView())
        origin->update();
}

void LinkManager::placeLinkConnectionWindow()
{
    YX_baseView* origin = linkOriginBaseView();
    // The view is missing until the line is first shown, and the origin is null once its pane is
    // gone; in both cases the window stays where it was.
    if (!_linkConnenctionView || !origin)
        return;
    // The origin square is kept in the pane's document coordinates: to the screen through the
    // pane's scroll and zoom.
    const QPointF zero = origin->convertPoint(QPointF(0, 0));
    // Two converted points give the scroll and the zoom. If the pane's (0, 0) is document (30, 40)
    // and its (1, 1) is (30.5, 40.5), the scale is 1 / 0.5 = 2, and document (50, 60) lands at
    // (40, 40) in the pane. Equal coordinates fall back to a scale of 1 rather than divide by
    // zero.
    const QPointF unit = origin->convertPoint(QPointF(1, 1));
    const double scaleX = unit.x() != zero.x() ? 1.0 / (unit.x() - zero.x()) : 1.0;
    const double scaleY = unit.y() != zero.y() ? 1.0 / (unit.y() - zero.y()) : 1.0;
    const auto toGlobal = [&](QPointF document) {
        return origin->mapToGlobal(QPointF((document.x() - zero.x()) * scaleX, (document.y() - zero.y()) * scaleY));
    };
    _linkConnenctionView->updateLinkConnection(
        toGlobal(_linkOriginRect.center()), toGlobal(_linkOriginRect.topLeft()), _connectionMouse);
}

// Returns a reference to the one stored function, so assigning to it changes the chooser for every
// later menu.
std::function<int(QWidget*, const QStringList&)>& LinkManager::linkMenuChooser()
{
    static std::function<int(QWidget*, const QStringList&)> chooser
        = [](QWidget* view, const QStringList& titles) {
              QMenu menu(view);
              for (int tag = 0; tag < titles.size(); ++tag)
                  menu.addAction(titles.at(tag))->setData(tag);
              // exec blocks until the menu closes and gives null when it is dismissed, which
              // becomes -1.
              QAction* chosen = menu.exec(QCursor::pos());
              return chosen ? chosen->data().toInt() : -1;
          };
    return chooser;
}

void LinkManager::popUpLinkMenuOnView(YX_baseView* view)
{
    // A title's position is its tag, so reordering the titles would change which command each one
    // runs.
    static const QStringList titles {QStringLiteral("Connect"), QStringLiteral("Connect (Forward)"),
        QStringLiteral("Connect (Backward)"), QStringLiteral("Connect (Two-Way)"), QStringLiteral("Connect...")};
    const int tag = linkMenuChooser()(view, titles);
    if (tag >= 0)
        connectWithTag(tag);
}

// Runs the command on the source document's controller. A missing destination document means the
// drag stayed within the source. Without a controller, or with either list empty, nothing happens.
void LinkManager::connectWithTag(int tag)
{
    ControllerOutlinerView* source = _linkSourceDocument;
    ControllerOutlinerView* destination = _linkDestinationDocument ? _linkDestinationDocument : source;
    ControllerDocument* controller = source ? source->documentController() : nullptr;
    if (!controller || _linkSourceList->isEmpty() || _linkDestinationList->isEmpty())
        return;
    // Between two documents each end records where its own document's file lies as seen from
    // the other's; within one document the ends name no file.
    const auto fileOf = [](ControllerOutlinerView* view) {
        ControllerDocument* controller = view ? view->documentController() : nullptr;
        Document* document = controller ? controller->document() : nullptr;
        return document ? document->documentFileName() : QString();
    };
    const bool between = destination && destination != source;
    const QString sourceFile = fileOf(source);
    const QString destinationFile = between ? fileOf(destination) : QString();
    // Builds a new list of one side's ends, dropping entries that are not dictionaries. For a
    // source in /w/a and a destination in /w/b, the destination's ends get the path /w/b against
    // the base /w/a, and the source's ends the reverse. An end whose own document has no file name
    // carries no file entry, and any old one is removed.
    const auto ends = [&](const Ref<Array>& list, const QString& own, const QString& other) {
        Ref<Array> pointers = Array::create();
        for (const Value& each : *list) {
            Ref<Dictionary> pointer = each.toDictionary();
            if (!pointer)
                continue;
            pointer = MakePlistMutable(Value(pointer)).toDictionary();
            if (between && !own.isEmpty())
                pointer->setObject(resourceLocationDictionaryWithPathAndBasePath(own, other), PointerFileInfo);
            else
                pointer->removeObjectForKey(PointerFileInfo);
            pointers->addObject(pointer);
        }
        return pointers;
    };
    Ref<Array> destinations = ends(_linkDestinationList, destinationFile, sourceFile);
    // The controller joins the first source to every destination: with several dragged ends the
    // place dropped on becomes the source, or only the first dragged item would be connected.
    Ref<Array> sources = ends(_linkSourceList, sourceFile, destinationFile);
    // Dragging A, B and C onto D gives the source D and the destinations A, B and C. The file
    // entries are already filled in for each end, so the swap leaves them right.
    if (sources->count() >= 2)
        std::swap(sources, destinations);
    Ref<Dictionary> lists = Dictionary::create({{connection_keys::Source, Value(sources)},
        {connection_keys::Destination, Value(destinations)}});
    // Tag 4, the last title, goes to the controller without a direction; the other tags are passed
    // on as the direction itself.
    if (tag == 4)
        controller->connectionWithGui(lists);
    else
        controller->connectObjects(lists, Dictionary::create({{connection_keys::Direction, tag}}));
}

// The documents are held as plain pointers that do not clear themselves, so this must be called
// before one is destroyed, or connectWithTag would use a dead pointer. The two roles are tested
// separately because one document can hold both. Losing the source also ends the dragging mode and
// drops the origin.
void LinkManager::forgetDocument(ControllerOutlinerView* document)
{
    if (_linkSourceDocument == document) {
        _linkSourceDocument = nullptr;
        _draggingMode = NoDragging;
        flushLinkSourceList();
        _linkOrigin = nullptr;
    }
    if (_linkDestinationDocument == document) {
        _linkDestinationDocument = nullptr;
        flushLinkDestinationList();
    }
}

} // namespace ziv
