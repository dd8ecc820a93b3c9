// Copy reads each item once for all its text forms and archives the copy records on another
// core while the rich text is put together. Every form it leaves on the pasteboard must be, byte
// for byte, what the item-by-item route gives (the texts made cell by cell, the records archived
// after them, each label made reading its stylesheet), on windows opened afresh from one document
// of styled and coloured texts, notes, links, list labels of several kinds, handles of two sizes
// and several colours, a clone, hidden and collapsed families and a column.
#include "window_test_support.h"
#include "support/copy_record_stamps.h"

#include "controller/ControllerDocument.h"
#include "controller/CopiedRows.h"
#include "controller/CopyRecords.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/services/UserEvent.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/values/Archiver.h"
#include "toolbox/Utilities.h"

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ziv::test {
namespace {

constexpr int ManyRows = 400;
// A collapsed family, never shown before the copy: its labels are made and its saved fonts
// restored by the copy's own reads, while its records may already be archived.
constexpr int LateRows = 400;
// Its first rows are hidden: more of them than the copy passes to its records at once.
constexpr int LateHidden = 70;

// The document every case opens twice; its one added column's identifier in `column`.
QString writeVariedDocument(const QString& folder, QString& column)
{
    std::vector<std::pair<QString, int>> rows {{"a", 1}, {"a1", 2}, {"a11", 3}, {"a2", 2}, {"b", 1}, {"b1", 2},
        {"hid", 1}, {"hid1", 2}, {"c", 1}, {"c1", 2}, {"c2", 2}, {"shut", 1}, {"shut1", 2}, {"d", 1}, {"many", 1}};
    // A family large enough to be copied on several cores.
    for (int i = 1; i <= ManyRows; ++i)
        rows.emplace_back(QStringLiteral("m%1").arg(i), i % 17 == 0 ? 3 : 2);
    rows.emplace_back(QStringLiteral("late"), 1);
    for (int i = 1; i <= LateRows; ++i)
        rows.emplace_back(QStringLiteral("l%1").arg(i), i % 19 == 0 ? 3 : 2);
    const QString path = writeTree(folder, rows, {QStringLiteral("shut"), QStringLiteral("late")});
    OpenWindow styling(path);
    if (!styling.opened)
        return {};
    DocumentWindow& window = *styling.window;
    ControllerDocument& controller = window.documentController();
    // Found by their first texts, which some of them change below.
    std::map<std::string, ControllerItem*> named;
    for (OutlineItem* each : window.outlinerDocument().document().outline().items())
        named[textOf(each).toStdString()] = static_cast<ControllerItem*>(each);
    auto item = [&](const char* name) { return named.at(name); };

    styleLabelsOf(window, item("a"), listRule(2, 1, 99));
    styleLabelsOf(window, item("c"),
        listRule(-1, 0, 2,
            Dictionary::create({{QStringLiteral("style"), 1}, {QStringLiteral("prefix"), QStringLiteral("(")},
                {QStringLiteral("hyphen"), QStringLiteral("-")}, {QStringLiteral("suffix"), QStringLiteral(")")}})));
    styleLabelsOf(window, item("d"), listRule(0, 0, 0));
    // Labels of the same characters as the family a's in a larger type.
    styleField(window, item("many"), FieldText,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("font-size")}, {QStringLiteral("level from"), 0},
            {QStringLiteral("level to"), 999}, {QStringLiteral("value"), 30.0}}));
    // Notes set in from the label's end, and one placed where the window lays it out.
    styleField(window, item("c1"), FieldComment,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")}, {QStringLiteral("value"), 24.0}}));
    styleField(window, item("d"), FieldComment,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("margin-left")}, {QStringLiteral("value"), 0.0},
            {QStringLiteral("origin"), -1}}));

    const Ref<Color> red = Color::colorWithDeviceRed(1.0, 0.0, 0.0, 1.0);
    const Ref<Color> green = Color::colorWithDeviceRed(0.0, 0.6, 0.0, 1.0);
    auto styled = [&](const char* name, const QString& text, const std::function<void(AttributedString&)>& style) {
        Ref<AttributedString> value = AttributedString::create(text);
        style(*value);
        item(name)->setObject(Value(value), KeyValue, FieldText);
    };
    styled("a", QStringLiteral("a bold and red"), [&](AttributedString& t) {
        t.addAttribute(FontAttributeName, Value(Font::boldSystemFontOfSize(14)), {0, 6});
        t.addAttribute(ForegroundColorAttributeName, Value(red), {11, 3});
    });
    styled("a1", QStringLiteral("a1 one\ntwo\tthree"), [&](AttributedString& t) {
        t.addAttribute(BackgroundColorAttributeName, Value(green), {3, 3});
    });
    styled("a11", QStringLiteral("a11 with a link"), [&](AttributedString& t) {
        t.addAttribute(LinkAttributeName, QStringLiteral("https://example.org/a11"), {11, 4});
    });
    setFieldText(item("b"), FieldComment, QStringLiteral("a note of b"));
    setFieldText(item("c1"), FieldComment, QStringLiteral("a note\nof two lines"));
    setFieldText(item("d"), FieldComment, QStringLiteral("d's note"));
    item("b")->setObject(Value(green), QStringLiteral("background-color"), FieldItem);
    item("c")->setObject(Value(red), QStringLiteral("background-color"), FieldText);
    item("c2")->setObject(Value(3), KeyColorLabel, FieldText);
    item("hid")->setInvisible(true);
    // Handles of another size in one family, copied beside those of the default size, and
    // handles of colour labels.
    styleField(window, item("b"), FieldItem,
        Dictionary::create({{QStringLiteral("format"), QStringLiteral("handle-height")}, {QStringLiteral("level from"), 0},
            {QStringLiteral("level to"), 999}, {QStringLiteral("value"), 24.0}}));
    item("b1")->setObject(Value(2), KeyColorLabel, FieldItem);
    item("shut1")->setObject(Value(5), KeyColorLabel, FieldItem);
    item("d")->setObject(Value(2), KeyColorLabel, FieldItem);
    for (int i = 1; i <= ManyRows; ++i) {
        ControllerItem* row = item(QStringLiteral("m%1").arg(i).toLatin1().constData());
        if (i % 7 == 0)
            setFieldText(row, FieldComment, QStringLiteral("note of m%1").arg(i));
        if (i % 5 == 0)
            row->setObject(Value(i % 8), KeyColorLabel, FieldText);
        if (i % 11 == 0)
            row->setInvisible(true);
        if (i % 13 == 0)
            styled(QStringLiteral("m%1").arg(i).toLatin1().constData(), QStringLiteral("m%1 bold").arg(i),
                [&](AttributedString& t) { t.addAttribute(FontAttributeName, Value(Font::boldSystemFontOfSize(12)), {0, 2}); });
    }
    styleLabelsOf(window, item("many"), listRule(2, 1, 99));
    // The first ones hidden, each with a font saved with the document and restored when read.
    for (int i = 1; i <= LateRows; ++i) {
        const QByteArray name = QStringLiteral("l%1").arg(i).toLatin1();
        styled(name.constData(), QStringLiteral("l%1 bold").arg(i),
            [&](AttributedString& t) { t.addAttribute(FontAttributeName, Value(Font::boldSystemFontOfSize(12 + i % 3)), {0, 2}); });
        if (i % 4 == 0)
            setFieldText(item(name.constData()), FieldComment, QStringLiteral("note of l%1").arg(i));
        if (i <= LateHidden || i % 23 == 0)
            item(name.constData())->setInvisible(true);
    }
    styleLabelsOf(window, item("late"), listRule(1, 1, 99));

    {
        UserEventScope event {EventState {}};
        controller.addColumn(0);
    }
    column = controller.customColumnIdentifiers().value(0);
    int n = 0;
    for (const char* name : {"a", "a1", "b", "c1", "shut1", "d"})
        setFieldText(item(name), column, QStringLiteral("cell %1\nsecond line").arg(++n));

    controller.setCursoredItemPointer(item("b")->pointerDictionary(), false);
    controller.cloneSelectedItems();
    controller.hideObjectCursor();

    DocumentError error;
    if (!window.outlinerDocument().saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

enum class Route { Fields, Rows, Columns };

struct Case {
    const char* name;
    Route route;
    std::function<void(DocumentWindow&, const QString& column)> select;
};

// The item whose text is the name or begins with it and a space.
ControllerItem* itemCalled(DocumentWindow& window, const char* name)
{
    const QString text = QString::fromLatin1(name);
    for (OutlineItem* item : window.outlinerDocument().document().outline().items())
        if (textOf(item) == text || textOf(item).startsWith(text + QLatin1Char(' ')))
            return static_cast<ControllerItem*>(item);
    return nullptr;
}

void selectPointers(DocumentWindow& window, std::initializer_list<std::pair<const char*, QString>> entries)
{
    Ref<Array> selection = Array::create();
    for (const auto& [name, field] : entries) {
        ControllerItem* item = itemCalled(window, name);
        Ref<Dictionary> pointer = item->pointerDictionary();
        pointer->setObject(field, PointerField);
        selection->addObject(pointer);
    }
    window.documentController().setSelectedObjectsWithUndo(selection);
}

TEST(CopyForms, EveryFormIsWhatTheItemByItemRouteGives)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    QTemporaryDir dir;
    QString column;
    const QString path = writeVariedDocument(dir.path(), column);
    ASSERT_FALSE(path.isEmpty());

    const Case cases[] = {
        {"whole items with their families", Route::Fields,
            [](DocumentWindow& w, const QString&) {
                selectPointers(w, {{"a", FieldItem}, {"b", FieldItem}, {"hid", FieldItem}, {"c", FieldItem},
                                      {"shut", FieldItem}, {"d", FieldItem}});
            }},
        {"a large family", Route::Fields,
            [](DocumentWindow& w, const QString&) { selectPointers(w, {{"many", FieldItem}, {"d", FieldItem}}); }},
        {"many top items, hidden ones among them", Route::Fields,
            [](DocumentWindow& w, const QString&) {
                Ref<Array> selection = Array::create();
                for (int i = 1; i <= ManyRows; ++i)
                    if (i % 3 != 0)
                        selection->addObject(itemCalled(w, QStringLiteral("m%1").arg(i).toLatin1().constData())
                                                 ->pointerDictionaryWithField(FieldItem));
                selection->addObject(itemCalled(w, "c")->pointerDictionaryWithField(FieldItem));
                w.documentController().setSelectedObjectsWithUndo(selection);
            }},
        {"many top items of a family never shown, read as their records are made", Route::Fields,
            [](DocumentWindow& w, const QString&) {
                // The shown ones.
                Ref<Array> selection = Array::create();
                for (int i = LateHidden + 1; i <= LateRows; ++i)
                    if (i % 23 != 0)
                        selection->addObject(itemCalled(w, QStringLiteral("l%1").arg(i).toLatin1().constData())
                                                 ->pointerDictionaryWithField(FieldItem));
                w.documentController().setSelectedObjectsWithUndo(selection);
            }},
        {"hidden top items first, labelled by the reads of the later ones", Route::Fields,
            [](DocumentWindow& w, const QString&) {
                Ref<Array> selection = Array::create();
                for (int i = 1; i <= LateRows; ++i)
                    selection->addObject(itemCalled(w, QStringLiteral("l%1").arg(i).toLatin1().constData())
                                             ->pointerDictionaryWithField(FieldItem));
                w.documentController().setSelectedObjectsWithUndo(selection);
            }},
        {"rows of a family never shown", Route::Rows,
            [](DocumentWindow& w, const QString&) {
                Ref<Array> selection = Array::create();
                for (int i = LateHidden + 1; i <= LateRows; ++i)
                    selection->addObject(itemCalled(w, QStringLiteral("l%1").arg(i).toLatin1().constData())
                                             ->pointerDictionaryWithField(ColumnSerialNumber));
                w.documentController().setSelectedObjectsWithUndo(selection);
            }},
        {"an item with a descendant and the clone", Route::Fields,
            [](DocumentWindow& w, const QString&) {
                selectPointers(w, {{"a1", FieldItem}, {"a11", FieldItem}, {"c1", FieldItem}, {"b1", FieldItem}});
                w.documentController().setCursoredItemPointer(itemCalled(w, "d")->pointerDictionary(), false);
            }},
        {"one field of several items", Route::Fields,
            [](DocumentWindow& w, const QString&) {
                selectPointers(w, {{"a", FieldText}, {"a1", FieldText}, {"c1", FieldText}, {"hid1", FieldText}});
            }},
        {"a table of fields", Route::Fields,
            [](DocumentWindow& w, const QString& column) {
                selectPointers(w, {{"a", FieldText}, {"a1", column}, {"b", FieldComment}, {"c", FieldItem},
                                      {"c1", FieldComment}, {"d", column}});
            }},
        {"rows", Route::Rows,
            [](DocumentWindow& w, const QString&) {
                selectPointers(w, {{"a", ColumnSerialNumber}, {"b", ColumnSerialNumber}, {"c1", ColumnSerialNumber},
                                      {"shut", ColumnSerialNumber}, {"many", ColumnSerialNumber}});
            }},
        {"the added column", Route::Columns,
            [](DocumentWindow& w, const QString& column) { w.documentController().selectColumnWithIdentifier(column); }},
        {"the outline column", Route::Columns,
            [](DocumentWindow& w, const QString&) { w.documentController().selectColumnWithIdentifier(ColumnOutline); }},
    };
    // Rows written run by run, and each put together as the item-by-item route does.
    struct QuickRows {
        explicit QuickRows(bool on) { copied_rows::quickRoute.set(on); }
        ~QuickRows() { copied_rows::quickRoute.set(true); }
    };
    for (const bool quickRows : {true, false}) {
        const QuickRows rows(quickRows);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(quickRows ? "rows run by run" : "rows put together");
            // Each route on a window of its own, both opened afresh: labels are made and saved fonts
            // restored by the first reads, which each route must do for itself.
            OpenWindow fast(path);
            OpenWindow itemByItem(path);
            ASSERT_TRUE(fast.opened && itemByItem.opened);
            for (OpenWindow* open : {&fast, &itemByItem}) {
                showActive(*open);
                c.select(*open->window, column);
            }

            ControllerDocument& controller = fast.window->documentController();
            controller.doCopy();
            Pasteboard* copied = controller.generalPasteboard();
            ASSERT_NE(copied, nullptr);

            ControllerDocument& reference = itemByItem.window->documentController();
            const std::vector<ControllerItem*> items = reference.selectedItemsIncludingItemAtCursor();
            ControllerDocument::CopiedTexts texts = c.route == Route::Columns
                ? reference.copyTextsOfSelectedColumns()
                : c.route == Route::Rows ? reference.copyTextsOfSelectedRows(items)
                                         : reference.copyTextsOfSelectedFields(items);
            ASSERT_TRUE(texts.written);
            if (auto& convert = ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes())
                convert(*texts.rich, itemByItem.window->outlinerDocument().document().documentFileName());
            MemoryPasteboard expected;
            promiseTextsToPasteboard(expected, texts.plain, texts.rich);

            EXPECT_FALSE(texts.plain.isEmpty());
            EXPECT_EQ(copied->stringForType(StringPboardType), texts.plain);
            for (const QString& type : {RTFPboardType, RTFDPboardType})
                EXPECT_EQ(copied->dataForType(type), expected.dataForType(type)) << type.toStdString();
            // The records against the record tree archived whole, of the copied window's items
            // (items opened in two windows are given ids of their own).
            const std::vector<ControllerItem*> tops
                = controller.removeRedundantEntriesFrom(controller.selectedItemsIncludingItemAtCursor());
            EXPECT_EQ(tops.size(), reference.removeRedundantEntriesFrom(items).size());
            if (tops.empty()) {
                EXPECT_FALSE(copied->availableType(DocumentFormatPboardType));
            } else {
                const QByteArray records = copied->dataForType(DocumentFormatPboardType);
                EXPECT_FALSE(records.isEmpty());
                EXPECT_EQ(withoutCopyRecordStamps(records),
                    withoutCopyRecordStamps(
                        archivedDataWithRootObject(ControllerDocument::copyRecordsForItems(tops))));
            }
        }
    }
}


