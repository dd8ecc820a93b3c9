// The sheets of the many-item commands (Gather, Swap Fields, Sort with Options), their actions and
// their validation.
#include "document_window/DocumentWindow.h"
#include "document_window/WindowSheets.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "platform/actions/MenuItem.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>

namespace ziv {

namespace {

// The sheet runs window-modal; the window remembers it so its close action can end it.
template<class Sheet> int runSheet(QPointer<QDialog>& slot, Sheet* sheet)
{
    // Set before exec(), which blocks in its own event loop: endSheet() and the sheet actions
    // reach the running sheet through this slot, and the other commands see that one is up.
    slot = sheet;
    const int code = sheet->exec();
    slot = nullptr;
    return code;
}

} // namespace

// Returns a default choice when a sheet is already up; otherwise the sheet opens with the mode and
// destination last chosen, and returnCode tells how it was closed.
GatherChoice DocumentWindow::runGatherSheet()
{
    if (_sheet)
        return {};
    GatherSheet sheet(this, _gatherMode, _gatherDestination);
    GatherChoice choice;
    choice.returnCode = runSheet(_sheet, &sheet);
    // The matrices keep their last choice while the document is open, cancelled or not.
    _gatherMode = sheet.mode();
    _gatherDestination = sheet.destination();
    choice.mode = _gatherMode;
    choice.destination = _gatherDestination;
    return choice;
}

SwapFieldsChoice DocumentWindow::runSwapFieldsSheet(const QStringList& titles)
{
    if (_sheet)
        return {};
    SwapFieldsSheet sheet(this, titles);
    const int code = runSheet(_sheet, &sheet);
    SwapFieldsChoice choice;
    // Only code 1 accepts. The fields below are filled in after a cancel too, so check accepted
    // before using them.
    choice.accepted = code == 1;
    choice.firstIndex = sheet.firstField()->currentIndex();
    choice.secondIndex = sheet.secondField()->currentIndex();
    choice.action = sheet.actionPopUp()->currentData().toInt();
    choice.dontSwapEmpty = sheet.dontSwapEmpty()->isChecked();
    // Read once the sheet has closed, so the Alt key counts if it is down at that moment, not when
    // the command was chosen.
    choice.withFamilies = QApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    return choice;
}

std::optional<SortSheetChoice> DocumentWindow::runSortConfiguratorSheet(
    const QStringList& fieldTitles, int selectedField, const QStringList& typeTitles)
{
    if (_sheet)
        return std::nullopt;
    const QStringList fields = _controller->fieldsForSort();
    // The callback gives the sheet the sort types of a field. The selected field uses the titles
    // passed in, the others ask the controller, and an index outside the list gives none: with
    // five fields and field 2 selected, 2 gives typeTitles, 4 asks for fields[4], 5 gives an empty
    // list.
    SortConfiguratorSheet sheet(this, fieldTitles, selectedField, [fields, typeTitles, selectedField](int index) {
        if (index == selectedField)
            return typeTitles;
        return index >= 0 && index < fields.size() ? ControllerDocument::sortTypeTitlesForField(fields[index])
                                                   : QStringList();
    });
    if (runSheet(_sheet, &sheet) != 1)
        return std::nullopt;
    SortSheetChoice choice;
    // The closed sheet is still a local here, so its controls can be read until the return.
    choice.fieldIndex = sheet.fieldPopUp()->currentIndex();
    choice.optionIndex = sheet.optionPopUp()->currentIndex();
    choice.orderIndex = sheet.orderPopUp()->currentIndex();
    choice.automatic = sheet.automaticSwitch()->isChecked();
    return choice;
}

// done() ends the exec() in runSheet(), which returns this code to the method that opened the
// sheet. Without a sheet nothing happens.
void DocumentWindow::endSheet(int returnCode)
{
    if (_sheet)
        _sheet->done(returnCode);
}

void DocumentWindow::registerSheetActions()
{
    // The handlers capture this plain pointer, so the controller must live as long as they can be
    // called.
    ControllerDocument* c = _controller.get();
    setActionHandler(QStringLiteral("swapTwoFields:"), [c](QObject* sender) { c->swapTwoFields(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("swapSelectedFields:"), [c](QObject*) {
        if (c->canSwapSelectedFields())
            c->swapSelectedFields();
    });
    // Two selected fields are exchanged at once; anything else asks through the sheet.
    setActionHandler(QStringLiteral("swapFieldsFromToolbar:"), [c](QObject* sender) {
        if (c->canSwapSelectedFields())
            c->swapSelectedFields();
        else
            c->swapTwoFields(menuItemTag(sender));
    });
    setActionHandler(QStringLiteral("sortItemsWithOptions:"), [c](QObject*) { c->sortItemsWithOptions(); });
    // The three close actions share one handler: the sender's tag becomes the sheet's return code,
    // so a sender tagged 1 accepts a swap or a sort and any other tag cancels it.
    for (const char* close : {"closeGatherSheet:", "closeSwapTwoFieldsSheet:", "closeSortConfiguratorSheet:"})
        setActionHandler(QString::fromLatin1(close), [this](QObject* sender) { endSheet(menuItemTag(sender)); });
    setActionHandler(QStringLiteral("chooseFieldToSwap:"), [this](QObject*) {
        // The cast gives null when no sheet is up or another kind is, and the action then does
        // nothing.
        if (auto* sheet = dynamic_cast<SwapFieldsSheet*>(_sheet.data()))
            sheet->chooseFieldToSwap();
    });
    setActionHandler(QStringLiteral("changeSortCondition:"), [this](QObject*) {
        if (auto* sheet = dynamic_cast<SortConfiguratorSheet*>(_sheet.data()))
            sheet->changeSortCondition();
    });
}

// An empty optional means the action isn't decided here; true or false settles whether the item is
// enabled.
std::optional<bool> DocumentWindow::validateSheetMenuItem(const QString& action, int tag) const
{
    // One sheet at a time: while one is up, the commands that open another wait.
    const bool locked = _outlinerDocument->isDocumentLocked();
    if (action == QLatin1String("swapTwoFields:") || action == QLatin1String("swapFieldsFromToolbar:")) {
        if (_sheet || locked)
            return false;
        // The selected items' fields need selected items; every item's fields are always there.
        if (action == QLatin1String("swapFieldsFromToolbar:") && _controller->canSwapSelectedFields())
            return true;
        return tag == 0 || !_controller->selectedItemsFamilyIncludingItemAtCursor().empty();
    }
    if (action == QLatin1String("swapSelectedFields:"))
        return !_sheet && !locked && _controller->canSwapSelectedFields();
    if (action == QLatin1String("sortItemsWithOptions:"))
        return !_sheet && !locked && _controller->canSortChildren(tag);
    // Refused only while a sheet is up; otherwise it falls through to the empty answer at the end.
    if (action == QLatin1String("gatherSelectedItems:") && _sheet)
        return false;
    // The reverse of the commands above: these work inside a sheet, so they are enabled only while
    // one is up, whichever kind it is.
    for (const char* close : {"closeGatherSheet:", "closeSwapTwoFieldsSheet:", "closeSortConfiguratorSheet:",
             "chooseFieldToSwap:", "changeSortCondition:"})
        if (action == QLatin1String(close))
            return !_sheet.isNull();
    return std::nullopt;
}

} // namespace ziv
