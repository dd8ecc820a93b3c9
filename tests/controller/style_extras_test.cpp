// Item stylesheets on the clipboard, in files and the library; the merge of a rule into a
// stylesheet; named styles and their linked files; borders by position, cluster and attribute.
#include "style_extras_fixture.h"

#include "platform/files/Md5.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserEvent.h"
#include "platform/values/Archiver.h"
#include "toolbox/Files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ziv::test {

namespace {

// Checks how item stylesheets, named styles and borders change under controller commands, and what
// undo brings back. describeRules turns a rule array into one line of text, so whole stylesheets
// can be compared as strings, while the other helpers build files and tag lists as input. A
// typical test adds items, calls settle, selects, runs a command inside userEvent and then reads
// labels or own rules. Label numbers show which stylesheet was applied. Commands that must do
// nothing are checked through canUndo, which tells something only if the setup left no undo step
// behind.
QString describeRules(const Ref<Array>& rules)
{
    QStringList parts;
    // A null array gives an empty text, the same as an array without rules, so an expected ""
    // covers both.
    if (rules)
        for (const Value& value : *rules) {
            Ref<Dictionary> rule = value.toDictionary();
            // A color-label rule of value 3 for levels 0 to 0 becomes "color-label 0-0 3"; a rule
            // without a value ends after the levels.
            QString text = QStringLiteral("%1 %2-%3")
                               .arg(rule->stringForKey(QStringLiteral("format")))
                               .arg(rule->integerForKey(QStringLiteral("level from")))
                               .arg(rule->integerForKey(QStringLiteral("level to")));
            const Value v = rule->objectForKey(QStringLiteral("value"));
            // Dictionary values are borders, written as side and style name, as in
            // "left:dashed,right:double". A side whose style has no name shows nothing after the
            // colon.
            if (v.isDictionary()) {
                QStringList sides;
                for (const QString& side : v.toDictionary()->allKeys()) {
                    Ref<Dictionary> style = v.toDictionary()->dictionaryForKey(side);
                    sides.append(side + QLatin1Char(':')
                        + (style ? style->stringForKey(QStringLiteral("style")) : QString()));
                }
                // Sorted so that the text doesn't depend on the order in which the dictionary
                // returns its keys.
                sides.sort();
                text += QLatin1Char(' ') + sides.join(QLatin1Char(','));
            } else if (!v.isNil()) {
                // A true value prints as 1, which is why the bookmark rules below are expected as
                // "bookmark 0-0 1".
                text += QLatin1Char(' ') + v.description();
            }
            parts.append(text);
        }
    return parts.join(QStringLiteral(" | "));
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The file is closed when
// the helper returns, so its content is on disk before a command reads it. Any root value is
// archived, which lets tests write readable archives of the wrong shape.
void writeStylesheetFile(const QString& path, const Value& root)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archivedDataWithRootObject(root));
}

// The color only picks a label number: "red" gives 1 and any other text 2. Tests tell by that
// number whether a file was read and which version of it.
Ref<Dictionary> stylesheetFileContent(const QString& title, const QString& color)
{
    Ref<Dictionary> set = defaultEmptyStylesheets();
    addRuleForIdentifierToStylesheet(
        makeRule(QStringLiteral("color-label"), 0, 0, color == QStringLiteral("red") ? 1 : 2), FieldItem,
        set);
    // In a file the stylesheet and title stand at the top level. The library wraps this dictionary
    // under "object", and a named style under "stylesheet document".
    Ref<Dictionary> content = Dictionary::create();
    content->setObject(set, QStringLiteral("stylesheet"));
    content->setObject(title, QStringLiteral("title"));
    return content;
}

} // namespace

// --- Merging a rule into a stylesheet ---

