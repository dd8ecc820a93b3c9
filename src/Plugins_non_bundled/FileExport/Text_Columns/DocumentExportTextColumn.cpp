/*
 * Lays an outline out as a plain-text table whose cells are padded with blanks, so that the
 * columns line up in a fixed-pitch font. exportTo takes the text from outlineText, encodes it and
 * writes it. outlineText chooses the columns, fills a Run with one width per column, then has the
 * header and the item rows appended to one string. Both cut their cells with
 * text_export_componentsSplittingStringInWidth, which counts in cells through the Run's
 * TextCellMeasure. The Run must be complete before either is called, since both index its widths
 * by column.
 */
#include "Plugins_non_bundled/FileExport/Text_Columns/DocumentExportTextColumn.h"

#include "Plugins_non_bundled/FileExport/Text/DocumentExportText.h"
#include "Plugins_non_bundled/TextEncodings.h"
#include "Plugins_non_bundled/toolbox_import_export.h"
#include "model/ModelKeys.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

namespace ziv {

namespace {

const QString kTextColumnExportClassName = QStringLiteral("DocumentExportTextColumn");
// Turns column widths in points into cells: 100 points give int(100 / 7.0) = 14 cells.
constexpr double kPointsPerCell = 7.0;
constexpr int kMeasuringSize = 14;

QString userFixedPitchFontName()
{
    const Ref<Font> font = Font::userFixedPitchFontOfSize(12.0);
    return font ? font->fontName() : QString();
}

std::vector<PluginOptionControl> textColumnExportControls()
{
    auto boolean = [](const QString& key, const QString& title) {
        PluginOptionControl control;
        control.key = key;
        control.title = title;
        return control;
    };
    auto number = [](const QString& key, const QString& title) {
        PluginOptionControl control;
        control.kind = PluginOptionControl::Kind::Number;
        control.key = key;
        control.title = title;
        control.minimum = 1;
        control.maximum = 64;
        return control;
    };
    PluginOptionControl font;
    font.kind = PluginOptionControl::Kind::PopUp;
    font.key = kTextColumnFontKey;
    font.title = QStringLiteral("Font");
    const QStringList names = DocumentExportTextColumn::fixedPitchFontNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Ref<Font> shown = Font::fontWithName(names[i], 12.0);
        // The entry shows the display name, while textValues keeps the family name at the same
        // index. measuringFontName reads the option as a name, so the order of the list doesn't
        // matter to it.
        font.entries.emplace_back(shown ? shown->displayName() : names[i], int(i));
        font.textValues.push_back(names[i]);
    }
    PluginOptionControl separator;
    separator.kind = PluginOptionControl::Kind::Text;
    separator.key = kTextColumnSeparatorKey;
    separator.title = QStringLiteral("Column separator");
    PluginOptionControl spacesPerLevel
        = number(kTextColumnSpacesPerLevelKey, QStringLiteral("Spaces per level"));
    spacesPerLevel.enabledWhen
        = [](const Dictionary& states) { return states.boolForKey(kTextColumnIndentKey); };
    return {textEncodingControl(), font,
        number(kTextColumnSpacesForTabKey, QStringLiteral("Spaces for a tab")),
        boolean(kTextColumnIndentKey, QStringLiteral("Indent each item by its level")), spacesPerLevel,
        boolean(kTextColumnIncludesCommentsKey, QStringLiteral("Include comments")),
        boolean(kTextColumnIncludesLabelsKey, QStringLiteral("Include labels")),
        boolean(kTextColumnIncludesHeadersKey, QStringLiteral("Include column titles")), separator,
        boolean(kTextColumnSpecifyWidthKey, QStringLiteral("Use the widths set for text export")),
        boolean(kTextColumnSpecifyColumnsKey, QStringLiteral("Export the columns marked for text export"))};
}

QString plainTextOf(const Value& value)
{
    return importExportPlainTextOfValue(value);
}

bool isLineBreakCodePoint(char32_t c)
{
    return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

// The code point at index, stepping index past it (a surrogate pair is one character).
char32_t nextCodePoint(const QString& string, qsizetype& index)
{
    const QChar first = string.at(index++);
    if (first.isHighSurrogate() && index < string.size() && string.at(index).isLowSurrogate())
        return QChar::surrogateToUcs4(first, string.at(index++));
    return first.unicode();
}

bool isEastAsianWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
        || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cells

TextCellMeasure::TextCellMeasure(const QString& fontName)
    : _fontName(fontName)
{
}

// Gives the number of cells, 1 or 2, that a character takes in the font. Anything beyond ASCII is
// measured once and cached under its code point, since building a QFont and its metrics for every
// character of a long outline would be slow. The cache holds for one font, so the font name must
// not change during the object's life.
int TextCellMeasure::cellsOfCharacter(char32_t character)
{
    if (character < 0x80)
        return 1;
    const auto found = _cells.constFind(character);
    if (found != _cells.constEnd())
        return *found;
    QFont font(_fontName);
    font.setPixelSize(kMeasuringSize);
    const QFontMetricsF metrics(font);
    int cells = 1;
    // At 14 pixels an advance of 13.6 is within 0.5 of the size and counts as two cells, while one
    // of 8.4 counts as one.
    if (metrics.inFontUcs4(character)) {
        // As wide as the font is high: a character drawn in two cells.
        cells = std::abs(metrics.horizontalAdvance(QString::fromUcs4(&character, 1)) - kMeasuringSize) < 0.5
            ? 2
            : 1;
    } else {
        // The font has no picture of it, and what stands in is drawn by whatever font the system
        // falls back to: the wide characters of East Asian scripts take two cells in any of them.
        cells = isEastAsianWide(character) ? 2 : 1;
    }
    _cells.insert(character, cells);
    return cells;
}

int TextCellMeasure::cellsOfString(const QString& string)
{
    int cells = 0;
    for (qsizetype index = 0; index < string.size();)
        cells += cellsOfCharacter(nextCodePoint(string, index));
    return cells;
}

// Cuts a string into lines of the given width in cells, each padded with blanks to that width so
// that the caller can put cells side by side. With width 5, "abcdefg" gives "abcde" and "fg" plus
// three blanks. It breaks at characters, not at words, and an empty string gives no lines at all.
QStringList text_export_componentsSplittingStringInWidth(
    const QString& string, int width, int tabWidth, TextCellMeasure& measure)
{
    QStringList lines;
    if (string.isEmpty())
        return lines;
    // A column too narrow for any character still shows every character, one to a line.
    width = std::max(1, width);
    QString expanded = string;
    // A tab becomes a fixed run of blanks, not a jump to a tab stop: with tabWidth 4, a tab after
    // one letter leads from cell 1 to cell 5. This must come before the measuring, which would
    // count a tab as a single cell.
    expanded.replace(u'\t', QString(std::max(0, tabWidth), u' '));
    QString line;
    int used = 0;
    bool lineOpen = false; // a line break began a line that is still empty
    auto store = [&] {
        lines.append(line + QString(std::max(0, width - used), u' '));
        line.clear();
        used = 0;
    };
    for (qsizetype index = 0; index < expanded.size();) {
        const char32_t c = nextCodePoint(expanded, index);
        if (isLineBreakCodePoint(c)) {
            store();
            lineOpen = true;
            continue;
        }
        const int cells = measure.cellsOfCharacter(c);
        // A character of two cells that meets a single free one moves to the next line, and the
        // padding fills the gap. The test for used > 0 keeps width 1 from storing an empty line
        // ahead of each such character.
        if (cells == 2 && width - used < 2 && used > 0)
            store();
        line += QString::fromUcs4(&c, 1);
        used += cells;
        lineOpen = false;
        if (used >= width) {
            store();
            lineOpen = false;
        }
    }
    // Stores an unfinished line, or the empty one after a final line break. A text that ends
    // exactly at the width was stored in the loop already and adds nothing here.
    if (used > 0 || lineOpen)
        store();
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The plug-in

struct DocumentExportTextColumn::Run {
    explicit Run(const QString& fontName)
        : measure(fontName)
    {
    }
    // Shared by header and rows for one export, so a character measured once is found in the cache
    // afterwards.
    TextCellMeasure measure;
    int tabWidth = 4;
    QString separator;
    // Must keep the order and count of the exported columns, as the header and the rows index both
    // with the same i.
    std::vector<int> widths; // per exported column
};

DocumentExportTextColumn::DocumentExportTextColumn()
    : DocumentPluginWithOptions(kTextColumnExportClassName,
        Dictionary::create({{kTextStringEncodingKey, Value(int(defaultCStringEncoding()))},
            {kTextColumnFontKey, userFixedPitchFontName()}, {kTextColumnSpacesForTabKey, 4},
            {kTextColumnIndentKey, true}, {kTextColumnSpacesPerLevelKey, 4},
            {kTextColumnIncludesCommentsKey, true}, {kTextColumnIncludesLabelsKey, true},
            {kTextColumnIncludesHeadersKey, true}, {kTextColumnSeparatorKey, QStringLiteral("|")},
            {kTextColumnSpecifyWidthKey, false}, {kTextColumnSpecifyColumnsKey, false}}),
        textColumnExportControls())
{
}

QString DocumentExportTextColumn::displayName() const
{
    return localizedDisplayName(kTextColumnExportClassName, QStringLiteral("Text in Fixed-Width Columns"));
}

QStringList DocumentExportTextColumn::fixedPitchFontNames()
{
    QStringList names;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            names.append(family);
    return names;
}

// The chosen font may no longer be installed when a stored option is used, so it is checked
// against the current list before the user's fixed-pitch font takes over. The name decides how
// many cells characters take and isn't written to the file.
QString DocumentExportTextColumn::measuringFontName() const
{
    const QString chosen = controlState(kTextColumnFontKey).toString();
    if (!chosen.isEmpty() && fixedPitchFontNames().contains(chosen))
        return chosen;
    return userFixedPitchFontName();
}

// Gives a column's width in cells. With the option on, a nonzero width for text export is taken as
// it is; zero falls through to the column's "width", which is divided and cut down to a whole
// number: 150 points at 7 per cell are 21.4, so 21. A missing column, or a pointsPerCell that
// isn't positive, gives 0.
int DocumentExportTextColumn::widthForField(
    const QString& /*identifier*/, const Ref<Dictionary>& column, double pointsPerCell) const
{
    if (!column)
        return 0;
    if (controlState(kTextColumnSpecifyWidthKey).toBool()) {
        const int cells = column->objectForKey(QStringLiteral("width for text export")).toInt();
        if (cells != 0)
            return cells;
    }
    return pointsPerCell > 0 ? int(column->objectForKey(QStringLiteral("width")).toDouble() / pointsPerCell)
                             : 0;
}

// Writes the titles as a block of text rows, then a rule of hyphens. The output grows line by
// line, so all titles are split first and the one with the most lines sets the number of rows; the
// others are filled up with blanks. With widths 5 and 3 and the separator | the rule reads
// -----|---|.
void DocumentExportTextColumn::createColumnHeaderWithString(
    QString& text, const Ref<Array>& columns, Run& run) const
{
    std::vector<QStringList> titles;
    qsizetype rows = 0;
    for (qsizetype i = 0; i < columns->count(); ++i) {
        const Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
        titles.push_back(text_export_componentsSplittingStringInWidth(
            plainTextOf(column ? column->objectForKey(QStringLiteral("title")) : Value()),
            run.widths[size_t(i)], run.tabWidth, run.measure));
        rows = std::max(rows, titles.back().size());
    }
    for (qsizetype r = 0; r < rows; ++r) {
        for (size_t i = 0; i < titles.size(); ++i)
            text += (r < titles[i].size() ? titles[i][r] : QString(std::max(0, run.widths[i]), u' '))
                + run.separator;
        text += u'\n';
    }
    for (size_t i = 0; i < titles.size(); ++i)
        text += QString(std::max(0, run.widths[i]), u'-') + run.separator;
    text += u'\n';
}

// Appends a block of rows for each node and then, one level deeper, those of its descendants. A
// node's cells are all split before anything is written, because the tallest cell sets how many
// rows the block has. A node without an item ends its list of siblings.
void DocumentExportTextColumn::recursiveCreateTextWithString(QString& text, const Ref<Array>& nodes,
    const Ref<Dictionary>& items, int level, const Ref<Array>& columns, Run& run) const
{
    if (!nodes)
        return;
    const bool indent = controlState(kTextColumnIndentKey).toBool();
    const int spacesPerLevel = controlState(kTextColumnSpacesPerLevelKey).toInt();
    const bool labels = controlState(kTextColumnIncludesLabelsKey).toBool();
    const bool comments = controlState(kTextColumnIncludesCommentsKey).toBool();
    for (const Value& entry : *nodes) {
        const Ref<Dictionary> node = entry.toDictionary();
        const Ref<Dictionary> item = itemOfNode(entry, items);
        if (!item)
            break;
        std::vector<QStringList> cells;
        qsizetype rows = 0;
        for (qsizetype i = 0; i < columns->count(); ++i) {
            const Ref<Dictionary> column = columns->objectAtIndex(i).toDictionary();
            const QString identifier
                = column ? column->stringForKey(QStringLiteral("identifier")) : QString();
            const int width = run.widths[size_t(i)];
            QStringList lines;
            if (identifier == ColumnOutline) {
                const int blanks = indent ? spacesPerLevel * level : 0;
                QString firstPrefix(std::max(0, blanks), u' ');
                QString prefix = firstPrefix;
                if (labels) {
                    const Value label = ziv::objectForKey(KeyValue, FieldLabel, item);
                    if (!label.isNil()) {
                        firstPrefix += plainTextOf(label);
                        // Later lines are indented by the label's cells, not its characters, so
                        // the text stays flush under the first line: 4 blanks and a label of 3
                        // cells give 7 blanks.
                        prefix = QString(run.measure.cellsOfString(firstPrefix), u' ');
                    }
                }
                // firstPrefix and prefix take the same number of cells, so one count serves for
                // both. The text gets what is left: in a column of 30 with a prefix of 7 it is
                // split at 23, and prefix and padded piece add up to 30 again.
                const int prefixCells = run.measure.cellsOfString(prefix);
                const QStringList textLines = text_export_componentsSplittingStringInWidth(
                    plainTextOf(ziv::objectForKey(QStringLiteral("description"), FieldText, item)),
                    width - prefixCells, run.tabWidth, run.measure);
                for (qsizetype k = 0; k < textLines.size(); ++k)
                    lines.append((k == 0 ? firstPrefix : prefix) + textLines[k]);
                // The comment continues the same cell below the text, behind blanks, so the label
                // is not repeated.
                if (comments) {
                    const Value comment
                        = ziv::objectForKey(QStringLiteral("description"), FieldComment, item);
                    if (!comment.isNil())
                        for (const QString& line : text_export_componentsSplittingStringInWidth(
                                 plainTextOf(comment), width - prefixCells, run.tabWidth, run.measure))
                            lines.append(prefix + line);
                }
            } else {
                lines = text_export_componentsSplittingStringInWidth(
                    plainTextOf(ziv::objectForKey(QStringLiteral("description"), identifier, item)), width,
                    run.tabWidth, run.measure);
            }
            rows = std::max(rows, lines.size());
            cells.push_back(lines);
        }
        // Goes across the cells row by row, filling those that have run out with blanks. An item
        // whose cells are all empty has no rows and adds no line.
        for (qsizetype r = 0; r < rows; ++r) {
            for (size_t i = 0; i < cells.size(); ++i)
                text += (r < cells[i].size() ? cells[i][r] : QString(std::max(0, run.widths[i]), u' '))
                    + run.separator;
            text += u'\n';
        }
        if (const Ref<Array> descendants = node->arrayForKey(QStringLiteral("descendants")))
            recursiveCreateTextWithString(text, descendants, items, level + 1, columns, run);
    }
}

QString DocumentExportTextColumn::outlineText(
    const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    const Ref<Dictionary> attrs = attributes ? attributes : Dictionary::create();
    // The exported columns.
    Ref<Array> columns = Array::create();
    // Takes the marked columns in the order of the list of all columns. If none is marked, the
    // visible columns below are used, just as with the option off.
    if (controlState(kTextColumnSpecifyColumnsKey).toBool())
        if (const Ref<Array> all
            = attrs->arrayForKey(QStringLiteral("_serialized dictionaries of all columns")))
            for (const Value& entry : *all)
                if (const Ref<Dictionary> column = entry.toDictionary();
                    column && column->boolForKey(QStringLiteral("available for text export")))
                    columns->addObject(column);
    if (columns->isEmpty()) {
        // The list of visible identifiers sets the order; linked gives the dictionary for each,
        // and an identifier without one is skipped.
        const Ref<Dictionary> linked = attrs->dictionaryForKey(QStringLiteral("document.columns"));
        if (const Ref<Array> visible = attrs->arrayForKey(QStringLiteral("document.visible_columns"));
            visible && linked)
            for (const Value& identifier : *visible)
                if (const Ref<Dictionary> column = linked->dictionaryForKey(identifier.toString()))
                    columns->addObject(column);
    }

    Ref<Array> top = outline ? outline : Array::create();
    const Value showRoot = attrs->objectForKey(QStringLiteral("document.show_root_item"));
    // With the root hidden, its descendants take its place and are laid out from level 0; a
    // missing setting keeps the root.
    if (!showRoot.isNil() && !showRoot.toBool() && !top->isEmpty())
        if (const Ref<Dictionary> root = top->objectAtIndex(0).toDictionary())
            if (const Ref<Array> descendants = root->arrayForKey(QStringLiteral("descendants")))
                top = descendants;

    Run run(measuringFontName());
    const int tab = controlState(kTextColumnSpacesForTabKey).toInt();
    // Zero or a negative number falls back to 4, so tabs don't vanish from the text.
    run.tabWidth = tab > 0 ? tab : 4;
    run.separator = controlState(kTextColumnSeparatorKey).toString();
    for (const Value& entry : *columns) {
        const Ref<Dictionary> column = entry.toDictionary();
        run.widths.push_back(
            widthForField(column->stringForKey(QStringLiteral("identifier")), column, kPointsPerCell));
    }

    QString text;
    // A single column goes without a title row and rule, even with the option on.
    if (controlState(kTextColumnIncludesHeadersKey).toBool() && columns->count() > 1)
        createColumnHeaderWithString(text, columns, run);
    recursiveCreateTextWithString(text, top, items ? items : Dictionary::create(), 0, columns, run);
    // Drops the newline of the last row; the separator after its last cell stays.
    if (!text.isEmpty())
        text.chop(1);
    return text;
}

bool DocumentExportTextColumn::exportTo(const QString& path, const Ref<Dictionary>& items,
    const Ref<Array>& outline, const Ref<Dictionary>& attributes)
{
    setLastError({});
    const QString text = outlineText(items, outline, attributes);
    // Encodes the whole text before the file is touched, so an encoding that fails leaves an
    // existing file as it was. The casts bring back an encoding number that was stored as a
    // negative int.
    const std::optional<QByteArray> data
        = encodeText(text, unsigned(controlState(kTextStringEncodingKey).toInt64()));
    if (!data) {
        setLastError(QStringLiteral("The chosen text encoding is not available."));
        return false;
    }
    QString error;
    if (!writeExportFileAtomically(path, *data, &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

} // namespace ziv
