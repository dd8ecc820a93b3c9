/*
 * Shows counts, dates, tags, filter, font and character code for the current items in a strip of
 * labels. Notifications do not write the labels directly: they restart one of two delayed passes,
 * one for the item statistics and one for the font. The doUpdate methods then read the document
 * and fill the labels, which are found by object name. Both paths stop when the bar is hidden or
 * terminated, so becoming visible requests both passes again. Termination may be reached from the
 * window's close notification or from the destructor, and takes effect once.
 */
#include "panes/StatusBar.h"

#include "controller/ControllerDocument.h"
#include "document/OutlinerDocument.h"
#include "document_window/DocumentWindow.h"
#include "model/AttributedItem.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "panes/BarPalette.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/values/Array.h"
#include "toolbox/NotificationBus.h"
#include "views/editor/YX_textView.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace ziv {

namespace {


// Describes one value label. The name becomes its object name, by which field() finds it later,
// and a minimum width of 0 leaves the label to its natural size.
struct Field {
    const char* name;
    const char* caption; // null: no caption before it
    int minimumWidth;
};

const Field kFields[] = {
    {"TEXT_status_char", "Characters:", 70},
    {"TEXT_status_word", "Words:", 60},
    {"TEXT_status_descendants", "Items:", 40},
    {"TEXT_status_level", "Level:", 30},
    {"TEXT_status_created", "Created:", 0},
    {"TEXT_status_modified", "Modified:", 0},
    {"TEXT_status_tag", "Tags:", 0},
    {"TEXT_status_filter", "Filter:", 0},
    {"TEXT_status_connection", "Connections:", 16},
    {"TEXT_status_clone", "Clones:", 16},
    {"TEXT_status_font_name", nullptr, 0},
    {"TEXT_status_unicode", nullptr, 36},
};

// Null and invalid dates both give an empty string; valid ones use the short format of the default
// locale.
QString dateText(const Value& value)
{
    if (value.isNull())
        return {};
    const QDateTime date = value.toDateTime();
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

} // namespace

// Builds the view under the given parent, then subscribes to the document. Without a document
// nothing is observed, and the bar counts as not shown.
StatusBar::StatusBar(DocumentWindow* document, QWidget* parent)
    : QObject(parent)
    , _document(document)
{
    auto* background = new ToolbarBackgroundView(parent);
    background->setObjectName(QStringLiteral("StatusBar"));
    _view = background;
    // The fields keep their natural widths; a narrow window clips them at the right.
    auto* strip = new QWidget(_view);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 0, 8, 1);
    layout->setSpacing(4);
    // The ignored horizontal policy keeps long label texts from forcing the window wider.
    _view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _view->setFixedHeight(22);
    _view->installEventFilter(this);
    _strip = strip;
    QFont small = QApplication::font();
    // Takes 1.5 points off the application font but stops at 7: 13 becomes 11.5, while 8 would
    // give 6.5 and becomes 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1.5));
    for (const Field& entry : kFields) {
        if (entry.caption) {
            auto* caption = new QLabel(tr(entry.caption), strip);
            // The suffix keeps the caption's name apart from that of the value label, so field()
            // does not find the caption instead.
            caption->setObjectName(QString::fromLatin1(entry.name) + QStringLiteral("_title"));
            caption->setFont(small);
            caption->setStyleSheet(QStringLiteral("color: #555"));
            layout->addWidget(caption);
        }
        auto* field = new QLabel(strip);
        field->setObjectName(QString::fromLatin1(entry.name));
        field->setFont(small);
        field->setMinimumWidth(entry.minimumWidth);
        field->setTextInteractionFlags(Qt::NoTextInteraction);
        layout->addWidget(field);
        layout->addSpacing(6);
    }
    layout->addStretch(1);

