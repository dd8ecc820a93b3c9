/*
 * Builds one attributed string from the outline, with a paragraph for each item written and
 * another for its comment, and hands it with a set of document attributes to the word-processing
 * writer. exportTo drives this: outlineText collects margins, paper and view settings, picks the
 * top nodes and the horizontal bias, and the recursion then appends the items in outline order.
 * Each paragraph ends in a newline, which outlineText relies on when it cuts off the last
 * character. The format index in the options selects both the format and the file extension.
 */
#include "Plugins_non_bundled/FileExport/Word_Plain/DocumentExportWordPlain.h"

#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/ParagraphStyle.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Colors.h"
#include "toolbox/Strings.h"

namespace ziv {

namespace {

const QString kWordPlainExportClassName = QStringLiteral("DocumentExportWordPlain");
const QString kFieldBackgroundColor = QStringLiteral("field background color");

std::vector<PluginOptionControl> wordPlainExportControls()
{
    PluginOptionControl labels;
    labels.key = kWordPlainIncludesLabelsKey;
    labels.title = QStringLiteral("Include labels");
    PluginOptionControl notes;
    notes.key = kWordPlainIncludesNotesKey;
    notes.title = QStringLiteral("Include comments");
    PluginOptionControl format;
    format.kind = PluginOptionControl::Kind::PopUp;
    format.key = kWordPlainFormatKey;
    format.title = QStringLiteral("Format");
    // The numbers beside the titles are the indices that formatAtIndex switches on, so the two
    // places have to change together.
    format.entries = {{QStringLiteral("Microsoft Word (DOC)"), 0}, {QStringLiteral("Word XML (WordML)"), 1},
        {QStringLiteral("Office Open XML (DOCX)"), 2}, {QStringLiteral("OpenDocument Text (ODT)"), 3}};
    return {labels, notes, format};
}

// Hands out an attributed text as it is, not as a copy, so a caller has to copy it before changing
// it. A plain string becomes a new attributed text; other values give null, which the callers
// treat as no text.
Ref<AttributedString> attributedTextOf(const Value& value)
{
    if (const auto text = value.as<AttributedString>())
        return text;
    if (value.isString())
        return AttributedString::create(value.toString());
    return nullptr;
}

// A background colour other than white covers the runs that have none of their own.
void giveBackground(const Ref<Dictionary>& item, const QString& field, AttributedString& text)
{
    const auto color = objectForKey(kFieldBackgroundColor, field, item).as<Color>();
    if (color && !isSameColor(color, Color::whiteColor()))
        appendBackgroundColorToAttributedString(color, text);
}

QRectF rectOf(const Ref<Dictionary>& item, const QString& key)
{
    return objectForKey(key, FieldItem, item).toRect();
}

} // namespace

DocumentExportWordPlain::DocumentExportWordPlain()
    : DocumentPluginWithOptions(kWordPlainExportClassName,
        Dictionary::create({{kWordPlainIncludesLabelsKey, true}, {kWordPlainIncludesNotesKey, true},
            {kWordPlainFormatKey, 0}}),
        wordPlainExportControls())
{
}

QString DocumentExportWordPlain::displayName() const
{
    return localizedDisplayName(kWordPlainExportClassName, QStringLiteral("Word Document"));
}

// An index outside 1 to 3 falls back to Doc, so a stored number that fits no entry still gives a
// format.
WordProcessingFormat DocumentExportWordPlain::formatAtIndex(int index)
{
    switch (index) {
    case 1:
        return WordProcessingFormat::WordML;
    case 2:
        return WordProcessingFormat::Docx;
    case 3:
        return WordProcessingFormat::Odt;
    default:
        return WordProcessingFormat::Doc;
    }
}

QString DocumentExportWordPlain::extensionOfFormatAtIndex(int index)
{
    // Goes through the format rather than the index, so an unknown index gets "doc", the extension
    // of the format it falls back to.
    switch (formatAtIndex(index)) {
    case WordProcessingFormat::WordML:
        return QStringLiteral("xml");
    case WordProcessingFormat::Docx:
        return QStringLiteral("docx");
    case WordProcessingFormat::Odt:
        return QStringLiteral("odt");
    case WordProcessingFormat::Doc:
        break;
    }
    return QStringLiteral("doc");
}

QString DocumentExportWordPlain::extension() const
{
    return extensionOfFormatAtIndex(defaults()->integerForKey(kWordPlainFormatKey));
}

void DocumentExportWordPlain::optionDidChange(const QString& key)
{
    // The option can change while no save panel is there; the file type is then left alone.
    if (key == kWordPlainFormatKey && _savePanel)
        _savePanel->setRequiredFileType(extensionOfFormatAtIndex(controlState(kWordPlainFormatKey).toInt()));
}

Ref<AttributedString> DocumentExportWordPlain::outlineText(const Ref<Dictionary>& items, const Ref<Array>& outline,
    const Ref<Dictionary>& attributes, Ref<Dictionary>* writerAttributesOut) const
{
    Ref<AttributedString> output = AttributedString::create();
    ADVANCED_LOG("[Word export] 1");
    Ref<Dictionary> writer = Dictionary::create({{ReadOnlyDocumentAttribute, 0},
        {HyphenationFactorDocumentAttribute, 0.0}, {ViewModeDocumentAttribute, 0}});
    ADVANCED_LOG("[Word export] 2\t%p", static_cast<const void*>(attributes.get()));
    float paperWidth = 0;
    if (attributes) {
        // The factor becomes a percentage: 1.25 is stored as 125.
        writer->setObject(Value(float(attributes->doubleForKey(QStringLiteral("editor.scaling_factor")) * 100.0)),
            ViewZoomDocumentAttribute);
        if (const auto background = attributes->objectForKey(QStringLiteral("document.background_color")).as<Color>())
            writer->setObject(Value(background), BackgroundColorDocumentAttribute);
        if (const Ref<Dictionary> printing = attributes->dictionaryForKey(QStringLiteral("printing.information"))) {
            const double left = printing->doubleForKey(QStringLiteral("left margin"));
            const double right = printing->doubleForKey(QStringLiteral("right margin"));
            writer->setObject(Value(float(left)), LeftMarginDocumentAttribute);
            writer->setObject(Value(float(right)), RightMarginDocumentAttribute);
            writer->setObject(Value(float(printing->doubleForKey(QStringLiteral("top margin")))), TopMarginDocumentAttribute);
            writer->setObject(
                Value(float(printing->doubleForKey(QStringLiteral("bottom margin")))), BottomMarginDocumentAttribute);
            // The view size, the paper size and the width for the indents are set only if the
            // printing information and the columns are both present; otherwise paperWidth stays 0
            // and is passed on as such.
            if (const Ref<Dictionary> columns = attributes->dictionaryForKey(QStringLiteral("document.columns"))) {
                Ref<Dictionary> column = columns->dictionaryForKey(ColumnOutline);
                if (!column)
                    column = columns->dictionaryForKey(QStringLiteral("outline"));
                const double width = column ? column->doubleForKey(QStringLiteral("width")) : 0.0;
                // What the side margins leave of the outline column: 500 with margins of 72 each
                // gives 356.
                paperWidth = float(width - left - right);
                writer->setObject(Value::size(attributes->objectForKey(QStringLiteral("window.frame_document_pane")).toRect().size()),
                    ViewSizeDocumentAttribute);
                writer->setObject(Value::size(QSizeF(printing->doubleForKey(QStringLiteral("paper width")),
                                      printing->doubleForKey(QStringLiteral("paper height")))),
                    PaperSizeDocumentAttribute);
            }
        }
    }

    ADVANCED_LOG("[Word export] 3");
    Ref<Array> top = outline ? outline : Array::create();
    const Ref<Dictionary> first = top->isEmpty() ? nullptr : top->objectAtIndex(0).toDictionary();
    const Ref<Array> firstDescendants = first ? first->arrayForKey(QStringLiteral("descendants")) : nullptr;
    const Value showRoot = attributes ? attributes->objectForKey(QStringLiteral("document.show_root_item")) : Value();
    // Only an explicit false hides the root; a missing setting keeps it. The children of the first
    // top node then take the place of the whole top list, so further top nodes are not written.
    if (!showRoot.isNil() && !showRoot.toBool() && firstDescendants)
        top = firstDescendants;
    const Ref<Dictionary> allItems = items ? items : Dictionary::create();
    float xBias = 0;
    // The content offset of the root's first child is the zero line from which the indents are
    // measured, whether or not the root is shown. Without such a child the bias is 0 and the
    // frames' own positions count.
    if (firstDescendants && !firstDescendants->isEmpty())
        if (const Ref<Dictionary> item = itemOfNode(firstDescendants->objectAtIndex(0), allItems))
            xBias = ziv::objectForKey(QStringLiteral("minimum content offset"), FieldItem, item).toFloat();

    ADVANCED_LOG("[Word export] 4");
    recursiveCreateTextWithString(*output, top, allItems, xBias, paperWidth);
    // The last paragraph ends the document: no empty one after it.
    if (output->length() > 0)
        output->deleteCharactersInRange(Range {output->length() - 1, 1});
    if (writerAttributesOut)
        *writerAttributesOut = writer;
    return output;
}

// Writes the nodes in preorder: label and text as one paragraph, then the comment, then the
// descendants. Indents are computed afresh from each item's frames, so no indent is handed down
// from a parent; the bias and the paper width are the same at every level.
void DocumentExportWordPlain::recursiveCreateTextWithString(AttributedString& output, const Ref<Array>& nodes,
    const Ref<Dictionary>& items, float xBias, float paperWidth) const
{
    if (!nodes)
        return;
    const bool labels = controlState(kWordPlainIncludesLabelsKey).toBool();
    const bool notes = controlState(kWordPlainIncludesNotesKey).toBool();
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const Ref<Dictionary> item = itemOfNode(entry, items);
        // An entry without an item ends this list: the siblings after it are not written.
        if (!item)
            break;
        const QRectF labelFrame = rectOf(item, QStringLiteral("label frame"));
        // Not clamped: a label left of the bias and the checkbox starts left of the margin.
        float firstLineIndent = float(labelFrame.x() - rectOf(item, QStringLiteral("checkbox frame")).width() - xBias);
        // The two indents start equal, and the head indent moves right by the label's width only
        // if a label is written, so that wrapped lines begin below the text and not below the
        // label. A label at 40 and 20 wide, with a checkbox of 16 and a bias of 10, gives 14 for
        // the first line and 34 for the others.
        float headIndent = firstLineIndent;

        Ref<AttributedString> paragraph = AttributedString::create();
        if (labels) {
            if (const Ref<AttributedString> label = attributedTextOf(ziv::objectForKey(KeyValue, FieldLabel, item))) {
                // Copied so that the item's own label stays unchanged. The new style replaces the
                // label's paragraph style, whose alignment would otherwise come along into the
                // line it now shares with the text.
                Ref<AttributedString> copy = label->mutableCopy();
                Ref<ParagraphStyle> style = ParagraphStyle::create();
                style->setAlignment(TextAlignment::Left);
                copy->addAttribute(ParagraphStyleAttributeName, Value(style), Range {0, copy->length()});
                giveBackground(item, FieldText, *copy);
                paragraph->appendAttributedString(*copy);
                headIndent = firstLineIndent + float(labelFrame.width());
            }
        }
        Ref<AttributedString> text = AttributedString::create();
        if (const Ref<AttributedString> value = attributedTextOf(ziv::objectForKey(KeyValue, FieldText, item));
            value && value->length() > 0)
            text->appendAttributedString(*value);
        // Added after an empty text too, so that each item has its paragraph and the output ends
        // in the newline that outlineText removes. It comes before the background is given, so the
        // colour can cover it as well.
        text->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
        giveBackground(item, FieldText, *text);
        paragraph->appendAttributedString(*text);
        rtf_indentFieldString(paragraph, headIndent, firstLineIndent, paperWidth);
        output.appendAttributedString(*paragraph);

        if (notes) {
            const Ref<AttributedString> comment = attributedTextOf(ziv::objectForKey(KeyValue, FieldComment, item));
            if (comment && comment->length() > 0) {
                Ref<AttributedString> copy = comment->mutableCopy();
                const QRectF commentFrame = rectOf(item, QStringLiteral("comment frame"));
                // A comment whose frame has no height keeps the indents of its item's paragraph.
                if (commentFrame.height() > 0) {
                    const Value origin = ziv::objectForKey(QStringLiteral("comment frame left origin"), FieldItem, item);
                    // An origin of -1 places the comment by its own frame, but not left of 0: with
                    // a bias of 10, an x of 50 gives 40 and an x of 5 gives 0. Otherwise, also
                    // without an origin, it is set in from the head indent of the text: 34 plus 8
                    // gives 42.
                    if (!origin.isNil() && origin.toInt() == -1) {
                        headIndent = firstLineIndent = std::max(0.0f, float(commentFrame.x()) - xBias);
                    } else {
                        headIndent = firstLineIndent = headIndent
                            + ziv::objectForKey(QStringLiteral("comment frame left indent"), FieldItem, item).toFloat();
                    }
                }
                copy->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
                giveBackground(item, FieldComment, *copy);
                rtf_indentFieldString(copy, headIndent, firstLineIndent, paperWidth);
                output.appendAttributedString(*copy);
            }
        }
        recursiveCreateTextWithString(output, node->arrayForKey(QStringLiteral("descendants")), items, xBias, paperWidth);
    }
}

bool DocumentExportWordPlain::exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
    const Ref<Dictionary>& attributes)
{
    setLastError({});
    Ref<Dictionary> writerAttributes;
    const Ref<AttributedString> output = outlineText(items, outline, attributes, &writerAttributes);
    ADVANCED_LOG("[Word export] 5");
    const QByteArray data = wordProcessingDocumentData(
        *output, writerAttributes.get(), formatAtIndex(controlState(kWordPlainFormatKey).toInt()));
    QString error;
    // Empty data counts as a failure, and the short circuit then leaves a file that is already at
    // the path untouched.
    const bool written = !data.isEmpty() && writeExportFileAtomically(path, data, &error);
    ADVANCED_LOG("[Word export] 6,\t%d", int(written));
    if (!written)
        setLastError(error);
    return written;
}

} // namespace ziv
