// What the document window benchmarks share: a window over a package, set up as the tests'
// windows are (no preferences, empty copied defaults).
#pragma once

#include "bench_support.h"

#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"

#include <memory>

namespace ziv::bench {

// The window with the package at `path` read into it; null when it cannot be read.
inline std::unique_ptr<DocumentWindow> openWindow(const QString& path)
{
    auto window = std::make_unique<DocumentWindow>();
    window->setPreferences(Dictionary::create());
    window->outlinerDocument().setCopiedDefaults(Dictionary::create());
    if (!window->openDocument(path))
        return nullptr;
    return window;
}

} // namespace ziv::bench
