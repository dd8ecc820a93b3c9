/*
 * Shows compiled stylesheets as a read-only two-level outline, with fields on top and their rules
 * below. Loading takes a private copy, strips what is not to be shown and fixes the field order,
 * after which the tree is built by index. Fields are found through _fieldOrder and rules through a
 * fresh sort of their keys, so both orders must be repeatable. Values with attributes are kept in
 * a vector beside the tree: a row stores only the index, and the delegate draws the string from
 * there.
 */
#include "stylesheet_editors/QUR_stylesheetBrowser.h"

#include "controller/ControllerDocument.h"
#include "filters/FilterDocumentHost.h"
#include "model/Columns.h"
#include "model/ModelKeys.h"
#include "platform/actions/Responder.h"
#include "platform/services/OpenDocuments.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/text/TextDocumentBridge.h"
#include "stylesheet/RuleDescriptions.h"
#include "toolbox/Utilities.h"
#include "stylesheet_editors/EditorsShared.h"

#include <QAbstractTextDocumentLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ziv {

namespace {

const QString KeyFormat = QStringLiteral("format");
const QString KeyRuleValue = QStringLiteral("value");
constexpr int RowHeight = 15;
// Where a rule row keeps the index of its attributed value, when it has one.
constexpr int AttributedValueRole = Qt::UserRole + 1;

// Names that differ only in case are ordered by their exact characters, so "Bold" comes before
// "bold". Without this second step they would count as equal and their order could change from one
// sort to the next.
bool caseInsensitiveLess(const QString& a, const QString& b)
{
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}

// Every row 15 points high; values that carry attributes (colours, swatches, samples) are drawn
// from their attributed string.
class BrowserDelegate : public QStyledItemDelegate {
public:
    // Holds a pointer to the browser's own vector, so values exchanged by a reload are seen
    // without telling the delegate.
    BrowserDelegate(QObject* parent, std::vector<Ref<AttributedString>>* values)
        : QStyledItemDelegate(parent)
        , _values(values)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The fixed height fits the uniform row heights set on the tree; the width is still the
        // one Qt measures.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), RowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant slot = index.data(AttributedValueRole);
        // Rows without an attributed value, and indexes that no longer fit the vector, are drawn
        // as ordinary text.
        if (!slot.isValid() || slot.toInt() < 0 || size_t(slot.toInt()) >= _values->size()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QTextDocument document;
        // Qt's default margin around a document would use up too much of a row this low.
        document.setDocumentMargin(0);
        setTextDocumentFromAttributedString(document, *(*_values)[size_t(slot.toInt())]);
        painter->save();
        painter->setClipRect(option.rect);
        // Centres the text in the row: 13 high in a row of 15 starts 1 below the top. Taller text
        // starts above the row and is cut equally at both ends by the clip.
        const double top = option.rect.top() + (option.rect.height() - document.size().height()) / 2.0;
        painter->translate(option.rect.left() + 2, top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = option.palette;
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }

private:
    std::vector<Ref<AttributedString>>* _values;
};

} // namespace

// Returns the function by reference, so that another source of columns can be put in its place.
// The built-in one takes the first open document, in their order, that hosts filters, and gives
// null if there is none.
std::function<Columns*()>& QUR_stylesheetBrowser::frontColumns()
{
    static std::function<Columns*()> front = []() -> Columns* {
        for (Responder* document : OpenDocuments::sharedDocuments().orderedDocuments())
            if (auto* host = dynamic_cast<FilterDocumentHost*>(document))
                return &host->filterController().columnManager();
        return nullptr;
    };
    return front;
}

QUR_stylesheetBrowser::QUR_stylesheetBrowser()
    : _compiliedStylesheets(Dictionary::create())
{
    // Created without a parent; the destructor uses this to tell whether an owner has taken the
    // panel.
    VIEW_panel = new QWidget;
    VIEW_panel->setObjectName(QStringLiteral("StylesheetBrowser"));
    auto* layout = new QVBoxLayout(VIEW_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    OLV_rules = new QTreeWidget(VIEW_panel);
    OLV_rules->setObjectName(QStringLiteral("OLV_rules"));
    OLV_rules->setColumnCount(2);
    OLV_rules->setHeaderLabels({QStringLiteral("rule"), QStringLiteral("value")});
    OLV_rules->headerItem()->setData(0, Qt::UserRole, QStringLiteral("rule"));
    OLV_rules->headerItem()->setData(1, Qt::UserRole, QStringLiteral("value"));
    OLV_rules->setHeaderHidden(true);
    OLV_rules->setSelectionMode(QAbstractItemView::NoSelection);
    OLV_rules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    OLV_rules->setUniformRowHeights(true);
    OLV_rules->setFocusPolicy(Qt::NoFocus);
    OLV_rules->header()->setStretchLastSection(true);
    OLV_rules->setItemDelegate(new BrowserDelegate(OLV_rules, &_attributedValues));
    layout->addWidget(OLV_rules);
}

QUR_stylesheetBrowser::~QUR_stylesheetBrowser()
{
    // An owner that embedded the panel deletes it with its window; one never embedded is ours.
    if (VIEW_panel && !VIEW_panel->parent())
        delete VIEW_panel;
}

// Replaces all that was shown; a null or empty dictionary leaves an empty outline.
void QUR_stylesheetBrowser::initPanelWithStylesheets(const Ref<Dictionary>& stylesheets)
{
    _compiliedStylesheets = Dictionary::create();
    if (stylesheets && stylesheets->count()) {
        // A deep copy is needed because the removals below change the inner dictionaries, which
        // belong to the caller.
        Ref<Dictionary> copy = Value(stylesheets).deepCopy().toDictionary();
        // The font and the children's sort rules are carried for the item, not rules to show.
        copy->forEach([&](const QString& field, const Value& entry) {
            Ref<Dictionary> fieldDictionary = entry.toDictionary();
            if (!fieldDictionary)
                return;
            fieldDictionary->removeObjectForKey(QStringLiteral("font"));
            fieldDictionary->removeObjectForKey(QStringLiteral("rules for sort children"));
            _compiliedStylesheets->setObject(Value(fieldDictionary), field);
        });
    }
    // Field order: the outline's own fields first, the others by name.
    _fieldOrder.clear();
    QStringList others;
    // The fields left out here must be the same four that are listed below. One missing from the
    // second list would not be shown, and one missing from this test would be shown twice.
    for (const QString& field : _compiliedStylesheets->allKeys())
        if (field != FieldItem && field != FieldText && field != FieldComment && field != FieldLabel)
            others.append(field);
    for (const QString& field : {FieldItem, FieldText, FieldComment, FieldLabel})
        if (_compiliedStylesheets->dictionaryForKey(field))
            _fieldOrder.append(field);
    std::sort(others.begin(), others.end(), caseInsensitiveLess);
    _fieldOrder.append(others);
    updatePanel();
}

// The order matters: rows must exist before they are expanded, and must be expanded before the
// first column is fitted, since rows hidden under a closed field are not measured.
void QUR_stylesheetBrowser::updatePanel()
{
    reloadOutline();
    OLV_rules->expandAll();
    OLV_rules->resizeColumnToContents(0);
    VIEW_panel->update();
}

Ref<Dictionary> QUR_stylesheetBrowser::stylesheetAtIndex(int index) const
{
    if (index < 0 || index >= _fieldOrder.size())
        return nullptr;
    return _compiliedStylesheets->dictionaryForKey(_fieldOrder.at(index));
}

QStringList QUR_stylesheetBrowser::sortedFormats(const Ref<Dictionary>& stylesheet) const
{
    QStringList formats = stylesheet ? stylesheet->allKeys() : QStringList();
    std::sort(formats.begin(), formats.end(), caseInsensitiveLess);
    return formats;
}

// Sorts the keys on each call, so the index agrees with sortedFormats as long as the stylesheet is
// unchanged. A null stylesheet has no formats and returns before it is used.
Ref<Dictionary> QUR_stylesheetBrowser::ruleAtIndex(int index, const Ref<Dictionary>& stylesheet) const
{
    const QStringList formats = sortedFormats(stylesheet);
    if (index < 0 || index >= formats.size())
        return nullptr;
    return stylesheet->dictionaryForKey(formats.at(index));
}

// Compares by identity and not by content, because two fields may have equal rules. Only the very
// dictionary that stylesheetAtIndex hands out is found; a copy gives an empty name.
QString QUR_stylesheetBrowser::fieldNameForStyleSheet(const Ref<Dictionary>& stylesheet) const
{
    if (!stylesheet)
        return QString();
    for (const QString& field : _fieldOrder)
        if (_compiliedStylesheets->objectForKey(field).isIdenticalTo(Value(stylesheet)))
            return field;
    return QString();
}

QString QUR_stylesheetBrowser::fieldTitleForStyleSheet(const Ref<Dictionary>& stylesheet) const
{
    QString title;
    if (Columns* columns = frontColumns()())
        title = columns->titleForField(fieldNameForStyleSheet(stylesheet));
    if (title.isEmpty())
        title = QString::asprintf("(%08x)", unsigned(quintptr(stylesheet.get())));
    return title;
}

// The title comes from the format name stored inside the rule and not from the key under which the
// stylesheet holds it.
QString QUR_stylesheetBrowser::formatTitleForRule(const Ref<Dictionary>& rule) const
{
    const QString format = rule ? rule->stringForKey(KeyFormat) : QString();
    return format.isEmpty() ? QString() : localizedString(EditorStrings, format);
}

// The value to show is made by formattedDictionaryForRule at the outline's text size. The result
// is an empty value when there is no rule or nothing was formatted.
Value QUR_stylesheetBrowser::valueForRule(const Ref<Dictionary>& rule) const
{
    if (!rule)
        return Value();
    Ref<Dictionary> formatted = formattedDictionaryForRule(rule, _outlineTextSize);
    return formatted ? formatted->objectForKey(KeyRuleValue) : Value();
}

void QUR_stylesheetBrowser::reloadOutline()
{
    std::vector<Ref<AttributedString>>& values = _attributedValues;
    // The rows go before the values, so no row is left with an index into an emptied vector.
    OLV_rules->clear();
    values.clear();
    const Ref<Font> plainFont = Font::systemFontOfSize(_outlineTextSize);
    QFont boldFont = Font::boldSystemFontOfSize(_outlineTextSize)->toQFont();
    boldFont.setBold(true);
    for (int i = 0; i < numberOfFields(); ++i) {
        const Ref<Dictionary> stylesheet = stylesheetAtIndex(i);
        auto* fieldRow = new QTreeWidgetItem(OLV_rules);
        fieldRow->setFlags(Qt::ItemIsEnabled);
        fieldRow->setText(0, fieldTitleForStyleSheet(stylesheet));
        fieldRow->setFont(0, boldFont);
        // The untranslated key stays with the row, since the visible text is a title.
        fieldRow->setData(0, Qt::UserRole, _fieldOrder.at(i));
        const QStringList formats = sortedFormats(stylesheet);
        for (int r = 0; r < formats.size(); ++r) {
            const Ref<Dictionary> rule = ruleAtIndex(r, stylesheet);
            auto* ruleRow = new QTreeWidgetItem(fieldRow);
            ruleRow->setFlags(Qt::ItemIsEnabled);
            ruleRow->setText(0, formatTitleForRule(rule));
            ruleRow->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
            ruleRow->setFont(0, plainFont->toQFont());
            ruleRow->setData(0, Qt::UserRole, formats.at(r));
            const Value value = valueForRule(rule);
            if (auto attributed = value.as<AttributedString>()) {
                Ref<AttributedString> shown = attributed->mutableCopy();
                // Works on a copy and sets the outline's font over the whole length, so a value's
                // own font cannot break the low rows while its colours remain.
                shown->addAttribute(FontAttributeName, Value(plainFont), {0, shown->length()});
                ruleRow->setText(1, shown->string());
                // The index is taken before the push, so the first value gets 0. The plain text
                // set above still serves for measuring the column.
                ruleRow->setData(1, AttributedValueRole, int(values.size()));
                values.push_back(shown);
            } else if (value.isString()) {
                ruleRow->setText(1, value.toString());
                ruleRow->setFont(1, plainFont->toQFont());
            }
        }
    }
}

} // namespace ziv
