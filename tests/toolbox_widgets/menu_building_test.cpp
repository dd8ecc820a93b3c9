// Menus built from data, pop-up buttons, the enclosing scroll view, the widget end of the
// responder chain, pressed button pictures and the text views.
#include "platform/actions/ActionDispatcher.h"
#include "platform/text/Font.h"
#include "platform/actions/MenuItem.h"
#include "platform/actions/Responder.h"
#include "platform/text/TextDocumentBridge.h"
#include "support/qt_printers.h"
#include "toolbox/MenuItems.h"
#include "toolbox_widgets/ButtonImages.h"
#include "toolbox_widgets/MenuBuilding.h"
#include "toolbox_widgets/TextViews.h"
#include "toolbox_widgets/WindowHelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ziv;

namespace {

// U+3000 is a space as wide as an ideograph. Appended to a title, it makes the string different
// while the visible words stay the same.
const QString ideographicSpace = QStringLiteral("\u3000");

// A responder outside the widget tree that stands in for menu targets, documents and application
// delegates. It notes the actions it performs, so tests can tell who handled one.
class TestResponder : public Responder {
public:
    explicit TestResponder(QString name)
        : _name(std::move(name))
    {
    }
    QString responderClassName() const override { return _name; }
    void implement(const QString& action)
    {
        // The handler keeps a pointer to this responder, so the responder has to outlive any use
        // of the handler. The action name is captured by value and stays valid after the call.
        setActionHandler(action, [this, action](QAction*) { performed.append(action); });
    }
    QStringList performed;

private:
    QString _name;
};

// A focusable view that takes part in the chain.
class ResponderEdit : public QLineEdit, public Responder {
public:
    QString responderClassName() const override { return QStringLiteral("YX_textView"); }
    // The next responder is worked out from the widget's place in the window on each call, so no
    // link has to be updated when the widget is moved to another parent.
    Responder* nextResponder() const override { return nextResponderForWidget(this); }
    void implement(const QString& action)
    {
        // An empty handler is enough: having one makes the view a possible target, and the test
        // asks just which target is found.
        setActionHandler(action, [](QAction*) {});
    }
};

// A container with no actions of its own, placed between the edit and the window to show that the
// chain passes through parent widgets.
class ResponderPane : public QWidget, public Responder {
public:
    QString responderClassName() const override { return QStringLiteral("YX_baseView"); }
    Responder* nextResponder() const override { return nextResponderForWidget(this); }
};

// Lists the titles in menu order with "-" for a separator. They are read through menuItemTitle,
// the same way for plain and attributed items.
QStringList titles(const QMenu& menu)
{
    QStringList list;
    for (const QAction* item : menu.actions())
        list.append(item->isSeparator() ? QStringLiteral("-") : menuItemTitle(item));
    return list;
}

} // namespace

TEST(MenuBuilding, TitlesAreMadeUniqueWithIdeographicSpaces)
{
    QMenu menu;
    TestResponder target("ColorMenuPalette");
    for (int i = 0; i < 3; ++i)
        addItemToMenu(&menu, "Red", &target, "selectColor:", i);
    // The plain variant shares the uniqueness rule with addItemToMenu: three items named Red are
    // already there, so the fourth gets three spaces.
    addItemToMenuInPlain(&menu, QStringLiteral("Red"), &target, "selectColor:", 3, QImage());
    EXPECT_EQ(titles(menu),
        QStringList({"Red", "Red" + ideographicSpace, "Red" + ideographicSpace + ideographicSpace,
            "Red" + ideographicSpace + ideographicSpace + ideographicSpace}));
    // Identifiers tell the items apart by tag.
    EXPECT_EQ(identifierForMenuItem(menu.actions().at(2)), "[selectColor:] [ColorMenuPalette] [2]");
}

