// List labels of an opened document are made as rows are first laid out or read: a row scrolled
// to deep in the outline shows the label a full walk gives, and a demotion renumbers the rows
// after it, shown or not.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "views/outline/OutlineViewItemCell.h"
#include "views/outlineview/QUR_docScrollView.h"

#include <QScrollBar>
#include <QTemporaryDir>

#include <map>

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

void select(DocumentWindow& window, ControllerItem* item)
{
    ControllerDocument& controller = window.documentController();
    Ref<Array> selection = Array::create();
    Ref<Dictionary> pointer = item->pointerDictionary();
    pointer->setObject(FieldItem, PointerField);
    selection->addObject(pointer);
    controller.setSelectedObjectsWithUndo(selection);
    controller.setCursoredItemPointer(item->pointerDictionary(), false);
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

TEST(LazyLabels, ARowScrolledToDeepInTheOutlineShowsItsFullLabel)
{
    QTemporaryDir dir;
    const QString path = writeNumberedTree(dir.path());
    ASSERT_FALSE(path.isEmpty());
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("t1"))), QStringLiteral("1."));

    // Scrolled to the end as a user drags the scroller of the outline's pane there.
    QUR_docScrollView* pane = nullptr;
    for (QUR_docScrollView* candidate : window.findChildren<QUR_docScrollView*>())
        if (!pane || candidate->verticalScrollBar()->maximum() > pane->verticalScrollBar()->maximum())
            pane = candidate;
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->verticalScrollBar()->maximum(), 0);
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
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

TEST(LazyLabels, ADemotionRenumbersTheRowsAfterIt)
{
    QTemporaryDir dir;
    const QString path = writeNumberedTree(dir.path());
    ASSERT_FALSE(path.isEmpty());
    OpenWindow open(path);
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    // Only the first rows have been laid out: the demotion, which puts the rows after t10 under
    // it, renumbers rows never shown.
    select(window, itemNamed(window, QStringLiteral("t10")));
    window.documentController().demote();
    QApplication::processEvents();
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("t10"))), QStringLiteral("10."));
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("t11"))), QStringLiteral("10.1."));
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("deep"))), QStringLiteral("10.290.2.1."));

    window.documentController().scrollToEndOfDocument();
    QApplication::processEvents();
    EXPECT_EQ(labelOf(itemNamed(window, QStringLiteral("deep"))), QStringLiteral("10.290.2.1."));
    const std::map<QString, QString> lazily = labelsOfAll(window);
    EXPECT_EQ(lazily, labelsOfFullWalk(window));
}

} // namespace
} // namespace ziv::test
