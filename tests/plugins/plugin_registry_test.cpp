// The two registries and the options every plug-in shares: tags in registry order, saved options
// laid over the built-in ones and written back without losing other entries, the options view's
// controls, and the field accessors.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/DocumentPluginManagers.h"
#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/PluginOptionsView.h"
#include "platform/services/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

using namespace ziv;
using namespace ziv::test;

// Pins the exact order of both format lists, since a tag is just a position in them. Adding a
// format in the middle shifts the tags of the ones after it.
TEST(PluginRegistry, TagsArePositionsAmongTheFormatsOfThisBuild)
{
    // The folder is declared first so that it is destroyed last, after the managers and the
    // defaults kept inside it. Each test that needs stored options starts with its own empty
    // defaults this way.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    DocumentExportPluginManager exports(&defaults);
    QStringList identifiers;
    for (auto* plugin : exports.plugins())
        identifiers.append(plugin->identifier());
    // These strings are more than labels: the same identifiers are the keys under which each
    // format's options are saved, as the next test shows. Changing one would cut users off from
    // the options stored under the old name.
    EXPECT_EQ(identifiers, (QStringList {QStringLiteral("HTML (QUR file export)"),
                               QStringLiteral("HTML with styles (QUR file export)"), QStringLiteral("OPML (QUR file export)"),
                               QStringLiteral("RTF (QUR file export)"),
                               QStringLiteral("RTF with multiple columns (QUR file export)"),
                               QStringLiteral("Text (QUR file export)"), QStringLiteral("Text In Fixed Width (QUR file export)"),
                               QStringLiteral("Doc HTML (QUR file export)"), QStringLiteral("DOC (ziv file export)"),
                               QStringLiteral("raw XML (QUR file export)")}));
    // With ten formats the last valid index is 9, so 10 is the first one past the end. It and -1
    // must give null, not a neighbouring plug-in.
    EXPECT_EQ(exports.pluginAtIndex(identifiers.size()), nullptr);
    EXPECT_EQ(exports.pluginAtIndex(-1), nullptr);
    DocumentImportPluginManager imports(&defaults);
    // The list is reused for the import formats, so the export names have to go first.
    identifiers.clear();
    for (auto* plugin : imports.plugins())
        identifiers.append(plugin->identifier());
    EXPECT_EQ(identifiers, (QStringList {QStringLiteral("ACTA/ACTA 7 (QUR file import)"),
                               QStringLiteral("MORE (ziv file import)"), QStringLiteral("OPML (QUR file import)"), QStringLiteral("RTF/RTFD (QUR file import)"),
                               QStringLiteral("Text (QUR file import)"), QStringLiteral("Doc (ziv file import)"),
                               QStringLiteral("Raw XML (QUR file import)")}));
    for (auto* plugin : imports.plugins())
        EXPECT_FALSE(plugin->displayName().isEmpty());
}

// Covers the round trip through the user defaults: what the manager takes from the stored
// dictionary when it is built, and what it puts back on saving.
TEST(PluginRegistry, SavedOptionsAreLaidOverAndWrittenBackKeepingOtherEntries)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
    // The stored dictionary holds one entry per format identifier. The text entry has one real
    // option, 2 spaces, and one key that the format does not know; the other entry belongs to a
    // format that no plug-in claims.
    defaults.setObject(Dictionary::create({
                           {QStringLiteral("Text (QUR file export)"),
                               Dictionary::create({{kTextNumberOfSpacesKey, 2}, {QStringLiteral("unused key"), QStringLiteral("kept")}})},
                           {QStringLiteral("Retired (QUR file export)"), Dictionary::create({{QStringLiteral("x"), 1}})},
                       }),
        kFileExportPluginDefaultsKey);
    DocumentExportPluginManager exports(&defaults);
    DocumentExportText* text = nullptr;
    // Keeps the first plug-in that casts to the text exporter, so a later one that also casts to
    // it cannot take its place.
    for (auto* plugin : exports.plugins())
        if (!text)
            text = dynamic_cast<DocumentExportText*>(plugin);
    ASSERT_TRUE(text);
    // The 2 can only come from the stored entry read by the manager's constructor, as the test
    // sets no option on the plug-in itself.
    EXPECT_EQ(text->defaults()->integerForKey(kTextNumberOfSpacesKey), 2);
    EXPECT_TRUE(text->defaults()->boolForKey(kTextIncludesNotesKey)) << "a key the saved options lack keeps its default";
    // The states of the controls are held apart from the defaults, so they are filled from the
    // defaults before one is read.
    text->synchronizeToDefaults();
    EXPECT_EQ(text->controlState(kTextNumberOfSpacesKey).toInt(), 2);

    // Saving has to merge into the stored dictionary. Writing only what the plug-ins know would
    // drop both the foreign entry and the unknown key checked below.
    exports.savePluginsDefaults();
    const Ref<Dictionary> saved = defaults.dictionaryForKey(kFileExportPluginDefaultsKey);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->dictionaryForKey(QStringLiteral("Retired (QUR file export)"))) << "a format not built here keeps its entry";
    EXPECT_EQ(saved->dictionaryForKey(QStringLiteral("Text (QUR file export)"))->stringForKey(QStringLiteral("unused key")),
        QStringLiteral("kept"));
    // Nothing was stored for this format before, so its entry comes from its built-in options.
    EXPECT_TRUE(saved->dictionaryForKey(QStringLiteral("OPML (QUR file export)")));
    EXPECT_FALSE(saved->containsKey(QStringLiteral("raw XML (QUR file export)"))) << "a format without options has no entry";
}

