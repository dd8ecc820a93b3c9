// Puts the pop-up colour and box-style menus and the date, duration and colour-label pickers
// under the application's watch, so that a click outside an open one closes it, also while a caller
// waits on it modally.
#pragma once

namespace ziv {

class Application;

// Once per application; the pickers are made on the spot and live as long as the process.
void registerPopUpPickers(Application& application);

} // namespace ziv
