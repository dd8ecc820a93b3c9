// What each pane does beyond storing its values: clamping, controls enabled by others, exclusive
// switches, sheets and choosers, the first entry shown, the conversion of the older font list and
// the format composer.
#include "preferences_support.h"

#include "Plugins_non_bundled/PreferencePanes/DateFormat/PreferencePaneDateFormat.h"
#include "Plugins_non_bundled/PreferencePanes/DateFormat/PreferencePaneDateFormatterView.h"
#include "Plugins_non_bundled/PreferencePanes/Editor/PreferencePaneEditor.h"
#include "Plugins_non_bundled/PreferencePanes/FontAttributesView.h"
#include "Plugins_non_bundled/PreferencePanes/Fonts/PreferencePaneFonts.h"
#include "Plugins_non_bundled/PreferencePanes/PreferenceControls.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTableWidget>

namespace ziv::test {
namespace {

using PaneBehaviourTest = PreferencesFixture;

// Acts as a user's choice: setCurrentIndex moves the selection but does not emit activated, so the
// signal is sent as well. It is sent even when the index was already current, as a repeated choice
// would be.
void choose(QComboBox* popUp, int index)
{
    ASSERT_NE(popUp, nullptr);
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
}

TEST_F(PaneBehaviourTest, StoredValuesOutsideTheirRangeShowClampedAndAreStoredSo)
{
    // One stored value and what must become of it: the text or state shown by the named control,
    // and the value in the defaults after OK.
    struct Case {
        const char* key;
        Value stored;
        const char* control;
        QString shown;
        Value written;
    };
    // The interval is held between 1 and 50, so 0 shows as 1 and 80 as 50. A switch stored as 2 is
    // neither on nor off; it shows as off and is written back as 0.
    const Case cases[] = {
        {"global.autoCompactInterval", Value(0), "TEXT_autoCompactInterval", QStringLiteral("1"), Value(1)},
        {"global.autoCompactInterval", Value(80), "TEXT_autoCompactInterval", QStringLiteral("50"),
            Value(50)},
        {"global.comment_show_inline", Value(2), "SWT_showCommentInline", QStringLiteral("off"), Value(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        defaults->setObject(c.stored, QString::fromLatin1(c.key));
        openPreferencesThroughMenu();
        selectPane(1);
        panel->cancel(); // reloads the pane from the defaults just written
        openPreferencesThroughMenu();
        QWidget* shown = control<QWidget>(c.control);
        // The control is either a check box or a line edit, and the shown state is turned into
        // text so that both fit the same table.
        if (auto* box = qobject_cast<QCheckBox*>(shown))
            EXPECT_EQ(box->isChecked() ? QStringLiteral("on") : QStringLiteral("off"), c.shown);
        else
            EXPECT_EQ(qobject_cast<QLineEdit*>(shown)->text(), c.shown);
        // Nothing was edited, so OK is switched on by hand; the clamped value is then written
        // although the user touched nothing.
        panel->selectedPane()->enableOkButton();
        clickOK();
        EXPECT_EQ(defaults->objectForKey(QString::fromLatin1(c.key)).toInt(), c.written.toInt());
    }
}

TEST_F(PaneBehaviourTest, TheBackupSwitchStartsAtOneGenerationAndOffStoresNone)
{
    openPreferencesThroughMenu();
    selectPane(1);
    QCheckBox* backup = control<QCheckBox>("SWT_backup");
    QLineEdit* level = control<QLineEdit>("TEXT_autoSaveLevel");
    QComboBox* location = control<QComboBox>("PUB_autoSaveLocation");
    // With no generations stored, the switch is off and its dependent controls cannot be used.
    EXPECT_FALSE(level->isEnabled());
    clickSwitch(backup);
    // Switching on moves the field and the slider together from none to 1, so that an enabled
    // backup keeps at least one generation.
    EXPECT_EQ(level->text(), QStringLiteral("1"));
    EXPECT_EQ(control<QSlider>("SLDR_autoSaveLevel")->value(), 1);
    EXPECT_TRUE(level->isEnabled());
    EXPECT_TRUE(location->isEnabled());
    clickOK();
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("global.autoSaveLevel")), 1);

    openPreferencesThroughMenu();
    clickSwitch(backup);
    EXPECT_FALSE(level->isEnabled());
    EXPECT_FALSE(location->isEnabled());
    clickOK();
    // There is no separate key for the switch in this test: off is expressed as a level of 0.
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("global.autoSaveLevel")), 0);
}

