// The border editor: picking edges by their hit zones, editing the picked edges' line style, and
// changing the selected fields' borders when no edge is picked.
#include "palette_support.h"

#include "palettes/BorderConfigurator.h"
#include "palettes/BorderConfiguratorView.h"
#include "toolbox_widgets/ColorWell.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace ziv {
namespace {

using test::FakeLibraries;
using test::TemporaryDefaults;

// Records what the editor asks of its target. Changes to picked edges arrive as box style changes
// and are counted; changes meant for the selected fields arrive as key and value pairs, kept in
// order.
struct Host : BorderConfiguratorTarget {
    int boxChanges = 0;
    std::vector<std::pair<QString, Value>> attributes;
    void changeBoxStyle(BorderConfigurator&) override { ++boxChanges; }
    void changeAttribute(const QString& key, const Value& value) override { attributes.emplace_back(key, value); }
};

class BorderEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        configurator = std::make_unique<BorderConfigurator>();
        configurator->setTarget(&host);
        view = configurator->selectorView();
        // The click points in these tests are written for this size and would fall into other
        // zones if it changed.
        view->setFixedSize(80, 80); // u = v = 10
    }
    // A click at the point, with Shift when asked.
    void click(int x, int y, bool shift = false)
    {
        view->mouseDown(QPointF(x, y), shift ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QStringList selected() const { return view->selectedBorders(); }
    void chooseTag(QComboBox* popUp, int tag)
    {
        // Setting the index from code does not emit activated(), which Qt keeps for choices made
        // by the user, so the signal is sent by hand.
        popUp->setCurrentIndex(popUp->findData(tag));
        emit popUp->activated(popUp->currentIndex());
    }
    Ref<Dictionary> edge(const QString& name) const
    {
        // Null means that the edge has no entry at all. A removed edge is different: it has an
        // entry, which is an empty dictionary.
        return view->borderDictionary() ? view->borderDictionary()->dictionaryForKey(name) : nullptr;
    }

    TemporaryDefaults defaults;
    FakeLibraries libraries;
    Host host;
    // Declared after the host it points to, so it is destroyed first and its target is still alive
    // at that time.
    std::unique_ptr<BorderConfigurator> configurator;
    BorderConfiguratorView* view = nullptr;
};

TEST_F(BorderEditor, HitZonesPickEdges)
{
    struct Case {
        QPoint point;
        QStringList edges;
    };
    // The expected names follow the fixed order of the editor and not the order of clicks. The
    // centre stands for all six edges, and a corner for the four sides without the diagonals.
    const Case cases[] = {
        {{40, 5}, {"top"}},
        {{40, 75}, {"bottom"}},
        {{5, 40}, {"left"}},
        {{75, 40}, {"right"}},
        {{60, 20}, {"left diagonal"}},
        {{20, 60}, {"left diagonal"}},
        {{20, 20}, {"right diagonal"}},
        {{60, 60}, {"right diagonal"}},
        {{40, 40}, {"bottom", "right", "top", "left", "left diagonal", "right diagonal"}},
        {{5, 5}, {"bottom", "right", "top", "left"}},
        {{75, 75}, {"bottom", "right", "top", "left"}},
        {{40, 20}, {}}, // the gap between the upper blocks
    };
    for (const Case& c : cases) {
        click(0, 40 + 0); // reset: a click on the left band then the gap
        // A plain click in the gap clears the selection. Each case needs this, because the centre
        // toggles its group and would switch it off if all six edges were still picked.
        click(40, 20);
        click(c.point.x(), c.point.y());
        EXPECT_EQ(selected(), c.edges) << c.point.x() << "," << c.point.y();
    }
}

TEST_F(BorderEditor, ShiftAddsEdgesTheCentreAndCornersToggleTheirGroups)
{
    click(40, 5);
    click(40, 75, true);
    // Top was clicked first and is still listed second, since the list has its own order.
    EXPECT_EQ(selected(), (QStringList {"bottom", "top"}));
    click(40, 5, true); // toggles top off
    EXPECT_EQ(selected(), QStringList {"bottom"});
    click(40, 20, true); // the gap with Shift changes nothing
    EXPECT_EQ(selected(), QStringList {"bottom"});
    click(40, 40);
    EXPECT_EQ(view->numberOfSelectedBorders(), 6);
    // The whole group is already picked, so a second click on the centre clears it instead of
    // picking it again.
    click(40, 40);
    EXPECT_EQ(view->numberOfSelectedBorders(), 0);
    click(20, 20);
    click(5, 5, true); // a corner with Shift keeps the diagonal
    EXPECT_EQ(selected(), (QStringList {"bottom", "right", "top", "left", "right diagonal"}));
    click(5, 5, true); // and takes the four sides off again
    EXPECT_EQ(selected(), QStringList {"right diagonal"});
}

TEST_F(BorderEditor, DefaultLineStylesAreTheTwelvePresets)
{
    const Ref<Array> presets = defaultLineStyles();
    ASSERT_EQ(presets->count(), 12);
    struct Case {
        const char* style;
        double thickness;
        std::vector<double> pattern;
    };
    // An empty pattern here stands for a line without a dash pattern entry, as solid and double
    // lines have; the loop below leaves the vector empty for them.
    const Case cases[] = {{"solid", 1, {}}, {"double", 1, {}}, {"solid", 2, {}}, {"dotted", 1, {1}},
        {"dashed", 1, {3}}, {"dashed", 1, {2}}, {"dashed", 1, {2, 2, 6, 2}}, {"dashed", 1, {2, 2, 2, 2, 6, 2}},
        {"dashed", 2, {5, 3, 6, 2}}, {"dashed", 2, {2, 2, 6, 2}}, {"dashed", 2, {2, 2, 2, 2, 6, 2}}, {"solid", 3, {}}};
    for (int i = 0; i < 12; ++i) {
        const Ref<Dictionary> line = presets->objectAtIndex(i).toDictionary();
        EXPECT_EQ(line->stringForKey(QStringLiteral("style")), QString::fromLatin1(cases[i].style)) << i;
        EXPECT_EQ(line->doubleForKey(QStringLiteral("thickness")), cases[i].thickness) << i;
        std::vector<double> pattern;
        if (Ref<Array> dashes = line->arrayForKey(QStringLiteral("dash pattern")))
            for (const Value& dash : *dashes)
                pattern.push_back(dash.toDouble());
        EXPECT_EQ(pattern, cases[i].pattern) << i;
    }
    // New dictionaries on every call.
    EXPECT_NE(defaultLineStyles()->objectAtIndex(0).toDictionary().get(), presets->objectAtIndex(0).toDictionary().get());
}

TEST_F(BorderEditor, EditingPickedEdgesChangesTheDictionaryAndTellsTheHost)
{
    view->setBorderDictionary(Dictionary::create());
    // An empty dictionary counts as no borders, so the view reports null and the library button
    // has nothing to work on.
    EXPECT_FALSE(view->borderDictionary());
    EXPECT_FALSE(view->BTN_library->isEnabled());

    click(40, 5);
    click(40, 75, true);
    // Tags count from 1 while the presets count from 0, so tag 2 is the preset at index 1. Index 0
    // of the pull-down is its title.
    chooseTag(view->PUB_style, 2); // double, 1 point
    EXPECT_EQ(edge("top")->stringForKey(QStringLiteral("style")), QStringLiteral("double"));
    EXPECT_EQ(edge("top").get(), edge("bottom").get()) << "one copy shared by the picked edges";
    // Two edges changed, yet the host is told once for the whole edit.
    EXPECT_EQ(host.boxChanges, 1);
    EXPECT_TRUE(view->BTN_library->isEnabled());
    EXPECT_EQ(view->PUB_style->currentIndex(), 0) << "the pull-down goes back to its title";

    // The controls show what the picked edges share.
    view->updatePanel();
    EXPECT_EQ(view->PUB_mode->currentData().toInt(), 1);
    // The line mode follows the style of the edges: index 1 is double here, and the steps below
    // use 2 for dotted and 3 for dashed.
    EXPECT_EQ(view->PUB_line_mode->currentIndex(), 1);
    EXPECT_EQ(view->CMBB_line_thickness->currentText(), QStringLiteral("1"));

    // Dotted sets the pattern 1 in its disabled first cell.
    view->PUB_line_mode->setCurrentIndex(2);
    emit view->PUB_line_mode->activated(2);
    EXPECT_EQ(view->MTRX_dash_pattern[0]->text(), QStringLiteral("1"));
    EXPECT_FALSE(view->MTRX_dash_pattern[0]->isEnabled());
    EXPECT_EQ(edge("top")->stringForKey(QStringLiteral("style")), QStringLiteral("dotted"));
    EXPECT_EQ(edge("top")->arrayForKey(QStringLiteral("dash pattern"))->objectAtIndex(0).toDouble(), 1.0);

    // A dashed pattern starting with 0 becomes 3.
    view->PUB_line_mode->setCurrentIndex(3);
    emit view->PUB_line_mode->activated(3);
    view->MTRX_dash_pattern[0]->setText(QStringLiteral("0"));
    view->MTRX_dash_pattern[1]->setText(QStringLiteral("4"));
    view->setDashPattern();
    EXPECT_EQ(view->MTRX_dash_pattern[0]->text(), QStringLiteral("3"));
    // A zero ends the pattern. The leading 0 is replaced by 3, but the 4 after it is dropped and
    // its cell emptied, so the edge gets the single value 3.
    EXPECT_EQ(view->MTRX_dash_pattern[1]->text(), QString());
    const Ref<Array> pattern = edge("bottom")->arrayForKey(QStringLiteral("dash pattern"));
    ASSERT_EQ(pattern->count(), 1);
    EXPECT_EQ(pattern->objectAtIndex(0).toDouble(), 3.0);

    // Thickness through the stepper reaches the combo box and the edges.
    view->STPR_line_thickness->setValue(4.0);
    EXPECT_EQ(view->CMBB_line_thickness->currentText(), QStringLiteral("4"));
    EXPECT_EQ(edge("top")->doubleForKey(QStringLiteral("thickness")), 4.0);

    // Hide, then remove: removed edges are empty dictionaries, so they can still be removed.
    chooseTag(view->PUB_mode, -1);
    // A hidden edge keeps an entry with the style none, which sets it apart from the empty entry
    // left by removing it.
    EXPECT_EQ(edge("top")->stringForKey(QStringLiteral("style")), QStringLiteral("none"));
    view->BTN_remove->click();
    ASSERT_TRUE(edge("top"));
    EXPECT_TRUE(edge("top")->isEmpty());
    EXPECT_TRUE(view->canRemoveBorder());
    // An attribute change leaves removed edges alone.
    EXPECT_FALSE(view->setLineAttribute(Value(2.0), QStringLiteral("thickness")));
    EXPECT_TRUE(edge("top")->isEmpty());
}

TEST_F(BorderEditor, WithNoEdgePickedTheControlsChangeTheSelectedFieldsThroughTheHost)
{
    // These callbacks decide what is possible when no edge is picked. The first governs the mode
    // and style controls, the second the remove button, and updatePanel() has to run before a new
    // answer shows.
    configurator->setValidationActionForSelectedFields([] { return true; });
    configurator->setValidationActionForRemovingSelectedFields([] { return false; });
    view->updatePanel();
    EXPECT_TRUE(view->PUB_mode->isEnabled());
    EXPECT_TRUE(view->PUB_style->isEnabled());
    EXPECT_FALSE(view->BTN_remove->isEnabled());

    chooseTag(view->PUB_style, 3); // solid, 2 points, as one whole style
    ASSERT_EQ(host.attributes.size(), 1u);
    // A null key means that the value is a complete line style, where a named key such as color
    // changes that one attribute.
    EXPECT_TRUE(host.attributes[0].first.isNull());
    EXPECT_EQ(host.attributes[0].second.toDictionary()->doubleForKey(QStringLiteral("thickness")), 2.0);
    view->CW_line_color->takeColor(Color::whiteColor());
    ASSERT_EQ(host.attributes.size(), 2u);
    EXPECT_EQ(host.attributes[1].first, QStringLiteral("color"));
    // Without a picked edge the editor leaves its own dictionary alone, so there is no box change
    // to report.
    EXPECT_EQ(host.boxChanges, 0);
    EXPECT_FALSE(view->borderDictionary());

    configurator->setValidationActionForSelectedFields([] { return false; });
    view->updatePanel();
    EXPECT_FALSE(view->PUB_mode->isEnabled());
    EXPECT_FALSE(view->PUB_style->isEnabled());
}

TEST_F(BorderEditor, AThicknessTypedOrSteppedIsAppliedOnceAndTheStepperKeepsItsRange)
{
    configurator->setValidationActionForSelectedFields([] { return true; });
    view->updatePanel();
    QWidget* panel = view->CMBB_line_thickness->window();
    panel->show();
    // Focus and key events need a window that is really on the screen, so the test stops here if
    // the panel does not appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // Returns the thicknesses sent to the host since the last call and empties the record. Each
    // check therefore sees its own step, and a value applied twice shows up as two entries.
    auto applied = [this] {
        std::vector<double> values;
        for (const auto& [key, value] : host.attributes)
            if (key == QLatin1String("thickness"))
                values.push_back(value.toDouble());
        host.attributes.clear();
        return values;
    };
    auto typeInto = [](QWidget* field, const QString& text) {
        field->setFocus();
        // Selects the old text so that the typed number replaces it; Return then confirms the
        // entry.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };

    // Typed into the combo box and confirmed: a listed value and any other, each once.
    const struct {
        const char* typed;
        double thickness;
    } typed[] = {{"7", 7.0}, {"2", 2.0}, {"0.75", 0.75}};
    for (const auto& c : typed) {
        typeInto(view->CMBB_line_thickness->lineEdit(), QString::fromLatin1(c.typed));
        EXPECT_EQ(applied(), std::vector<double> {c.thickness}) << c.typed;
        // The stepper takes over the typed value, and the single entry checked above shows that
        // this does not apply it a second time.
        EXPECT_EQ(view->STPR_line_thickness->value(), c.thickness) << c.typed;
    }

    // The stepper's arrows step by one and stop at its ends; each step is applied once.
    QDoubleSpinBox* stepper = view->STPR_line_thickness;
    // Asks the current style where it draws the arrow and clicks the middle of it, so the test
    // does not depend on a fixed button position.
    auto clickArrow = [stepper](QStyle::SubControl arrow) {
        QStyleOptionSpinBox option;
        option.initFrom(stepper);
        option.subControls = arrow;
        option.frame = stepper->hasFrame();
        option.buttonSymbols = stepper->buttonSymbols();
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        const QRect rect = stepper->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, stepper);
        QTest::mouseClick(stepper, Qt::LeftButton, {}, rect.center());
    };
    // Starts from 0.75, the last value typed above, and one step up makes it 1.75.
    clickArrow(QStyle::SC_SpinBoxUp);
    EXPECT_EQ(applied(), std::vector<double> {1.75});
    EXPECT_EQ(view->CMBB_line_thickness->currentText(), QStringLiteral("1.75"));
    stepper->setValue(0.25);
    // Setting the value from code is applied as well, so that entry is thrown away before the
    // arrow is tested at the end of the range.
    applied();
    clickArrow(QStyle::SC_SpinBoxDown);
    EXPECT_EQ(stepper->value(), 0.25);
    // At the lower end, 0.25, a step down changes nothing, and the host must not hear of it. The
    // same holds at the upper end, 99.
    EXPECT_TRUE(applied().empty());
    stepper->setValue(99.0);
    applied();
    clickArrow(QStyle::SC_SpinBoxUp);
    EXPECT_EQ(stepper->value(), 99.0);
    EXPECT_TRUE(applied().empty());

    // A number typed into the stepper counts once, when confirmed, not at each digit.
    typeInto(stepper, QStringLiteral("12"));
    // If every digit counted, typing 12 would send 1 first and then 12.
    EXPECT_EQ(applied(), std::vector<double> {12.0});
    EXPECT_EQ(view->CMBB_line_thickness->currentText(), QStringLiteral("12"));
}

TEST_F(BorderEditor, TheColourMenuButtonOpensTheMenuForTheWell)
{
    click(40, 5);
    // Gives the picked edge a line, so that there is something whose colour can be changed and the
    // menu button becomes enabled.
    chooseTag(view->PUB_style, 1);
    view->updatePanel();
    ASSERT_TRUE(view->BTN_color_menu->isEnabled());
    // The slot is called directly, so the checked state that a real click would give the button is
    // set by hand. Choosing a colour has to take it off again.
    view->BTN_color_menu->setChecked(true);
    view->changeColorWithPalette();
    ColorMenuPalette* menu = ColorMenuPalette::sharedInstance();
    ASSERT_TRUE(menu->isVisible());
    menu->setColorFromColorViewMatrix(Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(edge("top")->objectForKey(QStringLiteral("color")).as<Color>()->redComponent(), 1.0);
    EXPECT_FALSE(view->BTN_color_menu->isChecked());
    // The menu may take a moment to disappear, so this polls for up to two seconds instead of
    // checking once.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 2000);
}

} // namespace
} // namespace ziv