    // `doInitialization`.
    if (_document) {
        // Observers are registered against this document's own notification object. The six names
        // in the loop share the statistics pass; a change of the text cursor goes to the font
        // pass.
        const Value object = _document->outlinerDocument().notificationObject();
        for (const QString& name : {ZiVItemAtCursorChangeNotification, ZiVFieldAtCursorChangeNotification,
                 ZiVFieldChangeNotification, ZiVWindowOpenNotification, ZiVValidatePanelButtonsForSelectedItemsNotification,
                 ZiVValidatePanelButtonsForEditingItemsNotification})
            safelyAddObserverToNotificationCenter(
                this, [this](const Notification&) { updateItemsStatistics(); }, name, object);
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { updateFontInfoOnStatusbar(); }, ZiVTextAtCursorChangeNotification, object);
        safelyAddObserverToNotificationCenter(
            this, [this](const Notification&) { doTermination(); }, ZiVWindowCloseNotification, object);
    }
    // From here the view owns this object, so deleting the view also deletes the bar and runs its
    // destructor.
    setParent(_view);
}

StatusBar::~StatusBar()
{
    doTermination();
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The strip gets the wider of the view and its own natural width. With a view of 500 and a
    // hint of 700 it stays 700 wide, and the last 200 are clipped.
    if (watched == _view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _strip->setGeometry(0, 0, std::max(_view->width(), _strip->sizeHint().width()), _view->height());
    // While hidden the bar lets every change go by, so what it still shows may be another item's.
    if (watched == _view && event->type() == QEvent::Show) {
        updateItemsStatistics();
        updateFontInfoOnStatusbar();
    }
    // The base method returns false, so the view still receives the event.
    return QObject::eventFilter(watched, event);
}

// The flag makes a second call return at once, as when the destructor follows a window close.
// Observers are removed before the passes are cancelled, so no notification can request a new one.
void StatusBar::doTermination()
{
    if (_terminated)
        return;
    _terminated = true;
    NotificationCenter::defaultCenter().removeObserver(this);
    _statistics.cancel();
    _fontInfo.cancel();
}

bool StatusBar::isStatusbarShown() const
{
    return _document && _document->attributes()->boolForKey(QStringLiteral("window.show_statusbar"));
}

// Gives null for an unknown name. Callers use the result untested, so the names they pass must be
// in kFields.
QLabel* StatusBar::field(const QString& name) const
{
    return _view->findChild<QLabel*>(name);
}

bool StatusBar::isUpdatePending() const
{
    return _statistics.isPending() || _fontInfo.isPending();
}

// Cancelling before requesting restarts the wait, so a burst of notifications leads to one update
// after the last of them. The cancel comes before the test so that a hidden bar also drops a pass
// still waiting. The delay is 0.4 when the preference is missing.
void StatusBar::updateItemsStatistics()
{
    _statistics.cancel();
    if (_terminated || !isStatusbarShown())
        return;
    const Value delay = _document->preference(QStringLiteral("global.GuiDelayTime"));
    _statistics.request(delay.isNull() ? 0.4 : delay.toDouble());
}

void StatusBar::updateFontInfoOnStatusbar()
{
    _fontInfo.cancel();
    if (_terminated || !isStatusbarShown())
        return;
    const Value delay = _document->preference(QStringLiteral("global.GuiDelayTime"));
    _fontInfo.request(delay.isNull() ? 0.4 : delay.toDouble());
}

// Combines an own count with a family count: 0 and 0 give "0", 5 and 0 give "5", 0 and 12 give
// "(12)", 5 and 5 give "5", and 5 and 12 give "5 (12)".
QString StatusBar::ownAndFamily(int own, int family)
{
    if (own == 0 && family == 0)
        return QStringLiteral("0");
    if (own > 0 && family == 0)
        return QString::number(own);
    if (own == 0 && family > 0)
        return QStringLiteral("(%1)").arg(family);
    if (own == family)
        return QString::number(own);
    return QStringLiteral("%1 (%2)").arg(own).arg(family);
}

// Lists each level once, sorted as text: 3, 1, 3 gives "1, 3". No levels give an empty string.
QString StatusBar::levelsText(const std::vector<int>& levels)
{
    QStringList texts;
    for (int level : levels) {
        const QString text = QString::number(level);
        if (!texts.contains(text))
            texts.append(text);
    }
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return texts.join(QStringLiteral(", "));
}

// Expects one tag per line. A single tag is shown as it is; "red" and "blue" on two lines give
// "(2) red, blue".
QString StatusBar::tagsText(const QString& tags)
{
    // Skipping empty parts keeps blank lines, and the gap inside a CR LF pair, from counting as
    // tags.
    QStringList lines = tags.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]")), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    if (lines.size() == 1)
        return lines.constFirst();
    return QStringLiteral("(%1) ").arg(lines.size()) + lines.join(QStringLiteral(", "));
}