TEST(AddRuleToStylesheet, MergeTable)
{
    // One merge: the rules there at the start, the rule added, and the describeRules text expected
    // after it, where the order of the rules counts.
    struct Case {
        const char* name;
        std::vector<Ref<Dictionary>> before;
        Ref<Dictionary> added;
        const char* after;
    };
    // A rule is matched by format and level range together. With the same format but other levels
    // the new rule goes in front of the old one; with a new format it goes to the end. Borders
    // merge side by side: top and left solid, plus left dashed, an empty top and right double,
    // leave left dashed and right double. A border with no sides left disappears.
    const Case cases[] = {
        {"same scope replaced", {makeRule("color-label", 0, 0, 1)}, makeRule("color-label", 0, 0, 3),
            "color-label 0-0 3"},
        {"other levels kept, new one goes first", {makeRule("color-label", 1, 1, 1)},
            makeRule("color-label", 0, 0, 3), "color-label 0-0 3 | color-label 1-1 1"},
        {"other format appended", {makeRule("color-label", 0, 0, 1)}, makeRule("bookmark", 0, 0, true),
            "color-label 0-0 1 | bookmark 0-0 1"},
        {"without value removes", {makeRule("color-label", 0, 0, 1), makeRule("bookmark", 0, 0, true)},
            makeRule("color-label", 0, 0), "bookmark 0-0 1"},
        {"without value and nothing to remove", {makeRule("bookmark", 0, 0, true)},
            makeRule("color-label", 0, 0), "bookmark 0-0 1"},
        {"border sides merged, empty sides dropped",
            {makeRule("border", 0, 0, box({{"top", "solid"}, {"left", "solid"}}))},
            makeRule("border", 0, 0, box({{"left", "dashed"}, {"top", nullptr}, {"right", "double"}})),
            "border 0-0 left:dashed,right:double"},
        {"border left without sides removed", {makeRule("border", 0, 0, box({{"top", "solid"}}))},
            makeRule("border", 0, 0, box({{"top", nullptr}, {"bottom", nullptr}})), ""},
        {"new border keeps only non-empty sides", {},
            makeRule("border", 0, 0, box({{"top", nullptr}, {"left", "none"}})), "border 0-0 left:none"},
        {"new border of only empty sides adds nothing", {}, makeRule("border", 0, 0, box({{"top", nullptr}})),
            ""},
        {"border of another range untouched", {makeRule("border", 0, 999, box({{"top", "solid"}}))},
            makeRule("border", 0, 0, box({{"left", "solid"}})),
            "border 0-0 left:solid | border 0-999 top:solid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case keeps the rules of one merge out of the next.
        StyleExtrasFixture f;
        f.settle();
        Ref<Array> rules = Array::create();
        for (const Ref<Dictionary>& rule : c.before)
            rules->addObject(rule);
        Ref<Dictionary> set = stylesheetsForItem(f.root, f.document->columns().columnsDictionary(), true);
        Ref<Dictionary> entry = set->dictionaryForKey(FieldItem);
        // Puts the starting rules straight into the root item's entry, so the case begins with
        // exactly these and no command has run.
        entry->setObject(rules, QStringLiteral("stylesheet"));
        addRuleForIdentifierToStylesheet(c.added, FieldItem, set);
        // Reads the array back from the entry and not from the local one, so the check holds
        // whether the merge edits the array in place or stores a new one.
        EXPECT_EQ(describeRules(entry->arrayForKey(QStringLiteral("stylesheet"))).toStdString(), c.after);
    }
}

// Sets rules on the top item and reads the effect on its child. After the undo the label must be
// back at 0 and differenceFromFreshApplication must report nothing, so no leftover of the rule may
// stay on the items.
TEST(AddRuleToStylesheet, RulesOnTheDocumentStylesheetWithUndo)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    Ref<Array> rules = Array::create();
    // Levels start at 1, one below the item that holds the rule, so the child a is covered and the
    // top item itself is not.
    rules->addObject(makeRule("color-label", 1, 999, 2));
    f.userEvent([&] { f.controller->setStyleSheetForItemToRootItem(rules); });
    EXPECT_EQ(f["a"]->labelNumber(), 2);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(f["a"]->labelNumber(), 0);
    EXPECT_EQ(differenceFromFreshApplication(f), "");
}

// --- The clipboard, files and the library ---

TEST(ItemStylesheet, CopyPasteRoundTripAndOneUndo)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.child("root", "b");
    f.child("root", "c");
    f.settle();
    f.select({"a"});
    // Choosing a label gives a a rule of its own, which is what makes it worth copying. b has
    // none.
    f.controller->selectLabel(3, true);
    f.settle();
    f.select({"b"});
    f.controller->copyStylesheet();
    EXPECT_EQ(f.owner.beeps, 1) << "b has no rules of its own";
    // A refused copy must leave the pasteboard as it was, here still without types.
    EXPECT_TRUE(f.services.pasteboard.types().isEmpty());
    f.select({"a"});
    f.controller->copyStylesheet();
    Ref<Dictionary> copied
        = decodeStylesheetPasteboardData(f.services.pasteboard.dataForType(StylesheetPasteboardType));
    ASSERT_TRUE(copied);
    // The title of a copied stylesheet is the id of its source item, written as text.
    EXPECT_EQ(copied->dictionaryForKey(QStringLiteral("stylesheet document"))
                  ->stringForKey(QStringLiteral("title")),
        QString::number(f["a"]->uniqueIdValue()));
    f.select({"b", "c"});
    // One paste to two items must be one undo step: a single undo clears both labels, and canUndo
    // is then false. That last check also needs the label choice above to have left the undo stack
    // by the time of the paste.
    f.userEvent([&] { f.controller->pasteStylesheet(); });
    EXPECT_EQ(f["b"]->labelNumber(), 3);
    EXPECT_EQ(f["c"]->labelNumber(), 3);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(f["b"]->labelNumber(), 0);
    EXPECT_EQ(f["c"]->labelNumber(), 0);
    EXPECT_FALSE(f.owner.undo.canUndo());
}

