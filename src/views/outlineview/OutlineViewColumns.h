// The column set of a document as the outline view uses it: one shared cell per cell type, the
// horizontal layout of the visible columns across a pane (left columns packed from 0, right
// columns from the right edge, the outline column between), the header's height, the column
// under an x, and the limits of a boundary dragged in the column header.
#pragma once

#include "model/Columns.h"

#include <functional>
#include <memory>

namespace ziv {

class ControllerOutlinerView;
class QUR_column_cell;

class OutlineViewColumns : public Columns {
public:
    explicit OutlineViewColumns(Document* document);
    ~OutlineViewColumns() override;

    // The view controller that the cells act through and whose focused pane sets the width.
    void setViewController(ControllerOutlinerView* view);
    ControllerOutlinerView* viewController() const { return _viewController; }
    // Told whether the header is to be shown after a column was removed or hidden.
    std::function<void(bool)> setColumnHeaderStatus;

    QUR_column_cell* columnCellForIdentifier(const QString& identifier) const;
    QUR_column_cell* cellForType(const QString& type) const;

    void showColumnHeader(bool shown) { _isHeaderShown = shown; }
    bool isHeaderShown() const { return _isHeaderShown; }
    float headerHeight() const { return _headerHeight; }
    float frontColumnsWidth() const { return _frontColumnsWidth; }
    float backColumnsWidth() const { return _backColumnsWidth; }
    const Ref<Array>& serializedColumnsArrayForResizing() const { return _serializedColumnsArrayForResizing; }

    // Lays the columns out for the focused pane (its width over the zoom).
    void updateColumnHeaderSize();
    void updateColumnHeaderSizeWithWidth(float width);
    void updateColumnHeaderSizeForResizing();
    float limitResizingOriginX(float proposedX, float originX, const Ref<Dictionary>& leftColumn,
        const Ref<Dictionary>& rightColumn);

    Ref<Dictionary> columnDictionaryAtX(float x) const;
    QRectF rectForIdentifier(const QString& identifier) const;
    QList<double> columnsXs() const;

    void removeColumnWithIdentifier(const QString& identifier) override;
    void setColumnVisible(bool visible, const Ref<Dictionary>& columnDict) override;

    static constexpr float MinimumColumnWidth = 16.0f;

private:
    double scalingFactor() const;
    float focusedPaneWidth() const;
    float minimumWidthOf(const Ref<Dictionary>& column) const;

    Document* _theDocument; // not owned
    ControllerOutlinerView* _viewController = nullptr; // not owned
    std::unique_ptr<QUR_column_cell> _column_cell_outline;
    std::unique_ptr<QUR_column_cell> _column_cell_text;
    std::unique_ptr<QUR_column_cell> _column_cell_line;
    std::unique_ptr<QUR_column_cell> _column_cell_checkbox;
    bool _isHeaderShown = false;
    float _headerHeight = 0;
    float _frontColumnsWidth = 0;
    float _backColumnsWidth = 0;
    Ref<Array> _serializedColumnsArrayForResizing;
};

// Column dictionary keys.
inline const QString ColumnKeyIdentifier = QStringLiteral("identifier");
inline const QString ColumnKeyCell = QStringLiteral("cell");
inline const QString ColumnKeyTitle = QStringLiteral("title");
inline const QString ColumnKeyLocation = QStringLiteral("location");
inline const QString ColumnKeyWidth = QStringLiteral("width");
inline const QString ColumnKeyEditable = QStringLiteral("editable");

} // namespace ziv
