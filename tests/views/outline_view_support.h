// Fixtures of the outline view tests: a document whose items carry outline cells, an editing
// controller over it, a window standing in for the document window (its commands act on the
// model directly and are recorded), and the view controller with one pane shown off screen.
#pragma once

#include "cell_test_support.h"

#include "controller/ControllerDocument.h"
#include "platform/services/UndoManager.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/OutlineViewCellHost.h"
#include "views/outlineview/OutlineViewColumns.h"
#include "views/outlineview/OutlineViewDocument.h"
#include "views/outlineview/QUR_columnHeaderView.h"
#include "views/outlineview/QUR_columnView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"
#include "views/text/TextGeometryManager.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace ziv::test {

// A field editor that only knows which item it edits.
class StubFieldEditor : public FieldEditor {
public:
    // Not owned; null while no item is being edited.
    ControllerItem* editing = nullptr;
    ControllerItem* editingItem() const override { return editing; }
    void setEditingItem(ControllerItem* item) override { editing = item; }
    Ref<AttributedString> textStorage() const override { return nullptr; }
    // Reports one empty selection at the start of the text, whatever ranges were set before, since
    // the setters below drop their argument.
    std::vector<Range> selectedRanges() const override { return {{0, 0}}; }
    void setSelectedRanges(const std::vector<Range>&) override { }
    void setSelectedRangesWithoutScroll(const std::vector<Range>&) override { }
    void setSelectedRangeWithoutScroll(Range) override { }
    // Hands out a new dictionary on each call, so changes a caller makes to it are not seen by the
    // next one.
    Ref<Dictionary> typingAttributes() const override { return Dictionary::create(); }
    void setTypingAttributes(const Ref<Dictionary>&) override { }
    void insertAttributedString(const Ref<AttributedString>&) override { }
};

// Plays both roles the code under test expects of a window. Layout requests are passed on to the
// view, item commands such as expanding and checking write to the model, and others are merely
// recorded in the public lists and counters for a test to compare. The view and controller
// pointers are null until the fixture sets them, hence the null checks before they are used.
class TestWindow : public ControllerOwner, public OutlineViewDocument {
public:
    // Without an editor the callers get null, which is the default; a test sets withEditor to have
    // one. The editor is mutable because this const method hands out a pointer that can change it.
    FieldEditor* textview() const override { return withEditor ? &editor : nullptr; }
    // ControllerOwner
    UndoManager* undoManager() const override { return &undo; }
    OutlineLayout* outlineLayout() const override { return view; }
    std::vector<DrawingView*> drawingBaseViews() const override
    {
        // The panes are copied one by one because a vector of derived pointers does not convert to
        // a vector of base pointers.
        std::vector<DrawingView*> views;
        if (view)
            for (YX_baseView* pane : view->drawingBaseViews())
                views.push_back(pane);
        return views;
    }
    DrawingView* focusedBaseView() const override { return view ? view->focusedBaseView() : nullptr; }
    void recalculateOutlineLayoutOnlyForChangedItems(bool onlyChanged, bool reconstruct) override
    {
        if (view)
            view->recalculateOutlineLayoutOnlyForChangedItems(onlyChanged, reconstruct);
    }
    void recalculateOutlineLayoutAfterExpansionOf(const std::vector<ControllerItem*>& items, bool onlyChanged) override
    {
        if (view)
            view->recalculateOutlineLayoutAfterExpansionOf(items, onlyChanged);
    }
    void recalculateOutlineLayoutAfterInsertionOf(ControllerItem* item, bool onlyChanged) override
    {
        if (view)
            view->recalculateOutlineLayoutAfterInsertionOf(item, onlyChanged);
    }
    void recalculateOutlineLayoutAfterRemovalOf(const RemovedRow& row, bool onlyChanged) override
    {
        if (view)
            view->recalculateOutlineLayoutAfterRemovalOf(row, onlyChanged);
    }
    // Keeps the rates in the order they were reported, so that a test can check the whole
    // progress.
    void setProgressRate(double rate) override { rates.push_back(rate); }
    // Counts the runs without doing any work; the test of queued jobs compares this number before
    // and after drawing.
    void processQueuedJobs() override { ++queuedJobRuns; }

