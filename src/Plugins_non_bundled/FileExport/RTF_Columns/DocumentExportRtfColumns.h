// The RTF export in columns: the outline as one table of an RTF file or RTFD package, a row per
// item in outline order and a cell per exported column, with an optional header row of column
// titles. The outline column's cell holds the item's indented label, text and comment as the RTF
// export writes them; every other cell the field's displayed value.
#pragma once

#include "Plugins_non_bundled/DocumentImportExportBase.h"

namespace ziv {

class AttributedString;
class Color;
class TextTable;

inline const QString kRtfColumnsIncludesLabelsKey = QStringLiteral("includes labels");
inline const QString kRtfColumnsIncludesCommentsKey = QStringLiteral("includes comments");
inline const QString kRtfColumnsIncludesHeaderKey = QStringLiteral("includes column headers");
inline const QString kRtfColumnsUseColumnWidthsKey = QStringLiteral("specify column width");
inline const QString kRtfColumnsExportColumnsKey = QStringLiteral("specify column to export");
// The RTFD switch is a control of the options view, never stored with the options.
inline const QString kRtfColumnsSaveAsRtfdControl = QStringLiteral("save as RTFD");

class DocumentExportRtfColumns : public DocumentPluginWithOptions, public QUR_file_export_plugin {
public:
    DocumentExportRtfColumns();

    QString identifier() const override { return QStringLiteral("RTF with multiple columns (QUR file export)"); }
    QString displayName() const override;
    int minimumSystemRequirement() const override { return 0x1040; }
    QString extension() const override;
    unsigned exportRequestParts() const override
    {
        return ExportRequestLayout | ExportRequestFieldBackgrounds | ExportRequestDescriptions;
    }
    bool exportTo(const QString& path, const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes) override;

    // The rich text exportTo writes, and the column dictionaries it chose.
    Ref<AttributedString> outlineText(const Ref<Dictionary>& items, const Ref<Array>& outline,
        const Ref<Dictionary>& attributes, Ref<Array>* chosenColumns = nullptr) const;

    // Turns the cell text into the cell (row, column) of the table: a newline ends it, and every
    // paragraph of it holds the cell's block, innermost last when appending, else first.
    static void tableCellAttributedStringWithString(AttributedString& text, const Ref<TextTable>& table,
        bool append, double width, const Ref<Color>& backgroundColor, const Ref<Color>& borderColor, int row,
        int column);

private:
    Ref<Array> chooseColumns(const Ref<Dictionary>& attributes) const;
    void createColumnHeaderWithString(
        AttributedString& output, const Ref<Array>& columns, const Ref<TextTable>& table) const;
    void recursiveCreateTextWithString(AttributedString& output, const Ref<Array>& records,
        const Ref<Dictionary>& items, int level, const Ref<Array>& columns, int& serialNumber,
        const Ref<TextTable>& table, float xBias, float paperWidth) const;
};

} // namespace ziv
