// List labels of an opened document are made as rows are first laid out or read: a row scrolled
// to deep in the outline shows the label a full walk gives, and a demotion renumbers the rows
// after it, shown or not. A family never shown, expanded, leaves the handles of its rows off
// screen to be made as they come on screen or are read, and the minima of its rows' families to
// be gathered when first read.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "views/outline/LabelRefresh.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/QUR_docScrollView.h"

#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ziv::test {
namespace {

constexpr int TopRows = 300;

QString labelOf(OutlineItem* item)
{
    const Value label = item->objectForKey(KeyValue, FieldLabel);
    if (Ref<AttributedString> text = label.as<AttributedString>())
        return text->string();
    return label.toString();
}

// Every item's label, read one by one as a reader would.
std::map<QString, QString> labelsOfAll(DocumentWindow& window)
{
    std::map<QString, QString> labels;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items())
        labels[textOf(item)] = labelOf(item);
    return labels;
}

// The labels as the walk over every item makes them.
std::map<QString, QString> labelsOfFullWalk(DocumentWindow& window)
{
    OutlineItem* top = window.outlinerDocument().document().outline().topItem();
    OutlineViewItemCell::cellOf(top)->recursiveUpdateLabelSizeWithNumber(0, QString(), top);
    return labelsOfAll(window);
}

// A package of many top rows numbered "1.", "1.1." and so on, the last with a grandchild.
QString writeNumberedTree(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows;
    for (int i = 1; i <= TopRows; ++i)
        rows.emplace_back(QStringLiteral("t%1").arg(i), 1);
    rows.emplace_back(QStringLiteral("a"), 2);
    rows.emplace_back(QStringLiteral("b"), 2);
    rows.emplace_back(QStringLiteral("deep"), 3);
    const QString path = writeTree(folder, rows);
    // The list style is set in a window and saved, so the document opened next has it stored.
    OpenWindow styling(path);
    if (!styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    OutlineItem* top = window.outlinerDocument().document().outline().topItem();
    Ref<Dictionary> rule = Dictionary::create({{QStringLiteral("format"), QStringLiteral("list-style-type")},
        {QStringLiteral("level from"), 0}, {QStringLiteral("level to"), 99}, {QStringLiteral("value"), 2}});
    Ref<Dictionary> request = Dictionary::create({{QStringLiteral("rule"), rule}, {PointerField, FieldLabel}});
    Ref<Array> requests = Array::create();
    requests->addObject(request);
    Ref<Array> pointers = Array::create();
    pointers->addObject(top->pointerDictionaryWithField(FieldItem));
    window.documentController().changeStyleSheetRules(requests, pointers, nullptr);
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

// The numbered tree saved, then opened in a new window.
class LazyLabels : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = writeNumberedTree(dir.path());
        ASSERT_FALSE(path.isEmpty());
        open = std::make_unique<OpenWindow>(path);
        ASSERT_TRUE(open->opened);
        showActive(*open);
    }
    DocumentWindow& window() { return *open->window; }

    QTemporaryDir dir;
    std::unique_ptr<OpenWindow> open;
};

TEST_F(LazyLabels, ARowScrolledToDeepInTheOutlineShowsItsFullLabel)
{
    DocumentWindow& window = this->window();
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("t1"))), QStringLiteral("1."));

    scrollOutlineToEnd(window);
    if (HasFatalFailure())
        return;
    ControllerItem* deep = itemNamed(window, QStringLiteral("deep"));
    OutlineViewItemCell* cell = OutlineViewItemCell::cellOf(deep);
    ASSERT_NE(cell, nullptr);
    // Laid out on its way to the screen: the label and its room are there before anyone reads
    // the label.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell->labelFrame().width() > 0; }, 10000));
    EXPECT_EQ(labelOf(deep), QStringLiteral("300.2.1."));
    const std::map<QString, QString> lazily = labelsOfAll(window);
    EXPECT_EQ(lazily, labelsOfFullWalk(window));
}

