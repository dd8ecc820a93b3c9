/*
 * Builds the window-modal sheets for gathering, swapping fields and sorting, and sends their
 * result back through the window. A constructor makes its controls, hands their layout to
 * finishLayout() and, where a pop-up governs another control, connects its change signal and then
 * runs the handler once by hand to set the first state. Pressing either button sends the close
 * action to the parent window; the sheet closes itself when that window is no responder or nothing
 * takes the action.
 */
#include "document_window/WindowSheets.h"

#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/actions/Responder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ziv {

WindowSheet::WindowSheet(QWidget* window, const QString& title, const QString& closeAction, const QString& okTitle)
    : QDialog(window)
    , _closeAction(closeAction)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    _ok = new QPushButton(okTitle, this);
    _cancel = new QPushButton(tr("Cancel"), this);
    _ok->setDefault(true);
    // The tags double as dialog results: 1 and 0 equal QDialog::Accepted and QDialog::Rejected, so
    // done() with a tag emits the matching signal.
    setMenuItemTag(_ok, 1);
    setMenuItemTag(_cancel, 0);
    for (QPushButton* button : {_ok, _cancel})
        connect(button, &QPushButton::clicked, this, [this, button] {
            // The document ends the sheet; without one (a sheet shown alone) it ends itself.
            auto* responder = dynamic_cast<Responder*>(parentWidget());
            // The button goes along as sender because its tag tells OK from Cancel.
            if (!responder || !ActionDispatcher::sharedDispatcher().sendAction(_closeAction, responder, button))
                done(menuItemTag(button));
        });
}

// Call this once, when the subclass has laid out its controls: it installs the dialog's top-level
// layout, and Qt refuses a second one. The content is taken over here, so it must not belong to
// another layout.
void WindowSheet::finishLayout(QLayout* content)
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(content);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_cancel);
    buttons->addWidget(_ok);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

// --- Gather ---

namespace {

// The returned group is exclusive and uses the tags as button ids, so checkedId() gives the chosen
// code. An unknown selection falls back to the first cell: mode 7 checks Copy, id 0.
QButtonGroup* addMatrix(QWidget* owner, QVBoxLayout* layout, const QString& title,
    const std::vector<std::pair<QString, int>>& cells, int selected)
{
    auto* box = new QGroupBox(title, owner);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(owner);
    for (const auto& [text, tag] : cells) {
        auto* cell = new QRadioButton(text, box);
        group->addButton(cell, tag);
        column->addWidget(cell);
    }
    if (QAbstractButton* chosen = group->button(selected))
        chosen->setChecked(true);
    else if (!group->buttons().isEmpty())
        group->buttons().first()->setChecked(true);
    layout->addWidget(box);
    return group;
}

} // namespace

GatherSheet::GatherSheet(QWidget* window, int mode, int destination)
    : WindowSheet(window, tr("Gather"), QStringLiteral("closeGatherSheet:"), tr("Gather"))
{
    setObjectName(QStringLiteral("win_gather"));
    auto* content = new QVBoxLayout;
    content->addWidget(new QLabel(tr("Gather the selected items at the item at the cursor."), this));
    _mode = addMatrix(this, content, tr("Mode"), {{tr("Copy"), 0}, {tr("Move"), 1}, {tr("Clone"), 2}}, mode);
    _destination = addMatrix(this, content, tr("Destination"),
        {{tr("After the item"), 0}, {tr("Into the item, after its last child"), 1},
            {tr("Into a new item after it"), 2}, {tr("Before the item"), 3}},
        destination);
    finishLayout(content);
}

int GatherSheet::mode() const
{
    return _mode->checkedId();
}

int GatherSheet::destination() const
{
    return _destination->checkedId();
}

// --- Swap Fields ---

SwapFieldsSheet::SwapFieldsSheet(QWidget* window, const QStringList& titles)
    : WindowSheet(window, tr("Swap Fields"), QStringLiteral("closeSwapTwoFieldsSheet:"), tr("OK"))
{
    setObjectName(QStringLiteral("WIN_swapTwoFields"));
    _first = new QComboBox(this);
    _second = new QComboBox(this);
    _first->addItems(titles);
    _second->addItems(titles);
    // Start on two different fields where there are two: three titles give 0 and 1, one title
    // gives 0 and 0 (OK disabled), none gives -1 and -1.
    _first->setCurrentIndex(titles.isEmpty() ? -1 : 0);
    _second->setCurrentIndex(titles.size() > 1 ? 1 : (titles.isEmpty() ? -1 : 0));
    _action = new QComboBox(this);
    _action->addItem(tr("Exchange"), 0);
    _action->addItem(tr("Copy the first into the second"), 1);
    _action->addItem(tr("Move the first into the second"), 2);
    _dontSwap = new QCheckBox(tr("Leave empty values alone"), this);
    auto* form = new QFormLayout;
    form->addRow(tr("First field:"), _first);
    form->addRow(tr("Second field:"), _second);
    form->addRow(tr("Action:"), _action);
    form->addRow(QString(), _dontSwap);
    for (QComboBox* popUp : {_first, _second})
        connect(popUp, &QComboBox::currentIndexChanged, this, [this] { chooseFieldToSwap(); });
    finishLayout(form);
    chooseFieldToSwap();
}

// Two empty pop-ups both stand at -1, which the first test rejects.
void SwapFieldsSheet::chooseFieldToSwap()
{
    okButton()->setEnabled(_first->currentIndex() >= 0 && _first->currentIndex() != _second->currentIndex());
}

// --- Sort configurator ---

SortConfiguratorSheet::SortConfiguratorSheet(
    QWidget* window, const QStringList& fieldTitles, int selectedField, TypeTitles typeTitles)
    : WindowSheet(window, tr("Sort"), QStringLiteral("closeSortConfiguratorSheet:"), tr("Sort"))
    , _typeTitles(std::move(typeTitles))
{
    setObjectName(QStringLiteral("win_sort_configurator"));
    _field = new QComboBox(this);
    _field->addItems(fieldTitles);
    // An index out of range selects the first field; with no fields the pop-up stays at -1 and
    // changeSortCondition() returns early.
    _field->setCurrentIndex(selectedField >= 0 && selectedField < fieldTitles.size() ? selectedField : 0);
    _option = new QComboBox(this);
    _order = new QComboBox(this);
    _order->addItems({tr("Ascending"), tr("Descending")});
    _automatic = new QCheckBox(tr("Keep sorted automatically"), this);
    auto* form = new QFormLayout;
    form->addRow(tr("Field:"), _field);
    form->addRow(tr("Compare as:"), _option);
    form->addRow(tr("Order:"), _order);
    form->addRow(QString(), _automatic);
    // Connected after the field is selected, since the handler needs _option, which does not exist
    // at that point.
    connect(_field, &QComboBox::currentIndexChanged, this, [this] { changeSortCondition(); });
    finishLayout(form);
    changeSortCondition();
}

// Runs the title function again at each field change, so what it captures must outlive the sheet.
// The old choice is not carried over: the first way of comparing is selected, or -1 when the field
// offers none.
void SortConfiguratorSheet::changeSortCondition()
{
    if (_field->currentIndex() < 0 || !_typeTitles)
        return;
    _option->clear();
    _option->addItems(_typeTitles(_field->currentIndex()));
    _option->setCurrentIndex(_option->count() > 0 ? 0 : -1);
}

} // namespace ziv
