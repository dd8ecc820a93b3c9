/*
 * Checks how the attribute dictionary of a document is filled, saved and restored. New documents
 * take their values from user preferences or from a dictionary handed in; saving gathers state
 * from the document and, when there is one, its window; restoring passes the stored values back to
 * that window. A scripted window supplies known answers and records what it is told, and a
 * temporary defaults object keeps the user's own preferences out. The last tests set single
 * attributes through setDocumentAttribute and follow the undo step, the window notification and
 * the marking of items as modified.
 */
#include "document/DocumentAttributes.h"

#include "model/Document.h"
#include "model/ModelDefaults.h"
#include "model/OutlineItem.h"
#include "platform/values/Archiver.h"
#include "platform/text/Color.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/UndoManager.h"
#include "platform/services/UserDefaults.h"
#include "toolbox/NotificationBus.h"

#include <QCoreApplication>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ziv {
namespace {

// A private defaults object in place of the user's, for one test.
class AttributesDefaults {
public:
    AttributesDefaults()
        : defaults(folder.filePath(QStringLiteral("attributes.defaults")))
    {
        // The defaults object is installed globally, so only one such scope should exist at a
        // time: the destructor resets the pointer to null and does not bring back an earlier
        // object.
        model_defaults::setUserDefaults(&defaults);
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the object it
    // names still exists.
    ~AttributesDefaults() { model_defaults::setUserDefaults(nullptr); }
    // Must stay declared before the defaults: members are built in declaration order, and the file
    // path of the defaults is taken from this folder. Destruction runs the other way, so the
    // folder is deleted last.
    QTemporaryDir folder;
    UserDefaults defaults;
};

// A top item with `count` children.
std::vector<OutlineItem*> attributesFillOutline(Document& document, int count)
{
    // The result holds the top item at index 0 and the children from index 1 in outline order, so
    // a count of 3 gives four entries. The pointers do not own the items and are usable only as
    // long as the document keeps them.
    Outline& outline = document.outline();
    Ref<OutlineItem> top = document.newItem();
    top->configureWithDictionary(nullptr);
    outline.addItem(top.get(), false, true);
    outline.setTopItem(top.get());
    std::vector<OutlineItem*> items {top.get()};
    OutlineItem* last = nullptr;
    for (int i = 0; i < count; ++i) {
        Ref<OutlineItem> item = document.newItem();
        item->configureWithDictionary(nullptr);
        // The first child goes under the top item and each later one directly below its
        // predecessor. This keeps the order of the returned vector equal to the order in the
        // outline.
        if (last)
            last->insertLowerItem(item.get());
        else
            top->insertChildItem(item.get());
        outline.addItem(item.get(), false, true);
        last = item.get();
        items.push_back(item.get());
    }
    outline.reconstructSerializedItemsIDs();
    return items;
}

// Answers what saving asks of a window from plain fields that a test sets beforehand, or from
// fixed frames, and keeps what restoring hands over. The fixed frames all differ, so a value
// stored under the wrong key shows up.
class ScriptedAttributesWindow : public DocumentAttributesWindow {
public:
    bool alive = true;
    bool commentOpen = false;
    std::vector<EditorPaneState> panes;
    std::vector<OutlineItem*> displayed;
    Ref<Array> connections;
    Ref<Array> hoist;
    Value foreground;
    QString name = QStringLiteral("Untitled 3");
    // Counts the calls, so a test can check that saving flushes the speaker's note exactly once.
    int speakersNoteSaved = 0;
    // Keeps the reference it was given, which lets a test compare identity and not only content.
    Ref<Dictionary> appliedToController;
    Value printInformationSet;

