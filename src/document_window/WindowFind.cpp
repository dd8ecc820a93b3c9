/*
 * Connects one document window to the find panel shared by the application. Commands arrive as
 * action names, from the toolbar fields or from the panel, and end in the window's editing
 * controller together with the panel's current options. The panel holds the find and replace
 * strings: edits in the toolbar fields are copied into it, and the fields are refilled from it
 * when the window becomes key. Changing the find string from the toolbar side also sets the
 * controller's find result range back to the start and redraws the marks.
 */
#include "document_window/WindowFind.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "document_window/WindowToolbar.h"
#include "filters/FilterPane.h"
#include "platform/actions/ActionDispatcher.h"
#include "views/editor/YX_noteView.h"
#include "views/editor/YX_textView.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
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
    // The window is the timer's parent and deletes it, so the destructor leaves it alone.
    _flashTimer = new QTimer(window);
    _flashTimer->setSingleShot(true);
    _flashTimer->setInterval(1500);
    QObject::connect(_flashTimer, &QTimer::timeout, window, [this] { _window->hideProgressionMessage(); });
}

WindowFind::~WindowFind()
{
    // Asking exists() first keeps the destructor from reaching for the shared panel when there is
    // none.
    if (FindPanel::exists())
        panel().removeClient(this);
}

void WindowFind::registerActions(const std::function<void(const QString&, std::function<void()>)>& add)
{
    ControllerDocument* c = &_window->documentController();
    // Called inside each handler, so the options are those in force when the command runs and not
    // those at registration.
    auto options = [] { return panel().getFindOptions(); };
    add(QStringLiteral("openFindPanel:"), [] { panel().openFindPanel(); });
    add(QStringLiteral("openFindPanelOnToolbar:"), [this] { openFindPanelOnToolbar(); });
    // The handlers keep the bare pointer to the name, which is fine for string literals because
    // they live as long as the program.
    for (const char* action : {"findNextFromToolbar:", "findPreviousFromToolbar:", "replaceFromToolbar:",
             "replaceAndFindFromToolbar:", "replaceAllFromToolbar:", "findNextFromToolbarWithReturn:",
             "replaceFromToolbarWithReturn:"})
        add(QString::fromLatin1(action), [this, action] { fromToolbar(QString::fromLatin1(action)); });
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
    // The replace commands are tested against the find field as well: without something to find
    // there is nothing to replace. The two WithReturn actions are not listed and fall through to
    // the empty result.
    for (const char* needsField : {"findNextFromToolbar:", "findPreviousFromToolbar:", "replaceFromToolbar:",
             "replaceAndFindFromToolbar:", "replaceAllFromToolbar:"})
        if (action == QLatin1String(needsField))
            return _search && !_search->text().isEmpty();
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
    // A range reaching past the text is refused: with 5 characters, a selection at 3 of length 4
    // ends at 7 and nothing is searched.
    if (!text || range.end() > text->length())
        return;
    const QString selected = text->string().mid(range.location, range.length);
    setFindStringToToolbar(selected);
    if (FilterPane* pane = _window->filterPane())
        pane->setFindString(selected);
    // The panel must have the string before getFindOptions() is called for the search. The result
    // range was already set back by setFindStringToToolbar.
    panel().setFindStringToPanel(selected);
    _window->documentController().findStringForward(panel().getFindOptions());
    redrawMarks();
}

void WindowFind::windowDidBecomeKey()
{
    // setText does not emit textEdited, so filling the fields below does not write back to the
    // panel or reset the find result.
    panel().moveClientToFront(this);
    // A find string typed in one window follows the user into the next.
    if (_search)
        _search->setText(panel().findString());
    if (_replace)
        _replace->setText(panel().replaceString());
    redrawMarks();
}

void WindowFind::attachToolbarFields(QLineEdit* search, QLineEdit* replace)
{
    _search = search;
    _replace = replace;
    // Only the user's edits count: text set by the panel is not sent back to it.
    QObject::connect(_search, &QLineEdit::textEdited, _window, [this] { searchFieldDidChange(); });
    QObject::connect(_replace, &QLineEdit::textEdited, _window, [this] { replaceFieldDidChange(); });
    // Return goes through the dispatcher under its own action name, which lets fromToolbar put the
    // focus back into the field afterwards.
    QObject::connect(_search, &QLineEdit::returnPressed, _window, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("findNextFromToolbarWithReturn:"), _window, _search);
    });
    QObject::connect(_replace, &QLineEdit::returnPressed, _window, [this] {
        ActionDispatcher::sharedDispatcher().sendAction(QStringLiteral("replaceFromToolbarWithReturn:"), _window, _replace);
    });
}

