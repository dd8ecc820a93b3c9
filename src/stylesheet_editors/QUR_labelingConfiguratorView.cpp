/*
 * Drives a form that edits a list format and, for the custom format, the parts of its label.
 * setLabelingFormat loads the controls from a format code and a dictionary, and formatValue and
 * labelingDictionary read the result back. In between the controls themselves hold the state; no
 * copy of the dictionary is kept. Menu entries carry their codes as item data, so reading goes by
 * code and not by position. Picking a format or a style only decides which controls are enabled or
 * cleared; nothing here informs an owner of a change.
 */
#include "stylesheet_editors/QUR_labelingConfiguratorView.h"

#include "platform/services/StringTables.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include <utility>

namespace ziv {

namespace {

// The name does double duty: it is the key for the localized menu title and the plain text that
// the two lookup functions return, so renaming an entry changes both.
struct Named {
    int code;
    const char* name;
};

// The list formats in the order of the format menu.
constexpr Named FormatMenuOrder[] = {{-1000, "handle"}, {0, "none"}, {3, "decimal"}, {4, "upper-roman"},
    {5, "lower-roman"}, {6, "upper-alpha"}, {7, "lower-alpha"}, {2, "legal"}, {1, "harvard"},
    {8, "leader-characters"}, {9, "diamond"}, {10, "disc"}, {11, "square"}, {-1, "custom"}};

// The custom label styles: their tags are what item numbering reads from "style".
constexpr Named LabelStyles[] = {{1, "decimal"}, {2, "lower-roman"}, {3, "upper-roman"}, {4, "lower-alpha"},
    {5, "upper-alpha"}, {6, "harvard"}, {7, "leader-characters"}, {8, "diamond"}, {9, "disc"}, {10, "square"},
    {-2, "characters"}};

// How many levels a custom label numbers; 0 numbers every level.
constexpr std::pair<const char*, int> Digits[]
    = {{"All Levels", 0}, {"This Level Only", 1}, {"Two Levels", 2}, {"Three Levels", 3}, {"Four Levels", 4}};

} // namespace

QString QUR_labelingConfiguratorView::nameOfFormat(int code)
{
    // The codes do not follow the menu order and some are negative, so the table is searched
    // instead of indexed. Code 2, for example, sits in the eighth place and gives "legal".
    for (const Named& format : FormatMenuOrder)
        if (format.code == code)
            return QString::fromLatin1(format.name);
    return QString();
}

// Label style tags are numbered differently from format codes: 3 is "upper-roman" here, but
// "decimal" in nameOfFormat. The two must not be mixed.
QString QUR_labelingConfiguratorView::nameOfLabelStyle(int tag)
{
    switch (tag) {
    case -1000:
        return QStringLiteral("handle");
    case -1:
        return QStringLiteral("custom");
    default:
        break;
    }
    // Indexing by tag - 1 relies on the first ten entries of LabelStyles standing in tag order
    // from 1 to 10: tag 4 reads entry 3, "lower-alpha". Inserting or reordering entries there
    // would return wrong names. Tags outside this range and the two cases above, such as
    // CharacterStyle (-2), give "none".
    if (tag >= 1 && tag <= 10)
        return QString::fromLatin1(LabelStyles[tag - 1].name);
    return QStringLiteral("none");
}

QUR_labelingConfiguratorView::QUR_labelingConfiguratorView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("VIEW_labeling"));
    auto* form = new QFormLayout(this);
    PUB_format = new QComboBox(this);
    PUB_format->setObjectName(QStringLiteral("PUB_format"));
    PUB_labeling_style = new QComboBox(this);
    PUB_labeling_style->setObjectName(QStringLiteral("PUB_labeling_style"));
    // The tag travels as item data, which lets the other methods use findData and currentData
    // whatever the order or the language of the titles.
    for (const Named& style : LabelStyles)
        PUB_labeling_style->addItem(localizedString(Strings, QString::fromLatin1(style.name)), style.code);
    PUB_labeling_digit = new QComboBox(this);
    PUB_labeling_digit->setObjectName(QStringLiteral("PUB_labeling_digit"));
    for (const auto& [title, tag] : Digits)
        PUB_labeling_digit->addItem(localizedString(Strings, QString::fromLatin1(title)), tag);
    TEXT_labeling_prefix = makeField("TEXT_labeling_prefix", this);
    TEXT_labeling_hyphen = makeField("TEXT_labeling_hyphen", this);
    TEXT_labeling_suffix = makeField("TEXT_labeling_suffix", this);
    TEXT_labeling_char = makeField("TEXT_labeling_char", this);
    form->addRow(localizedString(Strings, QStringLiteral("Format:")), PUB_format);
    form->addRow(localizedString(Strings, QStringLiteral("Style:")), PUB_labeling_style);
    form->addRow(localizedString(Strings, QStringLiteral("Characters:")), TEXT_labeling_char);
    form->addRow(localizedString(Strings, QStringLiteral("Levels:")), PUB_labeling_digit);
    form->addRow(localizedString(Strings, QStringLiteral("Prefix:")), TEXT_labeling_prefix);
    form->addRow(localizedString(Strings, QStringLiteral("Separator:")), TEXT_labeling_hyphen);
    form->addRow(localizedString(Strings, QStringLiteral("Suffix:")), TEXT_labeling_suffix);
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // loading the view does not run these handlers and needs no guard flag.
    connect(PUB_format, &QComboBox::activated, this, [this] { changeFormat(PUB_format); });
    connect(PUB_labeling_style, &QComboBox::activated, this, [this] { changeConfiguration(PUB_labeling_style); });
    // This call also fills the format menu, which the constructor has left empty until now, and
    // starts the view on "none" with the custom controls disabled.
    setLabelingFormat(0, nullptr);
}

