#include "views/outlineview/LinkManager.h"

#include "controller/ConnectionSupport.h"
#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QCursor>
#include <QMenu>

#include <utility>

namespace ziv {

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

void LinkManager::showLinkConnection()
{
    _connectionShown = true;
    if (YX_baseView* origin = linkOriginBaseView())
        origin->update();
}

void LinkManager::hideLinkConnection()
{
    _connectionShown = false;
    if (YX_baseView* origin = linkOriginBaseView())
        origin->update();
}

void LinkManager::updateLinkConnection(QPointF globalMouse)
{
    _connectionMouse = globalMouse;
    if (_connectionShown)
        if (YX_baseView* origin = linkOriginBaseView())
            origin->update();
}

std::function<int(QWidget*, const QStringList&)>& LinkManager::linkMenuChooser()
{
    static std::function<int(QWidget*, const QStringList&)> chooser
        = [](QWidget* view, const QStringList& titles) {
              QMenu menu(view);
              for (int tag = 0; tag < titles.size(); ++tag)
                  menu.addAction(titles.at(tag))->setData(tag);
              QAction* chosen = menu.exec(QCursor::pos());
              return chosen ? chosen->data().toInt() : -1;
          };
    return chooser;
}

void LinkManager::popUpLinkMenuOnView(YX_baseView* view)
{
    static const QStringList titles {QStringLiteral("Connect"), QStringLiteral("Connect (Forward)"),
        QStringLiteral("Connect (Backward)"), QStringLiteral("Connect (Two-Way)"), QStringLiteral("Connect...")};
    const int tag = linkMenuChooser()(view, titles);
    if (tag >= 0)
        connectWithTag(tag);
}

void LinkManager::connectWithTag(int tag)
{
    ControllerOutlinerView* source = _linkSourceDocument;
    ControllerOutlinerView* destination = _linkDestinationDocument ? _linkDestinationDocument : source;
    ControllerDocument* controller = source ? source->documentController() : nullptr;
    if (!controller || _linkSourceList->isEmpty() || _linkDestinationList->isEmpty())
        return;
    Ref<Array> destinations = Array::create();
    for (const Value& each : *_linkDestinationList) {
        Ref<Dictionary> pointer = each.toDictionary();
        if (!pointer)
            continue;
        pointer = pointer->mutableCopy();
        // An end in another document names that document's file, so the source's side finds it.
        if (destination != source && destination && destination->documentController())
            if (ControllerItem* item = destination->documentController()->itemWithPointer(pointer)) {
                Ref<Dictionary> withFile = item->pointerDictionaryWithFilename();
                pointer->forEach([&](const QString& key, const Value& value) {
                    if (!withFile->containsKey(key))
                        withFile->setObject(value, key);
                });
                pointer = withFile;
            }
        destinations->addObject(pointer);
    }
    // The controller joins the first source to every destination: with several dragged ends the
    // place dropped on becomes the source, or only the first dragged item would be connected.
    Ref<Array> sources = _linkSourceList->mutableCopy();
    if (sources->count() >= 2)
        std::swap(sources, destinations);
    Ref<Dictionary> lists = Dictionary::create({{connection_keys::Source, Value(sources)},
        {connection_keys::Destination, Value(destinations)}});
    if (tag == 4)
        controller->connectionWithGui(lists);
    else
        controller->connectObjects(lists, Dictionary::create({{connection_keys::Direction, tag}}));
}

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
