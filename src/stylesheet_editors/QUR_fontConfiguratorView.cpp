/*
 * Edits one dictionary of text attributes by way of a sample text that carries it from end to end.
 * _sample is the model and the text view is redrawn from it. A control's handler takes a copy of
 * the first character's attributes, changes one entry, writes the copy over the whole sample with
 * applyAttributes, then reloads the attribute table and calls the action. Typed text goes the
 * other way, from the view into _sample. _updating marks the code's own rewrites of the view, so
 * that they are not taken for typing. setupPanel has to run before the family menu can offer
 * anything.
 */
#include "stylesheet_editors/QUR_fontConfiguratorView.h"

#include "model/ModelDefaults.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/StringTables.h"
#include "platform/services/UserDefaults.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/TextDocumentBridge.h"
#include "toolbox/Drawing.h"
#include "toolbox/NotificationBus.h"
#include "toolbox/TextAttributes.h"
#include "toolbox_widgets/ColorWell.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ziv {

namespace {

// textDidChange stores the user's text under this key and sampleText reads it back.
const QString SampleTextKey = QStringLiteral("global.sample_text");
// Serves as the lookup key in the string table as well as the text itself.
const QString Pangram = QStringLiteral("A quick brown fox jumps over the lazy dog.");

Ref<Font> fontOf(const Ref<Dictionary>& attributes)
{
    // A missing dictionary gives a null font, so callers need only one test.
    return attributes ? attributes->objectForKey(FontAttributeName).as<Font>() : nullptr;
}

// The title a family's entry shows: the display name of its 12-point font.
QString familyTitle(const QString& family)
{
    // setupPanel titles its menu entries by the same 12-point rule, which is what lets
    // selectFamilyOf find a family by its title.
    const Ref<Font> font = getFontOfSize(family, 12.0);
    return font ? font->displayName() : QString();
}

} // namespace

QUR_fontConfiguratorTextView::QUR_fontConfiguratorTextView(QWidget* parent)
    : QTextEdit(parent)
{
}

bool QUR_fontConfiguratorTextView::changeColor() const
{
    // A well that has not been assigned counts as inactive.
    return !((CW_foreground && CW_foreground->isActive()) || (CW_background && CW_background->isActive()));
}

