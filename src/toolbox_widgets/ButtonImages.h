// The pressed look of image buttons: their picture over a soft shade with hairline edges, shown
// while the button is on.
#pragma once

class QAbstractButton;
class QButtonGroup;

namespace ziv {

// The button's icon gets, for its on state, the shaded picture of width x height points.
void addHighlightImageToControl(QAbstractButton* button, int width, int height, bool vertical);
// The same for every button of the group, each at its own size.
void addHighlightImageToMatrixButtons(QButtonGroup* matrix, bool vertical);

} // namespace ziv
