// The pictures of the toolbar and the bars: a pictogram for each image name the items use, drawn
// at the asked size, and the button images that show the last chosen colours and border style.
#pragma once

#include "platform/text/Color.h"
#include "platform/values/Dictionary.h"

#include <QIcon>
#include <QImage>
#include <QString>

namespace ziv {

// The pictogram of an image name ("AddChild", "font_bold", "moveLeft_s", ...) as a square of
// `size` pixels; names without a drawing of their own get a framed abbreviation of the label.
QImage toolbarImageNamed(const QString& name, int size, const QString& label = QString());
QIcon toolbarIconNamed(const QString& name, int size, const QString& label = QString());

// 18 by 18: a "T" in the colour (black for none) with its shadow, over a white square.
QImage textForegroundColorImage(const Ref<Color>& color);
// 18 by 18: a "T" over a tile of the colour (white for none).
QImage textBackgroundColorImage(const Ref<Color>& color);
// 18 by 18: a tile of the colour (half black, half white for none) with a black corner square.
QImage backgroundColorImage(const Ref<Color>& color);
// `size` square: the sample of the box style's "style" borders; blank for no style.
QImage boxStyleImage(const Ref<Dictionary>& boxStyle, int size, bool checker);

} // namespace ziv