// A copy writes the handles of rows whose handles are still to be made (rows of a family
// expanded for the first time, below the screen) into its texts as labelling would make them, and
// leaves them to be made: the rows' stored labels are as they were, the texts those of the
// item-by-item route, whose reads make every label. Rows of a family with children and of a
// collapsed one have handles of other characters.
TEST(CopyForms, HandlesStillToBeMadeAreCopiedAndLeftToBeMade)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    QTemporaryDir dir;
    std::vector<std::pair<QString, int>> rows {{"top", 1}, {"late", 1}};
    for (int i = 1; i <= 300; ++i) {
        rows.emplace_back(QStringLiteral("r%1").arg(i), 2);
        if (i % 50 == 0)
            rows.emplace_back(QStringLiteral("r%1 child").arg(i), 3);
    }
    const QString path = writeTree(dir.path(), rows, {QStringLiteral("late"), QStringLiteral("r100")});
    ASSERT_FALSE(path.isEmpty());
    OpenWindow fast(path);
    OpenWindow itemByItem(path);
    ASSERT_TRUE(fast.opened && itemByItem.opened);
    std::vector<ControllerItem*> selected;
    for (OpenWindow* open : {&fast, &itemByItem}) {
        DocumentWindow& window = showActive(*open);
        expand(window, {QStringLiteral("late")});
        Ref<Array> selection = Array::create();
        for (OutlineItem* row = itemNamed(window, QStringLiteral("late"))->child(); row; row = row->lower())
            selection->addObject(static_cast<ControllerItem*>(row)->pointerDictionaryWithField(FieldItem));
        window.documentController().setSelectedObjectsWithUndo(selection);
    }
    for (OutlineItem* row = itemNamed(*fast.window, QStringLiteral("late"))->child(); row; row = row->lower())
        selected.push_back(static_cast<ControllerItem*>(row));
    std::vector<Value> storedBefore;
    for (ControllerItem* row : selected)
        storedBefore.push_back(row->objectForKeyDirectly(KeyValue, FieldLabel));

    ControllerDocument& controller = fast.window->documentController();
    controller.doCopy();
    Pasteboard* copied = controller.generalPasteboard();
    ASSERT_NE(copied, nullptr);

    // The last rows lie below the screen: their handles were still to be made, and still are.
    int leftToBeMade = 0;
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i]->objectForKeyDirectly(KeyValue, FieldLabel).isIdenticalTo(storedBefore[i]))
            ++leftToBeMade;
    EXPECT_GT(leftToBeMade, 200);

    ControllerDocument& reference = itemByItem.window->documentController();
    ControllerDocument::CopiedTexts texts
        = reference.copyTextsOfSelectedFields(reference.selectedItemsIncludingItemAtCursor());
    ASSERT_TRUE(texts.written);
    MemoryPasteboard expected;
    promiseTextsToPasteboard(expected, texts.plain, texts.rich);
    const QString plain = copied->stringForType(StringPboardType);
    EXPECT_EQ(plain, texts.plain);
    EXPECT_TRUE(plain.startsWith(QString(QChar(0x2022)) + QStringLiteral("r1\n")));
    for (const QString& type : {RTFPboardType, RTFDPboardType})
        EXPECT_EQ(copied->dataForType(type), expected.dataForType(type)) << type.toStdString();
    // Their labels, read now, are made as the copy wrote them (the last row's, of a family).
    const QString label = plainTextOfValue(selected.back()->objectForKey(KeyValue, FieldLabel));
    EXPECT_FALSE(label.isEmpty());
    EXPECT_TRUE(plain.contains(QLatin1Char('\n') + label + QStringLiteral("r300\n")));
}

} // namespace
} // namespace ziv::test
