// The content of the connection sheet: edits one connection dictionary in place (direction,
// the terminals' shape, colour and fill, the line's mode, colour, dash pattern and width, the
// description) with a live picture of the line.
#pragma once

#include "platform/values/Dictionary.h"

#include <QColor>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace ziv {

class ConnectionLineEditorView : public QWidget {
public:
    explicit ConnectionLineEditorView(QWidget* parent = nullptr);

    // Edits this very dictionary (null: a new {"direction": 0}); fills every control from it.
    void setConnectionDictionary(const Ref<Dictionary>& dictionary);
    // Every control written into the edited dictionary, which is answered.
    Ref<Dictionary> connectionDictionary();
    const Ref<Dictionary>& dictionary() const { return _dictionary; }

    // A control changed: its value stored, the preview refreshed, the confirm button enabled.
    void changeParameter(QObject* sender);
    // A colour chosen for one of the colour wells.
    void changeColorOfWell(QPushButton* well, const QColor& color);

    // The controls, for the sheet and for tests.
    QComboBox* directionPopUp() const { return PUB_mode; }
    QComboBox* sourceShapePopUp() const { return PUB_s_shape; }
    QComboBox* sourceFillPopUp() const { return PUB_s_fill; }
    QPushButton* sourceColorWell() const { return CW_s_color; }
    QComboBox* destinationShapePopUp() const { return PUB_d_shape; }
    QComboBox* destinationFillPopUp() const { return PUB_d_fill; }
    QPushButton* destinationColorWell() const { return CW_d_color; }
    QComboBox* lineModePopUp() const { return PUB_line_mode; }
    QPushButton* lineColorWell() const { return CW_line_color; }
    // Dash cell k sits at row k / 2 and column k % 2.
    QLineEdit* dashCell(int k) const { return _dashCells[k]; }
    QComboBox* lineWidthBox() const { return CB_line_thick; }
    QTextEdit* descriptionView() const { return TV_description; }
    QLabel* preview() const { return IMG_preview; }
    QPushButton* okButton() const { return BTN_ok; }
    QPushButton* cancelButton() const { return BTN_cancel; }

private:
    void enableTerminalControls(int direction);
    void setDashCellsEnabled(bool enabled);
    void clearDashCells();
    std::vector<double> dashPatternOfCells() const;
    void refreshPreview();
    void showColor(QPushButton* well, const QColor& color);
    QColor colorOfWell(QPushButton* well) const;
    void pickColor(QPushButton* well);

    QComboBox* PUB_mode = nullptr;
    QLabel* IMG_preview = nullptr;
    QComboBox* PUB_s_shape = nullptr;
    QPushButton* CW_s_color = nullptr;
    QComboBox* PUB_s_fill = nullptr;
    QComboBox* PUB_line_mode = nullptr;
    QPushButton* CW_line_color = nullptr;
    QLineEdit* _dashCells[6] = {};
    QComboBox* CB_line_thick = nullptr;
    QComboBox* PUB_d_shape = nullptr;
    QPushButton* CW_d_color = nullptr;
    QComboBox* PUB_d_fill = nullptr;
    QTextEdit* TV_description = nullptr;
    QPushButton* BTN_ok = nullptr;
    QPushButton* BTN_cancel = nullptr;
    Ref<Dictionary> _dictionary;
    bool _loading = false;
};

} // namespace ziv
