// A button showing a colour; clicking it opens the colour chooser, which then edits the well
// (the well is "active" while its chooser is open). Disabled wells keep their colour but take no
// choice. A colour menu button may drive the well: a non-zero tag then says the well stands for
// no colour, and whoever reads the well's colour looks at the tag first.
#pragma once

#include "platform/text/Color.h"

#include <QPointer>
#include <QToolButton>

#include <functional>

namespace ziv {

class ColorWell : public QToolButton {
public:
    explicit ColorWell(const QString& objectName, QWidget* parent = nullptr);

    // Shows the colour; null shows black, as an empty well does.
    void setColor(const Ref<Color>& color);
    const Ref<Color>& color() const { return _color; }
    // The user's choice: shows it and tells the owner.
    void takeColor(const Ref<Color>& color);
    void setAction(std::function<void()> action) { _action = std::move(action); }
    // Tells the owner as a choice would, with the colour as it is.
    void sendAction();
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    // Opens the chooser on this well (one chooser per well).
    void activate();
    bool isActive() const { return _chooser && _chooser->isVisible(); }
    // Closes the chooser left open by this well.
    void deactivate();

private:
    void refresh();

    Ref<Color> _color;
    std::function<void()> _action;
    QPointer<QWidget> _chooser;
    int _tag = 0;
};

} // namespace ziv
