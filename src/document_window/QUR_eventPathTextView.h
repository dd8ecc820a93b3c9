// The invisible text view that takes the keys while whole items, not text, are selected. Its key
// handling turns keys into action names the way a text view does (arrows into moveUp: and its
// kin, page keys into scrollPageDown:, ...), and it sends the outline-navigation, deletion and
// click-shortcut actions on to its document; everything else it handles as an ordinary text view
// on its own hidden text.
#pragma once

#include "platform/actions/Responder.h"

#include <QPlainTextEdit>

namespace ziv {

class QUR_eventPathTextView : public QPlainTextEdit, public Responder {
public:
    explicit QUR_eventPathTextView(QWidget* parent = nullptr);

    // The document the actions go to; not owned. Without one the forwarded actions do nothing.
    void setDocument(Responder* document) { _theDocument = document; }
    Responder* document() const { return _theDocument.get(); }

    QString responderClassName() const override { return QStringLiteral("QUR_eventPathTextView"); }
    // The action a key stands for, empty for a key a text view types.
    static QString actionForKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override { }

private:
    void forward(const QString& received, const QString& sent, bool withoutSender = false);

    WeakResponder _theDocument;
};

} // namespace ziv
