// Copy: the selection goes to the pasteboard as text for other programs (plain, RTF, RTFD) and
// as data of our own for pasting here (copy records of the items, or the copied columns). The
// text is one of three forms: selected columns, selected rows, or selected fields.
#include "controller/ControllerDocument.h"

#include "controller/CopyRecords.h"
#include "controller/PasteboardDecoders.h"
#include "controller/SelectionEntries.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PasteboardText.h"
#include "platform/text/Color.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/values/Archiver.h"
#include "toolbox/Colors.h"
#include "toolbox/Strings.h"
#include "toolbox/TextAttributes.h"

#include <QHash>

#include <functional>
#include <map>
#include <unordered_set>
#include <utility>

namespace ziv {

using namespace selection_entries;

namespace {

const QString kMarginLeft = QStringLiteral("margin-left");
const QString kOrigin = QStringLiteral("origin");

// Copying stands for the whole item where the outline column is named.
QString copyFieldOfColumn(const QString& identifier)
{
    return identifier == ColumnOutline ? FieldItem : identifier;
}

// The characters that would break a row or a table cell become spaces, one for one.
void flattenBreaks(QString& string)
{
    for (QChar& c : string)
        if (c == QChar(0x3000) || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QChar(0x2028))
            c = QLatin1Char(' ');
}

void flattenBreaks(AttributedString& text)
{
    const QString& string = text.string();
    for (qsizetype i = 0; i < string.size(); ++i) {
        const QChar c = string.at(i);
        if (c == QChar(0x3000) || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
            || c == QChar(0x2028))
            text.replaceCharactersInRange({i, 1}, QStringLiteral(" "));
    }
}

Ref<AttributedString> withoutAttachments(const Ref<AttributedString>& text)
{
    if (!text || text->length() == 0)
        return AttributedString::create();
    Ref<AttributedString> stripped = attributedStringRemovingAttachments(text);
    return stripped ? stripped->mutableCopy() : AttributedString::create();
}

// The plain text of a field without its attachments. Only the attachment character is ever
// taken out, so a text without one is answered as it is, with no copy made.
QString stringWithoutAttachments(const Ref<AttributedString>& text)
{
    if (!text)
        return {};
    if (!text->string().contains(QChar(AttachmentCharacter)))
        return text->string();
    return withoutAttachments(text)->string();
}

bool isInvisible(OutlineItem* item)
{
    return item->boolForKey(KeyInvisible, FieldItem);
}

QString plainText(const Value& value)
{
    if (const Ref<AttributedString> text = value.as<AttributedString>())
        return text->string();
    return value.isString() ? value.toString() : QString();
}

// The end of the first paragraph: where later paragraphs begin.
qsizetype endOfFirstLine(const QString& string)
{
    for (qsizetype i = 0; i < string.size(); ++i) {
        const QChar c = string.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029))
            return i + 1;
    }
    return string.size();
}

// What one copy measures and builds again and again for rows alike (the same list label, the same
// paragraph style at the same indent), made once per copy: the cost follows the distinct rows,
// not the items. Only equal inputs share a result, so the texts written are the same.
class CopiedRowsMemo {
public:
    // The memo of the copy being made, or null outside one.
    static CopiedRowsMemo* current() { return s_current; }

    double labelWidth(const AttributedString& label, const std::function<double()>& measure)
    {
        // The restoring marks are numbered per text and change nothing that is laid out.
        Ref<AttributedString> key = label.mutableCopy();
        for (const QString& mark :
            {RestoredFontDescriptorMarkerAttributeName, RestoredTableAndListMarkerAttributeName})
            key->removeAttribute(mark, {0, key->length()});
        std::vector<std::pair<Ref<AttributedString>, double>>& known = _widths[label.string()];
        for (const auto& [seen, width] : known)
            if (seen->isEqual(*key))
                return width;
        const double width = measure();
        if (known.size() < kKept)
            known.emplace_back(key, width);
        return width;
    }

