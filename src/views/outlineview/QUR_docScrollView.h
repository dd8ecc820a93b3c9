// The scroll view of an editor pane: its viewport is the pane's drawing view, and the column
// above its vertical scroller holds the pane's split, collapse, zoom and option buttons. A frame
// in the selection colour marks the focused pane while the window has several.
#pragma once

#include <QAbstractScrollArea>

class QToolButton;

namespace ziv {

class YX_baseView;

class QUR_docScrollView : public QAbstractScrollArea {
public:
    explicit QUR_docScrollView(QWidget* parent = nullptr);

    YX_baseView* baseView() const;
    QToolButton* splitButton() const { return _splitButton; }
    QToolButton* collapseButton() const { return _collapseButton; }
    QToolButton* zoomButton() const { return _zoomButton; }
    QToolButton* optionButton() const { return _optionButton; }
    void setHighlighed(bool value);
    bool isHighlighted() const { return _isHighlighted; }
    // Re-reads the scroll ranges from the drawing view's frame size and the viewport.
    void updateScrollRanges();
    // The zoom button's image for a zoom factor: "zoom_button", "zoom_in_button", "zoom_out_button".
    static QString zoomImageNameForFactor(double factor);
    void setZoomImageName(const QString& name);
    QString zoomImageName() const { return _zoomImageName; }

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* makeButton(const QString& title, const QString& toolTip);

    QToolButton* _splitButton = nullptr;
    QToolButton* _collapseButton = nullptr;
    QToolButton* _zoomButton = nullptr;
    QToolButton* _optionButton = nullptr;
    float _horizontalSpace = 0;
    float _verticalSpace = 56;
    bool _isHighlighted = false;
    QString _zoomImageName = QStringLiteral("zoom_button");
};

} // namespace ziv
