// A button that pops up every font family, each entry in its own face, and reports the chosen
// family's font to an external receiver.
#pragma once

#include "platform/text/Font.h"

#include <QToolButton>

#include <functional>
#include <vector>

namespace ziv {

class FontPickerButton : public QToolButton {
public:
    explicit FontPickerButton(QWidget* parent = nullptr);

    // The chosen font; null before a choice.
    const Ref<Font>& font() const { return _font; }
    // Who hears of a choice (`setExternalTarget:` with `setExternalAction:`).
    void setExternalAction(std::function<void(const Ref<Font>&)> action) { _extAction = std::move(action); }
    // The families at 14 points, case-insensitively sorted, each once; built on first use.
    const std::vector<Ref<Font>>& fontList();

    // The font for showing a name in a control: the face at `pixels` screen pixels, as the
    // platform's points were.
    static QFont controlFont(const Ref<Font>& font, int pixels);

    // `chooseFont:`: the menu named "Font Picker" at the button.
    void chooseFont();
    // `doneChoosingFont:`: the entry at the index was chosen; an index out of range does nothing.
    void doneChoosingFont(int index);

private:
    std::vector<Ref<Font>> _fontList;
    bool _listBuilt = false;
    Ref<Font> _font;
    std::function<void(const Ref<Font>&)> _extAction;
};

} // namespace ziv
