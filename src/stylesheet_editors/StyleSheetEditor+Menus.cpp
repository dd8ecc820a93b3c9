// The menus that add rules and set rule values without the rule editor, and the value setters.
#include "stylesheet_editors/StyleSheetEditor.h"

#include "model/ModelDefaults.h"
#include "platform/services/StringTables.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Colors.h"
#include "toolbox/Drawing.h"
#include "toolbox_widgets/MenuBuilding.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QFontDatabase>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace ziv {

namespace {

// A separator is a small blank item with the action "dummy2:", which validateMenuItem keeps
// disabled.
void addSeparator(QMenu* menu, StyleSheetEditor* editor)
{
    addItemToMenuWithSize(menu, MenuTitle(), editor, QStringLiteral("dummy2:"), 0, QImage(), 6.0);
}

QStringList sortedCaseInsensitive(QStringList names)
{
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

// The installed faces by name, and the families; read once, as the value pop-ups are built once.
const QStringList& availableFontNames()
{
    // A position in this list is the tag of a menu item, and applyValueSetter reads the name back
    // by that position. The list must therefore keep its order while the program runs, which the
    // static ensures. Faces that lead to the same font name are listed once.
    static const QStringList names = [] {
        QStringList all;
        for (const QString& family : QFontDatabase::families())
            for (const QString& style : QFontDatabase::styles(family))
                if (const Ref<Font> font = Font::fontWithFamilyFace(family, style, 14))
                    if (!all.contains(font->fontName()))
                        all.append(font->fontName());
        return sortedCaseInsensitive(all);
    }();
    return names;
}

const QStringList& availableFontFamilies()
{
    // The tags of the family menu are positions in this list, under the same rule as for the
    // faces.
    static const QStringList families = sortedCaseInsensitive(QFontDatabase::families());
    return families;
}

// The application's colour list ("global.background_colors") and the user's box styles.
Ref<Array> backgroundColors()
{
    // Read from the defaults at each call. Texts that give no colour are left out, so a tag counts
    // the usable colours and not the entries in the defaults: if the second of three texts is
    // unreadable, the third has tag 1.
    Ref<Array> colors = Array::create();
    const Ref<Dictionary> defaults = model_defaults::copiedDefaults();
    if (const Ref<Array> texts = defaults ? defaults->arrayForKey(QStringLiteral("global.background_colors")) : nullptr)
        for (const Value& text : *texts)
            if (Ref<Color> color = colorFromString(text.toString()))
                colors->addObject(color);
    return colors;
}

Ref<Array> customBoxStyles()
{
    const Ref<Dictionary> defaults = model_defaults::copiedDefaults();
    const Ref<Array> styles = defaults ? defaults->arrayForKey(QStringLiteral("global.customBoxStyles")) : nullptr;
    // An empty array stands in for missing styles, so callers can ask for its count without a null
    // check.
    return styles ? styles : Array::create();
}

QImage colorImage(const QColor& color, int width, int height, bool oval)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Smoothing is for the round label dots only; the rectangular swatches keep sharp edges.
    painter.setRenderHint(QPainter::Antialiasing, oval);
    if (oval) {
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, 0, width, height));
    } else {
        painter.fillRect(QRectF(0, 0, width, height), color);
    }
    return image;
}

QImage boxStyleImage(const Ref<Dictionary>& style)
{
    QImage image(60, 14, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // A checkerboard of 5-pixel squares goes under the style, so that a translucent fill can be
    // told from a solid one. The parity of (x + y) / 5 picks the grey: (0, 0) gives 0.8, (5, 0)
    // gives 0.85 and (5, 5) gives 0.8 again. The squares cover the whole image, which is why it
    // needs no fill first.
    for (int y = 0; y < 14; y += 5)
        for (int x = 0; x < 60; x += 5)
            painter.fillRect(QRectF(x, y, 5, 5), QColor::fromRgbF(((x + y) / 5) % 2 ? 0.85 : 0.8, ((x + y) / 5) % 2 ? 0.85 : 0.8,
                                                     ((x + y) / 5) % 2 ? 0.85 : 0.8));
    // The frame is inset by 4 at the sides and by 2 above and below, which leaves room for lines
    // drawn around it.
    const QRectF frame(4, 2, 52, 10);
    // The background goes first, so that the lines lie on top of it.
    drawBackgroundImageForLinesAroundRect(painter, frame, style, false);
    drawLinesAroundRect(painter, frame, style, false);
    return image;
}

} // namespace

