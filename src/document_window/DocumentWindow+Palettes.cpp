// The window as the palettes and the controller's colour and border commands meet it.
#include "document_window/DocumentWindow.h"

#include "document_window/WindowPaletteServices.h"

namespace ziv {

StylingServices* DocumentWindow::stylingServices() const
{
    return const_cast<WindowStylingServices*>(&_stylingServices);
}

StyleExtrasServices* DocumentWindow::styleExtrasServices() const
{
    return const_cast<WindowStylingServices*>(&_stylingServices);
}

} // namespace ziv