// Feeds the paste command five bad inputs in turn. None may change the label or leave an undo
// step, and label 2 is set beforehand so that a paste that wiped the rules would show.
TEST(ItemStylesheet, MalformedClipboardDataIsNothingToPaste)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    f.select({"a"});
    f.controller->selectLabel(2, true);
    f.settle();
    // The outer key is right, but the document inside has only a title and no stylesheet.
    Ref<Dictionary> withoutSet = Dictionary::create();
    Ref<Dictionary> document = Dictionary::create();
    document->setObject(QStringLiteral("1"), QStringLiteral("title"));
    withoutSet->setObject(document, QStringLiteral("stylesheet document"));
    Ref<Dictionary> wrongKey = Dictionary::create();
    wrongKey->setObject(document, QStringLiteral("something else"));
    // Covers the two wrong shapes, an archive whose root is plain text, bytes that are no archive,
    // and no bytes at all.
    const QByteArray inputs[] = {archivedDataWithRootObject(withoutSet), archivedDataWithRootObject(wrongKey),
        archivedDataWithRootObject(Value(QStringLiteral("text"))), QByteArray("garbage"), QByteArray()};
    for (const QByteArray& data : inputs) {
        // The type is declared again each time, so the command finds the stylesheet type on offer
        // and has to judge the data itself.
        f.services.pasteboard.declareTypes({StylesheetPasteboardType});
        f.services.pasteboard.setData(data, StylesheetPasteboardType);
        f.controller->pasteStylesheet();
        EXPECT_EQ(f["a"]->labelNumber(), 2);
        EXPECT_FALSE(f.owner.undo.canUndo());
    }
}

// With nothing selected, paste and delete work on the top item, which holds the document
// stylesheet; saving takes the item at the cursor.
TEST(ItemStylesheet, WithoutTargetsTheDocumentStylesheetAndTheLibrary)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    Ref<Dictionary> entry = Dictionary::create();
    entry->setObject(
        stylesheetFileContent(QStringLiteral("Green"), QStringLiteral("green")), QStringLiteral("object"));
    f.extras.library->addObject(entry);
    // The library has one entry, so 0 is the only valid index: -1 lies before it, 1 just past the
    // end and 7 well beyond.
    for (int index : {-1, 1, 7})
        f.controller->pasteStyleSheetsFromLibrary(index);
    EXPECT_FALSE(f.owner.undo.canUndo());
    f.userEvent([&] { f.controller->pasteStyleSheetsFromLibrary(0); });
    EXPECT_TRUE(f.ownRule("root", FieldItem, QStringLiteral("color-label"))) << "no selection: the top item";
    EXPECT_EQ(f.owner.undo.undoActionName(),
        localizedString(QStringLiteral("UndoStrings"), QStringLiteral("Change Style Sheet")));
    f.userEvent([&] { f.controller->deleteStylesheet(); });
    EXPECT_FALSE(f.ownRule("root", FieldItem, QStringLiteral("color-label")));

    // Saving: the item at the cursor, to the library with tag 0 (refreshing the list), else a file.
    f.controller->setCursoredItemPointer(f["a"]->pointerDictionary(), false);
    f.controller->saveStyleSheetsToLibrary(0);
    EXPECT_TRUE(f.extras.saved.empty()) << "a has no rules";
    f.select({"a"});
    f.controller->selectLabel(1, true);
    f.controller->saveStyleSheetsToLibrary(0);
    f.controller->saveStyleSheetsToLibrary(3);
    ASSERT_EQ(f.extras.saved.size(), 2u);
    EXPECT_EQ(f.extras.saved[0].first, QStringLiteral("library"));
    EXPECT_EQ(f.extras.saved[1].first, QStringLiteral("file"));
    // Neither the refused save nor the save to a file may refresh the list, so the one library
    // save accounts for the count of 1.
    EXPECT_EQ(f.extras.libraryUpdates, 1);
}

