// The background-colour palette: its grids, applying colours to the front document, the last
// colour, the read-outs and the target-scope picture.
#include "palette_support.h"

#include "palettes/BackgroundColorPalette.h"
#include "toolbox_widgets/ColorWell.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ziv {
namespace {

using test::FakeLibraries;
using test::FakePaletteDocument;
using test::TemporaryDefaults;

class BackgroundPalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour has to be in the library before setCustomColors() is called below, which
        // fills the custom grid from it.
        libraries.colors->addObject(Color::colorWithCalibratedRed(1, 1, 0.8, 1));
        palette = BackgroundColorPalette::sharedInstance();
        palette->setCustomColors();
        palette->show();
    }
    // The palette is a shared instance that outlives the fixture, so it is closed while the
    // document and the libraries of this test still exist.
    void TearDown() override { palette->close(); }
    Value documentBackground()
    {
        return document.fixture.document->attributeForKey(QStringLiteral("document.background_color"));
    }
    void clickWeb(int index)
    {
        // Cells are 12 by 9 points in rows of six, and the click goes near the middle of one.
        // Index 30 is column 0, row 5, which gives the point (6, 49).
        QTest::mouseClick(palette->webColorsView(), Qt::LeftButton, {}, QPoint((index % 6) * 12 + 6, (index / 6) * 9 + 4));
    }

    TemporaryDefaults defaults;
    FakeLibraries libraries;
    FakePaletteDocument document;
    BackgroundColorPalette* palette = nullptr;
};

TEST_F(BackgroundPalette, TheGridsShowTheUserColoursAndTheFirst192WebColours)
{
    EXPECT_EQ(palette->customColorsView()->colorList()->count(), 1);
    EXPECT_EQ(palette->customColorsView()->size(), QSize(24, 288));
    // The list holds all 216 colours in 36 rows of six, but a height of 288 has room for 32 rows
    // of 9 points, which is 192 cells.
    EXPECT_EQ(palette->webColorsView()->colorList()->count(), 216);
    EXPECT_EQ(palette->webColorsView()->size(), QSize(72, 288));
    // Row 33 of the table is past the grid: a click below it finds no cell.
    QTest::mouseClick(palette->webColorsView(), Qt::LeftButton, {}, QPoint(6, 287));
    // The click at y 287 falls in zero-based row 31, the last one shown, so it picks the colour at
    // index 186.
    EXPECT_EQ(colorComponentBytes(documentBackground().as<Color>()), (std::array<int, 4> {0x99, 0x99, 0x00, 0xFF}))
        << "row 32 holds 999900";
}

TEST_F(BackgroundPalette, AClickAppliesTheColourAndRemembersItAsTheLastOne)
{
    clickWeb(30); // FFFFFF
    EXPECT_EQ(colorComponentBytes(documentBackground().as<Color>()), (std::array<int, 4> {255, 255, 255, 255}));
    EXPECT_EQ(palette->lastColorValuesText()->text(), QStringLiteral("FFFFFF,FF"));
    // Hovering over cell 0 changes the read-out under the pointer and leaves the document and the
    // last colour as they were.
    QTest::mouseMove(palette->webColorsView(), QPoint(6, 4));
    EXPECT_EQ(palette->colorValuesText()->text(), QStringLiteral("RGB,A: 000000,FF"));

    // The transparent colour, then no colour: the last colour becomes nil, its button keeps the
    // previous swatch, and pressing it removes the background.
    palette->transparentColorButton()->click();
    EXPECT_EQ(colorComponentBytes(documentBackground().as<Color>()), (std::array<int, 4> {0, 0, 0, 0}));
    EXPECT_EQ(palette->lastColorValuesText()->text(), QStringLiteral("000000,00"));
    clickWeb(0);
    palette->noColorButton()->click();
    EXPECT_TRUE(documentBackground().isNil());
    EXPECT_FALSE(palette->lastSelectedColor());
    // This is the same text that opaque black gives, so the read-out cannot tell the two apart;
    // the null from lastSelectedColor() does.
    EXPECT_EQ(palette->lastColorValuesText()->text(), QStringLiteral("000000,FF"));
    // Sets a real background again, so that the nil at the end must come from the steps that
    // follow.
    clickWeb(0);
    EXPECT_FALSE(documentBackground().isNil());
    palette->setNoColor();
    palette->lastColorButton()->click();
    EXPECT_TRUE(documentBackground().isNil());
}

TEST_F(BackgroundPalette, ALockedOrMissingDocumentTakesNothingNotEvenTheLastColour)
{
    clickWeb(30);
    document.locked = true;
    // Cell 0 is black. If the lock were ignored, both the document and the last colour would
    // change from white to black.
    clickWeb(0);
    EXPECT_EQ(colorComponentBytes(documentBackground().as<Color>()), (std::array<int, 4> {255, 255, 255, 255}));
    EXPECT_EQ(palette->lastColorValuesText()->text(), QStringLiteral("FFFFFF,FF"));
    document.locked = false;
    {
        // The document closes: the palette has no one to colour.
        OpenDocuments::sharedDocuments().removeDocument(&document);
        clickWeb(0);
        EXPECT_EQ(palette->lastColorValuesText()->text(), QStringLiteral("FFFFFF,FF"));
        // The well is checked after resetPanel(), which sets its enabled state by whether there is
        // a document to colour.
        palette->resetPanel();
        EXPECT_FALSE(palette->colorWell()->isEnabled());
        OpenDocuments::sharedDocuments().addDocument(&document);
    }
    palette->resetPanel();
    EXPECT_TRUE(palette->colorWell()->isEnabled());
}

TEST_F(BackgroundPalette, TheWellAppliesItsColourAndTheControllerCanActivateIt)
{
    // The component 0.4 becomes 0.4 * 255 = 102, which is the 0x66 expected below.
    palette->colorWell()->takeColor(Color::colorWithCalibratedRed(0, 0.4, 0, 1));
    EXPECT_EQ(colorComponentBytes(documentBackground().as<Color>()), (std::array<int, 4> {0, 0x66, 0, 0xFF}));
    palette->activateColorWellForBackgroundColor();
    EXPECT_TRUE(palette->colorWell()->isActive());
    palette->resetPanel();
    EXPECT_FALSE(palette->colorWell()->isActive());
}

TEST_F(BackgroundPalette, TheScopePictureFollowsTheModifierKeysWhileShown)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* image;
    };
    // Alt and Shift count only when pressed alone. Together they fall back to the item itself, as
    // Control does.
    const Case cases[] = {{Qt::AltModifier, "target_box_family"}, {Qt::ShiftModifier, "target_box_descendants"},
        {Qt::NoModifier, "target_box_self"}, {Qt::AltModifier | Qt::ShiftModifier, "target_box_self"},
        {Qt::ControlModifier, "target_box_self"}};
    for (const Case& c : cases) {
        palette->flagsChangedWithModifiers(c.modifiers);
        EXPECT_EQ(palette->targetImage()->property("imageName").toString(), QString::fromLatin1(c.image));
    }
    palette->close();
    EXPECT_FALSE(defaults.defaults.boolForKey(IsBGColorsPanelShownKey));
    // The last case left the picture at self, and Alt would turn it into the family picture if the
    // hidden palette still reacted.
    palette->flagsChangedWithModifiers(Qt::AltModifier);
    EXPECT_EQ(palette->targetImage()->property("imageName").toString(), QStringLiteral("target_box_self"))
        << "hidden, it does not follow";
}

} // namespace
} // namespace ziv