// The dictionary matters only when the format is CustomFormat. A custom format with a null
// dictionary gets the first style, all levels and empty fields, but its controls are still enabled
// for editing.
void QUR_labelingConfiguratorView::setLabelingFormat(int format, const Ref<Dictionary>& dictionary)
{
    PUB_format->clear();
    for (const Named& entry : FormatMenuOrder)
        PUB_format->addItem(localizedString(Strings, QString::fromLatin1(entry.name)), entry.code);
    // A code that is not in the table makes findData return -1, which leaves the menu without a
    // selection; formatValue then answers 0, the code of "none".
    PUB_format->setCurrentIndex(PUB_format->findData(format));

    const bool custom = format == CustomFormat;
    enableCustomControls(custom);
    if (custom && dictionary) {
        // A style or digit without a matching entry leaves its menu unselected in the same way,
        // and labelingDictionary would then write 0 for it.
        PUB_labeling_style->setCurrentIndex(PUB_labeling_style->findData(dictionary->integerForKey(QStringLiteral("style"))));
        PUB_labeling_digit->setCurrentIndex(PUB_labeling_digit->findData(dictionary->integerForKey(QStringLiteral("digit"))));
        auto take = [&](QLineEdit* field, const char* key) {
            const Value text = dictionary->objectForKey(QString::fromLatin1(key));
            // A missing entry or one that is not a string empties the field, so text from the
            // previously loaded dictionary cannot linger.
            field->setText(text.isString() ? text.toString() : QString());
        };
        take(TEXT_labeling_prefix, "prefix");
        take(TEXT_labeling_hyphen, "hyphen");
        take(TEXT_labeling_suffix, "suffix");
        take(TEXT_labeling_char, "string");
    } else {
        PUB_labeling_style->setCurrentIndex(0);
        PUB_labeling_digit->setCurrentIndex(0);
        TEXT_labeling_prefix->clear();
        TEXT_labeling_hyphen->clear();
        TEXT_labeling_suffix->clear();
        TEXT_labeling_char->clear();
    }
    // This has to follow the style selection above, because it reads the style menu: the character
    // field is open only for a custom format whose style is CharacterStyle.
    TEXT_labeling_char->setEnabled(custom && PUB_labeling_style->currentData().toInt() == CharacterStyle);
}

// TEXT_labeling_char is left out on purpose of this switch, since it depends on the style as well;
// callers set it themselves afterwards.
void QUR_labelingConfiguratorView::enableCustomControls(bool enabled)
{
    PUB_labeling_style->setEnabled(enabled);
    PUB_labeling_digit->setEnabled(enabled);
    TEXT_labeling_prefix->setEnabled(enabled);
    TEXT_labeling_hyphen->setEnabled(enabled);
    TEXT_labeling_suffix->setEnabled(enabled);
}

int QUR_labelingConfiguratorView::formatValue() const
{
    const QVariant tag = PUB_format->currentData();
    // Without a selection the item data is an invalid QVariant, which counts as format 0.
    return tag.isValid() ? tag.toInt() : 0;
}

// Only the enabled state changes. The custom values stay in their disabled controls, so switching
// from "custom" to "disc" and back brings them up again.
void QUR_labelingConfiguratorView::changeFormat(QObject* sender)
{
    (void)sender;
    const bool custom = formatValue() == CustomFormat;
    enableCustomControls(custom);
    TEXT_labeling_char->setEnabled(custom && PUB_labeling_style->currentData().toInt() == CharacterStyle);
}

void QUR_labelingConfiguratorView::changeConfiguration(QObject* sender)
{
    if (sender != PUB_labeling_style)
        return;
    // A label made of characters and a choice of levels exclude each other here, so one control
    // opens as the other closes. Both are reset on each pick, even when the same style is picked
    // again, so typed characters are lost then.
    const bool characters = PUB_labeling_style->currentData().toInt() == CharacterStyle;
    TEXT_labeling_char->setEnabled(characters);
    TEXT_labeling_char->clear();
    PUB_labeling_digit->setEnabled(!characters);
    PUB_labeling_digit->setCurrentIndex(0);
}

// The result describes the controls whatever format is chosen; callers take the format code from
// formatValue. "style", "type" and "digit" are written in every case, the texts only when they are
// not empty. Style "decimal", "Two Levels" and the suffix "." give style 1, type "decimal", digit
// 2 and suffix ".".
Ref<Dictionary> QUR_labelingConfiguratorView::labelingDictionary() const
{
    Ref<Dictionary> labeling = Dictionary::create();
    const int style = PUB_labeling_style->currentData().toInt();
    labeling->setInteger(style, QStringLiteral("style"));
    labeling->setObject(Value(nameOfLabelStyle(style)), QStringLiteral("type"));
    labeling->setInteger(PUB_labeling_digit->currentData().toInt(), QStringLiteral("digit"));
    auto put = [&](const QLineEdit* field, const char* key) {
        if (!field->text().isEmpty())
            labeling->setObject(Value(field->text()), QString::fromLatin1(key));
    };
    put(TEXT_labeling_prefix, "prefix");
    put(TEXT_labeling_hyphen, "hyphen");
    put(TEXT_labeling_suffix, "suffix");
    // Characters count for CharacterStyle only, so text left in the field under another style is
    // not stored.
    if (style == CharacterStyle)
        put(TEXT_labeling_char, "string");
    return labeling;
}

} // namespace ziv
