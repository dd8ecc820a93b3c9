// What a user feels in a shown window over a large outline: each keystroke into an item's field,
// each arrow-key move, page and scroll-wheel step, and each expansion and collapse, timed from the
// event to the end of the repaint it causes (the event loop run until it has nothing left to do).
// Prints the median and the worst of each kind; 16 ms is the frame budget.
//
//   document_window_interaction_bench [package.ziv2 | item count]
//
// With a count (default 1,000,000) the package is made first by package_million_bench, next to
// this program, in a temporary folder: a random tree of depth up to 12 and about 33 characters
// per item, whose top item has about a twelfth of the items as children.
#include "document_window_bench_support.h"

#include "controller/ControllerDocument.h"
#include "document/PackageFormat.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "document_window/QUR_eventPathTextView.h"
#include "views/editor/YX_textView.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>

using namespace ziv;

namespace {

// Counts the paints of every widget, so that an event's time can include the repaint it caused.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(object, event);
    }
};

struct Kind {
    std::vector<double> ms;
    std::vector<double> cpuMs; // the main thread's processor time
    int unpainted = 0;
};

// The calling thread's processor time: on a machine shared with other work, wall times drift
// with the load while this does not.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class Timings {
public:
    explicit Timings(PaintCounter& counter) : _counter(counter) { }

    // Times `event` and the event loop's work after it, until a turn of the loop does nothing
    // more: posted events, the update requests and their paints, zero-time timers.
    void time(const std::string& kind, const std::function<void()>& event)
    {
        settle();
        const int before = _counter.paints;
        Kind& entry = _kinds[kind];
        const bool profiled = profiling(kind, entry.ms.size() + 1);
        if (profiled)
            perfControl("enable\n");
        QElapsedTimer timer;
        const double cpuBefore = threadCpuMs();
        timer.start();
        event();
        settle();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuBefore;
        if (profiled)
            perfControl("disable\n");
        entry.ms.push_back(ms);
        entry.cpuMs.push_back(cpuMs);
        if (_counter.paints == before)
            ++entry.unpainted;
        if (_order.end() == std::find(_order.begin(), _order.end(), kind))
            _order.push_back(kind);
    }

    void print() const
    {
        std::printf("%-48s %5s %10s %10s\n", "event", "count", "median", "worst");
        for (const std::string& name : _order) {
            std::vector<double> ms = _kinds.at(name).ms;
            const size_t worstAt = size_t(std::max_element(ms.begin(), ms.end()) - ms.begin());
            std::sort(ms.begin(), ms.end());
            const double median = ms[ms.size() / 2];
            const double worst = ms.back();
            std::printf("%-48s %5zu %7.2f ms %7.2f ms (event %zu)%s%s\n", name.c_str(), ms.size(), median, worst,
                worstAt + 1, worst > 16.0 ? "  over 16 ms" : "",
                _kinds.at(name).unpainted ? "  (some painted nothing)" : "");
            // A few events (the top item's) differ one from the next: the first expansion is not
            // the second.
            if (ms.size() <= 8) {
                std::printf("%-48s", "    each, in order:");
                for (double each : _kinds.at(name).ms)
                    std::printf(" %.2f", each);
                std::printf(" ms\n");
            }
        }
        // The best of a kind is the steadiest figure on a machine busy with other work.
        std::printf("\n%-48s %5s %10s %10s %10s\n", "main thread's processor time", "count", "median", "worst", "best");
        for (const std::string& name : _order) {
            std::vector<double> ms = _kinds.at(name).cpuMs;
            std::sort(ms.begin(), ms.end());
            std::printf("%-48s %5zu %7.2f ms %7.2f ms %7.2f ms\n", name.c_str(), ms.size(), ms[ms.size() / 2], ms.back(),
                ms.front());
            if (ms.size() <= 8) {
                std::printf("%-48s", "    each, in order:");
                for (double each : _kinds.at(name).cpuMs)
                    std::printf(" %.2f", each);
                std::printf(" ms\n");
            }
        }
    }