// Picks its source in order: the item being edited, else the selection or cursor item, else the
// outline's top item. Cancelling first means a direct call leaves no second pass waiting.
void StatusBar::doUpdateItemsStatistics()
{
    _statistics.cancel();
    if (_terminated || !isStatusbarShown())
        return;
    ControllerDocument& c = _document->documentController();
    const std::vector<ControllerItem*> selection = c.selectedItemsIncludingItemAtCursor();
    const size_t k = selection.size();
    YX_textView* editor = _document->fieldEditor();
    auto* edited = editor ? static_cast<ControllerItem*>(editor->editingItem()) : nullptr;
    int ownCharacters = 0, ownWords = 0, familyCharacters = 0, familyWords = 0, familyItems = 0, invisible = 0;
    std::vector<int> levels;
    if (edited) {
        // The live text length; the rest as the statistics last stood.
        ownCharacters = editor->textStorage() ? int(editor->textStorage()->length()) : 0;
        ownWords = edited->statistic(StatWordCount, FieldItem);
        familyItems = edited->statistic(StatFamilyItemCount, FieldItem);
        invisible = edited->statistic(StatInvisibleItemCount, FieldItem);
        levels.push_back(edited->indentLevel());
    } else if (k > 0) {
        // Sums run over the reduced list, while k keeps the size of the unreduced selection, which
        // decides below whether details are shown.
        for (ControllerItem* item : c.removeRedundantEntriesFrom(selection)) {
            ownCharacters += item->statistic(StatCharacterCount, FieldItem);
            ownWords += item->statistic(StatWordCount, FieldItem);
            familyCharacters += item->statistic(StatFamilyCharacterCount, FieldItem);
            familyWords += item->statistic(StatFamilyWordCount, FieldItem);
            familyItems += item->statistic(StatFamilyItemCount, FieldItem);
            invisible += item->statistic(StatInvisibleItemCount, FieldItem);
            levels.push_back(item->indentLevel());
        }
    } else if (auto* top = static_cast<ControllerItem*>(c.outline().topItem())) {
        // Nothing is edited or selected, so the top item's family counts stand in. The own counts
        // stay 0, so 250 words show as "(250)", and the level field is empty.
        familyCharacters = top->statistic(StatFamilyCharacterCount, FieldItem);
        familyWords = top->statistic(StatFamilyWordCount, FieldItem);
        familyItems = top->statistic(StatFamilyItemCount, FieldItem);
        invisible = top->statistic(StatInvisibleItemCount, FieldItem);
    }
    field(QStringLiteral("TEXT_status_char"))->setText(ownAndFamily(ownCharacters, familyCharacters));
    field(QStringLiteral("TEXT_status_word"))->setText(ownAndFamily(ownWords, familyWords));
    // Invisible items follow in parentheses when there are any: 12 with 3 invisible gives "12
    // (3)".
    field(QStringLiteral("TEXT_status_descendants"))
        ->setText(invisible == 0 ? QString::number(familyItems) : QStringLiteral("%1 (%2)").arg(familyItems).arg(invisible));
    field(QStringLiteral("TEXT_status_level"))->setText(levelsText(levels));

    // Follows nested dictionaries to the filter's title, with a null test at each step. No filter
    // gives an empty text; a filter without a title gives the translated "Untitled".
    const auto filterTitle = [](ControllerItem* item) -> QString {
        const Ref<Dictionary> cache = item ? item->stylesheetArrayCache() : nullptr;
        const Ref<Dictionary> itemRules = cache ? cache->dictionaryForKey(FieldItem) : nullptr;
        const Ref<Dictionary> filter = itemRules ? itemRules->dictionaryForKey(QStringLiteral("filter")) : nullptr;
        if (!filter)
            return {};
        const Ref<Dictionary> value = filter->dictionaryForKey(QStringLiteral("value"));
        const QString title = value ? value->stringForKey(QStringLiteral("title")) : QString();
        return title.isEmpty() ? localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled")) : title;
    };
    if (k == 1 || edited) {
        // A single selected item wins over the edited one; with several selected during editing,
        // the details are those of the edited item.
        ControllerItem* detail = k == 1 ? selection.front() : edited;
        field(QStringLiteral("TEXT_status_created"))->setText(dateText(detail->objectForKey(KeyValue, ColumnCreationDate)));
        field(QStringLiteral("TEXT_status_modified"))
            ->setText(dateText(detail->objectForKey(KeyValue, ColumnModificationDate)));
        // Connections are looked up through the cursor's item pointer, not through detail; a null
        // pointer or list counts as 0.
        const Ref<Dictionary> cursor = c.cursoredItemPointer();
        const Ref<Array> destinations = cursor ? c.destinationsToConnectionForObject(cursor) : nullptr;
        field(QStringLiteral("TEXT_status_connection"))->setText(QString::number(destinations ? destinations->count() : 0));
        const Ref<Array> clones = detail->cloneItemPointers();
        field(QStringLiteral("TEXT_status_clone"))->setText(QString::number(clones ? clones->count() : 0));
        // The tag value may be an attributed string or a plain value, so both forms are reduced to
        // plain text.
        const Value tags = detail->objectForKey(KeyValue, ColumnTag);
        const Ref<AttributedString> tagText = tags.as<AttributedString>();
        field(QStringLiteral("TEXT_status_tag"))->setText(tagsText(tagText ? tagText->string() : tags.toString()));
        field(QStringLiteral("TEXT_status_filter"))->setText(filterTitle(detail));
    } else {
        // With no single item to describe, these fields are emptied, and the filter shown is the
        // top item's.
        for (const char* name : {"TEXT_status_created", "TEXT_status_modified", "TEXT_status_font_name",
                 "TEXT_status_connection", "TEXT_status_clone", "TEXT_status_tag"})
            field(QString::fromLatin1(name))->clear();
        field(QStringLiteral("TEXT_status_filter"))->setText(filterTitle(static_cast<ControllerItem*>(c.outline().topItem())));
    }
    showCharacterCode();
}

