// One editor pane: the column header along the top (when shown) and the pane's scroll view below.
#pragma once

#include <QWidget>

namespace ziv {

class ControllerOutlinerView;
class OutlineViewColumns;
class QUR_columnHeaderView;
class QUR_docScrollView;

class QUR_columnView : public QWidget {
public:
    explicit QUR_columnView(QWidget* parent = nullptr);

    void setDocument(
        ControllerOutlinerView* document, QUR_docScrollView* scrollView, OutlineViewColumns* columns);
    QUR_docScrollView* docScrollView() const { return _docScrollView; }
    QUR_columnHeaderView* columnHeaderView() const { return _columnHeaderView; }
    // The header's height on screen: ceil(header height x zoom).
    int headerHeightOnScreen() const;
    // Places the header and the scroll view for the header's visibility and height.
    void updateColumnHeaderVisibility();
    bool isTopmostPane() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QUR_columnHeaderView* _columnHeaderView = nullptr;
    ControllerOutlinerView* _theDocument = nullptr; // not owned
    QUR_docScrollView* _docScrollView = nullptr;
    OutlineViewColumns* _columnManager = nullptr; // not owned
};

} // namespace ziv
