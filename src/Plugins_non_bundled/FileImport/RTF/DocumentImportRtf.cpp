/*
 * Turns rich text into an outline with one item per paragraph. DocumentImportRtf picks a reader
 * for the package or file and hands the text and its printable width to importResultFromText. That
 * method splits the text at line terminators, gives each paragraph a level from its style's indent
 * or from leading tabs or spaces, then links the paragraphs through "child" and "lower" entries.
 * recursiveCreateOutline makes the nested outline from those links, which are cut afterwards.
 * Damage found while reading is reported only along with a result.
 */
#include "Plugins_non_bundled/FileImport/RTF/DocumentImportRtf.h"

#include "model/ModelKeys.h"
#include "platform/files/FileWrapper.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/AttributedString.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/textformats/DocumentTextReader.h"
#include "toolbox/AdvancedLog.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace ziv {

namespace {

std::vector<PluginOptionControl> rtfImportControls()
{
    PluginOptionControl indent;
    indent.key = kRichTextImportIndentKey;
    indent.title = QStringLiteral("Indentation gives the level");
    PluginOptionControl kind;
    kind.kind = PluginOptionControl::Kind::PopUp;
    kind.key = kRichTextImportTypeKey;
    kind.title = QStringLiteral("Indented with");
    // The values are what importResultFromText compares its kind with; tabs are 0, which is also
    // the kind it uses when indentation is switched off.
    kind.entries = {{QStringLiteral("Paragraph indentation"), kRichTextIndentByParagraphIndent},
        {QStringLiteral("Tabs"), 0}, {QStringLiteral("Spaces"), kRichTextIndentBySpaces}};
    // The choice of indentation matters only while indentation gives the level, so the control
    // follows that switch.
    kind.enabledWhen = [](const Dictionary& states) { return states.boolForKey(kRichTextImportIndentKey); };
    PluginOptionControl spaces;
    spaces.kind = PluginOptionControl::Kind::Number;
    spaces.key = kRichTextImportSpacesKey;
    spaces.title = QStringLiteral("Spaces per level");
    spaces.minimum = 1;
    spaces.maximum = 64;
    spaces.enabledWhen = [](const Dictionary& states) {
        return states.integerForKey(kRichTextImportTypeKey) == kRichTextIndentBySpaces;
    };
    return {indent, kind, spaces};
}

// Line terminators: line feed, carriage return (alone or before a line feed), and the Unicode
// line and paragraph separators.
bool isLineTerminator(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// One paragraph on its way to becoming an item. The level is capped at kMaximumLevel, because it
// later indexes the level slots; the string is a separate copy without the counted indent
// characters and the line break.
struct ParagraphRecord {
    int level = 0;
    Ref<AttributedString> string;
};

// Takes the paragraph's indent off every paragraph style in it, so that the item starts at the
// left edge and its level says how far in it was. Answers the indent taken off.
double removeParagraphIndent(AttributedString& text, float paperWidth)
{
    if (text.length() == 0)
        return 0;
    // The style at the first character speaks for the whole paragraph; if there is none, the
    // paragraph stays as it is and counts as not indented.
    const Ref<ParagraphStyle> first = text.attributeAtIndex(ParagraphStyleAttributeName, 0).as<ParagraphStyle>();
    if (!first)
        return 0;
    // Taking the smaller of the two keeps a hanging or first-line indent: 18 and 36 give an indent
    // of 18 and leave 0 and 18.
    const double indent = std::min(first->firstLineHeadIndent(), first->headIndent());
    // The new styles are collected first and applied after the enumeration, so the attribute runs
    // do not change while they are being walked.
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> changes;
    text.enumerateAttribute(ParagraphStyleAttributeName, {0, text.length()}, [&](const Value& value, Range range, bool*) {
        const Ref<ParagraphStyle> style = value.as<ParagraphStyle>();
        if (!style)
            return;
        Ref<ParagraphStyle> copy = style->mutableCopy();
        // Each run gets the head indents of the first style, so the whole paragraph agrees on
        // them, while its other settings stay its own.
        copy->setFirstLineHeadIndent(first->firstLineHeadIndent() - indent);
        copy->setHeadIndent(first->headIndent() - indent);
        if (const Ref<Array> tabs = style->tabStops(); tabs && !tabs->isEmpty()) {
            Ref<Array> moved = Array::create();
            // Tab stops are measured from the same edge as the indents, so they move left by the
            // same amount: with an indent of 18, a stop at 72 goes to 54.
            for (const Value& entry : *tabs)
                if (const Ref<TextTab> tab = entry.as<TextTab>())
                    moved->addObject(Value(TextTab::create(tab->tabStopType(), tab->location() - indent)));
            copy->setTabStops(moved);
            // The width was rounded to float when it was computed; the tail indent has to be
            // rounded the same way, or a width that float cannot hold exactly would not match.
            if (float(copy->tailIndent()) == paperWidth)
                copy->setTailIndent(0);
        }
        changes.emplace_back(range, copy);
    });
    for (const auto& [range, style] : changes)
        text.addAttribute(ParagraphStyleAttributeName, Value(style), range);
    return indent;
}

// The indent of the paragraph style at index: the smaller of its two head indents.
double paragraphIndentAt(const AttributedString& text, qsizetype index)
{
    const Ref<ParagraphStyle> style = text.attributeAtIndex(ParagraphStyleAttributeName, index).as<ParagraphStyle>();
    return style ? std::min(style->firstLineHeadIndent(), style->headIndent()) : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The outline of a rich text

DocumentImportRichText::DocumentImportRichText(const QString& className)
    : DocumentPluginWithOptions(className,
        Dictionary::create({{kRichTextImportIndentKey, true},
            {kRichTextImportTypeKey, kRichTextIndentByParagraphIndent}, {kRichTextImportSpacesKey, 4}}),
        rtfImportControls())
{
}

// The width between the margins, for example 595 - 72 - 72 = 451; 0 when the reader gave no
// document attributes.
float DocumentImportRichText::paperWidthOfDocumentAttributes(const Ref<Dictionary>& documentAttributes)
{
    if (!documentAttributes)
        return 0;
    return float(documentAttributes->objectForKey(PaperSizeDocumentAttribute).toSize().width()
        - documentAttributes->doubleForKey(LeftMarginDocumentAttribute)
        - documentAttributes->doubleForKey(RightMarginDocumentAttribute));
}

Ref<Dictionary> DocumentImportRichText::importResultFromText(const AttributedString& text, float paperWidth)
{
    if (text.length() == 0) {
        setLastError(QStringLiteral("The document holds no text."));
        return nullptr;
    }
    // 0xFFFF is not a character, so with indentation switched off nothing is counted or stripped
    // and each paragraph gets level 0.
    char16_t counted = 0xFFFF;
    int perLevel = 1;
    int kind = 0;
    if (controlState(kRichTextImportIndentKey).toBool()) {
        kind = int(controlState(kRichTextImportTypeKey).toInt64());
        if (kind == kRichTextIndentBySpaces) {
            counted = u' ';
            // A level needs at least one space.
            perLevel = std::max(1, int(controlState(kRichTextImportSpacesKey).toInt64()));
        } else {
            // Serves paragraph indentation as well as tabs: leading tabs are stripped in both
            // cases, but only with tabs do they give the level.
            counted = u'\t';
        }
    }

    const QString& string = text.string();
    const qsizetype length = string.size();
    std::vector<ParagraphRecord> records;
    std::vector<double> indents; // the distinct paragraph indents met so far, ascending
    qsizetype start = 0;
    // One paragraph per pass. An empty line in the middle becomes an empty item, while a line
    // break at the very end adds none, because start then equals length.
    while (start < length) {
        qsizetype contentsEnd = start;
        while (contentsEnd < length && !isLineTerminator(string.at(contentsEnd).unicode()))
            ++contentsEnd;
        qsizetype end = contentsEnd;
        // A carriage return followed by a line feed is one break of two characters; taken singly
        // they would produce an empty paragraph in between.
        if (end < length)
            end += (string.at(end) == u'\r' && end + 1 < length && string.at(end + 1) == u'\n') ? 2 : 1;

        qsizetype position = start;
        // No line terminator is ever the counted character, so the run ends inside its paragraph.
        // It reaches length only when the last paragraph has no line break and consists of counted
        // characters alone.
        while (position < length && string.at(position).unicode() == counted)
            ++position;
        if (position >= length)
            ADVANCED_LOG("*** out of range: [%d] %d, %d, %d", int(length), int(position), int(start), int(contentsEnd));
        const qsizetype count = std::min(position, contentsEnd) - start;
        const qsizetype textStart = start + count;
        ParagraphRecord record;
        // A mutable copy, because removeParagraphIndent rewrites the styles in it.
        record.string = text.attributedSubstringFromRange({textStart, contentsEnd - textStart})->mutableCopy();
        if (kind == kRichTextIndentByParagraphIndent) {
            // An empty paragraph's indent stands on its line break alone: read as none, it ranked
            // every later paragraph of an indented outline one level deeper.
            const double indent = record.string->length() > 0 ? removeParagraphIndent(*record.string, paperWidth)
                                                              : paragraphIndentAt(text, start);
            // The level is the rank of the indent among those met so far, and levels already given
            // are not revised. Indents 0, 36, 18, 36 give levels 0, 1, 1, 2, since 18 slips in
            // ahead of 36. The list must stay sorted for lower_bound to work.
            auto at = std::lower_bound(indents.begin(), indents.end(), indent);
            if (at == indents.end() || *at != indent)
                at = indents.insert(at, indent);
            record.level = int(std::min<std::ptrdiff_t>(at - indents.begin(), kMaximumLevel));
        } else {
            // Whole levels only: 9 spaces at 4 per level give level 2, and all 9 have been
            // stripped from the text.
            record.level = int(std::min<qsizetype>(count / perLevel, kMaximumLevel));
        }
        records.push_back(std::move(record));
        start = end;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    Ref<Dictionary> items = Dictionary::create();
    // Each slot holds the latest record at its depth on the path to the current paragraph. The
    // extra element makes kMaximumLevel itself a valid index.
    std::vector<Ref<Dictionary>> levelSlots(size_t(kMaximumLevel) + 1);
    // Every linked record, so that the chains are cut before they are freed: freeing a chain of
    // "lower" links one by one would nest as deep as the document is long.
    std::vector<Ref<Dictionary>> linkedRecords;
    linkedRecords.reserve(records.size());
    Ref<Dictionary> first;
    int deepest = -1; // the deepest slot in use
    for (size_t i = 0; i < records.size(); ++i) {
        Ref<Dictionary> item = Dictionary::create();
        setObject(Value::date(now), KeyValue, ColumnCreationDate, item);
        setObject(Value::date(now), KeyValue, ColumnModificationDate, item);
        setObject(Value(true), QStringLiteral("expand"), FieldItem, item);
        // The same number is the item's key in items and the PointerID of its linked record; it is
        // what ties an outline node to its item.
        setObject(Value::unsignedInteger(i), KeyUniqueId, FieldItem, item);
        setObject(Value(records[i].string), KeyValue, FieldText, item);
        items->setObject(item, QString::number(i));

        Ref<Dictionary> linked = Dictionary::create({{PointerID, Value::unsignedInteger(i)}});
        linkedRecords.push_back(linked);
        int level = records[i].level;
        // An occupied slot means an earlier sibling on this path, so the new record is chained
        // behind it with "lower".
        if (levelSlots[size_t(level)]) {
            levelSlots[size_t(level)]->setObject(linked, QStringLiteral("lower"));
        } else if (level > 0) {
            // The slots between the nearest occupied one and this level are empty, so its node
            // has no child yet; a jump of several levels nests one level deeper only.
            int parent = std::min(level - 1, deepest);
            while (parent >= 0 && !levelSlots[size_t(parent)])
                --parent;
            if (parent >= 0) {
                levelSlots[size_t(parent)]->setObject(linked, QStringLiteral("child"));
                // The record takes the slot right below its parent, whatever level was asked for,
                // so the occupied slots stay without gaps.
                level = parent + 1;
            } else {
                // Only the first paragraph can get here. It is put at the top level, and slot 0
                // stays occupied from then on.
                level = 0;
            }
        }
        levelSlots[size_t(level)] = linked;
        // Deeper slots belong to the previous branch. With levels 0, 1, 0, 1 the last record must
        // become a child of the third; if slot 1 were kept, it would be chained to the second
        // instead.
        for (int deeper = level + 1; deeper <= deepest; ++deeper)
            levelSlots[size_t(deeper)] = nullptr;
        deepest = level;
        // The first record is always at the top level, and the others are reachable from it
        // through "lower" and "child", so it is all recursiveCreateOutline needs.
        if (!first)
            first = linked;
    }
    Ref<Array> outline = Array::create();
    if (first)
        recursiveCreateOutline(outline, first);
    // Must come after recursiveCreateOutline, which follows these links.
    for (const Ref<Dictionary>& record : linkedRecords)
        record->removeAllObjects();
    if (!first) {
        setLastError(QStringLiteral("The document holds no text."));
        return nullptr;
    }
    return importResultOfItems(items, outline);
}

// ---------------------------------------------------------------------------------------------
// RTF and RTFD

DocumentImportRtf::DocumentImportRtf()
    : DocumentImportRichText(QStringLiteral("DocumentImportRtf"))
{
}

QString DocumentImportRtf::displayName() const
{
    return localizedDisplayName(QStringLiteral("DocumentImportRtf"), QStringLiteral("RTF/RTFD"));
}

Ref<Dictionary> DocumentImportRtf::importFrom(const QString& path)
{
    setLastError({});
    // Clears what an earlier import left behind, so that a failure below does not show old damage.
    setDamage({});
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    if (extension != QStringLiteral("rtf") && extension != QStringLiteral("rtfd")) {
        setLastError(QStringLiteral("Only files ending in .rtf or .rtfd are read as RTF."));
        return nullptr;
    }
    Ref<AttributedString> text;
    Ref<Dictionary> documentAttributes;
    QString damage;
    // A folder is read as an RTFD package whichever of the two extensions it has.
    if (info.isDir()) {
        QString error;
        const Ref<FileWrapper> package = FileWrapper::fromPath(path, &error);
        if (package)
            text = attributedStringWithRTFDFileWrapper(*package, &documentAttributes, &damage);
        if (!text) {
            // Without a package the file wrapper's error explains the failure; with one, the
            // reader's damage text does.
            const QString reason = package ? damage : error;
            ADVANCED_LOG("*** failed to import RTFD document: [%d] %@", int(TextReadingError::Damaged), reason);
            setLastError(QStringLiteral("The RTFD package cannot be read: %1.").arg(reason));
            return nullptr;
        }
    } else {
        const std::optional<QByteArray> data = readFileToImport(path);
        if (!data)
            return nullptr;
        // A flat RTFD is its RTF alone: the attached files travel only in the package.
        text = attributedStringWithRTF(*data, &documentAttributes, &damage);
        if (!text) {
            // RTF is tried first, then the general document reader, for files whose contents are
            // not RTF despite the extension. The damage text belongs to the failed RTF attempt and
            // must not be reported for the second one.
            damage.clear();
            TextReadingError error;
            text = attributedStringWithDocumentData(*data, &documentAttributes, &error);
            if (!text) {
                if (extension == QStringLiteral("rtf"))
                    ADVANCED_LOG("*** failed to import RTF document: [%d] %@", error.code, error.description);
                else
                    ADVANCED_LOG("*** failed to import RTFD document: [%d] %@", error.code, error.description);
                setLastError(QStringLiteral("The file is not a document ZiV can read: %1.").arg(error.description));
                return nullptr;
            }
            damage = error.damage;
        }
    }
    // What a damaged file still held is imported, and the user is told what is missing.
    Ref<Dictionary> result = importResultFromText(*text, paperWidthOfDocumentAttributes(documentAttributes));
    // Without a result the last error already says why, so damage is passed on only with an
    // outline; it is empty when the reader noted none.
    if (result)
        setDamage(damage);
    return result;
}

} // namespace ziv