private:
    // ZIV_BENCH_PROFILE="kind:n" profiles only the n-th event of that kind: run the bench under
    // `perf record -D -1 --control fifo:<ctl>` with ZIV_BENCH_PERF_CTL=<ctl>, and perf records
    // that event alone. Under `valgrind --tool=callgrind --collect-atstart=no` callgrind counts that
    // event alone.
    static bool profiling(const std::string& kind, size_t number)
    {
        static const QByteArray wanted = qgetenv("ZIV_BENCH_PROFILE");
        const qsizetype colon = wanted.lastIndexOf(':');
        return colon > 0 && kind == wanted.left(colon).toStdString() && number == wanted.mid(colon + 1).toULongLong();
    }
    static void perfControl(const char* command)
    {
        CALLGRIND_TOGGLE_COLLECT;
        QFile control(QString::fromLocal8Bit(qgetenv("ZIV_BENCH_PERF_CTL")));
        if (control.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            control.write(command);
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    PaintCounter& _counter;
    std::map<std::string, Kind> _kinds;
    std::vector<std::string> _order;
};

void sendKey(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void wheel(YX_baseView* pane, int steps)
{
    QWidget* viewport = pane;
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

// The path from the top item to the deepest item in the first `limit` items under it.
std::vector<ControllerItem*> deepPath(OutlineItem* top, int limit)
{
    std::vector<ControllerItem*> best;
    std::vector<ControllerItem*> path;
    int seen = 0;
    std::function<void(OutlineItem*)> walk = [&](OutlineItem* parent) {
        for (OutlineItem* child = parent->child(); child && seen < limit; child = child->lower()) {
            ++seen;
            path.push_back(static_cast<ControllerItem*>(child));
            if (path.size() > best.size())
                best = path;
            walk(child);
            path.pop_back();
        }
    };
    walk(top);
    return best;
}

int countChildren(OutlineItem* item)
{
    int count = 0;
    for (OutlineItem* child = item->child(); child; child = child->lower())
        ++count;
    return count;
}

QString makePackage(const char* program, int count, QTemporaryDir& folder)
{
    const QString maker = QFileInfo(QString::fromLocal8Bit(program)).dir().filePath(QStringLiteral("package_million_bench"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(maker, {QStringLiteral("--step"), QStringLiteral("create"), QString::number(count), folder.path()});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return {};
    return QDir(folder.path()).filePath(QStringLiteral("plain.ziv2"));
}

// The window shown at the size the timings assume, and made the active one.
void showActive(DocumentWindow& window)
{
    window.resize(1000, 800);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    for (int turn = 0; turn < 20 && !window.isActiveWindow(); ++turn)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

int run(const QString& path)
{
    QElapsedTimer opening;
    opening.start();
    std::unique_ptr<DocumentWindow> window = ziv::bench::openWindow(path);
    if (!window) {
        std::fprintf(stderr, "the package %s could not be read\n", qPrintable(path));
        return 1;
    }
    static WidgetFocusChain chain;
    chain.install();
    showActive(*window);
    ControllerDocument& controller = window->documentController();
    YX_baseView* pane = window->viewController().drawingBaseViews().front();
    pane->update();
    QApplication::processEvents();
    Outline& outline = window->outlinerDocument().document().outline();
    std::printf("%d items, %zu rows shown, %d children of the top item; open and first paint %.1f s\n",
        outline.count(), controller.displayedItemsArray().size(), countChildren(outline.topItem()),
        double(opening.elapsed()) / 1e3);

    PaintCounter counter;
    qApp->installEventFilter(&counter);
    Timings timings(counter);
    const int rounds = 40;

    // Typing into a field of a row in the middle of the window, and in one deep in the outline.
    auto typeInto = [&](ControllerItem* item, const std::string& kind) {
        controller.setCursoredField(FieldText);
        {
            controller.changeActiveTextTo(item, FieldText, true);
        }
        QApplication::processEvents();
        YX_textView* editor = window->fieldEditor();
        if (editor->editingItem() != item) {
            std::printf("%s: the field editor did not start editing\n", kind.c_str());
            return;
        }
        editor->setFocus();
        sendKey(Qt::Key_End);
        const QString before = editor->toPlainText();
        for (int i = 0; i < rounds; ++i) {
            timings.time(kind + ": type a letter", [] { sendKey(Qt::Key_X, QStringLiteral("x")); });
            if (i == 0 && editor->toPlainText() != before + QLatin1Char('x'))
                std::printf("%s: the letter was not typed\n", kind.c_str());
            timings.time(kind + ": Backspace", [] { sendKey(Qt::Key_Backspace); });
        }
        // Up and Down in an edited field move it to the row above and below.
        for (int i = 0; i < rounds; ++i)
            timings.time(kind + ": Down/Up while editing", [i] { sendKey(i % 2 ? Qt::Key_Up : Qt::Key_Down); });
        controller.setEditingWoUndo(false, window->fieldEditor()->editingItem(), true);
        QApplication::processEvents();
    };
    std::vector<ControllerItem*>& rows = controller.displayedItemsArray();
    const std::vector<ControllerItem*> onScreen = pane->onScreenItems();
    ControllerItem* middle = onScreen.empty() ? rows.front() : onScreen[onScreen.size() / 2];
    typeInto(middle, "row on screen");

    // Arrow keys with no field edited move the cursor over the rows; the pane's key view takes them.
    controller.setCursoredItemPointer(middle->pointerDictionary(), true);
    QApplication::processEvents();
    if (QWidget* keys = window->eventPathTextView())
        keys->setFocus();
    QApplication::processEvents();
    for (int i = 0; i < rounds; ++i)
        timings.time("Down/Up moving the cursor", [i] { sendKey(i % 2 ? Qt::Key_Up : Qt::Key_Down); });
    for (int i = 0; i < rounds; ++i)
        timings.time("Page Down", [] { sendKey(Qt::Key_PageDown); });
    for (int i = 0; i < rounds; ++i)
        timings.time("Page Up", [] { sendKey(Qt::Key_PageUp); });
    for (int i = 0; i < rounds; ++i)
        timings.time("scroll wheel, 3 lines down", [pane] { wheel(pane, 1); });
    for (int i = 0; i < rounds; ++i)
        timings.time("scroll wheel, 3 lines up", [pane] { wheel(pane, -1); });

    // Expanding and collapsing: a small item near the top, then the deepest item found near the
    // top with the path to it opened, then the top item itself, shown as a row.
    auto toggle = [&](ControllerItem* item, const std::string& kind, int times) {
        controller.selectItemWithID(item->pointerDictionary());
        QApplication::processEvents();
        const bool wasExpanded = item->boolForKey(QStringLiteral("expand"), FieldItem);
        for (int i = 0; i < 2 * times; ++i) {
            const bool expand = (i % 2 == 0) != wasExpanded;
            timings.time(kind + (expand ? ": expand" : ": collapse"), [&] {
                window->performAction(expand ? QStringLiteral("expandSelectedItems:") : QStringLiteral("collapseSelectedItems:"));
            });
        }
        if (item->boolForKey(QStringLiteral("expand"), FieldItem) != wasExpanded)
            std::printf("%s: the expansion did not follow the commands\n", kind.c_str());
    };
    ControllerItem* small = nullptr;
    for (ControllerItem* row : rows)
        if (row->child()) {
            small = row;
            break;
        }
    if (small) {
        std::printf("small item: %d children\n", countChildren(small));
        toggle(small, "small item", rounds / 2);
    }
    const std::vector<ControllerItem*> deep = deepPath(outline.topItem(), 20000);
    if (deep.size() > 2) {
        for (size_t i = 0; i + 1 < deep.size(); ++i) {
            controller.selectItemWithID(deep[i]->pointerDictionary());
            window->performAction(QStringLiteral("expandSelectedItems:"));
        }
        QApplication::processEvents();
        std::printf("deep item at level %d\n", deep.back()->indentLevel());
        typeInto(deep.back(), "row deep in the outline");
        ControllerItem* parent = deep[deep.size() - 2];
        window->performAction(QStringLiteral("collapseSelectedItems:"));
        toggle(parent, "deep item", rounds / 2);
        controller.selectItemWithID(parent->pointerDictionary());
        window->performAction(QStringLiteral("expandSelectedItems:"));
    }
    window->performAction(QStringLiteral("toggleRootItemShown:"));
    QApplication::processEvents();
    auto* top = static_cast<ControllerItem*>(outline.topItem());
    std::printf("top item: %d children, %zu rows shown\n", countChildren(top), rows.size());
    // ZIV_BENCH_TOP_ROUNDS=n toggles it n times instead of 3, for a steadier median on a busy machine.
    const int topRounds = qEnvironmentVariableIsSet("ZIV_BENCH_TOP_ROUNDS") ? std::max(1, qEnvironmentVariableIntValue("ZIV_BENCH_TOP_ROUNDS")) : 3;
    toggle(top, "top item", topRounds);
    // The top item expanded after another family was expanded and collapsed since it collapsed:
    // nothing is kept of its rows, which are walked again.
    ControllerItem* other = nullptr;
    for (OutlineItem* child = top->child(); child && !other; child = child->lower())
        if (child->child())
            other = static_cast<ControllerItem*>(child);
    if (other) {
        const bool otherWasExpanded = other->boolForKey(QStringLiteral("expand"), FieldItem);
        controller.selectItemWithID(top->pointerDictionary());
        QApplication::processEvents();
        for (int i = 0; i < topRounds; ++i) {
            timings.time("top item, walked: collapse",
                [&] { window->performAction(QStringLiteral("collapseSelectedItems:")); });
            controller.setExpansionState(!otherWasExpanded, {other});
            controller.setExpansionState(otherWasExpanded, {other});
            QApplication::processEvents();
            timings.time("top item, walked: expand",
                [&] { window->performAction(QStringLiteral("expandSelectedItems:")); });
        }
        if (!top->boolForKey(QStringLiteral("expand"), FieldItem))
            std::printf("top item, walked: the expansion did not follow the commands\n");
    }
    // The top item expanded after a link of the outline changed while it was collapsed: a child
    // of it moved away and back, behind the window (the outline ends as it was, but nothing
    // listed before can be taken as listed still).
    if (OutlineItem* moved = top->child() ? top->child()->lower() : nullptr) {
        controller.selectItemWithID(top->pointerDictionary());
        QApplication::processEvents();
        for (int i = 0; i < topRounds; ++i) {
            timings.time("top item, after a link changed: collapse",
                [&] { window->performAction(QStringLiteral("collapseSelectedItems:")); });
            OutlineItem* upper = moved->upper();
            moved->unlinkItem();
            upper->insertLowerItem(moved);
            QApplication::processEvents();
            timings.time("top item, after a link changed: expand",
                [&] { window->performAction(QStringLiteral("expandSelectedItems:")); });
        }
        if (!top->boolForKey(QStringLiteral("expand"), FieldItem))
            std::printf("top item, after a link changed: the expansion did not follow the commands\n");
    }
    // The top item expanded in a window just opened on the outline saved with it collapsed: none
    // of its rows was ever shown, so none has a cell yet. A fresh window for each expansion.
    QTemporaryDir coldFolder;
    const QString coldPath = QDir(coldFolder.path()).filePath(QStringLiteral("collapsed.ziv2"));
    controller.selectItemWithID(top->pointerDictionary());
    window->performAction(QStringLiteral("collapseSelectedItems:"));
    QApplication::processEvents();
    DocumentError saveError;
    const bool saved = window->outlinerDocument().saveToURL(
        QUrl::fromLocalFile(coldPath), kZivDocumentType, SaveOperation::SaveTo, &saveError);
    qApp->removeEventFilter(&counter);
    window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
    window->close();
    window.reset();
    if (!saved)
        std::printf("top item, never shown: the collapsed outline could not be saved\n");
    for (int i = 0; saved && i < topRounds; ++i) {
        std::unique_ptr<DocumentWindow> cold = ziv::bench::openWindow(coldPath);
        if (!cold) {
            std::printf("top item, never shown: the collapsed outline could not be read\n");
            break;
        }
        showActive(*cold);
        // The window's timers (its drawing area brought up to date after it was made up) fire
        // before the expansion.
        QElapsedTimer waiting;
        waiting.start();
        while (waiting.elapsed() < 700)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        ControllerDocument& coldController = cold->documentController();
        auto* coldTop = static_cast<ControllerItem*>(cold->outlinerDocument().document().outline().topItem());
        if (i == 0)
            std::printf("never shown: %zu rows shown before the expansion\n", coldController.displayedItemsArray().size());
        coldController.selectItemWithID(coldTop->pointerDictionary());
        QApplication::processEvents();
        qApp->installEventFilter(&counter);
        timings.time("top item, never shown: expand",
            [&] { cold->performAction(QStringLiteral("expandSelectedItems:")); });
        qApp->removeEventFilter(&counter);
        if (!coldTop->boolForKey(QStringLiteral("expand"), FieldItem) || coldController.displayedItemsArray().size() < 2)
            std::printf("top item, never shown: the expansion did not follow the command\n");
        cold->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
        cold->close();
    }

    timings.print();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir folder;
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        const int count = path.isEmpty() ? 1000000 : path.toInt();
        path = makePackage(argv[0], count, folder);
        if (path.isEmpty()) {
            std::fprintf(stderr, "the package of %d items could not be made\n", count);
            return 1;
        }
    }
    return run(path);
}
