// The item bar: the per-item flags (lock, bookmark, fold, visibility, comment, attributes,
// checkbox, check mark, page break), the label and filter pop-ups, and the background colour and
// box style buttons that re-apply the last choice. Each two-faced button shows what its next click
// will do; two indicators show which items the modifier keys held make the commands act on.
#pragma once

#include "panes/BarPalette.h"

#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"

class QLabel;

namespace ziv {

class ItemPalette : public BarPalette {
public:
    explicit ItemPalette(DocumentWindow* document);

    // "ZiV flags changed": the two indicators for the keys held.
    void flagsChangedWithModifiers(Qt::KeyboardModifiers modifiers);
    // The indicator images for exactly these keys: (box and colour commands, other commands).
    static std::pair<QString, QString> indicatorImages(Qt::KeyboardModifiers modifiers);
    QLabel* modeIndicator(int which) const { return which == 3 ? IMGV_mode_3 : IMGV_mode_4; }

    // The colour and box style commands.
    void changeColorWithMenu(const Ref<Color>& color);
    void changeBackgroundColor();
    void changeBoxStyleWithMenu(const Ref<Dictionary>& boxStyle);
    void changeBoxStyle();
    const Ref<Color>& lastColor() const { return _bgColor; }
    const Ref<Dictionary>& lastBoxStyle() const { return _lastSelectedBoxStyle; }

protected:
    void refresh() override;

private:
    void udateBoxButtonImage();
    void setIconForBackgroundColor(const Ref<Color>& color);

    QLabel* IMGV_mode_3 = nullptr;
    QLabel* IMGV_mode_4 = nullptr;
    Ref<Color> _bgColor;
    Ref<Dictionary> _lastSelectedBoxStyle;
};

} // namespace ziv
