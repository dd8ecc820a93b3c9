/*
 * Stacks panes vertically under dividers that report a double click by index, and uses a
 * single-shot timer to turn a burst of resize events into one start and one end.
 */
#include "views/outlineview/YX_docSplitView.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitterHandle>

namespace ziv {

namespace {
class DividerHandle : public QSplitterHandle {
public:
    DividerHandle(Qt::Orientation orientation, YX_docSplitView* parent)
        : QSplitterHandle(orientation, parent)
        , _split(parent)
    {
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !_split->dividerDoubleClicked)
            return;
        // Handle i lies before widget i and QSplitter keeps handle 0 hidden, so the search starts
        // at 1.
        for (int i = 1; i < _split->count(); ++i)
            if (_split->handle(i) == this) {
                _split->dividerDoubleClicked(i);
                return;
            }
    }

private:
    YX_docSplitView* _split;
};
} // namespace

YX_docSplitView::YX_docSplitView(QWidget* parent)
    : QSplitter(Qt::Vertical, parent)
{
    _liveResize.setSingleShot(true);
    connect(&_liveResize, &QTimer::timeout, this, [this] { viewDidEndLiveResize(); });
}

void YX_docSplitView::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // The window's first layout is made up elsewhere: only a resize of a laid-out view counts.
    if (!event->oldSize().isValid())
        return;
    if (!_liveResize.isActive())
        viewWillStartLiveResize(event->oldSize());
    // Each resize restarts the timer: events at 0, 100 and 200 ms end the burst at 350 ms.
    _liveResize.start(LiveResizeSettleMs);
}

void YX_docSplitView::viewDidEndLiveResize()
{
    // After a direct call, a timer left running would report the same burst again.
    _liveResize.stop();
    if (liveResizeEnded)
        liveResizeEnded(width() != _prevSize.width());
}

QSplitterHandle* YX_docSplitView::createHandle()
{
    return new DividerHandle(orientation(), this);
}

} // namespace ziv
