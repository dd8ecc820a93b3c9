// The CSS of an item for the styled HTML export: one class per compiled stylesheet, its blocks
// made from the compiled rules, and the class each item uses.
#include "model/ControllerItem.h"

#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "model/StylesheetService.h"
#include "platform/text/Color.h"
#include "platform/formats/Format.h"
#include "model/ModelFileKeys.h"

namespace ziv {

namespace {

// Sits among the field names in a compiled stylesheet but describes no field, so the loop over the
// fields skips it.
const QString KeyRulesForSortChildren = QStringLiteral("rules for sort children");

// Empty when the value is no color or cannot be expressed in RGB. Components are cut, not rounded:
// 0.5 * 255 = 127.5 becomes 127, written as 7F.
QString cssColor(const Value& value)
{
    Ref<Color> color = value.as<Color>();
    Ref<Color> rgb = color ? color->colorUsingCalibratedRGB() : nullptr;
    if (!rgb)
        return {};
    return stringWithFormat("#%02X%02X%02X", int(rgb->redComponent() * 255), int(rgb->greenComponent() * 255),
        int(rgb->blueComponent() * 255));
}

// Gives an empty string without a color, so callers can append the result unchecked and no
// half-finished declaration gets into the CSS.
QString colorDeclaration(const QString& property, const Value& value)
{
    const QString color = cssColor(value);
    return color.isEmpty() ? QString() : stringWithFormat("\t%@: %@;\n", property, color);
}

// The rule's "value" of a format of an entry.
Value ruleValue(const Ref<Dictionary>& entry, const QString& format)
{
    // The path is entry, then format, then "value". A missing entry or format gives a nil value,
    // which callers turn into "no dictionary".
    Ref<Dictionary> rule = entry ? entry->dictionaryForKey(format) : nullptr;
    return rule ? rule->objectForKey(KeyValue) : Value();
}

// The header brings the opening brace and this adds the closing one. Without declarations the
// whole block is dropped, header included.
QString block(const QString& header, const QString& declarations)
{
    return declarations.isEmpty() ? QString() : header + declarations + QStringLiteral("}\n\n");
}

QString bordersWithout(const Ref<Dictionary>& borders, const QStringList& sides)
{
    if (!borders)
        return {};
    // The borders belong to the compiled stylesheet, which other items may share, so the sides are
    // removed from a copy.
    Ref<Dictionary> kept = borders->mutableCopy();
    for (const QString& side : sides)
        kept->removeObjectForKey(side);
    return cssStringFromBordersDictionary(kept);
}

} // namespace

// Writes the sides in a fixed order, so equal borders give equal text. Style, width and color are
// independent: a side that lacks one of them still gets the others.
QString cssStringFromBordersDictionary(const Ref<Dictionary>& borders)
{
    QString css;
    if (!borders)
        return css;
    for (const char* sideName : {"left", "right", "top", "bottom"}) {
        const QString side = QString::fromLatin1(sideName);
        Ref<Dictionary> line = borders->dictionaryForKey(side);
        if (!line)
            continue;
        if (const Value style = line->objectForKey(QStringLiteral("style")); !style.isNil())
            css += stringWithFormat(
                "\tborder-%@-style: %@;\n", side, style.isString() ? style.toString() : style.description());
        if (const Value thickness = line->objectForKey(QStringLiteral("thickness")); !thickness.isNil()) {
            // Widths between 0 and 1 are raised to 1, since 0.4 would otherwise be printed as 0px
            // and the line would vanish. A width of 0 stays 0, and 1.4 is printed as 1px.
            float width = thickness.toFloat();
            if (width > 0 && width < 1)
                width = 1;
            css += stringWithFormat("\tborder-%@-width: %.0fpx;\n", side, double(width));
        }
        if (const QString color = cssColor(line->objectForKey(QStringLiteral("color"))); !color.isEmpty())
            css += stringWithFormat("\tborder-%@-color: %@;\n", side, color);
    }
    return css;
}

// An item with styles of its own gets a class with its own identifier. Otherwise the nearest
// ancestor that styles this item's level lends its identifier. Level and attribute flag are this
// item's in both cases: at level 3 under ancestor A a normal item uses "iA-3-0". The result is
// empty when nobody styles it.
QString ControllerItem::cssClassNameWithColumns(const Ref<Dictionary>& columns)
{
    StylesheetService* service = StylesheetService::installed();
    const int attributeFlag = isAttributeItem() ? 1 : 0;
    if ((service && service->doesItemHaveStylesheets(this, columns)) || hasNamedStylesForMe())
        return stringWithFormat("i%@-%d-%d", uniqueId(), indentLevel(), attributeFlag);
    OutlineItem* ancestor = isAttributeItem() ? attributeParentStored() : parentStored();
    // Climbs by the normal parent where there is one and by the attribute parent otherwise, so the
    // search also gets out of a subtree that hangs on an attribute item.
    for (; ancestor;
         ancestor = ancestor->parentStored() ? ancestor->parentStored() : ancestor->attributeParentStored()) {
        auto* styled = dynamic_cast<StyledItem*>(ancestor);
        if (styled && styled->stylesheetArrayCacheForFamily()
            && styled->doesItemHaveStyleSheetAtLevel(indentLevel()))
            return stringWithFormat("i%@-%d-%d", styled->uniqueId(), indentLevel(), attributeFlag);
    }
    return {};
}

// Produces the blocks for the names that cssClassNameWithColumns gives out: first the item's own
// class, then one class for every level and kind of descendant it styles. Both methods must build
// the names in the same pattern, or items would refer to classes that do not exist.
QString ControllerItem::cssStringFromStyleSheetsWithColumns(const Ref<Dictionary>& columns)
{
    QString css;
    if (stylesheetArrayCache() && !stylesheetArrayCache()->isEmpty()) {
        const QString className = cssClassNameWithColumns(columns);
        if (!className.isEmpty())
            css += cssStringForClassName(className, stylesheetArrayCache(), columns);
    }
    if (const Ref<Dictionary>& family = stylesheetArrayCacheForFamily()) {
        family->forEach([&](const QString& key, const Value& compiled) {
            // The key holds the level and the attribute flag, separated by a space: "2 0" gives a
            // class ending in "-2-0". A missing part becomes an empty string instead of an access
            // out of range.
            const QStringList parts = key.split(QLatin1Char(' '));
            const QString className
                = stringWithFormat("i%@-%@-%@", uniqueId(), parts.value(0), parts.value(1));
            css += cssStringForClassName(className, compiled.toDictionary(), columns);
        });
    }
    return css;
}

// Writes the row-wide blocks first, then one block per field of the stylesheet. An empty class
// name or stylesheet gives no CSS.
QString ControllerItem::cssStringForClassName(
    const QString& className, const Ref<Dictionary>& compiledStylesheet, const Ref<Dictionary>& columns)
{
    if (className.isEmpty() || !compiledStylesheet || compiledStylesheet->isEmpty())
        return {};

    // The frames come from an item that is laid out with this very stylesheet.
    ControllerItem* representative = this;
    // The item's own stylesheet is measured on the item itself. For a family stylesheet, the first
    // other item holding the same object is taken, compared by pointer and not by content. If
    // there is none, this item's frames have to serve.
    if (compiledStylesheet.get() != stylesheetArrayCache().get() && outline())
        for (OutlineItem* item : outline()->items())
            if (auto* candidate = dynamic_cast<ControllerItem*>(item); candidate && candidate != this
                && candidate->stylesheetArrayCache().get() == compiledStylesheet.get()) {
                representative = candidate;
                break;
            }
    const Ref<Dictionary> outlineColumn = columns ? columns->dictionaryForKey(ColumnOutline) : nullptr;
    // Without an outline column the width is 0, so no frame with a positive right edge produces a
    // right margin further down.
    const double outlineWidth = outlineColumn ? outlineColumn->doubleForKey(KeyWidth) : 0.0;

    QString css;
    const Ref<Dictionary> itemEntry = compiledStylesheet->dictionaryForKey(FieldItem);
    {
        QString rows;
        if (itemEntry)
            itemEntry->forEach([&](const QString& format, const Value& rule) {
                const Value value
                    = rule.toDictionary() ? rule.toDictionary()->objectForKey(KeyValue) : Value();
                // These formats belong to the whole row, so they go under the bare class name.
                // Other formats of the item entry are handled in the loop over the fields.
                if (format == QLatin1String("background-color-row"))
                    rows += colorDeclaration(QStringLiteral("background"), value);
                else if (format == QLatin1String("page-break-before") && value.toBool())
                    rows += QStringLiteral("\tpage-break-before: always;\n");
            });
        css += block(stringWithFormat(".%@ {\n", className), rows);
    }
    // A row's border is spread over its cells: the outer cells keep their outer side, the middle
    // ones keep neither left nor right, and all keep top and bottom. The row thus looks framed as
    // a whole, without lines between its columns.
    if (Ref<Dictionary> borders = ruleValue(itemEntry, QStringLiteral("border-row")).toDictionary()) {
        css += block(stringWithFormat(".%@-leftmost-column {\n", className),
            bordersWithout(borders, {QStringLiteral("right")}));
        css += block(stringWithFormat(".%@-middle-column {\n", className),
            bordersWithout(borders, {QStringLiteral("left"), QStringLiteral("right")}));
        css += block(stringWithFormat(".%@-rightmost-column {\n", className),
            bordersWithout(borders, {QStringLiteral("left")}));
    }

    compiledStylesheet->forEach([&](const QString& field, const Value& entryValue) {
        const Ref<Dictionary> entry = entryValue.toDictionary();
        if (!entry || field == KeyRulesForSortChildren)
            return;
        // Fields without a column of their own fall back to the outline column and share its
        // visibility. A hidden column produces no CSS for its fields.
        Ref<Dictionary> column = columns ? columns->dictionaryForKey(field) : nullptr;
        if (!column)
            column = outlineColumn;
        if (!column || !column->boolForKey(KeyVisible))
            return;
        // The outline column gets an additional block for the cell around the text, with
        // background and border only. The general block for the field is still written after it.
        if (field == ColumnOutline) {
            QString cell;
            entry->forEach([&](const QString& format, const Value& rule) {
                const Value value
                    = rule.toDictionary() ? rule.toDictionary()->objectForKey(KeyValue) : Value();
                if (format == QLatin1String("background-color"))
                    cell += colorDeclaration(QStringLiteral("background"), value);
                else if (format == QLatin1String("border"))
                    cell += cssStringFromBordersDictionary(value.toDictionary());
            });
            css += block(stringWithFormat(".%@-cell {\n", className), cell);
        }
        // Vertical margins are written for these two fields alone; in other columns they are
        // ignored.
        const bool rowText = field == FieldItem || field == FieldComment;
        QString declarations;
        entry->forEach([&](const QString& format, const Value& rule) {
            const Value value = rule.toDictionary() ? rule.toDictionary()->objectForKey(KeyValue) : Value();
            if (format == QLatin1String("margin-right")) {
                if (field == FieldItem) {
                    // The rule's own value is not used here. The margin is what remains between
                    // the right edge of the laid-out text and the column's edge: width 300, frame
                    // at 20 with width 250, gives 300 - 270 = 30px. A frame that reaches the edge
                    // or passes it gets no declaration.
                    const QRectF frame = representative->cellFrame();
                    if (outlineWidth > frame.x() + frame.width())
                        declarations += stringWithFormat(
                            "\tmargin-right: %.0fpx;\n", outlineWidth - (frame.x() + frame.width()));
                } else if (field == FieldComment) {
                    // Computed like the item's margin, but from the comment's frame and written as
                    // padding.
                    const QRectF frame = representative->commentFrame();
                    if (outlineWidth > frame.x() + frame.width())
                        declarations += stringWithFormat(
                            "\tpadding-right: %.0fpx;\n", outlineWidth - (frame.x() + frame.width()));
                }
            } else if (format == QLatin1String("margin-top")) {
                if (rowText)
                    declarations += stringWithFormat("\tpadding-top: %.0fpx;\n", value.toDouble());
            } else if (format == QLatin1String("margin-bottom")) {
                if (rowText)
                    declarations += stringWithFormat("\tpadding-bottom: %.0fpx;\n", value.toDouble());
            } else if (format == QLatin1String("background-color")
                || format == QLatin1String("text-background-color")) {
                declarations += colorDeclaration(QStringLiteral("background"), value);
            } else if (format == QLatin1String("font-family")
                || format == QLatin1String("font-family-name")) {
                declarations += stringWithFormat("\tfont-family: %@;\n", value);
            } else if (format == QLatin1String("font-weight")) {
                // Maps a scale from 1 to 14 linearly onto 100 to 900: 1 gives 100, 14 gives 13 *
                // 800 / 13 + 100 = 900, and 5 gives 346 after the fraction is cut.
                declarations += stringWithFormat(
                    "\tfont-weight: %d;\n", int((value.toDouble() - 1.0) * 800.0 / 13.0 + 100.0));
            } else if (format == QLatin1String("font-size")) {
                declarations += stringWithFormat("\tfont-size: %.0fpx;\n", value.toDouble());
            } else if (format == QLatin1String("font-style")) {
                // A bit mask: 2 stands for bold and 1 for italic. A value of 3 writes both
                // declarations, and "normal" is written when neither bit is set.
                const int traits = value.toInt();
                if (traits & 2)
                    declarations += QStringLiteral("\tfont-weight: 900;\n");
                if (traits & 1)
                    declarations += QStringLiteral("\tfont-style: italic;\n");
                if (!(traits & 3))
                    declarations += QStringLiteral("\tfont-style: normal;\n");
            } else if (format == QLatin1String("text-color")) {
                declarations += colorDeclaration(QStringLiteral("color"), value);
            } else if (format == QLatin1String("text-indent")) {
                declarations += stringWithFormat("\ttext-indent: %.0fpx;\n", value.toDouble());
            } else if (format == QLatin1String("text-align")) {
                // Here 1 is right and 2 is center; any other value falls back to left.
                const int alignment = value.toInt();
                declarations += alignment == 1 ? QStringLiteral("\ttext-align: right;\n")
                    : alignment == 2           ? QStringLiteral("\ttext-align: center;\n")
                                               : QStringLiteral("\ttext-align: left;\n");
            } else if (format == QLatin1String("line-height")) {
                // A factor of 1.0 or less is left out, so the line height then comes from
                // elsewhere in the CSS. The number has no unit and therefore multiplies the font
                // size.
                if (value.toDouble() > 1.0)
                    declarations += stringWithFormat("\tline-height: %f;\n", value.toDouble());
            } else if (format == QLatin1String("border")) {
                declarations += cssStringFromBordersDictionary(value.toDictionary());
            }
        });
        // The field's name ends the class name, so it has to match the column names used by the
        // export. Fields whose formats gave no declaration produce no block.
        css += block(stringWithFormat(".%@-%@ {\n", className, field), declarations);
    });
    return css;
}

} // namespace ziv
