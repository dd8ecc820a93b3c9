// The factory defaults, group by group.
#include "app/ApplicationDefaults.h"

#include "model/ModelDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"

namespace ziv {

namespace {

// Looks the text up in the "Preferences" string table. It is a plain function taking a Latin-1
// key, which lets colorLabelsGroup hand it on to the model as a callback.
QString localized(const char* key)
{
    return localizedString(QStringLiteral("Preferences"), QString::fromLatin1(key));
}

// A new dictionary on each call, so the default font and the ten favourite fonts do not share one
// object that a later edit could change for all of them.
Ref<Dictionary> systemFontAttributes()
{
    return Dictionary::create({{FontAttributeName, Font::systemFontOfSize(12)}});
}

// Packs a value that holds fonts or colours into data. The loading side recognises such a value by
// its Data type and unarchives it, so a setting can move between the plain and the archived form
// without a change there.
Value archived(const Value& value)
{
    return Value::data(archivedDataWithRootObject(value));
}

// Components run from 0 to 1. The colour is stored as text, which loadControlCharacterColor, for
// one, turns back into a colour with colorFromString.
Value colorText(double red, double green, double blue, double alpha)
{
    return stringFromColor(Color::colorWithCalibratedRed(red, green, blue, alpha));
}

Ref<Dictionary> generalGroup()
{
    return Dictionary::create({
        {QStringLiteral("global.createNewDoc"), true},
        {QStringLiteral("global.openSavedDoc"), true},
        {QStringLiteral("global.checkUpdate"), false},
        {QStringLiteral("global.updateCheckingFrequency"), 1},
    });
}

// The switches are set by two loops, one for those that start off and one for those that start on;
// numbers and lists follow one by one. A new switch only needs its key in the right list.
Ref<Dictionary> documentGroup()
{
    Ref<Dictionary> group = Dictionary::create();
    for (const char* key :
        {"global.closeNote", "global.noteVertical", "global.isStatusbarShown", "global.isLinkToolbarShown",
            "global.hoistAfterJumpWhenClickingLinkToolbar", "global.isLinkSidebarShown",
            "global.hoistAfterJumpWhenClickingLinkSidebar", "global.isMapSidebarShown",
            "global.isTopPaneShown", "global.useColorsForStatusIndicator", "global.isCharCountShownOnColumn",
            "global.isWordCountShownOnColumn", "global.isHiddenItemsShownOnColumn",
            "global.isCreatedDateShownOnColumn", "global.isModifiedDateShownOnColumn",
            "global.isLineNumberShownOnColumn", "global.isParagraphNumberShownOnColumn",
            "global.isItemNumberShownOnColumn", "global.isIndentLevelShownOnColumn",
            "global.isCheckboxShownOnColumn", "global.isTagShownOnColumn", "global.isValueShownOnColumn",
            "global.isHorizontalGridOnColumnShown", "global.isRootItemShown", "global.use_striped_bg_color",
            "global.isAutoSave", "global.isFileCompressed", "global.isFileEncrypted"})
        group->setObject(false, QString::fromLatin1(key));
    // Runs after the loop for the switches that are off, so a key named in both lists would end up
    // on.
    for (const char* key :
        {"global.isStatusIndicatorsShown", "global.showHandlesAndStatusIndicatorsWhileMouseInOn",
            "global.hoverClickableStatusIndicatorsWhileMouseInOn", "global.isConnectionLineShown",
            "global.isVerticalGridOnColumnShown", "global.useRootTextAsFilename", "global.isFilePackage",
            "global.previewImage", "global.previewImageFirstPageOnly"})
        group->setObject(true, QString::fromLatin1(key));
    // From here on the values are numbers or lists. The two row colours further down are stored as
    // text, white and then a light blue (0.784314 is 200/255, 0.854902 is 218/255); loadColors
    // converts them in this order.
    group->setObject(1, QStringLiteral("global.comment_show_inline"));
    group->setObject(-1, QStringLiteral("global.hoveringHandleMode"));
    group->setObject(-1, QStringLiteral("global.columnHeaderDisplayMode"));
    group->setObject(5, QStringLiteral("global.autoSaveInterval"));
    group->setObject(0, QStringLiteral("global.autoSaveLevel"));
    // "global.autoSaveLocation" (0) is registered where the backup folder is decided, beside
    // `pathForAutoSave`, and only there.
    group->setObject(Array::create({QStringLiteral("[1.0000] [1.0000] [1.0000] [1.0000]"),
                         QStringLiteral("[0.784314] [0.854902] [1.0000] [1.0000]")}),
        QStringLiteral("global.alternating_row_colors"));
    // Without a registered length the object-access history of every document grew without end.
    group->setObject(50, kObjectAccessHistoryLengthKey);
    return group;
}

// Filled in three steps into one dictionary. The default font is archived because its attributes
// hold a font object. The line breaking mode of 0 matters to loadDefaultFont: with it, a font
// without a paragraph style is left without one.
Ref<Dictionary> editorGroup()
{
    Ref<Dictionary> group = Dictionary::create({
        {QStringLiteral("global.maxUndoLevels"), 50},
        {QStringLiteral("global.GuiDelayTime"), 0.4},
        {QStringLiteral("global.countCharactersInStringIgnoringSpaces"), false},
        {QStringLiteral("global.lineBreakingMode"), 0},
        {QStringLiteral("global.showControlCharacters"), false},
        {QStringLiteral("global.controlCharactersColor"), colorText(0, 0.5, 1, 1)},
        {QStringLiteral("global.isRulerShown"), false},
        {QStringLiteral("global.measurementUnits"), 0},
        {QStringLiteral("global.defaultFont"), archived(systemFontAttributes())},
    });
    // The automatic text checks and substitutions all start off, so typed text stays as typed
    // until the user turns one on.
    for (const char* key : {"global.enable_spell_checking", "global.enable_grammer_checking",
             "global.enable_auto_spell_checking", "global.enable_data_detectors", "global.enable_smart_copy",
             "global.enable_smart_quotes", "global.enable_smart_dashes", "global.enable_smart_links",
             "global.enable_text_replacement"})
        group->setObject(false, QString::fromLatin1(key));
    // Merged into the same dictionary as the entries above. The four handle characters are strings
    // of one character: a bullet (U+2022), a white square (U+25FB), and small triangles pointing
    // right (U+25B8) and down (U+25BE).
    group->addEntriesFromDictionary(Dictionary({
        {QStringLiteral("global.allowHyphenation"), false},
        {QStringLiteral("global.showItemFrame"), true},
        {QStringLiteral("global.inheritTextAttributesOfPreviousSibling"), false},
        {QStringLiteral("global.pasteAsOutlineMode"), 0},
        {QStringLiteral("global.skipEmptyItemWhenPasteAsOutline"), false},
        {QStringLiteral("global.paste.handle_char.sibling"), QString(QChar(0x2022))},
        {QStringLiteral("global.paste.handle_char.attribute"), QString(QChar(0x25FB))},
        {QStringLiteral("global.paste.handle_char.collapse"), QString(QChar(0x25B8))},
        {QStringLiteral("global.paste.handle_char.expand"), QString(QChar(0x25BE))},
        {QStringLiteral("global.isItemsCombinedByDeleteKey"), false},
        {QStringLiteral("global.contextDependentAddNewItem"), true},
        {QStringLiteral("global.warnBeforeDeleteItem"), false},
        {QStringLiteral("global.onlyWarnWhenItemHasDescendants"), false},
        {QStringLiteral("global.showSelectionInfo"), true},
        {QStringLiteral("global.highlightWholeAreaOfSelectedItem"), true},
        {QStringLiteral("global.doubleClickToExpandParent"), false},
        {QStringLiteral("findPanel.highlightColor"), colorText(0, 1, 0, 1)},
    }));
    return group;
}

// Only switches and mode numbers, stored plainly. ApplicationDefaults keeps no decoded copy of
// this group, so savePreferences has nothing to reload for it and its values are seen through the
// snapshot.
Ref<Dictionary> dragAndDropGroup()
{
    return Dictionary::create({
        {QStringLiteral("global.linkFileMode"), 0},
        {QStringLiteral("global.fileLinkFormat"), 3},
        {QStringLiteral("global.fileLinkHandling"), 0},
        {QStringLiteral("global.linkFileTextMode"), 0},
        {QStringLiteral("global.showPointerToMoveItems"), true},
        {QStringLiteral("global.blinkPointerToMoveItems"), false},
        {QStringLiteral("global.showImagesOfDraggedItems"), true},
        {QStringLiteral("global.doesDraggingTextMoveItem"), false},
        {QStringLiteral("global.blinkPointerColorMode"), 0},
    });
}

// Ten entries, each with its own attributes and a numbered name. The whole list is archived, not
// entry by entry, because the attributes hold font objects; loadFavoriteFonts unarchives it in one
// go.
Ref<Dictionary> favoriteFontsGroup()
{
    Ref<Array> fonts = Array::create();
    // Counts from 1 because the number is shown: the names run from "Font 1" to "Font 10", with
    // the word translated. The translation must not contain a marker such as %1, since the second
    // arg() call would fill that instead of %2.
    for (int i = 1; i <= 10; ++i)
        fonts->addObject(Dictionary::create({{QStringLiteral("text attributes"), systemFontAttributes()},
            {QStringLiteral("name"), QStringLiteral("%1 %2").arg(localized("Font")).arg(i)}}));
    return Dictionary::create({{QStringLiteral("global.favorite_text_attributes"), archived(fonts)}});
}

// Yields two parallel lists in which a colour and its title share an index. loadColors reads them
// separately and does not compare their lengths, so an insertion or removal must keep both in
// step.
Ref<Dictionary> backgroundColorsGroup()
{
    // The size 32 is repeated as the loop's bound below; change both together. With fewer texts
    // than the size says, the rest would be null pointers and end up as empty colour texts.
    static const char* const colors[32]
        = {"[1.0000] [0.8706] [0.7412] [1.0000]", "[1.0000] [0.7490] [0.7490] [1.0000]",
            "[1.0000] [0.7490] [1.0000] [1.0000]", "[0.7490] [1.0000] [1.0000] [1.0000]",
            "[0.7490] [0.7490] [1.0000] [1.0000]", "[0.3765] [0.5000] [0.3765] [1.0000]",
            "[0.6000] [0.5255] [0.4510] [1.0000]", "[0.5000] [0.5000] [0.5000] [1.0000]",
            "[0.8471] [0.8549] [0.6000] [1.0000]", "[1.0000] [0.8000] [0.4000] [1.0000]",
            "[0.7137] [0.8392] [1.0000] [1.0000]", "[0.8588] [0.7373] [0.9961] [1.0000]",
            "[0.8784] [0.6824] [0.9961] [1.0000]", "[0.6039] [0.9059] [0.7294] [1.0000]",
            "[0.7255] [0.6824] [0.5020] [1.0000]", "[0.8235] [0.8235] [0.8235] [1.0000]",
            "[0.9059] [0.8941] [0.4314] [1.0000]", "[0.9961] [0.8824] [0.7647] [1.0000]",
            "[0.5490] [0.8078] [1.0000] [1.0000]", "[0.4392] [0.5647] [0.7922] [1.0000]",
            "[0.9843] [0.6902] [0.9961] [1.0000]", "[0.8353] [1.0000] [0.5176] [1.0000]",
            "[0.9294] [0.8235] [0.6510] [1.0000]", "[0.6392] [0.6392] [0.6392] [1.0000]",
            "[1.0000] [1.0000] [0.0000] [1.0000]", "[0.9961] [0.7373] [0.4745] [1.0000]",
            "[0.4627] [0.7137] [1.0000] [1.0000]", "[0.5961] [0.6078] [0.9961] [1.0000]",
            "[0.9843] [0.6157] [0.8039] [1.0000]", "[0.6353] [1.0000] [0.6353] [1.0000]",
            "[0.8078] [0.6588] [0.4353] [1.0000]", "[0.5490] [0.5490] [0.5490] [1.0000]"};
    Ref<Array> texts = Array::create();
    Ref<Array> titles = Array::create();
    // The index starts at 0 but the titles at 1: colour 0 is called "Color 1" and colour 31 "Color
    // 32".
    for (int i = 0; i < 32; ++i) {
        texts->addObject(QString::fromLatin1(colors[i]));
        titles->addObject(QStringLiteral("%1 %2").arg(localized("Color")).arg(i + 1));
    }
    // Both lists hold plain strings and need no archiving, unlike the favourite fonts.
    return Dictionary::create({{QStringLiteral("global.background_colors"), texts},
        {QStringLiteral("global.titles_for_background_colors"), titles}});
}

// The labels themselves are defined by the model, which gets the translation function as an
// argument. loadLabels expects each record to be a dictionary with a "color" text and a "label".
Ref<Dictionary> colorLabelsGroup()
{
    return Dictionary::create({{QStringLiteral("global.label"), model_defaults::defaultColorLabels(localized)}});
}

Ref<Dictionary> dateAndTimeGroup()
{
    // Ten slots that all start with the same format; in strftime notation %c is the locale's own
    // date and time.
    Ref<Array> stampFormats = Array::create();
    for (int i = 0; i < 10; ++i)
        stampFormats->addObject(QStringLiteral("%c"));
    // Naming the parameter type here allows each style to be written as a bare braced list inside
    // the outer one.
    auto style = [](std::initializer_list<std::pair<QString, Value>> entries) {
        return Dictionary::create(entries);
    };
    // Colours are kept as objects here, not as text, which is why the dictionary is archived
    // before it is stored. Saturday is blue, Sunday red and today orange; today's background has
    // an alpha of 0.3, so what lies beneath shows through.
    const Ref<Dictionary> calendar = Dictionary::create({
        {QStringLiteral("background"), style({{QStringLiteral("background color"), Color::clearColor()}})},
        {QStringLiteral("saturday"),
            style({{QStringLiteral("foreground color"), Color::colorWithCalibratedRed(0, 0, 1, 1)}})},
        {QStringLiteral("sunday"),
            style({{QStringLiteral("foreground color"), Color::colorWithCalibratedRed(1, 0, 0, 1)}})},
        {QStringLiteral("today"),
            style({{QStringLiteral("foreground color"), Color::colorWithCalibratedRed(0.9, 0.45, 0, 1)},
                {QStringLiteral("background color"), Color::colorWithCalibratedRed(1, 0.5, 0, 0.3)}})},
    });
    // The calendar styles are the only archived entry. With the two stamp formats, 5 March 2024 at
    // 9:07 reads 24/03/05 and 09:07:00.
    return Dictionary::create({
        {QStringLiteral("global.date_stamp_format"), QStringLiteral("%y/%m/%d")},
        {QStringLiteral("global.time_stamp_format"), QStringLiteral("%H:%M:%S")},
        {QStringLiteral("global.date_stamp_formats"), stampFormats},
        {QStringLiteral("global.week_number_show"), true},
        {QStringLiteral("global.week_number_system"), 0},
        {QStringLiteral("global.week_starts_monday"), false},
        {QStringLiteral("global.calendar_use_colors"), false},
        {QStringLiteral("global.calendar_styles"), archived(calendar)},
    });
}

} // namespace

// The order must match the array in defaultDictionary, which pairs names and groups by position.
// savePreferences tests for some of these names by their exact spelling; a name changed here alone
// would silently keep its decoded values from being reloaded.
QStringList ApplicationDefaults::groupNames()
{
    return {QStringLiteral("general"), QStringLiteral("document"), QStringLiteral("editor"),
        QStringLiteral("drag & drop"), QStringLiteral("favorite fonts"), QStringLiteral("background colors"),
        QStringLiteral("color labels"), QStringLiteral("key bindings"), QStringLiteral("date & time")};
}

// Two levels: group name, then preference key. doInitialization drops the group level when it
// registers the defaults, so a preference key must be unique across all groups, not just within
// its own.
Ref<Dictionary> ApplicationDefaults::defaultDictionary()
{
    // The key bindings have a single entry and are built in place. They stand at index 7, between
    // the colour labels (6) and date and time (8), as in groupNames.
    const Ref<Dictionary> groups[] = {generalGroup(), documentGroup(), editorGroup(), dragAndDropGroup(),
        favoriteFontsGroup(), backgroundColorsGroup(), colorLabelsGroup(),
        Dictionary::create({{QStringLiteral("global.keyBindingsSetNumber"), 0}}), dateAndTimeGroup()};
    Ref<Dictionary> all = Dictionary::create();
    const QStringList names = groupNames();
    // The number of names is the bound, so a name added to groupNames needs its group in the array
    // above, or the loop reads past the array's end.
    for (int i = 0; i < names.size(); ++i)
        all->setObject(groups[i], names[i]);
    return all;
}

} // namespace ziv