TEST_F(LazyLabels, ADemotionRenumbersTheRowsAfterIt)
{
    DocumentWindow& window = this->window();
    // Only the first rows have been laid out: the demotion, which puts the rows after t10 under
    // it, renumbers rows never shown.
    ControllerDocument& controller = window.documentController();
    controller.setCursoredItemPointer(itemNamed(window, QStringLiteral("t10"))->pointerDictionary(), false);
    controller.selectItemAtCursor();
    controller.demote();
    QApplication::processEvents();
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("t10"))), QStringLiteral("10."));
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("t11"))), QStringLiteral("10.1."));
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("deep"))), QStringLiteral("10.290.2.1."));
    const std::map<QString, QString> lazily = labelsOfAll(window);
    EXPECT_EQ(lazily, labelsOfFullWalk(window));
}


// Expanding a family never shown: its rows' handles are made as they come on screen or are read,
// or all at once with the cells; either way the same rows, frames, labels and numbers.

constexpr int FamilyRows = 300;

// Under the top item "before", "fam" and "after"; "fam" has many children, every tenth with two
// of its own (every twentieth collapsed), one numbered among its handle siblings and one
// numbering its children, two of other metrics. Saved with "fam" collapsed.
QString writeFamilyNeverShown(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows {{QStringLiteral("before"), 1}, {QStringLiteral("fam"), 1}};
    QStringList collapsed {QStringLiteral("fam")};
    for (int i = 1; i <= FamilyRows; ++i) {
        const QString name = QStringLiteral("c%1").arg(i);
        rows.emplace_back(name, 2);
        if (i % 10)
            continue;
        rows.emplace_back(name + QStringLiteral(".a"), 3);
        rows.emplace_back(name + QStringLiteral(".b"), 3);
        if (i % 20 == 0)
            collapsed << name;
    }
    rows.emplace_back(QStringLiteral("after"), 1);
    const QString path = writeTree(folder, rows, collapsed);
    OpenWindow styling(path);
    if (path.isEmpty() || !styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    styleLabelsOf(window, itemNamed(window, QStringLiteral("c35")), listRule(2, 0, 0));
    styleLabelsOf(window, itemNamed(window, QStringLiteral("c40")), listRule(2, 1, 1));
    // Rows of other metrics among the family: a wider indent, a larger text.
    styleField(window, itemNamed(window, QStringLiteral("c7")), FieldItem,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")}, {QStringLiteral("value"), 40},
            {QStringLiteral("origin"), 0}, {QStringLiteral("level from"), 0}, {QStringLiteral("level to"), 0}}));
    styleField(window, itemNamed(window, QStringLiteral("c295")), FieldText,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("font-size")}, {QStringLiteral("level from"), 0},
            {QStringLiteral("level to"), 0}, {QStringLiteral("value"), 30.0}}));
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

// Each shown row's frames as drawn, with those it is placed from unless `drawnOnly`, and its
// family's widest label; read before any label is.
std::vector<std::string> shownRowFrames(DocumentWindow& window, bool drawnOnly = false)
{
    std::vector<std::string> rows;
    for (ControllerItem* item : window.documentController().displayedItemsArray()) {
        QString row = textOf(item);
        const OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item);
        if (!cell) {
            rows.push_back((row + QStringLiteral(" (no cell)")).toStdString());
            continue;
        }
        std::vector<QRectF> frames {cell->itemFrame(), cell->labelFrame(), cell->handleFrame(), cell->textFrame()};
        if (!drawnOnly)
            frames.insert(frames.end(), {cell->labelFrameNoBias(), cell->textFrameNoBias()});
        for (const QRectF& r : frames)
            row += QStringLiteral(" (%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        if (const OutlineViewItemCell* parent = OutlineViewItemCell::existingCellOf(item->parentStored()))
            row += QStringLiteral(" widest %1").arg(parent->maxLabelWidth());
        rows.push_back(row.toStdString());
    }
    return rows;
}

