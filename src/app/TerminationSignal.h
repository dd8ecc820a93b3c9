// SIGTERM (a logout, a shutdown, `kill`) turned into a call on the main thread: the signal handler
// only writes a byte into a pipe, and the event loop reads it and calls the handler given.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace ziv {

class TerminationSignal : public QObject {
public:
    // One at a time: a second one replaces the first's handler.
    explicit TerminationSignal(std::function<void()> handler, QObject* parent = nullptr);
    ~TerminationSignal() override;
    bool isInstalled() const { return _notifier != nullptr; }

private:
    std::function<void()> _handler;
    QSocketNotifier* _notifier = nullptr;
};

} // namespace ziv
