// The small translucent box over the lower right corner of the editor that tells how much is
// selected, and, while an image in an item's text is resized, the image's size at the upper right.
#pragma once

#include "platform/services/NotificationCenter.h"

#include <QWidget>

#include <memory>

namespace ziv {

class DebouncedPass;
class DocumentWindow;

// The view that draws the rounded box and the text; its size follows the text.
class SelectionInfoView : public QWidget {
public:
    explicit SelectionInfoView(QWidget* parent = nullptr);

    // White 12-point system text; an empty message leaves nothing to draw and a zero size.
    void setMessage(const QString& message);
    const QString& message() const { return _message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _message;
};

// A child of the document window, so it moves with it; shown and hidden through its alpha value.
class SelectionInfoWindow : public QWidget {
public:
    explicit SelectionInfoWindow(DocumentWindow* window);
    ~SelectionInfoWindow() override;

    void setMessage(const QString& message);
    QString message() const;
    double alphaValue() const { return _alpha; }
    void setAlphaValue(double alpha);
    SelectionInfoView* VIEW_panel() const { return _panel; }

    // The selection counts, or nothing when nothing is selected.
    void updateState();
    // Re-places a visible box at the lower right (after the window or the editor changed size).
    void placeInformationPanels();
    void beginDisplayImageSizeOnStatusbarWithSize(const Notification& note);
    void updateDisplayImageSizeOnStatusbarWithSize(const Notification& note);
    void finishDisplayImageSizeOnStatusbar();
    // A length in points in the unit of "global.measurementUnits".
    QString valueInMesurementUnitWithPoint(double value) const;

    // The message of the counts: item fields, rows, other fields, text ranges.
    static QString selectionMessage(qsizetype itemFields, qsizetype rows, qsizetype fields, qsizetype texts);
    // Whether an update of the counts waits to run (several selection changes make one update).
    bool isUpdatePending() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(bool upperRight);
    void requestUpdate();

    DocumentWindow* _window;
    SelectionInfoView* _panel;
    double _alpha = 0.0;
    std::unique_ptr<DebouncedPass> _pendingUpdate;
};

} // namespace ziv
