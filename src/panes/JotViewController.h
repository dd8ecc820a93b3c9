// The sketch panel: a quick freehand drawing made with the mouse or a pen tablet and inserted
// into the text being edited as a picture. The strokes are a flat list of point records with
// the panel's own undo history; they are drawn over a grid and handed over as vector PDF (with
// a picture beside it, which the field editor pastes) on the general clipboard.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QDialog;
class QPainter;
class QPushButton;

namespace ziv {

class DocumentWindow;
class JotViewController;
class UndoManager;

// The drawing: the strokes, and the points of the mouse or pen.
class JotView : public QWidget {
public:
    JotView(JotViewController* controller, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

private:
    void appendPoint(const QPointF& position, int direction, double pressure);

    JotViewController* theController;
    bool _tabletStroke = false;
};

// The background: white, with the grid.
class JotBaseView : public QWidget {
public:
    JotBaseView(JotViewController* controller, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    JotViewController* theController;
};

class JotViewController {
public:
    explicit JotViewController(DocumentWindow* document);
    ~JotViewController();
    JotViewController(const JotViewController&) = delete;
    JotViewController& operator=(const JotViewController&) = delete;

    QDialog* panel() const { return PNL_jot.data(); }
    QWidget* view() const { return VIEW_grid; }
    JotView* drawingView() const { return VIEW_jot; }
    // Runs the panel modally: 1 when it ended with the insert button, else 0.
    int runModal();
    // Whether the last run put a drawing on the clipboard (an empty one puts nothing there).
    bool didPlaceDrawing() const { return _placedDrawing; }

    void changePenSize(int column);
    void changePenColor(int column);
    float penSize() const { return float(pen_size + 1); }
    QColor penColor() const;
    static QColor colorOfColumn(int column);

    void appendPoint(const Ref<Array>& points);
    void cutLastScribe();
    void clear();
    void undoClear(const Ref<Array>& points);
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // Whether a command ("undo:", "redo:", "clear:") may be used now.
    bool validateCommand(const QString& action) const;
    QPointF lastPoint() const;
    const Ref<Array>& points() const { return array_points; }
    UndoManager* undoManager() const { return _undoManager.get(); }

    void drawContents(QPainter& painter, const QRectF& rect) const;
    void drawBackground(QPainter& painter, const QRectF& rect) const;
    // The insert button (tag 1) or the cancel button (any other tag).
    void done(int tag);
    // The drawing as PDF, over the drawing view's bounds.
    QByteArray pdfOfDrawing() const;

    QPushButton* insertButton() const { return BTN_insert; }
    QPushButton* cancelButton() const { return BTN_cancel; }
    QPushButton* undoButton() const { return BTN_undo; }
    QPushButton* redoButton() const { return BTN_redo; }
    QPushButton* clearButton() const { return BTN_clear; }

private:
    void doInitialization();
    void redraw();
    void validateButtons();

    QPointer<QDialog> PNL_jot;
    JotView* VIEW_jot = nullptr;
    JotBaseView* VIEW_grid = nullptr;
    QButtonGroup* MTRX_pen_size = nullptr;
    QButtonGroup* MTRX_pen_color = nullptr;
    QPushButton* BTN_insert = nullptr;
    QPushButton* BTN_cancel = nullptr;
    QPushButton* BTN_undo = nullptr;
    QPushButton* BTN_redo = nullptr;
    QPushButton* BTN_clear = nullptr;
    DocumentWindow* theDocument; // not owned
    std::unique_ptr<UndoManager> _undoManager;
    Ref<Array> array_points;
    int pen_size = 0;
    int pen_color = 0;
    int gridMode = 1;
    bool _placedDrawing = false;
};

// Seconds since 1970 with the microseconds.
double gettimeofday_sec();

} // namespace ziv
