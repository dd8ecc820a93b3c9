// The outline view at scale, as a timed run: outlines of 100,000 and 1,000,000 items (parents of
// 99 children each, two-line rich texts), shown in a 900 x 700 pane off screen. Measured: from a
// loaded model to the first painted screen; a page scroll and a scroll to the end; collapsing
// and expanding every parent; collapsing and expanding one parent (by the layout pass, by the
// editing controller's command and by its handle); one typed character relaid out and
// repainted; Return in a field (a new item after a row on screen); deleting one item.
// Run: views_outline_bench [items...]  (default 100000 1000000)
#include "bench_support.h"

#include "../tests/views/outline_view_support.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

using namespace ziv;
using namespace ziv::test;

namespace {

using Clock = std::chrono::steady_clock;
using ziv::bench::msSince;

Ref<AttributedString> richText(int n)
{
    Ref<AttributedString> t
        = text(QStringLiteral("Item %1 with a first line of words\nand a second line").arg(n));
    t->addAttribute(
        FontAttributeName, Value(Font::fontWithName(QStringLiteral("DejaVu Sans Bold"), 12)), {0, 4});
    return t;
}

struct Outline {
    ViewFixture f {QSize(900, 700)};
    std::vector<OutlineCellItem*> parents;
    std::vector<OutlineCellItem*> all;
};

OutlineCellItem* makeItem(Outline& o, const Ref<Dictionary>& stylesheet, int n)
{
    Ref<OutlineCellItem> item = OutlineCellItem::initWithDocument(o.f.document.get(), &o.f.host);
    auto dictionary = item->itemRawDictionary()->mutableCopy();
    dictionary->setObject(Value(stylesheet), QStringLiteral("style sheet array cache"));
    item->configureWithDictionary(dictionary);
    item->setObject(richText(n), KeyValue, FieldText);
    item->outlineCell()->updateStylesheetArrayCacheWithColumns();
    o.f.held.push_back(item);
    o.all.push_back(item.get());
    return item.get();
}

void build(Outline& o, int count)
{
    const Ref<Dictionary> stylesheet = compiledStylesheet();
    OutlineCellItem* parent = nullptr;
    OutlineItem* lastParent = nullptr;
    OutlineItem* lastChild = nullptr;
    o.f.held.reserve(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        OutlineCellItem* item = makeItem(o, stylesheet, i);
        if (i % 100 == 0) {
            if (lastParent)
                lastParent->insertLowerItem(item);
            else
                o.f.root->insertChildItem(item);
            lastParent = item;
            parent = item;
            lastChild = nullptr;
            item->setObject(Value(true), QStringLiteral("expand"), FieldItem);
            o.parents.push_back(item);
        } else {
            if (lastChild)
                lastChild->insertLowerItem(item);
            else
                parent->insertChildItem(item);
            lastChild = item;
        }
        o.f.document->outline().addItem(item, false, true);
    }
}

void paintNow(Outline& o)
{
    o.f.pane()->repaint();
}

void run(int count)
{
    Outline o;
    auto start = Clock::now();
    build(o, count);
    std::printf("items %d: model built in %.0f ms (not part of the figures)\n", count, msSince(start));
    o.f.split()->show();
    QApplication::processEvents();

    start = Clock::now();
    o.f.view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
    paintNow(o);
    std::printf("  first painted screen:      %8.1f ms (%llu rows measured)\n", msSince(start),
        static_cast<unsigned long long>(o.f.view->measuredRowCount()));

    QScrollBar* bar = o.f.pane()->scrollView()->verticalScrollBar();
    const int pages = 20;
    double worst = 0;
    start = Clock::now();
    for (int i = 0; i < pages; ++i) {
        const auto one = Clock::now();
        bar->setValue(bar->value() + bar->pageStep());
        paintNow(o);
        worst = std::max(worst, msSince(one));
    }
    std::printf("  page scroll:               %8.2f ms average, %.2f ms worst of %d\n",
        msSince(start) / pages, worst, pages);
    start = Clock::now();
    bar->setValue(bar->maximum());
    paintNow(o);
    std::printf("  scroll to the end:         %8.2f ms\n", msSince(start));
    start = Clock::now();
    bar->setValue(0);
    paintNow(o);
    std::printf("  scroll to the top:         %8.2f ms\n", msSince(start));

    // As the controller runs it after an expansion change: the changed parents, the display
    // rebuilt.
    std::vector<OutlineItem*> changed(o.parents.begin(), o.parents.end());
    o.f.document->outline().clearChangedItemsList();
    start = Clock::now();
    for (OutlineCellItem* parent : o.parents)
        parent->setObject(Value(false), QStringLiteral("expand"), FieldItem);
    o.f.document->outline().addChangedItems(changed);
    o.f.view->recalculateOutlineLayoutOnlyForChangedItems(true, true);
    paintNow(o);
    std::printf("  collapse all:              %8.1f ms (%zu rows shown)\n", msSince(start),
        o.f.controller->displayedItemsArray().size());
    o.f.document->outline().clearChangedItemsList();
    start = Clock::now();
    for (OutlineCellItem* parent : o.parents)
        parent->setObject(Value(true), QStringLiteral("expand"), FieldItem);
    o.f.document->outline().addChangedItems(changed);
    o.f.view->recalculateOutlineLayoutOnlyForChangedItems(true, true);
    paintNow(o);
    std::printf("  expand all:                %8.1f ms (%zu rows shown)\n", msSince(start),
        o.f.controller->displayedItemsArray().size());

    // One parent collapsed and expanded again, as the layout pass is asked after a change of
    // its flag; then by the editing controller's command (undo registered) and by a press on
    // its handle, on parents spread over the outline, each repainted.
    OutlineCellItem* one = o.parents.at(o.parents.size() / 2);
    for (bool expand : {false, true}) {
        o.f.document->outline().clearChangedItemsList();
        start = Clock::now();
        one->setObject(Value(expand), QStringLiteral("expand"), FieldItem);
        o.f.document->outline().addChangedItems({one});
        o.f.view->recalculateOutlineLayoutOnlyForChangedItems(true, true);
        paintNow(o);
        std::printf("  %s one parent (pass): %7.1f ms\n", expand ? "expand  " : "collapse", msSince(start));
    }
    const int repeats = 10;
    auto timeOne = [&](const char* label, auto&& toggle) {
        for (bool expand : {false, true}) {
            double total = 0, worstOne = 0, layout = 0;
            for (int r = 0; r < repeats; ++r) {
                OutlineCellItem* parent = o.parents.at(o.parents.size() * size_t(2 * r + 1) / (2 * repeats));
                const auto t = Clock::now();
                toggle(parent, expand);
                layout += msSince(t);
                paintNow(o);
                const double ms = msSince(t);
                total += ms;
                worstOne = std::max(worstOne, ms);
            }
            std::printf("  %s one parent (%s): %7.2f ms average, %.2f ms worst of %d (%.2f ms before painting)\n",
                expand ? "expand  " : "collapse", label, total / repeats, worstOne, repeats, layout / repeats);
        }
    };
    timeOne("command", [&](OutlineCellItem* parent, bool expand) {
        o.f.controller->setExpansionState(expand, std::vector<ControllerItem*> {parent});
    });
    timeOne("handle ", [&](OutlineCellItem* parent, bool expand) {
        o.f.window.setExpansionState(expand, std::vector<ControllerItem*> {parent});
    });

    // Typing: one character more in a row on screen, the row measured again and repainted; then
    // a character that breaks the line, which moves every row below.
    const std::vector<ControllerItem*> onScreen = o.f.pane()->onScreenItems();
    ControllerItem* typed = onScreen.at(onScreen.size() / 2);
    Ref<AttributedString> value
        = typed->objectForKey(KeyValue, FieldText).as<AttributedString>()->mutableCopy();
    value->replaceCharactersInRange({value->length(), 0}, QStringLiteral("x"));
    typed->setObject(value, KeyValue, FieldText);
    start = Clock::now();
    o.f.view->pullDownLowerItemsFrom(typed, FieldText);
    o.f.pane()->setNeedsDisplayInRect(o.f.view->itemFrame(typed));
    o.f.pane()->displayIfNeededInRect(o.f.view->itemFrame(typed));
    std::printf("  keystroke (same height):   %8.2f ms\n", msSince(start));
    value = value->mutableCopy();
    value->replaceCharactersInRange({value->length(), 0}, QStringLiteral("\n"));
    typed->setObject(value, KeyValue, FieldText);
    start = Clock::now();
    o.f.view->pullDownLowerItemsFrom(typed, FieldText);
    paintNow(o);
    std::printf("  keystroke (new line):      %8.2f ms\n", msSince(start));

    // Return in a field: a new sibling after a row on screen, by the editing controller's
    // command (undo registered), laid out and repainted; each time after the item made last.
    ControllerItem* at = onScreen.at(2);
    double total = 0, worstOne = 0, layout = 0;
    std::vector<ControllerItem*> made;
    for (int r = 0; r < repeats; ++r) {
        o.f.controller->setCursoredItemPointer(at->pointerDictionary(), false);
        o.f.controller->setCursoredField(FieldText);
        const auto t = Clock::now();
        o.f.controller->addNewItem();
        layout += msSince(t);
        paintNow(o);
        const double ms = msSince(t);
        total += ms;
        worstOne = std::max(worstOne, ms);
        if (ControllerItem* item = o.f.controller->itemAtCursor()) {
            at = item;
            made.push_back(item);
        }
    }
    std::printf("  Return (new item):         %8.2f ms average, %.2f ms worst of %d (%.2f ms before painting)\n",
        total / repeats, worstOne, repeats, layout / repeats);

    // Deleting one item: each of the items Return made, a leaf among siblings on screen, in
    // one structure change with its undo registered, laid out and repainted.
    total = worstOne = layout = 0;
    for (ControllerItem* item : made) {
        Ref<Array> pointers = Array::create();
        pointers->addObject(item->pointerDictionary());
        const auto t = Clock::now();
        o.f.controller->beginChangeOutlineStructureOnlyLayoutChangedItems(false, true);
        o.f.controller->deleteMultipleItems(pointers);
        o.f.controller->endChangeOutlineStructureOnlyLayoutChangedItems(true, true);
        layout += msSince(t);
        paintNow(o);
        const double ms = msSince(t);
        total += ms;
        worstOne = std::max(worstOne, ms);
    }
    const int deleted = std::max<int>(1, int(made.size()));
    std::printf("  delete one item:           %8.2f ms average, %.2f ms worst of %d (%.2f ms before painting)\n",
        total / deleted, worstOne, int(made.size()), layout / deleted);
}

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runCountsOffscreen<QApplication>(argc, argv, {100000, 1000000}, run);
}
