// Plain text written and read back, the indentation rules of the reader, its text and comment
// blocks, and text encodings.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/FileImport/Text/DocumentImportText.h"
#include "Plugins_non_bundled/TextEncodings.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Used both as the exported input and, in a second fresh copy, as the expected result, so a test
// may alter its copy freely. It covers a first child without children, a second child with one (D
// stands at level 2), a step back from level 2 to level 0 for E, and a title with characters
// beyond ASCII.
std::vector<TestItem> tree()
{
    TestItem a {QStringLiteral("A"), QStringLiteral("Note"), false, true, {}, {}};
    a.children = {TestItem {QStringLiteral("B"), {}, false, true, {}, {}},
        TestItem {QStringLiteral("C \u00e9\u65e5"), {}, false, true, {}, {TestItem {QStringLiteral("D"), {}, false, true, {}, {}}}}};
    return {a, TestItem {QStringLiteral("E"), {}, false, true, {}, {}}};
}

// The options run before the import, because the importer reads its parameters while it places the
// lines. An empty std::function must be tested first, since calling one throws. The importer is
// gone on return, so tests that need its error description create their own.
Ref<Dictionary> importText(const QString& text, const std::function<void(DocumentImportText&)>& options = {})
{
    DocumentImportText importer;
    if (options)
        options(importer);
    return importer.importFromText(text);
}

} // namespace

TEST(TextRoundTrip, TheOutlineComesBackWithTabsOrSpaces)
{
    // Type 0 indents with tabs and type 1 with spaces; the number of spaces set below matters for
    // type 1.
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        ExportRequest request(tree());
        DocumentExportText exporter;
        // A note is written as a plain line at its item's own indent, so the reader could not tell
        // it from an item and would add one next to A.
        exporter.parameterDidChange(kTextIncludesNotesKey, false);
        exporter.parameterDidChange(kTextTypeOfPrecedingStringKey, type);
        // Three differs from the four spaces the exporter writes by default. D stands at level 2
        // and gets six spaces; a reader dividing by four would place it at level 1.
        exporter.parameterDidChange(kTextNumberOfSpacesKey, 3);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.txt"));
        ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));

        DocumentImportText importer;
        // The reader has to be told the same indent character and width as the writer, as the file
        // does not state them.
        importer.parameterDidChange(kTextTypeOfPrecedingStringKey, type);
        importer.parameterDidChange(kTextNumberOfSpacesKey, 3);
        const Ref<Dictionary> result = importer.importFrom(path);
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        std::vector<TestItem> expected = tree();
        // The exporter left the note out, so the expected tree must lose it too. A is the one item
        // that has a note.
        expected[0].note = QString();
        EXPECT_EQ(describe(treeOf(result)), describe(expected)) << fileContents(path).constData();
    }
}