// An editor that is not editing an item is treated like no editor: both font and code are cleared.
// The font is read from the typing attributes, not from the selected text.
void StatusBar::doUpdateFontInfoOnStatusbar()
{
    _fontInfo.cancel();
    if (_terminated || !isStatusbarShown())
        return;
    YX_textView* editor = _document->fieldEditor();
    QLabel* fontName = field(QStringLiteral("TEXT_status_font_name"));
    if (!editor || !editor->editingItem()) {
        fontName->clear();
        field(QStringLiteral("TEXT_status_unicode"))->clear();
        return;
    }
    const Ref<Dictionary> typing = editor->typingAttributes();
    const Ref<Font> font = typing ? typing->objectForKey(FontAttributeName).as<Font>() : nullptr;
    // The two-argument arg() fills both places in one pass, so a percent sign in the font name is
    // not taken for a placeholder.
    if (font)
        fontName->setText(QStringLiteral("(%1pt) %2").arg(QString::asprintf("%.0f", font->pointSize()), font->displayName()));
    else
        fontName->clear();
    showCharacterCode();
}

// Shows one UTF-16 unit as at least four hex digits; "A" gives 0041. Both update passes call it
// after their test for a shown bar, which also ensures that the document is not null.
void StatusBar::showCharacterCode()
{
    QLabel* code = field(QStringLiteral("TEXT_status_unicode"));
    YX_textView* editor = _document->fieldEditor();
    // This is the window's own focus widget, so the code can stay visible while another window is
    // active.
    const QWidget* focus = _view->window() ? _view->window()->focusWidget() : nullptr;
    if (editor && editor->editingItem() && focus == editor) {
        const Range range = editor->selectedRange();
        const Ref<AttributedString> text = editor->textStorage();
        // With a bare caret this is the character after it, with one selected unit that unit. A
        // longer selection, or a caret at the end of the text, clears the field.
        if (text && range.length <= 1 && range.location < text->length()) {
            code->setText(QString::asprintf("%04X", unsigned(text->string().at(range.location).unicode())));
            return;
        }
    }
    code->clear();
}

} // namespace ziv
