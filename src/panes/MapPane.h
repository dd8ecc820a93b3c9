// The map beside the outline: the whole outline in miniature, one grey row of 72 pixels per item
// (sampled when there are more items than the strip is high), with markers for the bookmarks,
// the connection ends and clones of the cursor item, the selection and the filter results, a
// line at the cursor item and a dimmed band over what the editor does not show. The rows are
// rendered by a worker thread from a copy of the sampled items taken on the main thread, so the
// worker never reads the outline. A click moves the cursor; Option-click hoists a parent.
#pragma once

#include "document_window/DebouncedPass.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ziv {

class ControllerItem;
class DocumentWindow;
class OutlineItem;

class MapPane : public QWidget {
public:
    static constexpr int kMapWidth = 72;

    // What one map row needs of its item, copied on the main thread.
    struct RowSource {
        int serialNumber = 0;
        int indentLevel = 0;
        bool shown = true;
        bool attribute = false;
        bool pageBreak = false;
    };

    explicit MapPane(QWidget* parent = nullptr);
    ~MapPane() override;

    void setDocument(DocumentWindow* document) { theDocument = document; }
    void doInitialization();
    bool isBusy() const { return _isBusy.load(); }
    bool isUpdatingMap() const { return _isUpdatingMap; }
    // Starts a rebuild of the map image (or asks for one after the rebuild running).
    void updateOutlineBitmapImage();
    // A new image is wanted at the next draw.
    void setNeedsRebuild();
    // The markers changed (a filter result): a redraw after the GUI delay.
    void updateMap();
    void doUpdateMap();
    void doTermination();

    const QImage& mapImage() const { return _mapImage; }
    float magnification() const { return _mag; }
    float progression() const { return _progression; }
    QString labelText() const;

    // The item indices the rows of a map of `height` rows show for `count` items.
    static std::vector<int> sampledIndices(int count, int height);
    static RowSource rowSourceOf(OutlineItem* item);
    // Fills one 72-byte row for its item.
    static void fillRow(const RowSource& source, unsigned char* row);
    // The scale: points of height per item for `count` items in a view `height` high.
    static float magnificationFor(int count, double height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isMapShown() const;
    void render(std::vector<RowSource> rows, int itemCount);
    void showProgression(float percent);
    void updateMapImage(QImage image);
    void joinWorker();
    template<class List> void drawMarkers(QPainter& painter, const List& items, float offset, const QColor& color,
        const QRect& rect);
    void drawVisiblePart(QPainter& painter, const QRect& rect, double height);

    DocumentWindow* theDocument = nullptr; // not owned
    bool _initializationDone = false;
    QImage _mapImage;
    float _mag = 1.0f;
    std::atomic<bool> _isBusy {false};
    std::atomic<bool> _needToExit {false};
    bool _isUpdatingMap = false;
    bool _needToUpdateMap = true;
    float _progression = 0.0f;
    std::thread _worker;
    // The receiver of the worker's posts; gone before the pane, so late posts are dropped.
    std::unique_ptr<QObject> _mailbox;
    DebouncedPass _mapPass;
};

} // namespace ziv
