/*
 * Turns the pieces gathered by parsing (text, runs, paragraphs, tables, links and attachments)
 * into one attributed string with page attributes, and holds the entry points that check the input
 * and start the parser. The build prepares shared objects first: tables, then paragraph styles
 * with their lists and cell blocks, then attachments, then one dictionary per run. A single
 * forward sweep then cuts the text where any of these change and appends each segment with its
 * attributes. Twips become points on the way, so 1440 becomes 72.
 */
#include "platform/rtf/RtfReader.h"

#include "platform/rtf/RtfParser.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"

#include <cmath>

namespace ziv::rtf::detail {

// ---------------------------------------------------------------------------------------------
// From the parsed pieces to the attributed string

Ref<Color> Parser::colorAt(int index) const
{
    // Null stands for "no color": an index outside the table or an entry marked automatic. The
    // color attributes in build() are then left out, while a shadow is created with the null.
    // _colorIsAuto is read with the same index, so it must stay as long as _colors.
    if (index < 0 || size_t(index) >= _colors.size() || _colorIsAuto[size_t(index)])
        return nullptr;
    const auto& c = _colors[size_t(index)];
    // The floating-point divisor matters: 51 becomes 0.2, where an integer division would give 0
    // for every component below 255.
    return Color::colorWithCalibratedRed(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0);
}

// Tries the family with the wanted face, then the name as a full face name, then a font known by
// its names alone. A run that sets no font, size or emphasis gets null when the table lacks the
// default font, and build() then sets no font attribute.
Ref<Font> Parser::fontFor(const CharFormat& f)
{
    const int index = f.font >= 0 ? f.font : _defaultFont;
    // A run without its own font words still has the \deff font when the table names it, like
    // its bold or sized neighbours.
    if (f.font < 0 && f.halfPoints < 0 && !f.bold && !f.italic && _fonts.find(index) == _fonts.end())
        return nullptr;
    // Sizes count half points: 25 is 12.5 points, and the 24 used for a missing or zero size is
    // 12.
    const int halfPoints = f.halfPoints > 0 ? f.halfPoints : 24;
    // The key holds everything the choice below depends on, since the family name follows from the
    // index. Anything new that affects the choice must join the key, or runs would share the wrong
    // font.
    const auto key = std::make_tuple(index, halfPoints, f.bold, f.italic);
    auto cached = _fontCache.find(key);
    if (cached != _fontCache.end())
        return cached->second;

    const double size = halfPoints / 2.0;
    QString name;
    if (auto it = _fonts.find(index); it != _fonts.end())
        name = it->second.name;
    FontManager& manager = FontManager::sharedFontManager();
    Ref<Font> font;
    // Bold or italic text without a font of its own is the user font's face: without the face,
    // the emphasis would be lost.
    if (name.isEmpty() && (f.bold || f.italic))
        name = Font::userFontOfSize(size)->familyName();
    if (name.isEmpty()) {
        font = Font::userFontOfSize(size);
    } else {
        const std::uint32_t traits
            = (f.bold ? std::uint32_t(BoldFontMask) : 0u) | (f.italic ? std::uint32_t(ItalicFontMask) : 0u);
        font = manager.fontWithFamily(name, traits, f.bold ? 9 : 5, size);
        if (!font) {
            font = Font::fontWithName(name, size); // "Family-Face" names of the platform's writer
            // The name may already carry the face, so a trait is added only where the font found
            // lacks it. The conversion's result replaces the font, which is why the next test
            // checks it for null again.
            if (font && f.bold && !font->isBold())
                font = manager.convertFontToHaveTrait(font, BoldFontMask);
            if (font && f.italic && !font->isItalic())
                font = manager.convertFontToHaveTrait(font, ItalicFontMask);
        }
        // A family without the face asked for keeps the face by name, as a missing family does.
        if (font && ((f.bold && !font->isBold()) || (f.italic && !font->isItalic())))
            font = nullptr;
        if (!font) {
            // A font this machine lacks keeps its names, so the text survives a round trip.
            QString family = name, face;
            // Splitting at the last hyphen keeps hyphens inside the family: "Foo-Bar-Bold" gives
            // "Foo-Bar" and "Bold". A hyphen in first place does not count, as it would leave the
            // family empty.
            const qsizetype dash = name.lastIndexOf(u'-');
            if (dash > 0) {
                family = name.left(dash);
                face = name.mid(dash + 1);
            }
            // Merges the run's emphasis with what the name says: "Foo-Bold" in an italic run gives
            // "Bold Italic", and plain "Foo" without emphasis gives "Regular". A face such as
            // "Light" is kept as written when the run is neither bold nor italic.
            if (face.isEmpty() || (f.bold || f.italic)) {
                QStringList parts;
                if (f.bold || face.contains(QLatin1String("Bold")))
                    parts << QStringLiteral("Bold");
                if (f.italic || face.contains(QLatin1String("Italic"))
                    || face.contains(QLatin1String("Oblique")))
                    parts << QStringLiteral("Italic");
                face = parts.isEmpty() ? QStringLiteral("Regular") : parts.join(u' ');
            }
            font = Font::fontWithFamilyFace(family, face, size);
        }
    }
    _fontCache.emplace(key, font);
    return font;
}

// Makes the list object for one level, counted from 0. The override number leads to a list and the
// list to its levels; if either step finds nothing, or the level is not defined, the result is a
// disc list starting at 1.
Ref<TextList> Parser::listFor(int override, int level)
{
    const ListLevelDef* def = nullptr;
    if (auto o = _overrides.find(override); o != _overrides.end())
        if (auto l = _lists.find(o->second); l != _lists.end() && size_t(level) < l->second.levels.size())
            def = &l->second.levels[size_t(level)];
    QString marker;
    int start = 1;
    bool prepend = false;
    if (def) {
        start = def->startAt;
        prepend = def->hasPrepend;
        marker = def->marker;
        // A marker stored in the definition is used as it stands; only an empty one is derived
        // from the number format and level text.
        if (marker.isEmpty()) {
            // Word processors give a number format and a level text such as "\0." or a bullet.
            static const char* const formats[]
                = {"{decimal}", "{upper-roman}", "{lower-roman}", "{upper-alpha}", "{lower-alpha}"};
            // The range test guards the index into formats, so the two must change together. Any
            // other number format is treated as a bullet.
            if (def->nfc >= 0 && def->nfc <= 4) {
                // In the level text, the character whose code equals the level stands for that
                // level's number. At level 1 with decimal numbers, "(\1)" becomes "({decimal})".
                // The filter on codes below 0x20 then drops the placeholders of other levels,
                // which would otherwise stay in the marker as control characters.
                const qsizetype holder = def->text.indexOf(QChar(char16_t(level)));
                const QString format = QString::fromLatin1(formats[def->nfc]);
                if (holder >= 0) {
                    marker = def->text;
                    marker.replace(holder, 1, format);
                    marker.removeIf([](QChar c) { return c.unicode() < 0x20; });
                } else {
                    marker = format + u'.';
                }
            } else {
                // The whole trimmed text must match one of the known bullets; anything else, empty
                // text included, becomes a disc.
                const QString bullet = def->text.trimmed();
                if (bullet == QStringLiteral("\u25E6") || bullet == QStringLiteral("o"))
                    marker = QStringLiteral("{circle}");
                else if (bullet == QStringLiteral("\u25AA") || bullet == QStringLiteral("\u25A0")
                    || bullet == QStringLiteral("\uF0A7"))
                    marker = QStringLiteral("{square}");
                else if (bullet == QStringLiteral("-") || bullet == QStringLiteral("\u2013")
                    || bullet == QStringLiteral("\u2043"))
                    marker = QStringLiteral("{hyphen}");
                else
                    marker = QStringLiteral("{disc}");
            }
        }
    } else {
        marker = QStringLiteral("{disc}");
    }
    auto list = TextList::create(marker, prepend ? std::uint32_t(TextList::PrependEnclosingMarker) : 0u);
    list->setStartingItemNumber(start);
    return list;
}

// Gives null for a paragraph that needs no style. Both list vectors carry state from one paragraph
// to the next, so this must be called for every paragraph in document order, whatever it returns.
Ref<ParagraphStyle> Parser::styleFor(
    const Paragraph& p, std::vector<Ref<TextList>>& listStack, std::vector<int>& listStackOverride)
{
    const ParaFormat& f = p.format;
    // Lists continue while consecutive paragraphs name the same list; a level reached again
    // after deeper levels continues its list, a new deeper level starts one.
    if (f.listOverride > 0) {
        // Level 2 needs three lists on the stack. For levels 0, 1, 0, 1 the return to 0 cuts off
        // the inner list, so the last paragraph starts a new inner list while the outer one
        // continues.
        const size_t depth = size_t(f.listLevel) + 1;
        // Comparing the first entry is enough, because a change of override empties the stack and
        // all its entries therefore share one number. The two vectors must be cut and grown
        // together.
        if (!listStackOverride.empty() && listStackOverride.front() != f.listOverride) {
            listStack.clear();
            listStackOverride.clear();
        }
        if (listStack.size() > depth) {
            listStack.resize(depth);
            listStackOverride.resize(depth);
        }
        // A paragraph that begins directly at a deep level also gets the lists of the levels above
        // it.
        while (listStack.size() < depth) {
            listStack.push_back(listFor(f.listOverride, int(listStack.size())));
            listStackOverride.push_back(f.listOverride);
        }
    } else {
        listStack.clear();
        listStackOverride.clear();
    }
    // This test comes after the stack update on purpose: an untouched paragraph outside any list
    // must still end the running list.
    if (!f.touched && p.cells.empty() && listStack.empty())
        return nullptr;

    auto style = ParagraphStyle::create();
    if (f.alignment >= 0)
        style->setAlignment(TextAlignment(f.alignment));
    style->setHeadIndent(twipsToPoints(f.leftIndent));
    // The first-line indent is relative to the left indent in RTF but absolute in the style: 720
    // with -360 gives 18 points. Adding in 64 bits keeps extreme values from overflowing.
    style->setFirstLineHeadIndent(twipsToPoints(std::int64_t(f.leftIndent) + f.firstIndent));
    // A negative tail indent is measured from the trailing margin, so a right indent of 720
    // becomes -36 points. An explicit tail indent takes precedence.
    style->setTailIndent(f.tailIndent ? twipsToPoints(*f.tailIndent) : -twipsToPoints(f.rightIndent));
    style->setParagraphSpacingBefore(twipsToPoints(f.spaceBefore));
    style->setParagraphSpacing(twipsToPoints(f.spaceAfter));
    // With slMult the value counts 240ths of a line, so 360 gives a multiple of 1.5. Without it, a
    // positive value is a least height and a negative one an exact height: -240 sets both minimum
    // and maximum to 12 points.
    if (f.sl != 0) {
        if (f.slMult)
            style->setLineHeightMultiple(std::abs(f.sl) / 240.0);
        else if (f.sl > 0)
            style->setMinimumLineHeight(twipsToPoints(f.sl));
        else {
            style->setMinimumLineHeight(twipsToPoints(-std::int64_t(f.sl)));
            style->setMaximumLineHeight(twipsToPoints(-std::int64_t(f.sl)));
        }
    }
    // The explicit heights follow the sl handling so that they replace what it set.
    if (f.minimumHeight)
        style->setMinimumLineHeight(twipsToPoints(*f.minimumHeight));
    if (f.maximumHeight)
        style->setMaximumLineHeight(twipsToPoints(*f.maximumHeight));
    if (f.leading)
        style->setLineSpacing(twipsToPoints(*f.leading));
    style->setDefaultTabInterval(twipsToPoints(f.defaultTab));
    auto tabs = Array::create();
    for (const TabStop& t : f.tabs)
        tabs->addObject(Value(TextTab::create(t.type, twipsToPoints(t.position))));
    style->setTabStops(tabs);
    // Neighbouring items refer to the same TextList objects, which is what makes them one list.
    style->setTextLists(listStack);
    return style;
}

// Expects parsing to be complete, since runs, paragraphs and tables are looked up by index and
// position. It sorts _links in place and adds to _documentAttributes.
Ref<AttributedString> Parser::build()
{
    // Tables: one TextTable per table read, one block per cell.
    std::vector<Ref<TextTable>> tables(_tables.size());
    std::map<std::tuple<int, int, int>, Ref<TextTableBlock>> blocks;
    // This pass creates each table and finds its column count before blockFor refers to it.
    // Columns count from 0, so a highest column of 2 gives 3. Cells with a negative table index
    // belong to no table and are skipped here and below.
    for (const Paragraph& p : _paragraphs)
        for (const CellRef& c : p.cells)
            if (c.table >= 0) {
                Ref<TextTable>& table = tables[size_t(c.table)];
                if (!table) {
                    table = TextTable::create();
                    // The first row decides the layout for the whole table; a table without rows
                    // is fixed.
                    const auto& rows = _tables[size_t(c.table)].rows;
                    table->setLayoutAlgorithm(!rows.empty() && rows.front().automatic
                            ? TextTable::LayoutAlgorithm::Automatic
                            : TextTable::LayoutAlgorithm::Fixed);
                }
                table->setNumberOfColumns(std::max(table->numberOfColumns(), c.column + 1));
            }
    // Paragraphs of the same cell must get the same block object, or each would count as a cell of
    // its own. The map makes the first request create the block and later ones reuse it.
    auto blockFor = [&](const CellRef& c) -> Ref<TextBlock> {
        const auto key = std::make_tuple(c.table, c.row, c.column);
        auto it = blocks.find(key);
        if (it != blocks.end())
            return it->second;
        auto block = TextTableBlock::create(tables[size_t(c.table)], c.row, 1, c.column, 1);
        const auto& rows = _tables[size_t(c.table)].rows;
        // A cell may be used without having been defined; its block then keeps its position but
        // gets no width, color, border or padding.
        if (size_t(c.row) < rows.size() && size_t(c.column) < rows[size_t(c.row)].cells.size()) {
            const RowDef& row = rows[size_t(c.row)];
            const CellDef& cell = row.cells[size_t(c.column)];
            // Cells store their right edge, so the width is the distance from the edge before it:
            // with edges at 2000 and 5000 the second cell is 3000 twips, or 150 points. An
            // explicit width takes precedence, and a result of zero or less sets none.
            const int previous = c.column > 0 ? row.cells[size_t(c.column - 1)].right : row.left;
            const int width = cell.width > 0 ? cell.width : cell.right - previous;
            if (width > 0)
                block->setValue(
                    twipsToPoints(width), TextBlock::ValueType::Absolute, TextBlock::Dimension::Width);
            if (Ref<Color> background = colorAt(cell.background))
                block->setBackgroundColor(background);
            block->setVerticalAlignment(TextBlock::VerticalAlignment(cell.verticalAlignment));
            // The index is also cast to TextBlock::Edge, so borders and padding must be stored in
            // that enum's order. Padding of 0 is a real setting and only a negative value means
            // unset.
            for (int e = 0; e < 4; ++e) {
                const BorderDef& b = cell.borders[e];
                if (b.present && b.widthTwips > 0) {
                    block->setWidth(twipsToPoints(b.widthTwips), TextBlock::ValueType::Absolute,
                        TextBlock::Layer::Border, TextBlock::Edge(e));
                    if (Ref<Color> color = colorAt(b.color))
                        block->setBorderColor(color, TextBlock::Edge(e));
                }
                if (cell.padding[e] >= 0)
                    block->setWidth(twipsToPoints(cell.padding[e]), TextBlock::ValueType::Absolute,
                        TextBlock::Layer::Padding, TextBlock::Edge(e));
            }
        }
        blocks.emplace(key, block);
        return block;
    };

    // Paragraph styles, one per paragraph (shared by equal neighbours would be nicer but the
    // string joins equal runs anyway).
    std::vector<Ref<ParagraphStyle>> styles(_paragraphs.size());
    {
        std::vector<Ref<TextList>> listStack;
        std::vector<int> listStackOverride;
        // Keeps one slot per paragraph, null included, so the sweep below can use the same index
        // for both vectors.
        for (size_t i = 0; i < _paragraphs.size(); ++i) {
            const Paragraph& p = _paragraphs[i];
            Ref<ParagraphStyle> style = styleFor(p, listStack, listStackOverride);
            if (style && !p.cells.empty()) {
                std::vector<Ref<TextBlock>> cellBlocks;
                for (const CellRef& c : p.cells)
                    if (c.table >= 0)
                        cellBlocks.push_back(blockFor(c));
                style->setTextBlocks(std::move(cellBlocks));
            }
            styles[i] = style;
        }
    }

    // Attachments by position.
    std::map<qsizetype, Ref<TextAttachment>> attachments;
    // Advances only for embedded pictures, so attachments with file names leave no gaps in the
    // numbering.
    int pictureNumber = 0;
    for (const AttachmentRef& a : _attachments) {
        Ref<FileWrapper> wrapper;
        // A named attachment that cannot be fetched is noted as damage and replaced by an empty
        // file of that name, so it keeps its place in the text.
        if (!a.fileName.isEmpty()) {
            if (_folder && FileWrapper::isSafeChildName(a.fileName))
                wrapper = _folder->fileWrapperNamed(a.fileName);
            if (!wrapper) {
                note(QStringLiteral("the attached file \"%1\" is missing").arg(a.fileName));
                wrapper = FileWrapper::regularFileWithContents(QByteArray());
            }
            wrapper->setPreferredFilename(a.fileName);
        } else {
            wrapper = FileWrapper::regularFileWithContents(a.pictureData);
            wrapper->setPreferredFilename(
                QStringLiteral("Picture %1.%2").arg(++pictureNumber).arg(a.pictureExtension));
        }
        // The sweep relies on the map's ascending order. A second attachment at the same position
        // replaces the first.
        attachments[a.position] = TextAttachment::create(wrapper);
    }

    // One sweep over the boundaries of runs, paragraphs, links and attachments; each segment is
    // appended with its whole dictionary, so building stays linear in the text.
    std::vector<Ref<Dictionary>> runAttributes(_runs.size());
    // Values that mean "not set" add no entry, so a plain run has a small dictionary. For
    // ligatures 0 is a real setting and a negative value means unset.
    for (size_t i = 0; i < _runs.size(); ++i) {
        const CharFormat& f = _runs[i].format;
        auto d = Dictionary::create();
        if (Ref<Font> font = fontFor(f))
            d->setObject(Value(font), FontAttributeName);
        if (Ref<Color> c = colorAt(f.foreground))
            d->setObject(Value(c), ForegroundColorAttributeName);
        if (Ref<Color> c = colorAt(f.background))
            d->setObject(Value(c), BackgroundColorAttributeName);
        if (f.kernTwips != 0)
            d->setObject(Value(twipsToPoints(f.kernTwips)), KernAttributeName);
        if (f.ligature >= 0)
            d->setObject(Value(f.ligature), LigatureAttributeName);
        if (f.obliqueness != 0)
            d->setObject(Value(f.obliqueness / 1000.0), ObliquenessAttributeName);
        if (f.superscript != 0)
            d->setObject(Value(f.superscript), SuperscriptAttributeName);
        // Expansion is the natural logarithm of the scale: 200 percent gives about 0.69, and 100
        // percent would give 0, so it is left out.
        if (f.scalePercent != 100)
            d->setObject(Value(std::log(f.scalePercent / 100.0)), ExpansionAttributeName);
        // The shift counts half points: 6 becomes 3 points.
        if (f.up != 0)
            d->setObject(Value(f.up / 2.0), BaselineOffsetAttributeName);
        if (f.underline != 0)
            d->setObject(Value(f.underline), UnderlineStyleAttributeName);
        if (f.shadow)
            d->setObject(Value(Shadow::create(QSizeF(twipsToPoints(f.shadowX), twipsToPoints(f.shadowY)),
                             twipsToPoints(f.shadowBlur), colorAt(f.shadowColor))),
                ShadowAttributeName);
        if (Ref<Color> c = colorAt(f.strikeColor))
            d->setObject(Value(c), StrikethroughColorAttributeName);
        if (f.strike != 0)
            d->setObject(Value(f.strike), StrikethroughStyleAttributeName);
        if (Ref<Color> c = colorAt(f.strokeColor))
            d->setObject(Value(c), StrokeColorAttributeName);
        if (f.strokeWidth != 0)
            d->setObject(Value(f.strokeWidth / 100.0), StrokeWidthAttributeName);
        if (Ref<Color> c = colorAt(f.underlineColor))
            d->setObject(Value(c), UnderlineColorAttributeName);
        runAttributes[i] = d;
    }

    // The sweep's link index only moves forward, so links must be in order of their start. Where
    // two overlap, the one that starts first keeps the shared text.
    std::sort(_links.begin(), _links.end(), [](const Link& a, const Link& b) { return a.start < b.start; });
    auto result = AttributedString::create();
    const qsizetype length = _text.size();
    size_t run = 0, paragraph = 0, link = 0;
    auto attachment = attachments.begin();
    qsizetype position = 0;
    while (position < length) {
        // Each index moves forward only, which keeps the sweep linear. The run and paragraph
        // indexes stop at their last entry, so text after the last paragraph's end still takes
        // that paragraph's style.
        while (run + 1 < _runs.size() && _runs[run + 1].start <= position)
            ++run;
        while (paragraph + 1 < _paragraphs.size() && _paragraphs[paragraph].end <= position)
            ++paragraph;
        while (link < _links.size() && _links[link].end <= position)
            ++link;
        // The segment ends at the nearest boundary ahead. With 10 characters, a run starting at 4,
        // a paragraph ending at 6 and a link over 5 to 8, the cuts fall at 4, 5, 6, 8 and 10.
        qsizetype next = length;
        if (run + 1 < _runs.size())
            next = std::min(next, _runs[run + 1].start);
        if (paragraph < _paragraphs.size() && _paragraphs[paragraph].end > position)
            next = std::min(next, _paragraphs[paragraph].end);
        const bool inLink = link < _links.size() && _links[link].start <= position;
        if (link < _links.size())
            next = std::min(next, inLink ? _links[link].end : _links[link].start);
        while (attachment != attachments.end() && attachment->first < position)
            ++attachment;
        // An attachment occupies one character, so its segment is exactly that long and the
        // attribute cannot spread to its neighbours.
        const bool atAttachment = attachment != attachments.end() && attachment->first == position;
        if (atAttachment)
            next = position + 1;
        else if (attachment != attachments.end())
            next = std::min(next, attachment->first);
        // Each pass must move on by at least one character, or the loop would not end.
        if (next <= position)
            next = position + 1;

        // Several segments can share a run, so each gets a copy; writing a link or paragraph style
        // into the run's own dictionary would carry it into later segments.
        Ref<Dictionary> d = _runs.empty() ? Dictionary::create() : runAttributes[run]->mutableCopy();
        if (paragraph < _paragraphs.size() && styles[paragraph])
            d->setObject(Value(styles[paragraph]), ParagraphStyleAttributeName);
        if (inLink)
            d->setObject(Value(_links[link].url), LinkAttributeName);
        // The attribute is set only where the text really holds the attachment character.
        if (atAttachment && _text.at(position) == QChar(AttachmentCharacter))
            d->setObject(Value(attachment->second), AttachmentAttributeName);
        AttributedString piece(_text.mid(position, next - position), d);
        result->appendAttributedString(piece);
        position = next;
    }

    // Page and view sizes; the margins the platform assumes when a document names none.
    if (_paperWidth > 0 && _paperHeight > 0)
        _documentAttributes->setObject(
            Value::size(QSizeF(twipsToPoints(_paperWidth), twipsToPoints(_paperHeight))),
            PaperSizeDocumentAttribute);
    else
        _documentAttributes->setObject(Value::size(QSizeF(612, 792)), PaperSizeDocumentAttribute);
    // Margins already present are kept and only missing ones are filled in, in points: 90 is 1.25
    // inches. The paper size above is taken from the document only when both sides are positive,
    // never one side alone.
    const std::pair<const QString*, double> margins[]
        = {{&LeftMarginDocumentAttribute, 90}, {&RightMarginDocumentAttribute, 90},
            {&TopMarginDocumentAttribute, 72}, {&BottomMarginDocumentAttribute, 72}};
    for (const auto& [key, fallback] : margins)
        if (!_documentAttributes->containsKey(*key))
            _documentAttributes->setObject(Value(fallback), *key);
    // Unlike the paper size, a missing view size gets no default and the key stays absent.
    if (_viewWidth > 0 && _viewHeight > 0)
        _documentAttributes->setObject(
            Value::size(QSizeF(twipsToPoints(_viewWidth), twipsToPoints(_viewHeight))),
            ViewSizeDocumentAttribute);
    return result;
}

// Skips leading white space and compares five bytes, without looking at a version number. Data
// shorter than that simply fails to match, as mid() gives what is left.
bool looksLikeRtf(const QByteArray& data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

} // namespace ziv::rtf::detail

namespace ziv {

namespace rtf {

Ref<AttributedString> read(
    const QByteArray& data, const FileWrapper* folder, Ref<Dictionary>* documentAttributes, QString* error)
{
    // Cleared first so that a message from an earlier call cannot be taken for damage in this one.
    if (error)
        error->clear();
    // On this path documentAttributes is left as the caller passed it.
    if (!detail::looksLikeRtf(data)) {
        if (error)
            *error = QStringLiteral("not an RTF document");
        return nullptr;
    }
    detail::Parser parser(data, folder);
    return parser.run(documentAttributes, error);
}

} // namespace rtf

// Passes no folder, so only pictures embedded in the data itself can have contents.
Ref<AttributedString> attributedStringWithRTF(
    const QByteArray& data, Ref<Dictionary>* documentAttributes, QString* error)
{
    return rtf::read(data, nullptr, documentAttributes, error);
}

} // namespace ziv