TEST(MenuBuilding, NilTitlesAddSeparatorsAndEmptyTitlesDisabledItems)
{
    QMenu menu;
    // A default MenuTitle is nil, which is not the same as an empty title: nil asks for a
    // separator, while "" below gives a real but disabled item.
    QAction* separator = addItemToMenu(&menu, MenuTitle());
    ASSERT_TRUE(separator);
    EXPECT_TRUE(separator->isSeparator());
    EXPECT_TRUE(identifierForMenuItem(separator).isNull());

    QAction* empty = addItemToMenu(&menu, "", nullptr, "noop:");
    EXPECT_FALSE(empty->isEnabled());
    // A null QString still counts as a given title here; just std::nullopt means nil for the plain
    // variant. The empty title is already taken by the item before, so this one gets a single
    // ideographic space.
    QAction* plainEmpty = addItemToMenuInPlain(&menu, QString(), nullptr, "noop:", 0, QImage());
    EXPECT_TRUE(plainEmpty->isEnabled()); // only a nil plain title is disabled
    EXPECT_EQ(menuItemTitle(plainEmpty), ideographicSpace); // and it is unique too
    EXPECT_TRUE(addItemToMenuInPlain(&menu, std::nullopt, nullptr, "noop:", 0, QImage())->isSeparator());

    QAction* titled
        = addItemToMenu(&menu, "Headline", nullptr, "applyStyle:", 4, QImage(8, 8, QImage::Format_ARGB32));
    EXPECT_TRUE(titled->isEnabled());
    EXPECT_FALSE(titled->icon().isNull());
    EXPECT_EQ(menuItemTag(titled), 4);
    // 12 points is the size used when the caller names none; addItemToMenuWithSize sets another,
    // such as 9.
    EXPECT_EQ(titled->font().pointSizeF(), 12.0);
    EXPECT_EQ(addItemToMenuWithSize(&menu, "Small", nullptr, "x:", 0, QImage(), 9)->font().pointSizeF(), 9.0);

    // An attributed title shows in its own font.
    const Ref<Font> font = Font::systemFontOfSize(17);
    auto attributed = AttributedString::create("Big", Dictionary::create({{FontAttributeName, Value(font)}}));
    QAction* big = addItemToMenu(&menu, attributed, nullptr, "x:");
    EXPECT_EQ(big->font().pointSizeF(), 17.0);
    EXPECT_EQ(menuItemTitle(big), "Big");
}

TEST(MenuBuilding, PopUpButtonsUseTheirMenu)
{
    // The button starts without a menu, and adding the first item creates one. The second call
    // must add to that same menu, which shows in the second "One" getting a space.
    QPushButton popUp;
    QAction* first = addItemToMenu(&popUp, "One", nullptr, "pick:", 1);
    ASSERT_TRUE(popUp.menu());
    addItemToMenuInPlain(&popUp, QStringLiteral("One"), nullptr, "pick:", 2, QImage());
    EXPECT_EQ(titles(*popUp.menu()), QStringList({"One", "One" + ideographicSpace}));
    EXPECT_EQ(popUp.menu()->actions().first(), first);

    // Tool buttons go through their own menu accessors, as QToolButton and QPushButton share no
    // base class with a menu.
    QToolButton tool;
    addItemToMenu(&tool, "A", nullptr, "pick:");
    ASSERT_TRUE(tool.menu());
    EXPECT_EQ(titles(*tool.menu()), QStringList({"A"}));
}

TEST(MenuBuilding, SubmenuParentsHaveNoIdentifier)
{
    QMenu menu;
    QMenu submenu(QStringLiteral("Colors"));
    QAction* parent = menu.addMenu(&submenu);
    // Even with an action set, an item that opens a submenu has no identifier.
    setMenuItemAction(parent, "dummyMethodForColorLabel:");
    EXPECT_TRUE(identifierForMenuItem(parent).isNull());
}

TEST(WindowHelpers, ScrollViewOfAViewInsideIt)
{
    QScrollArea scrollArea;
    auto* content = new QWidget;
    auto* inner = new QWidget(content);
    // setWidget puts content under the scroll area's viewport, so the search from inner has to
    // climb past content and the viewport to reach the scroll area.
    scrollArea.setWidget(content);
    EXPECT_EQ(scrollViewForView(inner), &scrollArea);
    // A scroll area counts as its own scroll view. A view outside one, or a null view, gives null.
    EXPECT_EQ(scrollViewForView(&scrollArea), &scrollArea);
    QWidget alone;
    EXPECT_EQ(scrollViewForView(&alone), nullptr);
    EXPECT_EQ(scrollViewForView(nullptr), nullptr);
}

TEST(WindowHelpers, FocusedWidgetStartsTheChainAndTheDocumentFollowsTheWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new ResponderPane;
    auto* paneLayout = new QVBoxLayout(pane);
    auto* edit = new ResponderEdit;
    paneLayout->addWidget(edit);
    layout->addWidget(pane);
    TestResponder document("OutlinerDocument");
    TestResponder delegate("ApplicationDelegate");
    // The document is not a widget, so it can join the chain only by being attached to the window
    // as its delegate.
    setWindowDelegate(&window, &document);
    EXPECT_EQ(windowDelegate(&window), &document);

    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    // Showing, activating and focusing may take effect only once events are handled, so the loop
    // runs before the focus is read.
    QApplication::processEvents();

    WidgetFocusChain chain;
    // The dispatcher must learn where the focused widget is before it can start a chain there, so
    // this comes before the first look at the chain.
    chain.install();
    ActionDispatcher::sharedDispatcher().setApplicationDelegate(&delegate);
    // Some platform plug-ins, such as those without a real window system, do not activate windows.
    // Without an active window and a focused edit the expected chain has no starting point.
    if (QApplication::activeWindow() == &window && QApplication::focusWidget() == edit) {
        // The order is from the focus outwards: edit, its parent pane, the window's delegate, then
        // the application's. The window itself is a plain QWidget and no Responder, so it is
        // passed over.
        std::vector<Responder*> expected {edit, pane, &document, &delegate};
        EXPECT_EQ(ActionDispatcher::sharedDispatcher().responderChain(), expected);
        document.implement("promote:");
        edit->implement("copy:");
        EXPECT_EQ(ActionDispatcher::sharedDispatcher().targetForAction("copy:"), edit);
        // Neither edit nor pane handles promote:, so the action travels on to the document, which
        // records it.
        EXPECT_TRUE(ActionDispatcher::sharedDispatcher().sendAction("promote:", nullptr));
        EXPECT_EQ(document.performed, QStringList({"promote:"}));
    } else {
        GTEST_SKIP() << "the platform plug-in gives no active window";
    }
    ActionDispatcher::sharedDispatcher().setApplicationDelegate(nullptr);
}

