#include "document_window/WindowFontConfigurerHost.h"

#include "controller/ControllerDocument.h"
#include "controller/FontConfigurerContents.h"
#include "document_window/DocumentWindow.h"
#include "model/ControllerItem.h"
#include "views/editor/YX_textView.h"

#include <QTextCursor>

namespace ziv {

void WindowFontConfigurerHost::updateFontConfiguraterTextView()
{
    // A refill asked for while one runs (the configurer's own text storage) is the same refill.
    // The reactivation flag does not hold refills back here: the configurer takes no keys (the
    // editor pane takes them in its place), and the text commands read the refill meanwhile.
    if (!_configurer || _isUpdatingFontConfigurator)
        return;
    _isUpdatingFontConfigurator = true;
    const FontConfigurerContents contents = fillFontConfigurerContents(_window->documentController());
    _configurer->setAttributedText(contents.text);
    QTextCursor cursor(_configurer->document());
    cursor.select(QTextCursor::Document);
    _configurer->setTextCursor(cursor);
    _isUpdatingFontConfigurator = false;
}

void WindowFontConfigurerHost::performEditAction(const QString& action, QObject* sender)
{
    _window->performAction(action, sender);
}

bool WindowFontConfigurerHost::validateEditAction(const QString& action, QAction* item) const
{
    (void)action;
    return _window->validateMenuItem(item).value_or(_window->respondsToAction(action));
}

bool WindowFontConfigurerHost::isDocumentLocked() const
{
    return _window->isDocumentLocked();
}

void WindowFontConfigurerHost::reactivateTextView()
{
    ControllerDocument& controller = _window->documentController();
    ControllerItem* item = controller.itemAtCursor();
    const QString field = controller.cursoredField();
    if (item && !field.isNull() && item->editableTextualFieldNames().contains(field))
        controller.setEditing(true, item->pointerDictionary());
    static_cast<ControllerOwner*>(_window)->enableKeyboardNavigationIfNeeded();
}

bool WindowFontConfigurerHost::isFieldEditorFocused() const
{
    YX_textView* editor = _window->fieldEditor();
    return editor && editor->hasFocus();
}

} // namespace ziv
