// The pop-up colour-label picker: a list of the application's colour labels, each with a check
// box; the answer is the mask of the ticked ones (bit i for label i).
#pragma once

#include "palettes/PopUpPickerPanel.h"

#include <QVariant>

#include <cstdint>

class QTableView;

namespace ziv {

class ColorLabelTableModel;

class ColorLabelPickerPanel : public PopUpPickerPanel {
public:
    static ColorLabelPickerPanel* sharedInstance();
    // The shared panel if it was made, without making it (a launch need not build it).
    static ColorLabelPickerPanel* madeInstance();
    static ColorLabelPickerPanel* allocInit();

    // The answer: the mask as an unsigned integer.
    Value selectedLabels() const;
    void setSelectedLabels(const Value& mask);
    std::uint32_t labelMask() const { return _labels; }

    // The table's data source: row i is label i; columns "button", "image" and "title".
    int numberOfRowsInTableView(const QTableView* table) const;
    QVariant objectValue(const QTableView* table, const QString& column, int row) const;
    void setObjectValue(const QVariant& value, const QString& column, int row);

    QTableView* list() const { return TBLV_list; }

protected:
    Value value() const override { return selectedLabels(); }
    void prepareToShow() override;
    QWidget* initialFocus() const override;

private:
    ColorLabelPickerPanel();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QTableView* TBLV_list = nullptr;
    ColorLabelTableModel* _model = nullptr;
    std::uint32_t _labels = 0;
};

} // namespace ziv
