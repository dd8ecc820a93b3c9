// A small editor of text attributes: font family, size, bold and italic, text colour, and a
// sample drawn with them. Every change is sent to the action with the new attributes.
#pragma once

#include "platform/values/Dictionary.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;

namespace ziv {

class ColorWell;

class FontAttributesView : public QWidget {
public:
    explicit FontAttributesView(QWidget* parent = nullptr);

    void setAction(std::function<void(const Ref<Dictionary>&)> action) { _action = std::move(action); }
    // Shows the attributes; sends nothing.
    void setTextAttributes(const Ref<Dictionary>& attributes);
    // A copy of the shown attributes with the controls' font and colour.
    Ref<Dictionary> textAttributes() const;

    QFontComboBox* familyPopUp() const { return _family; }
    QDoubleSpinBox* sizeField() const { return _size; }
    QCheckBox* boldSwitch() const { return _bold; }
    QCheckBox* italicSwitch() const { return _italic; }
    ColorWell* colorWell() const { return _color; }

private:
    void changed();
    void updateSample();

    Ref<Dictionary> _attributes;
    QFontComboBox* _family = nullptr;
    QDoubleSpinBox* _size = nullptr;
    QCheckBox* _bold = nullptr;
    QCheckBox* _italic = nullptr;
    ColorWell* _color = nullptr;
    QLabel* _sample = nullptr;
    bool _updating = false;
    std::function<void(const Ref<Dictionary>&)> _action;
};

// "Family 12.0": how the panes name a font in one line.
QString describeFont(const Ref<Dictionary>& attributes);

} // namespace ziv
