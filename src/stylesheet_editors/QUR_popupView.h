// The sub-panel in which the choices of a pop-up-list column are edited: an ordered list of
// titles, each optionally with a text and a background colour, and whether several may be chosen.
#pragma once

#include "platform/values/Array.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace ziv {

class ColorWell;
class Pasteboard;

// The pasteboard types of the list: copied entries, and the rows dragged inside the table.
inline const QString PopUpListItemsPBoardType = QStringLiteral("ZiV Pop Up List Items PBoard Data");
inline const QString PopUpListIndexesPBoardType = QStringLiteral("ZiV Pop Up List Indexes PBoard Data");

class QUR_popupView : public QWidget {
public:
    enum Column { ItemsColumn = 0, UseTextColorsColumn, ForegroundColumn, BackgroundColumn };

    explicit QUR_popupView(QWidget* parent = nullptr);
    ~QUR_popupView() override;

    // Loads a copy of the list (strings and attributed strings); null or empty loads one item.
    void initPanelWithItems(const Ref<Array>& items, bool allowMultipleSelection);
    // A copy of the list; an empty list first becomes one new item.
    Ref<Array> items();
    bool allowMultipleSelection() const;

    // Buttons and edit commands.
    void addItem();
    void removeItem();
    void moveItem(QObject* sender);
    void copy();
    void cut();
    void paste();
    void deleteItem() { removeItem(); }
    // "copy:", "cut:", "paste:", "delete:": whether the command may be used now.
    bool validateMenuItem(const QString& action) const;
    // The well's colour as the text colour (or, not foreground, the text's background colour)
    // of the first selected row's whole text.
    void setTextColor(ColorWell* well, bool foreground);
    void endEditing();
    void resetPanel();

    // The table's data, by column and row.
    int numberOfRows() const { return int(_items->count()); }
    QVariant objectValue(int column, int row) const;
    void setObjectValue(const QVariant& value, int column, int row);
    QString toolTip(int column, int row) const;
    // Reordering by drag and drop: the rows written, a drop above row d checked and taken.
    bool writeRows(const std::vector<int>& rows, Pasteboard& pasteboard) const;
    bool validateDrop(const Pasteboard& pasteboard, int row, bool above) const;
    bool acceptDrop(const Pasteboard& pasteboard, int row);

    std::vector<int> selectedRows() const;
    void selectRows(const std::vector<int>& rows);

    // The pasteboard copy and paste use: the system clipboard unless a test gives another.
    void setPasteboard(Pasteboard* pasteboard) { _pasteboard = pasteboard; }

    QTableView* table() const { return TBLV_popup; }
    QLabel* infoLabel() const { return TEXT_info; }
    QPushButton* addButton() const { return BTN_add; }
    QPushButton* removeButton() const { return BTN_remove; }
    QPushButton* moveUpButton() const { return BTN_move_item_up; }
    QPushButton* moveDownButton() const { return BTN_move_item_down; }
    QCheckBox* multipleSelectionSwitch() const { return SWT_multi_selection; }
    ColorWell* colorWell() const { return CW_text_color; }

private:
    void reloadData();
    void selectionDidChange();
    void updateInfo();
    Pasteboard* pasteboard() const;
    static QString newItemTitle(int number);

    QTableView* TBLV_popup = nullptr;
    QLabel* TEXT_info = nullptr;
    QPushButton* BTN_add = nullptr;
    QPushButton* BTN_remove = nullptr;
    QPushButton* BTN_move_item_up = nullptr;
    QPushButton* BTN_move_item_down = nullptr;
    QCheckBox* SWT_multi_selection = nullptr;
    ColorWell* CW_text_color = nullptr;
    QStandardItemModel* _model = nullptr;
    Ref<Array> _items;
    Pasteboard* _pasteboard = nullptr;
    bool _reloading = false;
};

} // namespace ziv
