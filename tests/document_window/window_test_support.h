// Fixtures of the document window tests: a package written by the storage alone (no window), a
// window that opens it with a fixed preference snapshot, and scripted answers to its questions.
#pragma once

#include "document/storage_test_support.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "filters/FindPanel.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "stylesheet/FilterKeys.h"
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/UserEvent.h"
#include "platform/text/AttributedString.h"
#include "toolbox_widgets/WindowHelpers.h"
#include "views/outlineview/ControllerOutlinerView.h"
#include "views/outlineview/QUR_docScrollView.h"
#include "views/outlineview/YX_baseView.h"

#include "platform/text/AttributedString.h"

#include <QAction>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ziv::test {

class ScriptedQuestions : public DocumentQuestions {
public:
    std::deque<CloseAnswer> closeAnswers;
    int closeAsked = 0;
    QStringList problems;
    CloseAnswer askToSaveChanges(const QString&) override
    {
        ++closeAsked;
        if (closeAnswers.empty())
            return CloseAnswer::Cancel;
        const CloseAnswer answer = closeAnswers.front();
        closeAnswers.pop_front();
        return answer;
    }
    void reportProblem(const QString& message) override { problems.append(message); }
    bool revertAnswer = false;
    bool askToRevert(const QString&) override { return revertAnswer; }

    // The save panel's answer and the answers about a document read without some of its files.
    QString savePath;
    std::deque<LostPartsAnswer> lostAnswers;
    QStringList lostAsked;
    QString askSavePath(const QString&, const QString&) override { return savePath; }
    LostPartsAnswer askAboutLostParts(const QString&, const QString&, const QString& lost) override
    {
        lostAsked.append(lost);
        if (lostAnswers.empty())
            return LostPartsAnswer::Cancel;
        const LostPartsAnswer answer = lostAnswers.front();
        lostAnswers.pop_front();
        return answer;
    }
};

// A stylesheet rule giving the list labels of the levels `from` to `to` (0 the item's own level)
// the numbering system, with a custom list style where one is given.
inline Ref<Dictionary> listRule(const Value& system, int from, int to, const Ref<Dictionary>& listStyle = nullptr)
{
    Ref<Dictionary> rule = Dictionary::create(
        {{QStringLiteral("format"), QStringLiteral("list-style-type")}, {QStringLiteral("level from"), from},
            {QStringLiteral("level to"), to}, {QStringLiteral("value"), system}});
    if (listStyle)
        rule->setObject(listStyle, QStringLiteral("list-style"));
    return rule;
}

// The rule given to a field of the item, as the Format menu gives it.
inline void styleField(DocumentWindow& window, OutlineItem* item, const QString& field, const Ref<Dictionary>& rule)
{
    Ref<Array> requests = Array::create();
    requests->addObject(Dictionary::create({{QStringLiteral("rule"), rule}, {PointerField, field}}));
    Ref<Array> pointers = Array::create();
    pointers->addObject(item->pointerDictionaryWithField(FieldItem));
    window.documentController().changeStyleSheetRules(requests, pointers, nullptr);
}

// The rule given to the list labels of the item's family.
inline void styleLabelsOf(DocumentWindow& window, OutlineItem* item, const Ref<Dictionary>& rule)
{
    styleField(window, item, FieldLabel, rule);
}

inline void setFieldText(OutlineItem* item, const QString& field, const QString& text)
{
    item->setObject(Value(AttributedString::create(text)), KeyValue, field);
}

// A command taken through both routes of a quick-route switch: `history(quick)` gives what was
// seen when the document opened, after the command, and after undoing and redoing it twice;
// `expectSame(quick, plain, step)` compares one step.
template <class History, class ExpectSame>
void expectBothRoutesAlike(const History& history, const ExpectSame& expectSame)
{
    const QString steps[] = {QStringLiteral("opened"), QStringLiteral("done"), QStringLiteral("undone"),
        QStringLiteral("redone"), QStringLiteral("undone again"), QStringLiteral("redone again")};
    const auto quick = history(true);
    const auto plain = history(false);
    ASSERT_EQ(quick.size(), std::size(steps));
    ASSERT_EQ(plain.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i)
        expectSame(quick[i], plain[i], steps[i]);
}

