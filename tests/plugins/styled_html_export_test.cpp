// The styled HTML export: the folder it writes, the shared and per-item style sheets, the rows of
// the items with their outline cells and columns, pages split at page breaks with their table of
// contents, and links between pages.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileExport/HTML_Styled/DocumentExportHtmlStyled.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"

#include <QDir>
#include <QFileInfo>

using namespace ziv;
using namespace ziv::test;

namespace {

// Changes the request's own item in place, so it has to run before exportTo. The id must belong to
// an existing item: 1 is the hidden root, and the visible items count from 2 in outline order,
// children before the next sibling.
void setStyle(
    ExportRequest& request, std::uint64_t id, const QString& field, const QString& key, const Value& value)
{
    DocumentImportExportBase::setObject(
        value, key, field, request.items->dictionaryForKey(QString::number(id)));
}

// The outline cell's frames of an item: handle at x, a checkbox and a label when their widths are given.
void setFrames(
    ExportRequest& request, std::uint64_t id, double handleX, double checkboxWidth = 0, double labelWidth = 0)
{
    // The handle is 10 wide, and the checkbox frame starts right where it ends. The x positions
    // are what the exporter turns into spacer cells, so a handle at 18 gives a cell 18px wide.
    setStyle(request, id, FieldItem, QStringLiteral("handle frame"), Value::rect(QRectF(handleX, 0, 10, 10)));
    setStyle(request, id, FieldItem, QStringLiteral("checkbox frame"),
        Value::rect(QRectF(handleX + 10, 0, checkboxWidth, 10)));
    setStyle(request, id, FieldItem, QStringLiteral("label frame"),
        Value::rect(QRectF(handleX + 30, 0, labelWidth, 10)));
    // With handleX 0 the comment starts at 25. Less the 10 of the handle, that gives the 15px
    // spacer that the first test looks for.
    setStyle(request, id, FieldItem, QStringLiteral("comment frame"),
        Value::rect(QRectF(handleX + 25, 12, 100, 10)));
}

// The look the stylesheets give every field, in the style sheets caches and on the texts, as the
// document window hands them over: texts in that look need no markup.
void giveTextsTheirStylesheetLook(ExportRequest& request)
{
    // One dictionary serves as the look of the texts and of the caches, so the two cannot drift
    // apart. A change to the font or paragraph style here reaches both.
    const Ref<Dictionary> look = Dictionary::create({{FontAttributeName, Value(Font::systemFontOfSize(12.0))},
        {ParagraphStyleAttributeName, Value(ParagraphStyle::defaultParagraphStyle())}});
    request.items->forEach([&look](const QString&, const Value& value) {
        const Ref<Dictionary> item = value.toDictionary();
        Ref<Dictionary> cache = Dictionary::create();
        item->forEach([&](const QString& field, const Value& entry) {
            const Ref<Dictionary> fieldDictionary = entry.toDictionary();
            // An entry that is no dictionary, or whose description is no attributed string, gives
            // null here. Its content is then left alone, but it still gets its cache entry below.
            const auto text = fieldDictionary
                ? fieldDictionary->objectForKey(QStringLiteral("description")).as<AttributedString>()
                : nullptr;
            // The text is rebuilt from its bare string, so formatting set earlier is lost. Call
            // this function after the last text has been put into the request, or that text goes
            // without the look.
            if (text)
                fieldDictionary->setObject(
                    Value(AttributedString::create(text->string(), look)), QStringLiteral("description"));
            cache->setObject(
                Dictionary::create({{QStringLiteral("font"), Dictionary::create({{KeyValue, Value(look)}})}}),
                field);
        });
        // The cache is stored only after the walk over the fields, so the item is not changed
        // while forEach is still going through it.
        DocumentImportExportBase::setObject(
            Value(cache), QStringLiteral("style sheets cache"), FieldItem, item);
    });
}

QString read(const QString& folder, const QString& name)
{
    return QString::fromUtf8(fileContents(folder + u'/' + name));
}

// Lists folders as well as files, but no hidden entries. Sorting makes the list independent of the
// order the directory gives, so expected lists must be written in plain character order, where
// "index.html" comes before "index1.html".
QStringList entriesOf(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

} // namespace

TEST(StyledHtmlExport, OneColumnOnePageWithOutlineCells)
{
    QTemporaryDir dir;
    TestItem first {QStringLiteral("first & one"), QStringLiteral("its note")};
    first.checked = true;
    TestItem second {QStringLiteral("second")};
    second.children = {TestItem {QString()}};
    // The ids come out as 2 for the first item, 3 for the second and 4 for its child, which the
    // calls below rely on.
    ExportRequest request({first, second});
    // The widths 14 and 20 come back as the "14px" checkbox cell and the "20px" label cell in the
    // page.
    setFrames(request, 2, 0, 14, 20);
    setStyle(request, 2, FieldLabel, QStringLiteral("description"), Value(rich(QStringLiteral("1."))));
    // The item's rules are copied as they are into style.css under a heading with its number and
    // id, while the class name is what the page uses to refer to them. The exporter does not
    // derive one from the other here, so both are set.
    setStyle(request, 2, FieldItem, QStringLiteral("CSS"), QStringLiteral(".k1-_field_text { color: red; }\n"));
    setStyle(request, 2, FieldItem, QStringLiteral("CSS class name"), QStringLiteral("k1"));
    setFrames(request, 4, 18);
    // An item without a text value writes "<br>".
    request.items->dictionaryForKey(QStringLiteral("4"))->removeObjectForKey(FieldText);
    // A page break changes nothing while pages are not split.
    setStyle(request, 3, FieldItem, KeyPageBreak, true);
    // One visible column selects the layout with a table for each item. Two or more give the
    // shared table with a header, as the next test shows.
    request.attributes->setObject(
        Array::create({Value(QString(ColumnOutline))}), QStringLiteral("document.visible_columns"));
    request.attributes->setObject(
        QStringLiteral(".color_label_0 { color: #FF0000; }\n\n"), QStringLiteral("_color_label_colors"));
    // Comes after the label was set, so that "1." gets the common look too.
    giveTextsTheirStylesheetLook(request);
    DocumentExportHtmlStyled exporter;
    // Splitting is on unless switched off: the later tests get several pages from a page break
    // without setting this parameter.
    exporter.parameterDidChange(kStyledHtmlPageBreakKey, false);
    // The page title is the folder's name without its extension, here "Site".
    const QString path = dir.filePath(QStringLiteral("Site.html_files"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    // With a single page there is one index.html and one style.css, with no menu and no numbered
    // files.
    EXPECT_EQ(entriesOf(path),
        (QStringList {QStringLiteral("attachments"), QStringLiteral("icons"), QStringLiteral("images"),
            QStringLiteral("index.html"), QStringLiteral("style.css")}));

    const QString css = read(path, QStringLiteral("style.css"));
    EXPECT_TRUE(css.startsWith(
        QStringLiteral("body {\n\tpadding: 0px;\n\tmargin: 0px;\n}\n\n.text {\n\tpadding-left: 5px;\n")));
    // The class and id names are a prefix put before the column's own name: "c_" or "ch_" and
    // "_column_outline" give the double underscore.
    EXPECT_TRUE(css.contains(QStringLiteral(
        "/* column 0 --------------------------------------- */\n\n/* common */\n"
        "col#c__column_outline {\n}\n\n/* header */\n.ch__column_outline {\n\ttext-align: left;\n}\n\n")));
    // In "item 1 (2)" the first number is the running position among the written items and the
    // second is the item's id.
    EXPECT_TRUE(css.contains(QStringLiteral(
        "/* color labels --------------------------------------- */\n\n.color_label_0 { color: #FF0000; }\n\n"
        "/* item 1 (2) */\n\n.k1-_field_text { color: red; }\n")))
        << css.toStdString();

    const QString page = read(path, QStringLiteral("index.html"));
    EXPECT_TRUE(
        page.contains(QStringLiteral("\t<title>Site</title>\n\t<link rel=\"stylesheet\" type=\"text/css\" "
                                     "href=\"style.css\">\n</head>\n\n<body>\n\n<!-- item 1 (2) -->\n\n")))
        << page.toStdString();
    // With one column every item is a table of its own, and no header is written.
    EXPECT_FALSE(page.contains(QStringLiteral("<th")));
    // The only column is both the leftmost and the rightmost, so its cell carries both classes.
    // The item's class k1 sits on the table here, since the table holds just this item. Rows start
    // with alt_row_2, and the second item gets alt_row_1.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\" class=\"k1\">\n<col "
        "id=\"c__column_outline\">\n"
        "\t<tr class=\"alt_row_2\" valign=\"top\">\n\t\t<!-- main outline -->\n\t\t<td>\n\t\t\t<!-- cell "
        "-->\n"
        "\t\t\t<table border =\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\" "
        "class=\"c__column_outline k1-cell leftmost_column k1-leftmost-column k1-rightmost-column  \">\n")));
    // The check mark is there because the item is checked, and the ampersand of its text is
    // escaped. The label keeps a div for its alignment even in the common look, while the text has
    // none.
    EXPECT_TRUE(page.contains(QStringLiteral(
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t<td width=\"14px\" align=\"center\" class=\"checkbox\">\u2713</td>\n"
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t<td width=\"20px\" class=\"k1-_field_text k1-_field_label\"><div "
        "class=\"text\"><div style=\"text-align: left; \">1.</div></div></td>\n"
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t<!-- text -->\n"
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t<td class=\"k1-_field_text\"><div class=\"text\">first &amp; "
        "one</div></td>\n")))
        << page.toStdString();
    // The comment starts where its frame does, less the handle.
    EXPECT_TRUE(
        page.contains(QStringLiteral("\t\t\t\t\t\t\t\t\t\t\t\t\t\t<td width=\"15px\"></td>\n"
                                     "\t\t\t\t\t\t\t\t\t\t\t\t\t\t<td class=\"k1-_field_comment\"><div "
                                     "class=\"text\">its note</div></td>\n")));
    // An item without a CSS class name gets a table without a class attribute.
    EXPECT_TRUE(
        page.contains(QStringLiteral("<!-- item 2 (3) -->\n\n<table cellspacing=\"0\" cellpadding=\"0\" "
                                     "width=\"100%\">\n<col id=\"c__column_outline\">\n"
                                     "\t<tr class=\"alt_row_1\" valign=\"top\">\n")));
    // The item after the one with the page break is still on this page, which shows that the break
    // was passed over.
    EXPECT_TRUE(page.contains(QStringLiteral("<!-- item 3 (4) -->")));
    EXPECT_TRUE(page.contains(QStringLiteral("\t\t\t\t\t\t\t<td width=\"18px\"></td>\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td><div class=\"text\"><br></div></td>")));
    // The last table is closed before the body ends. Together with the equal counts of opening and
    // closing tags below, this catches a nested outline table that is left open.
    EXPECT_TRUE(page.endsWith(QStringLiteral("\t</tr>\n</table>\n\n\n</body>\n</html>\n")))
        << page.toStdString();
    EXPECT_EQ(page.count(QStringLiteral("<table")), page.count(QStringLiteral("</table>")));
}

