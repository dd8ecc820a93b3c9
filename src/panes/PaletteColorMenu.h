// The colour menu button beside a colour well of a palette: the shared pop-up colour menu;
// "No Color" marks the well as standing for no colour (tag 1, shown white) and runs the well's
// action as a chosen colour does.
#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace ziv {

class ColorWell;

QToolButton* makeColorMenuButton(QWidget* parent, const QString& name, ColorWell* client);

} // namespace ziv