// An option has two values: the working state that a control edits and an export uses, and the
// default behind it. The test moves the notes option between the two in both directions.
TEST(PluginOptions, AChangeIsUsedOnceUnlessSavedAsDefault)
{
    DocumentExportText text;
    // Changes the working state alone. The default stays true, and the difference is what enables
    // saving.
    text.parameterDidChange(kTextIncludesNotesKey, false);
    EXPECT_TRUE(text.isSaveAsDefaultEnabled());
    EXPECT_FALSE(text.controlState(kTextIncludesNotesKey).toBool());
    EXPECT_TRUE(text.defaults()->boolForKey(kTextIncludesNotesKey));
    text.synchronizeToDefaults();
    EXPECT_TRUE(text.controlState(kTextIncludesNotesKey).toBool()) << "forgotten without Save As Default";
    EXPECT_FALSE(text.isSaveAsDefaultEnabled());

    // The same change again, this time stored: changeDefaults(1) copies the working state into the
    // defaults, after which nothing is left to save.
    text.parameterDidChange(kTextIncludesNotesKey, false);
    text.changeDefaults(1);
    EXPECT_FALSE(text.defaults()->boolForKey(kTextIncludesNotesKey));
    EXPECT_FALSE(text.isSaveAsDefaultEnabled());
    // Here the stored value is false from the step above. The state goes to true, and
    // changeDefaults(0) brings it back to the stored false, not to the built-in true.
    text.parameterDidChange(kTextIncludesNotesKey, true);
    text.changeDefaults(0);
    EXPECT_FALSE(text.controlState(kTextIncludesNotesKey).toBool()) << "revert shows the stored options";
}

// Drives the real widgets, so it covers the wiring in both directions: states into controls, and
// control signals into parameterDidChange.
TEST(PluginOptions, TheOptionsViewShowsTheStatesAndReportsChanges)
{
    DocumentExportText text;
    auto* view = dynamic_cast<PluginOptionsView*>(text.accessoryView());
    ASSERT_TRUE(view);
    EXPECT_EQ(text.accessoryView(), view) << "made once";
    // Each cast also checks the kind of control: a check box for a switch, a combo box for a
    // choice and a spin box for a number. A missing or different control gives null and stops the
    // test at the assertion.
    auto* indent = qobject_cast<QCheckBox*>(view->controlForKey(kTextExportIndentKey));
    auto* character = qobject_cast<QComboBox*>(view->controlForKey(kTextTypeOfPrecedingStringKey));
    auto* spaces = qobject_cast<QSpinBox*>(view->controlForKey(kTextNumberOfSpacesKey));
    ASSERT_TRUE(indent && character && spaces);
    EXPECT_TRUE(indent->isChecked());
    EXPECT_FALSE(spaces->isEnabled()) << "spaces count only with the space character";
    EXPECT_FALSE(view->saveAsDefaultButton()->isEnabled());

    // findData looks for the entry whose data is 1, which need not be at index 1. Qt emits
    // activated only when a user picks an entry, not for setCurrentIndex, so the test emits it by
    // hand.
    character->setCurrentIndex(character->findData(1));
    emit character->activated(character->currentIndex());
    EXPECT_EQ(text.controlState(kTextTypeOfPrecedingStringKey).toInt(), 1);
    EXPECT_TRUE(spaces->isEnabled());
    EXPECT_TRUE(view->saveAsDefaultButton()->isEnabled());

    // Unlike the combo box, setChecked emits toggled by itself. With indenting off the choice of
    // character has no effect, so that control is disabled too.
    indent->setChecked(false);
    EXPECT_FALSE(text.controlState(kTextExportIndentKey).toBool());
    EXPECT_FALSE(character->isEnabled());

    // click() does nothing on a disabled button, so this step relies on the changes above having
    // enabled it.
    view->saveAsDefaultButton()->click();
    EXPECT_FALSE(text.defaults()->boolForKey(kTextExportIndentKey));
    EXPECT_FALSE(view->saveAsDefaultButton()->isEnabled());
}