    Ref<ParagraphStyle> indented(const Ref<ParagraphStyle>& style, double headIndent, double firstLine,
        const std::function<Ref<ParagraphStyle>()>& make)
    {
        std::vector<std::pair<Ref<ParagraphStyle>, Ref<ParagraphStyle>>>& known
            = _styles[std::make_pair(headIndent, firstLine)];
        for (const auto& [seen, result] : known)
            if (seen == style || seen->isEqual(*style))
                return result;
        Ref<ParagraphStyle> result = make();
        if (known.size() < kKept)
            known.emplace_back(style, result);
        return result;
    }

    // The style the list labels are given, made once.
    Ref<ParagraphStyle> leftAligned()
    {
        if (!_left) {
            _left = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
            _left->setAlignment(TextAlignment::Left);
        }
        return _left;
    }

private:
    // Rows of many kinds: past a few of one key each is made afresh, never searched long.
    static constexpr size_t kKept = 8;
    static inline CopiedRowsMemo* s_current = nullptr;
    friend struct CopiedRowsScope;
    QHash<QString, std::vector<std::pair<Ref<AttributedString>, double>>> _widths;
    std::map<std::pair<double, double>, std::vector<std::pair<Ref<ParagraphStyle>, Ref<ParagraphStyle>>>>
        _styles;
    Ref<ParagraphStyle> _left;
};

// The memo of one copy, for as long as its texts are made.
struct CopiedRowsScope {
    CopiedRowsMemo memo;
    CopiedRowsMemo* outer = std::exchange(CopiedRowsMemo::s_current, &memo);
    ~CopiedRowsScope() { CopiedRowsMemo::s_current = outer; }
};

} // namespace

Pasteboard* ControllerDocument::generalPasteboard() const
{
    if (ClipboardServices* services = clipboardServices())
        if (Pasteboard* pasteboard = services->generalPasteboard())
            return pasteboard;
    StylingServices* styling = stylingServices();
    return styling ? styling->generalPasteboard() : nullptr;
}

// --- The command ---

void ControllerDocument::doCopy()
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard)
        return;
    // The picture of the image resizing overlay goes alone; the overlay has no place here yet.
    const std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    const bool textsWritten = copyTextsOfSelectedObjects(items);
    auto add = [&](const QByteArray& data, const QString& type) {
        // Without the text forms nothing emptied the pasteboard: older data must not stay beside.
        if (!textsWritten)
            pasteboard->declareTypes({type});
        pasteboard->setData(data, type);
    };
    const std::vector<ControllerItem*> tops = removeRedundantEntriesFrom(items);
    if (!tops.empty()) {
        // Archived as they are made: the records of a large copy never lie whole in memory.
        add(archivedCopyRecordsOfItems(tops), DocumentFormatPboardType);
        return;
    }
    if (!_selectedColumnIdentifiers->isEmpty() && !_selectedColumnIdentifiers->containsKey(ColumnOutline)) {
        const Ref<Array> columns = copyColumn();
        if (columns && !columns->isEmpty())
            add(archivedDataWithRootObject(columns), ColumnsDataPasteboardType);
    }
}

bool ControllerDocument::canCopy() const
{
    return !removeRedundantEntriesFrom(selectedItemsIncludingItemAtCursor()).empty()
        || !_selectedColumnIdentifiers->isEmpty();
}

Ref<Array> ControllerDocument::copyRecordsForItems(const std::vector<ControllerItem*>& items)
{
    Ref<Array> records = Array::create();
    for (ControllerItem* item : items)
        item->recursiveItemArrayForCopy(*records, item, false, false, false);
    return records;
}

// --- The text forms ---

bool ControllerDocument::copyTextsOfSelectedObjects(const std::vector<ControllerItem*>& items)
{
    Pasteboard* pasteboard = generalPasteboard();
    if (!pasteboard)
        return false;
    CopiedTexts texts = textsOfSelectedObjects(items);
    if (!texts.written)
        return false;
    if (auto& convert = ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes())
        convert(*texts.rich, _document ? _document->documentFileName() : QString());
    // Other programs read the text forms, and this one only when text is pasted into fields: RTF
    // and RTFD are made when asked for, from the text made here, which nothing else holds.
    promiseTextsToPasteboard(*pasteboard, texts.plain, texts.rich);
    return true;
}

