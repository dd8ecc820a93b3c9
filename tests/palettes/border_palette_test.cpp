// The border palette between its configurator and the front document: what it loads, what it
// applies, and what it leaves alone.
#include "palette_support.h"

#include "palettes/BorderConfiguratorView.h"
#include "palettes/BorderPalette.h"
#include "stylesheet/StyleSheetManager.h"
#include "toolbox/NotificationBus.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ziv {
namespace {

using test::FakeLibraries;
using test::FakePaletteDocument;
using test::TemporaryDefaults;

// Joins the shared palette to a fake document. Edits made through view travel by way of the
// configurator and the palette into the document's own style rules, where ownBorder() reads them
// back.
class BorderPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        palette = BorderPalette::sharedInstance();
        palette->show();
        view = palette->configurator().selectorView();
    }
    void TearDown() override
    {
        // The palette is shared between tests, so its visibility would otherwise carry over.
        palette->close();
    }
    // Returns the border value from the field's own rule, or null when the field has no such rule.
    // A null result therefore means that no edit has reached the field.
    Ref<Dictionary> ownBorder(const char* name)
    {
        const Ref<Dictionary> rule = document->fixture.ownRule(name, FieldText, QStringLiteral("border"));
        return rule ? rule->dictionaryForKey(QStringLiteral("value")) : nullptr;
    }
    // Asks the palette to refresh as the application would, by notification. The default nil
    // object stands for having no front document.
    void update(const Value& object = Value())
    {
        postNotificationNameOnMainThread(ZiVValidatePanelUpdateNotification, object);
    }

    TemporaryDefaults defaults;
    FakeLibraries libraries;
    // Held by pointer so that a test can destroy the document partway through and then announce
    // that it is gone.
    std::unique_ptr<FakePaletteDocument> document = std::make_unique<FakePaletteDocument>();
    BorderPalette* palette = nullptr;
    BorderConfiguratorView* view = nullptr;
};

TEST_F(BorderPaletteTest, EditsReachTheSelectedFieldsAndRemovingTheLastLineRemovesAllBorders)
{
    document->fixture.select({"p"}, FieldText);
    update(document->notificationObject());
    EXPECT_EQ(palette->windowTitle(), QStringLiteral("Border (Notes)"));
    view->mouseDown(QPointF(view->width() / 2.0, 1), Qt::NoModifier); // top
    view->selectLineStyle(3);
    Ref<Dictionary> border = ownBorder("p");
    ASSERT_TRUE(border);
    // The third line style is 2.0 thick, which gives the attribute change below a known value to
    // replace.
    EXPECT_EQ(border->dictionaryForKey(QStringLiteral("top"))->doubleForKey(QStringLiteral("thickness")), 2.0);

    // One attribute with no edge picked: the fields' own borders change, under one undo name.
    view->mouseDown(QPointF(view->width() / 2.0, view->height() * 0.3), Qt::NoModifier); // the gap
    palette->changeAttribute(QStringLiteral("thickness"), Value(5.0));
    EXPECT_EQ(ownBorder("p")->dictionaryForKey(QStringLiteral("top"))->doubleForKey(QStringLiteral("thickness")), 5.0);

    // The configurator's dictionary empties: every border of the selection goes.
    view->setBorderDictionary(nullptr);
    // The dictionary was set directly on the view, so the test makes the target's call itself. An
    // empty dictionary has to be read as "remove every border", not as "nothing to apply".
    palette->changeBoxStyle(palette->configurator());
    // Either the field's border rule went or what is left of it draws no line.
    const Ref<Dictionary> removed = ownBorder("p");
    EXPECT_FALSE(removed && compiledBoxStyle(removed));
}

TEST_F(BorderPaletteTest, ALockedDocumentTakesNeitherWholeStylesNorAttributes)
{
    document->fixture.select({"p"}, FieldText);
    document->locked = true;
    // Tries both routes into the document: a picked edge with a line style, which sends a whole
    // box, and then a single attribute. The field had no border to begin with, so any rule found
    // afterwards would come from one of them.
    view->mouseDown(QPointF(view->width() / 2.0, 1), Qt::NoModifier);
    view->selectLineStyle(1);
    palette->changeAttribute(QStringLiteral("thickness"), Value(5.0));
    EXPECT_FALSE(ownBorder("p"));
}

TEST_F(BorderPaletteTest, WithoutADocumentThePaletteShowsBorderAloneAndAnEmptyEditor)
{
    // The document must be gone before the update is posted, so that the palette finds none when
    // it refreshes.
    document.reset();
    update();
    EXPECT_EQ(palette->windowTitle(), QStringLiteral("Border"));
    EXPECT_FALSE(palette->configurator().borderDictionary());
    EXPECT_FALSE(palette->validateChangePartialBorderStyle());
    EXPECT_FALSE(palette->validateRemoveBordersFromSelectedFields());
    // Edits go nowhere, and nothing breaks.
    view->mouseDown(QPointF(view->width() / 2.0, 1), Qt::NoModifier);
    view->selectLineStyle(1);
    palette->changeAttribute(QStringLiteral("thickness"), Value(5.0));
}

TEST_F(BorderPaletteTest, AnUpdateWhileHiddenLeavesTheEditorAlone)
{
    document->fixture.select({"p"}, FieldText);
    view->mouseDown(QPointF(view->width() / 2.0, 1), Qt::NoModifier);
    view->selectLineStyle(2);
    // The editor must hold something first, or the last check could not tell a kept dictionary
    // from one that was never there.
    ASSERT_TRUE(palette->configurator().borderDictionary());
    // Closing also records the panel as not shown in the defaults.
    palette->close();
    EXPECT_FALSE(defaults.defaults.boolForKey(IsBoxPanelShownKey));
    document.reset();
    // The same update empties the editor of a visible palette, as the test above shows; here only
    // the hidden state makes the difference.
    update();
    EXPECT_TRUE(palette->configurator().borderDictionary()) << "not refreshed while hidden";
}

} // namespace
} // namespace ziv
