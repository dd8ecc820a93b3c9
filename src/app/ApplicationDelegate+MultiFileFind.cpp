// The multi-file find panel as the application serves it: the data of documents open in windows,
// opening a found document at its item, and the menu command.
#include "app/ApplicationDelegate.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "filters/MultiFileFindPanel.h"
#include "model/Outline.h"
#include "platform/actions/MenuItem.h"
#include "toolbox/AdvancedLog.h"

#include <QMenu>

namespace ziv {

// The hooks hold a plain pointer to this delegate, so uninstallMultiFileFindHooks must run before
// it is destroyed.
void ApplicationDelegate::installMultiFileFindHooks()
{
    MultiFileFindPanel::Hooks& hooks = MultiFileFindPanel::hooks();
    hooks.openDocumentData = [this](const QString& path) -> Ref<Dictionary> {
        DocumentWindow* window = _controller.documentForPath(path);
        // Null says that no window has the document open.
        if (!window)
            return nullptr;
        Outline& outline = window->documentController().outline();
        Ref<Dictionary> data = Dictionary::create();
        // Deep copies keep the result apart from the live document, so later edits do not change
        // what the panel holds.
        data->setObject(Value(window->outlinerDocument().dictionaryFromDocument()).deepCopy(), QStringLiteral("attributes"));
        data->setObject(Value(outline.outlineArray()).deepCopy(), QStringLiteral("outline"));
        data->setObject(Value(outline.itemsDictionary()).deepCopy(), QStringLiteral("items"));
        return data;
    };
    // Returns false only when the document cannot be opened. A nil ID opens it without selecting
    // an item.
    hooks.openDocument = [this](const QString& path, const Value& uniqueId) {
        QString error;
        DocumentWindow* window = _controller.openDocumentWithContentsOfFile(path, true, &error);
        if (!window) {
            ADVANCED_LOG("*** %@", error.isEmpty() ? path : error);
            return false;
        }
        if (!uniqueId.isNil())
            window->documentController().selectItemWithID(Dictionary::create({{QStringLiteral("ID"), uniqueId}}));
        return true;
    };
    setActionHandler(QStringLiteral("openMultiFileFindPanel:"),
        [](QObject*) { MultiFileFindPanel::sharedInstance()->openPanel(); });
}

// The hooks are emptied before the panel is destroyed, so nothing it does on its way out can call
// into the delegate.
void ApplicationDelegate::uninstallMultiFileFindHooks()
{
    MultiFileFindPanel::hooks() = {};
    MultiFileFindPanel::destroySharedInstance();
}

} // namespace ziv
