// The ruler above the editor panes: ticks in the unit the preferences name, counted from an
// origin the window sets and scaled with the editor's zoom; while the field editor edits a text
// it is the ruler's client, whose paragraph settings the ruler shows and edits.
#pragma once

#include "toolbox_widgets/TextRulerView.h"

namespace ziv {

class RulerView : public TextRulerView {
public:
    explicit RulerView(QWidget* parent = nullptr);
};

} // namespace ziv
