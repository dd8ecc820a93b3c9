// The format bar: font family and size, bigger and smaller, text and background colour, bold,
// italic, underline, outline, strikethrough, shadow, copy and paste of font and ruler, alignment,
// line breaking, colour label, favourite font, field type and the jot button. Its states come
// from the text view that has the keyboard focus.
#pragma once

#include "panes/BarPalette.h"

#include "platform/text/Color.h"

class QButtonGroup;

namespace ziv {

class FontPickerButton;

class FontToolbar : public BarPalette {
public:
    explicit FontToolbar(DocumentWindow* document);

    FontPickerButton* fontPicker() const { return BTN_font_face_menu; }
    QButtonGroup* alignment() const { return MTRX_align; }

    // The colour commands: a colour chosen from the menu, and the buttons that re-apply it.
    void changeForegroundColorWithMenu(const Ref<Color>& color);
    void changeBackgroundColorWithMenu(const Ref<Color>& color);
    // The size pop-up's entry: nothing unless it reads as a positive number.
    void changeTextSizeFromList(const QString& title);

protected:
    void refresh() override;

private:
    QToolButton* addColorMenu(const QString& name, bool foreground);

    FontPickerButton* BTN_font_face_menu = nullptr;
    QButtonGroup* MTRX_align = nullptr;
    Ref<Color> _fgColor;
    Ref<Color> _bgColor;
};

} // namespace ziv
