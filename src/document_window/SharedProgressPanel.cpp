/*
 * Holds one plain panel pointer, which must be replaced or nulled before that panel is destroyed.
 */
#include "document_window/SharedProgressPanel.h"

namespace ziv {

namespace {
SharedProgressPanel* g_panel = nullptr;
} // namespace

void SharedProgressPanel::install(SharedProgressPanel* panel)
{
    g_panel = panel;
}

SharedProgressPanel* SharedProgressPanel::installed()
{
    return g_panel;
}

} // namespace ziv
