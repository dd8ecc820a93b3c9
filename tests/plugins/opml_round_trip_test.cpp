// OPML written and read back: the tree, texts, comments, check marks, expansion and user columns
// survive; odd characters are escaped once and come back; the head and the column names follow
// the layout.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/OPML/DocumentExportOpml.h"
#include "Plugins_non_bundled/FileImport/OPML/DocumentImportOpml.h"
#include "toolbox/Strings.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// The fields of an item are text, note, checked, expanded, columns and children. The tree is three
// levels deep and mixes markup characters, both kinds of quotes, a line end in a note and a column
// value on two levels, so one round trip touches all of them.
std::vector<TestItem> sampleTree()
{
    TestItem a {QStringLiteral("Groceries"), QStringLiteral("for the weekend"), false, true,
        {{QStringLiteral("column_price"), QStringLiteral("12.50")}}, {}};
    a.children = {TestItem {QStringLiteral("Fish & Chips"), {}, true, false, {}, {}},
        TestItem {QStringLiteral("Bread"), QStringLiteral("two\nloaves"), false, false,
            {{QStringLiteral("column_price"), QStringLiteral("3")}}, {}}};
    TestItem b {QStringLiteral("Work"), {}, true, true, {}, {}};
    b.children = {TestItem {QStringLiteral("Report <draft>"), {}, false, true, {}, {}}};
    b.children[0].children = {TestItem {QStringLiteral("\"quoted\" and 'single'"), QString(), false, false, {}, {}}};
    return {a, b};
}

// The tree as the import gives it back: column identifiers made from the attribute names.
std::vector<TestItem> renamedColumns(std::vector<TestItem> tree, const QString& from, const QString& attribute)
{
    // The file holds the attribute name and not the identifier the column had before, so a round
    // trip changes the identifier. column_price with the title Price is written as the attribute
    // Price and comes back as "column_" plus 00500072006900630065. The tree was passed by value,
    // so the caller's copy keeps its old identifiers.
    for (TestItem& item : tree) {
        for (auto& [identifier, value] : item.columns)
            if (identifier == from)
                identifier = QStringLiteral("column_") + hexStringFromString(attribute);
        // The children need the same change, as values of the column may sit at any depth.
        item.children = renamedColumns(item.children, from, attribute);
    }
    return tree;
}

// Writes the request to a temporary file and reads it back with a new importer. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value; the result can
// therefore be null, and callers that use it have to test it first.
Ref<Dictionary> exportAndImport(DocumentExportOpml& exporter, const ExportRequest& request, QByteArray* written = nullptr)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("out.opml"));
    EXPECT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    // The bytes have to be copied before returning, because the temporary folder is removed
    // together with the file.
    if (written)
        *written = fileContents(path);
    DocumentImportOpml importer;
    Ref<Dictionary> result = importer.importFrom(path);
    EXPECT_TRUE(result) << importer.lastErrorDescription().toStdString();
    return result;
}

} // namespace

TEST(OpmlRoundTrip, TheHiddenRootsChildrenComeBackWithTextsNotesChecksExpansionAndColumns)
{
    // The second argument names the column and its title. This is what makes the exporter write
    // the price values; the next test leaves it empty and gets no columns.
    ExportRequest request(sampleTree(), {{QStringLiteral("column_price"), QStringLiteral("Price")}});
    DocumentExportOpml exporter;
    const Ref<Dictionary> result = exportAndImport(exporter, request);
    ASSERT_TRUE(result);
    // The expected tree passes through the same renaming, so both sides can be compared as text in
    // one step.
    EXPECT_EQ(describe(treeOf(result)),
        describe(renamedColumns(sampleTree(), QStringLiteral("column_price"), QStringLiteral("Price"))));
    // The column is looked up under the identifier made from the attribute name, while its title
    // is the readable name again.
    const Ref<Dictionary> column = result->dictionaryForKey(QStringLiteral("columns"))
                                       ->dictionaryForKey(QStringLiteral("column_") + hexStringFromString(QStringLiteral("Price")));
    ASSERT_TRUE(column);
    EXPECT_EQ(column->stringForKey(QStringLiteral("title")), QStringLiteral("Price"));
    EXPECT_EQ(column->stringForKey(QStringLiteral("preferred left column")), ColumnOutline);
}

