// The item walk of the styled HTML export: one table row per item, reproducing its outline cell
// (indentation, checkbox, label, text, comment) and its other visible columns, with the item's
// own CSS, the anchors connections point to and the numbered links they start from; new pages at
// page breaks while pages are split.
#include "Plugins_non_bundled/FileExport/HTML_Styled/DocumentExportHtmlStyled.h"

#include "Plugins_non_bundled/PluginsShared.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "toolbox/HtmlEntities.h"

namespace ziv {

namespace {

// Property name under which titles, labels, column cells, texts and comments are read; the field
// or column passed with it selects which one.
const QString kDescription = QStringLiteral("description");

// The depth sets only the tabs in front of the source line, so a wrong depth makes the page harder
// to read but does not change its structure.
void line(QString& text, int depth, const QString& content)
{
    text += QString(depth, u'\t');
    text += content;
    text += u'\n';
}

// Needed for class names, column identifiers and field names, since they end up inside quoted
// attributes and HTML comments.
QString escaped(const QString& text)
{
    return stringByEncodingXmlStandardFive(text);
}

// Rounds to whole pixels, so a width of 17.6 becomes "18px".
QString pixels(double value)
{
    return QString::asprintf("%.0fpx", value);
}

} // namespace

// Walks the outline depth first: an item's row is written, then its descendants through recursion,
// then its next sibling. Nesting leaves no trace in the row order, so the indentation comes from
// the frames that writeRow reads. The method is const and collects its results in pages, which
// must already hold a body and a style sheet, because writeRow takes the last of each.
void DocumentExportHtmlStyled::recursiveCreateTextWithEnumerator(const Ref<Array>& records,
    const Ref<Dictionary>& items, Pages& pages, const QStringList& columnIdentifiers, const QString& folder,
    const Ref<Array>& connections) const
{
    if (!records || !items)
        return;
    const bool splitPages = controlState(kStyledHtmlPageBreakKey).toBool();
    // Records carry the structure and items the content. A record without an ID, or whose ID has
    // no item, ends the loop at this level; the loops of the calling levels go on with their own
    // next record.
    for (const Value& entry : *records) {
        const Ref<Dictionary> record = entry.toDictionary();
        const Value id = record ? record->objectForKey(QStringLiteral("ID")) : Value();
        // The items dictionary is keyed by the decimal text of the ID. The same text becomes the
        // anchor name, so it has to agree with what idText and anchorTarget produce for links.
        const QString idText = id.isNil() ? QString() : QString::number(id.toUInt64());
        const Ref<Dictionary> item = id.isNil() ? nullptr : items->dictionaryForKey(idText);
        if (!item)
            break;
        if (splitPages) {
            // Body and style sheet are appended together, because writeRow takes the last of both
            // and they must belong to the same page.
            if (ziv::objectForKey(KeyPageBreak, FieldItem, item).toBool()) {
                pages.bodies.append(QString());
                pages.styleSheets.append(QString());
                // With a break on the very first item, the page before it stays without rows and
                // would never get a title from an item. It gets its number instead: with one body
                // and no titles so far, "1" is added here, and the title found below then belongs
                // to the second page.
                if (pages.serialNumber == 1)
                    pages.titles.append(QString::number(pages.titles.size() + 1));
            }
            // There is one title per body, so this holds just for the first item written to a
            // page, and that item's text names the page. Later items find the counts equal.
            if (pages.bodies.size() > pages.titles.size()) {
                QString title;
                // The character replacement edits its argument in place, so it works on a copy and
                // the item's text keeps its characters.
                if (const Ref<AttributedString> text
                    = attributedOf(ziv::objectForKey(kDescription, FieldText, item)))
                    title = html_attributedStringReplacingCharactersInString(text->mutableCopy())->string();
                pages.titles.append(title.isEmpty() ? QString::number(pages.titles.size() + 1) : title);
            }
        }
        writeRow(item, idText, pages, columnIdentifiers, folder, connections);
        // Counted before the descent, so the first descendant gets the number after its parent.
        // The number runs on across levels and page breaks, which keeps the alternating row
        // classes in step.
        ++pages.serialNumber;
        if (const Ref<Array> descendants = record->arrayForKey(QStringLiteral("descendants")))
            recursiveCreateTextWithEnumerator(
                descendants, items, pages, columnIdentifiers, folder, connections);
    }
}

// Appends one table row to the last page. It reads pages.serialNumber but leaves counting to the
// walk, and it builds the cells in the order of columnIdentifiers, with the outline column as
// nested tables and the others as plain cells.
void DocumentExportHtmlStyled::writeRow(const Ref<Dictionary>& item, const QString& id, Pages& pages,
    const QStringList& columnIdentifiers, const QString& folder, const Ref<Array>& connections) const
{
    // References into the page lists: nothing may append a page while this method runs, or they
    // could dangle.
    QString& body = pages.bodies.last();
    QString& css = pages.styleSheets.last();
    const int serial = pages.serialNumber;
    const QString rawClass = ziv::objectForKey(QStringLiteral("CSS class name"), FieldItem, item).toString();
    const QString cssClass = escaped(rawClass);
    const qsizetype columnCount = columnIdentifiers.size();
    const bool clickToSave = controlState(kStyledHtmlClickToSaveImageKey).toBool();
    const bool notes = controlState(kStyledHtmlIncludesNotesKey).toBool();
    // The stylesheet look for each field, looked up by field name during conversion. Formatting
    // that equals it is left out of the markup.
    const Ref<Dictionary> cache
        = ziv::objectForKey(QStringLiteral("style sheets cache"), FieldItem, item).toDictionary();
    const Value uniqueId = ziv::objectForKey(KeyUniqueId, FieldItem, item);

    // Turns a field value into HTML. The conversion may also add rules to this page's style sheet
    // through css. For the label the paragraph style is dropped first, on a copy so that the item
    // keeps its own.
    auto convert = [&](const Value& value, const QString& field, bool withoutParagraphStyle = false) {
        Ref<AttributedString> text = attributedOf(value);
        if (text && withoutParagraphStyle) {
            text = text->mutableCopy();
            text->removeAttribute(ParagraphStyleAttributeName, Range {0, text->length()});
        }
        return stringForStyledHtmlFromAttributedString(
            text, cache, folder, uniqueId, field, css, clickToSave, connections);
    };
    // Numbered links for the connections that start at this field as a whole; those that start at
    // a range of its text are handled inside convert.
    auto linksOf = [&](const QString& field) {
        return styled_html_export_convertObjectLinksToHtml(
            styled_html_export_destinationsForItemDictionary(item, field, connections));
    };
    // Must give the same name as anchorTarget does for a field pointer: item 42 and a column named
    // note give "42-note" in both places.
    auto anchor = [&](const QString& field) {
        return QStringLiteral("<a name=\"%1-%2\"></a>").arg(id, escaped(field));
    };

    body += QStringLiteral("<!-- item %1 (%2) -->\n\n").arg(serial).arg(id);
    const QString itemCss = ziv::objectForKey(QStringLiteral("CSS"), FieldItem, item).toString();
    // Goes to the style sheet of the page that holds the row, so after a page break the rules
    // follow their item.
    if (!itemCss.isEmpty())
        css += QStringLiteral("/* item %1 (%2) */\n\n").arg(serial).arg(id) + itemCss;
    // With a single column each item is a table of its own, and the item's class sits on that
    // table. With several columns just the row is written here, so the caller has to provide the
    // surrounding table, and the class moves to the row.
    if (columnCount == 1) {
        line(body, 0,
            cssClass.isEmpty()
                ? QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">")
                : QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" width=\"100%\" class=\"%1\">")
                      .arg(cssClass));
        line(body, 0, QStringLiteral("<col id=\"c_%1\">").arg(escaped(columnIdentifiers[0])));
    }
    // A link to the item as a whole uses the bare ID without a field suffix, matching anchorTarget
    // for FieldItem.
    if (styled_html_export_isItemLinkDestination(item, FieldItem, connections))
        line(body, 0, QStringLiteral("<a name=\"%1\"></a>").arg(id));
    // Alternates between the two row classes: serial 1 gives 2, serial 2 gives 1, serial 3 gives 2
    // again.
    const int rowClass = serial % 2 + 1;
    line(body, 1,
        !cssClass.isEmpty() && columnCount > 1
            ? QStringLiteral("<tr class=\"alt_row_%1 %2\" valign=\"top\">").arg(rowClass).arg(cssClass)
            : QStringLiteral("<tr class=\"alt_row_%1\" valign=\"top\">").arg(rowClass));

    const QString top = serial == 1 && columnCount > 1 ? QStringLiteral("top_item") : QString();
    for (qsizetype i = 0; i < columnCount; ++i) {
        const QString column = escaped(columnIdentifiers[i]);
        const qsizetype last = columnCount - 1;
        // Position classes let the item's CSS address the edges. With class note and three
        // columns, the cells get note-leftmost-column, note-middle-column and
        // note-rightmost-column. A single column is both first and last and so gets leftmost and
        // rightmost. Each part ends in a space so that the parts can be joined.
        QString position = i == 0 ? QStringLiteral("leftmost_column ") : QString();
        if (!cssClass.isEmpty()) {
            if (i == 0)
                position += cssClass + QStringLiteral("-leftmost-column ");
            else if (i < last)
                position += cssClass + QStringLiteral("-middle-column ");
            if (i == last)
                position += cssClass + QStringLiteral("-rightmost-column ");
        }
        // Compares the raw identifier; the escaped one is meant for markup and could differ from
        // the constant.
        if (columnIdentifiers[i] != ColumnOutline) {
            line(body, 2, QStringLiteral("<!-- %1 -->").arg(column));
            if (styled_html_export_isItemLinkDestination(item, columnIdentifiers[i], connections))
                line(body, 1, anchor(columnIdentifiers[i]));
            // The values go into one arg call, which fills the markers in a single pass, so a
            // percent sign in a class or column name is not taken for another marker.
            QString cell = !cssClass.isEmpty()
                ? QStringLiteral("<td class=\"c_%1 %2-%1 %3 %4\"><div class=\"text\">")
                      .arg(column, cssClass, position, top)
                : QStringLiteral("<td class=\"%1\"><div class=\"text\">").arg(position);
            const Value description = ziv::objectForKey(kDescription, columnIdentifiers[i], item);
            // A missing value yields a blank, while an existing but empty text yields nothing,
            // because the conversion answers an empty string for it.
            cell += description.isNil() ? QStringLiteral(" ") : convert(description, columnIdentifiers[i]);
            cell += linksOf(columnIdentifiers[i]);
            cell += QStringLiteral("</div></td>");
            line(body, 2, cell);
            continue;
        }

        // The outline cell: nested tables for the indentation, the checkbox, label and text, and the comment.
        const QRectF handle = ziv::objectForKey(QStringLiteral("handle frame"), FieldItem, item).toRect();
        // The export takes its widths from the layout frames: a checkbox or label of zero width
        // gets no cell at all.
        const QRectF checkbox = ziv::objectForKey(QStringLiteral("checkbox frame"), FieldItem, item).toRect();
        const QRectF label = ziv::objectForKey(QStringLiteral("label frame"), FieldItem, item).toRect();
        const QRectF commentFrame
            = ziv::objectForKey(QStringLiteral("comment frame"), FieldItem, item).toRect();
        line(body, 2, QStringLiteral("<!-- main outline -->"));
        line(body, 2, QStringLiteral("<td>"));
        line(body, 3, QStringLiteral("<!-- cell -->"));
        line(body, 3,
            !cssClass.isEmpty() ? QStringLiteral("<table border =\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                                                 "width=\"100%\" class=\"c_%1 %2-cell %3 %4\">")
                                      .arg(column, cssClass, position, top)
                                : QStringLiteral("<table border =\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                                                 "width=\"100%\" class=\"%1 %2\">")
                                      .arg(position, top));
        line(body, 4, QStringLiteral("<tr valign=\"top\">"));
        line(body, 5, QStringLiteral("<td>"));
        line(body, 6,
            QStringLiteral("<table width=\"100%\" border =\"0\" cellspacing=\"0\" cellpadding=\"0\">"));
        line(body, 7, QStringLiteral("<tr valign=\"top\">"));
        // The indentation of the outline level is an empty cell as wide as the handle's distance
        // from the left edge: x = 36 gives "36px".
        if (handle.x() > 0)
            line(body, 7, QStringLiteral("<td width=\"%1\"></td>").arg(pixels(handle.x())));
        line(body, 8, QStringLiteral("<td>"));
        line(body, 9, QStringLiteral("<!-- item -->"));
        line(body, 9,
            !cssClass.isEmpty()
                ? QStringLiteral("<table width=\"100%\" border =\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                                 "class=\"%1-%2\">")
                      .arg(cssClass, FieldItem)
                : QStringLiteral("<table width=\"100%\" border =\"0\" cellspacing=\"0\" cellpadding=\"0\">"));
        line(body, 10, QStringLiteral("<tr valign=\"top\">"));
        line(body, 11, QStringLiteral("<td>"));
        line(body, 12,
            QStringLiteral("<table width=\"100%\" border =\"0\" cellspacing=\"0\" cellpadding=\"0\">"));
        line(body, 13, QStringLiteral("<tr valign=\"top\">"));
        // The cell is written for an unchecked item too, just without the mark, so checked and
        // unchecked rows keep their texts aligned.
        if (checkbox.width() > 0)
            line(body, 14,
                QStringLiteral("<td width=\"%1\" align=\"center\" class=\"checkbox\">")
                        .arg(pixels(checkbox.width()))
                    + (ziv::objectForKey(KeyCheck, FieldItem, item).toBool() ? QStringLiteral("\u2713")
                                                                             : QString())
                    + QStringLiteral("</td>"));
        if (label.width() > 0) {
            const Ref<AttributedString> labelText
                = attributedOf(ziv::objectForKey(kDescription, FieldLabel, item));
            line(body, 14,
                QStringLiteral("<td width=\"%1\" class=\"%2-%3 %2-%4\"><div class=\"text\">")
                        .arg(pixels(label.width()), cssClass, FieldText, FieldLabel)
                    + (labelText && labelText->length() > 0 ? convert(Value(labelText), FieldLabel, true)
                                                            : QString())
                    + QStringLiteral("</div></td>"));
        }
        // Stands before the text cell, so that a link to the text field lands at this row.
        if (styled_html_export_isItemLinkDestination(item, FieldText, connections))
            line(body, 14, anchor(FieldText));
        line(body, 14, QStringLiteral("<!-- text -->"));
        // An item without a text value gets a line break, which keeps the row one line high.
        const QString textHtml = ziv::objectForKey(KeyValue, FieldText, item).isNil()
            ? QStringLiteral("<br>")
            : convert(ziv::objectForKey(kDescription, FieldText, item), FieldText);
        // The item as a whole has no cell of its own, so the links that start from it are shown
        // after the text, ahead of those of the text field. Each group is numbered from 1 by
        // itself.
        line(body, 14,
            (!cssClass.isEmpty()
                    ? QStringLiteral("<td class=\"%1-%2\"><div class=\"text\">").arg(cssClass, FieldText)
                    : QStringLiteral("<td><div class=\"text\">"))
                + textHtml + linksOf(FieldItem) + linksOf(FieldText) + QStringLiteral("</div></td>"));
        // Closes the table with checkbox, label and text and the item table's first row. The item
        // table stays open, so the comment can follow as its second row.
        line(body, 13, QStringLiteral("</tr>"));
        line(body, 12, QStringLiteral("</table>"));
        line(body, 11, QStringLiteral("</td>"));
        line(body, 10, QStringLiteral("</tr>"));
        // Independent of the notes option: even when the comment is not exported, links to it
        // still find their target.
        if (styled_html_export_isItemLinkDestination(item, FieldComment, connections))
            line(body, 1, anchor(FieldComment));
        const Ref<AttributedString> comment
            = attributedOf(ziv::objectForKey(kDescription, FieldComment, item));
        if (notes && comment && comment->length() > 0) {
            line(body, 10, QStringLiteral("<!-- comment -->"));
            line(body, 10, QStringLiteral("<tr valign=\"top\">"));
            line(body, 11, QStringLiteral("<td>"));
            line(body, 12,
                QStringLiteral("<table border =\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\">"));
            line(body, 13, QStringLiteral("<tr valign=\"top\">"));
            // The spacer cell above already covers the handle's x, so the comment is shifted by
            // the rest, measured from the handle's right edge. A comment at 60 with a handle at 20
            // that is 16 wide gives 24 pixels.
            const double indent = commentFrame.x() - handle.x() - handle.width();
            if (indent > 0)
                line(body, 14, QStringLiteral("<td width=\"%1\"></td>").arg(pixels(indent)));
            line(body, 14,
                (!cssClass.isEmpty() ? QStringLiteral("<td class=\"%1-%2\"><div class=\"text\">")
                                           .arg(cssClass, FieldComment)
                                     : QStringLiteral("<td><div class=\"text\">"))
                    + convert(Value(comment), FieldComment) + linksOf(FieldComment)
                    + QStringLiteral("</div></td>"));
            line(body, 13, QStringLiteral("</tr>"));
            line(body, 12, QStringLiteral("</table>"));
            line(body, 11, QStringLiteral("</td>"));
            line(body, 10, QStringLiteral("</tr>"));
        }
        // Closes what the outline cell opened, innermost first, from the item table at depth 9 to
        // the cell at depth 2. A change to the opening nesting above needs the same change in this
        // list.
        int depth = 9;
        for (const char* closing :
            {"</table>", "</td>", "</tr>", "</table>", "</td>", "</tr>", "</table>", "</td>"})
            line(body, depth--, QString::fromLatin1(closing));
    }
    line(body, 1, QStringLiteral("</tr>"));
    // Counterpart of the table opened before the row; both tests must stay the same or the tables
    // no longer balance.
    if (columnCount == 1) {
        line(body, 0, QStringLiteral("</table>"));
        body += u'\n';
    }
    body += u'\n';
}

} // namespace ziv
