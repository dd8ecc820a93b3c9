// The document window's sheets over the editing controller's many-item commands: Gather, Swap
// Fields and the sort configurator. Each is a window-modal dialog whose buttons end it through
// the document's close action with their tags as return codes; the window reads the controls when
// the sheet has ended.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace ziv {

// A window-modal sheet with Cancel (tag 0) and a default button (tag 1) that send `closeAction`
// to the window when pressed.
class WindowSheet : public QDialog {
public:
    WindowSheet(QWidget* window, const QString& title, const QString& closeAction, const QString& okTitle);

    QPushButton* okButton() const { return _ok; }
    QPushButton* cancelButton() const { return _cancel; }

protected:
    // Puts the buttons under the content laid out by the subclass.
    void finishLayout(QLayout* content);

private:
    QPushButton* _ok = nullptr;
    QPushButton* _cancel = nullptr;
    QString _closeAction;
};

// Gather: how (copy, move, clone) and where (after, into, into a new item, before) the selected
// items go at the item at the cursor. The checked button's id is the code.
class GatherSheet : public WindowSheet {
public:
    GatherSheet(QWidget* window, int mode, int destination);
    QButtonGroup* modeMatrix() const { return _mode; } // MTX_gather_mode
    QButtonGroup* destinationMatrix() const { return _destination; } // MTX_gather_destination
    int mode() const;
    int destination() const;

private:
    QButtonGroup* _mode = nullptr;
    QButtonGroup* _destination = nullptr;
};

// Swap Fields: two fields, the action (0 exchange, 1 copy, 2 move) and whether empty values are
// left alone. OK is enabled only while the two pop-ups show different fields.
class SwapFieldsSheet : public WindowSheet {
public:
    SwapFieldsSheet(QWidget* window, const QStringList& titles);
    QComboBox* firstField() const { return _first; } // PUB_swapTwoFields1
    QComboBox* secondField() const { return _second; } // PUB_swapTwoFields2
    QComboBox* actionPopUp() const { return _action; } // PUB_swapTwoFieldsAction; item data = action
    QCheckBox* dontSwapEmpty() const { return _dontSwap; } // BTN_swapTwoFields_dont_swap
    // `chooseFieldToSwap:`.
    void chooseFieldToSwap();

private:
    QComboBox* _first = nullptr;
    QComboBox* _second = nullptr;
    QComboBox* _action = nullptr;
    QCheckBox* _dontSwap = nullptr;
};

// The sort configurator: the field, the way its values compare, the order and whether the rule
// stays on the items (automatic sorting). The type pop-up follows the field pop-up.
class SortConfiguratorSheet : public WindowSheet {
public:
    using TypeTitles = std::function<QStringList(int fieldIndex)>;
    SortConfiguratorSheet(QWidget* window, const QStringList& fieldTitles, int selectedField, TypeTitles typeTitles);
    QComboBox* fieldPopUp() const { return _field; } // PUB_sort_field
    QComboBox* optionPopUp() const { return _option; } // PUB_sort_option
    QComboBox* orderPopUp() const { return _order; } // PUB_sort_order
    QCheckBox* automaticSwitch() const { return _automatic; } // SWTCH_sort_auto
    // `changeSortCondition:`: the type pop-up refilled for the chosen field.
    void changeSortCondition();

private:
    QComboBox* _field = nullptr;
    QComboBox* _option = nullptr;
    QComboBox* _order = nullptr;
    QCheckBox* _automatic = nullptr;
    TypeTitles _typeTitles;
};

} // namespace ziv
