// The composer of one date format: the format's text, a pop-up of ready-made formats that
// replace it, a pop-up of conversion specifiers inserted at the caret, and a sample of the
// current date in the format. Every change is sent to the target's action.
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace ziv {

class PreferencePaneDateFormatterView : public QWidget {
public:
    explicit PreferencePaneDateFormatterView(const QString& objectName, QWidget* parent = nullptr);

    // The specifiers the pop-up offers, from index 1 (index 0 is the pop-up's title); an empty
    // entry is a separator.
    static const QStringList& specifiers();
    static const QStringList& presets();
    // Why the format cannot make a stamp (an unknown or unfinished "%" sequence); empty when it can.
    static QString formatProblem(const QString& format);

    void setTargetAction(std::function<void(PreferencePaneDateFormatterView*)> action)
    {
        _action = std::move(action);
    }
    // A null or empty format shows "%c".
    void setDateFormat(const QString& format);
    // The field's text, "%c" when it is empty.
    QString dateFormat() const;
    // Disabling also empties the format and the sample.
    void setEnabled(bool enabled);

    // The specifier pop-up's item at that index, the preset with that tag, or the format field.
    void changeFormatFromSpecifier(int index);
    void changeFormatFromPreset(int tag);
    void changeFormat();
    void controlTextDidChange();

    QLineEdit* formatField() const { return TEXT_format; }
    QLabel* sampleField() const { return TEXT_sample; }
    QComboBox* presetsPopUp() const { return PUB_presets; }
    QComboBox* formatPopUp() const { return PUB_format; }

private:
    void makeUpGUI();
    void updateSample();
    void sendAction();

    QComboBox* PUB_presets = nullptr;
    QComboBox* PUB_format = nullptr;
    QLineEdit* TEXT_format = nullptr;
    QLabel* TEXT_sample = nullptr;
    bool _guiInitDone = false;
    QStringList _forms;
    std::function<void(PreferencePaneDateFormatterView*)> _action;
};

} // namespace ziv
