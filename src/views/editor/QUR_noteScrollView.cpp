/*
 * Sets up the pane's scroll area with its three buttons and switches its two visible states, the
 * frame and the orientation button. Tool tips are written as English keys and looked up in the
 * GUIStrings table. No clicks are connected here: the owner reaches the buttons through the
 * accessors.
 */
#include "views/editor/QUR_noteScrollView.h"

#include "platform/services/StringTables.h"
#include "toolbox_widgets/ScrollerButtons.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScrollBar>
#include <QToolButton>

namespace ziv {

namespace {
QString guiString(const QString& key)
{
    return localizedString(QStringLiteral("GUIStrings"), key);
}
} // namespace

QUR_noteScrollView::QUR_noteScrollView(QWidget* parent)
    : QScrollArea(parent)
{
    // The button column stands above this scroller, so it stays even when the note fits the pane.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Close first, then orientation and zoom, 13 points apart, above the vertical scroller.
    _closeButton = makeButton(QStringLiteral("x"), QStringLiteral("Click to close the comment."));
    _orientationButton = makeButton(QStringLiteral("-"), QStringLiteral("Make Comment Editor Vertical"));
    _zoomButton = makeButton(QStringLiteral("+"),
        QStringLiteral(
            "Click to zoom in. Option + click to zoom out. Shift + click to set to 100 %. Control + click to "
            "show menu."));
    addScrollerButtonColumn(this, {_closeButton, _orientationButton, _zoomButton}, 2, int(_verticalSpace));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

QToolButton* QUR_noteScrollView::makeButton(const QString& title, const QString& toolTip)
{
    return makeScrollerButton(title, guiString(toolTip));
}

void QUR_noteScrollView::setHighlighed(bool value)
{
    if (_isHighlighted == value)
        return;
    _isHighlighted = value;
    // The frame itself marks the pane: a plain box in the selection colour while highlighted.
    if (value) {
        QPalette colours = palette();
        // A plain box frame is drawn in the WindowText colour, so this role alone recolours it.
        // The colour is read at the moment of highlighting.
        colours.setColor(QPalette::WindowText, QGuiApplication::palette().color(QPalette::Highlight));
        setPalette(colours);
        setFrameStyle(QFrame::Box | QFrame::Plain);
    } else {
        // A default palette sets no roles of its own, so the inherited colours return.
        setPalette(QPalette());
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    }
    update();
}

// Image name, property, text and tool tip change together. The button starts out with the text and
// tool tip that false gives.
void QUR_noteScrollView::setOrientationButtonForVerticalPane(bool vertical)
{
    _orientationImageName = vertical ? QStringLiteral("split_hori") : QStringLiteral("split_vert");
    _orientationButton->setProperty("imageName", _orientationImageName);
    _orientationButton->setText(vertical ? QStringLiteral("|") : QStringLiteral("-"));
    _orientationButton->setToolTip(guiString(vertical ? QStringLiteral("Make Comment Editor Horizontal")
                                                      : QStringLiteral("Make Comment Editor Vertical")));
}

} // namespace ziv
