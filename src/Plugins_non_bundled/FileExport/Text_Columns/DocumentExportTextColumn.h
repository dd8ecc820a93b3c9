// The fixed-width text export: the outline as plain text in columns for a monospaced font. Each
// exported column is a cell of a fixed number of character cells, padded with blanks and followed
// by a separator, under an optional header of column titles; the outline column carries the
// indentation, label, text and comment, and long texts wrap inside their cell. Characters that a
// monospaced font draws at double width (ideographs) take two cells.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

#include <QHash>

namespace ziv {

inline const QString kTextColumnFontKey = QStringLiteral("font");
inline const QString kTextColumnSpacesForTabKey = QStringLiteral("number of spaces for tab");
inline const QString kTextColumnIndentKey = QStringLiteral("insert preceding string for indention level");
inline const QString kTextColumnSpacesPerLevelKey = QStringLiteral("number of spaces per level");
inline const QString kTextColumnIncludesCommentsKey = QStringLiteral("includes comments");
inline const QString kTextColumnIncludesLabelsKey = QStringLiteral("includes labels");
inline const QString kTextColumnIncludesHeadersKey = QStringLiteral("includes column headers");
inline const QString kTextColumnSeparatorKey = QStringLiteral("column separator");
inline const QString kTextColumnSpecifyWidthKey = QStringLiteral("specify column width");
inline const QString kTextColumnSpecifyColumnsKey = QStringLiteral("specify column to export");

// Measures characters in one monospaced font: 2 cells for a character drawn as wide as the font
// is high, 1 for any other. Remembers what it measured.
class TextCellMeasure {
public:
    explicit TextCellMeasure(const QString& fontName);
    int cellsOfCharacter(char32_t character);
    // The cells the string takes (text_export_lengthOfStringWithFont).
    int cellsOfString(const QString& string);

private:
    QString _fontName;
    QHash<char32_t, int> _cells;
};

class DocumentExportTextColumn : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportTextColumn();

    QString identifier() const override { return QStringLiteral("Text In Fixed Width (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1020; }
    QString extension() const override { return QStringLiteral("txt"); }
    // It reads the descriptions of the fields only.
    unsigned exportRequestParts() const override { return ExportRequestDescriptions; }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The text exportTo encodes.
    QString outlineText(
        const Ref<Dictionary>& items, const Ref<Array>& outline, const Ref<Dictionary>& attributes);

    // The width of a column in character cells.
    int widthForField(const QString& identifier, const Ref<Dictionary>& column, double pointsPerCell) const;
    // The font that decides which characters take two cells: the chosen one when this system has
    // it, else the user's fixed-pitch font.
    QString measuringFontName() const;
    // The system's fixed-pitch font names.
    static QStringList fixedPitchFontNames();

private:
    struct Run;
    void createColumnHeaderWithString(QString& text, const Ref<Array>& columns, Run& run) const;
    void recursiveCreateTextWithString(QString& text, const Ref<Array>& nodes, const Ref<Dictionary>& items,
        int level, const Ref<Array>& columns, Run& run) const;
};

// The lines of a string in cells of width W: tabs expanded to tabWidth blanks, line breaks
// honoured, every line padded to W cells, a wide character that does not fit moved to the next
// line. No lines for an empty string.
QStringList text_export_componentsSplittingStringInWidth(
    const QString& string, int width, int tabWidth, TextCellMeasure& measure);

} // namespace ziv