// A package of `count` items under a top item, with the attributes given written into it.
inline QString writePackage(const QString& folder, int count, const Ref<Dictionary>& attributes = nullptr)
{
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    fillDocument(owner, count);
    if (attributes)
        attributes->forEach([&owner](const QString& key, const Value& value) { owner.document().setAttribute(value, key); });
    const QString path = folder + QStringLiteral("/doc.ziv2");
    DocumentError error;
    if (!owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error))
        return {};
    return path;
}

// A package of items named by the entries, each at its level (1 under the top item); every
// parent is expanded unless its name is in `collapsed`; the items named in `checkboxes` have one.
inline QString writeTree(const QString& folder, const std::vector<std::pair<QString, int>>& rows,
    const QStringList& collapsed = {}, const QStringList& checkboxes = {}, bool topExpanded = true)
{
    OutlinerDocument owner;
    owner.setCopiedDefaults(Dictionary::create());
    fillDocument(owner, 0);
    Document& document = owner.document();
    Outline& outline = document.outline();
    std::vector<OutlineItem*> lastAt {outline.topItem()};
    for (const auto& [name, level] : rows) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        setText(item.get(), name);
        lastAt.resize(size_t(level) + 1, nullptr);
        OutlineItem* parent = lastAt[size_t(level) - 1];
        if (OutlineItem* last = parent->bottomChild())
            last->insertLowerItem(item.get());
        else
            parent->insertChildItem(item.get());
        outline.addItem(item.get(), false, true);
        lastAt[size_t(level)] = item.get();
    }
    for (OutlineItem* item : outline.items()) {
        if (item->child() && !collapsed.contains(textOf(item)) && (topExpanded || item != outline.topItem()))
            item->setObject(Value(true), QStringLiteral("expand"), FieldItem);
        if (checkboxes.contains(textOf(item)))
            item->setObject(Value(true), QStringLiteral("checkbox"), FieldItem);
    }
    const QString path = folder + QStringLiteral("/tree.ziv2");
    DocumentError error;
    return owner.saveToURL(QUrl::fromLocalFile(path), kZivDocumentType, SaveOperation::Save, &error) ? path
                                                                                                   : QString();
}

// Clicks the button titled `title` of the next alert, once it shows, and keeps what it showed.
struct AlertAnswer {
    explicit AlertAnswer(const QString& title)
    {
        QTimer::singleShot(0, &context, [this, title] { answer(title); });
    }
    void answer(const QString& title)
    {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert) {
            // No alert within ten seconds: the test fails on what was not shown.
            if (++waits < 1000)
                QTimer::singleShot(10, &context, [this, title] { answer(title); });
            return;
        }
        shownTitle = alert->text();
        shownText = alert->informativeText();
        plain = alert->textFormat() == Qt::PlainText;
        for (QAbstractButton* button : alert->buttons())
            buttons.append(button->text());
        if (alert->defaultButton())
            defaultButton = alert->defaultButton()->text();
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title) {
                button->click();
                return;
            }
        alert->reject();
    }
    QString shownTitle, shownText, defaultButton;
    QStringList buttons;
    bool plain = false;
    int waits = 0;
    QObject context; // ends the polling with the answer's scope
};

// A window over a package, shown and made up.
struct OpenWindow {
    explicit OpenWindow(const QString& path, const QString& type = {})
    {
        window = std::make_unique<DocumentWindow>();
        window->setPreferences(Dictionary::create());
        window->outlinerDocument().setCopiedDefaults(Dictionary::create());
        window->outlinerDocument().setQuestions(&questions);
        opened = path.isEmpty() ? (window->newDocument(), true) : window->openDocument(path, type);
    }
    void show()
    {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();
    }
    ~OpenWindow()
    {
        if (window && window->isVisible()) {
            window->outlinerDocument().updateChangeCount(DocumentChange::Cleared);
            window->close();
        }
    }
    QImage grab() const { return window->grab().toImage(); }

    ScriptedQuestions questions;
    std::unique_ptr<DocumentWindow> window;
    bool opened = false;
};

// The widget end of the responder chain, installed once for the test program.
inline void installFocusChain()
{
    static WidgetFocusChain chain;
    static bool installed = false;
    if (!installed) {
        chain.install();
        installed = true;
    }
}