// The formats a field type allows, in the order of the table. That order links menu and command:
// the menu uses the position as tag, and addNewRule turns it back into the format. An empty or
// unknown type gives no formats.
QStringList StyleSheetEditor::formatsForKind(const QString& kind) const
{
    QStringList formats;
    if (kind.isEmpty())
        return formats;
    if (const Ref<Array> list = _availableFormatsForField->arrayForKey(kind))
        for (const Value& format : *list)
            formats.append(format.toString());
    return formats;
}

void StyleSheetEditor::appendMenuForAddingRuleForFieldType(const QString& fieldKind, QMenu* menu)
{
    const QStringList formats = formatsForKind(fieldKind);
    for (int i = 0; i < formats.size(); ++i)
        addItemToMenu(menu, editorString(formats[i]), this, QStringLiteral("addNewRule:"), i);
}

void StyleSheetEditor::appendMenuForAddingRuleForFormat(const QString& fieldKind, QMenu* menu)
{
    addItemToMenu(menu, editorString(QStringLiteral("Duplicate")), this, QStringLiteral("duplicateRule:"), 0);
    addSeparator(menu, this);
    appendMenuForAddingRuleForFieldType(fieldKind, menu);
}

void StyleSheetEditor::appendMenuForEditingRuleForFormat(const QString& format, QMenu* menu)
{
    addItemToMenu(menu, editorString(QStringLiteral("Edit...")), this, QStringLiteral("editRule:"), 0);
    // With no format only "Edit..." is offered, as there is no value to choose.
    if (!format.isEmpty())
        appendMenuRuleForFormat(format, menu);
}

// The chart's version of the menu for a rule: it puts duplicating and removing next to the quick
// values, because a click on the chart selects a rule and not a field.
void StyleSheetEditor::appendMenuForEditingRuleChartForFormat(const QString& format, QMenu* menu)
{
    addItemToMenu(menu, editorString(QStringLiteral("Edit...")), this, QStringLiteral("editRule:"), 0);
    addSeparator(menu, this);
    addItemToMenu(menu, editorString(QStringLiteral("Duplicate")), this, QStringLiteral("duplicateRule:"), 0);
    addSeparator(menu, this);
    addItemToMenu(menu, editorString(QStringLiteral("Remove")), this, QStringLiteral("deleteRule:"), 0);
    appendMenuRuleForFormat(format, menu);
}

