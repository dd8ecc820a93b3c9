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
#include <memory>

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

} // namespace
} // namespace ziv::test