TEST(StyledHtmlExport, SeveralColumnsShareOneTableUnderAHeader)
{
    QTemporaryDir dir;
    TestItem a {QStringLiteral("a")};
    a.columns = {{QStringLiteral("column_due"), QStringLiteral("soon")}};
    // The column title holds angle brackets so that the header check below can see them escaped.
    ExportRequest request({a, TestItem {QStringLiteral("b")}},
        {{ColumnOutline, QStringLiteral("Topic")},
            {QStringLiteral("column_due"), QStringLiteral("Due <date>")}});
    // Stores the cell's text as an attributed string, the kind that giveTextsTheirStylesheetLook
    // picks up, so it is written without markup. The second item gets no such text and shows the
    // blank cell.
    setStyle(request, 2, QStringLiteral("column_due"), QStringLiteral("description"),
        Value(rich(QStringLiteral("soon"))));
    setStyle(request, 3, FieldItem, QStringLiteral("CSS class name"), QStringLiteral("k3"));
    Ref<Dictionary> columns = request.attributes->dictionaryForKey(QStringLiteral("document.columns"));
    // The widths are written as shares of their sum: 300 of 300 + 100 gives the 75% checked in the
    // style sheet.
    columns->dictionaryForKey(ColumnOutline)->setObject(Value(300.0), QStringLiteral("width"));
    columns->dictionaryForKey(QStringLiteral("column_due"))->setObject(Value(100.0), QStringLiteral("width"));
    request.attributes->setObject(
        Array::create({Value(QString(ColumnOutline)), Value(QStringLiteral("column_due"))}),
        QStringLiteral("document.visible_columns"));
    // The horizontal grid gets a style but no color, and the vertical grid below gets a color but
    // no style. The expected rules therefore also pin the fallbacks: the gray #AAAAAA for a
    // missing color and a solid line for a missing style.
    request.attributes->setObject(true, QStringLiteral("document.is_horizontal_grid_on_column_shown"));
    request.attributes->setObject(
        Array::create({Value(1.0)}), QStringLiteral("document.horizontal_grid_on_column_style"));
    request.attributes->setObject(true, QStringLiteral("document.is_vertical_grid_on_column_shown"));
    request.attributes->setObject(Value(Color::colorWithCalibratedRed(0, 0, 1, 1)),
        QStringLiteral("document.vertical_grid_on_column_color"));
    request.attributes->setObject(true, QStringLiteral("document.use_alternating_row_colors"));
    // Color 0 goes to alt_row_1 and color 1 to alt_row_2. As the first row has the class
    // alt_row_2, it is the one shown in color 1.
    request.attributes->setObject(
        Value(Color::colorWithCalibratedWhite(1, 1)), QStringLiteral("_alternating row color 0"));
    request.attributes->setObject(
        Value(Color::colorWithCalibratedRed(0, 1, 0, 1)), QStringLiteral("_alternating row color 1"));
    giveTextsTheirStylesheetLook(request);
    DocumentExportHtmlStyled exporter;
    const QString path = dir.filePath(QStringLiteral("c.html_files"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));

    const QString css = read(path, QStringLiteral("style.css"));
    // Columns draw their grid lines only at the bottom and on the right. The first row therefore
    // needs a top line of its own and the leftmost column a left line, or the grid would stay open
    // on those two sides.
    EXPECT_TRUE(css.contains(QStringLiteral(".top_item {\n\tborder-top-width: 1px;\n\tborder-top-style: "
                                            "dotted;\n\tborder-top-color: #AAAAAA;\n}\n\n")));
    EXPECT_TRUE(
        css.contains(QStringLiteral(".leftmost_column {\n\tborder-left-width: 1px;\n\tborder-left-style: "
                                    "solid;\n\tborder-left-color: #0000FF;\n}\n\n")));
    EXPECT_TRUE(css.contains(QStringLiteral("col#c__column_outline {\n\twidth: 75%;\n}\n\n")));
    EXPECT_TRUE(css.contains(QStringLiteral(
        ".c_column_due {\n\tborder-bottom-width: 1px;\n\tborder-bottom-style: "
        "dotted;\n\tborder-bottom-color: #AAAAAA;\n"
        "\tborder-right-width: 1px;\n\tborder-right-style: solid;\n\tborder-right-color: #0000FF;\n}\n\n")));
    EXPECT_TRUE(css.contains(QStringLiteral(
        ".alt_row_1 {\n\tbackground: #FFFFFF;\n}\n\n.alt_row_2 {\n\tbackground: #00FF00;\n}\n\n")));

    const QString page = read(path, QStringLiteral("index.html"));
    // The col elements and the header row are written once, before the first item, and the rows of
    // all items follow in the same table.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<body>\n\n<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">\n<col "
                       "id=\"c__column_outline\">\n<col id=\"c_column_due\">\n\n\t<tr>\n"
                       "\t\t<th class=\"leftmost_column_header ch__column_outline\"><div class=\"text\"><div "
                       "style=\"text-align: left; \">Topic</div></div></th>\n"
                       "\t\t<th class=\"ch_column_due\"><div class=\"text\"><div style=\"text-align: left; "
                       "\">Due &lt;date&gt;</div></div></th>\n\t</tr>\n\n<!-- item 1 (2) -->")))
        << page.toStdString();
    // The first item's cells carry "top_item"; a column without a description writes a blank.
    EXPECT_TRUE(
        page.contains(QStringLiteral("\t\t<!-- column_due -->\n\t\t<td class=\"c_column_due k3-column_due "
                                     "k3-rightmost-column  \"><div class=\"text\"> </div></td>\n")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"\"><div class=\"text\">soon</div></td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("class=\"leftmost_column  top_item\">")));
    // In the shared table the item's class stands on its row, not on the table as with one column.
    EXPECT_TRUE(page.contains(QStringLiteral("\t<tr class=\"alt_row_1 k3\" valign=\"top\">")));
    // The shared table is closed once, after the last item, so no "</tr>" check is tied to it
    // here.
    EXPECT_TRUE(page.endsWith(QStringLiteral("</table>\n\n</body>\n</html>\n")));
    EXPECT_EQ(page.count(QStringLiteral("<table")), page.count(QStringLiteral("</table>")));
}

