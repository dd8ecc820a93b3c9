// The two views of the stylesheet editor: the rule list and the chart of level ranges. Both leave
// every decision to the editor; they only turn Qt's events into the editor's calls.
#pragma once

#include <QTreeWidget>
#include <QWidget>

namespace ziv {

class StyleSheetEditor;

class StyleSheetRuleList : public QTreeWidget {
public:
    explicit StyleSheetRuleList(StyleSheetEditor* editor);

    // The row of a tree item (its place among the shown rows), -1 for none.
    int rowOfItem(const QTreeWidgetItem* item) const;
    // The rows' tree items in row order.
    QList<QTreeWidgetItem*> shownItems() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    // Where a drop at the point lands: the field entry's tree item and the child index.
    bool dropPlace(QPoint point, QTreeWidgetItem** field, int* childIndex) const;

    StyleSheetEditor* _editor;
};

// A flipped canvas 40000 points wide: a white ground with a light line every 40 points, then the
// editor's chart.
class StyleSheetChartView : public QWidget {
public:
    explicit StyleSheetChartView(StyleSheetEditor* editor);
    // The part of the view its scroll area shows.
    QRect visibleArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    StyleSheetEditor* _editor; // not owned
};

} // namespace ziv