TEST(OpmlRoundTrip, AShownRootIsTheSingleTopElementAndComesBackAsTheRoot)
{
    // The third argument makes the root part of the export, so the imported tree has one top item
    // and the sample items become its children.
    ExportRequest request(sampleTree(), {}, true);
    DocumentExportOpml exporter;
    QByteArray written;
    const Ref<Dictionary> result = exportAndImport(exporter, request, &written);
    ASSERT_TRUE(result);
    const std::vector<TestItem> tree = treeOf(result);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].text, QStringLiteral("Root"));
    // Without a column set in the attributes no column is written.
    std::vector<TestItem> expected = sampleTree();
    // Clearing two levels is enough, since the third level of the sample tree has no column
    // values.
    for (TestItem& item : expected) {
        item.columns.clear();
        for (TestItem& child : item.children)
            child.columns.clear();
    }
    EXPECT_EQ(describe(tree[0].children, false), describe(expected, false));
    // The level-0 element stands at the margin, its children two spaces in.
    EXPECT_TRUE(written.contains("<body>\n<outline text=\"Root\">\n  <outline text=\"Groceries\""));
}

TEST(OpmlRoundTrip, PropertiesDatesColoursBookmarksAndLabelsComeBack)
{
    ExportRequest request({TestItem {QStringLiteral("dated"), {}, false, false, {}, {}}});
    // The request keeps its one item under the key 2, while the import result below has it under
    // 0. Item keys do not survive the trip, so each side is looked up by its own.
    const Ref<Dictionary> item = request.items->dictionaryForKey(QStringLiteral("2"));
    // The time is in whole seconds and in UTC because the written form, 2024-03-05 14:30:15 +0000,
    // has no smaller unit; a time with milliseconds could not compare equal afterwards.
    const QDateTime created = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15), Qt::UTC);
    DocumentImportExportBase::setObject(Value::date(created), KeyValue, ColumnCreationDate, item);
    DocumentImportExportBase::setObject(Value::date(created.addDays(2)), KeyValue, ColumnModificationDate, item);
    // Half green is chosen because it does not fit a byte: 0.5 times 255 is 127.5, which is
    // written as 7f, or 127. The value read back is therefore 127/255, about 0.498, and not 0.5.
    DocumentImportExportBase::setObject(Value(Color::colorWithCalibratedRed(1.0, 0.5, 0.0, 1.0)),
        QStringLiteral("background-color"), FieldText, item);
    DocumentImportExportBase::setObject(true, KeyBookmark, FieldItem, item);
    DocumentImportExportBase::setObject(3, QStringLiteral("label"), FieldItem, item);

    DocumentExportOpml exporter;
    QByteArray written;
    const Ref<Dictionary> result = exportAndImport(exporter, request, &written);
    ASSERT_TRUE(result);
    EXPECT_TRUE(written.contains("_text_background_color=\"ff7f00ff\"")) << written.constData();
    EXPECT_TRUE(written.contains("_created=\"2024-03-05 14:30:15 +0000\""));
    const Ref<Dictionary> back = result->dictionaryForKey(QStringLiteral("items"))->dictionaryForKey(QStringLiteral("0"));
    ASSERT_TRUE(back);
    EXPECT_EQ(DocumentImportExportBase::objectForKey(KeyValue, ColumnCreationDate, back).toDateTime(), created);
    EXPECT_EQ(DocumentImportExportBase::objectForKey(KeyValue, ColumnModificationDate, back).toDateTime(), created.addDays(2));
    EXPECT_TRUE(DocumentImportExportBase::objectForKey(KeyBookmark, FieldItem, back).toBool());
    EXPECT_EQ(DocumentImportExportBase::objectForKey(QStringLiteral("label"), FieldItem, back).toInt(), 3);
    const auto colour = DocumentImportExportBase::objectForKey(QStringLiteral("background-color"), FieldText, back).as<Color>();
    // The value has to be a Color before its components are read, as a missing or different value
    // gives null here.
    ASSERT_TRUE(colour);
    EXPECT_NEAR(colour->greenComponent(), 127 / 255.0, 1e-9);

    // Without the properties only text, note, status and columns are written.
    exporter.parameterDidChange(kOpmlIncludesItemPropertiesKey, false);
    // The same exporter and request are used again, so the switched-off parameter is the one
    // difference, and the new bytes replace those of the first export.
    exportAndImport(exporter, request, &written);
    EXPECT_FALSE(written.contains("_created"));
    EXPECT_FALSE(written.contains("_text_background_color"));
    EXPECT_FALSE(written.contains("_bookmark"));
}

