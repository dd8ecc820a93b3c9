// The colour well: a button showing a colour, whose click opens the colour chooser.
#pragma once

#include "platform/text/Color.h"

#include <QPointer>
#include <QToolButton>

#include <functional>

namespace ziv {

// A button showing a colour; clicking it opens the colour chooser. Disabled wells keep their
// colour but take no choice.
class ColorWell : public QToolButton {
public:
    explicit ColorWell(const QString& objectName, QWidget* parent = nullptr);

    // Shows the colour; null shows black, as an empty well does.
    void setColor(const Ref<Color>& color);
    const Ref<Color>& color() const { return _color; }
    // The user's choice: shows it and tells the owner.
    void takeColor(const Ref<Color>& color);
    void setAction(std::function<void()> action) { _action = std::move(action); }
    // Closes the chooser left open by this well.
    void deactivate();
    // A non-zero tag marks a well that stands for no colour (set by the colour menu beside it).
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

private:
    void chooseColor();
    void refresh();

    Ref<Color> _color;
    std::function<void()> _action;
    QPointer<QWidget> _chooser;
    int _tag = 0;
};

} // namespace ziv
