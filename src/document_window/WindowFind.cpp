#include "document_window/WindowFind.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "platform/actions/ActionDispatcher.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"

#include <QLabel>
#include <QTextCursor>
#include <QTimer>

namespace ziv {

namespace {
FindPanel& panel()
{
    return *FindPanel::sharedInstance();
}
} // namespace

WindowFind::WindowFind(DocumentWindow* window)
    : _window(window)
{
    panel().addClient(this);
    _flashTimer = new QTimer(window);
    _flashTimer->setSingleShot(true);
    _flashTimer->setInterval(1500);
    QObject::connect(_flashTimer, &QTimer::timeout, window, [this] { _window->hideProgressionMessage(); });
}

WindowFind::~WindowFind()
{
    if (FindPanel::exists())
        panel().removeClient(this);
}

void WindowFind::registerActions(const std::function<void(const QString&, std::function<void()>)>& add)
{
    ControllerDocument* c = &_window->documentController();
    auto options = [] { return panel().getFindOptions(); };
    add(QStringLiteral("openFindPanel:"), [] { panel().openFindPanel(); });
    // No find field in a toolbar yet: the panel stands in for it.
    add(QStringLiteral("openFindPanelOnToolbar:"), [] { panel().openFindPanel(); });
    add(QStringLiteral("findNextFromPanel:"), [c, options] { c->findStringForward(options()); });
    add(QStringLiteral("findPreviousFromPanel:"), [c, options] { c->findStringBackward(options()); });
    add(QStringLiteral("replaceFromPanel:"), [c, options] { c->replaceString(options()); });
    add(QStringLiteral("replaceAndFindFromPanel:"), [c, options] { c->replaceStringAndFind(options()); });
    add(QStringLiteral("replaceAllFromPanel:"), [c, options] { c->replaceAll(options()); });
    add(QStringLiteral("useSelectionToFind:"), [this] { useSelectionToFind(); });
}

std::optional<bool> WindowFind::validateAction(const QString& action) const
{
    if (action == QLatin1String("openFindPanel:") || action == QLatin1String("openFindPanelOnToolbar:"))
        return true;
    for (const char* needsString : {"findNextFromPanel:", "findPreviousFromPanel:", "replaceFromPanel:",
             "replaceAndFindFromPanel:", "replaceAllFromPanel:"})
        if (action == QLatin1String(needsString))
            return !panel().findString().isEmpty();
    if (action == QLatin1String("useSelectionToFind:")) {
        YX_textView* editor = _window->fieldEditor();
        return editor && editor->editingItem() && editor->textCursor().hasSelection();
    }
    return std::nullopt;
}

void WindowFind::useSelectionToFind()
{
    YX_textView* editor = _window->fieldEditor();
    if (!editor || !editor->editingItem() || !editor->hasFocus())
        return;
    const Ref<AttributedString> text = editor->textStorage();
    const Range range = editor->selectedRange();
    if (!text || range.end() > text->length())
        return;
    const QString selected = text->string().mid(range.location, range.length);
    setFindStringToToolbar(selected);
    panel().setFindStringToPanel(selected);
    _window->documentController().findStringForward(panel().getFindOptions());
    redrawMarks();
}

void WindowFind::windowDidBecomeKey()
{
    panel().moveClientToFront(this);
    redrawMarks();
}

QString WindowFind::findString() const
{
    return panel().findString();
}

bool WindowFind::isCaseInsensitive() const
{
    return panel().isCaseInsensitive();
}

int WindowFind::wordMatchMode() const
{
    return panel().wordMatchMode();
}

bool WindowFind::areAllResultsShown() const
{
    return panel().areAllResultsShown();
}

bool WindowFind::isFindPanelShown() const
{
    return FindPanel::exists() && panel().isFindPanelShown();
}

void WindowFind::setStringToMessage(const QString& message)
{
    panel().setStringToMessage(message);
}

void WindowFind::flashMessage(const QString& message)
{
    _flashed = message;
    _window->showProgressionMessage();
    _window->setProgressionMessage(message);
    _flashTimer->start();
}

void WindowFind::redisplayTextViews()
{
    if (YX_textView* editor = _window->fieldEditor())
        editor->viewport()->update();
    if (YX_noteView* note = _window->commentView())
        note->updateTextMarks();
}

void WindowFind::setFindStringToToolbar(const QString& string)
{
    (void)string;
    // The find result starts again at the beginning whenever the find string changes.
    _window->documentController().setFindResultRange({0, 0});
    redrawMarks();
}

void WindowFind::setReplaceStringToToolbar(const QString& string)
{
    (void)string;
}

void WindowFind::performFindPanelAction(const QString& action)
{
    ActionDispatcher::sharedDispatcher().sendAction(action, _window);
}

void WindowFind::findHighlightOptionsChanged()
{
    redrawMarks();
}

void WindowFind::redrawMarks()
{
    _window->documentController().refreshDrawing();
}

} // namespace ziv