// The sample and the typing attributes start out empty but not null, because
// firstCharacterAttributes uses _sample without testing it.
QUR_fontConfiguratorView::QUR_fontConfiguratorView(QWidget* parent)
    : QWidget(parent)
    , _sample(AttributedString::create(QString()))
    , _typingAttributes(Dictionary::create())
{
    setObjectName(QStringLiteral("VIEW_fontConfigurator"));
    auto* grid = new QGridLayout(this);
    PUB_font = new QComboBox(this);
    PUB_font->setObjectName(QStringLiteral("PUB_font"));
    CMBB_size = new QComboBox(this);
    CMBB_size->setObjectName(QStringLiteral("CMBB_size"));
    CMBB_size->setEditable(true);
    // A typed size applies to the sample but does not join the list.
    CMBB_size->setInsertPolicy(QComboBox::NoInsert);
    for (const char* size : {"9", "10", "11", "12", "13", "14", "18", "24", "36", "48", "64", "72"})
        CMBB_size->addItem(QString::fromLatin1(size));
    BTN_bold = new QCheckBox(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Bold")), this);
    BTN_bold->setObjectName(QStringLiteral("BTN_bold"));
    BTN_italic = new QCheckBox(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Italic")), this);
    BTN_italic->setObjectName(QStringLiteral("BTN_italic"));
    CW_foreground = new ColorWell(QStringLiteral("CW_foreground"), this);
    CW_background = new ColorWell(QStringLiteral("CW_background"), this);
    BTN_open_font_panel = new QPushButton(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Fonts...")), this);
    BTN_open_font_panel->setObjectName(QStringLiteral("BTN_open_font_panel"));
    auto* controls = new QHBoxLayout;
    for (QWidget* widget : std::initializer_list<QWidget*>{PUB_font, CMBB_size, BTN_bold, BTN_italic, CW_foreground, CW_background, BTN_open_font_panel})
        controls->addWidget(widget);
    grid->addLayout(controls, 0, 0, 1, 2);

    TV_sample = new QUR_fontConfiguratorTextView(this);
    TV_sample->setObjectName(QStringLiteral("TV_sample"));
    // Pasted text arrives without its formatting, in keeping with the rule that the sample has one
    // set of attributes.
    TV_sample->setAcceptRichText(false);
    // The sample view does not own the wells; it only asks them whether they are active.
    TV_sample->CW_foreground = CW_foreground;
    TV_sample->CW_background = CW_background;
    grid->addWidget(TV_sample, 1, 0);
    TBLV_attributes = new QTableWidget(0, 1, this);
    TBLV_attributes->setObjectName(QStringLiteral("TBLV_attributes"));
    TBLV_attributes->setHorizontalHeaderLabels({localizedString(QStringLiteral("TextAttributes"), QStringLiteral("Attributes"))});
    TBLV_attributes->horizontalHeader()->setStretchLastSection(true);
    TBLV_attributes->verticalHeader()->hide();
    TBLV_attributes->setSelectionBehavior(QAbstractItemView::SelectRows);
    // removeAttribute acts on the first selected row, so no more than one may be selected.
    TBLV_attributes->setSelectionMode(QAbstractItemView::SingleSelection);
    TBLV_attributes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TBLV_attributes->setMaximumWidth(180);
    BTN_remove = new QPushButton(localizedString(QStringLiteral("StylesheetEditorStrings"), QStringLiteral("Remove")), this);
    BTN_remove->setObjectName(QStringLiteral("BTN_remove"));
    BTN_remove->setEnabled(false);
    auto* side = new QVBoxLayout;
    side->addWidget(TBLV_attributes);
    side->addWidget(BTN_remove);
    grid->addLayout(side, 1, 1);

    // activated and clicked report the user's actions only. That is why updateGUIwithAttributes
    // can set the menus and switches without starting changeAttribute.
    connect(PUB_font, &QComboBox::activated, this, [this] { changeAttribute(PUB_font); });
    connect(CMBB_size, &QComboBox::activated, this, [this] { changeAttribute(CMBB_size); });
    // Under NoInsert, a typed size that is not in the list, such as 15, fires no activated, so
    // Return is listened for as well.
    connect(CMBB_size->lineEdit(), &QLineEdit::returnPressed, this, [this] { changeAttribute(CMBB_size); });
    connect(BTN_bold, &QCheckBox::clicked, this, [this] { changeAttribute(BTN_bold); });
    connect(BTN_italic, &QCheckBox::clicked, this, [this] { changeAttribute(BTN_italic); });
    CW_foreground->setAction([this] { changeAttribute(CW_foreground); });
    CW_background->setAction([this] { changeAttribute(CW_background); });
    connect(BTN_open_font_panel, &QPushButton::clicked, this, [this] { changeAttribute(BTN_open_font_panel); });
    connect(BTN_remove, &QPushButton::clicked, this, [this] { removeAttribute(); });
    connect(TBLV_attributes, &QTableWidget::itemSelectionChanged, this, [this] { tableViewSelectionDidChange(); });
    // textChanged also fires when showSample rewrites the document. Unguarded, that would run
    // textDidChange, which tells the target and stores the sample text.
    connect(TV_sample, &QTextEdit::textChanged, this, [this] {
        if (!_updating)
            textDidChange();
    });

    // The callback holds this view's pointer, so the registration has to end with the view; the
    // destructor removes it.
    NotificationCenter::defaultCenter().addObserver(
        this, [this](const Notification&) { resetPanel(); }, ZiVValidatePanelResetNotification, Value());
}

QUR_fontConfiguratorView::~QUR_fontConfiguratorView()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

QString QUR_fontConfiguratorView::sampleText(const QString& table)
{
    // A stored value that is empty or not a string counts as absent.
    const Value stored = model_defaults::userDefaults().objectForKey(SampleTextKey);
    if (stored.isString() && !stored.toString().isEmpty())
        return stored.toString();
    const QString line = localizedString(table, Pangram);
    // The pangram fills three lines. The three-argument arg replaces all the places in one pass,
    // so a percent sign in a translation is not taken for another place.
    return QStringLiteral("%1\n%2\n%3").arg(line, line, line);
}

void QUR_fontConfiguratorView::setupPanel()
{
    // The first sample is plain; attributes come with setTextAttributes or from the controls.
    _sample = AttributedString::create(sampleText(QStringLiteral("TextAttributes")));
    showSample();
    _families.clear();
    PUB_font->clear();
    const QStringList families = sortedCaseInsensitively(FontManager::sharedFontManager().availableFontFamilies());
    // The tag is the family's position in the full sorted list, not its menu row, since families
    // without a usable font are skipped. If the second of three is skipped, menu rows 0 and 1
    // carry the tags 0 and 2.
    for (int tag = 0; tag < families.size(); ++tag) {
        const Ref<Font> font = getFontOfSize(families.at(tag), 12.0);
        if (!font || font->familyName().isEmpty())
            continue;
        PUB_font->addItem(font->displayName(), tag);
        PUB_font->setItemData(PUB_font->count() - 1, font->toQFont(), Qt::FontRole);
    }
    // The whole list is kept, skipped families included, because the tags index into it.
    _families = families;
    if (PUB_font->count() > 0)
        PUB_font->setCurrentIndex(0);
}

void QUR_fontConfiguratorView::setTextAttributes(const Ref<Dictionary>& attributes)
{
    const QString text = sampleText(QStringLiteral("StylesheetEditorStrings"));
    // The earlier state is put back at the end rather than plain true, so a caller that has
    // already switched painting off keeps it off.
    const bool updatesWereEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    Ref<Dictionary> restored = textAttributesRestoringTypography(attributes);
    // The descriptor lives in the font while the attributes are shown.
    restored->removeObjectForKey(FontDescriptorDictionaryAttributeName);
    // Kept beside the sample so that the attributes outlive the text if the user deletes all of
    // it.
    _typingAttributes = restored;
    _sample = restored->isEmpty() ? AttributedString::create(text) : AttributedString::create(text, restored);
    showSample();
    // This sets the selection colours too, so the full selection made below does not hide the
    // text's own background.
    updateGUIwithAttributes(restored);
    if (_sample->length() > 0) {
        const bool updating = _updating;
        _updating = true;
        TV_sample->selectAll();
        _updating = updating;
    }
    reloadTable();
    setUpdatesEnabled(updatesWereEnabled);
    TV_sample->setFocus();
}

Ref<Dictionary> QUR_fontConfiguratorView::firstCharacterAttributes() const
{
    // The first character speaks for the whole sample, as every change is applied from end to end.
    // Callers get a copy, so their edits have no effect until they pass it to applyAttributes.
    if (_sample->length() > 0)
        return _sample->attributesAtIndex(0)->mutableCopy();
    return _typingAttributes ? _typingAttributes->mutableCopy() : Dictionary::create();
}

Ref<Dictionary> QUR_fontConfiguratorView::textAttributes() const
{
    return textAttributesIncludingTypography(firstCharacterAttributes());
}

void QUR_fontConfiguratorView::showSample()
{
    // The former value is restored, not simply false, so that a call made while the flag is
    // already set does not clear it early.
    const bool updating = _updating;
    _updating = true;
    setTextDocumentFromAttributedString(*TV_sample->document(), *_sample);
    _updating = updating;
}

void QUR_fontConfiguratorView::applyAttributes(const Ref<Dictionary>& attributes)
{
    // Set even when there is text. With an empty sample it is the only place the change is kept,
    // and firstCharacterAttributes reads it from there.
    _typingAttributes = attributes;
    if (_sample->length() > 0)
        _sample->setAttributes(attributes, Range {0, _sample->length()});
    showSample();
}

void QUR_fontConfiguratorView::selectFamilyOf(const Ref<Font>& font)
{
    if (!font)
        return;
    // The lookup is by exact title. A family that is not in the menu leaves the current choice as
    // it is.
    const int index = PUB_font->findText(familyTitle(font->familyName()));
    if (index >= 0)
        PUB_font->setCurrentIndex(index);
}

void QUR_fontConfiguratorView::updateGUIwithAttributes(const Ref<Dictionary>& attributes)
{
    // Null attributes are accepted and show the same as an empty dictionary.
    const Ref<Color> background
        = attributes ? attributes->objectForKey(BackgroundColorAttributeName).as<Color>() : nullptr;
    // Selecting the sample keeps its look: the selection shows the text's own background.
    QPalette palette = TV_sample->palette();
    palette.setColor(QPalette::Highlight, background ? background->toQColor() : QColor(Qt::white));
    palette.setColor(QPalette::HighlightedText, QColor(Qt::black));
    TV_sample->setPalette(palette);

    if (const Ref<Font> font = fontOf(attributes)) {
        selectFamilyOf(font);
        CMBB_size->setEditText(QString::number(font->pointSize()));
        BTN_bold->setChecked(font->isBold());
        BTN_italic->setChecked(font->isItalic());
    } else {
        // Without a font only the switches are cleared; the family and size boxes keep what they
        // last showed.
        BTN_bold->setChecked(false);
        BTN_italic->setChecked(false);
    }
    const Ref<Color> foreground
        = attributes ? attributes->objectForKey(ForegroundColorAttributeName).as<Color>() : nullptr;
    // Black and white are only what the wells show when no colour is set. They are not added to
    // the attributes, so the table lists no colour for them.
    CW_foreground->setColor(foreground ? foreground : Color::blackColor());
    CW_background->setColor(background ? background : Color::whiteColor());
}

void QUR_fontConfiguratorView::changeAttribute(QObject* sender)
{
    if (sender == BTN_open_font_panel) {
        // The dialog is made at its first use, belongs to this view as its parent, and is reused
        // after that.
        if (!_fontPanel) {
            _fontPanel = new QFontDialog(this);
            _fontPanel->setObjectName(QStringLiteral("WIN_font_panel"));
            // With no OK or Cancel, a choice takes effect at once through currentFontChanged.
            _fontPanel->setOption(QFontDialog::NoButtons, true);
            connect(_fontPanel, &QFontDialog::currentFontChanged, this, [this](const QFont& chosen) {
                Ref<Dictionary> attributes = firstCharacterAttributes();
                attributes->setObject(Value(Font::fontWithQFont(chosen)), FontAttributeName);
                // This route applies the font and refreshes the controls, the table and the target
                // itself, which is why the button's branch returns early.
                textViewDidChangeTypingAttributes(attributes);
            });
        }
        if (const Ref<Font> font = fontOf(firstCharacterAttributes()))
            _fontPanel->setCurrentFont(font->toQFont());
        _fontPanel->show();
        _fontPanel->raise();
        TV_sample->setFocus();
        return;
    }

    // The branches below work on this copy, and each hands it to applyAttributes once its entry is
    // set.
    Ref<Dictionary> attributes = firstCharacterAttributes();
    const Ref<Font> font = fontOf(attributes);
    if (sender == PUB_font) {
        // The item's data is the index into _families; the menu row may differ from it.
        const int tag = PUB_font->currentData().toInt();
        if (tag >= 0 && tag < _families.size()) {
            // A change of family keeps the point size, or takes 12 when the sample has no font
            // yet.
            const Ref<Font> changed = getFontOfSize(_families.at(tag), font ? font->pointSize() : 12.0);
            attributes->setObject(Value(changed), FontAttributeName);
            applyAttributes(attributes);
        }
    } else if (sender == CMBB_size) {
        bool ok = false;
        double size = CMBB_size->currentText().trimmed().toDouble(&ok);
        // Text that is no number, zero and negative sizes fall back to 12, and the box is
        // corrected to match: " 14 " gives 14, while "abc", "0" and "-3" give 12.
        if (!ok || !(size > 0) || std::isnan(size)) {
            size = 12.0;
            CMBB_size->setEditText(QStringLiteral("12"));
        }
        // Asking by font name rather than by family keeps the face in use. Without a font the
        // system font takes the size.
        const Ref<Font> changed = font ? getFontOfSize(font->fontName(), size) : Font::systemFontOfSize(size);
        attributes->setObject(Value(changed), FontAttributeName);
        applyAttributes(attributes);
    } else if (sender == CW_foreground) {
        attributes->setObject(Value(CW_foreground->color()), ForegroundColorAttributeName);
        applyAttributes(attributes);
    } else if (sender == CW_background) {
        attributes->setObject(Value(CW_background->color()), BackgroundColorAttributeName);
        applyAttributes(attributes);
        // updateGUIwithAttributes is not called on this path, so the selection colour is matched
        // to the new background here.
        QPalette palette = TV_sample->palette();
        palette.setColor(QPalette::Highlight, CW_background->color() ? CW_background->color()->toQColor() : QColor(Qt::white));
        TV_sample->setPalette(palette);
    } else if (sender == BTN_bold || sender == BTN_italic) {
        const std::uint32_t trait = sender == BTN_bold ? BoldFontMask : ItalicFontMask;
        if (font) {
            FontManager& manager = FontManager::sharedFontManager();
            // The font decides the direction, not the check box, which the click has already
            // flipped.
            const bool has = font->traits() & trait;
            const Ref<Font> changed
                = has ? manager.convertFontToNotHaveTrait(font, trait) : manager.convertFontToHaveTrait(font, trait);
            attributes->setObject(Value(changed), FontAttributeName);
            applyAttributes(attributes);
            // The converted font may report another family, so the menu is matched again.
            selectFamilyOf(changed);
            // The box shows what the font really got: if the conversion did not bring the trait,
            // the tick goes away again.
            static_cast<QCheckBox*>(sender)->setChecked(changed && (changed->traits() & trait));
        } else {
            // There is no font to convert, so the tick made by the click is taken back.
            static_cast<QCheckBox*>(sender)->setChecked(false);
        }
    }
    // Reached by every sender except the font dialog button, even when its branch changed nothing;
    // the target is then told of unchanged attributes.
    updatePanel();
    reloadTable();
    tellTarget();
    TV_sample->setFocus();
}

void QUR_fontConfiguratorView::tellTarget()
{
    // The target is only tested for null and never used as an object, but without one the action
    // is not called.
    if (_target && _action)
        _action(firstCharacterAttributes());
}

QStringList QUR_fontConfiguratorView::sortedAttributeNames() const
{
    QStringList names = firstCharacterAttributes()->allKeys();
    // Filtering here keeps the descriptor out of the row count, the titles and the removal alike,
    // so a row number means the same attribute in all three.
    names.removeAll(FontDescriptorDictionaryAttributeName);
    return sortedCaseInsensitively(names);
}

void QUR_fontConfiguratorView::removeAttribute()
{
    const QList<QTableWidgetItem*> selected = TBLV_attributes->selectedItems();
    if (selected.isEmpty())
        return;
    // The row is turned back into a name with the same sorted list that filled the table. This
    // holds because the table is reloaded after each change of attributes.
    const QStringList names = sortedAttributeNames();
    const int row = selected.first()->row();
    if (row < 0 || row >= names.size())
        return;
    Ref<Dictionary> attributes = firstCharacterAttributes();
    attributes->removeObjectForKey(names.at(row));
    applyAttributes(attributes);
    // Removing the font clears the bold and italic switches, and removing a colour puts its well
    // back to black or white.
    updateGUIwithAttributes(attributes);
    // Reloading drops the selection and disables the button, so each removal needs a new choice of
    // row.
    reloadTable();
    tellTarget();
    updatePanel();
    TV_sample->setFocus();
}

void QUR_fontConfiguratorView::textDidChange()
{
    // The sample always carries one set of attributes: typed text takes them too.
    const Ref<Dictionary> attributes = firstCharacterAttributes();
    const QString text = TV_sample->toPlainText();
    // The attributes were read before the old sample is replaced here; afterwards they could no
    // longer be taken from it.
    _sample = attributes->isEmpty() ? AttributedString::create(text) : AttributedString::create(text, attributes);
    // When the user deletes the last character the attributes live on here, and the next one typed
    // gets them.
    _typingAttributes = attributes;
    updateGUIwithAttributes(attributes);
    reloadTable();
    tellTarget();
    // An emptied sample is not stored, so the last text that was not empty comes back at the next
    // preparation.
    if (!text.isEmpty()) {
        UserDefaults& defaults = model_defaults::userDefaults();
        defaults.setObject(Value(text), SampleTextKey);
        defaults.synchronize();
    }
}

void QUR_fontConfiguratorView::textViewDidChangeTypingAttributes(const Ref<Dictionary>& typingAttributes)
{
    // Null means no attributes and clears the sample's look. Otherwise a copy is applied, leaving
    // the caller's dictionary alone.
    applyAttributes(typingAttributes ? typingAttributes->mutableCopy() : Dictionary::create());
    // Called directly because showSample keeps its rewrite of the document from reaching the
    // textChanged handler.
    textDidChange();
}

void QUR_fontConfiguratorView::updatePanel()
{
    update();
    // A text edit paints its contents in its viewport, which the update of this view alone need
    // not repaint.
    TV_sample->viewport()->update();
}

void QUR_fontConfiguratorView::resetPanel()
{
    CW_foreground->deactivate();
    CW_background->deactivate();
}

int QUR_fontConfiguratorView::numberOfRows() const
{
    return int(sortedAttributeNames().size());
}

QString QUR_fontConfiguratorView::objectValue(const QString& column, int row) const
{
    const QStringList names = sortedAttributeNames();
    // The table has one column, known as "attributes"; another name or a row out of range gives an
    // empty string.
    if (column != QLatin1String("attributes") || row < 0 || row >= names.size())
        return QString();
    return stringForTextAttribute(names.at(row));
}

void QUR_fontConfiguratorView::reloadTable()
{
    // Clearing the selection and changing the rows would otherwise call
    // tableViewSelectionDidChange midway. As that call is suppressed, the button is disabled by
    // hand at the end.
    const bool blocked = TBLV_attributes->blockSignals(true);
    const int rows = numberOfRows();
    TBLV_attributes->clearSelection();
    TBLV_attributes->setRowCount(rows);
    // The table owns its items, so setItem deletes the one it replaces.
    for (int row = 0; row < rows; ++row)
        TBLV_attributes->setItem(row, 0, new QTableWidgetItem(objectValue(QStringLiteral("attributes"), row)));
    TBLV_attributes->blockSignals(blocked);
    BTN_remove->setEnabled(false);
}

void QUR_fontConfiguratorView::tableViewSelectionDidChange()
{
    BTN_remove->setEnabled(!TBLV_attributes->selectedItems().isEmpty());
}

QString QUR_fontConfiguratorView::stringForTextAttribute(const QString& attribute)
{
    // Pairs an attribute name with the key of its title in the string table. Rows are sorted by
    // the attribute name, so the titles shown need not be in alphabetical order.
    static const std::pair<QString, QString> names[] = {{FontAttributeName, QStringLiteral("Font")},
        {ForegroundColorAttributeName, QStringLiteral("Foreground Color")},
        {BackgroundColorAttributeName, QStringLiteral("Background Color")},
        {UnderlineStyleAttributeName, QStringLiteral("Underline")}, {StrokeWidthAttributeName, QStringLiteral("Outline")},
        {ShadowAttributeName, QStringLiteral("Shadow")}, {StrikethroughStyleAttributeName, QStringLiteral("Strikethrough")},
        {ParagraphStyleAttributeName, QStringLiteral("Paragraph Style")},
        {BaselineOffsetAttributeName, QStringLiteral("Baseline Offset")}, {KernAttributeName, QStringLiteral("Kerning")},
        {LigatureAttributeName, QStringLiteral("Ligature")}, {SuperscriptAttributeName, QStringLiteral("Superscript")}};
    for (const auto& [name, key] : names)
        if (name == attribute)
            return localizedString(QStringLiteral("TextAttributes"), key);
    // An attribute without an entry is listed under its raw name, so it can still be seen and
    // removed.
    return attribute;
}

} // namespace ziv