TEST(OpmlRoundTrip, OddCharactersAreEscapedOnceAndComeBackUnchanged)
{
    // The written form and the text read back are listed separately, because characters that XML
    // forbids are lost on the way and the two texts then differ.
    struct Case {
        QString text;
        QByteArray written; // as the attribute holds it
        QString readBack;
    };
    // The text "&lt;" already looks like an entity and must become "&amp;lt;"; leaving it alone
    // would bring back "<". Line ends and tabs are written as references because a raw one in an
    // attribute is read as a space. U+1F600 is a pair of surrogates in a QString and four bytes in
    // UTF-8, whereas a lone surrogate has no valid UTF-8 form and is dropped.
    const std::vector<Case> cases = {
        {QStringLiteral("Fish & Chips"), "Fish &amp; Chips", QStringLiteral("Fish & Chips")},
        {QStringLiteral("a<b>c"), "a&lt;b&gt;c", QStringLiteral("a<b>c")},
        {QStringLiteral("say \"hi\" 'x'"), "say &quot;hi&quot; &apos;x&apos;", QStringLiteral("say \"hi\" 'x'")},
        {QStringLiteral("&lt;"), "&amp;lt;", QStringLiteral("&lt;")},
        {QStringLiteral("two\nlines\tand tab"), "two&#10;lines&#9;and tab", QStringLiteral("two\nlines\tand tab")},
        {QStringLiteral("caf\u00e9 \u65e5\u672c \U0001F600"), "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
            QStringLiteral("caf\u00e9 \u65e5\u672c \U0001F600")},
        // Characters no XML file may hold are left out rather than making the file unreadable.
        {QStringLiteral("bell\u0007 and \uFFFF"), "bell and ", QStringLiteral("bell and ")},
        {QString(QStringLiteral("lone ")) + QChar(0xD800) + QStringLiteral("x"), "lone x", QStringLiteral("lone x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The same string serves as text and as note, so both attributes are held to the same
        // escaping.
        ExportRequest request({TestItem {c.text, c.text, false, false, {}, {}}});
        DocumentExportOpml exporter;
        QByteArray written;
        const Ref<Dictionary> result = exportAndImport(exporter, request, &written);
        ASSERT_TRUE(result);
        // The search string spans both attributes, so it also fixes their order: the note follows
        // directly after the text.
        EXPECT_TRUE(written.contains("text=\"" + c.written + "\" _note=\"" + c.written + "\"")) << written.constData();
        const std::vector<TestItem> tree = treeOf(result);
        ASSERT_EQ(tree.size(), 1u);
        EXPECT_EQ(tree[0].text, c.readBack);
        EXPECT_EQ(tree[0].note, c.readBack);
    }
}

TEST(OpmlExport, ColumnTitlesBecomeUniqueXmlNames)
{
    // A character that may not stand in an XML name, or not at its start, becomes its hex code
    // between underscores: "&" gives _0026_, and a leading 2 gives _0032_. Full-width digits turn
    // into plain ones, and an empty title falls back to the column's identifier. Repeated names
    // get a number: for A, A, A2 the second A takes A2, so the third title finds its own name in
    // use and becomes A22.
    const std::vector<std::pair<QStringList, QStringList>> cases = {
        {{QStringLiteral("Price"), QStringLiteral("Price")}, {QStringLiteral("Price"), QStringLiteral("Price2")}},
        {{QStringLiteral("2 Cost")}, {QStringLiteral("_0032_Cost")}},
        {{QStringLiteral("a&b")}, {QStringLiteral("a_0026_b")}},
        {{QStringLiteral("Item-no.1")}, {QStringLiteral("Item-no.1")}},
        {{QStringLiteral("x\uFF11\uFF12")}, {QStringLiteral("x12")}},
        {{QString()}, {QStringLiteral("column_0")}},
        {{QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("A2")},
            {QStringLiteral("A"), QStringLiteral("A2"), QStringLiteral("A22")}},
    };
    for (const auto& [titles, names] : cases) {
        SCOPED_TRACE(titles.join(u'|').toStdString());
        Ref<Array> columns = Array::create();
        for (int i = 0; i < titles.size(); ++i)
            columns->addObject(Dictionary::create({{QStringLiteral("identifier"), QStringLiteral("column_%1").arg(i)},
                {QStringLiteral("title"), Value(rich(titles[i]))}}));
        // The outline column is added on purpose. It holds the item text and must get no attribute
        // name, which the count below checks, as it expects just the names of the other columns.
        columns->addObject(Dictionary::create({{QStringLiteral("identifier"), QStringLiteral("_column_outline")}}));
        DocumentExportOpml exporter;
        exporter.createAttributeNameTable(columns);
        ASSERT_EQ(exporter.attributeNameTable()->count(), names.size());
        // Names are looked up by identifier, so the loop also shows that each title kept its own
        // place when duplicates were numbered.
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(exporter.attributeNameTable()->stringForKey(QStringLiteral("column_%1").arg(i)), names[i]);
    }
}

TEST(OpmlExport, TheHeadHoldsTheEscapedTitleAndTheExpansionList)
{
    // Written items in order: Root's children a (expanded), a1, b, b1 (expanded).
    TestItem a {QStringLiteral("a"), {}, false, true, {}, {TestItem {QStringLiteral("a1"), {}, false, false, {}, {}}}};
    TestItem b {QStringLiteral("b"), {}, false, false, {}, {TestItem {QStringLiteral("b1"), {}, false, true, {}, {}}}};
    // The root is not shown here and takes no number in the expansion list. The written items
    // count a as 0, a1 as 1, b as 2 and b1 as 3, so the two expanded ones give "0,3".
    ExportRequest request({a, b});
    // The title in the head comes from the document attributes, and its ampersand has to be
    // escaped there just as in an item.
    request.attributes->setObject(QStringLiteral("Me & You"), QStringLiteral("document.title"));
    DocumentExportOpml exporter;
    const QByteArray data = exporter.opmlData(request.items, request.outline, request.attributes);
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\">\n<head>\n"
                                "    <title>Me &amp; You</title>\n    <expansionState>0,3</expansionState>\n</head>\n<body>\n"))
        << data.constData();
    // The data stops right after the closing tag, without a line end.
    EXPECT_TRUE(data.endsWith("</body>\n</opml>"));
}

