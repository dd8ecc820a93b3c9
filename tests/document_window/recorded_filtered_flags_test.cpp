// An undo or redo of a filter keeps the filtered flags its record gives back instead of asking
// the filter of every item again. A window on that route and one asking again must end every
// step with the same flag on every item and the same rows shown, whatever was edited between.
#include "window_test_support.h"

#include "controller/ControllerDocument.h"
#include "controller/RecordRestoring.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StyledItem.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/FilterKeys.h"
#include "stylesheet/StylesheetKeys.h"
#include "views/editor/YX_textView.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace ziv::test {
namespace {

struct FlagsSeen {
    std::map<QString, bool> filtered;
    QStringList shown;
};

FlagsSeen flagsSeenIn(DocumentWindow& window)
{
    FlagsSeen seen;
    for (OutlineItem* item : window.outlinerDocument().document().outline().items())
        if (!item->isAttributeItem())
            seen.filtered[textOf(item)] = static_cast<StyledItem*>(item)->isFiltered();
    for (ControllerItem* item : window.documentController().displayedItemsArray())
        seen.shown.append(textOf(item));
    return seen;
}

// Typed over in the field editor and stored on leaving the field, as one step to undo.
void retextWithUndo(DocumentWindow& window, const QString& from, const QString& to)
{
    ControllerItem* item = itemNamed(window, from);
    ASSERT_NE(item, nullptr) << from.toStdString();
    putCursorOn(window, item);
    window.documentController().changeActiveTextTo(item, FieldText, true);
    QApplication::processEvents();
    YX_textView* editor = window.fieldEditor();
    ASSERT_EQ(editor->editingItem(), item);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(editor, to);
    window.documentController().setEditing(false, item->pointerDictionary());
    QApplication::processEvents();
    ASSERT_EQ(textOf(item), to);
}

void colourTheTopRowsTexts(DocumentWindow& window)
{
    Ref<Array> requests = Array::create();
    requests->addObject(Dictionary::create({{QStringLiteral("rule"),
                                                Dictionary::create({{QStringLiteral("format"), FormatColorLabel},
                                                    {QStringLiteral("value"), 3}})},
        {PointerField, FieldText}}));
    Ref<Array> pointers = Array::create();
    pointers->addObject(window.outlinerDocument().document().outline().topItem()->pointerDictionaryWithField(FieldItem));
    window.documentController().changeStyleSheetRules(requests, pointers, nullptr);
}

struct FlagsRouteRestored {
    ~FlagsRouteRestored() { record_restoring::recordedFilteredFlagsRoute.set(true); }
};

TEST(RecordedFilteredFlags, UndoAndRedoOfAFilterShowWhatAskingTheFilterAgainShows)
{
    const FlagsRouteRestored restore;
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"apple a", 1}, {"pie a1", 2}, {"apple a2", 2}, {"fig b", 1},
        {"pie b1", 2}, {"apple b1a", 3}, {"cat b2", 2}, {"pie c", 1}};
    for (int i = 1; i <= 30; ++i)
        rows.emplace_back(QStringLiteral("%1 r%2").arg(i % 3 ? QStringLiteral("pie") : QStringLiteral("apple")).arg(i), 1 + i % 2);
    const QString path = writeTree(folder.path(), rows);
    using Step = std::function<void(DocumentWindow&)>;
    const Step undo = [](DocumentWindow& window) { window.undoManager()->undo(); };
    const Step redo = [](DocumentWindow& window) { window.undoManager()->redo(); };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"by a word", {[](DocumentWindow& w) { chooseDocumentFilter(w, 0); }, undo, redo, undo, redo}},
        // The undo gives back the flags of another filter.
        {"by a word over another",
            {[](DocumentWindow& w) { chooseDocumentFilter(w, 1); }, [](DocumentWindow& w) { chooseDocumentFilter(w, 0); }, undo,
                redo, undo, undo, redo, redo}},
        {"by a date", {[](DocumentWindow& w) { chooseDocumentFilter(w, 2); }, undo, redo}},
        {"beside a colour rule",
            {colourTheTopRowsTexts, [](DocumentWindow& w) { chooseDocumentFilter(w, 0); }, undo, redo, undo, undo, redo, redo}},
        // Another change of rules between the filter and its undo.
        {"with a colour rule put on after it",
            {[](DocumentWindow& w) { chooseDocumentFilter(w, 0); }, colourTheTopRowsTexts, undo, undo, redo, redo,
                undo, undo}},
        // A row that comes to match before the filter.
        {"with rows edited before it",
            {[](DocumentWindow& w) { retextWithUndo(w, QStringLiteral("pie c"), QStringLiteral("apple c")); },
                [](DocumentWindow& w) { chooseDocumentFilter(w, 0); }, undo, undo, redo, redo}},
    };
    const auto history = [&path](bool kept, const std::vector<Step>& steps) {
        std::vector<FlagsSeen> seen;
        record_restoring::recordedFilteredFlagsRoute.set(kept);
        OpenWindow open(path);
        if (!open.opened)
            return seen;
        showActive(open);
        DocumentWindow& window = *open.window;
        for (const Step& step : steps) {
            {
                UserEventScope event {EventState {}};
                step(window);
            }
            QApplication::processEvents();
            window.doProcessQueuedJobs();
            QApplication::processEvents();
            seen.push_back(flagsSeenIn(window));
        }
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FlagsSeen> kept = history(true, c.steps);
        const std::vector<FlagsSeen> asked = history(false, c.steps);
        ASSERT_EQ(kept.size(), c.steps.size());
        ASSERT_EQ(asked.size(), c.steps.size());
        bool anyFiltered = false;
        for (size_t i = 0; i < kept.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            EXPECT_EQ(kept[i].shown, asked[i].shown);
            EXPECT_EQ(kept[i].filtered, asked[i].filtered);
            for (const auto& [name, on] : kept[i].filtered)
                anyFiltered = anyFiltered || on;
        }
        // The filters must hide something, or the comparison shows nothing.
        EXPECT_TRUE(anyFiltered);
    }
}