ControllerDocument::CopiedTexts ControllerDocument::textsOfSelectedObjects(
    const std::vector<ControllerItem*>& items)
{
    if (!_cursoredItemDict && _selectedObjects->isEmpty() && _selectedColumnIdentifiers->isEmpty()
        && _selectedRows.empty())
        return {};
    CopiedRowsScope memo;
    if (!_selectedColumnIdentifiers->isEmpty())
        return copyTextsOfSelectedColumns();
    if (!_selectedRows.empty() || (_cursoredItemDict && _cursoredField == ColumnSerialNumber))
        return copyTextsOfSelectedRows(items);
    return copyTextsOfSelectedFields(items);
}

ControllerDocument::CopiedTexts ControllerDocument::copyTextsOfSelectedRows(
    const std::vector<ControllerItem*>& items)
{
    QStringList fields;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers())
        if (identifier != ColumnSerialNumber)
            fields.append(copyFieldOfColumn(identifier));
    CopiedTexts texts;
    if (fields.isEmpty())
        return texts;
    texts.rich = AttributedString::create();
    texts.written = true;
    for (ControllerItem* top : removeRedundantEntriesFrom(items))
        recursiveFieldString(texts, top, fields, top, true);
    return texts;
}

ControllerDocument::CopiedTexts ControllerDocument::copyTextsOfSelectedColumns()
{
    QStringList fields;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers())
        if (_selectedColumnIdentifiers->containsKey(identifier))
            fields.append(copyFieldOfColumn(identifier));
    CopiedTexts texts;
    if (fields.isEmpty())
        return texts;
    texts.rich = AttributedString::create();
    texts.written = true;
    if (_displayedItemsArray.empty())
        return texts;
    ControllerItem* first = _displayedItemsArray.front();
    // A column stands for all its values: with the top item hidden and nothing hoisted, the
    // first displayed item is one top-level item of several, and the others are covered too.
    const bool allTopLevel = !hoistedItem() && first->parentStored() == rootItem();
    recursiveFieldString(texts, first, fields, first, true, allTopLevel);
    return texts;
}

ControllerDocument::CopiedTexts ControllerDocument::copyTextsOfSelectedFields(
    const std::vector<ControllerItem*>& items)
{
    // The selected fields, the cursored field of the item at the cursor among them.
    std::unordered_set<QString> named; // entry keys of item and field
    QSet<QString> fieldSet;
    auto note = [&](const Dictionary& entry) {
        QString field = fieldOrItem(entry);
        if (field == ColumnOutline)
            field = FieldItem;
        fieldSet.insert(field);
        named.insert(entryKey(idOf(entry), field));
    };
    for (const Value& value : *_selectedFields)
        if (Ref<Dictionary> entry = value.toDictionary())
            note(*entry);
    if (ControllerItem* cursorItem = itemAtCursor()) {
        Ref<Dictionary> entry = cursorItem->pointerDictionary();
        entry->setObject(_cursoredField.isNull() ? FieldItem : _cursoredField, PointerField);
        note(*entry);
    }

    QStringList fields;
    for (const QString& identifier : columnManager().visibleColumnsIdentifiers()) {
        if (identifier == ColumnOutline) {
            if (fieldSet.contains(FieldItem)) {
                fields.append(FieldItem);
            } else {
                if (fieldSet.contains(FieldText))
                    fields.append(FieldText);
                if (fieldSet.contains(FieldComment))
                    fields.append(FieldComment);
            }
        } else if (fieldSet.contains(identifier)) {
            fields.append(identifier);
        }
    }

    CopiedTexts texts;
    texts.rich = AttributedString::create();
    texts.written = true;
    if (fields.size() == 1) {
        for (ControllerItem* top : removeRedundantEntriesFrom(items))
            recursiveFieldString(texts, top, fields, top, true);
        return texts;
    }
    // A table: one row per item, only the fields selected in that item.
    for (ControllerItem* item : items) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                appendCopiedText(texts, QStringLiteral("\t"));
            if (named.count(entryKey(item->uniqueIdValue(), fields.at(i))))
                appendCopiedField(texts, item, fields.at(i), item, true, true);
        }
        appendCopiedText(texts, QStringLiteral("\n"));
    }
    return texts;
}

void ControllerDocument::appendCopiedText(CopiedTexts& texts, const QString& text)
{
    texts.plain += text;
    texts.rich->appendAttributedString(*AttributedString::create(text));
}