// Three ways for a file to be bad: an archive of the wrong shape, bytes that are no archive, and a
// path with no file. The bad ones run first, so canUndo can show that none changed the document
// before the good file is applied.
TEST(ItemStylesheet, FileReaderTakesOnlyWellFormedStylesheetFiles)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.ziv2_stylesheet"));
    writeStylesheetFile(good, stylesheetFileContent(QStringLiteral("Red"), QStringLiteral("red")));
    const QString wrongShape = folder.filePath(QStringLiteral("shape.ziv2_stylesheet"));
    Ref<Dictionary> bad = Dictionary::create();
    // The key is the expected one but holds text, so a reader that checks only for the key would
    // take this file.
    bad->setObject(QStringLiteral("not a set"), QStringLiteral("stylesheet"));
    writeStylesheetFile(wrongShape, bad);
    const QString garbage = folder.filePath(QStringLiteral("garbage.ziv2_stylesheet"));
    {
        // The block closes the file before the command reads it.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an archive");
    }
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    f.select({"a"});
    for (const QString& path :
        {wrongShape, garbage, folder.filePath(QStringLiteral("missing.ziv2_stylesheet"))}) {
        f.extras.chosenFile = path;
        f.controller->pasteStyleSheetsFromFile();
    }
    EXPECT_FALSE(f.owner.undo.canUndo());
    f.extras.chosenFile = good;
    f.userEvent([&] { f.controller->pasteStyleSheetsFromFile(); });
    // The good file was written with "red", which stylesheetFileContent turns into label 1.
    EXPECT_EQ(f["a"]->labelNumber(), 1);
}

// --- Named styles ---

namespace {

// Builds a document tag list from names and labels. A tag holds its name and an array with one
// entry, whose "stylesheet document" carries the actual rules. The position in the list is the
// index that setNamedStyleToItem takes, so names may be empty or repeated.
Ref<Array> namedStyles(std::initializer_list<std::pair<const char*, int>> styles)
{
    Ref<Array> tags = Array::create();
    for (const auto& [name, label] : styles) {
        Ref<Dictionary> set = defaultEmptyStylesheets();
        addRuleForIdentifierToStylesheet(
            makeRule(QStringLiteral("color-label"), 0, 0, label), FieldItem, set);
        Ref<Dictionary> document = Dictionary::create();
        document->setObject(set, QStringLiteral("stylesheet"));
        document->setObject(QString::fromLatin1(name), QStringLiteral("title"));
        Ref<Dictionary> entry = Dictionary::create();
        entry->setObject(document, QStringLiteral("stylesheet document"));
        Ref<Array> entries = Array::create();
        entries->addObject(entry);
        Ref<Dictionary> tag = Dictionary::create();
        tag->setObject(QString::fromLatin1(name), QStringLiteral("name"));
        tag->setObject(entries, QStringLiteral("stylesheet"));
        tags->addObject(tag);
    }
    return tags;
}

// Gives a null string when the tag column is nil or holds something else. Qt compares a null
// string as equal to an empty one, so a test that must tell the two apart has to read the value
// itself.
QString tagText(ControllerFixture& f, const std::string& name)
{
    const Value value = f[name]->objectForKey(KeyValue, ColumnTag);
    auto text = value.as<AttributedString>();
    return text ? text->string() : QString();
}

} // namespace

