// The pane classes of the Preferences window in list order; an entry that makes no pane is left
// out and the panes after it take the following indexes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace ziv {

class PreferencePane;

using PreferencePaneFactory = std::function<std::unique_ptr<PreferencePane>()>;
const std::vector<PreferencePaneFactory>& preferencePaneClasses();

} // namespace ziv