void ControllerDocument::appendCopiedField(CopiedTexts& texts, ControllerItem* item, const QString& field,
    ControllerItem* origin, bool withNote, bool flatten)
{
    QString plain;
    Ref<AttributedString> rich;
    if (field == FieldItem) {
        plain = stringForCopyWithItem(item, origin);
        rich = attributedStringForCopyWithItem(item, origin, withNote);
    } else {
        rich = withoutAttachments(item->attributedStringForIdentifier(field));
        plain = rich->string();
    }
    if (flatten) {
        flattenBreaks(plain);
        flattenBreaks(*rich);
    }
    texts.plain += plain;
    texts.rich->appendAttributedString(*rich);
}

void ControllerDocument::recursiveFieldString(CopiedTexts& texts, ControllerItem* item,
    const QStringList& fields, ControllerItem* origin, bool withNote, bool followOriginSiblings)
{
    if (!item || !texts.rich)
        return;
    OutlineItem* const stop = origin && !followOriginSiblings ? origin->lower() : nullptr;
    // A list in place of recursion: an outline may be deeper than the stack.
    std::vector<OutlineItem*> pending {item};
    while (!pending.empty()) {
        OutlineItem* current = pending.back();
        pending.pop_back();
        if (OutlineItem* next = current->lower(); next && next != stop)
            pending.push_back(next);
        auto* row = static_cast<ControllerItem*>(current);
        if (isInvisible(row))
            continue;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                appendCopiedText(texts, QStringLiteral("\t"));
            appendCopiedField(texts, row, fields.at(i), origin, withNote, fields.size() > 1);
        }
        appendCopiedText(texts, QStringLiteral("\n"));
        if (OutlineItem* child = current->child())
            pending.push_back(child);
    }
}

// --- One item ---

QString ControllerDocument::stringForCopyWithItem(ControllerItem* item, ControllerItem* origin)
{
    const int originLevel = origin ? origin->indentLevel() : 0;
    int n = item->indentLevel() - originLevel;
    if (originLevel == 0)
        --n;
    const QString tabs(std::max(0, n), QLatin1Char('\t'));
    QString out = tabs;
    out += plainText(item->objectForKey(KeyValue, FieldLabel));
    const QString text = stringWithoutAttachments(item->attributedStringForIdentifier(FieldText));
    out += text;
    const QString comment = stringWithoutAttachments(item->attributedStringForIdentifier(FieldComment));
    if (!comment.isEmpty()) {
        if (!text.isEmpty())
            out += QLatin1Char('\n');
        out += tabs;
        out += comment;
    }
    return out;
}

Ref<AttributedString> ControllerDocument::attributedStringForCopyWithItem(
    ControllerItem* item, ControllerItem* origin, bool withNote)
{
    OutlineLayout* layout = outlineLayout();
    const double originX = layout && origin ? layout->minContentOrigin(origin) : 0.0;
    const double x0 = (layout ? layout->checkboxFrameNoBias(item).x() : 0.0) - originX;
    double x1 = x0;
    Ref<AttributedString> result = AttributedString::create();

    Ref<AttributedString> line = AttributedString::create();
    if (!plainText(item->objectForKey(KeyValue, FieldLabel)).isEmpty()) {
        Ref<AttributedString> label = attributedStringForCopyWithItemAndField(item, FieldLabel);
        CopiedRowsMemo* memo = CopiedRowsMemo::current();
        Ref<ParagraphStyle> left;
        if (memo) {
            left = memo->leftAligned();
        } else {
            left = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
            left->setAlignment(TextAlignment::Left);
        }
        label->addAttribute(ParagraphStyleAttributeName, Value(left), {0, label->length()});
        double width = 0.0;
        if (layout) {
            auto measure = [&] {
                return layout->boundingRectForString(label, QSizeF(1.0e7, 1.0e7), {0, label->length()}, false)
                    .width();
            };
            width = memo ? memo->labelWidth(*label, measure) : measure();
            if (width <= 0.0)
                width = layout->labelFrame(item).width();
        }
        x1 = x0 + width;
        line->appendAttributedString(*label);
    }
    line->appendAttributedString(*attributedStringForCopyWithItemAndField(item, FieldText));
    if (line->length() > 0) {
        indentFieldAttributedString(*line, x1, x0);
        result->appendAttributedString(*line);
    }

    if (withNote) {
        Ref<AttributedString> comment = attributedStringForCopyWithItemAndField(item, FieldComment);
        if (comment->length() > 0) {
            if (result->length() > 0)
                result->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
            double x = x1;
            Ref<Dictionary> margin;
            if (const Ref<Dictionary>& cache = item->stylesheetArrayCache())
                if (Ref<Dictionary> formats = cache->dictionaryForKey(FieldComment))
                    margin = formats->dictionaryForKey(kMarginLeft);
            if (margin && margin->objectForKey(kOrigin).toInt() == -1)
                x = std::max(0.0, (layout ? layout->commentFrameNoBias(item).x() : 0.0) - originX);
            else
                x = (margin ? margin->doubleForKey(KeyValue) : 0.0) + x1;
            indentFieldAttributedString(*comment, x, x);
            result->appendAttributedString(*comment);
        }
    }
    return result;
}

