/*
 * Turns an outline into a folder of HTML pages and style sheets. exportTo settles which columns
 * and records to write, gets the common CSS from sharedStyleSheet, has
 * recursiveCreateTextWithEnumerator fill a Pages value, then wraps each body in a complete page
 * and writes it through HtmlExportFolder. The ids and classes in the markup must match the
 * selectors built in sharedStyleSheet. One page gives index.html and style.css; several give
 * numbered files plus a contents page, and then linkPages must run after the bodies are filled and
 * before they are wrapped. The export succeeds once the folder has been committed.
 */
#include "Plugins_non_bundled/FileExport/HTML_Styled/DocumentExportHtmlStyled.h"

#include "Plugins_non_bundled/FileExport/HTML/HtmlExportFolder.h"
#include "Plugins_non_bundled/PluginsShared.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/HtmlEntities.h"

#include <QHash>

namespace ziv {

namespace {

const QString kHtmlStyledExportClassName = QStringLiteral("DocumentExportHtmlStyled");
// The document type carries no system identifier, and browsers lay out such a Transitional page in
// quirks mode. Adding one would change how the table and cell sizes of the pages are computed.
const QString kDoctype
    = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n");
const QString kContentType
    = QStringLiteral("\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n");

// The style sheet of the contents list.
const char* const kMenuCss = "body {\n"
                             "\tfont-family: sans-serif;\n"
                             "\tfont-size: 13px;\n"
                             "\tmargin: 8px;\n"
                             "\tbackground: #F4F4F4;\n"
                             "}\n\n"
                             "ul {\n"
                             "\tlist-style: none;\n"
                             "\tpadding-left: 0px;\n"
                             "}\n\n"
                             "li {\n"
                             "\tmargin: 4px 0px;\n"
                             "}\n\n"
                             "a {\n"
                             "\tcolor: #204A87;\n"
                             "\ttext-decoration: none;\n"
                             "}\n\n"
                             "a:hover {\n"
                             "\ttext-decoration: underline;\n"
                             "}\n";

std::vector<PluginOptionControl> htmlStyledExportControls()
{
    auto boolean = [](const QString& key, const QString& title) {
        PluginOptionControl control;
        control.key = key;
        control.title = title;
        return control;
    };
    // A contents frame makes sense when there are several pages to list, so this control is
    // enabled while the page break option is on. The function reads the states handed to it on
    // each call, not those at the time the list is built.
    PluginOptionControl frames = boolean(kStyledHtmlCreateFrameKey, QStringLiteral("Make a contents frame"));
    frames.enabledWhen = [](const Dictionary& states) { return states.boolForKey(kStyledHtmlPageBreakKey); };
    return {boolean(kStyledHtmlIncludesNotesKey, QStringLiteral("Include comments")),
        boolean(kStyledHtmlClickToSaveImageKey, QStringLiteral("Link pictures to their full-size files")),
        boolean(kStyledHtmlPageBreakKey, QStringLiteral("Start a new page at page breaks")), frames};
}

// A missing colour, or one whose conversion yields null, becomes the grey #AAAAAA, so callers can
// put the result into a declaration without testing it. With convert false the components are read
// from the colour as it stands, without the step through calibrated RGB.
QString hexOf(const Ref<Color>& color, bool convert = true)
{
    const Ref<Color> rgb = color && convert ? color->colorUsingCalibratedRGB() : color;
    if (!rgb)
        return QStringLiteral("#AAAAAA");
    return QString::asprintf("#%02X%02X%02X", component(rgb->redComponent()),
        component(rgb->greenComponent()), component(rgb->blueComponent()));
}

// The style and colour of one grid of the document: dotted for a dash pattern, else solid.
struct Grid {
    // gridOf fills in style and colour for a hidden grid too, so this flag has to be tested before
    // any border is written.
    bool shown = false;
    QString style;
    QString color;
};

// The name is the middle part of three attribute keys: "horizontal_grid_on_column" reads
// document.is_horizontal_grid_on_column_shown, document.horizontal_grid_on_column_style and
// document.horizontal_grid_on_column_color. A missing pattern gives a solid line and a missing
// colour gives the grey of hexOf. The attributes must not be null; exportTo puts an empty
// dictionary in their place.
Grid gridOf(const Ref<Dictionary>& attributes, const QString& name)
{
    Grid grid;
    grid.shown = attributes->boolForKey(QStringLiteral("document.is_%1_shown").arg(name));
    const Ref<Array> pattern = attributes->arrayForKey(QStringLiteral("document.%1_style").arg(name));
    grid.style = pattern && !pattern->isEmpty() ? QStringLiteral("dotted") : QStringLiteral("solid");
    grid.color = hexOf(attributes->objectForKey(QStringLiteral("document.%1_color").arg(name)).as<Color>());
    return grid;
}

// An empty list of declarations still writes the selector with an empty block. Callers rely on
// this to pass an empty list when a grid is hidden, so the sheet keeps the same set of selectors
// whatever the settings are.
void cssRule(QString& css, const QString& selector, const QStringList& declarations)
{
    css += selector + QStringLiteral(" {\n");
    for (const QString& declaration : declarations)
        css += u'\t' + declaration + u'\n';
    css += QStringLiteral("}\n\n");
}

// The side becomes part of the property names, as in border-left-width, so it must be top, right,
// bottom or left.
QStringList border(const QString& side, const Grid& grid)
{
    return {QStringLiteral("border-%1-width: 1px;").arg(side),
        QStringLiteral("border-%1-style: %2;").arg(side, grid.style),
        QStringLiteral("border-%1-color: %2;").arg(side, grid.color)};
}

} // namespace

// With these defaults an outline that has page breaks becomes several pages behind a frame page,
// comments are included and pictures are not linked to files. The keys must be the same constants
// the controls use, since controlState looks an option up by its key.
DocumentExportHtmlStyled::DocumentExportHtmlStyled()
    : DocumentPluginWithOptions(kHtmlStyledExportClassName,
        Dictionary::create({{kStyledHtmlIncludesNotesKey, true}, {kStyledHtmlClickToSaveImageKey, false},
            {kStyledHtmlPageBreakKey, true}, {kStyledHtmlCreateFrameKey, true}}),
        htmlStyledExportControls())
{
}

QString DocumentExportHtmlStyled::displayName() const
{
    return localizedDisplayName(kHtmlStyledExportClassName, QStringLiteral("HTML with Styles"));
}

// Builds the text from general to particular: page, outer edges, one group per column, row
// colours, label colours, and last the CSS of a hidden root. The order matters, because between
// rules of equal specificity the later one wins. The columns dictionary may be null; every width
// then counts as 0.
QString DocumentExportHtmlStyled::sharedStyleSheet(const Ref<Dictionary>& attributes,
    const QStringList& columnIdentifiers, const Ref<Dictionary>& columns, bool rootHidden,
    const QString& rootCss)
{
    const Grid columnHorizontal = gridOf(attributes, QStringLiteral("horizontal_grid_on_column"));
    const Grid columnVertical = gridOf(attributes, QStringLiteral("vertical_grid_on_column"));
    const Grid headerHorizontal = gridOf(attributes, QStringLiteral("horizontal_grid_on_column_header"));
    const Grid headerVertical = gridOf(attributes, QStringLiteral("vertical_grid_on_column_header"));
    // Vertical lines and percentage widths divide columns from one another, so a single column
    // gets neither, even when the document shows its vertical grid.
    const bool several = columnIdentifiers.size() > 1;
    const bool verticalLines = columnVertical.shown && several;

    QString css;
    QStringList body {QStringLiteral("padding: 0px;"), QStringLiteral("margin: 0px;")};
    // The background is tested first because hexOf would turn a missing colour into grey; without
    // one the declaration is left out and the browser's own background shows.
    if (const auto background
        = attributes->objectForKey(QStringLiteral("document.background_color")).as<Color>())
        body << QStringLiteral("background-color: %1;").arg(hexOf(background));
    cssRule(css, QStringLiteral("body"), body);
    cssRule(css, QStringLiteral(".text"),
        {QStringLiteral("padding-left: 5px;"), QStringLiteral("padding-right: 5px;")});
    cssRule(css, QStringLiteral(".checkbox"), {});
    cssRule(css, QStringLiteral(".tab"),
        {QStringLiteral("letter-spacing: 2em;"), QStringLiteral("white-space: pre;")});
    // The cell rules further down draw bottom and right borders. The top edge of the first item
    // and the left edge of the first column therefore need classes of their own, or the grid would
    // be open on those two sides.
    cssRule(css, QStringLiteral(".top_item"),
        columnHorizontal.shown ? border(QStringLiteral("top"), columnHorizontal) : QStringList());
    cssRule(css, QStringLiteral(".leftmost_column_header"),
        several && headerVertical.shown ? border(QStringLiteral("left"), headerVertical) : QStringList());
    cssRule(css, QStringLiteral(".leftmost_column"),
        verticalLines ? border(QStringLiteral("left"), columnVertical) : QStringList());

    // Widths are summed first because each column is written as its share of the total. Stored
    // widths of 300 and 100 give a total of 400, hence 75% and 25%. Shares are rounded to whole
    // numbers, so three equal columns get 33% each and add up to 99%.
    double totalWidth = 0;
    for (const QString& identifier : columnIdentifiers)
        if (const Ref<Dictionary> column = columns ? columns->dictionaryForKey(identifier) : nullptr)
            totalWidth += column->objectForKey(QStringLiteral("width")).toDouble();
    const auto headerBackground
        = attributes->objectForKey(QStringLiteral("document.column_header_background_color")).as<Color>();
    for (qsizetype i = 0; i < columnIdentifiers.size(); ++i) {
        // exportTo encodes the identifier in the same way for the col ids and header classes.
        // Changing the encoding in one place would separate the rules from their elements.
        const QString identifier = stringByEncodingXmlStandardFive(columnIdentifiers[i]);
        css += QStringLiteral("/* column %1 --------------------------------------- */\n\n").arg(i);
        css += QStringLiteral("/* common */\n");
        QStringList common;
        if (several) {
            const Ref<Dictionary> column
                = columns ? columns->dictionaryForKey(columnIdentifiers[i]) : nullptr;
            // A column without a dictionary has added nothing to the total and gets 0%. The test
            // for a total above zero avoids a division by zero when no width is known.
            const double width = column ? column->objectForKey(QStringLiteral("width")).toDouble() : 0;
            common << QString::asprintf("width: %.0f%%;", totalWidth > 0 ? width * 100.0 / totalWidth : 0.0);
        }
        cssRule(css, QStringLiteral("col#c_%1").arg(identifier), common);
        css += QStringLiteral("/* header */\n");
        QStringList header {QStringLiteral("text-align: left;")};
        // Passing false keeps the header colour out of the calibrated RGB conversion that the
        // other colours of this sheet go through.
        if (headerBackground)
            header << QStringLiteral("background: %1;").arg(hexOf(headerBackground, false));
        if (headerHorizontal.shown)
            header << QStringLiteral("border-bottom-width: 1px;")
                   << QStringLiteral("border-top-style: %1;").arg(headerHorizontal.style)
                   << QStringLiteral("border-bottom-style: %1;").arg(headerHorizontal.style)
                   << QStringLiteral("border-top-color: %1;").arg(headerHorizontal.color)
                   << QStringLiteral("border-bottom-color: %1;").arg(headerHorizontal.color);
        if (several && headerVertical.shown)
            header << border(QStringLiteral("right"), headerVertical);
        cssRule(css, QStringLiteral(".ch_%1").arg(identifier), header);
        css += QStringLiteral("/* body */\n");
        QStringList cell;
        if (columnHorizontal.shown)
            cell << border(QStringLiteral("bottom"), columnHorizontal);
        if (verticalLines)
            cell << border(QStringLiteral("right"), columnVertical);
        cssRule(css, QStringLiteral(".c_%1").arg(identifier), cell);
    }
    if (attributes->boolForKey(QStringLiteral("document.use_alternating_row_colors"))) {
        css += QStringLiteral("/* alternating row colors --------------------------------------- */\n\n");
        // The attribute keys count from 0 and the class names from 1: "_alternating row color 0"
        // fills .alt_row_1 and "_alternating row color 1" fills .alt_row_2.
        for (int row : {0, 1})
            cssRule(css, QStringLiteral(".alt_row_%1").arg(row + 1),
                {QStringLiteral("background: %1;")
                        .arg(hexOf(
                            attributes->objectForKey(QStringLiteral("_alternating row color %1").arg(row))
                                .as<Color>()))});
    }
    css += QStringLiteral("/* color labels --------------------------------------- */\n\n");
    // The label colours arrive as finished CSS text and are copied unchanged.
    css += attributes->stringForKey(QStringLiteral("_color_label_colors"));
    // A hidden root is not among the records handed to the page writer, so its CSS is added here
    // for the pages to keep it.
    if (rootHidden && !rootCss.isEmpty()) {
        css += QStringLiteral("/* document style sheets --------------------------------------- */\n\n");
        css += rootCss;
    }
    return css;
}

// Works in two passes because a link may point forward: the file of an anchor can be known only
// after all bodies have been searched. Both passes go by the exact spelling of the markup, so an
// anchor must be written as name="..." and a link must begin with <a href="# and nothing between.
void DocumentExportHtmlStyled::linkPages(QStringList& bodies)
{
    // The first page that names each anchor: pages are read from the last, so earlier ones win.
    const QString nameOpening = QStringLiteral("name=\"");
    // Maps an anchor name to its page number counted from 1, the number used in the index file
    // names. A later insert replaces an earlier one, which is why the direction of the loop
    // decides the winner.
    QHash<QString, int> pageOfAnchor;
    for (qsizetype page = bodies.size() - 1; page >= 0; --page) {
        const QString& body = bodies[page];
        for (qsizetype at = body.indexOf(nameOpening); at >= 0; at = body.indexOf(nameOpening, at + 1)) {
            const qsizetype start = at + nameOpening.size();
            const qsizetype end = body.indexOf(u'"', start);
            if (end < 0)
                break;
            pageOfAnchor.insert(body.mid(start, end - start), int(page + 1));
        }
    }
    const QString linkOpening = QStringLiteral("<a href=\"#");
    for (QString& body : bodies) {
        qsizetype at = body.indexOf(linkOpening);
        while (at >= 0) {
            // This is the position of the "#" itself, the last character of the opening. For <a
            // href="#k"> at position 0 the "#" is at 9 and the closing quote at 11. If k is on
            // page 2, "index2.html" is inserted at 9, and the search goes on from 11 + 11 = 22,
            // where the closing quote now stands.
            const qsizetype hash = at + linkOpening.size() - 1;
            const qsizetype end = body.indexOf(u'"', hash + 1);
            if (end < 0)
                break;
            qsizetype next = end;
            // A name found on no page leaves its link as a bare "#name", and the search continues
            // from the closing quote.
            const auto found = pageOfAnchor.constFind(body.mid(hash + 1, end - hash - 1));
            if (found != pageOfAnchor.constEnd()) {
                const QString file = QStringLiteral("index%1.html").arg(*found);
                body.insert(hash, file);
                next += file.size();
            }
            at = body.indexOf(linkOpening, next);
        }
    }
}

// Returns false in two cases, when the folder cannot be made and when it cannot be committed, and
// sets the last error in both. A failure to write a single file is logged and does not change the
// result.
bool DocumentExportHtmlStyled::exportTo(const QString& path, const Ref<Dictionary>& items,
    const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    // Clears the message of an earlier run, so that a success does not leave an old error behind.
    setLastError({});
    const Ref<Dictionary> attrs = attributes ? attributes : Dictionary::create();
    QStringList columnIdentifiers;
    if (const Ref<Array> visible = attrs->arrayForKey(QStringLiteral("document.visible_columns")))
        for (const Value& identifier : *visible)
            if (identifier.isString())
                columnIdentifiers.append(identifier.toString());
    // A document always shows its outline column; a request without the list still writes the items.
    if (columnIdentifiers.isEmpty())
        columnIdentifiers.append(ColumnOutline);
    // Keyed by the raw column identifier. Lookups must use the identifier as listed, not the
    // encoded form that goes into the markup.
    const Ref<Dictionary> columns = attrs->dictionaryForKey(QStringLiteral("document.columns"));
    const Ref<Array> connections = attrs->arrayForKey(QStringLiteral("document.connection_description"));

    HtmlExportFolder folder(path);
    if (!folder.isValid()) {
        setLastError(QStringLiteral("The export folder cannot be made there."));
        return false;
    }
    const QString working = folder.workingPath();
    const QString title = stringByEncodingXmlStandardFive(HtmlExportFolder::titleOfFolder(path));

    Ref<Array> records = outline ? outline : Array::create();
    bool rootHidden = false;
    QString rootCss;
    const Value showRoot = attrs->objectForKey(QStringLiteral("document.show_root_item"));
    // The root is hidden when the setting is present and false; a missing setting shows it. Its
    // descendants then become the top records. If the first record has no descendants array,
    // nothing is replaced and the root is written as usual.
    if (!showRoot.isNil() && !showRoot.toBool() && !records->isEmpty())
        if (const Ref<Dictionary> root = records->objectAtIndex(0).toDictionary())
            if (const Ref<Array> descendants = root->arrayForKey(QStringLiteral("descendants"))) {
                records = descendants;
                rootHidden = true;
                if (items)
                    rootCss = ziv::objectForKey(QStringLiteral("CSS"), FieldItem,
                        items->dictionaryForKey(
                            QString::number(root->objectForKey(QStringLiteral("ID")).toUInt64())))
                                  .toString();
            }

    const QString shared = sharedStyleSheet(attrs, columnIdentifiers, columns, rootHidden, rootCss);
    Pages pages;
    recursiveCreateTextWithEnumerator(records, items, pages, columnIdentifiers, working, connections);
    // Pages starts with one empty body, so an empty outline still has a page to write. The count
    // chooses the file layout from here on.
    const qsizetype count = pages.bodies.size();
    bool written = true;
    if (count > 1) {
        written &= folder.writeText(QStringLiteral("style.css"), shared);
        linkPages(pages.bodies);
    }

    // Several columns force the header table even if the display mode does not ask for it, because
    // the rows of the bodies continue inside that same table.
    const bool headerTable = attrs->objectForKey(QStringLiteral("document.column_display_mode")).toInt() == 1
        || columnIdentifiers.size() > 1;
    for (qsizetype n = 1; n <= count; ++n) {
        // Held by reference because converting the column titles below is given this sheet to
        // write into. It must therefore go to disk after the page has been built.
        QString& styleSheet = pages.styleSheets[n - 1];
        // The shared rules go in front so that the page's own rules follow them and win a tie.
        // With several pages the same order comes from linking style.css before the numbered
        // sheet.
        if (count == 1)
            styleSheet.prepend(shared);
        QString page = kDoctype + QStringLiteral("<html>\n\n<head>\n") + kContentType;
        page += QStringLiteral(
            "\t<meta name=Generator content=\"QUR 1.1\">\n\t<meta name=Originator content=\"QUR 1.1\">\n");
        // The three values are filled in by one call, so a title that itself contains "%2" is not
        // taken for a place to fill.
        page += count > 1 ? QStringLiteral("\t<title>%1 (%2/%3)</title>\n")
                                .arg(title, QString::number(n), QString::number(count))
                          : QStringLiteral("\t<title>%1</title>\n").arg(title);
        page += QStringLiteral("\t<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">\n");
        if (count > 1)
            page += QStringLiteral("\t<link rel=\"stylesheet\" type=\"text/css\" href=\"style%1.css\">\n")
                        .arg(n);
        page += QStringLiteral("</head>\n\n<body>\n\n");
        if (headerTable) {
            page += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">\n");
            for (const QString& identifier : columnIdentifiers)
                page
                    += QStringLiteral("<col id=\"c_%1\">\n").arg(stringByEncodingXmlStandardFive(identifier));
            page += QStringLiteral("\n\t<tr>\n");
            for (qsizetype i = 0; i < columnIdentifiers.size(); ++i) {
                const QString identifier = stringByEncodingXmlStandardFive(columnIdentifiers[i]);
                // The first header cell gets a second class for the left edge of the header grid;
                // the ch_ classes draw the right edges.
                page += i == 0
                    ? QStringLiteral("\t\t<th class=\"leftmost_column_header ch_%1\"><div class=\"text\">")
                          .arg(identifier)
                    : QStringLiteral("\t\t<th class=\"ch_%1\"><div class=\"text\">").arg(identifier);
                const Ref<Dictionary> column
                    = columns ? columns->dictionaryForKey(columnIdentifiers[i]) : nullptr;
                if (const Ref<AttributedString> columnTitle
                    = column ? attributedOf(column->objectForKey(QStringLiteral("title"))) : nullptr)
                    page += stringForStyledHtmlFromAttributedString(columnTitle, nullptr, working, Value(),
                        columnIdentifiers[i], styleSheet, false, connections);
                page += QStringLiteral("</div></th>\n");
            }
            page += QStringLiteral("\t</tr>\n\n");
            // With one column every item is a table of its own: the header's table ends here.
            if (columnIdentifiers.size() == 1)
                page += QStringLiteral("</table>\n\n");
        }
        page += pages.bodies[n - 1];
        // Closes the table opened for the header. More than one column always sets headerTable, so
        // the table is sure to be open at this point.
        if (columnIdentifiers.size() > 1)
            page += QStringLiteral("</table>\n\n");
        page += QStringLiteral("</body>\n</html>\n");
        if (count == 1) {
            written &= folder.writeText(QStringLiteral("index.html"), page);
            written &= folder.writeText(QStringLiteral("style.css"), styleSheet);
        } else {
            // The names must keep the form index1.html, index2.html and so on, because linkPages
            // and the contents list both build their links from it.
            written &= folder.writeText(QStringLiteral("index%1.html").arg(n), page);
            written &= folder.writeText(QStringLiteral("style%1.css").arg(n), styleSheet);
        }
    }

    // With several pages index.html is free for the contents. It holds either the list itself or,
    // with frames, a frameset that shows menu.html beside index1.html.
    if (count > 1) {
        const bool frames = controlState(kStyledHtmlCreateFrameKey).toBool();
        const QString head = kDoctype + QStringLiteral("<html>\n\n<head>\n") + kContentType
            + QStringLiteral("\t<title>%1</title>\n").arg(title);
        QString list = head + QStringLiteral("\t<link href=\"menu.css\" rel=\"stylesheet\" media=\"all\">\n");
        list += QStringLiteral("</head>\n\n<body>\n\n<ul>\n");
        for (qsizetype n = 1; n <= count; ++n) {
            // A page without a recorded title is listed under its number, so the list may have
            // fewer titles than there are pages.
            const QString pageTitle = n - 1 < pages.titles.size() ? pages.titles[n - 1] : QString::number(n);
            // The page number is filled in before the title, so percent signs in a title cannot be
            // mistaken for the second place. The target "main" must equal the name of the right
            // frame in the frameset, or a click would open the page elsewhere.
            list += frames
                ? QStringLiteral("\t<li><a href=\"index%1.html\" target=\"main\">%2</a></li>\n")
                      .arg(n)
                      .arg(pageTitle)
                : QStringLiteral("\t<li><a href=\"index%1.html\">%2</a></li>\n").arg(n).arg(pageTitle);
        }
        list += QStringLiteral("</ul>\n\n</body>\n</html>\n");
        if (frames) {
            written &= folder.writeText(QStringLiteral("menu.html"), list);
            written &= folder.writeText(QStringLiteral("menu.css"), QString::fromLatin1(kMenuCss));
            QString frameset = head + QStringLiteral("</head>\n\n");
            frameset += QStringLiteral("\t<frameset cols=\"25%,75%\">\n");
            frameset += QStringLiteral("\t\t<frame src=\"menu.html\" name=\"menu\" scrolling=\"auto\" "
                                       "marginheight=\"0\" frameborder=\"1\">\n");
            frameset += QStringLiteral("\t\t<frame src=\"index1.html\" name=\"main\" scrolling=\"auto\" "
                                       "marginwidth=\"10\" marginheight=\"0\" frameborder=\"1\">\n\n");
            frameset += QStringLiteral("\t\t<noframes>\n\t\t\t<body>\n\t\t\t\t<P>This page is designed for "
                                       "Web browsers that handle frames.</P>\n"
                                       "\t\t\t</body>\n\t\t</noframes>\n\t</frameset>\n\n</html>\n");
            written &= folder.writeText(QStringLiteral("index.html"), frameset);
        } else {
            written &= folder.writeText(QStringLiteral("index.html"), list);
        }
    }
    // A file that cannot be written is left out; the pages that could be written are kept.
    if (!written)
        ADVANCED_LOG("*** styled HTML export: a file could not be written in %@", path);
    // Comes after the last writeText call, since the files are written to the folder's working
    // state and the commit puts the result in place.
    if (!folder.commit()) {
        setLastError(QStringLiteral("The export folder cannot be put in place."));
        return false;
    }
    return true;
}

} // namespace ziv
