// The connection commands of a document window: its actions and their validation, the sheet that
// edits a connection's style and description, the menu of connection ends, and the controller's
// connections as the document saves and restores them.
#include "document_window/ConnectionLineEditorView.h"
#include "document_window/ConnectionPane.h"
#include "document_window/DocumentWindow.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterEvaluation.h"

#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <unordered_map>

namespace ziv {

namespace {
// The editing controllers of the open documents, for filters that ask for a document's
// connections: the stored attribute is only written when the document is saved.
std::unordered_map<const Document*, ControllerDocument*>& controllersByDocument()
{
    // Created at first use and shared by all document windows. The map owns neither side, so an
    // entry must be erased before its document or controller is destroyed.
    static std::unordered_map<const Document*, ControllerDocument*> controllers;
    return controllers;
}
} // namespace

// Registering again for the same document overwrites its controller. Unregistering still reaches
// the document through _outlinerDocument, so it has to happen while that object is alive.
void DocumentWindow::registerConnectionsForFilters(bool registering)
{
    auto& controllers = controllersByDocument();
    const Document* document = &_outlinerDocument->document();
    if (!registering) {
        controllers.erase(document);
        return;
    }
    controllers[document] = _controller.get();
    // The static initializer installs the hook once per process, at the first registration. The
    // lambda captures no window and looks the controller up on each call, so it keeps working as
    // windows come and go.
    static const bool hooked = [] {
        FilterEvaluationHooks::connectionDescriptionArray() = [](Document* d) -> Ref<Array> {
            // An open document answers from its controller, which includes unsaved connections; an
            // unregistered one falls back to the stored attribute, and a null document gives an
            // empty reference.
            const auto found = controllersByDocument().find(d);
            if (found != controllersByDocument().end())
                return found->second->connectionDescriptionArray();
            return d ? d->attributeForKey(QStringLiteral("document.connection_description")).toArray()
                     : Ref<Array>();
        };
        return true;
    }();
    (void)hooked;
}

// Where an action has variants, the sender's menu tag carries the choice and becomes the
// controller's argument; the two actions without variants ignore the sender.
void DocumentWindow::registerConnectionActions()
{
    ControllerDocument* c = _controller.get();
    setActionHandler(QStringLiteral("connectSelectedObjects:"),
        [c](QObject* sender) { c->connectSelectedObjects(menuItemTag(sender)); });
    setActionHandler(
        QStringLiteral("enterLinkDescription:"), [c](QObject*) { c->enterConnectionDescription(); });
    setActionHandler(QStringLiteral("disconnectAllToSelectedObjects:"),
        [c](QObject*) { c->disconnectAllToSelectedObjects(); });
    setActionHandler(QStringLiteral("closeLinkDescritionSheet:"),
        [c](QObject* sender) { c->closeConnectionDescription(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("focusSelectedConnectedObject:"),
        [c](QObject* sender) { c->focusSelectedConnectedObject(menuItemTag(sender)); });
}

// An empty optional means the action is not decided here, which differs from false, meaning
// disabled. focusSelectedConnectedObject: is registered above but gets the empty answer.
std::optional<bool> DocumentWindow::validateConnectionMenuItem(const QString& action)
{
    ControllerDocument& c = *_controller;
    if (action == QLatin1String("enterLinkDescription:")
        || action == QLatin1String("connectSelectedObjects:"))
        return c.canWriteLinkDescriptionAtCursorToSelectedObjects();
    if (action == QLatin1String("disconnectAllToSelectedObjects:"))
        return c.canDisconnectAllToSelectedObjects();
    // The close action is enabled only while runConnectionSheet() is waiting in its dialog, since
    // the pointer is set just before exec() and cleared after it.
    if (action == QLatin1String("closeLinkDescritionSheet:"))
        return _connectionSheet != nullptr;
    return std::nullopt;
}

void DocumentWindow::installConnectionPanes()
{
    // The connection pane stands for both panes in this test, so they must be created together; a
    // repeated call adds no second pair of tabs.
    if (!_topPane || _connectionPane)
        return;
    QTabWidget* tabs = topPaneTabs();
    _connectionPane = std::make_unique<ConnectionPane>(this, _controller.get());
    _allConnectionsPane = std::make_unique<AllConnectionsPane>(this, _controller.get());
    // The object name holds the pane's identifier, which does not depend on the language as the
    // tab's label does.
    _connectionPane->panelView()->setObjectName(_connectionPane->identifier());
    _allConnectionsPane->panelView()->setObjectName(_allConnectionsPane->identifier());
    tabs->addTab(_connectionPane->panelView(),
        localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Connection")));
    tabs->addTab(_allConnectionsPane->panelView(), tr("All Connections"));
}

// --- The sheet ---

ControllerOwner::ConnectionSheetResult DocumentWindow::runConnectionSheet(const Ref<Dictionary>& dictionary)
{
    // exec() below runs a nested event loop, so this method can be entered again while a sheet is
    // open. The second call gets a default result and leaves the open sheet alone.
    if (_connectionSheet)
        return {};
    auto* sheet = new QDialog(this);
    sheet->setWindowTitle(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Connection")));
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    _connectionEditor = new ConnectionLineEditorView(sheet);
    layout->addWidget(_connectionEditor);
    // The buttons end the sheet through the document's action, with their tags as return codes.
    setMenuItemTag(_connectionEditor->okButton(), 1);
    // These values match QDialog's Accepted (1) and Rejected (0), so closing the sheet with Escape
    // gives the same return code as Cancel.
    setMenuItemTag(_connectionEditor->cancelButton(), 0);
    // With the sheet as context object, the connections end when it is destroyed. The button is
    // passed as sender so that the action's handler can read its tag.
    for (QPushButton* button : {_connectionEditor->okButton(), _connectionEditor->cancelButton()})
        connect(button, &QPushButton::clicked, sheet, [this, button] {
            ActionDispatcher::sharedDispatcher().sendAction(
                QStringLiteral("closeLinkDescritionSheet:"), this, button);
        });
    _connectionEditor->setConnectionDictionary(dictionary);
    // Must be set before exec(), which does not return until the sheet ends: endConnectionSheet()
    // and the menu validation find the running sheet through this member.
    _connectionSheet = sheet;
    const int code = sheet->exec();
    ConnectionSheetResult result;
    result.returnCode = code;
    // The dictionary is read after Cancel too, so the caller must check returnCode before using
    // it. The reading has to come before the sheet, which owns the editor, is deleted.
    if (_connectionEditor)
        result.dictionary = _connectionEditor->connectionDictionary();
    // Both pointers are cleared before the deletion is scheduled, so neither is left dangling and
    // the next call can open a new sheet.
    _connectionEditor = nullptr;
    _connectionSheet = nullptr;
    sheet->deleteLater();
    return result;
}

// done() makes the exec() in runConnectionSheet() return this code. Without an open sheet the call
// does nothing.
void DocumentWindow::endConnectionSheet(int returnCode)
{
    if (_connectionSheet)
        _connectionSheet->done(returnCode);
}

// --- The menu of connection ends ---

int DocumentWindow::popUpConnectionMenu(const Ref<Array>& ends, QPointF)
{
    // Returns the chosen end's index in the given array, or -1. The point is not used, as the menu
    // opens at the mouse cursor.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("conection"));
    QFont small = menu.font();
    small.setPointSizeF(12);
    menu.setFont(small);
    // A disabled entry serves as the heading; it can't be chosen and is not in the entries list.
    menu.addAction(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Connection")))
        ->setEnabled(false);
    // Each action is paired with its index in ends, because skipped ends shift the rows: if the
    // second of three ends has no item, choosing the second row returns 2, not 1.
    std::vector<std::pair<QAction*, int>> entries;
    for (qsizetype i = 0; i < ends->count(); ++i) {
        ControllerItem* item = _controller->itemWithPointer(ends->objectAtIndex(i).toDictionary());
        if (!item)
            continue;
        const Ref<AttributedString> text
            = item->objectForKeyDirectly(KeyValue, FieldText).as<AttributedString>();
        // Only the first line becomes the title, so "Plan\nDetails" shows as "Plan". A text that
        // starts with a line break gives an empty title and is shown as untitled.
        QString title = text ? text->string().section(QLatin1Char('\n'), 0, 0).trimmed() : QString();
        // Titles stay within 60 characters: one of 60 is kept whole, one of 61 becomes its first
        // 59 plus the ellipsis.
        if (title.size() > 60)
            title = title.left(59) + QChar(0x2026);
        entries.emplace_back(menu.addAction(title.isEmpty() ? tr("(untitled)") : title), int(i));
    }
    // exec() returns null when the menu is dismissed, which matches no entry and leads to -1.
    QAction* chosen = menu.exec(QCursor::pos());
    for (const auto& [action, index] : entries)
        if (action == chosen)
            return index;
    return -1;
}

// False means that no menu was asked for, because the item is null or has no connection ends. True
// says only that the controller was given the ends, not that the user chose one.
bool DocumentWindow::popUpConnectionsOf(ControllerItem* item, QPointF point)
{
    if (!item)
        return false;
    const Ref<Array> ends = _controller->destinationsToConnectionForObject(item->pointerDictionary());
    if (ends->isEmpty())
        return false;
    _controller->popupMenuForConnections(ends, point);
    return true;
}

// --- Saving and restoring ---

bool DocumentWindow::changeConnectionsWithObjects(const Ref<Array>& requests)
{
    // The result is fixed at true, so callers can't learn from it whether a connection changed.
    _controller->changeConnectionsWithObjects(requests, nullptr);
    return true;
}

void DocumentWindow::updateConnectionLineNumber()
{
    _controller->updateConnectionLineNumber();
}

bool DocumentWindow::removeInvalidConnectionsFromTextsOfItem(OutlineItem* item)
{
    return _controller->removeInvalidConnectionsFromTextsOfItem(item);
}

Ref<Array> DocumentWindow::connectionDescriptionArray()
{
    return _controller->connectionDescriptionArray();
}

Ref<Dictionary> DocumentWindow::connectionSerialDict()
{
    return _controller->connectionSerialDict();
}

Ref<Array> DocumentWindow::connectionSerialArray()
{
    return _controller->connectionSerialArray();
}

// The dictionary passed in is ignored; the controller is called without it. The line number update
// comes second so that it works on the state the attribute step leaves behind.
void DocumentWindow::applyControllerAttributes(const Ref<Dictionary>&)
{
    _controller->setDocumentAttributes();
    _controller->updateConnectionLineNumber();
}

} // namespace ziv
