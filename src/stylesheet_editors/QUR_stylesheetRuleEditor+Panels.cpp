// The value panels of the rule editor: which panel each rule format shows, how the rule loads
// into it, and how the panel is written back into the edited rule.
#include "stylesheet_editors/QUR_stylesheetRuleEditor.h"

#include "palettes/BorderConfigurator.h"
#include "stylesheet_editors/EditorsShared.h"

#include "model/ModelDefaults.h"
#include "platform/services/FontPasteboard.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/TextDocumentBridge.h"
#include "stylesheet/StylesheetKeys.h"
#include "stylesheet_editors/QUR_colorConfiguratorView.h"
#include "stylesheet_editors/QUR_dateFormatView.h"
#include "stylesheet_editors/QUR_fontConfiguratorView.h"
#include "stylesheet_editors/QUR_labelingConfiguratorView.h"
#include "stylesheet_editors/QUR_lengthInputView.h"
#include "stylesheet_editors/QUR_numberFormatView.h"
#include "stylesheet_editors/QUR_popupView.h"
#include "stylesheet_editors/StyleSheetFilterRuleView.h"
#include "stylesheet_editors/TabStopRuler.h"
#include "toolbox/Drawing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace ziv {

namespace {

// Thirteen numbers with twelve tab characters between them, so each of the first twelve stops is
// visible as the place where the next number starts. setUpTabStops() and the ruler's action both
// render this same text; only the paragraph style around it differs.
const QString TabStopSample = QStringLiteral("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13");

QStringList fontSizePresets()
{
    return {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13"),
        QStringLiteral("14"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"),
        QStringLiteral("28"), QStringLiteral("30"), QStringLiteral("32"), QStringLiteral("36"), QStringLiteral("40"),
        QStringLiteral("48"), QStringLiteral("52"), QStringLiteral("64"), QStringLiteral("72"), QStringLiteral("80"),
        QStringLiteral("96"), QStringLiteral("144"), QStringLiteral("288")};
}

// Loading and writing both branch on this test, so a format added here gets the colour panel in
// both directions at once.
bool isColorFormat(const QString& format)
{
    return format == FormatBackgroundColor || format == FormatBackgroundColorRow || format == FormatBackgroundColorFamily
        || format == FormatBackgroundColorDescendants || format == FormatTextColor || format == FormatTextBackgroundColor;
}

// As with the colour test, one list serves loading and writing, which keeps the two sides from
// disagreeing about which formats hold a border dictionary.
bool isBorderFormat(const QString& format)
{
    return format == FormatBorder || format == FormatBorderRow || format == FormatBorderFamily
        || format == FormatBorderDescendants;
}

// The parent owns the panel, so nothing here has to delete it.
QWidget* makePanel(const char* name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

QComboBox* makePopUp(const char* name, QWidget* parent)
{
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    return popUp;
}

// The sort types of "sort-children-item", in menu order; the last also stands for any other.
const char* const ItemSortTypes[] = {"color label", "bookmark state", "visible state", "lock state", "checkbox state"};

} // namespace

// Builds every panel once, parked under _storage, and leaves them without rule data. The load and
// write methods use these pointers unchecked, so this has to run before any of them. Later loads
// refill the same widgets, which is why a panel shared by several formats must be fully set each
// time.
void QUR_stylesheetRuleEditor::makePanels()
{
    // Field type.
    VIEW_type = makePanel("VIEW_type", _storage);
    auto* typeColumn = new QVBoxLayout(VIEW_type);
    // The order of these six entries is a contract: loadFieldType(), changeType() and
    // writeFieldType() all work with the bare position, 0 for Text up to 5 for Duration. Inserting
    // or moving an entry means changing all three.
    PUB_type = makePopUp("PUB_type", VIEW_type);
    for (const char* type : {"Text", "Checkbox", "Date", "Number", "Pop-up List", "Duration"})
        PUB_type->addItem(text(type));
    typeColumn->addWidget(PUB_type);
    BOX_type = new QGroupBox(VIEW_type);
    BOX_type->setObjectName(QStringLiteral("BOX_type"));
    new QVBoxLayout(BOX_type);
    typeColumn->addWidget(BOX_type, 1);
    // QComboBox emits activated only when the user picks an entry, not on setCurrentIndex().
    // Loading a rule can therefore set the menu without running changeType(), which would reset
    // the sub-panel just filled.
    connect(PUB_type, &QComboBox::activated, this, [this] { changeType(PUB_type); });
    // These three start in _storage beside the main panels, not inside BOX_type; they are handed
    // to setViewForType() when their field type is chosen.
    VIEW_number_configurator = new QUR_numberFormatView(_storage);
    VIEW_date_configurator = new QUR_dateFormatView(_storage);
    VIEW_popup_configurator = new QUR_popupView(_storage);

    // One choice of a menu.
    VIEW_popup = makePanel("VIEW_popup", _storage);
    // One menu shared by colour labels, bookmarks, page breaks, font style, font weight and
    // alignment. It stays empty here because each load refills it with the entries of its own
    // format.
    PUB_popup = makePopUp("PUB_popup", VIEW_popup);
    (new QVBoxLayout(VIEW_popup))->addWidget(PUB_popup);
    connect(PUB_popup, &QComboBox::activated, this, [this] { changeRule(PUB_popup); });

    // Fonts: the font menu and the paste button.
    VIEW_popup_w_button = makePanel("VIEW_popup_w_button", _storage);
    PUB_popup_w_button = makePopUp("PUB_popup_w_button", VIEW_popup_w_button);
    BTN_popup_w_button
        = new QPushButton(localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Paste Font")), VIEW_popup_w_button);
    BTN_popup_w_button->setObjectName(QStringLiteral("BTN_popup_w_button"));
    auto* fontRow = new QHBoxLayout(VIEW_popup_w_button);
    fontRow->addWidget(PUB_popup_w_button, 1);
    fontRow->addWidget(BTN_popup_w_button);
    connect(PUB_popup_w_button, &QComboBox::activated, this, [this] { changeRule(PUB_popup_w_button); });
    connect(BTN_popup_w_button, &QPushButton::clicked, this, [this] { pasteFont(BTN_popup_w_button); });

    // Checkbox.
    VIEW_checkbox = makePanel("VIEW_checkbox", _storage);
    PUB_checkbox = makePopUp("PUB_checkbox", VIEW_checkbox);
    // Position 0 means true and position 1 means false wherever this menu is read or set. The
    // panel serves both the checkbox format and the "bool" field type, so the order matters to
    // both.
    PUB_checkbox->addItem(text("Show checkbox"));
    PUB_checkbox->addItem(text("No checkbox"));
    BTN_checkbox_on = new QCheckBox(text("Checked at first"), VIEW_checkbox);
    BTN_checkbox_on->setObjectName(QStringLiteral("BTN_checkbox_on"));
    auto* checkboxColumn = new QVBoxLayout(VIEW_checkbox);
    checkboxColumn->addWidget(PUB_checkbox);
    checkboxColumn->addWidget(BTN_checkbox_on);

    // Style tag.
    VIEW_text = makePanel("VIEW_text", _storage);
    TEXT_text = new QLineEdit(VIEW_text);
    TEXT_text->setObjectName(QStringLiteral("TEXT_text"));
    TEXT_text->setMinimumWidth(240);
    (new QVBoxLayout(VIEW_text))->addWidget(TEXT_text);

    // Tab stops: a ruler over the sample line.
    VIEW_tab_stops = makePanel("VIEW_tab_stops", _storage);
    _tabRuler = new TabStopRuler(VIEW_tab_stops);
    _tabRuler->setFixedHeight(24);
    TV_tab_stops = new QTextEdit(VIEW_tab_stops);
    TV_tab_stops->setObjectName(QStringLiteral("TV_tab_stops"));
    TV_tab_stops->setReadOnly(true);
    TV_tab_stops->setLineWrapMode(QTextEdit::NoWrap);
    TV_tab_stops->setFixedHeight(48);
    TV_tab_stops->setMinimumWidth(420);
    auto* tabColumn = new QVBoxLayout(VIEW_tab_stops);
    tabColumn->setSpacing(0);
    tabColumn->addWidget(_tabRuler);
    tabColumn->addWidget(TV_tab_stops);
    // Runs when the ruler reports a change and renders the whole sample again, so the text below
    // follows the stops above it.
    _tabRuler->setAction([this] {
        // The sample takes exactly the tabs on the ruler, none included.
        Ref<ParagraphStyle> style = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
        // The style receives a copy, so it does not share its array with the ruler.
        style->setTabStops(_tabRuler->tabStops()->mutableCopy());
        setTextDocumentFromAttributedString(*TV_tab_stops->document(),
            *AttributedString::create(TabStopSample, Dictionary::create({{ParagraphStyleAttributeName, Value(style)}})));
    });

    // Sorting.
    VIEW_sort = makePanel("VIEW_sort", _storage);
    PUB_sort_order = makePopUp("PUB_sort_order", VIEW_sort);
    // The item data equals the row here, and it has to stay so: loadSort() finds the row by data,
    // while writeSort() tests the row number itself.
    PUB_sort_order->addItem(text("Ascending"), 0);
    PUB_sort_order->addItem(text("Descending"), 1);
    // Left empty because the choices depend on the format; loadSort() fills it.
    PUB_sort_type = makePopUp("PUB_sort_type", VIEW_sort);
    CMBB_sort_priority = makePopUp("CMBB_sort_priority", VIEW_sort);
    // Editable so that a priority can be typed freely; writeSort() reads the text, not a selected
    // row.
    CMBB_sort_priority->setEditable(true);
    auto* sortForm = new QFormLayout(VIEW_sort);
    sortForm->addRow(text("Order:"), PUB_sort_order);
    sortForm->addRow(text("Sort by:"), PUB_sort_type);
    sortForm->addRow(text("Priority:"), CMBB_sort_priority);

    VIEW_color = new QUR_colorConfiguratorView(_storage);
    VIEW_length = new QUR_lengthInputView(_storage);
    VIEW_labeling = new QUR_labelingConfiguratorView(_storage);
    _borderPanel = makePanel("VIEW_border", _storage);
    // The palette's configurator, without the library drawer a modal panel has no room for.
    _borderConfigurator = new BorderConfigurator;
    // The configurator and its view have separate owners. The configurator goes away with the
    // editor, while the layout below moves its panel view under _borderPanel.
    _borderConfigurator->setParent(this);
    _borderConfigurator->setupPanelForModal(true);
    (new QVBoxLayout(_borderPanel))->addWidget(_borderConfigurator->panelView());
    VIEW_fontConfigurator = new QUR_fontConfiguratorView(_storage);
    // Two instances of one view class, so the filter and the no-children rule each keep their own
    // controls and object name.
    VIEW_filter = new StyleSheetFilterRuleView(QStringLiteral("VIEW_filter"), _storage);
    VIEW_no_children = new StyleSheetFilterRuleView(QStringLiteral("VIEW_no_children"), _storage);
}

// Each entry carries a tag as item data, and the selection goes by tag, not by row. With the
// alignment entries tagged 0, 2, 3, 1, a selected tag of 1 lands on the fourth row. A tag that no
// entry has gives -1 from findData(), which leaves the menu with nothing selected.
void QUR_stylesheetRuleEditor::rebuildPopUp(const QList<std::pair<QString, int>>& entries, int selectedTag)
{
    PUB_popup->clear();
    for (const auto& [title, tag] : entries)
        PUB_popup->addItem(title, tag);
    PUB_popup->setCurrentIndex(PUB_popup->findData(selectedTag));
}

// The tag of an entry is its index in the label array, which is also the number kept in the rule.
// Rows and tags part ways once an element is skipped: if element 1 of three is no dictionary, the
// rows 0 and 1 carry tags 0 and 2, and a rule value of 2 selects row 1.
void QUR_stylesheetRuleEditor::rebuildColorLabelMenu(int selectedTag)
{
    PUB_popup->clear();
    const Ref<Array> labels = model_defaults::labelArray();
    // Without a label array the loop body never runs and the menu stays empty.
    for (qsizetype i = 0; labels && i < labels->count(); ++i) {
        const Ref<Dictionary> label = labels->objectAtIndex(i).toDictionary();
        if (!label)
            continue;
        QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before drawing. A label
        // without a colour keeps this blank image, and its title still lines up with the others.
        image.fill(Qt::transparent);
        if (const Ref<Color> color = label->objectForKey(QStringLiteral("color")).as<Color>()) {
            // The painter lives only inside this block, so it has finished with the image before
            // the image is turned into a pixmap.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color->toQColor());
            // An 8 by 8 dot with a margin of 3 on each side fills the 14 pixel square: 3 + 8 + 3.
            painter.drawEllipse(QRectF(3, 3, 8, 8));
        }
        PUB_popup->addItem(QIcon(QPixmap::fromImage(image)), label->stringForKey(QStringLiteral("label")), int(i));
    }
    PUB_popup->setCurrentIndex(PUB_popup->findData(selectedTag));
}

// Fills the menu with families or with single faces, each drawn in its own font. The tag is the
// index in the sorted name list, not the row, because names that yield no usable font are skipped.
// writeValuePanel() looks the tag up again, so it must choose the same list for the same format.
void QUR_stylesheetRuleEditor::rebuildFontMenu(bool families, const QString& fontName)
{
    PUB_popup_w_button->clear();
    const QStringList& names = families ? sortedFontFamilies() : sortedFontNames();
    for (int tag = 0; tag < names.size(); ++tag) {
        if (families) {
            const Ref<Font> font = getFontOfSize(names.at(tag), 12.0);
            if (!font)
                continue;
            PUB_popup_w_button->addItem(font->displayName(), tag);
            // The entry just added is the last row; the tag cannot serve as row number here, since
            // skipped names leave gaps in the rows.
            PUB_popup_w_button->setItemData(PUB_popup_w_button->count() - 1, font->toQFont(), Qt::FontRole);
        } else {
            const Ref<Font> font = Font::fontWithName(names.at(tag), 14.0);
            if (!font || font->displayName().isEmpty())
                continue;
            // A dot marks the regular face of each family.
            QImage image(6, 12, QImage::Format_ARGB32_Premultiplied);
            // Faces other than the regular one keep the clear image, so all names start at the
            // same indent.
            image.fill(Qt::transparent);
            if (isBaseFont(names.at(tag))) {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(Qt::gray));
                painter.drawEllipse(QRectF(0, 2, 6, 6));
            }
            PUB_popup_w_button->addItem(QIcon(QPixmap::fromImage(image)), font->displayName(), tag);
            PUB_popup_w_button->setItemData(PUB_popup_w_button->count() - 1, font->toQFont(), Qt::FontRole);
        }
    }
    // The stored name is first resolved to a font and then matched by display name, because
    // display names are what the menu shows. If the name gives no font, or the font is not listed,
    // the index is -1.
    const Ref<Font> shown = getFontOfSize(fontName, 12.0);
    const int index = shown ? PUB_popup_w_button->findText(shown->displayName()) : -1;
    // Needed even for -1: a combo box selects its first row by itself when it is filled from
    // empty. With no selection the current data is invalid, and writeValuePanel() then leaves the
    // rule's font name as it was.
    PUB_popup_w_button->setCurrentIndex(index);
    // Checked when the menu is rebuilt, so the button reflects the pasteboard at that moment.
    BTN_popup_w_button->setEnabled(fontPasteboard().availableType(FontPboardType));
}

// Shows the rule's stops on the ruler and in the sample. A null or empty array leaves the stops of
// the default paragraph style in place, unlike the ruler's action, which takes an empty ruler
// literally.
void QUR_stylesheetRuleEditor::setUpTabStops(const Ref<Array>& tabs)
{
    Ref<ParagraphStyle> style = ParagraphStyle::defaultParagraphStyle()->mutableCopy();
    if (tabs && !tabs->isEmpty())
        style->setTabStops(tabs->mutableCopy());
    const Ref<AttributedString> sample = AttributedString::create(
        TabStopSample, Dictionary::create({{ParagraphStyleAttributeName, Value(style)}}));
    setTextDocumentFromAttributedString(*TV_tab_stops->document(), *sample);
    // Read back from the style, not from the argument, so that the ruler also shows the default
    // stops when the rule brought none.
    _tabRuler->setTabStops(style->tabStops());
    TV_tab_stops->selectAll();
}

// Loads both sort formats into one panel. The type menu is cleared and refilled each time, because
// the item format offers five types and the other format two.
void QUR_stylesheetRuleEditor::loadSort(const Dictionary& rule)
{
    const QString format = rule.stringForKey(RuleFormat);
    // Anything but "descending", a missing value included, shows as ascending.
    PUB_sort_order->setCurrentIndex(PUB_sort_order->findData(rule.stringForKey(RuleValue) == QLatin1String("descending") ? 1 : 0));
    CMBB_sort_priority->setEditText(QString::number(rule.integerForKey(RulePriority)));
    PUB_sort_type->clear();
    const QString type = rule.stringForKey(RuleType);
    if (format == FormatSortChildrenItem) {
        for (const char* name : ItemSortTypes)
            PUB_sort_type->addItem(text(name));
        // Starts at the last entry, and the loop tests only the four before it. "lock state" gives
        // 3; "checkbox state" and any unknown type stay at 4.
        int position = 4;
        for (int i = 0; i < 4; ++i)
            if (type == QLatin1String(ItemSortTypes[i]))
                position = i;
        PUB_sort_type->setCurrentIndex(position);
    } else {
        PUB_sort_type->addItem(text("text"));
        PUB_sort_type->addItem(text("numerical value"));
        PUB_sort_type->setCurrentIndex(type == QLatin1String("numerical value") ? 1 : 0);
    }
}

// Expects the type menu as loadSort() filled it for this same format, since the meaning of a row
// depends on it. The rule gets the fixed English keys, never the translated menu titles, so that
// loadSort() can compare them in any language.
void QUR_stylesheetRuleEditor::writeSort(const QString& format, Dictionary& result)
{
    result.setObject(Value(PUB_sort_order->currentIndex() == 0 ? QStringLiteral("ascending") : QStringLiteral("descending")),
        RuleValue);
    // Text that is not a whole number gives 0.
    result.setInteger(CMBB_sort_priority->currentText().trimmed().toInt(), RulePriority);
    // With no row selected this is -1, which the lines below turn into "checkbox state" for the
    // item format and "text" for the other.
    const int position = PUB_sort_type->currentIndex();
    if (format == FormatSortChildrenItem)
        result.setObject(Value(QString::fromLatin1(ItemSortTypes[position >= 0 && position < 4 ? position : 4])), RuleType);
    else
        result.setObject(Value(position == 1 ? QStringLiteral("numerical value") : QStringLiteral("text")), RuleType);
}

// What RuleProperties holds depends on the type: a truth value for "bool", a string for "date", a
// dictionary for "number" and "button". Each branch loads its own sub-panel accordingly.
// "duration" has none, and any unknown type falls back to position 0, Text, also without one. The
// caller puts VIEW_type itself into the window.
void QUR_stylesheetRuleEditor::loadFieldType(const Dictionary& rule)
{
    const QString type = rule.stringForKey(RuleValue);
    const Value properties = rule.objectForKey(RuleProperties);
    QWidget* sub = nullptr;
    int position = 0;
    if (type == QLatin1String("bool")) {
        position = 1;
        PUB_checkbox->setCurrentIndex(properties.toBool() ? 0 : 1);
        BTN_checkbox_on->setChecked(rule.boolForKey(RuleDefaultState));
        sub = VIEW_checkbox;
    } else if (type == QLatin1String("date")) {
        position = 2;
        VIEW_date_configurator->setDateFormat(properties.toString());
        sub = VIEW_date_configurator;
    } else if (type == QLatin1String("number")) {
        position = 3;
        VIEW_number_configurator->setNumberFormat(properties.toDictionary());
        sub = VIEW_number_configurator;
    } else if (type == QLatin1String("button")) {
        position = 4;
        const Ref<Dictionary> list = properties.toDictionary();
        // If the properties are no dictionary, the list panel starts with no items and single
        // selection.
        VIEW_popup_configurator->initPanelWithItems(list ? list->arrayForKey(QStringLiteral("list")) : nullptr,
            list && list->boolForKey(QStringLiteral("allow multiple selection")));
        sub = VIEW_popup_configurator;
    } else if (type == QLatin1String("duration")) {
        position = 5;
    }
    PUB_type->setCurrentIndex(position);
    setViewForType(sub);
}

// Runs when the user picks another field type. The sub-panel of the new type is reset to its
// defaults, so nothing from an earlier rule or an earlier choice of that type shows up again.
void QUR_stylesheetRuleEditor::changeType(QObject* sender)
{
    (void)sender;
    QWidget* sub = nullptr;
    switch (PUB_type->currentIndex()) {
    case 1:
        PUB_checkbox->setCurrentIndex(1);
        BTN_checkbox_on->setChecked(false);
        sub = VIEW_checkbox;
        break;
    case 2:
        VIEW_date_configurator->setDateFormat(QString());
        sub = VIEW_date_configurator;
        break;
    case 3:
        VIEW_number_configurator->setNumberFormat(nullptr);
        sub = VIEW_number_configurator;
        break;
    case 4:
        VIEW_popup_configurator->initPanelWithItems(nullptr, false);
        sub = VIEW_popup_configurator;
        break;
    // Text and Duration have nothing to configure, so the null sub-panel is passed on.
    default:
        break;
    }
    // The same order as in loading: first the sub-panel, then the type panel that holds it.
    setViewForType(sub);
    setViewForFormat(VIEW_type);
}

// Both optional keys are removed first, because only some types set them again. A field changed
// from Checkbox to Text would otherwise keep the checkbox's properties and default state under the
// value "text".
void QUR_stylesheetRuleEditor::writeFieldType(Dictionary& result)
{
    result.removeObjectForKey(RuleProperties);
    result.removeObjectForKey(RuleDefaultState);
    switch (PUB_type->currentIndex()) {
    case 1:
        result.setObject(Value(QStringLiteral("bool")), RuleValue);
        result.setBool(PUB_checkbox->currentIndex() == 0, RuleProperties);
        result.setBool(BTN_checkbox_on->isChecked(), RuleDefaultState);
        break;
    case 2:
        result.setObject(Value(QStringLiteral("date")), RuleValue);
        result.setObject(Value(VIEW_date_configurator->dateFormat()), RuleProperties);
        break;
    case 3:
        result.setObject(Value(QStringLiteral("number")), RuleValue);
        result.setObject(Value(VIEW_number_configurator->numberFormat()), RuleProperties);
        break;
    case 4: {
        // Ends a pending edit in the list before items() is read below.
        VIEW_popup_configurator->endEditing();
        Ref<Dictionary> properties = Dictionary::create();
        properties->setObject(Value(VIEW_popup_configurator->items()), QStringLiteral("list"));
        properties->setBool(VIEW_popup_configurator->allowMultipleSelection(), QStringLiteral("allow multiple selection"));
        // This "popup" sits inside the properties; the rule's own value is "button", the word
        // loadFieldType() looks for.
        properties->setObject(Value(QStringLiteral("popup")), QStringLiteral("type"));
        result.setObject(Value(QStringLiteral("button")), RuleValue);
        result.setObject(Value(properties), RuleProperties);
        break;
    }
    case 5:
        result.setObject(Value(QStringLiteral("duration")), RuleValue);
        break;
    // Also taken when the menu has no selection, so the rule ends up with a type in every case.
    default:
        result.setObject(Value(QStringLiteral("text")), RuleValue);
        break;
    }
}

// Picks the panel by the rule's format, fills it and puts it into the window. A new format needs a
// matching branch in writeValuePanel(), which must read the same controls with the same meaning.
// The result tells the caller whether a panel was found.
bool QUR_stylesheetRuleEditor::loadValuePanel(const Dictionary& rule)
{
    const QString format = rule.stringForKey(RuleFormat);
    const Value value = rule.objectForKey(RuleValue);
    // The position in this list is the origin: 0 for Parent, 1 for Margin. The rule stores -1 for
    // Margin, so loading maps -1 to 1 and writing maps 1 back to -1.
    const QStringList marginModes = {text("Parent"), text("Margin")};
    if (format == FormatFieldType) {
        loadFieldType(rule);
        setViewForFormat(VIEW_type);
    } else if (format == FormatHandleHeight) {
        // A unit of -1 is passed for the formats whose rules carry no unit; writing stores none
        // for them either.
        VIEW_length->setLength(value.toDouble(), -1, {}, {}, 0);
        setViewForFormat(VIEW_length);
    } else if (isColorFormat(format)) {
        VIEW_color->setColor(value.as<Color>());
        setViewForFormat(VIEW_color);
    } else if (format == FormatColorLabel) {
        rebuildColorLabelMenu(value.toInt());
        setViewForFormat(VIEW_popup);
    } else if (format == FormatCheckbox) {
        PUB_checkbox->setCurrentIndex(value.toBool() ? 0 : 1);
        BTN_checkbox_on->setChecked(rule.boolForKey(RuleDefaultState));
        setViewForFormat(VIEW_checkbox);
    } else if (format == FormatBookmark || format == FormatPageBreakBefore) {
        // Row and tag agree here, so writing may test the row: 0 is Yes, 1 is No.
        rebuildPopUp({{text("Yes"), 0}, {text("No"), 1}}, value.toBool() ? 0 : 1);
        setViewForFormat(VIEW_popup);
    } else if (format == FormatMarginLeft || format == FormatMarginRight) {
        VIEW_length->setLength(value.toDouble(), rule.integerForKey(RuleUnit), {}, marginModes,
            rule.integerForKey(RuleOrigin) == -1 ? 1 : 0);
        setViewForFormat(VIEW_length);
    } else if (format == FormatMarginTop || format == FormatMarginBottom || format == FormatTextIndent) {
        VIEW_length->setLength(value.toDouble(), rule.integerForKey(RuleUnit), {}, {}, 0);
        setViewForFormat(VIEW_length);
    } else if (isBorderFormat(format)) {
        const Ref<Dictionary> border = value.toDictionary();
        // Kept non-null even when the rule has no border, while the configurator below is given
        // null instead of an empty dictionary.
        _borderDictionary = border ? border : Dictionary::create();
        _borderConfigurator->setBorderDictionary(_borderDictionary->isEmpty() ? Ref<Dictionary>() : _borderDictionary);
        setViewForFormat(_borderPanel);
    } else if (format == FormatListStyleType) {
        VIEW_labeling->setLabelingFormat(value.toInt(), rule.dictionaryForKey(RuleListStyle));
        setViewForFormat(VIEW_labeling);
    } else if (format == FormatFontFamily || format == FormatFontFamilyName) {
        // Despite the constants' names, FormatFontFamilyName lists families and FormatFontFamily
        // lists single faces.
        rebuildFontMenu(format == FormatFontFamilyName, value.toString());
        setViewForFormat(VIEW_popup_w_button);
    } else if (format == FormatFontSize) {
        VIEW_length->setLength(value.toDouble(), -1, fontSizePresets(), {}, 0);
        setViewForFormat(VIEW_length);
    } else if (format == FormatFontStyle) {
        // The tags combine as bits: italic 1, bold 2, both 3.
        rebuildPopUp({{text("plain"), int(PlainFontStyle)}, {text("bold"), 2}, {text("italic"), 1},
                         {text("bold & italic"), 3}},
            int(value.toUInt64()));
        setViewForFormat(VIEW_popup);
    } else if (format == FormatFontWeight) {
        QList<std::pair<QString, int>> weights;
        // Weights count from 1 in list order, so Regular is 5, Bold 9 and Extrablack 14. A value
        // outside 1 to 14 selects nothing.
        int tag = 1;
        for (const char* weight : {"Ultralight", "Thin", "Light", "Book", "Regular", "Medium", "Demi", "Semi", "Bold",
                 "Extra", "Heavy", "Black", "Ultra", "Extrablack"})
            weights.append({text(weight), tag++});
        rebuildPopUp(weights, value.toInt());
        setViewForFormat(VIEW_popup);
    } else if (format == FormatTextAlign) {
        // Rows are in reading order but the tags are not, so writing takes the item data and not
        // the row.
        rebuildPopUp({{text("Align Left"), 0}, {text("Center"), 2}, {text("Justify"), 3}, {text("Align Right"), 1}},
            value.toInt());
        setViewForFormat(VIEW_popup);
    } else if (format == FormatTabStops) {
        // Here the panel goes in before it is filled, so the text view is in place when its sample
        // gets selected and it takes the focus.
        setViewForFormat(VIEW_tab_stops);
        setUpTabStops(value.toArray());
        WIN_editor->setFocus();
        TV_tab_stops->setFocus();
    } else if (format == FormatLineHeight) {
        VIEW_length->setLength(value.toDouble(), -1, {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}, {}, 0);
        setViewForFormat(VIEW_length);
    } else if (format == FormatTextStyle) {
        VIEW_fontConfigurator->setTextAttributes(value.toDictionary());
        VIEW_fontConfigurator->updatePanel();
        setViewForFormat(VIEW_fontConfigurator);
    } else if (format == FormatStyleTag) {
        TEXT_text->setText(value.toString());
        setViewForFormat(VIEW_text);
    } else if (format == FormatSortChildren || format == FormatSortChildrenItem) {
        loadSort(rule);
        setViewForFormat(VIEW_sort);
    } else if (format == FormatFilter || format == FormatNoChildren) {
        StyleSheetFilterRuleView* view = format == FormatFilter ? VIEW_filter : VIEW_no_children;
        // A fresh dictionary, so that adding the mode below does not change the filter stored in
        // the rule.
        Ref<Dictionary> loaded = Dictionary::create();
        if (const Ref<Dictionary> filter = value.toDictionary())
            loaded->addEntriesFromDictionary(*filter);
        // The mode lives beside the filter in the rule, under RuleMode, but the view expects it
        // inside. Set after the copy, it wins over a "mode" entry in the filter itself.
        loaded->setInteger(rule.integerForKey(RuleMode), QStringLiteral("mode"));
        view->initPanelWithRule(loaded);
        setViewForFormat(view);
    } else {
        // A format without a panel of its own leaves the window as it was.
        return false;
    }
    return true;
}

// The counterpart of loadValuePanel(): reads the panel of the format and changes the result in
// place, leaving keys it does not mention untouched. It returns false only for a text style
// without attributes; a format with no branch returns true with the result unchanged.
bool QUR_stylesheetRuleEditor::writeValuePanel(const QString& format, Dictionary& result)
{
    if (format == FormatFieldType) {
        writeFieldType(result);
    } else if (format == FormatHandleHeight) {
        // Heights below 9 are raised to it, so an entry of 4 is stored as 9.
        result.setDouble(std::max(9.0, VIEW_length->lengthValue()), RuleValue);
    } else if (isColorFormat(format)) {
        result.setObject(Value(VIEW_color->color()), RuleValue);
    } else if (format == FormatColorLabel) {
        // The tag is the index in the label array; the row could differ where elements were
        // skipped.
        result.setInteger(PUB_popup->currentData().toInt(), RuleValue);
    } else if (format == FormatCheckbox) {
        result.setBool(PUB_checkbox->currentIndex() == 0, RuleValue);
        result.setBool(BTN_checkbox_on->isChecked(), RuleDefaultState);
    } else if (format == FormatBookmark || format == FormatPageBreakBefore) {
        result.setBool(PUB_popup->currentIndex() == 0, RuleValue);
    } else if (format == FormatMarginLeft || format == FormatMarginRight || format == FormatMarginTop
        || format == FormatMarginBottom || format == FormatTextIndent) {
        // The unit is needed twice: point() converts the entered number with it, and it is stored
        // so the next load can pass it to the view again.
        const int unit = VIEW_length->unit();
        result.setDouble(double(point(float(VIEW_length->lengthValue()), unit)), RuleValue);
        result.setInteger(unit, RuleUnit);
        if (format == FormatMarginLeft || format == FormatMarginRight)
            result.setInteger(VIEW_length->origin() == 1 ? -1 : 0, RuleOrigin);
    } else if (isBorderFormat(format)) {
        const Ref<Dictionary> edited = _borderConfigurator->borderDictionary();
        // No border is written as an empty dictionary, which loading turns back into null for the
        // configurator.
        result.setObject(Value(edited ? edited : Dictionary::create()), RuleValue);
    } else if (format == FormatListStyleType) {
        const int code = VIEW_labeling->formatValue();
        result.setInteger(code, RuleValue);
        if (code == QUR_labelingConfiguratorView::CustomFormat) {
            result.setObject(Value(VIEW_labeling->labelingDictionary()), RuleListStyle);
            result.setObject(Value(QStringLiteral("custom")), RuleType);
        } else {
            // A list style left from an earlier custom format would no longer belong to the chosen
            // code.
            result.removeObjectForKey(RuleListStyle);
            const QString name = QUR_labelingConfiguratorView::nameOfFormat(code);
            if (!name.isEmpty())
                result.setObject(Value(name), RuleType);
        }
    } else if (format == FormatFontFamily || format == FormatFontFamilyName) {
        // Must mirror the choice in rebuildFontMenu(): the tag is an index into exactly this list.
        const QStringList& names = format == FormatFontFamily ? sortedFontNames() : sortedFontFamilies();
        const QVariant tag = PUB_popup_w_button->currentData();
        if (tag.isValid() && tag.toInt() >= 0 && tag.toInt() < names.size())
            result.setObject(Value(names.at(tag.toInt())), RuleValue);
    } else if (format == FormatFontSize) {
        const double size = VIEW_length->lengthValue();
        // Zero and negative sizes become 12.
        result.setDouble(size > 0 ? size : 12.0, RuleValue);
    } else if (format == FormatFontStyle) {
        result.setObject(Value(unsigned(PUB_popup->currentData().toUInt())), RuleValue);
    } else if (format == FormatFontWeight || format == FormatTextAlign) {
        result.setInteger(PUB_popup->currentData().toInt(), RuleValue);
    } else if (format == FormatTabStops) {
        // The ruler holds the tab stops of the sample's paragraph style.
        const Ref<Array> tabs = _tabRuler->tabStops();
        if (tabs && !tabs->isEmpty())
            result.setObject(Value(tabs->mutableCopy()), RuleValue);
    } else if (format == FormatLineHeight) {
        result.setDouble(std::max(0.0, VIEW_length->lengthValue()), RuleValue);
    } else if (format == FormatTextStyle) {
        const Ref<Dictionary> attributes = VIEW_fontConfigurator->textAttributes();
        // Checked before anything is written, so a refused edit leaves the result as it came in.
        if (!attributes || attributes->isEmpty()) {
            QApplication::beep();
            return false;
        }
        result.setObject(Value(attributes), RuleValue);
    } else if (format == FormatStyleTag) {
        result.setObject(Value(TEXT_text->text()), RuleValue);
    } else if (format == FormatSortChildren || format == FormatSortChildrenItem) {
        writeSort(format, result);
    } else if (format == FormatFilter || format == FormatNoChildren) {
        // Merged into the result key by key: entries of the same name are replaced, the others
        // stay.
        const Ref<Dictionary> edited = (format == FormatFilter ? VIEW_filter : VIEW_no_children)->rule();
        result.addEntriesFromDictionary(*edited);
    }
    return true;
}

} // namespace ziv
