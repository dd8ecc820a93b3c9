/*
 * Turns an outline into one rich text and writes it as an RTF file or an RTFD package. An export
 * first derives the layout (writer attributes, start records, x bias, paper width), then walks the
 * records depth first and appends each item's paragraphs to one shared output, then hands the text
 * to the writer. The three rtf_ functions take the options as arguments and hold no state, so the
 * export in columns can use them too. The indents come from the frames stored with the items, so
 * those must be in the items dictionary before the walk starts.
 */
#include "Plugins_non_bundled/FileExport/RTF/DocumentExportRtf.h"

#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/files/DurableFile.h"
#include "platform/files/FileWrapper.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/Colors.h"
#include "toolbox/Strings.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QUuid>

#include <algorithm>

namespace ziv {

namespace {

const QString kRtfExportClassName = QStringLiteral("DocumentExportRtf");

// The keys of the document's page set-up, as it is saved with the document.
const QString kPaperWidthKey = QStringLiteral("paper width");
const QString kPaperHeightKey = QStringLiteral("paper height");
const QString kLandscapeKey = QStringLiteral("landscape");
const QString kLeftMarginKey = QStringLiteral("left margin");
const QString kRightMarginKey = QStringLiteral("right margin");
const QString kTopMarginKey = QStringLiteral("top margin");
const QString kBottomMarginKey = QStringLiteral("bottom margin");

// Each key here also has a default in the dictionary the constructor passes to the base class; a
// new option needs an entry in both places.
std::vector<PluginOptionControl> rtfExportControls()
{
    PluginOptionControl rtfd;
    rtfd.key = kRtfSaveAsRtfdKey;
    rtfd.title = QStringLiteral("Save as RTFD");
    PluginOptionControl labels;
    labels.key = kRtfIncludesLabelsKey;
    labels.title = QStringLiteral("Include labels");
    PluginOptionControl notes;
    notes.key = kRtfIncludesNotesKey;
    notes.title = QStringLiteral("Include comments");
    return {rtfd, labels, notes};
}

// A field's text; a value stored as a plain string is taken as text without attributes.
Ref<AttributedString> attributedValue(const Ref<Dictionary>& item, const QString& field)
{
    const Value value = DocumentImportExportBase::objectForKey(KeyValue, field, item);
    if (value.isString())
        return AttributedString::create(value.toString());
    // Null when the value is neither a string nor an attributed text; the callers test for it and
    // leave the label or comment out or write an empty line for the text.
    return value.as<AttributedString>();
}

// The field's background colour unless it is white, which the page shows anyway.
Ref<Color> visibleFieldBackground(const Ref<Dictionary>& item, const QString& field)
{
    const Ref<Color> color
        = DocumentImportExportBase::objectForKey(QStringLiteral("field background color"), field, item).as<Color>();
    if (!color || isSameColor(color, Color::whiteColor()))
        return nullptr;
    return color;
}

// Adds up the advance of each font run, because a label may mix fonts. A run without a font is
// measured in the 12 point system font. The sum is the width on one line; wrapping is not
// considered.
double drawnWidthOf(const AttributedString& text)
{
    double width = 0;
    text.enumerateAttribute(FontAttributeName, {0, text.length()}, [&](const Value& value, Range range, bool*) {
        const Ref<Font> font = value.as<Font>();
        const QFontMetricsF metrics(font ? font->toQFont() : Font::systemFontOfSize(12.0)->toQFont());
        width += metrics.horizontalAdvance(text.string().mid(range.location, range.length));
    });
    return width;
}

// Passing FieldItem as the field asks for a value of the whole item rather than of one of its
// columns.
double fieldItemNumber(const Ref<Dictionary>& item, const QString& key)
{
    return DocumentImportExportBase::objectForKey(key, FieldItem, item).toDouble();
}

QRectF fieldItemRect(const Ref<Dictionary>& item, const QString& key)
{
    return DocumentImportExportBase::objectForKey(key, FieldItem, item).toRect();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What the two RTF exports share

RtfExportLayout rtf_exportLayout(
    const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    // The paper width and x bias stay 0 and the start records stay the whole outline unless the
    // attributes or items below say otherwise.
    RtfExportLayout layout;
    layout.writerAttributes = Dictionary::create({{ReadOnlyDocumentAttribute, Value(0)},
        {HyphenationFactorDocumentAttribute, Value(0.0)}, {ViewModeDocumentAttribute, Value(0)}});
    if (attributes) {
        // The zoom is written as a percentage: a scaling factor of 1.25 becomes 125.
        layout.writerAttributes->setObject(
            Value(attributes->doubleForKey(QStringLiteral("editor.scaling_factor")) * 100.0), ViewZoomDocumentAttribute);
        if (const Ref<Color> background = attributes->objectForKey(QStringLiteral("document.background_color")).as<Color>())
            layout.writerAttributes->setObject(Value(background), BackgroundColorDocumentAttribute);
        if (const Ref<Dictionary> print = attributes->dictionaryForKey(QStringLiteral("printing.information"))) {
            const double left = print->doubleForKey(kLeftMarginKey);
            const double right = print->doubleForKey(kRightMarginKey);
            layout.writerAttributes->setObject(Value(left), LeftMarginDocumentAttribute);
            layout.writerAttributes->setObject(Value(right), RightMarginDocumentAttribute);
            layout.writerAttributes->setObject(Value(print->doubleForKey(kBottomMarginKey)), BottomMarginDocumentAttribute);
            layout.writerAttributes->setObject(Value(print->doubleForKey(kTopMarginKey)), TopMarginDocumentAttribute);
            // View size, paper size and paper width are set only when both the print settings and
            // the columns are present; with print settings alone just the four margins are
            // written.
            if (const Ref<Dictionary> columns = attributes->dictionaryForKey(QStringLiteral("document.columns"))) {
                const Ref<Dictionary> outlineColumn = columns->dictionaryForKey(ColumnOutline);
                const double width = outlineColumn ? outlineColumn->doubleForKey(QStringLiteral("width")) : 0.0;
                // The room for text in the outline column: a width of 600 with margins of 72 on
                // both sides gives 456. Without an outline column the width counts as 0 and the
                // result is 0 or below for margins that are not negative.
                layout.paperWidth = float(width - left - right);
                layout.writerAttributes->setObject(
                    Value::size(attributes->objectForKey(QStringLiteral("window.frame_document_pane")).toRect().size()),
                    ViewSizeDocumentAttribute);
                QSizeF paper(print->doubleForKey(kPaperWidthKey), print->doubleForKey(kPaperHeightKey));
                // The stored size is turned for landscape, so 595 by 842 is written as 842 by 595.
                if (print->boolForKey(kLandscapeKey))
                    paper.transpose();
                layout.writerAttributes->setObject(Value::size(paper), PaperSizeDocumentAttribute);
            }
        }
    }

    layout.start = outline ? outline : Array::create();
    const Ref<Dictionary> first = layout.start->isEmpty() ? nullptr : layout.start->objectAtIndex(0).toDictionary();
    const Ref<Array> firstDescendants = first ? first->arrayForKey(NodeDescendants) : nullptr;
    const Value showRoot = attributes ? attributes->objectForKey(QStringLiteral("document.show_root_item")) : Value();
    // A hidden root is skipped by starting with its children. The setting must be present and
    // false; when it is missing, the walk starts with the outline as given.
    if (!showRoot.isNil() && !showRoot.toBool() && firstDescendants)
        layout.start = firstDescendants;
    // The bias is the content offset of the first record's first child, whether or not the root is
    // shown. Subtracting it puts items of that level near the left edge; a root further left is
    // caught by the clamp to 0 in rtf_appendItemParagraphs.
    if (firstDescendants && !firstDescendants->isEmpty()) {
        const Ref<Dictionary> item = itemOfNode(firstDescendants->objectAtIndex(0), items);
        if (item)
            layout.xBias = float(fieldItemNumber(item, QStringLiteral("minimum content offset")));
    }
    return layout;
}

void rtf_appendItemParagraphs(AttributedString& output, const Ref<Dictionary>& item, bool includesLabels,
    bool includesNotes, float xBias, float paperWidth)
{
    // The checkbox is not exported, so its width is taken off the label's position along with the
    // bias. With a label at 60, a checkbox 16 wide and a bias of 20 the first line starts at 24.
    // The clamp keeps the indent from going negative.
    const float firstLineIndent = std::max(0.0f,
        float(fieldItemRect(item, QStringLiteral("label frame")).x())
            - float(fieldItemRect(item, QStringLiteral("checkbox frame")).width()) - xBias);
    float headIndent = firstLineIndent;
    const Ref<Color> textBackground = visibleFieldBackground(item, FieldText);

    Ref<AttributedString> paragraph = AttributedString::create();
    const Ref<AttributedString> label = includesLabels ? attributedValue(item, FieldLabel) : nullptr;
    if (label) {
        // The label is changed below, so a copy is used and the item's own value stays as it is.
        Ref<AttributedString> copy = label->mutableCopy();
        // The label shares a paragraph with the text, so a paragraph style it brings along, with
        // its own alignment, is replaced by a plain left-aligned one.
        Ref<ParagraphStyle> left = ParagraphStyle::create();
        left->setAlignment(TextAlignment::Left);
        copy->addAttribute(ParagraphStyleAttributeName, Value(left), {0, copy->length()});
        appendBackgroundColorToAttributedString(textBackground, *copy);
        paragraph->appendAttributedString(*copy);
        // Wrapped lines start below the text, not below the label: a first line indent of 24 and a
        // label 30 wide give a head indent of 54. Without a label both indents are equal.
        headIndent = firstLineIndent + float(drawnWidthOf(*copy));
    }
    Ref<AttributedString> text = AttributedString::create();
    if (const Ref<AttributedString> value = attributedValue(item, FieldText)) {
        if (value->length() > 0)
            text->appendAttributedString(*value);
        // The newline takes the attributes of the last character, so the paragraph ends in the
        // same font and style it was written in. An empty text has no character to copy from and
        // gets a bare newline.
        text->appendAttributedString(*AttributedString::create(QStringLiteral("\n"),
            text->length() > 0 ? text->attributesAtIndex(text->length() - 1) : nullptr));
    } else {
        // Even an item without a text value gets its newline, so each call adds at least one
        // character. The callers rely on this when they look up attributes at the item's start.
        text->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
    }
    appendBackgroundColorToAttributedString(textBackground, *text);
    paragraph->appendAttributedString(*text);
    // Indenting comes after label and text are joined, so that one pair of indents covers the
    // whole paragraph.
    rtf_indentFieldString(paragraph, headIndent, firstLineIndent, paperWidth);
    output.appendAttributedString(*paragraph);

    const Ref<AttributedString> comment = includesNotes ? attributedValue(item, FieldComment) : nullptr;
    if (!comment || comment->length() == 0)
        return;
    Ref<AttributedString> copy = comment->mutableCopy();
    // Without a comment frame of some height the comment keeps the indents of the item's
    // paragraph.
    float commentHead = headIndent, commentFirst = firstLineIndent;
    const QRectF commentFrame = fieldItemRect(item, QStringLiteral("comment frame"));
    if (commentFrame.height() > 0) {
        const Value origin = DocumentImportExportBase::objectForKey(QStringLiteral("comment frame left origin"), FieldItem, item);
        // An origin of -1 places the comment by its own frame, independent of the label's width.
        // Otherwise it is set in from the text: a head indent of 54 and a left indent of 10 give
        // 64. In both cases all lines of the comment start at the same x.
        if (!origin.isNil() && origin.toInt64() == -1) {
            commentHead = commentFirst = std::max(0.0f, float(commentFrame.x()) - xBias);
        } else {
            commentHead = commentFirst
                = headIndent + float(fieldItemNumber(item, QStringLiteral("comment frame left indent")));
        }
    }
    // The comment is not empty here, as the early return above has made sure, so there is a last
    // character to take the attributes from.
    copy->appendAttributedString(*AttributedString::create(QStringLiteral("\n"), copy->attributesAtIndex(copy->length() - 1)));
    appendBackgroundColorToAttributedString(visibleFieldBackground(item, FieldComment), *copy);
    rtf_indentFieldString(copy, commentHead, commentFirst, paperWidth);
    output.appendAttributedString(*copy);
}

// Returns false on failure and describes it in error, which may be null.
bool rtf_writeExport(const QString& path, const AttributedString& text, const Ref<Dictionary>& writerAttributes,
    bool rtfd, QString* error)
{
    const Range whole {0, text.length()};
    if (!rtfd)
        return writeExportFileAtomically(path, RTFFromRange(text, whole, writerAttributes.get()), error);

    // The package is written whole beside the destination and only then takes its place.
    const Ref<FileWrapper> package = RTFDFileWrapperFromRange(text, whole, writerAttributes.get());
    const QFileInfo destination(path);
    // Checked first so that a missing folder gets a message of its own instead of a general write
    // error.
    if (!destination.dir().exists()) {
        if (error)
            *error = QStringLiteral("The folder %1 does not exist.").arg(destination.dir().path());
        return false;
    }
    // The package is built in the destination's own folder, since a plain rename cannot cross file
    // systems. The random part keeps two exports apart: notes.rtfd gives .notes.rtfd., 32
    // hexadecimal digits and .partial.
    const QString partial = destination.dir().filePath(
        QStringLiteral(".%1.%2.partial").arg(destination.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    QString writeError;
    if (!package || !package->writeToPath(partial, &writeError)) {
        // A write that stopped halfway may have left part of the package folder behind.
        QDir(partial).removeRecursively();
        if (error)
            *error = writeError.isEmpty() ? QStringLiteral("The RTFD package could not be made.") : writeError;
        return false;
    }
    const QString previous = partial + QStringLiteral(".old");
    if (!swapIntoPlace(partial, path, previous)) {
        removeReplacedPath(partial);
        if (error)
            *error = QStringLiteral("cannot replace %1").arg(path);
        return false;
    }
    // What stood there before is at one of the two names now.
    removeReplacedPath(partial);
    removeReplacedPath(previous);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The plug-in

DocumentExportRtf::DocumentExportRtf()
    : DocumentPluginWithOptions(kRtfExportClassName,
        Dictionary::create(
            {{kRtfSaveAsRtfdKey, true}, {kRtfIncludesLabelsKey, true}, {kRtfIncludesNotesKey, true}}),
        rtfExportControls())
{
}

QString DocumentExportRtf::displayName() const
{
    return localizedDisplayName(kRtfExportClassName, QStringLiteral("RTF"));
}

QString DocumentExportRtf::extension() const
{
    // Read from the option at each call, so the extension follows the check box while the save
    // panel is open.
    return controlState(kRtfSaveAsRtfdKey).toBool() ? QStringLiteral("rtfd") : QStringLiteral("rtf");
}

// Without this the panel would keep the file type it had before the format was switched. No panel
// is set outside a running export, hence the test.
void DocumentExportRtf::optionDidChange(const QString& key)
{
    if (key == kRtfSaveAsRtfdKey && _savePanel)
        _savePanel->setRequiredFileType(extension());
}

// Null items are replaced by an empty dictionary, so the walk needs no test for them.
Ref<AttributedString> DocumentExportRtf::outlineText(const Ref<Dictionary>& items, const RtfExportLayout& layout) const
{
    Ref<AttributedString> output = AttributedString::create();
    recursiveCreateTextWithString(*output, layout.start, items ? items : Dictionary::create(), layout.xBias, layout.paperWidth);
    // Each paragraph ends with a newline; the last one would show as an empty line after the text,
    // so it is removed.
    if (output->length() > 0)
        output->deleteCharactersInRange({output->length() - 1, 1});
    return output;
}

// Writes an item before its descendants, so the paragraphs follow the order of the outline from
// top to bottom. Null records, as a node without descendants may give, end the recursion.
void DocumentExportRtf::recursiveCreateTextWithString(AttributedString& output, const Ref<Array>& records,
    const Ref<Dictionary>& items, float xBias, float paperWidth) const
{
    if (!records)
        return;
    const bool labels = controlState(kRtfIncludesLabelsKey).toBool();
    const bool notes = controlState(kRtfIncludesNotesKey).toBool();
    for (const Value& record : *records) {
        const Ref<Dictionary> item = itemOfNode(record, items);
        if (!item)
            break;
        // Remembered before appending, because a page break has to go in front of the item's text
        // and not behind it. The item adds at least a newline, so this index holds a character
        // afterwards.
        const qsizetype itemStart = output.length();
        rtf_appendItemParagraphs(output, item, labels, notes, xBias, paperWidth);
        // The form feed goes before the item's paragraph, inside it: a character without a
        // paragraph style of its own would take the indentation from the whole paragraph.
        if (objectForKey(KeyPageBreak, FieldItem, item).toBool())
            output.insertAttributedString(
                *AttributedString::create(QStringLiteral("\f"), output.attributesAtIndex(itemStart)), itemStart);
        recursiveCreateTextWithString(
            output, record.toDictionary()->arrayForKey(NodeDescendants), items, xBias, paperWidth);
    }
}

// The layout is computed once and used twice: its start records and indents for the text, its
// document attributes for the writer. An error from an earlier run is cleared first, so a message
// found afterwards belongs to this export.
bool DocumentExportRtf::exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
    const Ref<Dictionary>& attributes)
{
    setLastError({});
    const RtfExportLayout layout = rtf_exportLayout(items, outline, attributes);
    const Ref<AttributedString> text = outlineText(items, layout);
    QString error;
    if (!rtf_writeExport(path, *text, layout.writerAttributes, controlState(kRtfSaveAsRtfdKey).toBool(), &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

} // namespace ziv