struct TimeFreeRouteRestored {
    ~TimeFreeRouteRestored() { record_restoring::timeFreeAnswersRoute.set(true); }
};

// TZ set for the life of the object, the earlier value put back after.
struct ZoneScope {
    explicit ZoneScope(const char* zone)
        : had(qEnvironmentVariableIsSet("TZ"))
        , before(qgetenv("TZ"))
    {
        set(zone);
    }
    static void set(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }
    bool had;
    QByteArray before;
};

// A date column over the rows, each row's date a stored one (a day of 2024 by its place) but for
// the rows named, whose dates are written in words.
QString dateColumnWith(DocumentWindow& window, const QStringList& inWords)
{
    ControllerDocument& controller = window.documentController();
    {
        UserEventScope event {EventState {}};
        controller.addColumn(2);
    }
    const QString column = controller.customColumnIdentifiers().value(0);
    int n = 0;
    for (OutlineItem* item : controller.outline().items()) {
        if (item->isAttributeItem() || item == controller.outline().topItem())
            continue;
        // "fig b" falls on the day the filter's date names, whose local day differs between zones.
        const Value date = inWords.contains(textOf(item))
            ? Value(AttributedString::create(QStringLiteral("today")))
            : Value::date(textOf(item) == QStringLiteral("fig b") ? QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC)
                                                                 : QDateTime(QDate(2024, 1, 1), QTime(9, 0)).addDays(37 * n++ % 366));
        static_cast<ControllerItem*>(item)->setObjectDirectly(date, KeyValue, column);
    }
    window.undoManager()->removeAllActions();
    return column;
}

