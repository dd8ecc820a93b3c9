// The state of the one drag under way in the process, item or connection, shared by every pane
// of every window: where it started, which ends a connection would join, and the line that
// follows the mouse while a connection is drawn. Nothing here is retained; a document that goes
// away while it is named here is forgotten.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <functional>

class QWidget;

namespace ziv {

class ControllerOutlinerView;
class LinkConnectionView;
class QUR_transparentWindow;
class YX_baseView;

class LinkManager {
public:
    enum DraggingMode { NoDragging = 0, ItemDragging = 1, ConnectionDragging = 2 };

    static LinkManager& sharedInstance();

    int draggingMode() const { return _draggingMode; }
    void setDraggingMode(int mode) { _draggingMode = mode; }
    ControllerOutlinerView* linkSourceDocument() const { return _linkSourceDocument; }
    void setLinkSourceDocument(ControllerOutlinerView* document) { _linkSourceDocument = document; }
    // The pane an item or connection drag started from.
    YX_baseView* dragSourceBaseView() const;
    void setDragSourceBaseView(YX_baseView* view);

    const Ref<Dictionary>& linkOrigin() const { return _linkOrigin; }
    void setLinkOrigin(const Ref<Dictionary>& pointer) { _linkOrigin = pointer; }
    QWidget* linkOriginView() const { return _linkOriginView; }
    void setLinkOriginView(QWidget* view) { _linkOriginView = view; }
    YX_baseView* linkOriginBaseView() const;
    void setLinkOriginBaseView(YX_baseView* view);
    QRectF linkOriginRect() const { return _linkOriginRect; }
    void setLinkOriginRect(const QRectF& rect) { _linkOriginRect = rect; }
    YX_baseView* linkDestinationBaseView() const;
    void setLinkDestinationBaseView(YX_baseView* view);
    ControllerOutlinerView* linkDestinationDocument() const { return _linkDestinationDocument; }
    void setLinkDestinationDocument(ControllerOutlinerView* document) { _linkDestinationDocument = document; }

    const Ref<Array>& linkSourceList() const { return _linkSourceList; }
    const Ref<Array>& linkDestinationList() const { return _linkDestinationList; }
    void addLinkToSourceList(const Ref<Array>& pointers);
    void addLinkToDestinationList(const Ref<Array>& pointers);
    void flushLinkSourceList() { _linkSourceList->removeAllObjects(); }
    void flushLinkDestinationList() { _linkDestinationList->removeAllObjects(); }

    // The line from the origin square to the mouse, drawn by the origin pane while shown.
    void showLinkConnection();
    void hideLinkConnection();
    // Takes the mouse position (global coordinates) and redraws the line.
    void updateLinkConnection(QPointF globalMouse);
    bool isLinkConnectionShown() const { return _connectionShown; }
    // The window the line is drawn in, above every window, and the line's view that fills it;
    // null before the first connection drag, and where the platform cannot place such a window
    // (the origin pane draws the line).
    QUR_transparentWindow* linkConnectionWindow() const;
    LinkConnectionView* linkConnectionView() const;
    static bool drawsLineInOriginPane();
    QPointF linkConnectionMouse() const { return _connectionMouse; }

    // The menu of the connection commands at the pane's mouse: "Connect", "Connect (Forward)",
    // "Connect (Backward)", "Connect (Two-Way)" (tags 0-3) and "Connect..." (tag 4); the choice
    // connects the source list to the destination list in the destination's document.
    void popUpLinkMenuOnView(YX_baseView* view);
    // Chooses from the menu: the tag, or -1 when nothing was chosen. Tests replace it.
    static std::function<int(QWidget*, const QStringList&)>& linkMenuChooser();
    // Runs the command of a menu tag.
    void connectWithTag(int tag);

    // A document going away: nothing of it stays named here.
    void forgetDocument(ControllerOutlinerView* document);

private:
    LinkManager();
    void placeLinkConnectionWindow();

    int _draggingMode = NoDragging;
    ControllerOutlinerView* _linkSourceDocument = nullptr;
    ControllerOutlinerView* _linkDestinationDocument = nullptr;
    QPointer<QWidget> _dragSourceBaseView;
    QPointer<QWidget> _linkOriginBaseView;
    QPointer<QWidget> _linkDestinationBaseView;
    QPointer<QWidget> _linkOriginView;
    Ref<Dictionary> _linkOrigin;
    QRectF _linkOriginRect;
    Ref<Array> _linkSourceList;
    Ref<Array> _linkDestinationList;
    bool _connectionShown = false;
    QPointer<LinkConnectionView> _linkConnenctionView;
    QPointer<QUR_transparentWindow> _linkConnenctionWindow;
    QPointF _connectionMouse;
};

} // namespace ziv
