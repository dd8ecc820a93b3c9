// One deferred pass of a window, a bar or a panel: each request replaces the pending one, so a
// burst of requests gives one run the delay after the last. One timer for the life of its owner,
// so the requests that every edit makes cost no allocation.
#pragma once

#include <QTimer>

#include <algorithm>
#include <functional>

namespace ziv {

class DebouncedPass {
public:
    explicit DebouncedPass(std::function<void()> work)
        : _work(std::move(work))
    {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { _work(); });
    }
    DebouncedPass(const DebouncedPass&) = delete;
    DebouncedPass& operator=(const DebouncedPass&) = delete;

    void request(double seconds) { _timer.start(int(std::max(0.0, seconds) * 1000.0 + 0.5)); }
    void cancel() { _timer.stop(); }
    bool isPending() const { return _timer.isActive(); }

private:
    std::function<void()> _work;
    QTimer _timer;
};

} // namespace ziv
