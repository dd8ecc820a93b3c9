/*
 * Drives the print options sheet together with a print manager and checks that the two stay in
 * step. A fixture lays a two-item outline on paper 600 points wide, fills the sheet and counts the
 * progress calls of pagination. The tests then change controls, through the sheet's change methods
 * or by simulated keys and clicks, and compare the control, the stored options and the count of
 * laid-out rows. Lengths are stored in points whatever unit is shown, and header tab stops are
 * stored against the width kept under PaperWidth. Filling the sheet again through the manager
 * carries directly written options into the controls.
 */
#include "print_test_support.h"

#include "printing/PreviewViews.h"
#include "printing/QUR_printOptionsSheet.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QApplication>

namespace ziv::test {
namespace {

using namespace print_keys;

// Extends the print fixture with a sheet attached to its manager. The base is built first, so the
// manager exists when the sheet takes its address, and its margins of 0 are already in the options
// when the controls are filled.
struct SheetFixture : PrintFixture {
    SheetFixture()
        : PrintFixture(600, 800)
        , sheet(&manager, nullptr)
    {
        view.child("root", "a");
        view.child("root", "b");
        view.show();
        manager.setSheet(&sheet);
        // The counter is hooked up before the first fill, so rows laid out during that fill count
        // too. A test must therefore take a reading and compare against it, not expect the count
        // to start at 0.
        manager.paginationProgress = [this](double) { ++rowsLaidOut; };
        manager.initPanelWithOptions(nullptr);
    }
    // Members are destroyed before the base, so the sheet dies while the manager still lives.
    // Detaching it here keeps the manager from holding a pointer to a destroyed sheet.
    ~SheetFixture() { manager.setSheet(nullptr); }
    // The cast gives null when the key's control is not a spin box, and the helpers below
    // dereference the result unchecked. Pass whole-number keys here, switches to box and lengths
    // in the margin unit to margin.
    QSpinBox* field(const QString& key) { return qobject_cast<QSpinBox*>(sheet.controlForOption(key)); }
    QCheckBox* box(const QString& key) { return qobject_cast<QCheckBox*>(sheet.controlForOption(key)); }
    QDoubleSpinBox* margin(const QString& key)
    {
        return qobject_cast<QDoubleSpinBox*>(sheet.controlForOption(key));
    }
    // The value goes into the control first, because changeOption is handed the control and not
    // the number. What ends up stored may differ from the value entered, since the sheet corrects
    // some entries.
    void enter(const QString& key, int value)
    {
        field(key)->setValue(value);
        sheet.changeOption(field(key));
    }
    void enterMargin(const QString& key, double value)
    {
        margin(key)->setValue(value);
        sheet.changeOption(margin(key));
    }
    // Flips the box instead of setting it, so the outcome depends on the state on entry.
    // setChecked does not emit clicked, which is why the sheet is told of the change explicitly.
    void toggle(const QString& key)
    {
        box(key)->setChecked(!box(key)->isChecked());
        sheet.changeOption(box(key));
    }

