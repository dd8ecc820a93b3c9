// The small buttons of a pane that stand in a column above its vertical scroller (close, split,
// zoom and the like), as the editor and comment panes show them.
#pragma once

#include <QString>

#include <initializer_list>

class QAbstractScrollArea;
class QToolButton;

namespace ziv {

// An 11 x 11 flat button with a one-character title in a 9-pixel font.
QToolButton* makeScrollerButton(const QString& title, const QString& toolTip);
// Stacks the buttons, centred and `spacing` pixels apart, in a column `height` high put above the
// area's vertical scroller.
void addScrollerButtonColumn(
    QAbstractScrollArea* area, std::initializer_list<QToolButton*> buttons, int spacing, int height);

} // namespace ziv