TEST(StyledHtmlExport, PageBreaksMakePagesWithContentsAndLinksBetweenThem)
{
    QTemporaryDir dir;
    ExportRequest request({TestItem {QStringLiteral("intro")}, TestItem {QStringLiteral("Chapter <2>")},
        TestItem {QStringLiteral("end")}});
    // The break stands on the second item and starts a new page with it: "intro" is alone on page
    // 1, and the other two items share page 2.
    setStyle(request, 3, FieldItem, KeyPageBreak, true);
    // The first item links to the third (on page 2), which links back to the first.
    request.attributes->setObject(
        Array::create({Value(
            Dictionary::create({{QStringLiteral("source"),
                                    Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(2)}})},
                {QStringLiteral("destination"),
                    Dictionary::create({{QStringLiteral("ID"), Value::unsignedInteger(4)}})},
                {QStringLiteral("direction"), 0}}))}),
        QStringLiteral("document.connection_description"));
    request.attributes->setObject(
        Array::create({Value(QString(ColumnOutline))}), QStringLiteral("document.visible_columns"));
    giveTextsTheirStylesheetLook(request);
    DocumentExportHtmlStyled exporter;
    const QString path = dir.filePath(QStringLiteral("Book.html_files"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    // Two pages give index1.html and index2.html, each with a style sheet of its own, while
    // index.html becomes the entry page and menu.html the contents.
    EXPECT_EQ(entriesOf(path),
        (QStringList {QStringLiteral("attachments"), QStringLiteral("icons"), QStringLiteral("images"),
            QStringLiteral("index.html"), QStringLiteral("index1.html"), QStringLiteral("index2.html"),
            QStringLiteral("menu.css"), QStringLiteral("menu.html"), QStringLiteral("style.css"),
            QStringLiteral("style1.css"), QStringLiteral("style2.css")}));
    // The common rules stand only in style.css, which each page links to; the numbered sheets hold
    // what belongs to one page.
    EXPECT_TRUE(read(path, QStringLiteral("style.css")).startsWith(QStringLiteral("body {")));
    EXPECT_FALSE(read(path, QStringLiteral("style1.css")).contains(QStringLiteral("body {")));

    const QString page1 = read(path, QStringLiteral("index1.html"));
    const QString page2 = read(path, QStringLiteral("index2.html"));
    // The shared sheet is linked before the page's own. In CSS the later of two equally specific
    // rules wins, so this order lets a page's rules override the common ones.
    EXPECT_TRUE(page1.contains(QStringLiteral(
        "<title>Book (1/2)</title>\n\t<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">\n"
        "\t<link rel=\"stylesheet\" type=\"text/css\" href=\"style1.css\">\n")));
    // Anchors are named by item id, not by position: the third item has the anchor "4". The links
    // are built from the same ids, so the two must stay in step.
    EXPECT_TRUE(page1.contains(QStringLiteral("<a name=\"2\"></a>")));
    EXPECT_TRUE(page2.contains(QStringLiteral("<a name=\"4\"></a>")));
    // Links carry the file of the page that holds their anchor, their own page's too.
    EXPECT_TRUE(
        page1.contains(QStringLiteral("intro<sup><small><a href=\"index2.html#4\">1</a></small></sup>")))
        << page1.toStdString();
    EXPECT_TRUE(
        page2.contains(QStringLiteral("end<sup><small><a href=\"index1.html#2\">1</a></small></sup>")))
        << page2.toStdString();
    // The running number goes on across pages: page 2 starts with item 2 and not again with item
    // 1.
    EXPECT_TRUE(page1.contains(QStringLiteral("<!-- item 1 (2) -->")));
    EXPECT_TRUE(page2.contains(QStringLiteral("<!-- item 2 (3) -->\n\n"))
        && page2.contains(QStringLiteral("<!-- item 3 (4) -->\n\n")));
    // Rows alternate across pages.
    EXPECT_TRUE(page2.contains(QStringLiteral("alt_row_2")));

    // The whole file is compared. Each entry takes its label from the first item on its page,
    // escaped, and opens its page in the frame named "main".
    EXPECT_EQ(read(path, QStringLiteral("menu.html")),
        QStringLiteral(
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n"
            "\t<meta http-equiv=\"Content-Type\" content=\"text/html; "
            "charset=utf-8\">\n\t<title>Book</title>\n"
            "\t<link href=\"menu.css\" rel=\"stylesheet\" media=\"all\">\n</head>\n\n<body>\n\n<ul>\n"
            "\t<li><a href=\"index1.html\" target=\"main\">intro</a></li>\n"
            "\t<li><a href=\"index2.html\" target=\"main\">Chapter "
            "&lt;2&gt;</a></li>\n</ul>\n\n</body>\n</html>\n"));
    const QString frames = read(path, QStringLiteral("index.html"));
    EXPECT_TRUE(frames.contains(QStringLiteral(
        "</head>\n\n\t<frameset cols=\"25%,75%\">\n\t\t<frame src=\"menu.html\" name=\"menu\"")));
    EXPECT_TRUE(
        frames.contains(QStringLiteral("<P>This page is designed for Web browsers that handle frames.</P>")));

    // Without frames the list itself is the entry page.
    exporter.parameterDidChange(kStyledHtmlCreateFrameKey, false);
    // Exports into the folder of the first run, where menu.html already exists. It has to be gone
    // afterwards, so an export may not simply add its files to what is there.
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("/menu.html")));
    // Without frames there is no "main" to open the page in, so the links have no target.
    EXPECT_TRUE(read(path, QStringLiteral("index.html"))
                    .contains(QStringLiteral("\t<li><a href=\"index1.html\">intro</a></li>\n")));
}

