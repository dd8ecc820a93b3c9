// The scroll view of the comment pane: it scrolls the note view (or the field editor while that
// edits a comment in its place), and the column above its vertical scroller holds the pane's
// close, orientation and zoom buttons. A frame in the selection colour marks the pane while a
// comment is edited in it.
#pragma once

#include <QScrollArea>

class QToolButton;

namespace ziv {

class QUR_noteScrollView : public QScrollArea {
public:
    explicit QUR_noteScrollView(QWidget* parent = nullptr);

    QToolButton* orientationButton() const { return _orientationButton; }
    QToolButton* closeButton() const { return _closeButton; }
    QToolButton* zoomButton() const { return _zoomButton; }
    void setHighlighed(bool value);
    bool isHighlighted() const { return _isHighlighted; }
    // The orientation button offers the other orientation: "split_hori" while the pane stands
    // beside the editor, "split_vert" while it lies below.
    void setOrientationButtonForVerticalPane(bool vertical);
    QString orientationImageName() const { return _orientationImageName; }

private:
    QToolButton* makeButton(const QString& title, const QString& toolTip);

    QToolButton* _orientationButton = nullptr;
    QToolButton* _closeButton = nullptr;
    QToolButton* _zoomButton = nullptr;
    float _verticalSpace = 39;
    bool _isHighlighted = false;
    QString _orientationImageName = QStringLiteral("split_vert");
};

} // namespace ziv
