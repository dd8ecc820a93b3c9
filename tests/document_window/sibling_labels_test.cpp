// The labels of a family's rows are made one by one, as each row is laid out or its label read:
// the family gets only its widest label, the frames of handles and of rows without a label, and
// the numbers its rows continue from. Whatever is read of them, in any order and after any edit,
// is what labelling every sibling at once gives.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "views/outline/OutlineViewItemCell.h"

#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace ziv::test {
namespace {

constexpr int LongRows = 240;

// What readers and the layout see of one item's label.
struct SeenLabel {
    QString label;
    QString title; // the label string, the prefix of the children's labels
    int number = 0;
    bool hasCell = false;
    // The label's height; its width is the family's widest once the row is laid out, and the
    // widest is compared instead.
    double height = 0;
    float widest = 0; // of the children's labels
    bool operator==(const SeenLabel&) const = default;
};

void PrintTo(const SeenLabel& seen, std::ostream* out)
{
    *out << "label \"" << seen.label.toStdString() << "\" title \"" << seen.title.toStdString()
         << "\" number " << seen.number << (seen.hasCell ? " height " : " no cell ") << seen.height
         << " widest " << seen.widest;
}

QString labelTextOf(const Value& label)
{
    if (Ref<AttributedString> text = label.as<AttributedString>())
        return text->string();
    return label.isNil() ? QStringLiteral("<none>") : label.toString();
}

std::vector<OutlineItem*> itemsOf(DocumentWindow& window)
{
    std::vector<OutlineItem*> items;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items())
        if (!item->isAttributeItem())
            items.push_back(item);
    return items;
}

