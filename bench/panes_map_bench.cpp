// The map beside the outline at scale, as a timed run: a document of N items (default 100,000)
// in a shown 1200 x 800 window with the map on, headless. Measured: the main thread's share of a
// rebuild (sampling the rows and copying what the worker draws), a whole rebuild until the image
// is installed, one full repaint of the map (what a scroll or a cursor move costs it), and one
// typed character in the field editor with the map shown and with it hidden.
// Run: panes_map_bench [items...]  (default 100000)
#include "document_window_bench_support.h"

#include "../tests/document/storage_test_support.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "panes/MapPane.h"
#include "panes/SidePanes.h"
#include "panes/WindowBars.h"
#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;

namespace {

using Clock = std::chrono::steady_clock;
using ziv::bench::msSince;

void settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One typed character into the field editor, its layout pass and the paints it causes.
double typeOne(DocumentWindow& window)
{
    YX_textView* editor = window.fieldEditor();
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(editor, &release);
    settle(2);
    return msSince(start);
}

void run(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.ziv2"));
    {
        OutlinerDocument owner;
        owner.setCopiedDefaults(Dictionary::create());
        fillDocument(owner, count);
        owner.document().setAttribute(Value(true), QStringLiteral("window.show_map"));
        DocumentError error;
        if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error)) {
            std::printf("the package could not be written\n");
            return;
        }
    }
    std::unique_ptr<DocumentWindow> window = std::make_unique<DocumentWindow>();
    window->setPreferences(Dictionary::create());
    window->outlinerDocument().setCopiedDefaults(Dictionary::create());
    window->setBarFactory(&WindowBars::shared());
    if (!window->openDocument(path)) {
        std::printf("the package could not be read\n");
        return;
    }
    window->resize(1200, 800);
    window->show();
    settle(20);
    SidePanes* panes = SidePanes::of(*window);
    MapPane* map = panes ? panes->mapPane() : nullptr;
    if (!map || !map->isVisible()) {
        std::printf("no map shown\n");
        return;
    }
    while (map->isUpdatingMap() || map->isBusy())
        settle(1);

    // A rebuild: the main thread's part, then until the image is in.
    constexpr int rebuilds = 20;
    double mainThread = 0;
    double whole = 0;
    for (int i = 0; i < rebuilds; ++i) {
        const auto start = Clock::now();
        map->updateOutlineBitmapImage();
        mainThread += msSince(start);
        while (map->isUpdatingMap() || map->isBusy())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        whole += msSince(start);
    }
    // A full repaint, as a scroll or a cursor move asks for.
    constexpr int paints = 50;
    auto start = Clock::now();
    for (int i = 0; i < paints; ++i)
        map->repaint();
    const double paint = msSince(start) / paints;

    // Typing, with the map and without it.
    ControllerDocument& controller = window->documentController();
    auto* item = static_cast<ControllerItem*>(window->outlinerDocument().document().outline().items()[std::size_t(count / 2)]);
    controller.focusItem(item);
    controller.setCursoredField(FieldText);
    controller.changeActiveTextTo(item, FieldText, false);
    settle(10);
    constexpr int keys = 30;
    double withMap = 0;
    for (int i = 0; i < keys; ++i)
        withMap += typeOne(*window);
    window->performAction(QStringLiteral("toggleMapSidebarStatus:"));
    settle(10);
    double withoutMap = 0;
    for (int i = 0; i < keys; ++i)
        withoutMap += typeOne(*window);

    std::printf("items %d, map %d rows: rebuild main thread %.3f ms, rebuild until shown %.3f ms, "
                "map repaint %.3f ms, keystroke with map %.3f ms, without map %.3f ms\n",
        count, map->mapImage().height(), mainThread / rebuilds, whole / rebuilds, paint, withMap / keys,
        withoutMap / keys);
    window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    window->close();
}

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runCountsOffscreen<QApplication>(argc, argv, {100000}, run);
}
