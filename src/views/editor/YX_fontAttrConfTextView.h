// The hidden text view that is first responder while whole fields or items (not a range of text)
// are selected: it holds the texts of the selected fields, so that the font panel, the ruler and
// the text commands act on it; its edit commands go to the document, and typed keys go on to the
// window's event-path view, which turns them into outline commands.
#pragma once

#include "controller/ControllerOwner.h"
#include "platform/actions/Responder.h"
#include "platform/text/AttributedString.h"

#include <QPointer>
#include <QTextEdit>

#include <memory>

namespace ziv {

// What the configurer asks of its document window.
class FontConfigurerDocument {
public:
    virtual ~FontConfigurerDocument() = default;
    // Refills the configurer from the selected fields.
    virtual void updateFontConfiguraterTextView() = 0;
    // Runs one of the forwarded edit commands on the selected items; and validates it.
    virtual void performEditAction(const QString& action, QObject* sender) = 0;
    virtual bool validateEditAction(const QString& action, QAction* item) const
    {
        (void)action;
        (void)item;
        return true;
    }
    virtual bool isDocumentLocked() const { return false; }
    // Puts the field editor back on the field at the cursor (after a held key was released).
    virtual void reactivateTextView() { }
    // Whether the window's keyboard focus is the field editor now.
    virtual bool isFieldEditorFocused() const { return false; }
};

class YX_fontAttrConfTextView : public QTextEdit, public FontConfigurer, public Responder {
public:
    explicit YX_fontAttrConfTextView(QWidget* parent = nullptr);

    void setDocument(FontConfigurerDocument* document) { _theDocument = document; }
    QWidget* eventPathTextView() const { return _TV_eventPath; }
    void setEventPathTextView(QWidget* view) { _TV_eventPath = view; }

    // --- FontConfigurer
    void setNeedsReloadText(bool value) override { _needsReloadText = value; }
    bool needsReloadText() const override { return _needsReloadText; }
    void setNeedsReactivateTextView() override { _needsReactivateTextView = true; }
    bool needsReactivateTextView() const override { return _needsReactivateTextView; }
    // A key was released: the field editor comes back when a held key asked for it.
    void reactivateTextViewIfNeeded();
    // The text commands' view of it; refilled first when stale.
    TextResponder* textResponder() override;

    // The text, refilled from the selection first when it is stale.
    Ref<AttributedString> textStorage();
    // Shows the text (the document's refill).
    void setAttributedText(const Ref<AttributedString>& text);
    // An empty list is ignored (the selection stays); the first range stands for the list.
    void setSelectedRanges(const std::vector<Range>& ranges);

    // --- Responder
    QString responderClassName() const override { return QStringLiteral("YX_fontAttrConfTextView"); }
    std::optional<bool> validateMenuItem(QAction* item) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    FontConfigurerDocument* _theDocument = nullptr; // not owned
    QPointer<QWidget> _TV_eventPath;
    bool _needsReloadText = true;
    bool _needsReactivateTextView = false;
    std::unique_ptr<TextResponder> _textResponder;
    // The document's text as last read back, dropped when the document changes.
    Ref<AttributedString> _readText;
    const QTextDocument* _readDocument = nullptr;
};

// A sample text that ignores the keyboard and the mouse, its background taken from a colour well.
class YX_keyIgnoreTextView : public QTextEdit {
public:
    explicit YX_keyIgnoreTextView(QWidget* parent = nullptr);
    // A fully transparent colour removes the text's background; any other paints all of it.
    void setTextBackgroundColor(const QColor& color);
    QColor colorWellForTextBackground() const { return _CW_BGC; }

protected:
    void keyPressEvent(QKeyEvent*) override { }
    void keyReleaseEvent(QKeyEvent*) override { }
    void mousePressEvent(QMouseEvent*) override { }
    void mouseReleaseEvent(QMouseEvent*) override { }
    bool canInsertFromMimeData(const QMimeData*) const override { return false; }

private:
    QColor _CW_BGC;
};

} // namespace ziv