// The item stores names and not indexes, so choosing works as a toggle on the name, and with two
// tags called Red the first one decides the label.
TEST(NamedStyles, ChoosingTogglesNamesAndStaleTagsDoNothing)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.child("root", "b");
    f.settle();
    f.controller->setDocumentTags(namedStyles({{"Red", 1}, {"", 2}, {"Red", 3}}));
    ASSERT_EQ(f.extras.namedStyleMenu.size(), 3u);
    // The menu must tell its entries apart even where the names don't: an empty name is shown as
    // Untitled, and the second Red gets a title of its own.
    EXPECT_EQ(f.extras.namedStyleMenu[1].title,
        localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")));
    EXPECT_NE(f.extras.namedStyleMenu[2].title, f.extras.namedStyleMenu[0].title);
    f.settle();
    f.select({"a"});
    f.userEvent([&] { f.controller->setNamedStyleToItem(0); });
    EXPECT_EQ(tagText(f, "a"), QStringLiteral("Red"));
    EXPECT_EQ(f["a"]->labelNumber(), 1) << "the first of two equal names";
    f.userEvent([&] { f.controller->setNamedStyleToItem(1); });
    EXPECT_EQ(tagText(f, "a"), QStringLiteral("Red")) << "an empty name adds no line";
    f.userEvent([&] { f.controller->setNamedStyleToItem(0); });
    EXPECT_EQ(tagText(f, "a"), QStringLiteral("")) << "choosing a listed name removes it";
    f.settle();
    // Three tags make 0 to 2 valid, so 3 is the first index past the end. -1 is left out because
    // it has a meaning of its own, used below.
    for (int stale : {3, 42, -2, -100})
        f.controller->setNamedStyleToItem(stale);
    EXPECT_FALSE(f.owner.undo.canUndo());
    f.userEvent([&] { f.controller->setNamedStyleToItem(0); });
    f.userEvent([&] { f.controller->setNamedStyleToItem(-1); });
    // Index -1 takes the value away altogether, so the test reads it directly: tagText would
    // return an equal text for an empty value.
    EXPECT_TRUE(f["a"]->objectForKey(KeyValue, ColumnTag).isNil());
}

// The item refers to its style by name, so editing the list changes the item without touching its
// own rule. Undo and redo of the edit therefore have to apply the list again: the label goes from
// 1 to 4, back to 1 and on to 4.
TEST(NamedStyles, UndoAndRedoOfEditNamedStyleReapplyTheItems)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    f.controller->setDocumentTags(namedStyles({{"Red", 1}}));
    f.settle();
    f.select({"a"});
    f.controller->setNamedStyleToItem(0);
    f.settle();
    ASSERT_EQ(f["a"]->labelNumber(), 1);
    // Same name, other label: a is not selected anew or changed itself, so the 4 can only come
    // from the edited list.
    f.userEvent([&] { f.controller->setDocumentTags(namedStyles({{"Red", 4}})); });
    EXPECT_EQ(f["a"]->labelNumber(), 4);
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(f["a"]->labelNumber(), 1) << "undo re-applies the restored list";
    EXPECT_EQ(differenceFromFreshApplication(f), "");
    f.userEvent([&] { f.owner.undo.redo(); });
    EXPECT_EQ(f["a"]->labelNumber(), 4);
    EXPECT_EQ(differenceFromFreshApplication(f), "");
}

TEST(NamedStyles, TypedNamesBecomeTheItemsOwnRule)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    // Two names typed on separate lines make one rule whose value is the whole text, line break
    // included. The document defines neither name, so a name needs no matching tag to be stored.
    f.userEvent([&] { f.controller->setTagString(QStringLiteral("Red\nBlue"), f["a"]); });
    Ref<Dictionary> rule = f.ownRule("a", FieldItem, QStringLiteral("style-tag"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->stringForKey(QStringLiteral("value")), QStringLiteral("Red\nBlue"));
    // An empty text removes the rule and doesn't leave one with an empty value.
    f.userEvent([&] { f.controller->setTagString(QString(), f["a"]); });
    EXPECT_FALSE(f.ownRule("a", FieldItem, QStringLiteral("style-tag")));
}

