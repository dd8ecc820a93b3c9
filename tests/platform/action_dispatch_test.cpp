// The responder chain: actions by name find the first implementer, validation decides, the
// application delegate comes last, and menu items carry their action, target and tag.
#include "platform/actions/ActionDispatcher.h"
#include "platform/actions/MenuItem.h"
#include "platform/actions/Responder.h"
#include "support/qt_printers.h"

#include <QAction>

#include <gtest/gtest.h>

#include <memory>

using namespace ziv;

namespace {

// A responder that records what it performed and validates from a table.
class TestResponder : public Responder {
public:
    TestResponder(QString name, Responder* next = nullptr)
        : _name(std::move(name))
        , next(next)
    {
    }
    QString responderClassName() const override { return _name; }
    Responder* nextResponder() const override { return next; }
    void implement(const QString& action)
    {
        setActionHandler(action, [this, action](QAction* sender) {
            performed.append(action);
            lastSender = sender;
        });
    }
    void implementWith(const QString& action, std::function<void(QObject*)> work)
    {
        setActionHandler(action, std::move(work));
    }
    void refuse(const QString& action) { refused.append(action); }
    std::optional<bool> validateMenuItem(QAction* item) override
    {
        if (!answersValidation)
            return std::nullopt;
        ++validations;
        return !refused.contains(menuItemAction(item));
    }

    QStringList performed;
    QStringList refused;
    QAction* lastSender = nullptr;
    bool answersValidation = true;
    int validations = 0;

private:
    QString _name;

public:
    Responder* next;
};

class TestFocusChain : public FocusChain {
public:
    WindowResponders keyWindowResponders() const override { return key; }
    WindowResponders mainWindowResponders() const override { return main; }
    WindowResponders key;
    WindowResponders main;
};

// The whole chain of a document window with a palette as key window.
struct ChainFixture : ::testing::Test {
    TestResponder application {"Application"};
    TestResponder delegate {"ApplicationDelegate"};
    TestResponder document {"OutlinerDocument"};
    TestResponder window {"NSWindow"};
    TestResponder editorPane {"YX_baseView"};
    TestResponder textView {"YX_textView", &editorPane};
    TestResponder palette {"NSPanel"};
    TestResponder paletteField {"NSTextField", &palette};
    TestFocusChain focus;

    void SetUp() override
    {
        focus.key = {&textView, &window, &document};
        auto& dispatcher = ActionDispatcher::sharedDispatcher();
        dispatcher.setFocusChain(&focus);
        dispatcher.setApplication(&application);
        dispatcher.setApplicationDelegate(&delegate);
    }
    void TearDown() override
    {
        auto& dispatcher = ActionDispatcher::sharedDispatcher();
        dispatcher.setFocusChain(nullptr);
        dispatcher.setApplication(nullptr);
        dispatcher.setApplicationDelegate(nullptr);
    }
};

QStringList names(const std::vector<Responder*>& chain)
{
    QStringList list;
    for (Responder* r : chain)
        list.append(r->responderClassName());
    return list;
}

} // namespace

TEST_F(ChainFixture, ChainRunsFromFocusToTheApplicationDelegate)
{
    auto& dispatcher = ActionDispatcher::sharedDispatcher();
    EXPECT_EQ(names(dispatcher.responderChain()),
        QStringList({"YX_textView", "YX_baseView", "NSWindow", "OutlinerDocument", "Application",
            "ApplicationDelegate"}));

    // A palette is key: its chain first, then the document window that stays main.
    focus.main = focus.key;
    focus.key = {&paletteField, &palette, nullptr};
    EXPECT_EQ(names(dispatcher.responderChain()),
        QStringList({"NSTextField", "NSPanel", "YX_textView", "YX_baseView", "NSWindow", "OutlinerDocument",
            "Application", "ApplicationDelegate"}));

    // A chain that loops back on itself ends where it comes round again.
    TestResponder a {"A"};
    TestResponder b {"B", &a};
    a.next = &b;
    focus.key = {&b, nullptr, nullptr};
    focus.main = {};
    EXPECT_EQ(
        names(dispatcher.responderChain()), QStringList({"B", "A", "Application", "ApplicationDelegate"}));
}

TEST_F(ChainFixture, FirstImplementerTakesTheAction)
{
    auto& dispatcher = ActionDispatcher::sharedDispatcher();
    document.implement("promote:");
    delegate.implement("promote:");
    editorPane.implement("copy:");
    document.implement("copy:");
    delegate.implement("newDocument:");

    EXPECT_EQ(dispatcher.targetForAction("promote:"), &document);
    EXPECT_EQ(dispatcher.targetForAction("copy:"), &editorPane);
    EXPECT_EQ(dispatcher.targetForAction("newDocument:"), &delegate); // reached last
    EXPECT_EQ(dispatcher.targetForAction("nothing:"), nullptr);
    EXPECT_EQ(dispatcher.targetForAction(QString()), nullptr);

    EXPECT_TRUE(dispatcher.sendAction("promote:", nullptr));
    EXPECT_EQ(document.performed, QStringList({"promote:"}));
    EXPECT_TRUE(delegate.performed.isEmpty());
    EXPECT_FALSE(dispatcher.sendAction("nothing:", nullptr));

    // Without a focused window only the application and its delegate are asked.
    focus.key = {};
    EXPECT_EQ(dispatcher.targetForAction("promote:"), &delegate);
}