    QUR_printOptionsSheet sheet;
    // Raised once per progress call, whose argument is ignored. An unchanged count between two
    // readings means that no pagination reported progress in between.
    int rowsLaidOut = 0;
};

TEST(PrintOptionsSheet, LevelFieldsKeepTheirOrder)
{
    SheetFixture f;
    // The lower bound wins in both directions. With 3 as the upper level, entering 5 below it
    // lifts the upper to 5; later, with 4 below, an upper level of 2 is brought back up to 4.
    f.enter(LevelTo, 3);
    f.enter(LevelFrom, 5);
    EXPECT_EQ(f.field(LevelTo)->value(), 5);
    EXPECT_EQ(f.options()->integerForKey(LevelFrom), 5);
    EXPECT_EQ(f.options()->integerForKey(LevelTo), 5);
    f.enter(LevelFrom, 4);
    f.enter(LevelTo, 2);
    EXPECT_EQ(f.field(LevelTo)->value(), 4);
    EXPECT_EQ(f.options()->integerForKey(LevelTo), 4);
    // The comment levels alike.
    f.enter(CommentsLevelTo, 1);
    f.enter(CommentsLevelFrom, 2);
    EXPECT_EQ(f.options()->integerForKey(CommentsLevelTo), 2);
}

TEST(PrintOptionsSheet, ChangesEnableOkAndRepaginateUnlessTheSwitchSaysNot)
{
    SheetFixture f;
    EXPECT_FALSE(f.sheet.okButton()->isEnabled());
    EXPECT_FALSE(f.manager.areOptionsChanged());
    int before = f.rowsLaidOut;
    f.toggle(PrintHeaders);
    EXPECT_GT(f.rowsLaidOut, before);
    EXPECT_TRUE(f.sheet.okButton()->isEnabled());
    EXPECT_TRUE(f.manager.areOptionsChanged());

    // Filling the sheet again clears the changed state, so the second half proves afresh that a
    // change enables OK, this time while the preview is held still.
    f.manager.initPanelWithOptions(nullptr);
    EXPECT_FALSE(f.sheet.okButton()->isEnabled());
    f.sheet.dontUpdatePreviewSwitch()->setChecked(true);
    before = f.rowsLaidOut;
    f.toggle(PrintFooters);
    // The switch holds back only the pagination: the change still counts as one to confirm, so OK
    // becomes enabled.
    EXPECT_EQ(f.rowsLaidOut, before);
    EXPECT_TRUE(f.sheet.okButton()->isEnabled());
}

TEST(PrintOptionsSheet, MarginsAreEnteredInTheirUnitAndKeptOnThePaper)
{
    SheetFixture f;
    QComboBox* unit = qobject_cast<QComboBox*>(f.sheet.controlForOption(MarginUnit));
    unit->setCurrentIndex(0);
    f.sheet.changeUnitForPaperMargin();
    // Unit index 0 takes inches, so 1 is stored as 72 points. Index 1 then shows the same 72
    // points as 2.54, and index 2 shows points directly.
    f.enterMargin(TopMargin, 1);
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(TopMargin), 72.0);
    // Another unit shows the same margins and changes nothing printed.
    f.manager.setOptionsChanged(false);
    // Reading the count and clearing the changed flag just before the unit switch makes the checks
    // below speak of that switch alone.
    const int before = f.rowsLaidOut;
    unit->setCurrentIndex(1);
    f.sheet.changeUnitForPaperMargin();
    EXPECT_NEAR(f.margin(TopMargin)->value(), 2.54, 0.005);
    EXPECT_EQ(f.options()->integerForKey(MarginUnit), 1);
    // Compared exactly, while the shown value has a tolerance: changing the unit must not write
    // the rounded display back over the stored points.
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(TopMargin), 72.0);
    EXPECT_EQ(f.rowsLaidOut, before);
    EXPECT_FALSE(f.manager.areOptionsChanged());

    // A left margin past the paper's width goes back to 0; the right one stays.
    unit->setCurrentIndex(2);
    f.sheet.changeUnitForPaperMargin();
    // The right margin has to be in place first. The left margin of 550 alone would fit the
    // 600-point paper, but together they make 650; the left one then drops to 0 and is not trimmed
    // to the 500 that would fit.
    f.enterMargin(RightMargin, 100);
    f.enterMargin(LeftMargin, 550);
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(LeftMargin), 0);
    EXPECT_DOUBLE_EQ(f.margin(LeftMargin)->value(), 0);
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(RightMargin), 100);
}

