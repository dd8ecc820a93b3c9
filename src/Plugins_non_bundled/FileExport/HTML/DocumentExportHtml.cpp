/*
 * Writes an outline as one HTML page of nested lists inside an export folder. exportTo opens a
 * working folder, has pageText build the whole page in memory, writes it and then commits the
 * folder. pageText picks the top nodes and wraps the body that recursiveCreateTextWithString makes
 * by walking nodes and looking up their items. Each text passes through
 * stringForPlainHtmlFromAttributedString, which may put attachment files into the working folder
 * on the way, so the page must be built before the commit.
 */
#include "Plugins_non_bundled/FileExport/HTML/DocumentExportHtml.h"

#include "Plugins_non_bundled/FileExport/HTML/HtmlExportFolder.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "toolbox/HtmlEntities.h"

namespace ziv {

namespace {

const QString kHtmlExportClassName = QStringLiteral("DocumentExportHtml");

std::vector<PluginOptionControl> htmlExportControls()
{
    PluginOptionControl notes;
    notes.key = kHtmlIncludesNotesKey;
    notes.title = QStringLiteral("Include comments");
    PluginOptionControl images;
    images.key = kHtmlClickToSaveImageKey;
    images.title = QStringLiteral("Link pictures to their full-size files");
    return {notes, images};
}

QString tabs(int depth)
{
    return QString(std::max(0, depth), u'\t');
}

Ref<AttributedString> descriptionOf(const Ref<Dictionary>& item, const QString& field)
{
    return ziv::objectForKey(QStringLiteral("description"), field, item).as<AttributedString>();
}

} // namespace

QString stringForPlainHtmlFromAttributedString(
    const Ref<AttributedString>& text, const QString& folder, bool clickToSaveImage)
{
    if (!text || text->length() == 0)
        return {};
    // The conversions change the text in place; the copy keeps the document's own text untouched.
    Ref<AttributedString> html = text->mutableCopy();
    // Escaping has to come first: the later steps insert tags, and escaping after them would turn
    // their angle brackets into visible text.
    html_attributedStringReplacingCharactersInString(html);
    QString scratch;
    html_attributedStringConvertingTablesAndListsToHtml(html, scratch);
    html_attributedStringConvertingAttachmentToHtml(html, folder, clickToSaveImage);
    html_attributedStringConvertingLinkToHyperLink(html);
    return html->string();
}

DocumentExportHtml::DocumentExportHtml()
    : DocumentPluginWithOptions(
        kHtmlExportClassName, Dictionary::create({{kHtmlIncludesNotesKey, true}}), htmlExportControls())
{
}

QString DocumentExportHtml::displayName() const
{
    return localizedDisplayName(kHtmlExportClassName, QStringLiteral("HTML"));
}

QString DocumentExportHtml::pageText(const QString& folder, const QString& title,
    const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes) const
{
    Ref<Array> top = outline ? outline : Array::create();
    int outerLevel = 0;
    const Value showRoot
        = attributes ? attributes->objectForKey(QStringLiteral("document.show_root_item")) : Value();
    // The root is dropped only when the flag is present and false; a missing flag shows it. With
    // the flag false and a root holding A and B, top becomes the list of A and B and the outer
    // list gets class level_1 instead of level_0. A root without a descendants array is still
    // written, so the page does not lose its only item.
    if (!showRoot.isNil() && !showRoot.toBool() && !top->isEmpty())
        if (const Ref<Dictionary> root = top->objectAtIndex(0).toDictionary())
            if (const Ref<Array> descendants = root->arrayForKey(QStringLiteral("descendants"))) {
                top = descendants;
                outerLevel = 1;
            }
    QString body;
    recursiveCreateTextWithString(body, top, items ? items : Dictionary::create(), 0, folder);

    QString page = QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n");
    // The title comes from a file name, which may contain characters such as & that must be
    // escaped in markup.
    page += QStringLiteral("<title>%1</title>\n").arg(stringByEncodingXmlStandardFive(title));
    page += QStringLiteral("<style type=\"text/css\">\n");
    for (int n = 1; n <= 10; ++n)
        page += QStringLiteral(".level_%1 {\n}\n\n.level_%1_comment {\n}\n\n").arg(n);
    page += QStringLiteral(".tab {\n\tletter-spacing: 2em;\n\twhite-space: pre;\n}\n\n");
    page += QStringLiteral("</style>\n</head>\n\n<body>\n\n");
    page += QStringLiteral("<ul class=\"level_%1\">\n").arg(outerLevel);
    // The body is appended rather than passed through arg(), so a "%1" typed in an item's text
    // stays as it is.
    page += body;
    page += QStringLiteral("\n</ul>\n</body>\n</html>\n");
    return page;
}

// Appends the nodes of one level to text and calls itself for their descendants, so the stack
// grows with the depth of the outline, not with its number of items. For A with a child B, level 0
// gives A one tab, then a list of class level_1 at one tab, with B inside it at two.
void DocumentExportHtml::recursiveCreateTextWithString(QString& text, const Ref<Array>& nodes,
    const Ref<Dictionary>& items, int level, const QString& folder) const
{
    if (!nodes)
        return;
    const bool notes = controlState(kHtmlIncludesNotesKey).toBool();
    const bool clickToSave = controlState(kHtmlClickToSaveImageKey).toBool();
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const Ref<Dictionary> item = itemOfNode(entry, items);
        // The first node without an item ends its level: what was already appended stays, and the
        // callers go on with their own siblings.
        if (!item)
            break;
        text += tabs(level + 1) + QStringLiteral("<li>")
            + stringForPlainHtmlFromAttributedString(descriptionOf(item, FieldText), folder, clickToSave)
            + QStringLiteral("</li>\n");
        if (notes) {
            const Ref<AttributedString> comment = descriptionOf(item, FieldComment);
            if (comment && comment->length() > 0) {
                text += tabs(level + 1) + QStringLiteral("<ul class=\"level_%1_comment\">\n").arg(level);
                text += tabs(level + 2) + QStringLiteral("<li>")
                    + stringForPlainHtmlFromAttributedString(comment, folder, clickToSave)
                    + QStringLiteral("</li>\n");
                text += tabs(level + 1) + QStringLiteral("</ul>\n");
            }
        }
        if (const Ref<Array> descendants = node->arrayForKey(QStringLiteral("descendants"))) {
            text += tabs(level + 1) + QStringLiteral("<ul class=\"level_%1\">\n").arg(level + 1);
            recursiveCreateTextWithString(text, descendants, items, level + 1, folder);
            text += tabs(level + 1) + QStringLiteral("</ul>\n");
        }
    }
}

bool DocumentExportHtml::exportTo(const QString& path, const Ref<Dictionary>& items,
    const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    // Clears the message of an earlier run, so that a successful export does not leave an old
    // error to be shown.
    setLastError({});
    HtmlExportFolder folder(path);
    if (!folder.isValid()) {
        setLastError(QStringLiteral("The export folder cannot be made there."));
        return false;
    }
    // Attachments go to the working folder, but the title is taken from the final path, since the
    // working folder has a temporary name. A destination "Plan.v2.html_files" gives the title
    // "Plan.v2".
    const QString page
        = pageText(folder.workingPath(), HtmlExportFolder::titleOfFolder(path), items, outline, attributes);
    // The commit runs only after the page was written. On either failure the working folder is
    // deleted when folder goes out of scope.
    if (!folder.writeText(QStringLiteral("index.html"), page) || !folder.commit()) {
        setLastError(QStringLiteral("The export folder cannot be written."));
        return false;
    }
    return true;
}

} // namespace ziv