// Every item's label, and heading number unless `labelsOnly`, as a reader gets them.
std::vector<std::string> labelsAndNumbers(DocumentWindow& window, bool labelsOnly = false)
{
    std::vector<std::string> labels;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items()) {
        QString label = textOf(item) + QLatin1Char(' ') + labelOf(item);
        if (!labelsOnly)
            label += QStringLiteral(" #") + QString::number(static_cast<StyledItem*>(item)->headingNumber());
        labels.push_back(label.toStdString());
    }
    return labels;
}

struct ExpandedSeen {
    std::vector<std::string> expanded; // the rows right after the expansion
    bool farRowLabelStored = false; // a row far below the screen holds its label already
    std::vector<std::string> scrolled; // scrolled to the end
    std::vector<std::string> labels; // in outline order
};

// The first lines that differ, rather than two long lists.
void expectSameLines(const std::vector<std::string>& seen, const std::vector<std::string>& expected, const char* what)
{
    ASSERT_EQ(seen.size(), expected.size()) << what;
    int differing = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] != expected[i] && ++differing <= 5)
            ADD_FAILURE() << what << ":\n  " << seen[i] << "\n  " << expected[i];
    EXPECT_EQ(differing, 0) << what;
}

// The program's routes: handles left due, metrics read once for each compiled stylesheet.
void setExpansionRoutes(bool quick)
{
    label_refresh::dueHandlesRoute.set(quick);
    label_refresh::sharedMarginsRoute.set(quick);
    label_refresh::leftOutMinimaRoute.set(quick);
}

struct ExpansionRoutesRestored {
    ~ExpansionRoutesRestored() { setExpansionRoutes(true); }
};

// A window on the family never shown, at a size of its own, once the timers of its opening fired.
DocumentWindow& settledWindow(RouteWindow& open)
{
    DocumentWindow& window = open.window();
    window.resize(700, 500);
    QTest::qWait(700);
    QApplication::processEvents();
    return window;
}

// The item expanded as a user expands it, selected and with View > Expand.
void expandAsUser(RouteWindow& open, ControllerItem* item)
{
    open.run([item](DocumentWindow& w) {
        w.documentController().selectItemWithID(item->pointerDictionary());
        w.performAction(QStringLiteral("expandSelectedItems:"));
    });
}

TEST(LazyLabelsOnExpansion, AFamilyNeverShownExpandsWithTheRowsLabelsAndFramesOfHandlesMadeAtOnce)
{
    const ExpansionRoutesRestored restored;
    QTemporaryDir folder;
    const QString path = writeFamilyNeverShown(folder.path());
    ASSERT_FALSE(path.isEmpty());
    ExpandedSeen routes[2];
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "handles left due" : "handles made at once, metrics read row by row");
        RouteWindow open(path, quick, setExpansionRoutes);
        ASSERT_TRUE(open.open->opened);
        DocumentWindow& window = settledWindow(open);
        ControllerItem* const family = itemNamed(window, QStringLiteral("fam"));
        // A reader of one label (a copy, a find) labels the collapsed family: its rows' cells,
        // made as it is expanded, find their family labelled.
        EXPECT_FALSE(labelOf(itemNamed(window, QStringLiteral("c1"))).isEmpty());
        ExpandedSeen& seen = routes[quick];
        expandAsUser(open, family);
        ASSERT_TRUE(family->boolForKey(QStringLiteral("expand"), FieldItem));
        seen.expanded = shownRowFrames(window);
        ASSERT_GT(seen.expanded.size(), size_t(FamilyRows));
        seen.farRowLabelStored
            = !itemNamed(window, QStringLiteral("c291"))->objectForKeyDirectly(KeyValue, FieldLabel).isNil();
        open.run([](DocumentWindow& w) { scrollOutlineToEnd(w); });
        seen.scrolled = shownRowFrames(window);
        // The rows on screen: rows off it are laid out as they come on screen.
        const auto onScreen = [&] {
            std::vector<std::string> rows = shownRowFrames(window, true);
            rows.erase(rows.begin(), rows.end() - std::min<std::ptrdiff_t>(rows.size(), 20));
            return rows;
        };
        const std::vector<std::string> drawn = onScreen();
        seen.labels = labelsAndNumbers(window);
        const std::vector<std::string> labels = labelsAndNumbers(window, true);
        EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("c40.b"))), QStringLiteral("2."));
        // What a walk over every label and a full layout give.
        labelsOfFullWalk(window);
        expectSameLines(labelsAndNumbers(window, true), labels, "labels after a full walk");
        window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
        expectSameLines(onScreen(), drawn, "rows on screen after a full layout");
    }
    // The program's route leaves the handles of the rows off screen to be made.
    EXPECT_FALSE(routes[true].farRowLabelStored);
    EXPECT_TRUE(routes[false].farRowLabelStored);
    expectSameLines(routes[true].expanded, routes[false].expanded, "rows expanded");
    expectSameLines(routes[true].scrolled, routes[false].scrolled, "rows scrolled to");
    expectSameLines(routes[true].labels, routes[false].labels, "labels");
}

