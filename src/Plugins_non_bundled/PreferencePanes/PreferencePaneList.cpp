/*
 * Builds the table of factories from which the Preferences window makes its panes. Each entry
 * creates a new pane when called, and the caller owns the result. The panel walks the table in
 * order, so an entry's position fixes the pane's button and its index.
 */
#include "Plugins_non_bundled/PreferencePanes/PreferencePaneList.h"

#include "Plugins_non_bundled/PreferencePanes/BackgroundColors/PreferencePaneBackgroundColors.h"
#include "Plugins_non_bundled/PreferencePanes/ColorLabels/PreferencePaneColorLabels.h"
#include "Plugins_non_bundled/PreferencePanes/DateFormat/PreferencePaneDateFormat.h"
#include "Plugins_non_bundled/PreferencePanes/Document/PreferencePaneDocument.h"
#include "Plugins_non_bundled/PreferencePanes/DragAndDrop/PreferencePaneDragAndDrop.h"
#include "Plugins_non_bundled/PreferencePanes/Editor/PreferencePaneEditor.h"
#include "Plugins_non_bundled/PreferencePanes/Fonts/PreferencePaneFonts.h"
#include "Plugins_non_bundled/PreferencePanes/General/PreferencePaneGeneral.h"
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/PreferencePaneKeyBindings.h"

namespace ziv {

namespace {
// The lambda captures nothing and returns the concrete pane as a base pointer, so one function
// type serves every class.
template<class Pane> PreferencePaneFactory paneClass()
{
    return [] { return std::unique_ptr<PreferencePane>(new Pane); };
}
} // namespace

const std::vector<PreferencePaneFactory>& preferencePaneClasses()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. Moving an entry changes the indexes passed to selectPanel.
    static const std::vector<PreferencePaneFactory> classes = {
        paneClass<PreferencePaneGeneral>(),
        paneClass<PreferencePaneDocument>(),
        paneClass<PreferencePaneEditor>(),
        paneClass<PreferencePaneDragAndDrop>(),
        paneClass<PreferencePaneColorLabels>(),
        paneClass<PreferencePaneFonts>(),
        paneClass<PreferencePaneBackgroundColors>(),
        paneClass<PreferencePaneDateFormat>(),
        paneClass<PreferencePaneKeyBindings>(),
    };
    return classes;
}

} // namespace ziv