TEST(StyledHtmlExport, APageBreakOnTheFirstItemLeavesAnEmptyFirstPage)
{
    QTemporaryDir dir;
    ExportRequest request({TestItem {QStringLiteral("one")}, TestItem {QStringLiteral("two")}});
    // Id 2 is the first visible item, so the break falls before anything has been written.
    setStyle(request, 2, FieldItem, KeyPageBreak, true);
    // Id 1 is the hidden root, which has no row of its own; its rules go under the document
    // heading.
    setStyle(request, 1, FieldItem, QStringLiteral("CSS"), QStringLiteral(".root { }\n"));
    request.attributes->setObject(
        Array::create({Value(QString(ColumnOutline))}), QStringLiteral("document.visible_columns"));
    DocumentExportHtmlStyled exporter;
    exporter.parameterDidChange(kStyledHtmlCreateFrameKey, false);
    const QString path = dir.filePath(QStringLiteral("p.html_files"));
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    const QString list = read(path, QStringLiteral("index.html"));
    // Page 1 has no item to take a label from, so its number stands in: "1". Page 2 is labelled
    // "one" after its first item.
    EXPECT_TRUE(list.contains(QStringLiteral(
        "\t<li><a href=\"index1.html\">1</a></li>\n\t<li><a href=\"index2.html\">one</a></li>\n")))
        << list.toStdString();
    // The empty page is still written, so the first link of the list leads to a real file.
    EXPECT_FALSE(read(path, QStringLiteral("index1.html")).contains(QStringLiteral("<!-- item")));
    // The hidden root's own rules close the shared style sheet.
    EXPECT_TRUE(
        read(path, QStringLiteral("style.css"))
            .endsWith(QStringLiteral(
                "/* document style sheets --------------------------------------- */\n\n.root { }\n")));
}