// The numbers, frames and widest labels as they stand, then each label read: through the
// readers' route (which makes a label left to be made), in the reverse order of the outline so
// that rows are labelled before the siblings above them, or straight from the item.
std::map<QString, SeenLabel> seenLabels(DocumentWindow& window, bool throughReaders)
{
    std::map<QString, SeenLabel> seen;
    const std::vector<OutlineItem*> items = itemsOf(window);
    for (OutlineItem* item : items) {
        SeenLabel& s = seen[textOf(item)];
        s.number = static_cast<StyledItem*>(item)->headingNumber();
        if (OutlineViewItemCell* cell = OutlineViewItemCell::existingCellOf(item)) {
            s.hasCell = true;
            s.height = cell->labelFrame().height();
            s.widest = item->child() ? cell->maxLabelWidth() : 0;
        }
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        seen[textOf(*it)].label
            = labelTextOf(throughReaders ? (*it)->objectForKey(KeyValue, FieldLabel)
                                         : (*it)->objectForKeyDirectly(KeyValue, FieldLabel));
    for (OutlineItem* item : items)
        seen[textOf(item)].title = static_cast<StyledItem*>(item)->labelString();
    return seen;
}

// Every item labelled by the walk over the whole outline, which labels each family's rows
// together and in order.
std::map<QString, SeenLabel> seenAfterFullWalk(DocumentWindow& window)
{
    OutlineItem* top = window.outlinerDocument().document().outline().topItem();
    OutlineViewItemCell::cellOf(top)->recursiveUpdateLabelSizeWithNumber(0, QString(), top);
    return seenLabels(window, false);
}

// Compares what was seen on demand with the full walk's, where the cell was there to be seen.
void expectSameAsFullWalk(const std::map<QString, SeenLabel>& onDemand,
    const std::map<QString, SeenLabel>& walked, const char* when, bool withHeights = true)
{
    ASSERT_EQ(onDemand.size(), walked.size()) << when;
    int differing = 0;
    for (const auto& [name, seen] : onDemand) {
        SeenLabel expected = walked.at(name);
        if (!withHeights)
            expected.height = seen.height;
        if (!seen.hasCell) {
            expected.hasCell = false;
            expected.height = 0;
            expected.widest = 0;
        }
        if (!(seen == expected) && ++differing <= 5)
            ADD_FAILURE() << when << ": " << name.toStdString() << "\n  on demand "
                          << ::testing::PrintToString(seen) << "\n  full walk "
                          << ::testing::PrintToString(expected);
    }
    EXPECT_EQ(differing, 0) << when;
}

void styleLabels(DocumentWindow& window, OutlineItem* item, const Ref<Dictionary>& rule)
{
    Ref<Array> requests = Array::create();
    requests->addObject(Dictionary::create({{QStringLiteral("rule"), rule}, {PointerField, FieldLabel}}));
    Ref<Array> pointers = Array::create();
    pointers->addObject(item->pointerDictionaryWithField(FieldItem));
    window.documentController().changeStyleSheetRules(requests, pointers, nullptr);
}

// Top rows with handles, a counted row with an empty label and a row without a label among
// them; a numbered family mixing an invisible row (whose children take its number as their
// prefix), a handle, bullets and a custom style with prefix, hyphen and suffix; a collapsed
// family whose rows get no cells until shown; then a long run of handle rows past the screen
// with counted and unlabelled rows sprinkled in. Saved with its styles, so a window opens it
// with every label still to be made.
QString writeMixedLabels(const QString& folder)
{
    std::vector<std::pair<QString, int>> rows {{"h1", 1}, {"counted", 1}, {"h3", 1}, {"bare", 1}, {"num", 1},
        {"a1", 2}, {"a2", 2}, {"a2x", 3}, {"a2y", 3}, {"a3", 2}, {"a4", 2}, {"a5", 2}, {"b1", 3}, {"b2", 3},
        {"b3", 3}, {"a6", 2}, {"c1", 3}, {"c2", 3}, {"c2x", 4}, {"a7", 2}, {"col", 1}, {"d1", 2}, {"d2", 2},
        {"d3", 2}};
    for (int i = 1; i <= LongRows; ++i)
        rows.emplace_back(QStringLiteral("r%1").arg(i), 1);
    const QString path = writeTree(folder, rows, {QStringLiteral("col")});
    OpenWindow styling(path);
    if (!styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    auto item = [&](const QString& name) { return itemNamed(window, name); };
    const Ref<Dictionary> custom = Dictionary::create({{QStringLiteral("style"), 1},
        {QStringLiteral("prefix"), QStringLiteral("(")}, {QStringLiteral("hyphen"), QStringLiteral("-")},
        {QStringLiteral("suffix"), QStringLiteral(")")}});
    styleLabels(window, item("counted"), listRule(2, 0, 0));
    styleLabels(window, item("bare"), listRule(0, 0, 0));
    styleLabels(window, item("num"), listRule(2, 1, 99));
    styleLabels(window, item("a4"), listRule(-1000, 0, 0));
    styleLabels(window, item("b2"), listRule(9, 0, 0));
    styleLabels(window, item("a6"), listRule(-1, 0, 2, custom));
    styleLabels(window, item("d2"), listRule(0, 0, 0));
    for (int i = 7; i + 3 <= LongRows; i += 29) {
        styleLabels(window, item(QStringLiteral("r%1").arg(i)), listRule(3, 0, 0));
        styleLabels(window, item(QStringLiteral("r%1").arg(i + 3)), listRule(0, 0, 0));
    }
    item("a2")->setInvisible(true);
    item("a7")->setInvisible(true);
    DocumentError error;
    if (!window.outlinerDocument().saveToURL(
            QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

class SiblingLabels : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<QTemporaryDir>();
        path = writeMixedLabels(folder->path());
    }
    static void TearDownTestSuite() { folder.reset(); }
    void SetUp() override
    {
        ASSERT_FALSE(path.isEmpty());
        open = std::make_unique<OpenWindow>(path);
        ASSERT_TRUE(open->opened);
        showActive(*open);
    }
    DocumentWindow& window() { return *open->window; }
    ControllerItem* item(const char* name) { return itemNamed(window(), QString::fromLatin1(name)); }
    // Reads one label of every family through the readers, the middle row's: each family is
    // labelled as far as its rows' frames and numbers, and most of its rows' labels wait.
    void readOneLabelOfEachFamily()
    {
        for (OutlineItem* parent : itemsOf(window())) {
            std::vector<OutlineItem*> children;
            for (OutlineItem* child = parent->child(); child; child = child->lower())
                children.push_back(child);
            if (!children.empty())
                (void)children[children.size() / 2]->objectForKey(KeyValue, FieldLabel);
        }
    }

    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline QString path;
    std::unique_ptr<OpenWindow> open;
};

TEST_F(SiblingLabels, AnOpenedDocumentReadsAsTheFullWalkLabelsIt)
{
    // The fixture's labels as the styles make them.
    EXPECT_EQ(labelTextOf(item("a3")->objectForKey(KeyValue, FieldLabel)), QStringLiteral("2."));
    EXPECT_EQ(labelTextOf(item("a2x")->objectForKey(KeyValue, FieldLabel)), QStringLiteral("1.1."));
    EXPECT_EQ(labelTextOf(item("b3")->objectForKey(KeyValue, FieldLabel)), QStringLiteral("3.3."));
    EXPECT_EQ(labelTextOf(item("c2x")->objectForKey(KeyValue, FieldLabel)), QStringLiteral("(2-1)"));
    EXPECT_EQ(labelTextOf(item("bare")->objectForKey(KeyValue, FieldLabel)), QStringLiteral("<none>"));
    EXPECT_EQ(item("h3")->headingNumber(), 1) << "a handle passes on the count of the row above";

    readOneLabelOfEachFamily();
    const std::map<QString, SeenLabel> ahead = seenLabels(window(), true);
    const std::map<QString, SeenLabel> walked = seenAfterFullWalk(window());
    expectSameAsFullWalk(ahead, walked, "opened");
}

TEST_F(SiblingLabels, TheTreeModeReadsAsTheFullWalkLabelsIt)
{
    window().setViewMode(1);
    QApplication::processEvents();
    readOneLabelOfEachFamily();
    const std::map<QString, SeenLabel> ahead = seenLabels(window(), true);
    const std::map<QString, SeenLabel> walked = seenAfterFullWalk(window());
    // A row the tree mode has laid out keeps a label height of its own.
    expectSameAsFullWalk(ahead, walked, "tree mode", false);
}

TEST_F(SiblingLabels, EditsAmongRowsStillToBeLabelledReadAsTheFullWalkLabelsThem)
{
    using Edit = std::function<void(SiblingLabels&)>;
    const auto select = [](SiblingLabels& t, const char* name) {
        ControllerDocument& controller = t.window().documentController();
        controller.setCursoredItemPointer(t.item(name)->pointerDictionary(), false);
        controller.selectItemAtCursor();
    };
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"a row added among handles past the screen",
            [&](SiblingLabels& t) {
                select(t, "r100");
                t.window().documentController().addLower();
            }},
        {"a counted row moved down past handles",
            [&](SiblingLabels& t) {
                select(t, "counted");
                t.window().documentController().moveItemToBelow();
                t.window().documentController().moveItemToBelow();
            }},
        {"a numbered row deleted",
            [&](SiblingLabels& t) {
                select(t, "a3");
                t.window().documentController().deleteSelectedItems();
            }},
        {"a handle row demoted under a counted one",
            [&](SiblingLabels& t) {
                select(t, "r8");
                t.window().documentController().demote();
            }},
        {"the top rows numbered",
            [&](SiblingLabels& t) {
                styleLabels(t.window(), t.window().outlinerDocument().document().outline().topItem(),
                    listRule(5, 1, 1));
            }},
        {"a collapsed family numbered",
            [&](SiblingLabels& t) { styleLabels(t.window(), t.item("col"), listRule(4, 1, 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!open) {
            open = std::make_unique<OpenWindow>(path);
            ASSERT_TRUE(open->opened);
            showActive(*open);
        }
        readOneLabelOfEachFamily();
        c.edit(*this);
        QApplication::processEvents();
        const std::map<QString, SeenLabel> ahead = seenLabels(window(), true);
        const std::map<QString, SeenLabel> walked = seenAfterFullWalk(window());
        expectSameAsFullWalk(ahead, walked, c.name);
        open.reset();
    }
}

} // namespace
} // namespace ziv::test