void WindowFind::searchFieldDidChange()
{
    // The filter pane searches as the user types.
    if (FilterPane* pane = _window->filterPane())
        pane->setFindString(_search->text());
    // The panel takes the text before the redraw, since findString() answers from the panel and
    // not from the field.
    panel().setFindStringToPanel(_search->text());
    // Every keystroke starts the search again from the beginning.
    _window->documentController().setFindResultRange({0, 0});
    redrawMarks();
    // The toolbar's find commands are valid only while the field has text, so each edit can change
    // their state.
    _window->windowToolbar().validateToolbarItem(nullptr);
}

void WindowFind::replaceFieldDidChange()
{
    panel().setReplaceStringToPanel(_replace->text());
}

void WindowFind::fromToolbar(const QString& action)
{
    ControllerDocument& c = _window->documentController();
    // Only the leading word counts: "replaceAndFindFromToolbar:" starts with "replace", so it
    // copies the replace field alone. The find text has reached the panel already through
    // searchFieldDidChange.
    const bool usesFind = action.startsWith(QLatin1String("find"));
    if (usesFind && _search)
        panel().setFindStringToPanel(_search->text());
    else if (!usesFind && _replace)
        panel().setReplaceStringToPanel(_replace->text());
    // Taken after the copy above, so that the options reflect what the field holds now.
    const Ref<Dictionary> options = panel().getFindOptions();
    if (action == QLatin1String("findNextFromToolbar:"))
        c.findStringForward(options);
    else if (action == QLatin1String("findPreviousFromToolbar:"))
        c.findStringBackward(options);
    else if (action == QLatin1String("replaceFromToolbar:") || action == QLatin1String("replaceFromToolbarWithReturn:"))
        c.replaceString(options);
    else if (action == QLatin1String("replaceAndFindFromToolbar:"))
        c.replaceStringAndFind(options);
    else if (action == QLatin1String("replaceAllFromToolbar:"))
        c.replaceAll(options);
    else if (action == QLatin1String("findNextFromToolbarWithReturn:")) {
        // An empty field finds nothing and only keeps the focus.
        if (_search && !_search->text().isEmpty())
            c.findStringForward(options);
        // This runs for an empty field too, where no search was made.
        if (_window->attributes()->integerForKey(QStringLiteral("comment.display_mode")) == 0)
            c.refreshDrawing();
    }
    if (action == QLatin1String("findNextFromToolbarWithReturn:") && _search)
        _search->setFocus();
    if (action == QLatin1String("replaceFromToolbarWithReturn:") && _replace)
        _replace->setFocus();
}

void WindowFind::openFindPanelOnToolbar()
{
    // isVisibleTo disregards whether the toolbar itself is hidden. A hidden toolbar that contains
    // the field therefore passes the test and is shown below, while a field hidden within it leads
    // to the panel.
    QToolBar* toolbar = _window->windowToolbar().toolbar();
    // Without the find field in the toolbar the panel stands in for it.
    if (!_search || !toolbar || !_search->isVisibleTo(toolbar)) {
        panel().openFindPanel();
        return;
    }
    toolbar->show();
    _search->setFocus();
    _search->selectAll();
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
    // With no panel the answer is false, and the question does not go through sharedInstance().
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
    // Starting a running timer begins its interval anew: a second message 1000 ms after the first
    // stays until 2500 ms, instead of being hidden at 1500 ms.
    _flashTimer->start();
}

void WindowFind::redisplayTextViews()
{
    // Either view may be missing. The editor only needs a repaint of its viewport, while the note
    // view has to update its marks.
    if (YX_textView* editor = _window->fieldEditor())
        editor->viewport()->update();
    if (YX_noteView* note = _window->commentView())
        note->updateTextMarks();
}

void WindowFind::setFindStringToToolbar(const QString& string)
{
    if (_search)
        _search->setText(string.isNull() ? QString() : string);
    // The find result starts again at the beginning whenever the find string changes.
    _window->documentController().setFindResultRange({0, 0});
    redrawMarks();
}

void WindowFind::setReplaceStringToToolbar(const QString& string)
{
    if (_replace)
        _replace->setText(string.isNull() ? QString() : string);
}

void WindowFind::performFindPanelAction(const QString& action)
{
    // The panel's commands take the same route as menu actions, by name and with this window as
    // the dispatcher's argument, rather than calling the controller from here.
    ActionDispatcher::sharedDispatcher().sendAction(action, _window);
}

void WindowFind::findHighlightOptionsChanged()
{
    redrawMarks();
}

void WindowFind::redrawMarks()
{
    // The controller does the drawing and asks back through the FindServices methods, so strings
    // and options must be up to date before this call.
    _window->documentController().refreshDrawing();
}

} // namespace ziv
