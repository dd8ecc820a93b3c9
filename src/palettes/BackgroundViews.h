// Small views that each change one thing of a plain view: a background, a transparent or
// click-catching cover, a colour, the bar backgrounds, and the split views' divider widths.
#pragma once

#include "platform/text/Color.h"

#include <QSplitter>
#include <QWidget>

namespace ziv {

// Draws nothing: what lies beneath shows through.
class QUR_transparentView : public QWidget {
public:
    explicit QUR_transparentView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Looks transparent but takes the clicks over what it covers (the bars lay it over themselves
// while they refresh).
class GuiMaskView : public QWidget {
public:
    explicit GuiMaskView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Filled with its colour; white without one.
class ColorView : public QWidget {
public:
    explicit ColorView(QWidget* parent = nullptr);
    const Ref<Color>& color() const { return _color; }
    void setColor(const Ref<Color>& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ref<Color> _color;
};

// Filled with a fixed grey: the panes (232/255) and the preference panes (224/255).
class PaneBackgroundView : public QWidget {
public:
    explicit PaneBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PreferencePaneView : public QWidget {
public:
    explicit PreferencePaneView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Takes the keyboard focus.
class FirstResponderView : public QWidget {
public:
    explicit FirstResponderView(QWidget* parent = nullptr);
};

// The rounded well behind a toolbar item.
class ToolbarItemBackgroundView : public QWidget {
public:
    explicit ToolbarItemBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The link bar's background: grey in the middle, white at the edges, with a grey line along its
// bottom.
class LinkToolbarBackgroundView : public QWidget {
public:
    explicit LinkToolbarBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A palette's bar background: a grey gradient with a darker line along its bottom.
class PaletteToolbarBackgroundView : public QWidget {
public:
    explicit PaletteToolbarBackgroundView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The document window's split view: a 3-point divider.
class OutlinerDocumentBaseSplitView : public QSplitter {
public:
    explicit OutlinerDocumentBaseSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
};

// The preview pane's split view: an 8-point divider.
class QUR_previewPaneSplitterView : public QSplitter {
public:
    explicit QUR_previewPaneSplitterView(Qt::Orientation orientation, QWidget* parent = nullptr);
};

} // namespace ziv
