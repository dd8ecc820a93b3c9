// The small controls the panes share: the colour well, pop-ups whose items carry tags, switches
// found by name, and the panes' icons.
#pragma once

#include "platform/text/Color.h"
#include "toolbox_widgets/ColorWell.h"

#include <QIcon>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QWidget;

namespace ziv {

QCheckBox* makeSwitch(const char* objectName, const QString& title, QWidget* parent = nullptr);
// A pop-up of (title, tag) items; a null title is a separator.
QComboBox* makePopUp(const char* objectName, std::initializer_list<std::pair<const char*, int>> items,
    QWidget* parent = nullptr);
// The item with the tag, or none (index -1) when no item carries it.
void selectItemWithTag(QComboBox* popUp, int tag);
// The tag of the selected item; -1 when nothing is selected.
int selectedTag(const QComboBox* popUp);
QLineEdit* makeTextField(const char* objectName, QWidget* parent = nullptr);

// The view of a pane that renames and recolours the entries of a fixed list: the list
// ("BRWS_label") with the selected entry's name ("TEXT_label") and colour well ("CW_label") beside it.
struct NamedColorsView {
    QWidget* view = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* name = nullptr;
    ColorWell* well = nullptr;
};
// Arrow keys move the list's selection and the fields follow it, as clicks do: `selected` runs
// for both; `nameFinished` when the name field's editing ends, `colorChosen` on a well choice.
NamedColorsView makeNamedColorsView(const char* viewName, QSize iconSize, std::function<void()> selected,
    std::function<void()> nameFinished, std::function<void()> colorChosen);

// A pane's icon: its initials on a coloured tile, 32 x 32.
QIcon paneIcon(const QString& className);

} // namespace ziv
