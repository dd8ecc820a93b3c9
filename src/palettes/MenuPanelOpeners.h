// Buttons that open the pop-up colour menu or the box-style menu below themselves and hand the
// choice to a function: the arrows beside the colour and border buttons of the toolbar and the
// bars. The button stays pressed while its menu is open; pressing it again closes the menu.
#pragma once

#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"

#include <functional>

class QToolButton;

namespace ziv {

// The colour picked (null: no colour).
void attachColorMenu(QToolButton* button, std::function<void(const Ref<Color>&)> chosen);
// The box-style record picked ({"style", "description"}).
void attachBoxMenu(QToolButton* button, std::function<void(const Ref<Dictionary>&)> chosen);

} // namespace ziv