TEST(PrintOptionsSheet, PrintedColumnsAlwaysKeepOne)
{
    SheetFixture f;
    f.view.columns()->addColumnWithIdentifier(QStringLiteral("_column_value"), 80, QStringLiteral("text"),
        true, true, QString(), QString(), Value(QStringLiteral("Value")));
    // The fixture turns column headers off, so they are turned on here; otherwise finding them off
    // at the end would prove nothing.
    f.options()->setObject(Value(true), ColumnHeaders);
    f.toggle(ChooseColumnsToPrint);
    QTableWidget* table = f.sheet.columnList();
    ASSERT_EQ(table->rowCount(), 2);
    // Unmark every printed column: the outline column is printed all the same.
    for (int row = 0; row < table->rowCount(); ++row)
        table->item(row, 0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(
        f.view.columns()->columnsDictionary()->dictionaryForKey(ColumnOutline)->boolForKey(ColumnPrintable));
    // Both rows were unticked, yet one column is left to print. With a single column the header
    // row is switched off and its control disabled as well.
    EXPECT_EQ(f.manager.printColumnsDictArray()->count(), 1);
    EXPECT_FALSE(f.options()->boolForKey(ColumnHeaders));
    EXPECT_FALSE(f.sheet.controlForOption(ColumnHeaders)->isEnabled());

    // A print width below the minimum is raised to it.
    int valueRow = table->item(0, 1)->text() == QStringLiteral("Value") ? 0 : 1;
    // The row is looked up by its title because the table's order is not assumed. Editing an item
    // makes the table emit its own change signal, so no changeOption call is needed; the 5 is
    // stored as 16.
    table->item(valueRow, 2)->setText(QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(f.view.columns()
                         ->columnsDictionary()
                         ->dictionaryForKey(QStringLiteral("_column_value"))
                         ->doubleForKey(ColumnPrintWidth),
        16.0);
}

TEST(PrintOptionsSheet, FillingFollowsTheDocument)
{
    SheetFixture f;
    // The document's attribute overrides the option: the mode is put to 0 beforehand, so the 2
    // found after filling comes from the fill, which also locks the control.
    f.view.document->attributes()->setObject(Value(true), QStringLiteral("document.fit_to_page_width"));
    f.options()->setObject(Value(0), PageFittingMode);
    // The dictionary passed in supplies options for this fill, and its page number of 3 reaches
    // the spin box.
    f.manager.initPanelWithOptions(Dictionary::create({{FrontPageNumber, Value(3)}}));
    EXPECT_EQ(f.options()->integerForKey(PageFittingMode), 2);
    EXPECT_FALSE(f.sheet.controlForOption(PageFittingMode)->isEnabled());
    EXPECT_EQ(f.field(FrontPageNumber)->value(), 3);
    // With one column there is no column-header row.
    EXPECT_FALSE(f.options()->boolForKey(ColumnHeaders));
}

TEST(PrintOptionsSheet, HandlesOffTakesTheirEmptyTextSwitchAlong)
{
    SheetFixture f;
    f.toggle(HideHandlesWhenTextIsEmpty);
    // Must hold before going on: toggle merely flips, so had the switch started on, it would now
    // be off and the check after turning the handles off would pass for nothing.
    ASSERT_TRUE(f.options()->boolForKey(HideHandlesWhenTextIsEmpty));
    f.toggle(Handles);
    EXPECT_FALSE(f.options()->boolForKey(Handles));
    EXPECT_FALSE(f.options()->boolForKey(HideHandlesWhenTextIsEmpty));
    EXPECT_FALSE(f.box(HideHandlesWhenTextIsEmpty)->isEnabled());
    // The count runs from the fixture's construction, so the filling and both toggles together ask
    // for one relayout of the outline.
    EXPECT_EQ(f.document.relayouts, 1);
}

TEST(PrintOptionsSheet, HeaderTextKeepsTheTemplatesLook)
{
    SheetFixture f;
    const Ref<AttributedString> before = f.options()->objectForKey(HeadersString).as<AttributedString>();
    const double widthBefore = f.options()->doubleForKey(PaperWidth);
    QTextEdit* editor = f.sheet.headerEditor();
    // With everything selected, the first key replaces the whole text, so the font and paragraph
    // style found afterwards must have survived the loss of the characters that carried them.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("?pn? / ?tpc?"));
    const Ref<AttributedString> after = f.options()->objectForKey(HeadersString).as<AttributedString>();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string(), QStringLiteral("?pn? / ?tpc?"));
    EXPECT_EQ(after->attributeAtIndex(FontAttributeName, 0), before->attributeAtIndex(FontAttributeName, 0));
    // The stops, stored against the editor's width, stand where they stood on the page.
    const auto style = [](const Ref<AttributedString>& text) {
        return text->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    };
    ASSERT_TRUE(style(before) && style(after));
    const Ref<Array> stopsBefore = style(before)->tabStops();
    const Ref<Array> stopsAfter = style(after)->tabStops();
    ASSERT_TRUE(stopsBefore && stopsAfter);
    ASSERT_EQ(stopsAfter->count(), stopsBefore->count());
    // Stops are compared as fractions of the width they are stored against, since typing may
    // change that width. A stop at 300 of 600 stands where one at 450 of 900 does.
    for (qsizetype i = 0; i < stopsBefore->count(); ++i)
        EXPECT_NEAR(stopsAfter->objectAtIndex(i).as<TextTab>()->location() / f.options()->doubleForKey(PaperWidth),
            stopsBefore->objectAtIndex(i).as<TextTab>()->location() / widthBefore, 1e-3);
    EXPECT_EQ(style(after)->alignment(), style(before)->alignment());
    EXPECT_TRUE(f.sheet.okButton()->isEnabled());
}

TEST(PrintOptionsSheet, AKeystrokeKeepsTheTemplatesRunsFontsColoursAndStops)
{
    SheetFixture f;
    QTextEdit* editor = f.sheet.headerEditor();
    // The sheet is sized and shown before the viewport is measured, because the measured width is
    // the one the stops are expected to be stored against.
    f.sheet.resize(900, 700);
    f.sheet.show();
    const double width = editor->viewport()->width();
    ASSERT_GT(width, 0);
    // A template of two runs, stored against half the editor's width.
    Ref<ParagraphStyle> paragraph = ParagraphStyle::create();
    Ref<Array> stops = Array::create();
    // Stored against half the editor's width, this stop at 100 appears at 200 once scaled to the
    // full width, which is the position expected at the end.
    stops->addObject(TextTab::create(TextTabType::Center, 100));
    paragraph->setTabStops(stops);
    Ref<AttributedString> stored = AttributedString::create(QStringLiteral("Left\tRight"));
    // Ranges are start and length over the ten characters: 0 to 3 is the first word, 4 the tab and
    // 5 to 9 the second word. The second font covers the tab too, while the colour starts after
    // it.
    stored->addAttribute(ParagraphStyleAttributeName, Value(paragraph), {0, 10});
    stored->addAttribute(FontAttributeName, Value(Font::fontWithFamilyFace(QStringLiteral("Serif"), QString(), 14)), {0, 4});
    stored->addAttribute(FontAttributeName, Value(Font::fontWithFamilyFace(QStringLiteral("Monospace"), QString(), 9)), {4, 6});
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    stored->addAttribute(ForegroundColorAttributeName, Value(red), {5, 5});
    f.options()->setObject(Value(stored), HeadersString);
    f.options()->setObject(Value(width / 2), PaperWidth);
    f.options()->setObject(Value(AttributedString::create(QStringLiteral("\tFoot"), Dictionary::create({{ParagraphStyleAttributeName, Value(paragraph)}}))), FootersString);
    f.manager.initPanelWithOptions(nullptr);

    editor->setFocus();
    // Typing at the very end makes the new character, index 10, take over the size 9 and the red
    // of the run before it.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("!"));
    QTest::mouseClick(f.sheet.okButton(), Qt::LeftButton);
    EXPECT_EQ(f.sheet.result(), 1);

    const Ref<AttributedString> after = f.options()->objectForKey(HeadersString).as<AttributedString>();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->string(), QStringLiteral("Left\tRight!"));
    auto fontAt = [&](qsizetype i) { return after->attributeAtIndex(FontAttributeName, i).as<Font>(); };
    ASSERT_TRUE(fontAt(0) && fontAt(6));
    EXPECT_EQ(fontAt(0)->pointSize(), 14);
    EXPECT_EQ(fontAt(6)->pointSize(), 9);
    EXPECT_NE(fontAt(0)->familyName(), fontAt(6)->familyName());
    // The first word had no colour, and it must stay without one instead of picking up the
    // editor's default text colour.
    EXPECT_TRUE(after->attributeAtIndex(ForegroundColorAttributeName, 0).isNil());
    EXPECT_EQ(after->attributeAtIndex(ForegroundColorAttributeName, 7), Value(red));
    EXPECT_EQ(after->attributeAtIndex(ForegroundColorAttributeName, 10), Value(red));
    // The stop is stored as shown, against the editor's width, and the footer's moves along.
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(PaperWidth), width);
    auto stopOf = [](const Ref<AttributedString>& text) {
        const Ref<ParagraphStyle> style = text->attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
        // A missing style or stop yields -1, so the comparison with 200 fails cleanly instead of
        // dereferencing null.
        return style && style->tabStops() && !style->tabStops()->isEmpty()
            ? style->tabStops()->objectAtIndex(0).as<TextTab>()->location() : -1.0;
    };
    EXPECT_NEAR(stopOf(after), 200, 0.01);
    // The footer was not edited, but both texts share the one stored width. When that width
    // doubles, the footer's stop must go from 100 to 200 too, or it would shift on the page.
    EXPECT_NEAR(stopOf(f.options()->objectForKey(FootersString).as<AttributedString>()), 200, 0.01);
}