// Follows a linked style through the life of its file: loaded, gone bad, deleted and back again.
// The copy kept in the tag is what items use, so a failed reload may only set the "link broken"
// mark and must leave the copy and its hash alone.
TEST(NamedStyles, LinkedFilesReloadOnlyGoodStylesheetFilesAndKeepTheCache)
{
    QTemporaryDir folder;
    const QString linked = folder.filePath(QStringLiteral("linked.ziv2_stylesheet"));
    writeStylesheetFile(linked, stylesheetFileContent(QStringLiteral("Linked"), QStringLiteral("red")));
    const QString notStylesheet = folder.filePath(QStringLiteral("secret.txt"));
    // The content is a proper stylesheet and only the extension differs, so the link can't be
    // refused because of what is inside.
    writeStylesheetFile(notStylesheet, stylesheetFileContent(QStringLiteral("Other"), QStringLiteral("red")));

    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    // Both tags start with label 2 while the files say 1, so the label tells which copy is in use:
    // 2 for the one in the tag, 1 for the one read from the file.
    Ref<Array> tags = namedStyles({{"Linked", 2}, {"Foreign", 2}});
    // Looks the entry up through documentTags at each call, so a check after an update sees the
    // controller's current list, not a dictionary held from before.
    auto entryOf = [&](int tag) {
        return f.controller->documentTags()
            ->objectAtIndex(tag)
            .toDictionary()
            ->arrayForKey(QStringLiteral("stylesheet"))
            ->objectAtIndex(0)
            .toDictionary();
    };
    f.controller->setDocumentTags(tags);
    // The link is added after the list has been set, so a first gets the label of the stored copy,
    // and the file comes in only with updateStylesheetsInTags.
    entryOf(0)->setObject(
        resourceLocationDictionaryWithPathAndBasePath(linked, QString()), QStringLiteral("YX file info"));
    entryOf(1)->setObject(resourceLocationDictionaryWithPathAndBasePath(notStylesheet, QString()),
        QStringLiteral("YX file info"));
    f.select({"a"});
    f.controller->setNamedStyleToItem(0);
    f.settle();
    ASSERT_EQ(f["a"]->labelNumber(), 2);

    f.controller->updateStylesheetsInTags();
    EXPECT_EQ(f["a"]->labelNumber(), 1) << "the linked file was loaded and applied";
    const QString digest = entryOf(0)->stringForKey(QStringLiteral("hash"));
    QFile read(linked);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    // The hash is the MD5 of the file's raw bytes, written in hex.
    EXPECT_EQ(digest, QString::fromLatin1(md5Digest(read.readAll()).toHex()));
    EXPECT_EQ(entryOf(1)
                  ->dictionaryForKey(QStringLiteral("stylesheet document"))
                  ->stringForKey(QStringLiteral("title")),
        QStringLiteral("Foreign"))
        << "a link to a file of another kind is never read";
    EXPECT_TRUE(entryOf(1)->boolForKey(QStringLiteral("link broken")));

    // The file goes bad, then away: the cached copy stays and the link is marked broken.
    writeStylesheetFile(linked, Value(QStringLiteral("garbage")));
    // The file is still a readable archive, but its root is plain text. The title and rules from
    // the last good read stay, and so does the hash that belongs to them.
    f.controller->updateStylesheetsInTags();
    ASSERT_TRUE(entryOf(0)->dictionaryForKey(QStringLiteral("stylesheet document")));
    EXPECT_EQ(entryOf(0)->stringForKey(QStringLiteral("hash")), digest);
    EXPECT_TRUE(entryOf(0)->boolForKey(QStringLiteral("link broken")));
    QFile::remove(linked);
    f.controller->updateStylesheetsInTags();
    EXPECT_TRUE(entryOf(0)->dictionaryForKey(QStringLiteral("stylesheet document")));
    // Still 1, the label from the file's first good version, although the file is gone.
    EXPECT_EQ(f["a"]->labelNumber(), 1);
    // Back again: read, and the mark goes.
    writeStylesheetFile(linked, stylesheetFileContent(QStringLiteral("Linked"), QStringLiteral("green")));
    f.controller->updateStylesheetsInTags();
    EXPECT_FALSE(entryOf(0)->boolForKey(QStringLiteral("link broken")));
    // "green" gives label 2, so the new content was applied and not just the mark cleared.
    EXPECT_EQ(f["a"]->labelNumber(), 2);
}

// --- Borders ---

TEST(Borders, PositionTable)
{
    // Positions 0 to 5 name one side or diagonal and 6 to 9 a group, where 6 is the box and 9 adds
    // both diagonals. Numbers outside that range, here 10 and -1, fall back to the top. The lists
    // are compared in order, so the order of the sides counts too.
    const std::vector<std::pair<int, QStringList>> cases {
        {0, {"top"}},
        {1, {"bottom"}},
        {2, {"left"}},
        {3, {"right"}},
        {4, {"right diagonal"}},
        {5, {"left diagonal"}},
        {6, {"top", "bottom", "left", "right"}},
        {7, {"top", "bottom"}},
        {8, {"left", "right"}},
        {9, {"top", "bottom", "left", "right", "left diagonal", "right diagonal"}},
        {10, {"top"}},
        {-1, {"top"}},
    };
    for (const auto& [position, sides] : cases)
        EXPECT_EQ(ControllerDocument::sidesForBorderPosition(position), sides) << position;
}