// Each shown row's minima, then those of its descendants (read after all the rows' own, as
// reading them may gather them).
std::vector<std::string> shownRowMinima(DocumentWindow& window)
{
    std::vector<std::string> rows;
    const std::vector<ControllerItem*>& shown = window.documentController().displayedItemsArray();
    for (ControllerItem* item : shown) {
        const OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item);
        rows.push_back(textOf(item).toStdString() + ' '
            + (cell ? QStringLiteral("%1 %2").arg(cell->minOutlineOrigin()).arg(cell->minContentOrigin()).toStdString()
                    : std::string("(no cell)")));
    }
    for (size_t i = 0; i < shown.size(); ++i)
        if (const OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(shown[i]))
            rows[i] += QStringLiteral(" below %1 %2")
                           .arg(cell->minOutlineOriginForDescendants())
                           .arg(cell->minContentOriginForDescendants())
                           .toStdString();
    return rows;
}

// The frames of the rows on screen as drawn: rows off it are laid out as they come on screen.
std::vector<std::string> onScreenRowFrames(DocumentWindow& window)
{
    const std::vector<ControllerItem*>& onScreen = paneOf(window)->onScreenItems();
    const std::vector<ControllerItem*>& shown = window.documentController().displayedItemsArray();
    const std::vector<std::string> frames = shownRowFrames(window, true);
    std::vector<std::string> rows;
    for (size_t i = 0; i < shown.size(); ++i)
        if (std::find(onScreen.begin(), onScreen.end(), shown[i]) != onScreen.end())
            rows.push_back(frames[i]);
    return rows;
}

