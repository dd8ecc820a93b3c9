/*
 * Keeps a text copy of the selected fields and refills it only on demand. Once marked stale, the
 * next textStorage call has the document refill the view, and any change of the contents drops the
 * cached text read back from it. Text commands work on the view through ConfigurerTextResponder,
 * whereas edit commands are handed to the document and key presses to the event-path view. The
 * sample text view at the end shares only the text conversion.
 */
#include "views/editor/YX_fontAttrConfTextView.h"

#include "platform/actions/MenuItem.h"
#include "platform/text/Color.h"
#include "platform/text/TextDocumentBridge.h"
#include "toolbox_widgets/TextViews.h"
#include "views/editor/TextReplacements.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>

namespace ziv {

namespace {
// Used both to install the handlers and to validate menu items, so an action added here is
// forwarded and validated by the document alike.
const QStringList& forwardedActions()
{
    static const QStringList actions {QStringLiteral("copy:"), QStringLiteral("cut:"), QStringLiteral("paste:"),
        QStringLiteral("pasteAsPlainText:"), QStringLiteral("delete:"), QStringLiteral("selectAll:")};
    return actions;
}
// The configurer's text as the text commands change it: replacements keep the characters, so
// the ranges the selected fields were placed at stay valid for the write-back.
class ConfigurerTextResponder : public TextResponder {
public:
    explicit ConfigurerTextResponder(YX_fontAttrConfTextView* view) : _view(view) { }
    Ref<AttributedString> textStorage() const override { return _view->textStorage(); }
    std::vector<Range> selectedRanges() const override
    {
        const QTextCursor cursor = _view->textCursor();
        // A selection from 3 to 8 becomes the range at 3 with length 5; a bare caret has length 0.
        return {Range {qsizetype(cursor.selectionStart()), qsizetype(cursor.selectionEnd() - cursor.selectionStart())}};
    }
    void setSelectedRangesWithoutScroll(const std::vector<Range>& ranges) override { _view->setSelectedRanges(ranges); }
    Ref<Dictionary> typingAttributes() const override { return attributesFromCharFormat(_view->currentCharFormat()); }
    void setTypingAttributes(const Ref<Dictionary>& attributes) override
    {
        if (attributes)
            _view->setCurrentCharFormat(charFormatFromAttributes(*attributes));
    }
    void insertAttributedString(const Ref<AttributedString>& string) override
    {
        insertAttributedStringToText(string, _view);
    }
    void replaceAttributedStrings(const std::vector<AttributeReplacement>& replacements) override
    {
        replaceAttributedStringsInTextDocument(*_view->document(), replacements);
    }

private:
    // Not owned: the view owns this responder and so outlives it.
    YX_fontAttrConfTextView* _view;
};

} // namespace

TextResponder* YX_fontAttrConfTextView::textResponder()
{
    if (!_textResponder)
        _textResponder = std::make_unique<ConfigurerTextResponder>(this);
    // Called for its refill alone: the responder's ranges and typing attributes come straight from
    // the view's cursor and would otherwise describe the stale text.
    textStorage();
    return _textResponder.get();
}

YX_fontAttrConfTextView::YX_fontAttrConfTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setupTextView(this);
    // The keys go on as outline commands: no input method may hold them back to compose text.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    for (const QString& action : forwardedActions())
        setActionHandler(action, [this, action](QObject* sender) {
            if (_theDocument)
                _theDocument->performEditAction(action, sender);
        });
    // Completion is taken here and does nothing; validateMenuItem also refuses it.
    setActionHandler(QStringLiteral("complete:"), [](QObject*) { });
    // Formatting fires this too: the text read back is stale after any change of the document.
    connect(document(), &QTextDocument::contentsChange, this, [this] { _readText = nullptr; });
}

