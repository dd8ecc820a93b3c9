// The text-style panel: attributes shown on the sample and changed through its controls.
#include "editor_test_support.h"

#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "stylesheet_editors/QUR_fontConfiguratorView.h"
#include "toolbox/Colors.h"
#include "toolbox/TextAttributes.h"
#include "toolbox_widgets/ColorWell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace ziv;

namespace {

// Builds a new panel for each test on top of the private user defaults and records what its action
// sends, so a test can check both the attributes and how often they were sent.
class FontConfigurator : public ziv::test::EditorTest {
protected:
    void SetUp() override
    {
        // The base comes first because it installs the private defaults, where the panel keeps its
        // sample text.
        EditorTest::SetUp();
        view = std::make_unique<QUR_fontConfiguratorView>();
        view->setupPanel();
        view->setTarget(this);
        view->setAction([this](const Ref<Dictionary>& attributes) { told.push_back(attributes); });
    }
    void TearDown() override
    {
        // The panel is destroyed before the base takes the defaults away. Left to the fixture's
        // destructor, it would outlive that step.
        view.reset();
        EditorTest::TearDown();
    }
    // Gives a font of the wanted size and a blue foreground. The bold face depends on the fonts
    // installed, so tests compare the switch with the font's own isBold() instead of expecting
    // true.
    Ref<Dictionary> attributesWith(double size, bool bold)
    {
        // A family with a bold face; the desktop's font may have none.
        Ref<Font> font = Font::fontWithName(QStringLiteral("DejaVu Sans"), size);
        if (!font)
            font = Font::systemFontOfSize(size);
        if (bold)
            font = FontManager::sharedFontManager().convertFontToHaveTrait(font, BoldFontMask);
        return Dictionary::create({{FontAttributeName, Value(font)},
            {ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(0, 0, 1, 1))}});
    }
    QStringList tableRows() const
    {
        QStringList rows;
        for (int row = 0; row < view->attributesTable()->rowCount(); ++row)
            rows << view->attributesTable()->item(row, 0)->text();
        return rows;
    }

    std::unique_ptr<QUR_fontConfiguratorView> view;
    // The dictionaries sent by the action, oldest first; back() is the latest change.
    std::vector<Ref<Dictionary>> told;
};

} // namespace

TEST_F(FontConfigurator, AttributesShowInTheControlsAndTheTableButNotTheDescriptor)
{
    // The added font descriptor gets no row in the table, but textAttributes() must still hand it
    // back.
    view->setTextAttributes(textAttributesIncludingTypography(attributesWith(17, false)));
    EXPECT_EQ(view->sizeBox()->currentText(), QStringLiteral("17"));
    EXPECT_FALSE(view->boldSwitch()->isChecked());
    EXPECT_DOUBLE_EQ(view->foregroundWell()->color()->blueComponent(), 1.0);
    EXPECT_EQ(tableRows(), (QStringList {QStringLiteral("Foreground Color"), QStringLiteral("Font")}));
    const Ref<Dictionary> value = view->textAttributes();
    EXPECT_TRUE(value->containsKey(FontDescriptorDictionaryAttributeName));
    EXPECT_DOUBLE_EQ(value->objectForKey(FontAttributeName).as<Font>()->pointSize(), 17.0);
}

TEST_F(FontConfigurator, ADictionaryWithoutAFontTurnsTheTraitsOffAndKeepsMenuAndSize)
{
    const Ref<Dictionary> bold = attributesWith(20, true);
    view->setTextAttributes(bold);
    EXPECT_EQ(view->boldSwitch()->isChecked(), bold->objectForKey(FontAttributeName).as<Font>()->isBold());
    // The index is kept for comparison, since the next dictionary names no font and the menu has
    // to stay where it was.
    const int family = view->fontMenu()->currentIndex();
    view->setTextAttributes(Dictionary::create({{ForegroundColorAttributeName, Value(Color::blackColor())}}));
    EXPECT_FALSE(view->boldSwitch()->isChecked());
    EXPECT_FALSE(view->italicSwitch()->isChecked());
    EXPECT_EQ(view->sizeBox()->currentText(), QStringLiteral("20"));
    EXPECT_EQ(view->fontMenu()->currentIndex(), family);
    // The switches do nothing without a font.
    view->boldSwitch()->click();
    EXPECT_FALSE(view->boldSwitch()->isChecked());
    // The click must not bring in a font that the dictionary did not have.
    EXPECT_FALSE(view->textAttributes()->containsKey(FontAttributeName));
}

