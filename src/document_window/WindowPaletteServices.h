// What the editing controller's colour and border commands need of the application's palettes:
// the background-colour palette's colour well, the application's background colours, the line
// and box styles the border commands are built from, and whether the border palette is open.
// One instance serves every window.
#pragma once

#include "controller/StyleExtrasServices.h"
#include "controller/StylingServices.h"

namespace ziv {

class WindowPaletteServices : public StylingServices, public StyleExtrasServices {
public:
    static WindowPaletteServices& shared();

    void activateColorWellForBackgroundColor() override;
    Ref<Array> backgroundColorsArray() const override;

    Ref<Array> defaultLineStyles() const override;
    Ref<Array> customLineStyles() const override;
    Ref<Array> customBoxStyles() const override;
    bool isBorderPaletteVisible() const override;
    // The library's stylesheets, in the order of the library menus.
    Ref<Array> styleSheetLibraryList() const override;
    void updateStyleSheetLibraryList() override;
    // Into the library through its sheet, over the active window.
    void saveToLibrary(const Ref<Dictionary>& object, const QString& type, const QString& titleKey,
        const QString& extension) override;
    // Into a file of the user's choice, through the save panel with the title beside the name.
    void saveToFile(const Ref<Dictionary>& object, const QString& type, const QString& titleKey,
        const QString& extension) override;
};

} // namespace ziv