TEST(OpmlExport, VisibleColumnsOnlyLeavesOutHiddenColumns)
{
    ExportRequest request({TestItem {QStringLiteral("x"), {}, false, false,
                              {{QStringLiteral("column_a"), QStringLiteral("1")}, {QStringLiteral("column_b"), QStringLiteral("2")}}, {}}},
        {{QStringLiteral("column_a"), QStringLiteral("A")}, {QStringLiteral("column_b"), QStringLiteral("B")}});
    // column_a is missing from this list and so counts as hidden. The outline column is listed
    // too, although it is written as the text and not as a column.
    request.attributes->setObject(Array::create({Value(QStringLiteral("_column_outline")), Value(QStringLiteral("column_b"))}),
        QStringLiteral("document.visible_columns"));
    DocumentExportOpml exporter;
    QByteArray data = exporter.opmlData(request.items, request.outline, request.attributes);
    // The list alone changes nothing: until the parameter is turned on, hidden columns are
    // exported as well.
    EXPECT_TRUE(data.contains(" A=\"1\" B=\"2\""));
    exporter.parameterDidChange(kOpmlVisibleColumnsOnlyKey, true);
    // The parameter applies to the next export of the same exporter, without having to create a
    // new one.
    data = exporter.opmlData(request.items, request.outline, request.attributes);
    EXPECT_FALSE(data.contains(" A=\"1\""));
    EXPECT_TRUE(data.contains(" B=\"2\""));
}

TEST(OpmlExport, AFailedWriteAnswersFalseWithAReason)
{
    ExportRequest request({TestItem {QStringLiteral("x"), {}, false, false, {}, {}}});
    DocumentExportOpml exporter;
    // The folder does not exist, so the file cannot be created. The exporter reports this through
    // its return value and keeps the reason for the caller to fetch.
    EXPECT_FALSE(exporter.exportTo(QStringLiteral("/nonexistent-folder/x.opml"), request.items, request.outline,
        request.attributes));
    EXPECT_FALSE(exporter.lastErrorDescription().isEmpty());
}
