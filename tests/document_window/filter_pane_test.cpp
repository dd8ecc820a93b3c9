#include "window_test_support.h"
#include "context_menu_support.h"

#include "filters/FilterEditor.h"
#include "filters/FilterPalette.h"
#include "filters/FilterPane.h"
#include "model/ModelDefaults.h"
#include "model/ModelKeys.h"
#include "platform/services/UserDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "stylesheet/FilterKeys.h"
#include "views/editor/YX_textView.h"
#include "stylesheet/FilterManager.h"
#include "platform/text/AttributedString.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace ziv::test {
namespace {

int tagOf(const QString& vocabulary)
{
    return int(FilterManager::sharedInstance()->allAvailableConditions()->indexOfObject(Value(vocabulary)));
}

// The text of an item as typed text is stored: attributed.
QString typedTextOf(OutlineItem* item)
{
    const Value value = item->objectForKeyDirectly(KeyValue, FieldText);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

QStringList textsOfItems(const std::vector<Ref<OutlineItem>>& items)
{
    QStringList texts;
    for (const Ref<OutlineItem>& item : items)
        texts.append(typedTextOf(item.get()));
    return texts;
}

QStringList displayedTexts(DocumentWindow& window)
{
    QStringList texts;
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        texts.append(typedTextOf(item));
    return texts;
}

// Adds "Text contains <text>" inside the editor's root group, typing the value as a user does,
// and ending with Return unless asked not to.
void addTextRule(FilterEditor& editor, const QString& text, bool pressReturn = true)
{
    editor.setActivationDelay(0);
    editor.selectRows({0});
    editor.addRule(tagOf(QStringLiteral("type.text|condition.contains|")));
    QApplication::processEvents();
    const int row = editor.selectedRow();
    auto* field = qobject_cast<QLineEdit*>(editor.valueWidgetAtRow(row));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    if (!pressReturn)
        return;
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(editor.ruleAtRow(row)->stringForKey(FilterRuleValue), text);
}

// Twelve items "item 0" to "item 11" whose texts are stored as typed text is, the top pane shown.
void grabWindow(OpenWindow& open, const QString& path)
{
    QApplication::processEvents();
    open.grab().save(path);
}

QString packageWithTopPane(const QTemporaryDir& dir)
{
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    for (OutlineItem* item : fillDocument(owner, 12))
        item->setObject(Value(AttributedString::create(textOf(item))), KeyValue, FieldText);
    owner.document().outline().clearModifiedItemsList();
    owner.document().setAttribute(Value(true), QStringLiteral("window.show_top_pane"));
    const QString path = dir.path() + QStringLiteral("/filters.ziv2");
    DocumentError error;
    if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

TEST(FilterPane, ARuleBuiltInTheSheetListsOnlyMatchingItemsAndAppliedHidesTheOthers)
{
    QTemporaryDir dir;
    OpenWindow open(packageWithTopPane(dir));
    ASSERT_TRUE(open.opened);
    open.show();
    DocumentWindow& window = *open.window;
    FilterPane* pane = window.filterPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isPaneShown());

    // Choosing the rule-set kind opens the sheet on the window; OK waits for a change.
    pane->chooseKind(FilterPane::KindRuleSet);
    ASSERT_TRUE(pane->filterEditorSheet()->isVisible());
    EXPECT_FALSE(pane->sheetOkButton()->isEnabled());
    // The value is typed and OK clicked at once: the click takes the keyboard from the field,
    // and the typed value is what the search uses.
    addTextRule(*pane->filterEditor(), QStringLiteral("1"), false);
    EXPECT_TRUE(pane->sheetOkButton()->isEnabled());
    QTest::mouseClick(pane->sheetOkButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(pane->filterEditorSheet()->isVisible());

    const QStringList expected {QStringLiteral("item 1"), QStringLiteral("item 10"), QStringLiteral("item 11")};
    EXPECT_EQ(textsOfItems(pane->filteredItems()), expected);
    EXPECT_EQ(pane->resultTable()->model()->rowCount(), 3);
    EXPECT_TRUE(pane->resultTable()->model()->index(1, 0).data().toString().contains(QStringLiteral("item 10")));
    EXPECT_EQ(pane->infoText()->text(), QStringLiteral("3 items"));
    // The rule set is kept in the document and shown read-only in the pane.
    EXPECT_EQ(window.attributes()->integerForKey(QStringLiteral("window.link_sidebar_filter_type")), FilterPane::KindRuleSet);
    EXPECT_EQ(pane->ruleOutlineTexts().size(), 2);

    // Clicking a hit makes it the current item.
    pane->clickTable(2);
    EXPECT_EQ(typedTextOf(window.documentController().itemAtCursor()), QStringLiteral("item 11"));

    // Saved as a filter of the document, undoably, and listed among the kinds.
    pane->configureFilter();
    ASSERT_TRUE(pane->filterEditorSheet()->isVisible());
    // The editor's report of a change enables Save.
    pane->changeRule(pane->filterEditor()->rules());
    QTest::mouseClick(pane->sheetSaveButton(), Qt::LeftButton);
    QApplication::processEvents();
    const Ref<Array> filters = window.attributes()->arrayForKey(QStringLiteral("document.filters"));
    ASSERT_TRUE(filters);
    ASSERT_EQ(filters->count(), 1);
    EXPECT_EQ(filters->objectAtIndex(0).toDictionary()->stringForKey(FilterTitle), QStringLiteral("Untitled 1"));
    EXPECT_EQ(window.undoManager()->undoActionName(), localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Filter")));
    EXPECT_EQ(pane->conditionTypePopUp()->itemText(pane->conditionTypePopUp()->count() - 1), QStringLiteral("Untitled 1"));

    // Put on the document, the filter leaves only the matching items in the outline.
    QAction apply;
    setMenuItemTag(&apply, 0);
    setMenuItemAction(&apply, QStringLiteral("selectDocumentFilterForDocument:"));
    EXPECT_TRUE(window.validateMenuItem(&apply).value_or(false));
    ASSERT_TRUE(window.performAction(QStringLiteral("selectDocumentFilterForDocument:"), &apply));
    QApplication::processEvents();
    EXPECT_EQ(displayedTexts(window), expected);
    // A tag beyond the list is refused.
    setMenuItemTag(&apply, 1);
    EXPECT_FALSE(window.validateMenuItem(&apply).value_or(true));
}

// With a filter of the document on, a click into a shown row's text edits it and typing goes
// into it, as without one.
TEST(FilterPane, AClickIntoAShownRowsTextEditsItWithTheDocumentFilterOn)
{
    QTemporaryDir dir;
    OpenWindow open(packageWithTopPane(dir));
    ASSERT_TRUE(open.opened);
    DocumentWindow& window = showActive(open);
    Ref<Array> rules = Array::create();
    rules->addObject(Dictionary::create({{FilterRuleType, TypeText}, {FilterRuleCondition, ConditionContains},
        {FilterRuleValue, QStringLiteral("1")}}));
    Ref<Dictionary> filter = Dictionary::create();
    filter->setObject(QStringLiteral("ones"), FilterTitle);
    filter->setObject(rules, FilterRules);
    filter->setObject(2.0, FilterVersion);
    window.documentController().document()->setAttribute(Value(Array::create({Value(filter)})), QStringLiteral("document.filters"));
    window.documentController().selectDocumentFilterForDocument(0);
    QApplication::processEvents();
    const QStringList shown {QStringLiteral("item 1"), QStringLiteral("item 10"), QStringLiteral("item 11")};
    ASSERT_EQ(displayedTexts(window), shown);

    ControllerItem* item = itemNamed(window, QStringLiteral("item 10"));
    ASSERT_TRUE(item);
    QTest::mouseClick(firstPaneOf(window), Qt::LeftButton, {}, itemTextPoint(window, item, 200));
    QApplication::processEvents();
    ASSERT_EQ(window.fieldEditor()->editingItem(), item);
    QTest::keyClick(window.fieldEditor(), Qt::Key_End);
    QTest::keyClicks(window.fieldEditor(), QStringLiteral("1"));
    window.documentController().changeActiveTextTo(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(typedTextOf(item), QStringLiteral("item 101"));
}

TEST(FilterPane, SavedFiltersAndThePanesStateSurviveSavingAndReopening)
{
    QTemporaryDir dir;
    const QString path = packageWithTopPane(dir);
    {
        OpenWindow open(path);
        open.show();
        DocumentWindow& window = *open.window;
        FilterPane* pane = window.filterPane();
        ASSERT_NE(pane, nullptr);
        pane->chooseKind(FilterPane::KindRuleSet);
        addTextRule(*pane->filterEditor(), QStringLiteral("item 1"));
        QTest::mouseClick(pane->sheetSaveButton(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(pane->filteredItems().size(), 3u);
        ASSERT_TRUE(window.performAction(QStringLiteral("saveDocument:")));
        EXPECT_FALSE(window.outlinerDocument().isDocumentEdited());
    }
    OpenWindow reopened(path);
    ASSERT_TRUE(reopened.opened);
    reopened.show();
    DocumentWindow& window = *reopened.window;
    const Ref<Array> filters = window.attributes()->arrayForKey(QStringLiteral("document.filters"));
    ASSERT_TRUE(filters);
    ASSERT_EQ(filters->count(), 1);
    const Ref<Dictionary> filter = filters->objectAtIndex(0).toDictionary();
    const Ref<Array> rules = filter->arrayForKey(FilterRules);
    ASSERT_EQ(rules->count(), 1);
    const Ref<Array> inside = rules->objectAtIndex(0).toDictionary()->arrayForKey(FilterRuleValue);
    ASSERT_EQ(inside->count(), 1);
    EXPECT_EQ(inside->objectAtIndex(0).toDictionary()->stringForKey(FilterRuleValue), QStringLiteral("item 1"));

    // The pane comes back on its rule set without searching, and lists the saved filter.
    FilterPane* pane = window.filterPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->chosenTag(), FilterPane::KindRuleSet);
    EXPECT_FALSE(pane->ruleOutlineTexts().isEmpty());
    EXPECT_TRUE(pane->filteredItems().empty());
    QComboBox* kinds = pane->conditionTypePopUp();
    const int saved = kinds->findText(QStringLiteral("Untitled 1"));
    ASSERT_GT(saved, 9);
    kinds->setCurrentIndex(saved);
    pane->changeConditionType(true);
    EXPECT_EQ(pane->filteredItems().size(), 3u);
    EXPECT_EQ(pane->chosenTag(), 0);
    // For a look at the pane: the window's picture and the document to open in the program.
    if (const QByteArray grab = qgetenv("ZIV_TEST_GRAB_DIR"); !grab.isEmpty()) {
        const QString folder = QString::fromLocal8Bit(grab);
        grabWindow(reopened, folder + QStringLiteral("/filter_pane.png"));
        DocumentError error;
        window.outlinerDocument().saveToURL(
            QUrl::fromLocalFile(folder + QStringLiteral("/filter_demo.ziv2")), kZivDocumentType, SaveOperation::SaveAs, &error);
    }
}

TEST(FilterPane, StringAndCheckSearchesFollowEditsWithoutSearchingAgain)
{
    // The string search takes the shared find panel's options, which another test may have left.
    resetFindPanel(*FindPanel::sharedInstance());
    QTemporaryDir dir;
    OpenWindow open(packageWithTopPane(dir));
    open.show();
    DocumentWindow& window = *open.window;
    FilterPane* pane = window.filterPane();
    ASSERT_NE(pane, nullptr);
    pane->chooseKind(FilterPane::KindString);
    // An empty find string empties the results without searching.
    pane->findField()->clear();
    QTest::keyClick(pane->findField(), Qt::Key_Return);
    EXPECT_TRUE(pane->filteredItems().empty());
    EXPECT_EQ(pane->infoText()->text(), QStringLiteral("0 item"));
    QTest::keyClicks(pane->findField(), QStringLiteral("item 1"));
    EXPECT_TRUE(pane->filteredItems().empty());
    QTest::keyClick(pane->findField(), Qt::Key_Return);
    EXPECT_EQ(pane->filteredItems().size(), 3u);

    // A hit edited so that it no longer matches leaves the list after the queued jobs run.
    ControllerItem* ten = nullptr;
    for (OutlineItem* item : window.documentController().outline().items())
        if (typedTextOf(item) == QLatin1String("item 10"))
            ten = static_cast<ControllerItem*>(item);
    ASSERT_NE(ten, nullptr);
    ten->setObject(Value(AttributedString::create(QStringLiteral("ten"))), KeyValue, FieldText);
    window.documentController().outline().addValueChangedItem(ten);
    window.doProcessQueuedJobs();
    EXPECT_EQ(textsOfItems(pane->filteredItems()), (QStringList {QStringLiteral("item 1"), QStringLiteral("item 11")}));

    // Excluding the text field leaves nothing to find; excluding every field searches them all
    // again; the exclusions belong to the string kind alone.
    const int textTag = int(pane->serializedFields()->indexOfObject(Value(QStringLiteral("_field_text"))));
    ASSERT_GE(textTag, 0);
    pane->selectFieldToFilter(textTag);
    EXPECT_TRUE(pane->filteredItems().empty());
    ASSERT_TRUE(pane->fieldsToFilter());
    EXPECT_FALSE(pane->fieldsToFilter()->containsObject(Value(QStringLiteral("_field_text"))));
    pane->selectFieldToFilter(-2);
    EXPECT_EQ(pane->fieldsToFilter(), nullptr);
    EXPECT_EQ(pane->filteredItems().size(), 2u);
    EXPECT_TRUE(window.attributes()->dictionaryForKey(QStringLiteral("window.link_sidebar_filter_unfiltered_fields.-1")));
    EXPECT_FALSE(window.attributes()->dictionaryForKey(QStringLiteral("window.link_sidebar_filter_unfiltered_fields.-2")));
    pane->selectFieldToFilter(-1);
    EXPECT_TRUE(window.attributes()->dictionaryForKey(QStringLiteral("window.link_sidebar_filter_unfiltered_fields.-1"))->isEmpty());

    // A deleted hit leaves the list at the outline's change, without a new search.
    ControllerItem* eleven = static_cast<ControllerItem*>(pane->filteredItems().back().get());
    window.documentController().focusItem(eleven);
    window.documentController().deleteItem();
    QApplication::processEvents();
    EXPECT_EQ(textsOfItems(pane->filteredItems()), (QStringList {QStringLiteral("item 1")}));

    // Check state: the stored entry is used and nothing is checked yet.
    pane->chooseKind(FilterPane::KindCheckbox);
    pane->checkboxPopUp()->setCurrentIndex(pane->checkboxPopUp()->findData(1));
    pane->changeCondition();
    EXPECT_TRUE(pane->filteredItems().empty());
    EXPECT_EQ(window.attributes()->integerForKey(QStringLiteral("sidebar.filter.checkbox.type")), 1);

    // The between kind keeps its start no later than its end.
    pane->chooseKind(FilterPane::KindBetween);
    pane->setDateBetweenFrom(QDate(2030, 5, 1));
    EXPECT_EQ(pane->dateToEdit()->date(), QDate(2030, 5, 1));
    pane->setDateBetweenTo(QDate(2030, 4, 1));
    EXPECT_EQ(pane->dateFromEdit()->date(), QDate(2030, 4, 1));
}

// A shown window with a top pane, the filter palette serving it as the front document, and a
// private set of defaults (the palette writes its visibility into them), all put back after.
struct PaletteOnWindow {
    QTemporaryDir dir;
    UserDefaults defaults {dir.path() + QStringLiteral("/defaults.plist")};
    bool defaultsInstalled = (model_defaults::setUserDefaults(&defaults), true);
    OpenWindow open {packageWithTopPane(dir)};
    DocumentWindow& window = (open.show(), *open.window);
    std::remove_reference_t<decltype(FilterPalette::frontDocument())> savedFront = FilterPalette::frontDocument();
    FilterPalette* palette = FilterPalette::sharedInstance();

    PaletteOnWindow()
    {
        FilterPalette::frontDocument() = [this]() -> FilterDocumentHost* { return &window; };
    }
    ~PaletteOnWindow()
    {
        FilterPalette::frontDocument() = savedFront;
        model_defaults::setUserDefaults(nullptr);
    }
};

TEST(FilterPalette, DocumentFiltersAreEditedWrittenBackAndUndoneAndBadNumbersAreRefused)
{
    PaletteOnWindow on;
    const QTemporaryDir& dir = on.dir;
    UserDefaults& defaults = on.defaults;
    DocumentWindow& window = on.window;
    FilterPalette* palette = on.palette;
    MemoryPasteboard board;
    palette->setPasteboard(&board);
    palette->show();
    palette->selectSet(1);
    ASSERT_EQ(palette->editingDocument(), &window);
    EXPECT_TRUE(palette->filters()->isEmpty());

    palette->addItem();
    QApplication::processEvents();
    Ref<Array> stored = window.attributes()->arrayForKey(QStringLiteral("document.filters"));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->count(), 1);
    EXPECT_EQ(stored->objectAtIndex(0).toDictionary()->stringForKey(FilterTitle), QStringLiteral("Untitled 1"));
    EXPECT_EQ(palette->selectedRows(), (std::vector<int> {0}));

    // A rule edited in the palette's editor goes into the document's filter at once.
    FilterEditor* editor = palette->filterEditor();
    ASSERT_TRUE(editor->isEnabled());
    addTextRule(*editor, QStringLiteral("item 2"));
    stored = window.attributes()->arrayForKey(QStringLiteral("document.filters"));
    EXPECT_EQ(Value(stored->objectAtIndex(0).toDictionary()->arrayForKey(FilterRules)), Value(editor->rules()));

    // A number rule refuses a text that is no number: the error shows and the filter keeps 0.
    editor->selectRows({0});
    editor->addRule(tagOf(QStringLiteral("type.word_count|condition.greater|")));
    QApplication::processEvents();
    const int row = editor->selectedRow();
    EXPECT_FALSE(editor->setValueTextAtRow(row, QStringLiteral("many")));
    EXPECT_FALSE(editor->errorText().isEmpty());
    stored = window.attributes()->arrayForKey(QStringLiteral("document.filters"));
    const Ref<Array> inside = stored->objectAtIndex(0).toDictionary()->arrayForKey(FilterRules)->objectAtIndex(0)
                                  .toDictionary()->arrayForKey(FilterRuleValue);
    EXPECT_EQ(inside->lastObject().toDictionary()->objectForKey(FilterRuleValue).toInt(), 0);

    // Copy and paste make a titled copy after the selected filter; undo takes it back.
    palette->copy();
    palette->paste();
    QApplication::processEvents();
    ASSERT_EQ(palette->filters()->count(), 2);
    EXPECT_EQ(palette->filters()->objectAtIndex(1).toDictionary()->stringForKey(FilterTitle), QStringLiteral("Copy of Untitled 1"));
    palette->undo();
    QApplication::processEvents();
    EXPECT_EQ(palette->filters()->count(), 1);
    EXPECT_EQ(window.attributes()->arrayForKey(QStringLiteral("document.filters"))->count(), 1);

    // Export and import give back the same title and rules; a damaged file is skipped.
    palette->selectRows({0});
    const QString exported = dir.path() + QStringLiteral("/exported");
    ASSERT_TRUE(palette->exportSelectedFilterToPath(exported));
    QFile damaged(dir.path() + QStringLiteral("/damaged.ziv2_filter"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a filter");
    damaged.close();
    EXPECT_EQ(palette->importFilterFiles({exported + QStringLiteral(".ziv2_filter"), damaged.fileName()}), 1);
    ASSERT_EQ(palette->filters()->count(), 2);
    EXPECT_EQ(Value(palette->filters()->objectAtIndex(1).toDictionary()->arrayForKey(FilterRules)),
        Value(palette->filters()->objectAtIndex(0).toDictionary()->arrayForKey(FilterRules)));

    // Dragging rows 0 and 1 to the end keeps both, in their order.
    palette->moveRows({0, 1}, 2);
    EXPECT_EQ(palette->filters()->count(), 2);

    // The global list: an added filter reaches the filter manager, and undo takes it back there.
    palette->selectSet(0);
    const qsizetype globals = FilterManager::sharedInstance()->globalFilters()->count();
    palette->addItem();
    QApplication::processEvents();
    EXPECT_EQ(FilterManager::sharedInstance()->globalFilters()->count(), globals + 1);
    EXPECT_EQ(window.attributes()->arrayForKey(QStringLiteral("document.filters"))->count(), 2);
    palette->undo();
    QApplication::processEvents();
    EXPECT_EQ(FilterManager::sharedInstance()->globalFilters()->count(), globals);
    EXPECT_EQ(palette->filters()->count(), globals);

    palette->close();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("global.isFilterPaletteShown")));
    palette->setPasteboard(nullptr);
}

// A rule added while a modifier key is down (the shortcut that added it still held): the new rule
// stays the one selected and its value field takes the typing, as with no key down.
TEST(FilterPalette, ARuleAddedWithAModifierKeyDownStaysSelectedForItsValue)
{
    PaletteOnWindow on;
    FilterPalette* palette = on.palette;
    palette->show();
    palette->selectSet(1);
    palette->addItem();
    QApplication::processEvents();
    FilterEditor* editor = palette->filterEditor();
    ASSERT_TRUE(editor->isEnabled());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
    } held[] = {{Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_Shift, Qt::ShiftModifier}};
    for (const auto& down : held) {
        SCOPED_TRACE(int(down.modifier));
        QTest::keyPress(palette, down.key, down.modifier);
        ASSERT_EQ(QGuiApplication::keyboardModifiers(), down.modifier);
        addTextRule(*editor, QStringLiteral("item 2"));
        QTest::keyRelease(palette, down.key, down.modifier);
        // The next key comes with no modifier down.
        QTest::keyClick(palette, Qt::Key_Right);
        QApplication::processEvents();
    }
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);

    palette->close();
}

TEST(FilterPane, ALargeOutlineShowsItsSearchProgressFiftyTimes)
{
    QTemporaryDir dir;
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    fillDocument(owner, 4999);
    owner.document().setAttribute(Value(true), QStringLiteral("window.show_top_pane"));
    const QString path = dir.path() + QStringLiteral("/large.ziv2");
    DocumentError error;
    ASSERT_TRUE(owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error));
    OpenWindow open(path);
    open.show();
    FilterPane* pane = open.window->filterPane();
    ASSERT_NE(pane, nullptr);
    pane->chooseKind(FilterPane::KindCheckbox);
    // 5000 items with the top one: a step at every hundredth item.
    const std::vector<double>& steps = pane->progressSteps();
    ASSERT_EQ(steps.size(), 50u);
    EXPECT_DOUBLE_EQ(steps[0], 0.0);
    EXPECT_DOUBLE_EQ(steps[1], 100.0 / 5000.0);
    EXPECT_DOUBLE_EQ(steps[2], 200.0 / 5000.0);
    EXPECT_FALSE(pane->progress()->isVisible());
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

TEST(FilterPalette, ListOperationsOnTheGlobalFilters)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + QStringLiteral("/defaults.plist"));
    model_defaults::setUserDefaults(&defaults);
    FilterManager::sharedInstance()->setGlobalFilters(nullptr);
    FilterPalette* palette = FilterPalette::sharedInstance();
    palette->show();
    palette->selectSet(0);
    auto titles = [palette] {
        QStringList list;
        for (const Value& filter : *palette->filters())
            list.append(filter.toDictionary()->stringForKey(FilterTitle));
        return list;
    };
    for (int i = 0; i < 5; ++i) {
        palette->addItem();
        QApplication::processEvents();
    }
    EXPECT_EQ(titles(), (QStringList {"Untitled 1", "Untitled 2", "Untitled 3", "Untitled 4", "Untitled 5"}));
    EXPECT_EQ(FilterManager::sharedInstance()->globalFilters()->count(), 5);

    // Duplicating rows 0 and 2 appends the copy of row 2 first, then that of row 0.
    palette->selectRows({0, 2});
    palette->duplicateItem();
    QApplication::processEvents();
    EXPECT_EQ(titles().mid(5), (QStringList {"Copy of Untitled 3", "Copy of Untitled 1"}));
    EXPECT_EQ(palette->selectedRows(), (std::vector<int> {6}));

    // Moving: the first cannot go up, the last cannot go down.
    palette->selectRows({0});
    EXPECT_FALSE(palette->button(QStringLiteral("BTN_move_item_up"))->isEnabled());
    EXPECT_TRUE(palette->button(QStringLiteral("BTN_move_item_down"))->isEnabled());
    palette->moveItem(false);
    QApplication::processEvents();
    EXPECT_EQ(titles().mid(0, 2), (QStringList {"Untitled 2", "Untitled 1"}));
    palette->selectRows({6});
    EXPECT_FALSE(palette->button(QStringLiteral("BTN_move_item_down"))->isEnabled());

    // Renaming to an empty text changes nothing; a filter with an identical twin goes with it.
    palette->renameRow(0, QString());
    EXPECT_EQ(titles().first(), QStringLiteral("Untitled 2"));
    palette->renameRow(1, QStringLiteral("Twin"));
    palette->renameRow(2, QStringLiteral("Twin"));
    QApplication::processEvents();
    palette->selectRows({1});
    palette->removeItem();
    QApplication::processEvents();
    EXPECT_FALSE(titles().contains(QStringLiteral("Twin")));
    EXPECT_EQ(palette->filters()->count(), 5);

    // Dragging rows 0 and 1 to the drop position 3 puts the former row 2 first.
    const QString third = titles().at(2);
    palette->moveRows({0, 1}, 3);
    QApplication::processEvents();
    EXPECT_EQ(titles().first(), third);

    palette->close();
    FilterManager::sharedInstance()->setGlobalFilters(nullptr);
    model_defaults::setUserDefaults(nullptr);
}

} // namespace
} // namespace ziv::test