// The document's filters: 0 by a date against the stored dates, 1 by "apple", 2 by a date in
// words, 3 by a time of day.
void chooseDateFilter(DocumentWindow& window, int index)
{
    const Value july = Value::date(QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    Ref<Array> filters = Array::create({Value(filterOfOneRule(TypeDate, ConditionGreater, july)),
        Value(filterOfOneRule(TypeText, ConditionContains, QStringLiteral("apple"))),
        Value(filterOfOneRule(TypeDate, ConditionGreater, QStringLiteral("2024-07-01"))),
        Value(filterOfOneRule(TypeTime, ConditionGreater, july))});
    window.documentController().document()->setAttribute(Value(filters), QStringLiteral("document.filters"));
    window.documentController().selectDocumentFilterForDocument(index);
}

// The redo of a filter whose every answer came without the time (stored dates against a date)
// gives the flags back from its record; one asking the filter of every item again must show the
// same, whether the filter read the time or not, and where dates written in words are among them.
TEST(RecordedFilteredFlags, RedoOfAFilterAnsweredWithoutTheTimeShowsWhatAskingAgainShows)
{
    const TimeFreeRouteRestored restore;
    QTemporaryDir folder;
    std::vector<std::pair<QString, int>> rows {{"apple a", 1}, {"pie a1", 2}, {"apple a2", 2}, {"fig b", 1},
        {"pie b1", 2}, {"apple b1a", 3}, {"cat b2", 2}, {"pie c", 1}};
    for (int i = 1; i <= 30; ++i)
        rows.emplace_back(QStringLiteral("%1 r%2").arg(i % 3 ? QStringLiteral("pie") : QStringLiteral("apple")).arg(i), 1 + i % 2);
    const QString path = writeTree(folder.path(), rows);
    using Step = std::function<void(DocumentWindow&)>;
    const Step undo = [](DocumentWindow& window) { window.undoManager()->undo(); };
    const Step redo = [](DocumentWindow& window) { window.undoManager()->redo(); };
    const auto filter = [](int index) { return [index](DocumentWindow& w) { chooseDateFilter(w, index); }; };
    const struct {
        const char* name;
        QStringList inWords;
        std::vector<Step> steps;
    } cases[] = {
        {"by stored dates", {}, {filter(0), undo, redo, undo, redo}},
        {"by stored dates over a word", {}, {filter(1), filter(0), undo, redo, undo, undo, redo, redo}},
        {"by a word over stored dates", {}, {filter(0), filter(1), undo, redo, undo, undo, redo, redo}},
        {"by dates some written in words", {"pie a1", "apple r3"}, {filter(0), undo, redo, undo, redo}},
        {"by a date in words", {}, {filter(2), undo, redo}},
        {"by a time of day", {}, {filter(3), undo, redo}},
        // Local days differ between the zones: the redo in another zone asks again.
        {"by stored dates, redone in another zone", {},
            {filter(0), undo, [](DocumentWindow&) { ZoneScope::set("America/New_York"); }, redo}},
    };
    const auto history = [&path](bool kept, const QStringList& inWords, const std::vector<Step>& steps) {
        const ZoneScope zone("Europe/Berlin");
        std::vector<FlagsSeen> seen;
        record_restoring::timeFreeAnswersRoute.set(kept);
        OpenWindow open(path);
        if (!open.opened)
            return seen;
        showActive(open);
        DocumentWindow& window = *open.window;
        dateColumnWith(window, inWords);
        for (const Step& step : steps) {
            {
                UserEventScope event {EventState {}};
                step(window);
            }
            QApplication::processEvents();
            window.doProcessQueuedJobs();
            QApplication::processEvents();
            seen.push_back(flagsSeenIn(window));
        }
        return seen;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FlagsSeen> kept = history(true, c.inWords, c.steps);
        const std::vector<FlagsSeen> asked = history(false, c.inWords, c.steps);
        ASSERT_EQ(kept.size(), c.steps.size());
        ASSERT_EQ(asked.size(), c.steps.size());
        bool anyFiltered = false;
        bool anyShown = false;
        for (size_t i = 0; i < kept.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            EXPECT_EQ(kept[i].shown, asked[i].shown);
            EXPECT_EQ(kept[i].filtered, asked[i].filtered);
            for (const auto& [name, on] : kept[i].filtered)
                (on ? anyFiltered : anyShown) = true;
        }
        // The filters must hide some rows and keep others, or the comparison shows nothing.
        EXPECT_TRUE(anyFiltered);
        EXPECT_TRUE(anyShown);
    }
}

} // namespace
} // namespace ziv::test