TEST_F(PaneBehaviourTest, ACancelledFolderChooserGoesBackToThePreviousBackupLocation)
{
    // Backups are on and at location 1 from the start, so there is an earlier choice for the
    // cancelled chooser to return to.
    defaults->setInteger(1, QStringLiteral("global.autoSaveLevel"));
    defaults->setInteger(1, QStringLiteral("global.autoSaveLocation"));
    openPreferencesThroughMenu();
    selectPane(1);
    QComboBox* location = control<QComboBox>("PUB_autoSaveLocation");
    EXPECT_EQ(selectedTag(location), 1);
    // Location 2 is the one that asks for a folder, so choosing it opens the chooser. findData
    // turns the tag into the index that choose expects.
    choose(location, location->findData(2));
    auto* chooser = panel->window()->findChild<QFileDialog*>(QStringLiteral("autoSaveLocationChooser"));
    ASSERT_NE(chooser, nullptr);
    chooser->reject();
    // Runs what the closing chooser left in the event queue before the pop-up is checked, and
    // before a second chooser is looked up under the same object name.
    QApplication::processEvents();
    EXPECT_EQ(selectedTag(location), 1);
    EXPECT_TRUE(control<QLineEdit>("TEXT_autoSaveLocation")->text().isEmpty());

    // A chosen folder is shown, and stored on OK with the location.
    choose(location, location->findData(2));
    chooser = panel->window()->findChild<QFileDialog*>(QStringLiteral("autoSaveLocationChooser"));
    ASSERT_NE(chooser, nullptr);
    chooser->setDirectory(home.path());
    chooser->selectFile(home.path());
    // QFileDialog makes accept protected while QDialog has it public. The cast gets past that, and
    // the virtual call still runs the file dialog's own version.
    static_cast<QDialog*>(chooser)->accept();
    QApplication::processEvents();
    EXPECT_EQ(control<QLineEdit>("TEXT_autoSaveLocation")->text(), home.path());
    clickOK();
    // The location tag and the folder path are stored under separate keys, and the path goes with
    // tag 2.
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("global.autoSaveLocation")), 2);
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("global.autoSaveLocationPath")), home.path());
}

TEST_F(PaneBehaviourTest, LineAndParagraphNumbersExcludeEachOtherAndOtherColumnsLeaveThem)
{
    openPreferencesThroughMenu();
    selectPane(1);
    QCheckBox* line = control<QCheckBox>("SWT_showLineNumber");
    QCheckBox* paragraph = control<QCheckBox>("SWT_showParagraphNumber");
    // Each click is followed by a check of both switches where it matters: turning paragraph
    // numbers on turns line numbers off, but the word count column touches neither.
    clickSwitch(line);
    EXPECT_TRUE(line->isChecked());
    clickSwitch(paragraph);
    EXPECT_TRUE(paragraph->isChecked());
    EXPECT_FALSE(line->isChecked());
    clickSwitch(control<QCheckBox>("SWT_showWordCount"));
    EXPECT_TRUE(paragraph->isChecked());
    clickOK();
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("global.isParagraphNumberShownOnColumn")));
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("global.isLineNumberShownOnColumn")));
    // A new document numbers its paragraphs.
    DocumentWindow* window = openWindow();
    // Paragraph numbering reaches the new document as mode 1 in its attributes.
    EXPECT_EQ(window->outlinerDocument().document().attributes()->integerForKey(
                  QStringLiteral("editor.line_number_mode")),
        1);
}

TEST_F(PaneBehaviourTest, WhiteBackgroundAndNoDefaultDocumentRemoveTheirKeys)
{
    defaults->setObject(
        Value::data(archivedDataWithRootObject(Value(Color::colorWithCalibratedRed(1, 0, 0, 1)))),
        QStringLiteral("global.documentBackgroundColor"));
    // Only the path is made up; no file is created, and the pop-up still shows its base name
    // without the suffix.
    defaults->setObject(
        home.filePath(QStringLiteral("template.ziv2")), QStringLiteral("global.defaultDocumentPath"));
    openPreferencesThroughMenu();
    selectPane(1);
    // The parent widget is tested because the style sheet choice is hidden as a group while a
    // default document is set.
    QWidget* styles = control<QWidget>("PUB_stylesheet")->parentWidget();
    // isHidden reports the widget's own state, whereas isVisible would also depend on its
    // ancestors.
    EXPECT_TRUE(styles->isHidden());
    EXPECT_EQ(control<QComboBox>("PUB_default_doc")->itemText(0), QStringLiteral("template"));
    // Opaque white is the same as no background colour, so OK removes the key instead of storing
    // white.
    control<ColorWell>("CW_background_color")->takeColor(Color::colorWithCalibratedRed(1, 1, 1, 1));
    QComboBox* documents = control<QComboBox>("PUB_default_doc");
    // Tag -1 is the entry for no default document. Choosing it brings the style sheet group back.
    choose(documents, documents->findData(-1));
    EXPECT_FALSE(styles->isHidden());
    EXPECT_EQ(documents->currentIndex(), 0);
    clickOK();
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("global.documentBackgroundColor")).isNil());
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("global.defaultDocumentPath")).isNil());
}