TEST(PrintOptionsSheet, HeaderAndFooterBandsTakeOffsetsHeightsColoursAndBorders)
{
    SheetFixture f;
    // Band 0 is the header and band 1 the footer. The control passed along with the index tells
    // changeBandOption which setting changed.
    QUR_printOptionsSheet::BandControls& header = f.sheet.band(0);
    // One inch of offset is 72 points; shown in points it reads 72, and nothing is paginated.
    header.offsetUnit->setCurrentIndex(0);
    f.sheet.changeBandOption(0, header.offsetUnit);
    header.offset->setValue(1);
    f.sheet.changeBandOption(0, header.offset);
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(HeadersOffset), 72.0);
    const int before = f.rowsLaidOut;
    header.offsetUnit->setCurrentIndex(2);
    f.sheet.changeBandOption(0, header.offsetUnit);
    EXPECT_DOUBLE_EQ(header.offset->value(), 72.0);
    EXPECT_EQ(f.options()->integerForKey(HeadersOffsetUnit), 2);
    EXPECT_EQ(f.rowsLaidOut, before);

    // A negative height is 0; the fixed-height switch writes its key without paginating.
    QUR_printOptionsSheet::BandControls& footer = f.sheet.band(1);
    footer.useHeight->setChecked(true);
    f.sheet.changeBandOption(1, footer.useHeight);
    EXPECT_TRUE(f.options()->boolForKey(CustomFootersHeight));
    EXPECT_EQ(f.rowsLaidOut, before);
    footer.height->setValue(-3);
    f.sheet.changeBandOption(1, footer.height);
    EXPECT_DOUBLE_EQ(footer.height->value(), 0);
    EXPECT_DOUBLE_EQ(f.options()->doubleForKey(FootersHeight), 0);
    footer.useHeight->setChecked(false);
    f.sheet.changeBandOption(1, footer.useHeight);
    // Unchecking removes the key altogether instead of storing false, so its presence follows the
    // switch.
    EXPECT_FALSE(f.options()->containsKey(CustomFootersHeight));

    // No colour, or a colour without opacity, removes the key.
    f.sheet.changeBandColor(0, QColor(255, 0, 0));
    EXPECT_TRUE(f.options()->containsKey(HeadersBackgroundColor));
    f.sheet.changeBandColor(0, QColor(0, 0, 255, 0));
    EXPECT_FALSE(f.options()->containsKey(HeadersBackgroundColor));

    // A style of side lines keeps the top and bottom lines of the current border.
    f.sheet.changeBandBorder(1, 2);
    f.sheet.changeBandBorder(1, 3);
    f.sheet.changeBandBorder(1, 4);
    const Ref<Dictionary> border = f.options()->dictionaryForKey(FootersBorderStyle);
    ASSERT_TRUE(border);
    for (const char* side : {"top", "bottom", "left", "right"})
        EXPECT_TRUE(border->containsKey(QString::fromLatin1(side))) << side;
    // The three earlier styles built up a border with all four sides; this one clears it, leaving
    // no key instead of an empty dictionary.
    f.sheet.changeBandBorder(1, 5);
    EXPECT_FALSE(f.options()->containsKey(FootersBorderStyle));

    // Filling shows what the options hold, in their units.
    f.options()->setObject(Value(36.0), FootersOffset);
    // Unit 0 is inches, so the 36 points must read 0.5. The options are written behind the sheet's
    // back, and it is the fill that brings them into the control.
    f.options()->setObject(Value(0), FootersOffsetUnit);
    f.manager.initPanelWithOptions(nullptr);
    EXPECT_DOUBLE_EQ(footer.offset->value(), 0.5);
}

} // namespace
} // namespace ziv::test

