// Commands on 100,000 selected items through a shown document window, as the program runs them:
// each is chosen from its menu inside one user event, then the window settles (queued jobs, the
// changed-item pass, a repaint of the panes). The command, its undo and its redo are timed apart;
// a last untimed undo leaves the outline as it was for the next command.
#include "document_window_bench_support.h"

#include "../tests/document/storage_test_support.h"

#include "controller/ControllerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "stylesheet/FilterKeys.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/YX_baseView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace ziv;
using namespace ziv::test;

namespace {

const char* const Words[] = {"apple", "pie", "cat", "window", "sat", "pineapple", "note", "pear", "fig"};

// ZIV_BENCH_ITEMS sets another count (a smaller one to profile with).
int itemCount()
{
    const int count = qEnvironmentVariableIntValue("ZIV_BENCH_ITEMS");
    return count > 0 ? count : 100000;
}

// The shared window: a top item with 100,000 children of two scrambled words and a number, and a
// date column with dates scattered over a year. Made once for the whole program.
struct Bench {
    WidgetFocusChain focusChain;
    QTemporaryDir dir;
    std::unique_ptr<DocumentWindow> window;
    QString dateColumn;

    Bench()
    {
        const QString path = dir.filePath(QStringLiteral("doc.ziv2"));
        {
            OutlinerDocument owner;
            owner.setCopiedDefaults(Dictionary::create());
            int n = 0;
            for (OutlineItem* item : fillDocument(owner, itemCount())) {
                const int key = int((std::uint64_t(n++) * 2654435761u) % 1000003u);
                const QString text = QStringLiteral("%1 %2 %3")
                                         .arg(QString::fromLatin1(Words[key % 9]),
                                             QString::fromLatin1(Words[(key / 9) % 9]))
                                         .arg(key);
                item->setObject(Value(AttributedString::create(text)), KeyValue, FieldText);
            }
            owner.document().outline().clearModifiedItemsList();
            DocumentError error;
            if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
                return;
        }
        window = ziv::bench::openWindow(path);
        if (!window)
            return;
        focusChain.install();
        window->resize(1000, 800);
        window->show();
        window->activateWindow();
        for (int i = 0; i < 100 && !window->isActiveWindow(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        ControllerDocument& controller = window->documentController();
        {
            UserEventScope event {EventState {}};
            controller.addColumn(2);
        }
        dateColumn = controller.customColumnIdentifiers().value(0);
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        int n = 0;
        for (OutlineItem* item : controller.outline().items()) {
            const int key = int((std::uint64_t(n++) * 2654435761u) % 1000003u);
            static_cast<ControllerItem*>(item)->setObjectDirectly(
                Value::date(start.addSecs(3600LL * (key % 8760))), KeyValue, dateColumn);
        }
        window->undoManager()->removeAllActions();
        settle();
    }

    ~Bench()
    {
        if (window) {
            window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
            window->close();
        }
    }

    // What the program does after a command's event: the queued jobs, the pending events (the
    // changed-item pass among them) and a paint of every pane.
    void settle()
    {
        QApplication::processEvents();
        window->doProcessQueuedJobs();
        QApplication::processEvents();
        for (YX_baseView* pane : window->viewController().drawingBaseViews())
            pane->repaint();
    }

    // The processor time of the last timed work, every thread of the program together: on a
    // machine shared with other work it varies far less than the time on the clock.
    double lastCpuMs = 0.0;

    static double processCpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    // ZIV_BENCH_PROFILE names a step ("do", "undo" or "redo"): run the bench under
    // `perf record -D -1 --control fifo:<ctl>` with ZIV_BENCH_PERF_CTL=<ctl>, and perf records that
    // step of each command alone. Under `valgrind --tool=callgrind --collect-atstart=no` callgrind
    // counts that step alone. ZIV_BENCH_PROFILE_COMMAND narrows it to the command of that label,
    // to count one command's step after the others have run.
    const char* label = nullptr;

    void perfControl(const char* step, const char* command) const
    {
        static const QByteArray wanted = qgetenv("ZIV_BENCH_PROFILE");
        static const QByteArray wantedCommand = qgetenv("ZIV_BENCH_PROFILE_COMMAND");
        if (!step || wanted != step || (!wantedCommand.isEmpty() && (!label || wantedCommand != label)))
            return;
        CALLGRIND_TOGGLE_COLLECT;
        QFile control(QString::fromLocal8Bit(qgetenv("ZIV_BENCH_PERF_CTL")));
        if (control.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            control.write(command);
    }

    double timed(const std::function<void()>& work, const char* step = nullptr)
    {
        perfControl(step, "enable\n");
        QElapsedTimer timer;
        const double cpuStart = processCpuMs();
        timer.start();
        {
            UserEventScope event {EventState {}};
            work();
        }
        settle();
        lastCpuMs = processCpuMs() - cpuStart;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        perfControl(step, "disable\n");
        return ms;
    }

    // Chooses a menu item as a user does: validated, then triggered.
    void choose(const QString& action, int tag = 0)
    {
        QAction* item = window->menuItemWithAction(action, tag);
        if (!item) {
            std::printf("*** no menu item for %s\n", qPrintable(action));
            return;
        }
        const std::optional<bool> valid = window->validateMenuItem(item);
        if (valid && !*valid) {
            std::printf("*** %s is disabled\n", qPrintable(action));
            return;
        }
        item->trigger();
    }

    // A command not on a fixed menu (the filter submenu's entries are made as it opens).
    void perform(const QString& action, int tag)
    {
        QAction entry;
        setMenuItemAction(&entry, action);
        setMenuItemTag(&entry, tag);
        window->performAction(action, &entry);
    }

    // Every item under the top item, as whole items or by one field of theirs.
    void selectChildren(const QString& field = {})
    {
        ControllerDocument& c = window->documentController();
        Ref<Array> selection = Array::create();
        for (OutlineItem* item = c.outline().topItem()->child(); item; item = item->lower())
            selection->addObject(field.isEmpty() ? item->pointerDictionary() : item->pointerDictionaryWithField(field));
        UserEventScope event {EventState {}};
        c.setSelectedObjectsWithUndo(selection);
    }
};

// Made at the first command and dropped before the application ends.
std::unique_ptr<Bench> shared;

// The shared window, or null (the benchmark skipped) when it could not be opened.
Bench* openedBench(benchmark::State& state)
{
    if (!shared)
        shared = std::make_unique<Bench>();
    if (!shared->window) {
        state.SkipWithError("the window could not be opened");
        return nullptr;
    }
    return shared.get();
}

// Each round runs `prepare` untimed, then `round` timed; nothing runs when the window could not
// be opened.
void runRounds(benchmark::State& state, const std::function<void(Bench&)>& prepare,
    const std::function<void(Bench&)>& round)
{
    Bench* opened = openedBench(state);
    if (!opened)
        return;
    Bench& b = *opened;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(b);
        state.ResumeTiming();
        round(b);
    }
}

// Runs `prepare` untimed, then the command, its undo and its redo, each timed; a last undo
// restores the outline.
void runCommand(benchmark::State& state, const char* label, const std::function<void(Bench&)>& prepare,
    const std::function<void(Bench&)>& command)
{
    qsizetype selected = 0;
    runRounds(
        state,
        [&](Bench& b) {
            prepare(b);
            b.settle();
            b.window->undoManager()->removeAllActions();
            selected = b.window->documentController().selectedObjects()->count();
        },
        [&](Bench& b) {
            b.label = label;
            const double doMs = b.timed([&] { command(b); }, "do");
            const double doCpu = b.lastCpuMs;
            const QString name = b.window->undoManager()->undoActionName();
            const double undoMs = b.timed([&] { b.window->performAction(QStringLiteral("undo:")); }, "undo");
            const double undoCpu = b.lastCpuMs;
            const double redoMs = b.timed([&] { b.window->performAction(QStringLiteral("redo:")); }, "redo");
            const double redoCpu = b.lastCpuMs;
            state.PauseTiming();
            b.label = nullptr;
            b.timed([&] { b.window->performAction(QStringLiteral("undo:")); });
            b.window->undoManager()->removeAllActions();
            state.counters["do_ms"] = doMs;
            state.counters["undo_ms"] = undoMs;
            state.counters["redo_ms"] = redoMs;
            std::printf("%-34s do %7.0f ms  undo %7.0f ms  redo %7.0f ms  (\"%s\", %d items, %lld selected)\n",
                label, doMs, undoMs, redoMs, qPrintable(name), b.window->documentController().outline().count(),
                static_cast<long long>(selected));
            std::printf("%-34s do %7.0f ms  undo %7.0f ms  redo %7.0f ms  of processor time\n", "", doCpu, undoCpu,
                redoCpu);
            state.ResumeTiming();
        });
}

void selectItems(Bench& b) { b.selectChildren(); }
void selectTexts(Bench& b) { b.selectChildren(FieldText); }

Ref<Array> oneFilter(const QString& title, const QString& type, const QString& condition, const Value& value)
{
    Ref<Array> rules = Array::create();
    rules->addObject(Dictionary::create(
        {{FilterRuleType, type}, {FilterRuleCondition, condition}, {FilterRuleValue, value}}));
    Ref<Dictionary> filter = Dictionary::create();
    filter->setObject(title, FilterTitle);
    filter->setObject(rules, FilterRules);
    filter->setObject(2.0, FilterVersion);
    return Array::create({Value(filter)});
}

void setDocumentFilters(Bench& b, const Ref<Array>& filters)
{
    b.window->documentController().document()->setAttribute(Value(filters), QStringLiteral("document.filters"));
}

void BM_Bold(benchmark::State& state)
{
    runCommand(state, "bold", selectTexts, [](Bench& b) { b.choose(QStringLiteral("addFontTrait:"), 2); });
}

void BM_Underline(benchmark::State& state)
{
    runCommand(state, "underline", selectTexts, [](Bench& b) { b.choose(QStringLiteral("underline:")); });
}

void BM_Italic(benchmark::State& state)
{
    runCommand(state, "italic", selectTexts, [](Bench& b) { b.choose(QStringLiteral("addFontTrait:"), 1); });
}

// Format > Bigger: every selected text a size up.
void BM_Bigger(benchmark::State& state)
{
    runCommand(state, "font size (bigger)", selectTexts, [](Bench& b) { b.choose(QStringLiteral("modifyFont:"), 3); });
}

// The colours are given as the font bar's colour menus give them, straight to the document.
void BM_TextColor(benchmark::State& state)
{
    runCommand(state, "text colour", selectTexts, [](Bench& b) {
        b.window->documentController().setTextForegroundColorWithColor(
            Color::colorWithCalibratedRed(0.8, 0.1, 0.1, 1.0));
    });
}

void BM_TextBackgroundColor(benchmark::State& state)
{
    runCommand(state, "text background colour", selectTexts, [](Bench& b) {
        b.window->documentController().setTextBackgroundColorWithColor(
            Color::colorWithCalibratedRed(1.0, 0.9, 0.3, 1.0));
    });
}

// A field's background, the second colour of the background colour menus.
void BM_FieldBackgroundColor(benchmark::State& state)
{
    runCommand(state, "field background colour", selectTexts,
        [](Bench& b) { b.perform(QStringLiteral("setFieldBackgroundColor:"), 1); });
}

// The whole document filtered by a saved filter of the document, chosen from the View menu.
void runFilter(benchmark::State& state, const char* label, const Ref<Array>& filters)
{
    runCommand(
        state, label,
        [filters](Bench& b) {
            selectItems(b);
            setDocumentFilters(b, filters);
        },
        [](Bench& b) { b.perform(QStringLiteral("selectDocumentFilterForDocument:"), 0); });
}

void BM_FilterByWord(benchmark::State& state)
{
    runFilter(state, "filter by a word",
        oneFilter(QStringLiteral("word"), TypeText, ConditionContains, QStringLiteral("apple")));
}

void BM_FilterByDate(benchmark::State& state)
{
    runFilter(state, "filter by a date",
        oneFilter(QStringLiteral("date"), TypeDate, ConditionGreater,
            Value::date(QDateTime(QDate(2024, 7, 1), QTime(0, 0)))));
}

void BM_Sort(benchmark::State& state)
{
    runCommand(
        state, "sort the children by text",
        [](Bench& b) {
            selectItems(b);
            ControllerDocument& c = b.window->documentController();
            c.setCursoredItemPointer(c.outline().topItem()->child()->pointerDictionary(), false);
            c.setCursoredField(FieldText);
        },
        [](Bench& b) { b.choose(QStringLiteral("sortItems:"), 0); });
}

void BM_AddColumn(benchmark::State& state)
{
    runCommand(state, "add a number column", selectItems, [](Bench& b) { b.choose(QStringLiteral("addColumn:"), 3); });
}

void BM_RemoveColumn(benchmark::State& state)
{
    runCommand(
        state, "remove the date column",
        [](Bench& b) {
            ControllerDocument& c = b.window->documentController();
            c.unselectAll();
            c.selectColumnWithIdentifier(b.dateColumn);
        },
        [](Bench& b) { b.choose(QStringLiteral("delete:")); });
}

// Solid Border is enabled only where a border is: the fields get a dotted box first (the fourth
// line style all around), which stays on them; so this runs last and the others see no border.
void BM_SolidBorder(benchmark::State& state)
{
    runCommand(
        state, "solid border",
        [](Bench& b) {
            selectTexts(b);
            UserEventScope event {EventState {}};
            b.perform(QStringLiteral("setLineAt:"), 9 * 100 + 3);
        },
        [](Bench& b) { b.choose(QStringLiteral("setBorderTypeOfSelectedFields:"), 0); });
}

void BM_Check(benchmark::State& state)
{
    runCommand(
        state, "check",
        [](Bench& b) {
            // Only an item that shows a checkbox can be checked: without them the command changes
            // nothing and records no step.
            ControllerDocument& c = b.window->documentController();
            for (OutlineItem* item = c.outline().topItem()->child(); item; item = item->lower())
                item->setObjectDirectly(true, QStringLiteral("checkbox"), FieldItem);
            selectItems(b);
        },
        [](Bench& b) { b.choose(QStringLiteral("checkSelectedItems:")); });
}

void BM_Copy(benchmark::State& state)
{
    runRounds(
        state,
        [](Bench& b) {
            b.selectChildren();
            b.settle();
        },
        [&state](Bench& b) {
            const double copyMs = b.timed([&] { b.choose(QStringLiteral("copy:")); }, "do");
            state.counters["do_ms"] = copyMs;
            std::printf("%-34s do %7.0f ms  (%.0f ms of processor time)\n", "copy", copyMs, b.lastCpuMs);
            // ZIV_BENCH_DUMP names a folder for every format the copy wrote: two builds' copies
            // compare byte for byte (the items' own data differs only by the copy's time).
            if (const QByteArray dump = qgetenv("ZIV_BENCH_DUMP"); !dump.isEmpty())
                if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
                    for (const QString& format : data->formats()) {
                        QFile out(QString::fromUtf8(dump) + QLatin1Char('/')
                            + QString(format).replace(QLatin1Char('/'), QLatin1Char('_')));
                        if (out.open(QIODevice::WriteOnly))
                            out.write(data->data(format));
                    }
        });
}

void BM_Paste(benchmark::State& state)
{
    runCommand(
        state, "paste the copied items",
        [](Bench& b) {
            b.selectChildren();
            b.choose(QStringLiteral("copy:"));
            ControllerDocument& c = b.window->documentController();
            // A text cursor left in a field by an earlier command (the sort's) would make this a
            // paste of the copied text into that field.
            c.setCursoredItemPointer(nullptr, false);
            UserEventScope event {EventState {}};
            c.setSelectedObjectsWithUndo(Array::create({Value(c.outline().topItem()->bottomChild()->pointerDictionary())}));
        },
        [](Bench& b) { b.choose(QStringLiteral("paste:")); });
}

void BM_Delete(benchmark::State& state)
{
    runCommand(
        state, "delete",
        [](Bench& b) {
            // The items under the top item, the top item itself kept.
            selectItems(b);
        },
        [](Bench& b) { b.choose(QStringLiteral("delete:")); });
}

} // namespace

BENCHMARK(BM_Bold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Underline)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Italic)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bigger)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextColor)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBackgroundColor)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldBackgroundColor)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterByWord)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterByDate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddColumn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveColumn)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidBorder)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