// A family never shown, expanded, whose rows' own families lie right of them or not (a member
// at no indent under its family's numbers, one at an absolute indent, one indented less than its
// handle): each row holds the minima, and is drawn where, laying out every member as the family
// is spliced in gives, and so are the rows of families of theirs expanded next; a full layout
// draws them all where they are.
TEST(LazyLabelsOnExpansion, AFamilyNeverShownExpandsWithTheMinimaOfItsRowsFamilies)
{
    const ExpansionRoutesRestored restored;
    struct Case {
        const char* what;
        const char* member; // styled, under the collapsed c20 or c40 (numbered), or the shown c30
        int indent;
        int origin;
    };
    const Case cases[] = {
        {"every member indented", nullptr, 0, 0},
        {"a numbered member at no indent", "c40.a", 0, 0},
        {"a member at an absolute indent", "c20.b", 4, -1},
        {"a member indented less than its handle", "c20.a", 6, 0},
        {"a shown member at an absolute indent", "c30.a", 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = writeFamilyNeverShown(folder.path());
        ASSERT_FALSE(path.isEmpty());
        if (c.member) {
            OpenWindow styling(path);
            ASSERT_TRUE(styling.opened);
            styleField(*styling.window, itemNamed(*styling.window, QString::fromLatin1(c.member)), FieldItem,
                Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")},
                    {QStringLiteral("value"), c.indent}, {QStringLiteral("origin"), c.origin},
                    {QStringLiteral("level from"), 0}, {QStringLiteral("level to"), 0}}));
            DocumentError error;
            ASSERT_TRUE(styling.window->outlinerDocument().saveToURL(
                QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
        }
        std::vector<std::string> seen[2][3]; // by route: the family expanded, then two of its rows
        for (bool quick : {false, true}) {
            SCOPED_TRACE(quick ? "families left to gather" : "families gathered at once");
            RouteWindow open(path, quick, setExpansionRoutes);
            ASSERT_TRUE(open.open->opened);
            DocumentWindow& window = settledWindow(open);
            int step = 0;
            for (const char* name : {"fam", "c40", "c20"}) {
                ControllerItem* const family = itemNamed(window, QString::fromLatin1(name));
                expandAsUser(open, family);
                ASSERT_TRUE(family->boolForKey(QStringLiteral("expand"), FieldItem));
                std::vector<std::string>& rows = seen[quick][step++];
                rows = shownRowMinima(window);
                const std::vector<std::string> frames = onScreenRowFrames(window);
                ASSERT_FALSE(frames.empty());
                rows.insert(rows.end(), frames.begin(), frames.end());
                window.viewController().recalculateOutlineLayoutOnlyForChangedItems(false, true);
                expectSameLines(onScreenRowFrames(window), frames, "rows on screen after a full layout");
            }
        }
        expectSameLines(seen[true][0], seen[false][0], "minima of the family expanded");
        expectSameLines(seen[true][1], seen[false][1], "minima after a row of it expanded");
        expectSameLines(seen[true][2], seen[false][2], "minima after another row of it expanded");
    }
}

// A parent's handle shows whether its family is open: each expansion and collapse, from the menu
// or undone and redone, makes again the handle its row was labelled with (read lazily, or given
// by a walk over every label), as a package opened with the family so shows it.
TEST(LazyLabelsOnExpansion, AParentsHandleShowsWhetherItsFamilyIsOpen)
{
    QTemporaryDir folder;
    const QString path = writeTree(folder.path(),
        {{QStringLiteral("fam"), 1}, {QStringLiteral("k1"), 2}, {QStringLiteral("k2"), 2}, {QStringLiteral("leaf"), 1}},
        {QStringLiteral("fam")});
    ASSERT_FALSE(path.isEmpty());
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    const QString expanded(QChar(0x25BE)), collapsed(QChar(0x25B8)), leaf(QChar(0x2022));
    ControllerItem* const family = itemNamed(window, QStringLiteral("fam"));
    EXPECT_EQ(labelOf(family), collapsed);
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("leaf"))), leaf);
    window.documentController().selectItemWithID(family->pointerDictionary());
    const struct {
        const char* action;
        QString handle;
    } steps[] = {{"expandSelectedItems:", expanded}, {"collapseSelectedItems:", collapsed}, {"undo:", expanded},
        {"undo:", collapsed}, {"redo:", expanded}, {"collapseSelectedItems:", collapsed}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        chooseFromMenu(window, QString::fromLatin1(step.action));
        QApplication::processEvents();
        EXPECT_EQ(family->boolForKey(QStringLiteral("expand"), FieldItem), step.handle == expanded);
        EXPECT_EQ(labelOf(family), step.handle);
        labelsOfFullWalk(window);
        EXPECT_EQ(labelOf(family), step.handle) << "after a walk over every label";
        EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("k1"))), leaf);
    }
}

} // namespace
} // namespace ziv::test