TEST(StyledHtmlExport, BrokenRecordsAndAMissingFolder)
{
    QTemporaryDir dir;
    TestItem a {QStringLiteral("a")};
    a.children = {TestItem {QStringLiteral("gone")}, TestItem {QStringLiteral("after")}};
    ExportRequest request({a, TestItem {QStringLiteral("b")}});
    // The ids are 2 for "a", 3 for "gone", 4 for "after" and 5 for "b". Only the item's record is
    // removed; the outline still names it, so the exporter meets an id with nothing behind it.
    request.items->removeObjectForKey(QStringLiteral("3"));
    request.attributes->setObject(
        Array::create({Value(QString(ColumnOutline))}), QStringLiteral("document.visible_columns"));
    DocumentExportHtmlStyled exporter;
    const QString path = dir.filePath(QStringLiteral("b.html_files"));
    // A broken record does not fail the export; it only shortens what is written.
    ASSERT_TRUE(exporter.exportTo(path, request.items, request.outline, request.attributes));
    const QString page = read(path, QStringLiteral("index.html"));
    EXPECT_TRUE(page.contains(QStringLiteral(">a</div>")));
    EXPECT_FALSE(page.contains(QStringLiteral(">after</div>")))
        << "the later siblings of a broken record are not written";
    // The loss stays within the children of "a": the walk goes on one level up, and "b" is
    // written.
    EXPECT_TRUE(page.contains(QStringLiteral(">b</div>")));
    // The folder "none" does not exist. The exporter makes the last folder of the path but not its
    // parent, and reports failure.
    EXPECT_FALSE(exporter.exportTo(dir.filePath(QStringLiteral("none/b.html_files")), request.items,
        request.outline, request.attributes));
}