    void saveSpeakersNote() override { ++speakersNoteSaved; }
    std::vector<OutlineItem*> displayedItemsArray() override { return displayed; }
    Ref<Array> hoistHistoryArray() override { return hoist; }
    Ref<Array> connectionDescriptionArray() override { return connections; }
    void applyControllerAttributes(const Ref<Dictionary>& attributes) override
    {
        appliedToController = attributes;
    }
    // An arbitrary fixed number that the saving test expects to find again under the export format
    // key.
    int exportFileFormat() override { return 4; }
    QString displayName() override { return name; }
    std::vector<EditorPaneState> editorPanes() override { return panes; }
    bool isDocumentAlive() override { return alive; }
    bool isCommentPaneOpened() override { return commentOpen; }
    QRectF commentPaneFrame() override { return {0, 400, 600, 120}; }
    QRectF windowFrame() override { return {10, 20, 800, 600}; }
    QRectF sidePaneFrame() override { return {0, 0, 200, 600}; }
    QRectF topPaneFrame() override { return {0, 0, 800, 90}; }
    bool isSpeakersNoteVisible() override { return true; }
    Value toolbarForegroundColor() override { return foreground; }
    void setPrintInformation(const Value& information) override { printInformationSet = information; }
};

// One row: the preferences set by the user, the attribute to look at, and the value it must have
// once the defaults are written.
struct NewDefaultCase {
    const char* name;
    std::vector<std::pair<QString, Value>> preferences; // set by the user
    QString key;
    Value expected; // nil: the key is absent
};

TEST(DocumentAttributesTest, NewDocumentDefaultsFollowThePreferences)
{
    // Rows with an empty preference list test what is written when the user has set nothing:
    // either a value, or no key at all, as for the background colour and the format bar. Some
    // attributes are derived and not copied: closeNote set to true gives comment.open_pane false,
    // and isParagraphNumberShownOnColumn set to true gives line number mode 1.
    const NewDefaultCase cases[] = {
        {"format version", {}, "document.format_version", Value(2.0)},
        {"vertical grid", {}, "document.is_vertical_grid_on_column_shown", Value(true)},
        {"vertical header grid", {}, "document.is_vertical_grid_on_column_header_shown", Value(true)},
        {"no background colour registered", {}, "document.background_color", Value()},
        {"column display mode registered", {}, "document.column_display_mode", Value(-1)},
        {"column display mode set", {{"global.columnHeaderDisplayMode", 0}}, "document.column_display_mode",
            Value(0)},
        {"status indicators registered YES", {}, "document.show_status_indicators", Value(true)},
        {"root item registered NO", {}, "document.show_root_item", Value(false)},
        {"sort descending", {{"global.isRootItemShown", true}}, "document.sort_descending", Value(false)},
        {"encryption set", {{"global.isFileEncrypted", true}}, "document.use_encryption", Value(true)},
        {"compression registered NO", {}, "document.use_compression", Value(false)},
        {"opacity", {}, "window.opacity", Value(1.0)},
        {"connection lines registered YES", {}, "window.show_connection", Value(true)},
        {"format bar not registered", {}, "window.show_format_bar", Value()},
        {"format bar set", {{"global.isFormatToolbarShown", true}}, "window.show_format_bar", Value(true)},
        {"item bar set NO", {{"global.isItemToolbarShown", false}}, "window.show_item_bar", Value(false)},
        {"comments inline registered", {}, "comment.display_mode", Value(1)},
        {"comments in the pane", {{"global.comment_show_inline", 0}}, "comment.display_mode", Value(0)},
        {"comment pane open by default", {}, "comment.open_pane", Value(true)},
        {"comment pane closed", {{"global.closeNote", true}}, "comment.open_pane", Value(false)},
        {"grammar set", {{"global.enable_grammer_checking", true}}, "editor.grammer_checking", Value(true)},
        {"ruler registered NO", {}, "editor.show_ruler", Value(false)},
        {"line numbers off", {}, "editor.line_number_mode", Value(0)},
        {"line numbers on", {{"global.isParagraphNumberShownOnColumn", true}}, "editor.line_number_mode",
            Value(1)},
        {"editor zoom", {}, "editor.scaling_factor", Value(1.0)},
        {"comment zoom", {}, "comment.scaling_factor", Value(1.0)},
    };
    for (const NewDefaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh defaults object for each row, so that preferences set by one row cannot reach
        // the next. It has to be in place before the defaults are written below.
        AttributesDefaults scope;
        for (const auto& [key, value] : c.preferences)
            scope.defaults.setObject(value, key);
        Document document;
        // No dictionary is passed here, so the preferences come from the defaults object installed
        // above.
        DocumentAttributes(document).writeNewDocumentDefaults();
        const Value& stored = document.attributeForKey(c.key);
        if (c.expected.isNil()) {
            EXPECT_TRUE(stored.isNil());
        } else {
            EXPECT_EQ(stored, c.expected);
            // The type is compared as well, so that a number stored where a boolean belongs fails
            // even if the two should compare equal.
            EXPECT_EQ(stored.type(), c.expected.type());
        }
    }
}

// With an empty preference dictionary some keys still get a value: display mode -1, an open
// comment pane and line number mode 0. Keys that merely mirror a preference, such as the side pane
// and smart quotes, stay absent and are not stored as false.
TEST(DocumentAttributesTest, SnapshotWithoutPreferencesWritesOnlyFixedAndDerivedKeys)
{
    Document document;
    DocumentAttributes(document).writeNewDocumentDefaults(Dictionary::create());
    const Ref<Dictionary>& attributes = document.attributes();
    EXPECT_EQ(attributes->objectForKey(QStringLiteral("document.column_display_mode")), Value(-1));
    EXPECT_TRUE(attributes->boolForKey(QStringLiteral("comment.open_pane")));
    EXPECT_TRUE(attributes->objectForKey(QStringLiteral("window.show_side_pane")).isNil());
    EXPECT_TRUE(attributes->objectForKey(QStringLiteral("editor.smart_quotes")).isNil());
    EXPECT_EQ(attributes->objectForKey(QStringLiteral("editor.line_number_mode")), Value(0));
}

// The preference holds an archived colour, not a colour object. It must be data, must unarchive,
// and must yield a Color; each of the three failing rows breaks one of these conditions, and the
// attribute is then left out.
TEST(DocumentAttributesTest, BackgroundColourIsUnarchivedAndBadDataLeftOut)
{
    const Ref<Color> red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    const struct {
        const char* name;
        Value preference;
        bool expectColor;
    } cases[] = {
        {"archived colour", Value::data(archivedDataWithRootObject(Value(red))), true},
        {"damaged data", Value::data(QByteArray("not an archive")), false},
        {"archived string", Value::data(archivedDataWithRootObject(Value(QStringLiteral("red")))), false},
        {"a string", Value(QStringLiteral("red")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document document;
        // The preference is passed in directly, so this test needs no defaults object.
        DocumentAttributes(document).writeNewDocumentDefaults(
            Dictionary::create({{QStringLiteral("global.documentBackgroundColor"), c.preference}}));
        const Value& stored = document.attributeForKey(QStringLiteral("document.background_color"));
        if (c.expectColor)
            EXPECT_EQ(stored, Value(red));
        else
            EXPECT_TRUE(stored.isNil());
    }
}

// No window is given to DocumentAttributes here. Saving must then leave window keys from an
// earlier session alone, since there is nothing to read newer values from.
TEST(DocumentAttributesTest, SavingWithoutWindowKeepsWindowKeysAndTheUuid)
{
    Document document;
    DocumentAttributes attributes(document);
    document.setAttribute(Value::rect(QRectF(1, 2, 3, 4)), attribute_keys::kWindowFrame);
    // False for the comment pane and true for the speaker's note, so that a save which overwrote
    // either of them with a fixed value would be noticed in at least one case.
    document.setAttribute(Value(false), attribute_keys::kCommentOpenPane);
    document.setAttribute(Value(true), attribute_keys::kSpeakersNoteIsVisible);

    const Ref<Dictionary> stored = attributes.dictionaryFromDocument();
    EXPECT_EQ(stored.get(), document.attributes().get()); // the live dictionary, not a copy
    EXPECT_EQ(stored->objectForKey(attribute_keys::kFormatVersion), Value(2.0));
    // The header height that is written when no editor pane can report one.
    EXPECT_EQ(stored->objectForKey(attribute_keys::kColumnHeaderHeight), Value(18.0f));
    EXPECT_EQ(stored->objectForKey(attribute_keys::kWindowFrame), Value::rect(QRectF(1, 2, 3, 4)));
    EXPECT_FALSE(stored->boolForKey(attribute_keys::kCommentOpenPane));
    EXPECT_TRUE(stored->boolForKey(attribute_keys::kSpeakersNoteIsVisible));
    EXPECT_TRUE(stored->objectForKey(attribute_keys::kWindowFrameSplitEditors).isNil());
    // An empty outline names no items.
    EXPECT_TRUE(stored->objectForKey(attribute_keys::kRootItemId).isNil());
    EXPECT_TRUE(stored->objectForKey(attribute_keys::kVisibleTopItemId).isNil());

    // The identifier is created by the first save and must survive later ones, as the second call
    // checks.
    const QString uuid = stored->stringForKey(attribute_keys::kUuid);
    EXPECT_FALSE(uuid.isEmpty());
    attributes.dictionaryFromDocument();
    EXPECT_EQ(document.attributes()->stringForKey(attribute_keys::kUuid), uuid);
    // An empty string counts as missing: the next save must create a new identifier, different
    // from the earlier one.
    document.setAttribute(Value(QString()), attribute_keys::kUuid);
    attributes.dictionaryFromDocument();
    const QString renewed = document.attributes()->stringForKey(attribute_keys::kUuid);
    EXPECT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, uuid);
}

// Follows one save with a window attached, then a second one after the document has a file and the
// panes are gone.
TEST(DocumentAttributesTest, SavingGathersTheWindowAndControllerState)
{
    Document document;
    const std::vector<OutlineItem*> items = attributesFillOutline(document, 3);
    ScriptedAttributesWindow window;
    // The first displayed item is items[2], not the top item, so the visible top item and the root
    // item have different ids and cannot be mixed up unnoticed.
    window.displayed = {items[2], items[3]};
    // The two panes differ in header height, 22 and 18, and the second one has the focus. The
    // expected 22 therefore shows that the height is taken from the first pane and not from the
    // focused one.
    window.panes = {{QRectF(0, 0, 400, 300), QRectF(0, 50, 400, 250), false, 22.0},
        {QRectF(400, 0, 400, 300), QRectF(0, 0, 400, 300), true, 18.0}};
    window.commentOpen = true;
    window.foreground = Value(Color::blackColor());
    DocumentAttributes attributes(document, &window);
    // These attributes steer the save. The side pane is marked as shown, so its frame is stored;
    // the top pane is marked as hidden, so its frame is not, although the window would report one.
    document.setAttribute(Value(true), attribute_keys::kWindowShowSidePane);
    document.setAttribute(Value(false), attribute_keys::kWindowShowTopPane);
    // This empty array and the background colour below are stored beforehand, to show that saving
    // removes a stale entry and does not just skip writing a new one.
    document.setAttribute(Value(Array::create()), attribute_keys::kConnectionDescription);
    document.setAttribute(Value(Color::whiteColor()), attribute_keys::kToolbarBackgroundColor);

    const Ref<Dictionary> stored = attributes.dictionaryFromDocument();
    // The note is flushed by the save itself; the test does not ask for it.
    EXPECT_EQ(window.speakersNoteSaved, 1);
    EXPECT_EQ(stored->objectForKey(attribute_keys::kRootItemId), items[0]->uniqueId());
    // The id of the first entry in the displayed items.
    EXPECT_EQ(stored->objectForKey(attribute_keys::kVisibleTopItemId), items[2]->uniqueId());
    EXPECT_EQ(stored->objectForKey(attribute_keys::kLastSelectedExportFormat), Value(4));
    EXPECT_EQ(stored->stringForKey(attribute_keys::kTitle), QStringLiteral("Untitled 3"));
    EXPECT_EQ(stored->objectForKey(attribute_keys::kColumnHeaderHeight), Value(22.0f));
    // Empty collections and absent toolbar choices are removed, not stored empty.
    EXPECT_TRUE(stored->objectForKey(attribute_keys::kConnectionDescription).isNil());
    EXPECT_TRUE(stored->objectForKey(attribute_keys::kHoistingItems).isNil());
    EXPECT_TRUE(stored->objectForKey(attribute_keys::kToolbarBackgroundColor).isNil());
    EXPECT_EQ(stored->objectForKey(attribute_keys::kToolbarForegroundColor), Value(Color::blackColor()));
    // Window state: the open comment pane's frame is remembered for both layouts.
    EXPECT_TRUE(stored->boolForKey(attribute_keys::kCommentOpenPane));
    EXPECT_EQ(stored->objectForKey(attribute_keys::kCommentPaneHeight).toRect(), QRectF(0, 400, 600, 120));
    EXPECT_EQ(stored->objectForKey(attribute_keys::kCommentPaneWidth).toRect(), QRectF(0, 400, 600, 120));
    EXPECT_EQ(stored->objectForKey(attribute_keys::kWindowFrame).toRect(), QRectF(10, 20, 800, 600));
    EXPECT_EQ(stored->objectForKey(attribute_keys::kWindowSidebarLinkFrame).toRect(), QRectF(0, 0, 200, 600));
    EXPECT_TRUE(stored->objectForKey(attribute_keys::kWindowTopPaneFrame).isNil());
    const Ref<Dictionary> split = stored->dictionaryForKey(attribute_keys::kWindowFrameSplitEditors);
    // A fatal check, because the lines after it dereference the dictionary. The same holds for the
    // array and its count below.
    ASSERT_TRUE(split);
    EXPECT_EQ(split->objectForKey(QStringLiteral("number of panes")), Value(2));
    const Ref<Array> info = split->arrayForKey(QStringLiteral("pane info"));
    ASSERT_TRUE(info);
    ASSERT_EQ(info->count(), 2);
    EXPECT_FALSE(info->objectAtIndex(0).toDictionary()->boolForKey(QStringLiteral("focused view")));
    EXPECT_TRUE(info->objectAtIndex(1).toDictionary()->boolForKey(QStringLiteral("focused view")));
    // The visible rectangle of the first pane starts at y 50 while its frame starts at 0, so
    // storing the frame by mistake would fail here.
    EXPECT_EQ(info->objectAtIndex(0).toDictionary()->objectForKey(QStringLiteral("visible rect")).toRect(),
        QRectF(0, 50, 400, 250));

    // A document with a file takes its title from the file name; a closed pane drops the split info.
    document.setFileName(QStringLiteral("/tmp/some folder/Plans.ziv"));
    window.panes.clear();
    // The returned dictionary is not needed: saving writes into the attributes of the document,
    // which are read below.
    attributes.dictionaryFromDocument();
    EXPECT_EQ(document.attributes()->stringForKey(attribute_keys::kTitle), QStringLiteral("Plans.ziv"));
    EXPECT_TRUE(document.attributeForKey(attribute_keys::kWindowFrameSplitEditors).isNil());
}

// Covers the way back: obsolete or empty entries are dropped, the window receives its share, and
// print settings and pane frames are kept by DocumentAttributes for the next save.
TEST(DocumentAttributesTest, RestoringHandsTheKeysBack)
{
    Document document;
    ScriptedAttributesWindow window;
    DocumentAttributes attributes(document, &window);
    // Held in a variable so that the test can later tell the kept options from this very object.
    Ref<Dictionary> options = Dictionary::create({{QStringLiteral("header"), Value(true)}});
    Ref<Dictionary> restored = Dictionary::create(
        {{QStringLiteral("stylesheet"), Value(Array::create())}, {attribute_keys::kPrintingOptions, options},
            {attribute_keys::kPrintingInformation, Value(QStringLiteral("A4"))},
            {attribute_keys::kCommentPaneHeight, Value::rect(QRectF(0, 300, 500, 100))}});
    // Installed first and then passed back in below, so the object that is cleaned up is the
    // document's own dictionary and the removal of the stylesheet shows in the document.
    document.setAttributes(restored);

    attributes.setDocumentAttributes(document.attributes());
    EXPECT_TRUE(document.attributeForKey(QStringLiteral("stylesheet")).isNil());
    // The window gets the same dictionary object, not a copy.
    EXPECT_EQ(window.appliedToController.get(), document.attributes().get());
    EXPECT_EQ(window.printInformationSet, Value(QStringLiteral("A4")));
    ASSERT_TRUE(attributes.printOptions());
    // Equal in content but a separate object: changing the kept print options does not change the
    // dictionary they came from.
    EXPECT_NE(attributes.printOptions().get(), options.get());
    EXPECT_EQ(Value(attributes.printOptions()), Value(options));
    // The frame stored under the pane height key belongs to the horizontal split. No width key was
    // given, so the vertical frame stays null.
    EXPECT_EQ(attributes.splitEditorHorizontalFrame(), QRectF(0, 300, 500, 100));
    EXPECT_TRUE(attributes.splitEditorVerticalFrame().isNull());

    // The restored print state goes back out at the next save.
    attributes.dictionaryFromDocument();
    EXPECT_EQ(document.attributeForKey(attribute_keys::kPrintingOptions), Value(options));
    EXPECT_EQ(document.attributeForKey(attribute_keys::kPrintingInformation), Value(QStringLiteral("A4")));

    attributes.setDocumentAttributes(nullptr); // nothing to apply, nothing lost
    // The options restored earlier are still there after the call with null.
    EXPECT_TRUE(attributes.printOptions());
}

// Goes through the free function setDocumentAttribute, which also registers the undo step and
// posts the notification; the other tests write with Document::setAttribute or the saving code.
TEST(DocumentAttributesTest, SettingAnAttributeIsUndoneAndReportsTheWindowChange)
{
    Document document;
    UndoManager undo;
    document.setUndoManager(&undo);
    int changes = 0;
    // The address of the counter serves as the observer's identity and is needed again to remove
    // it at the end.
    addObserverOnMainThread(
        &changes, [&changes](const Notification&) { ++changes; }, ZiVWindowChangeNotification, Value());

    const QString key = QStringLiteral("document.is_locked");
    setDocumentAttribute(document, Value(true), key, QStringLiteral("Lock Document"));
    EXPECT_TRUE(document.attributes()->boolForKey(key));
    // The last argument of the call becomes the name of the undo action.
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Lock Document"));
    EXPECT_EQ(changes, 1);
    QCoreApplication::processEvents(); // closes the event's undo group
    undo.undo();
    EXPECT_TRUE(document.attributeForKey(key).isNil()); // the key was absent before
    undo.redo();
    EXPECT_TRUE(document.attributes()->boolForKey(key));

    setDocumentAttribute(document, Value(), key); // nil removes, without a notification
    EXPECT_TRUE(document.attributeForKey(key).isNil());
    // Still 1 from the first call: neither the undo, the redo nor the removal has posted another
    // change.
    EXPECT_EQ(changes, 1);
    // The callback refers to a local counter, so it must be removed before this function returns.
    NotificationCenter::defaultCenter().removeObserver(&changes);
    // The undo manager is declared after the document and so is destroyed first. Detaching it
    // keeps the document from holding a pointer to a dead object during its own destruction.
    document.setUndoManager(nullptr);
}

// Encryption and compression decide how items are stored, so switching either one means that every
// item has to be written again. Setting the value already in place, or an unrelated key, must not
// cause that.
TEST(DocumentAttributesTest, ChangingTheStoredFormMarksEveryItemModified)
{
    const struct {
        const char* name;
        QString key;
        Value value;
        bool marksAll;
    } cases[] = {
        {"encryption on", QStringLiteral("document.use_encryption"), Value(true), true},
        {"compression on", QStringLiteral("document.use_compression"), Value(true), true},
        {"compression unchanged", QStringLiteral("document.use_compression"), Value(false), false},
        {"another key", QStringLiteral("document.is_locked"), Value(true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document document;
        // Gives compression a known starting value, so that the third row really sets what is
        // already there.
        document.setAttribute(Value(false), QStringLiteral("document.use_compression"));
        const std::vector<OutlineItem*> items = attributesFillOutline(document, 4);
        // Building the outline may leave items marked as modified. The list is cleared so that
        // only the effect of the next call is counted.
        document.outline().clearModifiedItemsList();
        setDocumentAttribute(document, c.value, c.key);
        // Four children and the top item make five entries in the vector, so a marking row expects
        // 5 and the others 0.
        EXPECT_EQ(document.outline().modifiedItems()->count(), c.marksAll ? qsizetype(items.size()) : 0);
    }
}

} // namespace
} // namespace ziv