// Changes a field's border step by step, and each step must keep the sides it doesn't name. The
// expected text after one command is the starting point of the next, so the order of the steps
// matters.
TEST(Borders, PartialLinesOnFieldsMergeWithTheirBorder)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    f.select({"a"}, FieldText);
    auto border = [&] { return describeRules(f.ownRules("a", FieldText)).toStdString(); };
    f.userEvent([&] { f.controller->setLineAt(2 * 100 + 0); }); // solid on the left
    EXPECT_EQ(border(), "border 0-0 left:solid");
    f.userEvent([&] { f.controller->setCustomLineAt(7 * 100000 + 0); }); // dotted top and bottom
    EXPECT_EQ(border(), "border 0-0 bottom:dotted,left:solid,top:dotted");
    // No line is stored as the style "none" on the right side; it doesn't drop the side from the
    // rule.
    f.userEvent([&] { f.controller->setNoLineAt(3); });
    EXPECT_EQ(border(), "border 0-0 bottom:dotted,left:solid,right:none,top:dotted");
    EXPECT_TRUE(f.controller->canChangeBorderStyle());
    EXPECT_TRUE(f.controller->canRemoveBorders());
    EXPECT_EQ(f.controller->boxStyleForCurrentSelectedField()->count(), 0) << "no cursor, no single column";
    // Replaces the style on all four sides at once, including the "none" on the right, and adds no
    // diagonals.
    f.userEvent([&] { f.controller->setBorderTypeOfSelectedFields(3); });
    EXPECT_EQ(border(), "border 0-0 bottom:dashed,left:dashed,right:dashed,top:dashed");
    // Position 9 covers the four sides and both diagonals. Inheriting all of them leaves the
    // border without sides, so the whole rule goes and there is nothing left to restyle.
    f.userEvent([&] { f.controller->inheritLineAt(9); });
    EXPECT_EQ(border(), "");
    EXPECT_FALSE(f.controller->canChangeBorderStyle());
    f.userEvent([&] { f.owner.undo.undo(); });
    EXPECT_EQ(border(), "border 0-0 bottom:dashed,left:dashed,right:dashed,top:dashed");
}

// Sends tags and indexes that no longer match a menu entry to the border commands in turn, and
// only then checks that neither an undo step nor a rule came of it.
TEST(Borders, StaleMenuTagsAndIndexesDoNothing)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.settle();
    f.select({"a"}, FieldText);
    f.controller->setLineAt(2 * 100 + 50);
    f.controller->setLineAt(-5);
    f.controller->setCustomLineAt(2 * 100000 + 9);
    f.controller->setCustomBoxStyle(4);
    f.controller->setCustomBoxStyle(-1);
    f.controller->setBorderStyleFromMenu(12);
    f.controller->setCustomBorderStyleFromMenu(-3);
    f.controller->setBorderColorFromMenu(99);
    f.controller->setBorderColorFromMenu(-1);
    EXPECT_FALSE(f.owner.undo.canUndo());
    // A null result means that not even an empty rule array was left on the field.
    EXPECT_EQ(f.ownRules("a", FieldText), nullptr);
}

// A field can show a border that comes from a column rule higher up. Coloring it must copy that
// border to the field as its own rule and leave the shared one alone, or the whole column would
// change.
TEST(Borders, ColourOfAnInheritedColumnBorderBecomesTheFieldsOwn)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.child("root", "b");
    f.settle();
    // A column-wide border on the note column, put there by selecting the column.
    f.controller->setSelectedColumnAt(QPointF(450, 0));
    f.userEvent([&] { f.controller->setBoxStyle(box({{"top", "solid"}, {"left", "solid"}}), 0); });
    // A column border is held by the top item for levels 0 to 999, which is how it reaches a and
    // b.
    ASSERT_EQ(describeRules(f.ownRules("root", QStringLiteral("_column_note"))).toStdString(),
        "border 0-999 left:solid,top:solid");
    f.controller->deselectAllColumns();
    f.select({"a"}, QStringLiteral("_column_note"));
    // The two questions differ: the border a shows can be restyled, but a has no rule of its own
    // that could be removed.
    EXPECT_TRUE(f.controller->canChangeBorderStyle());
    EXPECT_FALSE(f.controller->canRemoveBorders());
    f.userEvent([&] { f.controller->setBorderColorFromMenu(0); });
    Ref<Dictionary> own = f.ownRule("a", QStringLiteral("_column_note"), QStringLiteral("border"));
    ASSERT_TRUE(own);
    // The copy covers level 0 only, the field itself, where the rule it came from went to 999.
    // Both sides come along with it.
    EXPECT_EQ(own->integerForKey(QStringLiteral("level to")), 0);
    EXPECT_EQ(own->dictionaryForKey(QStringLiteral("value"))->allKeys().size(), 2);
    EXPECT_TRUE(own->dictionaryForKey(QStringLiteral("value"))
                    ->dictionaryForKey(QStringLiteral("top"))
                    ->containsKey(QStringLiteral("color")));
    EXPECT_EQ(describeRules(f.ownRules("root", QStringLiteral("_column_note"))).toStdString(),
        "border 0-999 left:solid,top:solid")
        << "the column rule is unchanged";
    // b shows the same column border but was not selected, so it gets no rule.
    EXPECT_FALSE(f.ownRules("b", QStringLiteral("_column_note")));
}