TEST_F(FontConfigurator, ASizeOfZeroBecomesTwelve)
{
    view->setTextAttributes(attributesWith(15, false));
    view->sizeBox()->setEditText(QStringLiteral("0"));
    // Setting the edit text alone does not apply it; changeAttribute is called with the box as the
    // control that changed. The unusable 0 then becomes 12 in the box, in the sample and in the
    // dictionary sent.
    view->changeAttribute(view->sizeBox());
    EXPECT_EQ(view->sizeBox()->currentText(), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(view->textAttributes()->objectForKey(FontAttributeName).as<Font>()->pointSize(), 12.0);
    ASSERT_FALSE(told.empty());
    EXPECT_DOUBLE_EQ(told.back()->objectForKey(FontAttributeName).as<Font>()->pointSize(), 12.0);
}

TEST_F(FontConfigurator, BoldAppliesToTheWholeSample)
{
    view->setTextAttributes(attributesWith(14, false));
    view->boldSwitch()->click();
    const Ref<AttributedString> sample = view->sample();
    ASSERT_GT(sample->length(), 2);
    // The last character is read, so a bold face given to just the start of the sample would fail.
    const Ref<Font> last = sample->attributeAtIndex(FontAttributeName, sample->length() - 1).as<Font>();
    ASSERT_TRUE(last);
    EXPECT_EQ(view->boldSwitch()->isChecked(), last->isBold());
    // One click sends one dictionary. Loading attributes sends none, or the count would be 2 here.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(FontConfigurator, RemovingTheColoursShowsBlackAndWhiteWells)
{
    Ref<Dictionary> attributes = attributesWith(12, false);
    // Yellow has no blue, which tells it apart from the white that the well must show after the
    // removal.
    attributes->setObject(Value(Color::colorWithCalibratedRed(1, 1, 0, 1)), BackgroundColorAttributeName);
    view->setTextAttributes(attributes);
    EXPECT_DOUBLE_EQ(view->backgroundWell()->color()->blueComponent(), 0.0);
    // Rows are sorted: Background, Foreground, Font.
    for (int row : {1, 0}) {
        // Row 1 goes first so that the background stays at row 0. In the other order the
        // foreground would move up to row 0 and the second pass would hit the font.
        view->attributesTable()->selectRow(row);
        ASSERT_TRUE(view->removeButton()->isEnabled());
        view->removeButton()->click();
    }
    EXPECT_TRUE(isSameColor(view->foregroundWell()->color(), Color::blackColor()));
    EXPECT_TRUE(isSameColor(view->backgroundWell()->color(), Color::whiteColor()));
    EXPECT_EQ(tableRows(), QStringList {QStringLiteral("Font")});
    EXPECT_FALSE(view->removeButton()->isEnabled());
}

TEST_F(FontConfigurator, TypedSampleTextIsKeptButAnEmptySampleIsNot)
{
    view->setTextAttributes(attributesWith(13, false));
    // With everything selected, the typed word replaces the old sample instead of being added to
    // it.
    view->sampleView()->selectAll();
    QTest::keyClicks(view->sampleView(), QStringLiteral("Hello"));
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("global.sample_text")), QStringLiteral("Hello"));
    // Typed text takes the sample's attributes.
    EXPECT_DOUBLE_EQ(view->sample()->attributeAtIndex(FontAttributeName, 4).as<Font>()->pointSize(), 13.0);

    // Clearing the sample must not overwrite the stored text, and setting up the panel again below
    // brings "Hello" back from the defaults.
    view->sampleView()->clear();
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("global.sample_text")), QStringLiteral("Hello"));
    // The empty sample answers its typing attributes.
    EXPECT_DOUBLE_EQ(view->textAttributes()->objectForKey(FontAttributeName).as<Font>()->pointSize(), 13.0);
    view->setupPanel();
    EXPECT_EQ(view->sample()->string(), QStringLiteral("Hello"));
}