    // OutlineViewDocument
    Value preference(const QString& key) const override { return preferences->objectForKey(key); }
    QRectF fieldEditorFrame() const override { return editorFrame; }
    double printableWidth() const override { return printable; }
    Ref<Dictionary> printOptions() const override { return printOptionsInForce; }
    // An empty std::function throws when called, so 0 is the answer until a test installs one.
    double minOffsetToOutline() const override { return minOffset ? minOffset() : 0; }
    void popUpMenu(OutlineMenu menu, QPointF) override { menus.push_back(menu); }
    void setActionName(const QString& key) override { actionNames.push_back(key); }
    // The flags of the whole list are written first and the layout runs once afterwards, so it
    // sees the final state of the items. Nothing is recorded and no undo step is registered here.
    void setExpansionState(bool expand, const std::vector<ControllerItem*>& items) override
    {
        for (ControllerItem* item : items)
            item->setObject(Value(expand), QStringLiteral("expand"), FieldItem);
        if (view)
            view->recalculateOutlineLayoutAfterExpansionOf(items, false);
    }
    // Writes the flag and leaves the layout alone, as setInlined does; a test that needs new
    // geometry after either call has to ask for a layout pass itself.
    void setChecked(bool checked, const std::vector<ControllerItem*>& items) override
    {
        for (ControllerItem* item : items)
            item->setObject(Value(checked), KeyCheck, FieldItem);
    }
    void setInlined(bool folded, const std::vector<ControllerItem*>& items) override
    {
        for (ControllerItem* item : items)
            item->setObject(Value(folded), QStringLiteral("fold"), FieldItem);
    }
    void setSelectedColumnAt(QPointF point) override { columnCall("set", point); }
    void addSelectedColumnAt(QPointF point) override { columnCall("add", point); }
    void rangeSelectedColumnAt(QPointF point) override { columnCall("range", point); }
    // Unlike the other column commands this one acts: it empties the controller's set of selected
    // columns and leaves no record.
    void deselectAllColumns() override
    {
        if (controller)
            controller->selectedColumnIdentifiers()->removeAllObjects();
    }
    // The move is recorded but not carried out, so the order of the columns stays as it was.
    void moveColumnWithDict(
        const Ref<Dictionary>& column, const Ref<Dictionary>& destination, bool after) override
    {
        moves.push_back({column, destination, after});
    }
    void resizeColumns() override { ++resizes; }
    // The items are ignored; the kind of call is added to flagCalls, which bookmarks, attributes
    // and the speaker's note share, so their relative order can be checked too.
    void setLocked(bool locked, const std::vector<ControllerItem*>&) override
    {
        flagCalls.push_back(locked ? QStringLiteral("lock") : QStringLiteral("unlock"));
    }
    // The undo key follows the word after a space: a key "k" is recorded as "bookmark k" or
    // "unbookmark k".
    void setBookmark(bool bookmarked, const std::vector<ControllerItem*>&, const QString& undoKey) override
    {
        flagCalls.push_back(
            (bookmarked ? QStringLiteral("bookmark ") : QStringLiteral("unbookmark ")) + undoKey);
    }
    void setShowAttributes(bool shown, const std::vector<ControllerItem*>&) override
    {
        flagCalls.push_back(shown ? QStringLiteral("show attributes") : QStringLiteral("hide attributes"));
    }
    void toggleShowSpeakersNote() override { flagCalls.push_back(QStringLiteral("speaker's note")); }
    // Changes the dictionary passed in, so whoever holds the same column sees the new title; the
    // counter tells how often that happened.
    void setColumnTitleTo(const Ref<Dictionary>& column, const Value& title) override
    {
        column->setObject(title, ColumnKeyTitle);
        ++titleChanges;
    }
    void showContextualMenuForColumnAt(QPointF point) override { columnCall("menu", point); }

    // Records the kind and the x position, while y is dropped: "set" at (120.5, 8) becomes "set
    // 120.5".
    void columnCall(const char* kind, QPointF point)
    {
        columnCalls.push_back(QString::fromLatin1(kind) + QLatin1Char(' ') + QString::number(point.x()));
    }

    struct Move {
        Ref<Dictionary> column, destination;
        bool after;
    };
    // Mutable because undoManager is const but returns a pointer through which undo steps are
    // added.
    mutable UndoManager undo;
    mutable StubFieldEditor editor;
    bool withEditor = false;
    // Neither pointer is owned; the fixture holds both objects and fills these in once they are
    // built.
    ControllerOutlinerView* view = nullptr;
    ControllerDocument* controller = nullptr;
    Ref<Dictionary> preferences = Dictionary::create();
    QRectF editorFrame;
    // So large that the printable width sets no practical limit unless a test lowers it.
    double printable = 1.0e9;
    // What a print manager answers the cells while it paginates and draws.
    Ref<Dictionary> printOptionsInForce;
    std::function<double()> minOffset;
    std::vector<OutlineMenu> menus;
    std::vector<QString> actionNames;
    std::vector<QString> columnCalls;
    std::vector<Move> moves;
    std::vector<double> rates;
    int resizes = 0;
    int queuedJobRuns = 0;
    std::vector<QString> flagCalls;
    int titleChanges = 0;
};