// A value lives two levels deep, under item[field][key]. The test covers a field entry of the
// wrong type, a missing entry and a null field name.
TEST(PluginFieldAccessors, ReadAndWriteFieldsWithoutEverWritingIntoAForeignEntry)
{
    // The text field holds a bare string where a dictionary is expected.
    Ref<Dictionary> item = Dictionary::create({{FieldText, QStringLiteral("not a dictionary")}});
    EXPECT_TRUE(DocumentImportExportBase::objectForKey(KeyValue, FieldText, item).isNil());
    EXPECT_TRUE(DocumentImportExportBase::objectForKey(KeyValue, FieldComment, item).isNil());
    EXPECT_TRUE(DocumentImportExportBase::objectForKey(KeyValue, QString(), item).isNil());

    // A nil value must leave even an unsuitable entry as it was, so a caller can pass on an absent
    // value without checking it.
    DocumentImportExportBase::setObject(Value(), KeyValue, FieldText, item);
    EXPECT_EQ(item->stringForKey(FieldText), QStringLiteral("not a dictionary")) << "nil stores and removes nothing";
    // A real value replaces the string with a new dictionary that holds it. In the next case the
    // comment field does not exist yet and is created.
    DocumentImportExportBase::setObject(QStringLiteral("x"), KeyValue, FieldText, item);
    EXPECT_EQ(DocumentImportExportBase::objectForKey(KeyValue, FieldText, item).toString(), QStringLiteral("x"));
    DocumentImportExportBase::setObject(QStringLiteral("y"), KeyValue, FieldComment, item);
    EXPECT_EQ(DocumentImportExportBase::objectForKey(KeyValue, FieldComment, item).toString(), QStringLiteral("y"));
}

// In the records "child" leads one level down and "lower" to the next sibling. The result is node
// 1 with the descendants 2 and 3, followed by node 4.
TEST(PluginFieldAccessors, LinkedRecordsBecomeOutlineNodes)
{
    // a (child b (lower c)), lower d
    Ref<Dictionary> c = Dictionary::create({{QStringLiteral("ID"), 3}});
    // The records are built from the end of each chain backwards, because a record needs the one
    // it points to.
    Ref<Dictionary> b = Dictionary::create({{QStringLiteral("ID"), 2}, {QStringLiteral("lower"), c}});
    Ref<Dictionary> d = Dictionary::create({{QStringLiteral("ID"), 4}});
    Ref<Dictionary> a = Dictionary::create({{QStringLiteral("ID"), 1}, {QStringLiteral("child"), b}, {QStringLiteral("lower"), d}});
    Ref<Array> outline = Array::create();
    DocumentImportExportBase::recursiveCreateOutline(outline, a);
    // Only 1 and 4 are at the top. Record 3 hangs from 2 by "lower", so it joins 2 among the
    // descendants of 1 and does not go below 2.
    ASSERT_EQ(outline->count(), 2);
    const Ref<Array> children = outline->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("descendants"));
    ASSERT_TRUE(children);
    EXPECT_EQ(children->count(), 2);
    EXPECT_EQ(children->objectAtIndex(1).toDictionary()->objectForKey(QStringLiteral("ID")).toInt(), 3);
    // A record without a child gets no descendants key at all, not an empty array.
    EXPECT_FALSE(outline->objectAtIndex(1).toDictionary()->containsKey(QStringLiteral("descendants")));
}

// Zero is reserved as an item id, so an imported item that uses it gets the highest id in use plus
// one: with 0 and 5 present, 6.
TEST(PluginFieldAccessors, AnItemNumberedZeroIsRenumberedInItemsAndNodes)
{
    Ref<Dictionary> items = Dictionary::create();
    for (int id : {0, 5})
        items->setObject(Dictionary::create({{FieldItem, Dictionary::create({{KeyUniqueId, Value::unsignedInteger(id)}})}}),
            QString::number(id));
    // The node with id 0 sits below the node with id 5, so renumbering must go through the
    // descendants and not just the top nodes.
    Ref<Array> outline = Array::create({Value(Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(5)},
        {QStringLiteral("descendants"), Array::create({Value(Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(0)}}))})}}))});
    Ref<Dictionary> result = Dictionary::create({{QStringLiteral("items"), items}, {QStringLiteral("outline"), outline}});
    DocumentImportExportBase::renumberReservedItemIdOfImportResult(result);
    // The lookup still goes by the key "0"; what changed is the id stored inside the item.
    EXPECT_EQ(DocumentImportExportBase::objectForKey(KeyUniqueId, FieldItem, items->dictionaryForKey(QStringLiteral("0"))).toUInt64(), 6u);
    EXPECT_EQ(outline->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("descendants"))->objectAtIndex(0).toDictionary()
                  ->objectForKey(QStringLiteral("ID")).toUInt64(),
        6u);
}
