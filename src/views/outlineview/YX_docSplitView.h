// The split view that holds a document window's editor panes: its dividers take a double click,
// which removes the pane below them.
#pragma once

#include <QSplitter>
#include <QTimer>

#include <functional>

namespace ziv {

class YX_docSplitView : public QSplitter {
public:
    explicit YX_docSplitView(QWidget* parent = nullptr);
    // Told the index of the divider double-clicked (the divider above the pane of that index).
    std::function<void(int)> dividerDoubleClicked;

    // A live resize is a burst of resizes (the window's edge being dragged): it ends once no
    // resize came for LiveResizeSettleMs. Told whether the width differs from the burst's start.
    std::function<void(bool widthChanged)> liveResizeEnded;
    static constexpr int LiveResizeSettleMs = 150;
    bool inLiveResize() const { return _liveResize.isActive(); }
    void viewWillStartLiveResize(QSize size) { _prevSize = size; }
    void viewDidEndLiveResize();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize _prevSize;
    QTimer _liveResize;
};

} // namespace ziv