Ref<AttributedString> YX_fontAttrConfTextView::textStorage()
{
    if (_needsReloadText) {
        // Cleared before the refill, so that a call to textStorage from within it does not start
        // another.
        _needsReloadText = false;
        if (_theDocument)
            _theDocument->updateFontConfiguraterTextView();
    }
    // Read back once per change: with many fields selected the text is long, and one command
    // asks for it several times (its state, its ranges, the write-back).
    if (!_readText || _readDocument != document()) {
        _readText = attributedStringFromTextDocument(*document());
        // The change signal is connected to the constructor's document only; comparing the pointer
        // also catches a document put in its place.
        _readDocument = document();
    }
    return _readText;
}

void YX_fontAttrConfTextView::setAttributedText(const Ref<AttributedString>& text)
{
    if (text && text->length() > 0)
        setTextDocumentFromAttributedString(*document(), *text);
    else
        document()->clear();
}

void YX_fontAttrConfTextView::setSelectedRanges(const std::vector<Range>& ranges)
{
    if (ranges.empty())
        return;
    // characterCount includes the closing paragraph mark, so five characters count as 6 and the
    // last caret position is 5. A range at 3 with length 10 is then cut to 3 through 5.
    const int length = std::max(0, document()->characterCount() - 1);
    const Range range = ranges.front();
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(int(range.location), 0, length));
    cursor.setPosition(std::clamp(int(range.location + range.length), 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// An empty optional means no verdict from this view. Forwarded actions are asked about before the
// lock is tested, so the document itself decides which of them a lock forbids.
std::optional<bool> YX_fontAttrConfTextView::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    if (forwardedActions().contains(action))
        return _theDocument ? _theDocument->validateEditAction(action, item) : false;
    if (action == QLatin1String("complete:"))
        return false;
    if (_theDocument && _theDocument->isDocumentLocked())
        return false;
    return std::nullopt;
}

void YX_fontAttrConfTextView::keyPressEvent(QKeyEvent* event)
{
    // The pointer is null when no view was set or it has been destroyed; the ignored key then goes
    // on to the parent widget.
    QWidget* path = _TV_eventPath;
    if (!path) {
        event->ignore();
        return;
    }
    // The focus moves before the key is sent, so that the receiver handles it as the focused view
    // and may pass the focus on to the field editor. The test after sending looks for exactly that
    // before taking the focus back.
    path->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
        event->nativeModifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
    QApplication::sendEvent(path, &copy);
    // Unless the key started text editing, the selection keeps the keyboard.
    if (!(_theDocument && _theDocument->isFieldEditorFocused()))
        setFocus(Qt::OtherFocusReason);
    // Accepted whatever the receiver did with its copy, so the key is not offered to the parents
    // as well.
    event->accept();
}

void YX_fontAttrConfTextView::keyReleaseEvent(QKeyEvent* event)
{
    QTextEdit::keyReleaseEvent(event);
    reactivateTextViewIfNeeded();
}

void YX_fontAttrConfTextView::reactivateTextViewIfNeeded()
{
    if (!_needsReactivateTextView)
        return;
    // Cleared first: one request brings one reactivation, and a request made during the call waits
    // for the next key release.
    _needsReactivateTextView = false;
    if (_theDocument)
        _theDocument->reactivateTextView();
}

YX_keyIgnoreTextView::YX_keyIgnoreTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setupTextView(this);
    setReadOnly(true);
    // Has to follow setReadOnly, which sets interaction flags of its own and would allow selecting
    // again.
    setTextInteractionFlags(Qt::NoTextInteraction);
}

// The colour is set as an attribute on the characters: the text is read back, changed over its
// whole length and written into the document again.
void YX_keyIgnoreTextView::setTextBackgroundColor(const QColor& color)
{
    _CW_BGC = color;
    Ref<AttributedString> text = attributedStringFromTextDocument(*document());
    const Range all {0, text->length()};
    if (color.alpha() == 0)
        text->removeAttribute(BackgroundColorAttributeName, all);
    else
        text->addAttribute(BackgroundColorAttributeName, Value(Color::colorWithQColor(color)), all);
    setTextDocumentFromAttributedString(*document(), *text);
}

} // namespace ziv