TEST_F(PaneBehaviourTest, AStripedColourChangeRedrawsAtOnceOnlyWhileThePaneIsShown)
{
    int redraws = 0;
    // The address of the counter serves as the observer's identity. It must be removed before the
    // counter goes out of scope, as is done at the end of the test.
    NotificationCenter::defaultCenter().addObserver(
        &redraws, [&redraws](const Notification&) { ++redraws; }, ZiVDocumentRedrawNotification, Value());
    openPreferencesThroughMenu();
    selectPane(1);
    ColorWell* first = control<ColorWell>("CW_stripedColor1");
    first->takeColor(Color::colorWithCalibratedRed(0.5, 0.5, 0.5, 1));
    EXPECT_EQ(redraws, 1);
    // The change is also noted under "document" in the panel's record of changes.
    EXPECT_TRUE(panel->changedAttributesDictionary()->containsKey(QStringLiteral("document")));
    // Emptied so that the check after the second colour shows what that colour did, not what was
    // left from the first.
    panel->changedAttributesDictionary()->removeAllObjects();
    selectPane(0);
    // The well still exists while its pane is not shown and still takes the colour, but neither a
    // redraw nor a change entry follows.
    first->takeColor(Color::colorWithCalibratedRed(0.1, 0.1, 0.1, 1));
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(panel->changedAttributesDictionary()->containsKey(QStringLiteral("document")));
    NotificationCenter::defaultCenter().removeObserver(&redraws);
}

TEST_F(PaneBehaviourTest, EditorControlsFollowEachOtherAndTheDelayIsStoredAsAFloat)
{
    openPreferencesThroughMenu();
    selectPane(2);
    QCheckBox* warn = control<QCheckBox>("SWT_warn_before_delete");
    QCheckBox* descendants = control<QCheckBox>("SWT_only_warn_item_has_descendants");
    EXPECT_FALSE(descendants->isEnabled());
    clickSwitch(warn);
    EXPECT_TRUE(descendants->isEnabled());
    clickSwitch(descendants);
    // Turning the warning off disables the switch that depends on it but keeps its check mark, so
    // the choice comes back with the warning. It is stored as well, as the last line of the test
    // confirms.
    clickSwitch(warn);
    EXPECT_FALSE(descendants->isEnabled());
    EXPECT_TRUE(descendants->isChecked());

    QSlider* slider = control<QSlider>("SLDR_GuiDelayTime");
    // The slider counts in tenths, so position 12 stands for a delay of 1.2.
    slider->setValue(12);
    EXPECT_EQ(control<QLineEdit>("TEXT_GuiDelayTime")->text(), QStringLiteral("1.2"));
    clickOK();
    const Value stored = defaults->objectForKey(QStringLiteral("global.GuiDelayTime"));
    // Compared as a float with tolerance, since 1.2 has no exact binary form.
    EXPECT_FLOAT_EQ(stored.toFloat(), 1.2f);
    // Cancel reloads the pane from the defaults, so the stored float has to lead back to exactly
    // position 12 and the text 1.2.
    panel->cancel();
    EXPECT_EQ(slider->value(), 12);
    EXPECT_EQ(control<QLineEdit>("TEXT_GuiDelayTime")->text(), QStringLiteral("1.2"));
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("global.onlyWarnWhenItemHasDescendants")));
}