// A document of items that carry cells, shown in one pane of the given size.
class ViewFixture {
public:
    // Builds the parts in the order they depend on each other: the document, the outline column,
    // the expanded root, the controller, the view, and then the links back from host and window.
    // The item factory captures this and uses the cell host, which is declared before the document
    // and so already exists when the factory is set up.
    explicit ViewFixture(QSize size = QSize(600, 400))
        : document(std::make_unique<Document>(
            nullptr, [](Document& d) { return std::make_unique<OutlineViewColumns>(&d); },
            // Items the commands make carry cells, as a window's do.
            [this](Document& d) -> Ref<OutlineItem> { return OutlineCellItem::initWithDocument(&d, &host); }))
    {
        columns()->addColumnWithIdentifier(ColumnOutline, 200, QStringLiteral("outline"), true, true,
            QString(), QString(), Value(QStringLiteral("Topic")));
        root = make("root");
        root->setObject(Value(true), QStringLiteral("expand"), FieldItem);
        document->outline().setTopItem(root);
        document->outline().addItem(root, false, false);
        controller = std::make_unique<ControllerDocument>(document.get(), &window);
        view = std::make_unique<ControllerOutlinerView>(controller.get(), &window, &host);
        // The host and the window were handed to the view's constructor by address before they
        // knew the view; until these links are set, layout requests to the window do nothing.
        host.setControllers(controller.get(), view.get());
        window.view = view.get();
        window.controller = controller.get();
        view->splitEditor();
        // This is the outer size: the column header and the scroll bars take their room out of it.
        split()->resize(size);
    }
    // Members are destroyed in reverse order, which would release the held items before the view.
    // Resetting the view first lets it go while the items, the controller and the document still
    // exist.
    ~ViewFixture() { view.reset(); }

    // The cast is valid because the factory given to the document makes an OutlineViewColumns.
    OutlineViewColumns* columns() const { return static_cast<OutlineViewColumns*>(&document->columns()); }
    QSplitter* split() const { return view->baseSplitView(); }
    YX_baseView* pane(size_t i = 0) const { return view->drawingBaseViews().at(i); }

    // The item is kept alive by held, while byName has a plain pointer to it. Names should be
    // unique: a repeated name redirects the lookup to the newer item, and the older one stays held
    // but can no longer be found.
    OutlineCellItem* make(const std::string& name, const Ref<Dictionary>& stylesheet = compiledStylesheet())
    {
        Ref<OutlineCellItem> item = makeCellItem(document.get(), &host, name, stylesheet);
        held.push_back(item);
        byName[name] = item.get();
        return item.get();
    }
    // Appends the new item as the last child: after "0" and "1" under root, "2" goes in below "1",
    // whereas the first child has no sibling and goes in through the parent. An unknown parent
    // name throws from at().
    OutlineCellItem* child(const std::string& parentName, const std::string& name)
    {
        OutlineCellItem* owner = byName.at(parentName);
        OutlineCellItem* item = make(name);
        if (OutlineItem* last = owner->bottomChild())
            last->insertLowerItem(item);
        else
            owner->insertChildItem(item);
        // Adding a child expands its parent again, so a test that wants it collapsed does that
        // after the last child.
        owner->setObject(Value(true), QStringLiteral("expand"), FieldItem);
        document->outline().addItem(item, false, true);
        return item;
    }
    // Uses at(), so a misspelt name throws instead of adding a null entry to the map.
    OutlineCellItem* operator[](const std::string& name) const { return byName.at(name); }

    // Shows the panes and runs the first full pass.
    void show()
    {
        split()->show();
        // The layout waits until the window is exposed. A timeout is reported as a failure, but
        // the pass still runs.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(split()));
        view->recalculateOutlineLayoutOnlyForChangedItems(false, true);
        QApplication::processEvents();
    }
    // A drag step with modifiers held (QtTest's moves carry none).
    void dragTo(QPoint at, Qt::KeyboardModifiers modifiers, size_t i = 0)
    {
        // A move has no button of its own, and the held one is given in the set of buttons; this
        // is how Qt reports a drag. sendEvent delivers it at once and does not take ownership, so
        // the event can live on the stack.
        QMouseEvent move(
            QEvent::MouseMove, at, pane(i)->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(pane(i), &move);
    }
    QImage render(size_t i = 0) const
    {
        QImage image(pane(i)->size(), QImage::Format_ARGB32);
        // A new QImage has undefined contents; without the fill, two renderings could differ where
        // nothing was painted.
        image.fill(Qt::transparent);
        pane(i)->render(&image);
        return image;
    }
    // The centre of a row's text in the pane's widget coordinates (zoom and scrolling applied).
    QPoint textPoint(const std::string& name, size_t i = 0) const
    {
        OutlineViewItemCell* cell = byName.at(name)->outlineCell();
        const QRectF text = cell->textFrame().translated(
            columns()->rectForIdentifier(ColumnOutline).x(), cell->itemFrame().y());
        return widgetPoint(text.center(), i);
    }
    QPoint widgetPoint(QPointF viewPoint, size_t i = 0) const
    {
        // Takes off the scroll offset, then applies the zoom, then rounds. With the visible area
        // starting at (0, 100) and a factor of 1.5, the point (40, 120) becomes (60, 30).
        const QRectF visible = pane(i)->visibleRect();
        const double s = view->scalingFactor();
        return QPointF((viewPoint.x() - visible.x()) * s, (viewPoint.y() - visible.y()) * s).toPoint();
    }

    // The window and the host come first because the later members keep their addresses; they are
    // built before those members and destroyed after them.
    TestWindow window;
    OutlineViewCellHost host;
    std::unique_ptr<Document> document;
    OutlineCellItem* root = nullptr;
    std::unique_ptr<ControllerDocument> controller;
    std::unique_ptr<ControllerOutlinerView> view;
    std::map<std::string, OutlineCellItem*> byName;
    std::vector<Ref<OutlineCellItem>> held;
};

} // namespace ziv::test
