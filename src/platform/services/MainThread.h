// Running work on the main thread (the thread of the application object), waiting for it or not.
#pragma once

#include <functional>

namespace ziv {

// True on the application object's thread; without an application object, on the thread that
// started the program.
bool isMainThread();

// Runs `work` on the main thread. On the main thread itself, or when no application object
// exists (nothing would ever run it), it runs at once, before this returns. From another thread
// it is handed to the main thread's event loop; with `wait` the caller blocks until it has run,
// so the main thread must not itself be blocked waiting for this caller.
void runOnMainThread(std::function<void()> work, bool wait);

} // namespace ziv