TEST_F(PaneBehaviourTest, TheDefaultTextSheetChangesTheFontOnlyWhenConfirmed)
{
    openPreferencesThroughMenu();
    selectPane(2);
    auto* pane = static_cast<PreferencePaneEditor*>(panel->selectedPane());
    QLineEdit* shown = control<QLineEdit>("TEXT_default_font");
    const QString before = shown->text();
    // The field ends with the point size to one decimal, which the later checks use to see whether
    // the font has changed.
    EXPECT_TRUE(before.endsWith(QStringLiteral(" 12.0")));
    QTest::mouseClick(control<QPushButton>("BTN_default_font"), Qt::LeftButton);
    QDialog* sheet = pane->fontConfiguratorSheet();
    ASSERT_TRUE(sheet->isVisible());
    auto* sheetOK = sheet->findChild<QPushButton*>(QStringLiteral("BTN_font_configurator_ok"));
    // The sheet's own OK stays off until something in it differs from the font it opened with.
    EXPECT_FALSE(sheetOK->isEnabled());
    pane->fontConfigurator()->sizeField()->setValue(18);
    EXPECT_TRUE(sheetOK->isEnabled());
    // Cancelled: nothing changes.
    QTest::mouseClick(
        sheet->findChild<QPushButton*>(QStringLiteral("BTN_font_configurator_cancel")), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(shown->text(), before);
    // A cancelled sheet must not count as a change in the panel either.
    EXPECT_FALSE(panel->okButton()->isEnabled());

    QTest::mouseClick(control<QPushButton>("BTN_default_font"), Qt::LeftButton);
    pane->fontConfigurator()->sizeField()->setValue(18);
    // The button found during the first opening is used again, so the sheet has to be the same
    // object each time it is shown.
    QTest::mouseClick(sheetOK, Qt::LeftButton);
    EXPECT_TRUE(shown->text().endsWith(QStringLiteral(" 18.0")));
    EXPECT_TRUE(panel->okButton()->isEnabled());
    clickOK();
    // Read through the application's defaults rather than the raw key, to show that the confirmed
    // size reaches those who ask for the default font.
    const Ref<Dictionary> font = applicationDefaults->defaultFontDict();
    ASSERT_NE(font, nullptr);
    EXPECT_DOUBLE_EQ(font->objectForKey(FontAttributeName).as<Font>()->pointSize(), 18.0);
}

TEST_F(PaneBehaviourTest, TheDragPointerColourWellWorksOnlyForItsModeAndNoColourRemovesTheKey)
{
    // Colours are stored as text: red, green, blue and alpha, each in brackets with six decimals.
    // This one is opaque red.
    defaults->setObject(QStringLiteral("[1.000000] [0.000000] [0.000000] [1.000000]"),
        QStringLiteral("global.blinkPointerColor"));
    openPreferencesThroughMenu();
    selectPane(3);
    ColorWell* well = control<ColorWell>("CW_bar_color");
    QComboBox* mode = control<QComboBox>("PUB_bar_color");
    EXPECT_FALSE(well->isEnabled());
    // Mode 2 is the one that uses a colour of its own, and the well is enabled for it.
    choose(mode, mode->findData(2));
    EXPECT_TRUE(well->isEnabled());
    well->takeColor(Color::colorWithCalibratedRed(0, 0, 1, 1));
    clickOK();
    // Blue, picked as (0, 0, 1, 1), replaces the red that was stored; the mode is kept under its
    // own key.
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("global.blinkPointerColor")),
        QStringLiteral("[0.000000] [0.000000] [1.000000] [1.000000]"));
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("global.blinkPointerColorMode")), 2);

    // Revert knows no colour: OK then removes it.
    openPreferencesThroughMenu();
    panel->revertToDefault();
    EXPECT_FALSE(well->isEnabled());
    clickOK();
    EXPECT_TRUE(defaults->objectForKey(QStringLiteral("global.blinkPointerColor")).isNil());
}

