// The application's single pop-up menu of box styles: a grid of small pictures, each a complete
// box style (which edges of an item's box carry which line), that drops down below a button and
// hands the picked style to the client that opened it. The list is a fixed scheme (remove, hide
// and six line presets, each over ten edge combinations) followed by the user's saved box styles.
#pragma once

#include "palettes/PopUpMenuPanel.h"
#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QPointer>
#include <QImage>

#include <vector>

class QGridLayout;
class QToolButton;

namespace ziv {

// Whoever opens the box-style menu; both are sent with the view it gave.
class BoxMenuClient {
public:
    virtual ~BoxMenuClient() = default;
    // The picked record {"style": border dictionary, "description": name (optional)}.
    virtual void changeBoxStyleWithMenu(const Ref<Dictionary>& record, QWidget* view) = 0;
    virtual void endChangeBoxStyleWithView(QWidget* view) = 0;
};

// Appends {"style", "description"} to the list: the style holds each given line style under its
// edge. The order of the edges is top, bottom, right, left, right diagonal, left diagonal.
void addBoxStyleToLibrary(const Ref<Array>& list, const Ref<Dictionary>& top, const Ref<Dictionary>& bottom,
    const Ref<Dictionary>& right, const Ref<Dictionary>& left, const Ref<Dictionary>& rightDiagonal,
    const Ref<Dictionary>& leftDiagonal, const QString& description);

class BoxMenuPalette : public PopUpMenuPanel {
public:
    static constexpr int Columns = 10;

    static BoxMenuPalette* sharedInstance();
    static bool exists();
    ~BoxMenuPalette() override;

    void showPanelWithClient(BoxMenuClient* client, QWidget* view, bool isModal);
    // Rebuilds the list ("ZiV custom border list change").
    void updatePalette() { setDefaultStyles(); }
    void setDefaultStyles();
    // A cell's action: the record at the index goes to the client.
    void changeBoxStyle(int tag);

    const Ref<Array>& boxStyles() const { return _boxStyles; }
    int numberOfRows() const { return _rows; }
    // The cell at row and column, as laid out.
    QToolButton* cellAt(int row, int column) const;
    BoxMenuClient* client() const { return _view ? _client : nullptr; }

protected:
    void endClient() override;

private:
    BoxMenuPalette();

    QGridLayout* MTRX_boxes = nullptr;
    std::vector<QToolButton*> _cells;
    int _rows = 0;
    BoxMenuClient* _client = nullptr;
    QPointer<QWidget> _view;
    Ref<Array> _boxStyles;
};

// The 22 x 22 picture of a box style in the menu.
QImage boxMenuImage(const Ref<Dictionary>& style);

} // namespace ziv
