/*
 * Compares the current thread with the application object's to decide whether work runs at once or
 * is posted there through Qt's queued invocation.
 */
#include "platform/services/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <thread>

namespace ziv {

namespace {
// Static initialisation runs on the thread that starts the program.
const std::thread::id gStartThread = std::this_thread::get_id();
} // namespace

bool isMainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == gStartThread;
}

void runOnMainThread(std::function<void()> work, bool wait)
{
    if (!work)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // The blocking kind can be used only because the caller is known to be on another thread; on
    // the receiver's own thread it would deadlock.
    QMetaObject::invokeMethod(
        app, std::move(work), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace ziv