TEST(TextExport, LinesFollowTheOptions)
{
    struct Case {
        const char* name;
        std::function<void(DocumentExportText&)> options;
        bool showRoot;
        QString text;
    };
    // The note sits on B, one level down, so the cases show that a note line takes the indent of
    // its own item and not of the top level.
    TestItem a {QStringLiteral("A"), {}, false, false, {}, {TestItem {QStringLiteral("B"), QStringLiteral("Note"), false, false, {}, {}}}};
    // Tabs, notes and indentation are on by default. With the root shown everything moves one
    // level deeper, so B gets two tabs where it had one. None of the texts ends with a line feed.
    const std::vector<Case> cases = {
        {"defaults", {}, false, QStringLiteral("A\n\tB\n\tNote")},
        {"spaces", [](DocumentExportText& e) { e.parameterDidChange(kTextTypeOfPrecedingStringKey, 1); }, false,
            QStringLiteral("A\n    B\n    Note")},
        {"no indent", [](DocumentExportText& e) { e.parameterDidChange(kTextExportIndentKey, false); }, false,
            QStringLiteral("A\nB\nNote")},
        {"no notes", [](DocumentExportText& e) { e.parameterDidChange(kTextIncludesNotesKey, false); }, false,
            QStringLiteral("A\n\tB")},
        {"root shown", {}, true, QStringLiteral("Root\n\tA\n\t\tB\n\t\tNote")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportRequest request({a}, {}, c.showRoot);
        DocumentExportText exporter;
        if (c.options)
            c.options(exporter);
        // Asks for the text directly instead of writing a file, so the text encoding plays no part
        // here.
        EXPECT_EQ(exporter.outlineText(request.items, request.outline, request.attributes), c.text);
    }
}

TEST(TextImport, IndentationAndBlocksPlaceTheLines)
{
    // The default member initializer of the options lets a row stop after its tree.
    struct Case {
        const char* name;
        QString text;
        QString tree;
        std::function<void(DocumentImportText&)> options = {};
    };
    // In the first case B has two tabs but no item stands at level 1, so it becomes a child of A,
    // and C with one tab is its sibling. Six spaces at the default width are level 6 / 4 = 1. The
    // character U+0001 opens a text block and U+0002 a comment block; following lines without a
    // mark join the open block, and the line break before the next mark belongs to neither. A tab
    // before a mark still gives the level. A line break at the very end adds no item.
    const std::vector<Case> cases = {
        {"a skipped level joins the nearest parent", QStringLiteral("A\n\t\tB\n\tC"), "[A] expanded\n  [B] expanded\n  [C] expanded\n"},
        {"integer division of spaces", QStringLiteral("A\n      B"), "[A] expanded\n  [B] expanded\n",
            [](DocumentImportText& i) { i.parameterDidChange(kTextTypeOfPrecedingStringKey, 1); }},
        {"an empty line is an item", QStringLiteral("\n\tA\n\tB"), "[] expanded\n  [A] expanded\n  [B] expanded\n"},
        {"a first line deeper than zero", QStringLiteral("\t\tA\nB"), "[A] expanded\n[B] expanded\n"},
        {"blocks", QStringLiteral("\u0001A\nx\n\u0002note\n\u0001B"), "[A\nx] note[note] expanded\n[B] expanded\n"},
        {"nested blocks", QStringLiteral("\u0001A\n\t\u0001B\nmore"), "[A] expanded\n  [B\nmore] expanded\n"},
        {"a comment before any item is ignored", QStringLiteral("\u0002lost\n\u0001A"), "[A] expanded\n"},
        {"line breaks of every kind", QStringLiteral("A\r\n\tB\r\tC\u2028D\u2029E\n"),
            "[A] expanded\n  [B] expanded\n  [C] expanded\n[D] expanded\n[E] expanded\n"},
        {"indentation off", QStringLiteral("A\n\tB"), "[A] expanded\n[\tB] expanded\n",
            [](DocumentImportText& i) { i.parameterDidChange(kTextImportIndentKey, false); }},
        {"zero spaces per level reads as one", QStringLiteral("A\n B"), "[A] expanded\n  [B] expanded\n",
            [](DocumentImportText& i) {
                // Zero would otherwise be the divisor of the level; taken as one, the single space
                // before B gives 1 / 1 = level 1.
                i.parameterDidChange(kTextTypeOfPrecedingStringKey, 1);
                i.parameterDidChange(kTextNumberOfSpacesKey, 0);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh importer for each case keeps the options of one case from reaching the next.
        const Ref<Dictionary> result = importText(c.text, c.options);
        ASSERT_TRUE(result);
        EXPECT_EQ(describe(treeOf(result)), c.tree);
    }
}

// Text as other programs write it: list marks and numbers stay part of each line's text, only the
// chosen indent character gives the level, every kind of line end ends a line, and the separators
// of comma- and tab-separated files (quoted fields included) stay in the text of their line.
TEST(TextImport, FilesOfOtherProgramsKeepEachLineAndItsLevel)
{
    // Two spaces make a level here, so the line with three spaces has level 3 / 2 = 1 and stands
    // beside the line with two.
    const auto spaces = [](DocumentImportText& importer) {
        importer.parameterDidChange(kTextTypeOfPrecedingStringKey, Value(1));
        importer.parameterDidChange(kTextNumberOfSpacesKey, Value(2));
    };
    struct Case {
        const char* name;
        QString text;
        std::function<void(DocumentImportText&)> options;
        QString tree;
    };
    // Only leading indent characters count and are removed: in the tab-separated case the second
    // line loses its first tab and keeps the one between d and e. Where tabs give the level, the
    // two spaces before b stay in its text and b is at level 0. A line break inside quotes still
    // splits the line, so that case has three items. The long line shows that the length of a text
    // is not cut.
    const std::vector<Case> cases = {
        {"list marks indented with tabs", QStringLiteral("- a\n\t* b\n\t\t+ c\n- d\n"), {},
            "[- a]\n  [* b]\n    [+ c]\n[- d]\n"},
        {"numbers indented with spaces", QStringLiteral("1. a\n  1) b\n   2) c\n2. d"), spaces,
            "[1. a]\n  [1) b]\n  [2) c]\n[2. d]\n"},
        {"spaces where tabs give the level", QStringLiteral("a\n  b\n\tc"), {}, "[a]\n[  b]\n  [c]\n"},
        {"every kind of line end", QStringLiteral("a\r\n\tb\r\tc\n\td\u2028e\u2029f"), {},
            "[a]\n  [b]\n  [c]\n  [d]\n[e]\n[f]\n"},
        {"blank lines are items", QStringLiteral("a\n\n\tb\n"), {}, "[a]\n[]\n  [b]\n"},
        {"comma-separated with quoted fields", QStringLiteral("\"x, y\",2\n\"two\nlines\",3;4\n"), {},
            "[\"x, y\",2]\n[\"two]\n[lines\",3;4]\n"},
        {"tab-separated", QStringLiteral("a\tb\tc\n\td\te\n"), {}, "[a\tb\tc]\n  [d\te]\n"},
        {"a very long line", QString(500000, u'x') + QStringLiteral("\n\ty"), {},
            "[" + QString(500000, u'x') + "]\n  [y]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ref<Dictionary> result = importText(c.text, c.options);
        ASSERT_TRUE(result);
        // The second argument leaves the expanded state out of the description, which is why these
        // trees are shorter than those of the test above.
        EXPECT_EQ(describe(treeOf(result), false).toStdString(), c.tree.toStdString());
    }
}

TEST(TextImport, VeryDeepIndentationStopsAtTheDeepestLevel)
{
    QString text;
    // Each line is one level deeper than the line before, from no tab up to 1099. The count has to
    // go well past kMaximumLevel, or nothing would be held back.
    for (int level = 0; level < 1100; ++level)
        text += QString(level, u'\t') + QStringLiteral("x\n");
    const Ref<Dictionary> result = importText(text);
    ASSERT_TRUE(result);
    int depth = 0;
    Ref<Array> nodes = result->arrayForKey(QStringLiteral("outline"));
    // Following the first child is enough: each level has one item until the deepest, where the
    // remaining lines gather as siblings.
    while (nodes && !nodes->isEmpty()) {
        ++depth;
        nodes = nodes->objectAtIndex(0).toDictionary()->arrayForKey(QStringLiteral("descendants"));
    }
    // Levels count from zero, so a deepest level of n means n + 1 nested arrays.
    EXPECT_EQ(depth, DocumentImportText::kMaximumLevel + 1);
    // Lines beyond the limit are moved up, not dropped: there is one entry for each line.
    EXPECT_EQ(result->dictionaryForKey(QStringLiteral("items"))->count(), 1100);
}

TEST(TextImport, AFlatFileOfManyLinesDoesNotNest)
{
    QString text;
    // The last line ends with a line feed too, and must not add an empty item number 200001.
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("line\n");
    const Ref<Dictionary> result = importText(text);
    ASSERT_TRUE(result);
    // The outline array holds the top level alone, so the full count here means that no line
    // became a child of another.
    EXPECT_EQ(result->arrayForKey(QStringLiteral("outline"))->count(), 200000);
}

TEST(TextImport, EncodingsDecodeOrFailClearly)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        unsigned encoding;
        // The check below uses isNull, so a case that expects failure must give QString() and not
        // an empty literal.
        QString text; // null: the import fails
    };
    // Literals are split after some hex escapes because a following A would be read as another hex
    // digit, and arrays with zero bytes need their length. A lone E9 byte starts a UTF-8 sequence
    // that never ends, so that import fails. The UTF-32 little-endian mark begins with the same FF
    // FE as the UTF-16 one: read as UTF-16, that case would give zero characters around the A.
    const std::vector<Case> cases = {
        {"UTF-8", "caf\xc3\xa9", kUTF8StringEncoding, QStringLiteral("caf\u00e9")},
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" "A", kUTF8StringEncoding, QStringLiteral("A")},
        {"Latin-1 bytes read as UTF-8", "caf\xe9", kUTF8StringEncoding, QString()},
        {"Latin-1", "caf\xe9", 5, QStringLiteral("caf\u00e9")},
        {"UTF-16 with its mark", QByteArray("\xff\xfe" "A\0", 4), 10, QStringLiteral("A")},
        // A mark of another Unicode form than the one chosen names the file's encoding.
        {"UTF-16 little-endian with its mark, UTF-8 chosen", QByteArray("\xff\xfe" "A\0\xe9\0", 6),
            kUTF8StringEncoding, QStringLiteral("A\u00e9")},
        {"UTF-16 big-endian with its mark, UTF-8 chosen", QByteArray("\xfe\xff\0A\0\xe9", 6),
            kUTF8StringEncoding, QStringLiteral("A\u00e9")},
        {"UTF-32 little-endian with its mark, UTF-8 chosen", QByteArray("\xff\xfe\0\0" "A\0\0\0", 8),
            kUTF8StringEncoding, QStringLiteral("A")},
        {"UTF-16 with a mark but cut inside a character, UTF-8 chosen", QByteArray("\xff\xfe" "A", 3),
            kUTF8StringEncoding, QString()},
        {"empty", QByteArray(), kUTF8StringEncoding, QString()},
        {"an encoding that does not exist", "A", 0xdeadbeef, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentImportText importer;
        // The value 0xdeadbeef does not fit an int and turns negative in this cast; the import has
        // to refuse it all the same.
        importer.parameterDidChange(kTextStringEncodingKey, Value(int(c.encoding)));
        const Ref<Dictionary> result = importer.importFromData(c.bytes);
        if (c.text.isNull()) {
            EXPECT_FALSE(result);
            // A failed import must also say why, since the caller gets nothing else than an empty
            // reference.
            EXPECT_FALSE(importer.lastErrorDescription().isEmpty());
        } else {
            ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
            EXPECT_EQ(describe(treeOf(result)), QStringLiteral("[%1] expanded\n").arg(c.text));
        }
    }
}

TEST(TextExport, CharactersTheEncodingLacksAreReplaced)
{
    // Latin-1 has the accented letter but not the last character, so one title covers a character
    // that is kept and one that is replaced.
    ExportRequest request({TestItem {QStringLiteral("caf\u00e9 \u65e5"), {}, false, false, {}, {}}});
    DocumentExportText exporter;
    exporter.parameterDidChange(kTextStringEncodingKey, 5);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("latin.txt"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    const QByteArray bytes = fileContents(path);
    EXPECT_TRUE(bytes.startsWith("caf\xe9 ")) << bytes.toHex().constData();
    // Six bytes are c, a, f, E9, the space and a single replacement byte. The count also shows
    // that no mark and no final line feed are written; which byte replaces the character is left
    // open.
    EXPECT_EQ(bytes.size(), 6);
}

TEST(TextExport, UnicodeOfNoStatedByteOrderBeginsWithItsMarkAndReadsBack)
{
    struct Case {
        const char* name;
        unsigned encoding;
        QByteArray start; // the file's first bytes
    };
    // The two forms without a stated byte order come out little-endian behind a mark. The forms
    // that name their order, and UTF-8, begin directly with the text.
    const std::vector<Case> cases = {
        {"UTF-16", kUTF16StringEncoding, QByteArray("\xff\xfe" "c\0", 4)},
        {"UTF-32", kUTF32StringEncoding, QByteArray("\xff\xfe\0\0" "c\0\0\0", 8)},
        {"UTF-16 little-endian", 0x94000100, QByteArray("c\0a\0", 4)},
        {"UTF-16 big-endian", 0x90000100, QByteArray("\0c\0a", 4)},
        {"UTF-8", kUTF8StringEncoding, "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last character lies beyond U+FFFF: it takes two units in UTF-16 and one in UTF-32,
        // so splitting or swapping it wrongly would show when read back.
        ExportRequest request({TestItem {QStringLiteral("caf\u00e9 \U0001F600"), {}, false, false, {}, {}}});
        DocumentExportText exporter;
        // The encodings 0x94000100 and 0x90000100 exceed the range of an int, so they are passed
        // as 64-bit values.
        exporter.parameterDidChange(kTextStringEncodingKey, Value(qint64(c.encoding)));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("unicode.txt"));
        ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
        const QByteArray bytes = fileContents(path);
        EXPECT_TRUE(bytes.startsWith(c.start)) << bytes.toHex().constData();

        DocumentImportText importer;
        importer.parameterDidChange(kTextStringEncodingKey, Value(qint64(c.encoding)));
        const Ref<Dictionary> result = importer.importFrom(path);
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        // A mark left in the text would appear in front of the title and break this comparison.
        EXPECT_EQ(describe(treeOf(result), false), QStringLiteral("[caf\u00e9 \U0001F600]\n"));
    }
}