TEST(WindowHelpers, MenusValidateTheirItemsBeforeShowing)
{
    TestResponder delegate("ApplicationDelegate");
    delegate.implement("newDocument:");
    ActionDispatcher::sharedDispatcher().setApplicationDelegate(&delegate);
    QMenu menu;
    QAction* known = addItemToMenu(&menu, "New", nullptr, "newDocument:");
    QAction* unknown = addItemToMenu(&menu, "Other", nullptr, "nobodyDoesThis:");
    validateMenuBeforeShowing(&menu);
    // The signal is sent by hand, as the menu would do on opening, so the validation runs without
    // a pop-up on screen.
    emit menu.aboutToShow();
    EXPECT_TRUE(known->isEnabled());
    // Both items have no target, so each depends on a responder for its action. The delegate
    // handles newDocument: and nobody handles the other, which is therefore disabled.
    EXPECT_FALSE(unknown->isEnabled());
    known->trigger();
    EXPECT_EQ(delegate.performed, QStringList({"newDocument:"}));
    // The dispatcher is shared by the whole process and would otherwise keep a pointer to this
    // local delegate after the test.
    ActionDispatcher::sharedDispatcher().setApplicationDelegate(nullptr);
}

TEST(ButtonImages, PressedPictureIsTheOnStateOfTheIcon)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QButtonGroup matrix;
    QToolButton first, second;
    for (QToolButton* button : {&first, &second}) {
        button->setIcon(QIcon(QPixmap::fromImage(picture)));
        // The size is fixed before the pressed picture is made, because that picture fills the
        // button, 24 by 16, and not just the 8 by 8 icon.
        button->setFixedSize(24, 16);
        matrix.addButton(button);
    }
    addHighlightImageToMatrixButtons(&matrix, true);
    const QImage pressed = second.icon().pixmap(QSize(24, 16), QIcon::Normal, QIcon::On).toImage();
    ASSERT_EQ(pressed.size(), QSize(24, 16));
    // Centred in 24 by 16, the picture covers columns 8 to 15 and rows 4 to 11. Pixel (12, 8) is
    // thus inside it, and (12, 0) lies above it, where just the shade can show.
    EXPECT_EQ(pressed.pixel(12, 8), qRgb(255, 0, 0)); // the picture, centred
    EXPECT_GT(qAlpha(pressed.pixel(12, 0)), 0); // the shade around it
    // The off state must still give the original picture, without shade.
    const QImage normal = second.icon().pixmap(QSize(8, 8), QIcon::Normal, QIcon::Off).toImage();
    EXPECT_EQ(normal.pixel(1, 1), qRgb(255, 0, 0));
}

TEST(TextViews, InsertedTextKeepsItsOwnAttributesAndUndoesInOneStep)
{
    QTextEdit view;
    setupTextView(&view);
    EXPECT_TRUE(view.acceptRichText());
    EXPECT_FALSE(view.isReadOnly());
    // setPlainText also clears the undo history, so the insertion below is the one step that undo
    // can take back.
    view.setPlainText("ab");
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(1);
    view.setTextCursor(cursor);

    const Ref<Font> font = Font::systemFontOfSize(21);
    insertAttributedStringToText(
        AttributedString::create("XY", Dictionary::create({{FontAttributeName, Value(font)}})), &view);
    EXPECT_EQ(view.toPlainText(), "aXYb");
    const Ref<AttributedString> text = attributedStringFromTextDocument(*view.document());
    // Index 1 is the X, the first inserted character. Its font must be the 21-point one it came
    // with, not that of the text around it.
    const Ref<Font> inserted = text->attributeAtIndex(FontAttributeName, 1).as<Font>();
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->pointSize(), 21);
    // The insertion began at 1 and added two characters, so the cursor ends behind them at 3.
    EXPECT_EQ(view.textCursor().position(), 3);
    view.undo();
    EXPECT_EQ(view.toPlainText(), "ab");
}