TEST_F(PaneBehaviourTest, TheColourLabelPaneEditsTheFirstLabelUntilARowIsChosen)
{
    openPreferencesThroughMenu();
    selectPane(4);
    auto* list = control<QListWidget>("BRWS_label");
    QLineEdit* name = control<QLineEdit>("TEXT_label");
    // No row is selected when the pane opens, yet the fields already show the first label.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(name->text(), QStringLiteral("None"));
    // With nothing selected the colour goes to label 0, which is checked in the stored array
    // below.
    control<ColorWell>("CW_label")->takeColor(Color::colorWithCalibratedRed(0, 0, 0, 1));
    EXPECT_TRUE(panel->okButton()->isEnabled());
    // A row chosen: its name and colour are shown and edited.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(3)).center());
    EXPECT_EQ(name->text(), QStringLiteral("In Progress"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Waiting"));
    // Return ends the editing of the name; the row in the list then shows the new text.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Waiting"));
    clickOK();
    const Ref<Array> labels = defaults->arrayForKey(QStringLiteral("global.label"));
    // All 32 labels are stored, not just the two that were edited, so a label's index in the array
    // is its row.
    ASSERT_EQ(labels->count(), 32);
    EXPECT_EQ(labels->objectAtIndex(0).toDictionary()->stringForKey(QStringLiteral("color")),
        QStringLiteral("[0.000000] [0.000000] [0.000000] [1.000000]"));
    EXPECT_EQ(labels->objectAtIndex(3).toDictionary()->stringForKey(QStringLiteral("label")),
        QStringLiteral("Waiting"));

    // A colour chosen while another pane is shown reaches nothing.
    openPreferencesThroughMenu();
    ColorWell* well = control<ColorWell>("CW_label");
    selectPane(0);
    well->takeColor(Color::colorWithCalibratedRed(1, 1, 0, 1));
    EXPECT_FALSE(panel->changedAttributesDictionary()->containsKey(QStringLiteral("color labels")));
}

TEST_F(PaneBehaviourTest, FavouriteFontsAreRenamedAndRefontedAndTheOlderListConvertedOnce)
{
    // The older list is a dictionary keyed by a position counted from 1, so "2" here must turn up
    // at index 1 of the newer array.
    Ref<Dictionary> old = Dictionary::create(
        {{QStringLiteral("2"), Dictionary::create({{FontAttributeName, Font::systemFontOfSize(20)}})}});
    defaults->setObject(
        Value::data(archivedDataWithRootObject(Value(old))), QStringLiteral("global.favorite_font"));
    openPreferencesThroughMenu();
    selectPane(5);
    // Converted on the first load, and written at once.
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("global.favorite_font_converted")));
    auto* pane = static_cast<PreferencePaneFonts*>(panel->selectedPane());
    const Ref<Dictionary> second = pane->favoriteFontArray()->objectAtIndex(1).toDictionary();
    EXPECT_DOUBLE_EQ(second->dictionaryForKey(QStringLiteral("text attributes"))
                         ->objectForKey(FontAttributeName)
                         .as<Font>()
                         ->pointSize(),
        20.0);
    // The conversion writes its result itself and is not an edit by the user, so there is nothing
    // for OK to confirm.
    EXPECT_FALSE(panel->okButton()->isEnabled());

    // Reverting takes the registered list and converts nothing.
    panel->revertToDefault();
    // The registered font has 12 points. Still finding 20 here would mean that the older list had
    // been converted again.
    EXPECT_DOUBLE_EQ(pane->favoriteFontArray()
                         ->objectAtIndex(1)
                         .toDictionary()
                         ->dictionaryForKey(QStringLiteral("text attributes"))
                         ->objectForKey(FontAttributeName)
                         .as<Font>()
                         ->pointSize(),
        12.0);
    // Leaves the reverted list unconfirmed, so the edits that follow start from the stored one.
    panel->cancel();

    openPreferencesThroughMenu();
    QTableWidget* table = pane->table();
    // Setting the item's text stands in for typing into the cell: both make the table report a
    // changed item.
    table->item(0, 0)->setText(QStringLiteral("Headings"));
    EXPECT_TRUE(panel->changedAttributesDictionary()->containsKey(QStringLiteral("favorite fonts")));
    // The configurator works on the selected row, so the row is chosen before the bold switch is
    // set.
    table->selectRow(0);
    pane->configurator()->boldSwitch()->setChecked(true);
    clickOK();
    // The list is stored as archived data, since fonts are not plain property list values, and has
    // to be unarchived before it can be read.
    const Ref<Array> stored = unarchiveObjectWithData(
        defaults->objectForKey(QStringLiteral("global.favorite_text_attributes")).toData())
                                  .toArray();
    ASSERT_NE(stored, nullptr);
    const Ref<Dictionary> first = stored->objectAtIndex(0).toDictionary();
    EXPECT_EQ(first->stringForKey(QStringLiteral("name")), QStringLiteral("Headings"));
    EXPECT_TRUE(first->dictionaryForKey(QStringLiteral("text attributes"))
                    ->objectForKey(FontAttributeName)
                    .as<Font>()
                    ->isBold());
    // The application's own list must show the new name too, without a restart.
    EXPECT_EQ(applicationDefaults->favoriteFontsArray()->objectAtIndex(0).toDictionary()->stringForKey(
                  QStringLiteral("name")),
        QStringLiteral("Headings"));
}