Ref<AttributedString> ControllerDocument::attributedStringForCopyWithItemAndField(
    ControllerItem* item, const QString& field)
{
    Ref<AttributedString> shown = item->attributedStringForIdentifier(field);
    Ref<AttributedString> text = shown ? shown->mutableCopy() : AttributedString::create();
    Ref<Color> background = item->backgroundColorForField(field, {Range::NotFound, 0}, true);
    if (background && !isSameColor(background, Color::whiteColor()))
        appendBackgroundColorToAttributedString(background, *text);
    return text;
}

void ControllerDocument::indentFieldAttributedString(
    AttributedString& string, double headIndent, double firstLineIndent)
{
    const qsizetype length = string.length();
    if (length == 0)
        return;
    const Range all {0, length};
    std::vector<Range> bare;
    string.enumerateAttribute(ParagraphStyleAttributeName, all, [&](const Value& value, Range range, bool*) {
        if (value.isNil())
            bare.push_back(range);
    });
    for (const Range& range : bare)
        string.addAttribute(
            ParagraphStyleAttributeName, Value(ParagraphStyle::defaultParagraphStyle()), range);
    // Collected first: the walk must not see the string change under it.
    std::vector<std::pair<Range, Ref<ParagraphStyle>>> styles;
    string.enumerateAttribute(ParagraphStyleAttributeName, all, [&](const Value& value, Range range, bool*) {
        if (const Ref<ParagraphStyle> style = value.as<ParagraphStyle>())
            styles.emplace_back(range, style);
    });
    const qsizetype laterLines = endOfFirstLine(string.string());
    CopiedRowsMemo* memo = CopiedRowsMemo::current();
    for (const auto& [range, style] : styles) {
        auto make = [&, style = style](double firstLine) {
            Ref<ParagraphStyle> copy = style->mutableCopy();
            copy->setFirstLineHeadIndent(firstLine);
            copy->setHeadIndent(headIndent);
            Ref<Array> tabs = Array::create();
            if (const Ref<Array> stops = style->tabStops())
                for (const Value& stop : *stops)
                    if (const Ref<TextTab> tab = stop.as<TextTab>())
                        tabs->addObject(
                            Value(TextTab::create(tab->tabStopType(), tab->location() + headIndent)));
            copy->setTabStops(tabs);
            return copy;
        };
        auto indented = [&, style = style](double firstLine) {
            return memo ? memo->indented(style, headIndent, firstLine, [&] { return make(firstLine); })
                        : make(firstLine);
        };
        // The first paragraph starts at the first-line indent; later ones start at the head indent.
        const Range first {
            range.location, std::max<qsizetype>(0, std::min(range.end(), laterLines) - range.location)};
        const Range later {std::max(range.location, laterLines), 0};
        if (first.length > 0)
            string.addAttribute(ParagraphStyleAttributeName, Value(indented(firstLineIndent)), first);
        if (range.end() > later.location)
            string.addAttribute(ParagraphStyleAttributeName, Value(indented(headIndent)),
                {later.location, range.end() - later.location});
    }
}

} // namespace ziv
