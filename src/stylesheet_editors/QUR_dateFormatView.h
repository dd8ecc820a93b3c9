// The sub-panel in which a date column's format is chosen: the format field, ready-made formats,
// format elements inserted at the cursor, and the current date shown in the format.
#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace ziv {

class QUR_dateFormatView : public QWidget {
public:
    explicit QUR_dateFormatView(QWidget* parent = nullptr);

    // Shows the format; null or empty shows "%c".
    void setDateFormat(const QString& format);
    // The format shown; "%c" when the field is empty.
    QString dateFormat() const;
    // (Re)builds the preset pop-up with today's date in each preset.
    void makeUpGUI();
    // The action of the preset items and of the element pop-up; also refreshes the sample.
    void changeFormat(QObject* sender);

    QComboBox* presetMenu() const { return PUB_presets; }
    QComboBox* elementMenu() const { return PUB_format; }
    QLineEdit* formatField() const { return TEXT_format; }
    QLineEdit* sampleField() const { return TEXT_sample; }

    // The presets and the elements, in menu order (an empty element is a separator).
    static const QStringList& presets();
    static const QStringList& elements();

private:
    void refreshSample();

    QComboBox* PUB_presets = nullptr;
    QComboBox* PUB_format = nullptr;
    QLineEdit* TEXT_format = nullptr;
    QLineEdit* TEXT_sample = nullptr;
    bool _guiInitDone = false;
    QStringList _forms;
};

} // namespace ziv