// Adds the quick values for one format. Each item carries an action and a tag, and
// applyValueSetter turns the two into the rule's new value, so a tag changed here has to change
// there as well. A format with no branch adds nothing.
void StyleSheetEditor::appendMenuRuleForFormat(const QString& format, QMenu* menu)
{
    if (format.isEmpty())
        return;
    // For plain numbers the tag is the value itself, so the setter needs no table. This helper
    // puts its own separator first, whereas titled leaves that to the caller so that one menu can
    // hold several groups.
    auto numbers = [&](std::initializer_list<int> values, const QString& action) {
        addSeparator(menu, this);
        for (int value : values)
            addItemToMenu(menu, QString::number(value), this, action, value);
    };
    auto titled = [&](std::initializer_list<std::pair<const char*, int>> items, const QString& action) {
        for (const auto& [title, tag] : items)
            addItemToMenu(menu, editorString(QString::fromLatin1(title)), this, action, tag);
    };
    if (format == FormatHandleHeight) {
        numbers({8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24}, QStringLiteral("setSizeFromMenu:"));
    } else if (format == FormatBackgroundColor || format == FormatBackgroundColorDescendants
        || format == FormatBackgroundColorFamily || format == FormatBackgroundColorRow || format == FormatTextColor
        || format == FormatTextBackgroundColor) {
        addSeparator(menu, this);
        // -1 stands for no colour, because 0 is already the first colour. Titles count from 1 and
        // tags from 0: the item "3" carries tag 2.
        addItemToMenu(menu, localizedString(QStringLiteral("GUIStrings"), QStringLiteral("No Color")), this,
            QStringLiteral("setBGColorFromMenu:"), -1);
        const Ref<Array> colors = backgroundColors();
        for (int i = 0; i < colors->count(); ++i)
            if (const Ref<Color> color = colors->objectAtIndex(i).as<Color>())
                addItemToMenu(menu, QString::number(i + 1), this, QStringLiteral("setBGColorFromMenu:"), i,
                    colorImage(color->toQColor(), 18, 9, false));
    } else if (format == FormatColorLabel) {
        addSeparator(menu, this);
        const Ref<Array> labels = model_defaults::labelArray();
        // The index runs over the whole array, including entries that are skipped, so the tag
        // stored in the rule remains the label's position. A label without a colour gets a
        // transparent dot of the same size, which keeps the titles aligned.
        for (int i = 0; labels && i < labels->count(); ++i) {
            const Ref<Dictionary> label = labels->objectAtIndex(i).toDictionary();
            if (!label)
                continue;
            const Ref<Color> color = label->objectForKey(QStringLiteral("color")).as<Color>();
            addItemToMenu(menu, label->stringForKey(QStringLiteral("label")), this, QStringLiteral("setColorLabelFromMenu:"),
                i, colorImage(color ? color->toQColor() : QColor(Qt::transparent), 9, 9, true));
        }
    } else if (format == FormatListStyleType) {
        addSeparator(menu, this);
        // The tags are the stored numbers and not positions in the menu, so items can be moved
        // here without changing what existing rules mean. applyValueSetter has the matching table
        // of names.
        titled({{"handle", -1000}, {"none", 0}, {"decimal", 3}, {"upper-roman", 4}, {"lower-roman", 5}, {"upper-alpha", 6},
                   {"lower-alpha", 7}, {"legal", 2}, {"harvard", 1}, {"leader-characters", 8}, {"diamond", 9}, {"disc", 10},
                   {"square", 11}},
            QStringLiteral("setLabelingFromMenu:"));
    } else if (format == FormatBorder || format == FormatBorderDescendants || format == FormatBorderFamily
        || format == FormatBorderRow) {
        const Ref<Array> styles = customBoxStyles();
        // The separator belongs to the styles, so neither is added when the user has none.
        if (!styles->isEmpty()) {
            addSeparator(menu, this);
            for (int i = 0; i < styles->count(); ++i) {
                const Ref<Dictionary> entry = styles->objectAtIndex(i).toDictionary();
                // The title is a blank because the picture shows the style.
                addItemToMenu(menu, QStringLiteral(" "), this, QStringLiteral("setBorderFromMenu:"), i,
                    boxStyleImage(entry ? entry->dictionaryForKey(QStringLiteral("style")) : nullptr));
            }
        }
    } else if (format == FormatBookmark || format == FormatPageBreakBefore) {
        addSeparator(menu, this);
        // The tag is a position and not a truth value: "Yes" is 0, and the setter stores tag == 0.
        titled({{"Yes", 0}, {"No", 1}}, QStringLiteral("setBoolValueFromMenu:"));
    } else if (format == FormatCheckbox) {
        addSeparator(menu, this);
        titled({{"Show Checkbox", 0}, {"Show Checkbox (On By Default)", 1}, {"Hide Checkbox", 2}},
            QStringLiteral("setCheckboxFromMenu:"));
    } else if (format == FormatMarginLeft || format == FormatMarginRight || format == FormatMarginTop
        || format == FormatMarginBottom || format == FormatTextIndent) {
        numbers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 30, 32},
            QStringLiteral("setSizeFromMenu:"));
    } else if (format == FormatFontFamily) {
        addSeparator(menu, this);
        const QStringList& names = availableFontNames();
        for (int i = 0; i < names.size(); ++i) {
            const Ref<Font> font = getFontOfSize(names[i], 14);
            // A face that can't be made or has no display name is passed over, but i still counts
            // it, so the tags stay positions in availableFontNames.
            if (!font || font->displayName().isEmpty())
                continue;
            // A grey dot marks the faces for which isBaseFont holds. The others get an empty image
            // of the same size, so that all titles start at the same place.
            QImage mark(6, 14, QImage::Format_ARGB32_Premultiplied);
            mark.fill(Qt::transparent);
            if (isBaseFont(names[i])) {
                QPainter painter(&mark);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setBrush(Qt::gray);
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QRectF(0, 4, 6, 6));
            }
            QAction* item = addItemToMenuInPlain(menu, font->displayName(), this, QStringLiteral("setFontNameFromMenu:"), i, mark);
            // Each item is shown in the font it stands for.
            item->setFont(font->toQFont());
        }
    } else if (format == FormatFontFamilyName) {
        addSeparator(menu, this);
        const QStringList& families = availableFontFamilies();
        for (int i = 0; i < families.size(); ++i) {
            QAction* item = addItemToMenuInPlain(menu, families[i], this, QStringLiteral("setFontFamilyFromMenu:"), i, QImage());
            QFont font(families[i]);
            font.setPointSize(14);
            item->setFont(font);
        }
    } else if (format == FormatFontSize) {
        numbers({6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 28, 30, 32, 36, 48, 64, 72, 96, 144, 288},
            QStringLiteral("setSizeFromMenu:"));
    } else if (format == FormatFontStyle) {
        addSeparator(menu, this);
        // Bold and italic add up: 2 + 1 = 3 is both.
        titled({{"plain", 16777220}, {"bold", 2}, {"italic", 1}, {"bold & italic", 3}}, QStringLiteral("setFontTraitsFromMenu:"));
    } else if (format == FormatFontWeight) {
        addSeparator(menu, this);
        titled({{"Ultralight", 1}, {"Thin", 2}, {"Light", 3}, {"Book", 4}, {"Regular", 5}, {"Medium", 6}, {"Demi", 7},
                   {"Semi", 8}, {"Bold", 9}, {"Extra", 10}, {"HeavyBlack", 11}, {"Ultra", 12}, {"Extrablack", 13}},
            QStringLiteral("setFontTraitsFromMenu:"));
    } else if (format == FormatTextAlign) {
        addSeparator(menu, this);
        titled({{"Align Left", 0}, {"Center", 2}, {"Justify", 3}, {"Align Right", 1}, {"Natural", 4}},
            QStringLiteral("setFontTraitsFromMenu:"));
    } else if (format == FormatLineHeight) {
        addSeparator(menu, this);
        // A tag is a whole number and can't hold 1.5, so the tags are positions that the setter
        // maps to spacings.
        for (const auto& [title, tag] : {std::pair {"1.0", 0}, std::pair {"1.5", 1}, std::pair {"2.0", 2}})
            addItemToMenu(menu, QString::fromLatin1(title), this, QStringLiteral("setLineSpacingFromMenu:"), tag);
    } else if (format == FormatSortChildrenItem) {
        addSeparator(menu, this);
        // The two groups set different keys of the rule: the order goes to its value and the
        // criterion to "type". Choosing in one leaves the other as it was.
        titled({{"ascending", 0}, {"descending", 1}}, QStringLiteral("setSortOrderFromMenu:"));
        addSeparator(menu, this);
        titled({{"color label", 0}, {"bookmark state", 1}, {"visible state", 2}, {"lock state", 3}, {"checkbox state", 4}},
            QStringLiteral("setSortTypeForItemFromMenu:"));
    } else if (format == FormatSortChildren) {
        addSeparator(menu, this);
        titled({{"ascending", 0}, {"descending", 1}}, QStringLiteral("setSortOrderFromMenu:"));
        addSeparator(menu, this);
        titled({{"text", 0}, {"numerical value", 1}}, QStringLiteral("setSortTypeFromMenu:"));
    }
}

