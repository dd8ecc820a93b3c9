/*
 * Answers the editing controller's palette and library requests by passing each one on to a shared
 * object: the background colour palette, the border palette, the palette services or the library
 * manager. It keeps no state of its own, so what it returns is whatever those objects hold at the
 * time of the call. The two save commands hand their object to the library sheet or the file
 * panel, over the window that is active then.
 */
#include "document_window/WindowPaletteServices.h"

#include "controller/LibraryManager.h"
#include "document_window/LibrarySaveSheet.h"

#include <QApplication>

#include "palettes/BackgroundColorPalette.h"
#include "palettes/BorderConfiguratorView.h"
#include "palettes/BorderPalette.h"
#include "palettes/PaletteServices.h"

namespace ziv {

WindowPaletteServices& WindowPaletteServices::shared()
{
    // Made on the first call and kept until the program ends.
    static WindowPaletteServices services;
    return services;
}

void WindowPaletteServices::activateColorWellForBackgroundColor()
{
    BackgroundColorPalette::sharedInstance()->activateColorWellForBackgroundColor();
}

Ref<Array> WindowPaletteServices::backgroundColorsArray() const
{
    return PaletteServices::arrayOf(PaletteServices::shared().backgroundColorsArray);
}

Ref<Array> WindowPaletteServices::defaultLineStyles() const
{
    // The namespace is needed: without it the name would find this method itself, which would call
    // itself without end.
    return ziv::defaultLineStyles();
}

Ref<Array> WindowPaletteServices::customLineStyles() const
{
    return PaletteServices::arrayOf(PaletteServices::shared().customLineStyles);
}

Ref<Array> WindowPaletteServices::customBoxStyles() const
{
    return PaletteServices::arrayOf(PaletteServices::shared().customBoxStyles);
}

bool WindowPaletteServices::isBorderPaletteVisible() const
{
    // exists() is asked first, so with no border palette the answer is false and sharedInstance()
    // is not reached.
    return BorderPalette::exists() && BorderPalette::sharedInstance()->isVisible();
}

Ref<Array> WindowPaletteServices::styleSheetLibraryList() const
{
    return LibraryManager::sharedInstance().styleSheetLibraryList();
}

void WindowPaletteServices::saveToLibrary(
    const Ref<Dictionary>& object, const QString& type, const QString& titleKey, const QString& extension)
{
    // The active window is looked up at the moment of the call, and is null when no window of the
    // application is active.
    saveObjectToLibrary(QApplication::activeWindow(), object, type, titleKey, extension);
}

void WindowPaletteServices::saveToFile(
    const Ref<Dictionary>& object, const QString& type, const QString& titleKey, const QString& extension)
{
    (void)type;
    saveObjectToFile(QApplication::activeWindow(), object, titleKey, extension);
}

void WindowPaletteServices::updateStyleSheetLibraryList()
{
    LibraryManager::sharedInstance().updateStyleSheetLibraryList();
}

} // namespace ziv
