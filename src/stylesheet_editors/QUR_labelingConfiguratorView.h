// The list-labelling panel of the rule editor: the list format of a "list-style-type" rule and,
// for the custom format, the labelling dictionary kept under "list-style".
#pragma once

#include "platform/values/Dictionary.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace ziv {

class QUR_labelingConfiguratorView : public QWidget {
public:
    // The custom format's code and the label style that labels with a string of characters.
    static constexpr int CustomFormat = -1;
    static constexpr int CharacterStyle = -2;

    explicit QUR_labelingConfiguratorView(QWidget* parent = nullptr);

    // Loads the view with a format code and, for the custom format, its labelling dictionary.
    void setLabelingFormat(int format, const Ref<Dictionary>& dictionary);
    // The tag of the chosen format.
    int formatValue() const;
    // A new labelling dictionary built from the controls.
    Ref<Dictionary> labelingDictionary() const;

    void changeFormat(QObject* sender);
    void changeConfiguration(QObject* sender);

    // The name of a list format code ("decimal" for 3); empty for a code that has none.
    static QString nameOfFormat(int code);
    // The name a custom label style stores as "type".
    static QString nameOfLabelStyle(int tag);

    QComboBox* formatMenu() const { return PUB_format; }
    QComboBox* styleMenu() const { return PUB_labeling_style; }
    QComboBox* digitMenu() const { return PUB_labeling_digit; }
    QLineEdit* prefixField() const { return TEXT_labeling_prefix; }
    QLineEdit* hyphenField() const { return TEXT_labeling_hyphen; }
    QLineEdit* suffixField() const { return TEXT_labeling_suffix; }
    QLineEdit* characterField() const { return TEXT_labeling_char; }

private:
    void enableCustomControls(bool enabled);

    QComboBox* PUB_format = nullptr;
    QComboBox* PUB_labeling_style = nullptr;
    QComboBox* PUB_labeling_digit = nullptr;
    QLineEdit* TEXT_labeling_prefix = nullptr;
    QLineEdit* TEXT_labeling_hyphen = nullptr;
    QLineEdit* TEXT_labeling_suffix = nullptr;
    QLineEdit* TEXT_labeling_char = nullptr;
};

} // namespace ziv