// Validation is for menus and toolbars: a send goes to the first implementer without asking, so
// a validator runs once per menu display and code can always send.
TEST_F(ChainFixture, SendingGoesToTheFirstImplementerWithoutValidating)
{
    auto& dispatcher = ActionDispatcher::sharedDispatcher();
    document.implement("promote:");
    delegate.implement("promote:");
    document.refuse("promote:");

    EXPECT_TRUE(dispatcher.sendAction("promote:", nullptr));
    EXPECT_EQ(document.performed, QStringList({"promote:"}));
    EXPECT_TRUE(delegate.performed.isEmpty());
    EXPECT_EQ(document.validations, 0);

    // A menu item validated once when shown, then chosen: its validator ran once.
    document.refused.clear();
    QAction item;
    setMenuItemAction(&item, "promote:");
    EXPECT_TRUE(dispatcher.validateItem(&item));
    item.trigger();
    EXPECT_EQ(document.validations, 1);
    EXPECT_EQ(document.performed.size(), 2);
}

// A key binding sends to the first responder that implements the action and does not refuse
// it; one that refuses is passed over, one that does not answer validates.
TEST_F(ChainFixture, KeyBindingValidatorGoesOnPastARefusal)
{
    auto& dispatcher = ActionDispatcher::sharedDispatcher();
    textView.implement("promote:");
    document.implement("promote:");
    delegate.implement("promote:");
    textView.refuse("promote:");
    document.refuse("promote:");
    EXPECT_EQ(dispatcher.validatorForAction("promote:"), &delegate);

    document.answersValidation = false;
    EXPECT_EQ(dispatcher.validatorForAction("promote:"), &document);

    delegate.refuse("promote:");
    document.answersValidation = true;
    EXPECT_EQ(dispatcher.validatorForAction("promote:"), nullptr);
}

// Buttons, pop-ups and code send with any object, or none, as sender; the document controller
// closes the chain.
TEST_F(ChainFixture, AnyObjectSendsAndTheDocumentControllerEndsTheChain)
{
    auto& dispatcher = ActionDispatcher::sharedDispatcher();
    TestResponder documentController {"ZivDocumentController"};
    dispatcher.setDocumentController(&documentController);
    EXPECT_EQ(names(dispatcher.responderChain()).last(), "ZivDocumentController");
    documentController.implement("newDocument:");
    QObject button;
    setSenderAction(&button, "newDocument:");
    setMenuItemTag(&button, 3);
    QObject* received = nullptr;
    int tag = -1;
    documentController.implementWith("newDocument:", [&](QObject* sender) {
        received = sender;
        tag = menuItemTag(sender);
    });
    EXPECT_TRUE(dispatcher.sendActionFromItem(&button));
    EXPECT_EQ(received, &button);
    EXPECT_EQ(tag, 3);
    // A handler written for menu items sees null for a sender that is not one.
    document.implement("promote:");
    document.lastSender = reinterpret_cast<QAction*>(&button);
    EXPECT_TRUE(dispatcher.sendAction("promote:", nullptr, &button));
    EXPECT_EQ(document.lastSender, nullptr);
    dispatcher.setDocumentController(nullptr);
}

TEST_F(ChainFixture, MenuItemsCarryActionTargetTagAndState)
{
    auto& dispatcher = ActionDispatcher::sharedDispatcher();
    document.implement("addChild:");
    delegate.implement("addChild:");

    QAction chainItem;
    setMenuItemAction(&chainItem, "addChild:");
    setMenuItemTag(&chainItem, 7);
    EXPECT_EQ(menuItemAction(&chainItem), "addChild:");
    EXPECT_EQ(menuItemTag(&chainItem), 7);
    EXPECT_EQ(menuItemTarget(&chainItem), nullptr);
    EXPECT_EQ(dispatcher.targetForItem(&chainItem), &document);

    // Triggering sends through the chain with the item as sender.
    chainItem.trigger();
    EXPECT_EQ(document.performed, QStringList({"addChild:"}));
    EXPECT_EQ(document.lastSender, &chainItem);

    // An explicit target wins over the chain.
    QAction targeted;
    setMenuItemAction(&targeted, "addChild:");
    setMenuItemTarget(&targeted, &delegate);
    targeted.trigger();
    EXPECT_EQ(delegate.performed, QStringList({"addChild:"}));

    // Validation enables and disables; no target at all disables.
    document.refuse("addChild:");
    EXPECT_FALSE(dispatcher.validateItem(&chainItem));
    EXPECT_FALSE(chainItem.isEnabled());
    chainItem.trigger(); // a disabled QAction does not trigger, and the chain would refuse anyway
    EXPECT_EQ(document.performed.size(), 1);
    document.refused.clear();
    EXPECT_TRUE(dispatcher.validateItem(&chainItem));
    QAction orphan;
    setMenuItemAction(&orphan, "unknownCommand:");
    EXPECT_FALSE(dispatcher.validateItem(&orphan));

    // Three-state check marks.
    for (int state : {1, 0, -1}) {
        setMenuItemState(&chainItem, state);
        EXPECT_EQ(menuItemState(&chainItem), state);
        EXPECT_EQ(chainItem.isChecked(), state == 1);
    }

    // Titles keep "&" as text, not as a mnemonic.
    setMenuItemTitle(&chainItem, "Save & Close");
    EXPECT_EQ(menuItemTitle(&chainItem), "Save & Close");
    EXPECT_EQ(chainItem.text(), "Save && Close");
}

TEST_F(ChainFixture, ItemTargetGoneReadsAsNone)
{
    QAction item;
    setMenuItemAction(&item, "promote:");
    {
        TestResponder shortLived {"Transient"};
        shortLived.implement("promote:");
        setMenuItemTarget(&item, &shortLived);
        EXPECT_EQ(menuItemTarget(&item), &shortLived);
    }
    EXPECT_EQ(menuItemTarget(&item), nullptr);
    document.implement("promote:");
    item.trigger(); // goes to the chain now, not to freed memory
    EXPECT_EQ(document.performed, QStringList({"promote:"}));
}