// Replaces the editor's current pop-up and returns the new one. The editor stays its owner, so the
// menu must not be used after another one has been built. Validation comes last, when all items
// are in place.
QMenu* StyleSheetEditor::buildAddRuleMenu(const QString& fieldKind, bool withDuplicate)
{
    delete _lastPopUp;
    _lastPopUp = new QMenu(withDuplicate ? editorString(QStringLiteral("Edit Rule")) : editorString(QStringLiteral("Add Rule")), this);
    if (withDuplicate)
        appendMenuForAddingRuleForFormat(fieldKind, _lastPopUp);
    else
        appendMenuForAddingRuleForFieldType(fieldKind, _lastPopUp);
    validateMenuBeforeShowing(_lastPopUp);
    return _lastPopUp;
}

QMenu* StyleSheetEditor::popupMenuForAddingRule()
{
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(selectedRow());
    // With no field selected the type is empty, and the menu has no formats to offer.
    return buildAddRuleMenu(entry ? entry->stringForKey(EntryType) : QString(), false);
}

QMenu* StyleSheetEditor::popupMenuForEditingRule()
{
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(selectedRow());
    return buildAddRuleMenu(entry ? entry->stringForKey(EntryType) : QString(), true);
}

// Turns a chosen menu item into a new rule. The selected rule is copied, one or two of its keys
// are set, and the copy goes through replaceSelectedRuleWithRule, which also reports the change.
// An unknown action or an index outside its list returns early and leaves the style sheet as it
// was.
void StyleSheetEditor::applyValueSetter(const QString& action, int tag)
{
    const Ref<Dictionary> old = itemAtRow(selectedRow());
    if (!old)
        return;
    // The original must stay unchanged and in the array, because the replacement finds its place
    // by that object's identity.
    Ref<Dictionary> rule = old->mutableCopy();
    if (action == QLatin1String("setSizeFromMenu:")) {
        rule->setDouble(double(tag), RuleValue);
    } else if (action == QLatin1String("setBGColorFromMenu:")) {
        if (tag == -1) {
            // No colour is stored as a clear colour, so the rule still has a value and goes on
            // applying.
            rule->setObject(Color::clearColor()->colorUsingCalibratedRGB(), RuleValue);
        } else {
            const Ref<Array> colors = backgroundColors();
            // A cached pop-up may outlive a longer colour list: an index past the list is ignored.
            if (tag < 0 || tag >= colors->count())
                return;
            rule->setObject(colors->objectAtIndex(tag), RuleValue);
        }
    } else if (action == QLatin1String("setColorLabelFromMenu:")) {
        rule->setInteger(tag, RuleValue);
    } else if (action == QLatin1String("setLabelingFromMenu:")) {
        rule->setInteger(tag, RuleValue);
        static const QHash<int, QString> styles = {{-1000, QStringLiteral("handle")}, {-1, QStringLiteral("custom")},
            {0, QStringLiteral("none")}, {1, QStringLiteral("harvard")}, {2, QStringLiteral("legal")},
            {3, QStringLiteral("decimal")}, {4, QStringLiteral("upper-roman")}, {5, QStringLiteral("lower-roman")},
            {6, QStringLiteral("upper-alpha")}, {7, QStringLiteral("lower-alpha")}, {8, QStringLiteral("leader-characters")},
            {9, QStringLiteral("diamond")}, {10, QStringLiteral("disc")}, {11, QStringLiteral("square")}};
        // The number goes into the value and the name into "type", so the two must agree: tag 3
        // stores 3 and "decimal". A number missing from the table leaves the old name in place.
        if (styles.contains(tag))
            rule->setObject(styles.value(tag), QStringLiteral("type"));
    } else if (action == QLatin1String("setBorderFromMenu:")) {
        const Ref<Array> styles = customBoxStyles();
        if (tag < 0 || tag >= styles->count())
            return;
        const Ref<Dictionary> entry = styles->objectAtIndex(tag).toDictionary();
        rule->setObject(entry ? entry->objectForKey(QStringLiteral("style")) : Value(), RuleValue);
    } else if (action == QLatin1String("setBoolValueFromMenu:")) {
        rule->setBool(tag == 0, RuleValue);
    } else if (action == QLatin1String("setCheckboxFromMenu:")) {
        // Three choices become two flags: tag 0 shows the checkbox and leaves it off, 1 shows it
        // and turns it on by default, and 2 hides it with the default off.
        rule->setBool(tag == 0 || tag == 1, RuleValue);
        rule->setBool(tag == 1, RuleDefaultState);
    } else if (action == QLatin1String("setFontNameFromMenu:") || action == QLatin1String("setFontFamilyFromMenu:")) {
        // Face and family differ only in the list the tag points into; both store the name as the
        // rule's value.
        const QStringList& names = action == QLatin1String("setFontNameFromMenu:") ? availableFontNames() : availableFontFamilies();
        if (tag < 0 || tag >= names.size())
            return;
        // A descriptor kept with the rule goes with the old name, so it is dropped when the name
        // changes and kept when the same one is chosen again. The comparison has to come before
        // the new name is stored.
        if (rule->stringForKey(RuleValue) != names[tag])
            rule->removeObjectForKey(RuleDescriptor);
        rule->setObject(names[tag], RuleValue);
    } else if (action == QLatin1String("setFontTraitsFromMenu:")) {
        rule->setObject(Value(unsigned(tag)), RuleValue);
    } else if (action == QLatin1String("setFontWeightFromMenu:")) {
        rule->setInteger(tag, RuleValue);
    } else if (action == QLatin1String("setLineSpacingFromMenu:")) {
        // Tag 1 gives 1.5 and 2 gives 2.0; other tags fall back to single spacing.
        rule->setDouble(tag == 1 ? 1.5 : tag == 2 ? 2.0 : 1.0, RuleValue);
    } else if (action == QLatin1String("setSortOrderFromMenu:")) {
        rule->setObject(tag == 1 ? QStringLiteral("descending") : QStringLiteral("ascending"), RuleValue);
    } else if (action == QLatin1String("setSortTypeFromMenu:")) {
        // Sets "type" and not the value, which holds the sort order.
        rule->setObject(tag == 1 ? QStringLiteral("numerical value") : QStringLiteral("text"), QStringLiteral("type"));
    } else if (action == QLatin1String("setSortTypeForItemFromMenu:")) {
        static const QStringList types = {QStringLiteral("color label"), QStringLiteral("bookmark state"),
            QStringLiteral("visible state"), QStringLiteral("lock state")};
        // The table holds the names for tags 0 to 3; tag 4, like a number outside the table, gives
        // "checkbox state".
        rule->setObject(tag >= 0 && tag < types.size() ? types[tag] : QStringLiteral("checkbox state"), QStringLiteral("type"));
    } else {
        return;
    }
    replaceSelectedRuleWithRule(rule);
}

} // namespace ziv