TEST_F(PaneBehaviourTest, TheFavouriteColourPaneRedrawsDocumentsWhenItLoadsRevertsAndCancels)
{
    int redraws = 0;
    // Counts redraw requests from any sender. Loading, reverting and cancelling must each add
    // exactly one, which gives 1, 2 and 3.
    NotificationCenter::defaultCenter().addObserver(
        &redraws, [&redraws](const Notification&) { ++redraws; }, ZiVDocumentRedrawNotification, Value());
    openPreferencesThroughMenu();
    selectPane(6);
    EXPECT_EQ(redraws, 1);
    panel->revertToDefault();
    EXPECT_EQ(redraws, 2);
    panel->cancel();
    EXPECT_EQ(redraws, 3);
    NotificationCenter::defaultCenter().removeObserver(&redraws);
}

TEST_F(PaneBehaviourTest, TheFormatComposerInsertsReplacesAndShowsASample)
{
    openPreferencesThroughMenu();
    selectPane(7);
    auto* pane = static_cast<PreferencePaneDateFormat*>(panel->selectedPane());
    PreferencePaneDateFormatterView* date = pane->dateFormatter();
    QLineEdit* field = date->formatField();
    // The registered date format, which the first preset below replaces.
    EXPECT_EQ(field->text(), QStringLiteral("%y/%m/%d"));

    // A preset replaces the whole field.
    choose(date->presetsPopUp(), 5); // tag 4
    EXPECT_EQ(field->text(), QStringLiteral("%Y/%m/%d"));
    // A specifier replaces the selection at the caret.
    field->setSelection(3, 2); // "%m"
    choose(date->formatPopUp(), 5); // "%B"
    EXPECT_EQ(field->text(), QStringLiteral("%Y/%B/%d"));
    // The title item does nothing at all.
    panel->changedAttributesDictionary()->removeAllObjects();
    // Item 0 is the title of the pop-up and not a specifier. The record of changes was emptied
    // just before, so it shows that choosing the title leaves no trace.
    choose(date->formatPopUp(), 0);
    EXPECT_EQ(field->text(), QStringLiteral("%Y/%B/%d"));
    EXPECT_TRUE(panel->changedAttributesDictionary()->isEmpty());
    // The expected sample is put together in three parts, because the month name has to come from
    // the system locale while year and day are plain numbers.
    EXPECT_EQ(date->sampleField()->text(),
        QDate::currentDate().toString(QStringLiteral("yyyy/"))
            + QLocale::system().monthName(QDate::currentDate().month())
            + QDate::currentDate().toString(QStringLiteral("/dd")));

    // Emptied: no sample, "%c" stored.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // An empty format gives an empty sample, not the output of the default that is stored in its
    // place.
    EXPECT_TRUE(date->sampleField()->text().isEmpty());

    // Merely selecting a stamp row marks the group; the list composer edits that row.
    QListWidget* list = pane->formatList();
    PreferencePaneDateFormatterView* stamp = pane->listFormatter();
    // The list composer has nothing to edit until a stamp row is selected.
    EXPECT_FALSE(stamp->formatField()->isEnabled());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_TRUE(stamp->formatField()->isEnabled());
    // The composer shows the row's format, while the row itself shows a sample of it.
    EXPECT_EQ(stamp->formatField()->text(), QStringLiteral("%c"));
    stamp->formatField()->selectAll();
    QTest::keyClicks(stamp->formatField(), QStringLiteral("%H:%M"));
    // The row follows the typing at once: for "%H:%M" it reads as the current hour and minute.
    EXPECT_EQ(list->item(1)->text(), QTime::currentTime().toString(QStringLiteral("HH:mm")));
    // Deselected: the list composer empties and goes off.
    list->clearSelection();
    EXPECT_FALSE(stamp->formatField()->isEnabled());
    EXPECT_TRUE(stamp->formatField()->text().isEmpty());

    clickOK();
    // The emptied date field is stored as "%c" and not as an empty string.
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("global.date_stamp_format")), QStringLiteral("%c"));
    const Ref<Array> stamps = defaults->arrayForKey(QStringLiteral("global.date_stamp_formats"));
    // The whole list of ten formats is written, with the edited one at the index of its row and as
    // a format, not as the sample that was shown.
    ASSERT_EQ(stamps->count(), 10);
    EXPECT_EQ(stamps->objectAtIndex(1).toString(), QStringLiteral("%H:%M"));
}

} // namespace
} // namespace ziv::test