namespace ziv::test {
namespace {

// The header and footer editors as a user opens and closes them: the toggles give an editor 212
// points of the preview's height and take them back, never more, and follow a dragged divider.
TEST(PrintOptionsSheet, TheEditorTogglesOpenAndCloseTheEditorsWithinTheirLimits)
{
    SheetFixture f;
    f.sheet.resize(1000, 900);
    f.sheet.show();
    // Splitter sizes mean little until the window is laid out, so the test waits for exposure and
    // handles pending events before its first reading, and again after each click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.sheet));
    QApplication::processEvents();
    QSplitter* split = f.sheet.previewSplitView();
    QPushButton* header = f.sheet.headersFormatButton();
    QPushButton* footer = f.sheet.footersFormatButton();
    ASSERT_TRUE(f.sheet.isEditorOpen(0));
    EXPECT_TRUE(header->isChecked());
    EXPECT_TRUE(footer->isChecked());

    // Closing gives the height back to the preview.
    const QList<int> open = split->sizes();
    QTest::mouseClick(header, Qt::LeftButton);
    QApplication::processEvents();
    QList<int> sizes = split->sizes();
    EXPECT_EQ(sizes[0], 0);
    // The preview gains exactly what the editor gives up. With 212 and 400 open, closing leaves 0
    // and 612, and reopening returns to 212 and 400.
    EXPECT_EQ(sizes[1], open[1] + open[0]);
    EXPECT_FALSE(header->isChecked());
    EXPECT_TRUE(footer->isChecked());

    // Opening takes 212 from the preview.
    QTest::mouseClick(header, Qt::LeftButton);
    QApplication::processEvents();
    sizes = split->sizes();
    EXPECT_EQ(sizes[0], QUR_printOptionsSheet::EditorPaneHeight);
    EXPECT_EQ(sizes[1], open[1] + open[0] - QUR_printOptionsSheet::EditorPaneHeight);
    EXPECT_TRUE(header->isChecked());

    // The footer alike; a divider dragged to close it unchecks its toggle.
    QTest::mouseClick(footer, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(split->sizes()[2], 0);
    EXPECT_FALSE(footer->isChecked());
    QTest::mouseClick(footer, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(split->sizes()[2], QUR_printOptionsSheet::EditorPaneHeight);
    split->setSizes({0, 2000, 0});
    // setSizes does not emit splitterMoved, so a drag is imitated by emitting it by hand. The one
    // signal, naming handle 1, must bring both toggles up to date.
    emit split->splitterMoved(0, 1);
    EXPECT_FALSE(header->isChecked());
    EXPECT_FALSE(footer->isChecked());

    // No editor grows past 212, and the options pane never past its controls: a wider sheet
    // widens the preview alone.
    EXPECT_EQ(split->widget(0)->maximumHeight(), QUR_printOptionsSheet::EditorPaneHeight);
    EXPECT_EQ(split->widget(2)->maximumHeight(), QUR_printOptionsSheet::EditorPaneHeight);
    QSplitter* window = f.sheet.windowSplitView();
    const int optionsMax = window->widget(0)->maximumWidth();
    const int previewBefore = window->sizes()[1];
    f.sheet.resize(2400, 900);
    QApplication::processEvents();
    EXPECT_LE(window->sizes()[0], optionsMax);
    // The sheet grows by 1400, of which the preview must get more than 1000; the remainder leaves
    // room for the options pane to reach its own maximum.
    EXPECT_GT(window->sizes()[1], previewBefore + 1000);
}

} // namespace
} // namespace ziv::test