inline void activate(DocumentWindow& window)
{
    installFocusChain();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The window shown and made the active one.
inline DocumentWindow& showActive(OpenWindow& open)
{
    open.show();
    activate(*open.window);
    return *open.window;
}

// A window on a tree of the rows given (see writeTree), written into a folder of its own.
struct TreeWindow {
    explicit TreeWindow(const std::vector<std::pair<QString, int>>& rows) : path(writeTree(dir.path(), rows)), open(path) { }
    QTemporaryDir dir;
    QString path; // empty when the tree could not be written
    OpenWindow open;
};

// The first item under the top item.
// The shared find panel as a fresh launch with no saved defaults has it: one test's options
// (a word mode, case, the displayed items only) must not decide what the next one finds.
inline void resetFindPanel(FindPanel& panel)
{
    panel.findField()->clear();
    panel.replaceField()->clear();
    panel.setStringToMessage(QString());
    if (!panel.isCaseInsensitive())
        panel.toggleCaseSensitive();
    panel.toggleLiteralSearch(0);
    if (panel.isVisibleItemOnly())
        panel.toggleFindForDisplayedItems();
    if (!panel.areAllResultsShown())
        panel.toggleShowAllResults();
    if (panel.isHoistedFamilyOnly())
        panel.toggleFindForHoistedFamily();
}

inline ControllerItem* firstItem(DocumentWindow& window)
{
    return static_cast<ControllerItem*>(window.outlinerDocument().document().outline().topItem()->child());
}

inline ControllerItem* itemNamed(DocumentWindow& window, const QString& text)
{
    for (OutlineItem* item : window.outlinerDocument().document().outline().items())
        if (textOf(item) == text)
            return static_cast<ControllerItem*>(item);
    return nullptr;
}

// The children of the family of the item named (the top item's for an empty name) sorted by
// their text, ascending for tag 0: selected, with the cursor on the first, then sorted in one
// user event, as a user's choice from the menu sorts them.
inline void sortChildrenOf(DocumentWindow& window, const QString& name, int tag)
{
    ControllerDocument& controller = window.documentController();
    OutlineItem* parent = name.isEmpty() ? window.outlinerDocument().document().outline().topItem()
                                         : static_cast<OutlineItem*>(itemNamed(window, name));
    Ref<Array> selection = Array::create();
    for (OutlineItem* child = parent->child(); child; child = child->lower())
        selection->addObject(child->pointerDictionary());
    controller.setSelectedObjectsWithUndo(selection);
    controller.setCursoredItemPointer(parent->child()->pointerDictionary(), false);
    controller.setCursoredField(FieldText);
    UserEventScope event {EventState {}};
    controller.sortItems(tag);
}

// The named items selected whole (their rows' handles), as one undoable selection.
inline void selectWholeItems(DocumentWindow& window, const QStringList& names)
{
    Ref<Array> selection = Array::create();
    for (const QString& name : names) {
        Ref<Dictionary> pointer = itemNamed(window, name)->pointerDictionary();
        pointer->setObject(FieldItem, PointerField);
        selection->addObject(pointer);
    }
    window.documentController().setSelectedObjectsWithUndo(selection);
}

// Chooses a menu item as a user does: validated, then triggered.
inline void chooseFromMenu(DocumentWindow& window, const QString& action)
{
    QAction* item = window.menuItemWithAction(action);
    ASSERT_NE(item, nullptr) << action.toStdString();
    const std::optional<bool> valid = window.validateMenuItem(item);
    ASSERT_TRUE(!valid || *valid) << action.toStdString() << " is disabled";
    item->trigger();
}

// The whole file, empty when it cannot be read.
inline QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline YX_baseView* paneOf(DocumentWindow& window)
{
    return window.viewController().drawingBaseViews().at(0);
}

// A window opened and run on one route of a quick-route switch from its start: `setRoute(quick)`
// turns the switches the test compares, before the opening and before every step.
struct RouteWindow {
    RouteWindow(const QString& path, bool quickRoute, std::function<void(bool)> setRouteTo)
        : quick(quickRoute)
        , setRoute(std::move(setRouteTo))
    {
        setRoute(quick);
        open = std::make_unique<OpenWindow>(path);
        if (open->opened)
            showActive(*open);
    }
    DocumentWindow& window() { return *open->window; }
    // One step as a user event, with the queued jobs and a paint after it.
    void run(const std::function<void(DocumentWindow&)>& step)
    {
        setRoute(quick);
        {
            UserEventScope event {EventState {}};
            step(window());
        }
        QApplication::processEvents();
        window().doProcessQueuedJobs();
        QApplication::processEvents();
        paneOf(window())->repaint();
    }
    bool quick;
    std::function<void(bool)> setRoute;
    std::unique_ptr<OpenWindow> open;
};

inline QString plain(OutlineItem* item, const QString& field)
{
    const Value value = item->objectForKeyDirectly(KeyValue, field);
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.toString();
}

// The window's menu item of the action, validated as its menu shows it; null when it has none.
inline QAction* validatedMenuItem(DocumentWindow& window, const QString& action)
{
    QAction* found = window.menuItemWithAction(action);
    for (QObject* parent = found ? found->parent() : nullptr; parent; parent = parent->parent())
        if (auto* menu = qobject_cast<QMenu*>(parent)) {
            window.validateMenu(menu);
            break;
        }
    return found;
}

// Chooses the menu item as a user can: only when it is there and enabled.
inline bool triggerIfEnabled(QAction* item)
{
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    QApplication::processEvents();
    return true;
}

inline void putCursorOn(DocumentWindow& window, ControllerItem* item)
{
    ControllerDocument& controller = window.documentController();
    controller.setCursoredItemPointer(controller.pointerDictionaryWithItem(item), false);
    controller.setCursoredField(FieldText);
}

// A document filter of one rule, as the filter panel stores it.
inline Ref<Dictionary> filterOfOneRule(const QString& type, const QString& condition, const Value& value)
{
    Ref<Array> rules = Array::create();
    rules->addObject(
        Dictionary::create({{FilterRuleType, type}, {FilterRuleCondition, condition}, {FilterRuleValue, value}}));
    Ref<Dictionary> filter = Dictionary::create();
    filter->setObject(type, FilterTitle);
    filter->setObject(rules, FilterRules);
    filter->setObject(2.0, FilterVersion);
    return filter;
}

// The document's filters: 0 by "apple", 1 by "pie", 2 by a date every item passes, 3 by one none
// passes.
inline Ref<Array> documentFilters()
{
    return Array::create({Value(filterOfOneRule(TypeText, ConditionContains, QStringLiteral("apple"))),
        Value(filterOfOneRule(TypeText, ConditionContains, QStringLiteral("pie"))),
        Value(filterOfOneRule(TypeDate, ConditionGreater, QStringLiteral("2001-01-01"))),
        Value(filterOfOneRule(TypeDate, ConditionGreater, QStringLiteral("2999-01-01")))});
}

inline void chooseDocumentFilter(DocumentWindow& window, int index)
{
    window.documentController().document()->setAttribute(Value(documentFilters()), QStringLiteral("document.filters"));
    window.documentController().selectDocumentFilterForDocument(index);
}

// A row's frame as four numbers, for comparing routes field by field.
inline void appendFrame(std::vector<double>& to, const QRectF& r)
{
    to.insert(to.end(), {r.x(), r.y(), r.width(), r.height()});
}

// The families named expanded as one command, with the events it queues run.
inline void expand(DocumentWindow& window, const QStringList& names)
{
    std::vector<ControllerItem*> items;
    for (const QString& name : names)
        items.push_back(itemNamed(window, name));
    window.documentController().setExpansionState(true, items);
    QApplication::processEvents();
}

// Scrolled to the end as a user drags the scroller of the outline's pane there (the pane that
// scrolls furthest).
inline void scrollOutlineToEnd(DocumentWindow& window)
{
    QUR_docScrollView* pane = nullptr;
    for (QUR_docScrollView* candidate : window.findChildren<QUR_docScrollView*>())
        if (!pane || candidate->verticalScrollBar()->maximum() > pane->verticalScrollBar()->maximum())
            pane = candidate;
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->verticalScrollBar()->maximum(), 0);
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
}

} // namespace ziv::test
