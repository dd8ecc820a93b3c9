// Reading OPML from elsewhere: what the reader takes from the file, and how damaged, foreign or
// hostile files end in a clear error instead of a document.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "toolbox/Strings.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Wraps the body in a complete UTF-8 file with an empty head unless one is given. Both pieces go
// in unescaped, so a caller writes entities and tags as the file shall hold them, and the bad-file
// cases rely on that to build broken markup.
QByteArray opml(const QByteArray& body, const QByteArray& head = "<head></head>")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\">" + head + "<body>" + body
        + "</body></opml>";
}

} // namespace

// Each row pairs a file with the outline expected from it. The result goes through treeOf and
// describe, which print one line per item: two spaces per level, the text in brackets, then marks
// such as "expanded".
TEST(OpmlImport, ReadsTheTreeAndTheForeignAttributes)
{
    struct Case {
        const char* name;
        QByteArray file;
        QString tree;
    };
    // The numbers in expansionState count the outlines in document order from 0. For three
    // outlines, "0,2,,7" opens the first and the third; the empty piece and the 7, which has no
    // outline, are passed over without an error. The eacute row matters because XML itself
    // predefines just amp, lt, gt, quot and apos, so an HTML name needs help from the reader.
    const std::vector<Case> cases = {
        {"nesting", opml("<outline text=\"a\"><outline text=\"b\"/></outline><outline text=\"c\"/>"), "[a]\n  [b]\n[c]\n"},
        {"status other than checked", opml("<outline text=\"a\" _status=\"done\"/>"), "[a]\n"},
        {"outline inside another element joins the level",
            opml("<outline text=\"a\"><group><outline text=\"b\"/></group></outline>"), "[a]\n  [b]\n"},
        {"named HTML entity", opml("<outline text=\"caf&eacute; &amp; more\"/>"), "[caf\u00e9 & more]\n"},
        {"numeric references", opml("<outline text=\"&#65;&#x42;&#10;C\"/>"), "[AB\nC]\n"},
        {"expansion with a trailing comma and one out of range",
            opml("<outline text=\"0\"/><outline text=\"1\"/><outline text=\"2\"/>",
                "<head><expansionState>0,2,,7</expansionState></head>"),
            "[0] expanded\n[1]\n[2] expanded\n"},
        {"an element without text", opml("<outline/>"), "[]\n"},
        {"a byte-order mark", "\xEF\xBB\xBF" + opml("<outline text=\"bom\"/>"), "[bom]\n"},
        {"Latin-1 declared",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><opml><body><outline text=\"caf\xe9\"/></body></opml>",
            "[caf\u00e9]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new importer per row keeps the error text of one file from showing up under the next.
        DocumentImportOpml importer;
        const Ref<Dictionary> result = importer.importFromData(c.file);
        // A missing result ends the whole test here, because the next line needs the dictionary;
        // the rows after it are then not run.
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        EXPECT_EQ(describe(treeOf(result)), c.tree);
    }
}

namespace {

// The text in UTF-16 of the given byte order, behind its byte-order mark when asked.
QByteArray utf16(const QString& text, bool bigEndian, bool mark)
{
    // The bytes are put together by hand, so the order and the mark are fixed by the two flags and
    // do not depend on the machine running the test.
    QByteArray bytes;
    if (mark)
        bytes += bigEndian ? QByteArray("\xfe\xff", 2) : QByteArray("\xff\xfe", 2);
    for (const QChar c : text) {
        // One UTF-16 unit becomes two bytes. U+00E9 splits into 00 and E9, written as 00 E9 in
        // big-endian order and E9 00 in little-endian order.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
        // The length 1 is given explicitly because the high byte of Latin text is zero, and a zero
        // byte would end a plain C string.
        bytes += bigEndian ? QByteArray {&high, 1} + QByteArray {&low, 1} : QByteArray {&low, 1} + QByteArray {&high, 1};
    }
    return bytes;
}

} // namespace

// Files as other outliners and feed readers write them: their own attributes, a head full of
// fields, line ends of every kind, CDATA and comments between the elements, and UTF-16.
TEST(OpmlImport, FilesOfOtherProgramsReadWithTheirTree)
{
    // The declaration says UTF-16 without naming a byte order. With a mark the order comes from
    // the mark; in the row without one, the reader has to find it from the bytes themselves.
    const QString declared16 = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<opml version=\"2.0\"><head><title>T</title></head><body>"
        "<outline text=\"caf\u00e9 \u65e5\"><outline text=\"b\"/></outline></body></opml>");
    struct Case {
        const char* name;
        QByteArray file;
        QString tree;
    };
    // A foreign attribute becomes a column whose identifier is "column_" plus four hex digits per
    // UTF-16 unit of its name: "type" gives 0074 0079 0070 0065. A prefix counts as part of the
    // name, so foo:x includes 003a for the colon. In the line-end row, XML turns a raw line end
    // within an attribute into a space but keeps one written as a character reference.
    const std::vector<Case> cases = {
        {"a note, a status and a link",
            opml("<outline text=\"a\" _note=\"line one&#10;line two\" _status=\"checked\">"
                 "<outline text=\"site\" type=\"link\" url=\"http://example.com/?a=1&amp;b=2\"/></outline>"),
            "[a] note[line one\nline two] checked\n  [site] column_0074007900700065=[link] "
            "column_00750072006c=[http://example.com/?a=1&b=2]\n"},
        {"a head full of fields",
            "<?xml version=\"1.0\"?>\n<!-- written elsewhere -->\n<opml version=\"2.0\">\n<head>\n"
            "<title>Plans</title>\n<dateCreated>Mon, 01 Jan 2024 10:00:00 GMT</dateCreated>\n"
            "<ownerName>Someone</ownerName>\n<expansionState>0</expansionState>\n<vertScrollState>1</vertScrollState>\n"
            "</head>\n<body>\n<outline text=\"a\">\n<outline text=\"b\"/>\n</outline>\n</body>\n</opml>\n",
            "[a] expanded\n  [b]\n"},
        {"Windows line ends", QByteArray(opml("\r\n<outline text=\"a\">\r\n\t<outline text=\"b\"/>\r\n</outline>\r\n")).replace("\n", "\r\n"),
            "[a]\n  [b]\n"},
        {"old Mac line ends", QByteArray(opml("\r<outline text=\"a\">\r<outline text=\"b\"/>\r</outline>\r")).replace('\n', '\r'),
            "[a]\n  [b]\n"},
        {"a line end inside an attribute is a space, a written one a line end",
            opml("<outline text=\"one\ntwo&#13;&#10;three\"/>"), "[one two\r\nthree]\n"},
        {"CDATA and comments between the elements",
            opml("<outline text=\"a\"><![CDATA[ loose <text> ]]><!-- a comment --><outline text=\"b\"/></outline>"),
            "[a]\n  [b]\n"},
        {"UTF-16 little-endian with its mark", utf16(declared16, false, true), "[caf\u00e9 \u65e5]\n  [b]\n"},
        {"UTF-16 big-endian with its mark", utf16(declared16, true, true), "[caf\u00e9 \u65e5]\n  [b]\n"},
        {"UTF-16 without a mark, declared", utf16(declared16, false, false), "[caf\u00e9 \u65e5]\n  [b]\n"},
        {"namespace declarations on an outline are no attributes of it",
            opml("<outline xmlns:foo=\"http://foo/\" xmlns=\"http://opml.org/spec2\" text=\"a\" foo:x=\"1\"/>"),
            "[a] column_0066006f006f003a0078=[1]\n"},
        {"a very long text", opml("<outline text=\"" + QByteArray(300000, 'x') + "\"/>"),
            "[" + QString(300000, u'x') + "]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentImportOpml importer;
        const Ref<Dictionary> result = importer.importFromData(c.file);
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        // Both sides are compared as UTF-8 std::string, which GoogleTest prints as readable text
        // when they differ.
        EXPECT_EQ(describe(treeOf(result)).toStdString(), c.tree.toStdString());
    }
}

// The two elements carry four foreign attributes under three names. Columns form a chain through
// "preferred left column": the outline column, then Owner, Due and Cost. Due is the first foreign
// attribute of the second element, yet keeps Owner as its neighbour.
TEST(OpmlImport, ForeignAttributesShareOneColumnPerName)
{
    DocumentImportOpml importer;
    const Ref<Dictionary> result = importer.importFromData(
        opml("<outline text=\"a\" Owner=\"me\" Due=\"today\"/><outline text=\"b\" Due=\"later\" Cost=\"3\"/>"));
    ASSERT_TRUE(result);
    const Ref<Dictionary> columns = result->dictionaryForKey(QStringLiteral("columns"));
    const QString owner = QStringLiteral("column_") + hexStringFromString(QStringLiteral("Owner"));
    const QString due = QStringLiteral("column_") + hexStringFromString(QStringLiteral("Due"));
    const QString cost = QStringLiteral("column_") + hexStringFromString(QStringLiteral("Cost"));
    // The count has to hold before the lookups below, which use each column without a null check.
    // The text attribute gives no column.
    ASSERT_EQ(columns->count(), 3);
    EXPECT_EQ(columns->dictionaryForKey(owner)->stringForKey(QStringLiteral("preferred left column")), ColumnOutline);
    EXPECT_EQ(columns->dictionaryForKey(due)->stringForKey(QStringLiteral("preferred left column")), owner)
        << "its left neighbour comes from the first element that had it";
    EXPECT_EQ(columns->dictionaryForKey(cost)->stringForKey(QStringLiteral("preferred left column")), due);
    EXPECT_EQ(describe(treeOf(result)),
        QStringLiteral("[a] %1=[me] %2=[today]\n[b] %2=[later] %3=[3]\n").arg(owner, due, cost));
}

TEST(OpmlImport, BadFilesGiveNoResultAndSayWhy)
{
    // A well-formed file that the two truncated rows cut. It has 139 bytes, so half of it is 69
    // bytes, which ends inside the closing head tag.
    const QByteArray good = opml("<outline text=\"a\"><outline text=\"b\"/></outline>");
    QByteArray deep;
    // Counting from 0 up to and including the limit opens one outline more than allowed. The
    // second loop closes just as many, so the depth is the sole reason to refuse the file.
    for (int i = 0; i <= kMaximumImportedOutlineDepth; ++i)
        deep += "<outline text=\"x\">";
    for (int i = 0; i <= kMaximumImportedOutlineDepth; ++i)
        deep += "</outline>";
    // An empty body is well-formed XML but still counts as a failure, since there is no outline to
    // import. The binary row passes its length because its first byte is zero, which would
    // otherwise make the array empty.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"not XML", "just some words"},
        {"truncated in a tag", good.left(good.size() / 2)},
        {"truncated before the end tags", good.left(good.indexOf("</body>"))},
        {"no outline element", opml("")},
        {"mismatched tags", opml("<outline text=\"a\"></body>")},
        {"an unknown entity", opml("<outline text=\"&nosuchentity;\"/>")},
        {"bytes that are not UTF-8", opml("<outline text=\"\xff\xfe\xfd\"/>")},
        {"binary garbage", QByteArray("\x00\x01\x02\x03\x89PNG\r\n", 11)},
        {"nested too deeply", opml(deep)},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        DocumentImportOpml importer;
        // A failure has two parts that belong together: no dictionary, and a description that
        // callers can show.
        EXPECT_FALSE(importer.importFromData(data));
        EXPECT_FALSE(importer.lastErrorDescription().isEmpty());
    }
}

