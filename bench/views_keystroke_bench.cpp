// One keystroke in a field of a 100,000-item outline: the key event through the field editor
// (its text change, the controller's delegate stamping and redrawing the item, the editor's
// height check) to the repainted row, which the editor paints while it sits over the cell.
// Keystrokes alternate between typing a letter and Backspace, so the text stays the same size.
#include "bench_support.h"
#include "../tests/controller/controller_fakes.h"
#include "platform/text/Font.h"
#include "views/editor/FieldEditorHost.h"
#include "views/editor/YX_textView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;

namespace {

// Times a key press and release from delivery to the field editor until its viewport is repainted,
// in a large flat outline. The owner supplies the controller with an undo manager, a fake layout
// and pane, and the editor; the host tells the editor which widget to sit in. The benchmark builds
// the items, fills the displayed list, shows the window and starts editing the middle item before
// it times anything. Afterwards it ends editing and clears the undo actions and the editor pointer
// ahead of teardown.
class BenchOwner : public ControllerOwner {
public:
    UndoManager undo;
    FakeLayout layout;
    FakeDrawingView pane;
    // Points into this same object, so the owner must not be copied or moved once built.
    std::vector<DrawingView*> panes {&pane};
    // Not owned; textview() returns null until the benchmark sets it.
    YX_textView* editor = nullptr;
    bool edited = false;

    // The interface's const getters hand out mutable pointers. Casting const away is valid here
    // because the owner itself is not a const object.
    UndoManager* undoManager() const override { return const_cast<UndoManager*>(&undo); }
    FieldEditor* textview() const override { return editor; }
    OutlineLayout* outlineLayout() const override { return const_cast<FakeLayout*>(&layout); }
    std::vector<DrawingView*> drawingBaseViews() const override { return panes; }
    DrawingView* focusedBaseView() const override { return &const_cast<BenchOwner*>(this)->pane; }
    bool isDocumentEdited() const override { return edited; }
    void updateChangeCount() override { edited = true; }
};

class BenchHost : public FieldEditorHost {
public:
    QWidget* paneWidget = nullptr;
    QWidget* fieldEditorPane() const override { return paneWidget; }
};

void sendKey(QWidget* widget, int key, const QString& text)
{
    // The key-down state covers both events, as the scope lasts until the function returns.
    EventState state;
    state.type = EventType::KeyDown;
    UserEventScope scope(state);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers before it returns, so the event can live on the stack and the editor has
    // handled the press by the next line.
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void BM_KeystrokeInField(benchmark::State& state)
{
    const int count = int(state.range(0));
    // Declared first and so destroyed last, after the document and controller that hold pointers
    // to it.
    BenchOwner owner;
    Document document;
    Columns& columns = document.columns();
    columns.addColumnWithIdentifier(ColumnOutline, 500.0f, QStringLiteral("outline"), true, true, QString(), QString(),
        Value());
    columns.columnsDictionary()->dictionaryForKey(ColumnOutline)->setObject(0.0, QStringLiteral("location"));
    owner.layout.columns = &columns;
    document.setUndoManager(&owner.undo);
    // Holds a reference to each item until the benchmark ends, as the outline is linked through
    // raw pointers.
    std::vector<Ref<ControllerItem>> held;
    Ref<ControllerItem> root = ControllerItem::initWithDocument(&document);
    held.push_back(root);
    document.outline().setTopItem(root.get());
    document.outline().addItem(root.get(), false, false);
    const Ref<Dictionary> font
        = Dictionary::create({{FontAttributeName, Value(Font::fontWithName(QStringLiteral("DejaVu Sans"), 12))}});
    OutlineItem* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Ref<ControllerItem> item = ControllerItem::initWithDocument(&document);
        item->setObjectDirectly(
            AttributedString::create(QStringLiteral("Item number %1 of the outline").arg(i), font), KeyValue, FieldText);
        // The first item becomes the root's child and each later one follows the item before it,
        // giving a flat list without a search for its end.
        if (last)
            last->insertLowerItem(item.get());
        else
            root->insertChildItem(item.get());
        document.outline().addItem(item.get(), false, true);
        last = item.get();
        held.push_back(item);
    }
    ControllerDocument controller(&document, &owner);
    root->setShow(false);
    std::vector<ControllerItem*>& displayed = controller.displayedItemsArray();
    // Starts at the root's first child, so there must be at least one item. The list is the
    // controller's own array, filled in place through the reference.
    static_cast<ControllerItem*>(root->child())
        ->recursiveConstructDisplayedItemsArray(displayed, nullptr, nullptr, nullptr, nullptr, false);

    QWidget window;
    window.resize(600, 400);
    auto* pane = new QWidget(&window);
    pane->setGeometry(0, 0, 600, 400);
    BenchHost host;
    host.paneWidget = pane;
    YX_textView editor;
    editor.setDocument(&controller, &host);
    owner.editor = &editor;
    // Must come before the timed loop: Qt's repaint() does nothing for a widget that is not
    // visible.
    window.show();

    ControllerItem* target = displayed[displayed.size() / 2];
    {
        UserEventScope scope;
        controller.changeActiveTextTo(target, FieldText, false);
    }
    // A caret at the end of the text, so that Backspace removes exactly the letter typed before
    // it.
    editor.setSelectedRangeWithoutScroll({editor.textStorage()->length(), 0});
    // Without this check, keys sent to an idle editor would still yield a figure, but not for
    // editing.
    if (editor.editingItem() != target) {
        state.SkipWithError("the field editor did not start editing");
        return;
    }

    double total = 0;
    double worst = 0;
    std::int64_t strokes = 0;
    for (auto _ : state) {
        // Stroke 0 types, stroke 1 deletes, and so on, so the text is never more than one letter
        // longer than at the start.
        const bool typing = strokes % 2 == 0;
        const auto start = std::chrono::steady_clock::now();
        if (typing)
            sendKey(&editor, Qt::Key_X, QStringLiteral("x"));
        else
            sendKey(&editor, Qt::Key_Backspace, QString());
        // repaint() paints at once; update() would leave the painting to the event loop, outside
        // the measured time.
        editor.viewport()->repaint();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        worst = std::max(worst, seconds);
        ++strokes;
    }
    {
        UserEventScope scope;
        controller.setEditing(false, target->pointerDictionary());
    }
    // Undo actions may refer to items, so they go while the items still exist; the undo manager
    // itself outlives them.
    owner.undo.removeAllActions();
    // The editor is destroyed before the controller, having been declared later; from here
    // textview() returns null instead of its address.
    owner.editor = nullptr;
    std::printf("keystroke in a field of %d items: %.3f ms mean, %.3f ms worst over %lld keystrokes\n", count,
        strokes ? total * 1e3 / double(strokes) : 0.0, worst * 1e3, static_cast<long long>(strokes));
    state.counters["items"] = count;
}

} // namespace

// A fixed, even count, so the last stroke is a Backspace and the text ends as it began.
BENCHMARK(BM_KeystrokeInField)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

int main(int argc, char** argv)
{
    // The editor and its window are widgets, which need a QApplication; a QGuiApplication is not
    // enough.
    return ziv::bench::runOffscreen<QApplication>(argc, argv);
}