// With the outline column selected, the top item's family border on the text keeps its range
// and each item below that shows it gets a border of its own: the same rule comes out two ways.
TEST(Borders, ColourOfTheOutlineColumnKeepsTheTopRuleAndGivesTheRowsTheirOwn)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.child("root", "b");
    f.settle();
    // Builds the request by hand: the rule together with the field it applies to, aimed at the top
    // item's text with levels 0 to 999, so both rows show the border without owning it.
    Ref<Dictionary> request = Dictionary::create();
    request->setObject(makeRule("border", 0, 999, box({{"top", "solid"}})), QStringLiteral("rule"));
    request->setObject(FieldText, PointerField);
    Ref<Array> pointers = Array::create();
    pointers->addObject(f.pointer("root", FieldText));
    f.userEvent([&] { f.controller->changeStyleSheetRules(Array::create({Value(request)}), pointers, nullptr); });
    f.settle();
    f.controller->selectColumnWithIdentifier(ColumnOutline);
    f.userEvent([&] { f.controller->setBorderColorFromMenu(0); });
    const Ref<Dictionary> top = f.ownRule("root", FieldText, QStringLiteral("border"));
    ASSERT_TRUE(top);
    // The top item's rule gets the color and keeps its full range.
    EXPECT_EQ(top->integerForKey(QStringLiteral("level to")), 999);
    EXPECT_TRUE(top->dictionaryForKey(QStringLiteral("value"))
                    ->dictionaryForKey(QStringLiteral("top"))
                    ->containsKey(QStringLiteral("color")));
    // The rows that showed the inherited border now hold a colored one of their own, limited to
    // level 0.
    for (const char* name : {"a", "b"}) {
        const Ref<Dictionary> own = f.ownRule(name, FieldText, QStringLiteral("border"));
        ASSERT_TRUE(own) << name;
        EXPECT_EQ(own->integerForKey(QStringLiteral("level from")), 0) << name;
        EXPECT_EQ(own->integerForKey(QStringLiteral("level to")), 0) << name;
        EXPECT_TRUE(own->dictionaryForKey(QStringLiteral("value"))
                        ->dictionaryForKey(QStringLiteral("top"))
                        ->containsKey(QStringLiteral("color")))
            << name;
    }
}

// A box around two rows is split into one rule per row. The edge between them is not drawn: a gets
// left, right and top, b gets bottom, left and right.
TEST(Borders, RowClusterGivesOneRowRulePerRow)
{
    StyleExtrasFixture f;
    f.child("root", "a");
    f.child("root", "b");
    f.child("root", "c");
    f.settle();
    f.select({"a", "b"}, ColumnSerialNumber);
    f.userEvent([&] {
        f.controller->setBoxStyle(
            box({{"top", "solid"}, {"bottom", "solid"}, {"left", "solid"}, {"right", "solid"}}),
            ModifierFlag::Shift | ModifierFlag::Option);
    });
    // The rows were selected in the serial number column, but the rules land on the items
    // themselves, under the format "border-row".
    Ref<Dictionary> upper = f.ownRule("a", FieldItem, QStringLiteral("border-row"));
    Ref<Dictionary> lower = f.ownRule("b", FieldItem, QStringLiteral("border-row"));
    ASSERT_TRUE(upper);
    ASSERT_TRUE(lower);
    QStringList upperSides = upper->dictionaryForKey(QStringLiteral("value"))->allKeys();
    QStringList lowerSides = lower->dictionaryForKey(QStringLiteral("value"))->allKeys();
    // Sorted because the order of a dictionary's keys isn't part of what is checked.
    upperSides.sort();
    lowerSides.sort();
    EXPECT_EQ(upperSides, (QStringList {"left", "right", "top"}));
    EXPECT_EQ(lowerSides, (QStringList {"bottom", "left", "right"}));
    // c lies just below the cluster and must stay without rules, even though it touches the bottom
    // line of b.
    EXPECT_FALSE(f.ownRules("c", FieldItem));
}

} // namespace ziv::test