TEST(OpmlImport, ExternalEntitiesAreNeverRead)
{
    // The folder and its contents are deleted when this object goes out of scope, so it has to
    // live until the import is done.
    QTemporaryDir folder;
    const QString secret = writeFile(folder, QStringLiteral("secret.txt"), "TOP SECRET");
    // The entity points at a file that really exists and can be read. Were it resolved, the file's
    // words would end up in the item text.
    const QByteArray file = "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY e SYSTEM \"file://" + secret.toUtf8()
        + "\">]><opml><body><outline text=\"&e;\"/></body></opml>";
    DocumentImportOpml importer;
    const Ref<Dictionary> result = importer.importFromData(file);
    // Refusing the file and importing it without the entity's content are both accepted; what
    // counts is that the content does not appear.
    if (result)
        EXPECT_FALSE(describe(treeOf(result)).contains(QStringLiteral("SECRET")));
}

TEST(OpmlImport, MissingFilesAndFoldersSayWhy)
{
    QTemporaryDir folder;
    // One importer serves both calls, so the second check also shows that a new failure replaces
    // the description left by the first.
    DocumentImportOpml importer;
    EXPECT_FALSE(importer.importFrom(folder.filePath(QStringLiteral("none.opml"))));
    EXPECT_TRUE(importer.lastErrorDescription().contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(importer.importFrom(folder.path()));
    EXPECT_TRUE(importer.lastErrorDescription().contains(QStringLiteral("folder")));
}

TEST(OpmlImport, ColoursFromTheirHexForm)
{
    // Eight hex digits hold red, green, blue and alpha, two digits each: 7f is 127 of 255 and 80
    // is 128 of 255. A pair that is not hex counts as 0 and leaves the others as they are, while a
    // text that is too short gives opaque black, even though "ab" alone would be a valid pair.
    const std::vector<std::pair<QString, std::array<double, 4>>> cases = {
        {QStringLiteral("ff7f00ff"), {1.0, 127 / 255.0, 0.0, 1.0}},
        {QStringLiteral("00000080"), {0, 0, 0, 128 / 255.0}},
        {QStringLiteral("zz7f00ff"), {0, 127 / 255.0, 0, 1.0}},
        {QStringLiteral("abc"), {0, 0, 0, 1.0}},
        {QString(), {0, 0, 0, 1.0}},
    };
    for (const auto& [text, rgba] : cases) {
        SCOPED_TRACE(text.toStdString());
        const Ref<Color> colour = opml_import_colorFromString(text);
        EXPECT_NEAR(colour->redComponent(), rgba[0], 1e-9);
        EXPECT_NEAR(colour->greenComponent(), rgba[1], 1e-9);
        EXPECT_NEAR(colour->blueComponent(), rgba[2], 1e-9);
        EXPECT_NEAR(colour->alphaComponent(), rgba[3], 1e-9);
    }
}

TEST(OpmlImport, AFileLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge.opml"));
    // One byte above the limit is the smallest size that must be refused. The file holds no XML at
    // all, so the check on the message below tells a refusal for size from a parse error.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A sparse file: it takes no room on the disk.
    ASSERT_TRUE(file.resize(kMaximumImportFileSize + 1));
    file.close();
    DocumentImportOpml importer;
    EXPECT_FALSE(importer.importFrom(path));
    EXPECT_TRUE(importer.lastErrorDescription().contains(QStringLiteral("too large"))) << importer.lastErrorDescription().toStdString();
}
