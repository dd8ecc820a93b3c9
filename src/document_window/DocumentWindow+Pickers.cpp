// The date and duration pickers that an Option-click on a row's date or duration field opens over
// the field editor; the picked value replaces the edited text and ends editing.
#include "document_window/DocumentWindow.h"

#include "controller/ControllerDocument.h"
#include "palettes/DatePickerPanel.h"
#include "palettes/DurationPickerPanel.h"

#include <QWidget>

namespace ziv {

namespace {

PopUpPickerPanel* pickerOf(PickerKind kind)
{
    if (kind == PickerKind::Duration)
        return DurationPickerPanel::sharedInstance();
    return DatePickerPanel::sharedInstance();
}

} // namespace

QSizeF DocumentWindow::pickerSize(PickerKind kind) const
{
    QWidget* panel = pickerOf(kind)->window();
    return panel ? QSizeF(panel->sizeHint()) : QSizeF();
}

void DocumentWindow::showPicker(PickerKind kind, const QString& value, QPointF screenPoint)
{
    PopUpPickerPanel* panel = pickerOf(kind);
    if (kind == PickerKind::Duration)
        DurationPickerPanel::sharedInstance()->setDurationWithString(value);
    else
        DatePickerPanel::sharedInstance()->setDateWithString(value);
    panel->setOwnerWindow(this);
    // Not modal: the answer comes back while the window goes on; a window gone by then gets none.
    ControllerDocument* controller = _controller.get();
    panel->showPanelAt(screenPoint.toPoint(), this,
        [controller](const Value& answer) { controller->insertStringToTextViewAndDeactivate(answer.toString()); },
        false);
}

} // namespace ziv
