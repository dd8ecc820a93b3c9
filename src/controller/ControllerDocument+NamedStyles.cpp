// Named styles: the document's list with undo, the menus that attach them to items, the choice
// of values in the named-style field and in pop-up list fields, a typed named-style text kept as
// a rule of the item, and the reloading of the stylesheet files named styles link to.
#include "controller/ControllerDocument.h"

#include "controller/ControllerInternal.h"
#include "model/Columns.h"
#include "model/ControllerItem.h"
#include "model/Document.h"
#include "model/ModelKeys.h"
#include "model/Outline.h"
#include "platform/files/Md5.h"
#include "platform/services/StringTables.h"
#include "platform/services/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Files.h"
#include "toolbox/NotificationBus.h"

#include <QDateTime>
#include <QFileInfo>

namespace ziv {

// A null result means the file could not be read as a stylesheet. The raw bytes come back through
// the pointer so that updateStylesheetsInTags can hash the very read that produced the content.
Ref<Dictionary> readStylesheetFile(const QString& path, QByteArray* bytes);

namespace {

const QString kTags = QStringLiteral("document.tags");
const QString kName = QStringLiteral("name");
// Lower-case hex MD5 of the file bytes behind the cached copy; it is compared on each update to
// decide whether the file must be loaded again.
const QString kHash = QStringLiteral("hash");
const QString kFileInfo = QStringLiteral("YX file info");
// Set on a linked entry while its file cannot be read; the cached copy stays in use.
const QString kLinkBroken = QStringLiteral("link broken");

// Names and cell values may be plain or attributed strings. Any other type, nil included, gives a
// null string, which callers treat like empty text.
QString plainStringOf(const Value& value)
{
    if (value.isString())
        return value.toString();
    if (auto text = value.as<AttributedString>())
        return text->string();
    return QString();
}

// Only the part after the last dot counts, so "Main.v2.ziv2_stylesheet" passes. The comparison is
// exact, including case.
bool isStylesheetFileExtension(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QStringLiteral("ziv2_stylesheet") || suffix == QStringLiteral("qur1_stylesheet");
}

} // namespace

// Null stands for "no list", whether there is no document or no array is stored, so callers test
// the result before using it.
Ref<Array> ControllerDocument::documentTags() const
{
    return _document ? _document->attributeForKey(kTags).toArray() : nullptr;
}

// The forward edit: setTags stores the list and registers the undo step, then the items are
// restyled. Undo and redo re-enter at setTags and not here, which is why setTags has a restyling
// branch of its own.
void ControllerDocument::setDocumentTags(const Ref<Array>& tags)
{
    setTags(tags);
    forceApplyStylesheetToAllItems();
    setUndoActionName(QStringLiteral("Edit Named Style"));
}

void ControllerDocument::setTags(const Ref<Array>& tags)
{
    Ref<Array> current = documentTags();
    // A deep copy, because updateStylesheetsInTags writes into the entries of the list in place
    // and must not alter what undo will restore. An empty list is remembered as null.
    const Ref<Array> previous
        = current && !current->isEmpty() ? Value(current).deepCopy().toArray() : nullptr;
    // When undo runs this closure, setTags registers the opposite step in turn, and that one
    // serves as redo.
    registerUndo([this, previous] { setTags(previous); });
    // An empty list is stored as a nil value, so "no styles" has one form in the document. The
    // copy keeps later changes to the caller's array out of the document.
    _document->setAttribute(tags && !tags->isEmpty() ? Value(tags).deepCopy() : Value(), kTags);
    constructMenusForNamedStyles();
    UndoManager* manager = undoManager();
    if (manager && (manager->isUndoing() || manager->isRedoing())) {
        // The items must look as the restored list says, as after the forward step.
        forceApplyStylesheetToAllItems();
        StyleExtrasServices* extras
            = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
        StylingServices* services = stylingServices();
        if (extras && services && services->isStyleSheetPanelVisible())
            extras->updateNamedStyleEditor();
    }
}

// Index is a position in the document's list, as put into the menu by namedStyleMenuEntries. With
// three styles the accepted range is -1 to 2, and -1 leaves the value nil, which makes setTag
// clear the field.
void ControllerDocument::setNamedStyleToItem(int index)
{
    const std::vector<ControllerItem*> items = selectedItemsIncludingItemAtCursor();
    if (items.empty())
        return;
    Ref<Array> tags = documentTags();
    const qsizetype count = tags ? tags->count() : 0;
    // A stale menu tag names nothing.
    if (index < -1 || index >= count)
        return;
    Value value;
    if (index >= 0)
        if (Ref<Dictionary> tag = tags->objectAtIndex(index).toDictionary())
            value = tag->objectForKey(kName);
    setTag(value, items, ColumnTag);
}

// Builds a changed copy of the cell for each item and hands them over in one batch. A nil value
// clears the cell. Otherwise a single-choice field is replaced, or emptied when the same value is
// chosen again, while a multiple-choice field holds one value per line and the chosen line is
// switched on or off.
void ControllerDocument::setTag(
    const Value& value, const std::vector<ControllerItem*>& items, const QString& field)
{
    // Must be matched by resumeFieldEditing below, after the cells are written and the rows
    // refreshed.
    const EditingPause pause = pauseFieldEditing();
    if (_outliner_document)
        _outliner_document->setProgressMessage(
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Applying Stylesheet")));
    // Taken once, so all items changed by this choice carry the same modification time.
    const QDateTime now = QDateTime::currentDateTime();
    Ref<Array> entries = Array::create();
    for (ControllerItem* item : items) {
        if (!item)
            continue;
        Ref<Dictionary> current = item->itemRawDictionary()->dictionaryForKey(field);
        item->setModifiedDate(now);
        // The chosen value in the field's looks, keeping the colours of its first character.
        Ref<AttributedString> chosen;
        const Ref<Dictionary> attributes = item->textAttributesForField(field);
        if (auto text = value.as<AttributedString>()) {
            Value foreground;
            Value background;
            if (text->length() > 0) {
                Ref<Dictionary> first = text->attributesAtIndex(0);
                foreground = first ? first->objectForKey(ForegroundColorAttributeName) : Value();
                background = first ? first->objectForKey(BackgroundColorAttributeName) : Value();
            }
            // Starts from the field's own attributes, so apart from the two colours nothing of the
            // choice's own formatting reaches the cell.
            chosen = AttributedString::create(text->string(), attributes);
            const Range whole {0, chosen->length()};
            if (!foreground.isNil())
                chosen->addAttribute(ForegroundColorAttributeName, foreground, whole);
            if (!background.isNil())
                chosen->addAttribute(BackgroundColorAttributeName, background, whole);
        } else if (value.isString()) {
            chosen = AttributedString::create(value.toString(), attributes);
        }
        // The edit is made on a copy; the item's present dictionary is left alone until the batch
        // call below stores the new one.
        Ref<Dictionary> object = current ? current->mutableCopy() : Dictionary::create();
        // The named-style field accepts several values without being asked. For other fields the
        // item's compiled stylesheet decides, through the properties of the "field-type" rule, and
        // a missing link anywhere in that chain means single choice.
        bool multiple = field == ColumnTag;
        if (!multiple) {
            Ref<Dictionary> compiled = item->stylesheetArrayCache();
            Ref<Dictionary> formats = compiled ? compiled->dictionaryForKey(field) : nullptr;
            Ref<Dictionary> rule
                = formats ? formats->dictionaryForKey(QStringLiteral("field-type")) : nullptr;
            Ref<Dictionary> properties
                = rule ? rule->dictionaryForKey(QStringLiteral("properties")) : nullptr;
            multiple = properties && properties->boolForKey(QStringLiteral("allow multiple selection"));
        }
        const Value currentValue = object->objectForKey(KeyValue);
        const QString currentText = plainStringOf(currentValue);
        if (!multiple) {
            // Choosing the value already held takes it away: "Red" over "Red" empties the cell,
            // "Blue" over "Red" replaces it.
            if (chosen && currentText == chosen->string() && !currentValue.isNil())
                object->removeObjectForKey(KeyValue);
            else if (chosen)
                object->setObject(chosen, KeyValue);
            else
                object->removeObjectForKey(KeyValue);
        } else if (!currentText.isEmpty()) {
            // No chosen value in a multiple-choice field removes all its lines, not just one.
            if (!chosen) {
                object->removeObjectForKey(KeyValue);
            } else {
                auto currentAttributed = currentValue.as<AttributedString>();
                if (!currentAttributed)
                    currentAttributed = AttributedString::create(currentText, attributes);
                Ref<AttributedString> result = AttributedString::create();
                int dropped = 0;
                qsizetype start = 0;
                const QString whole = currentAttributed->string();
                // Copies the lines one at a time, keeping their attributes, and leaves out each
                // line equal to the choice. Empty lines vanish too. With "A\nB" and the choice "A"
                // the result is "B\n" and dropped is 1.
                while (start <= whole.size()) {
                    qsizetype end = whole.indexOf(QLatin1Char('\n'), start);
                    if (end < 0)
                        end = whole.size();
                    const QString line = whole.mid(start, end - start);
                    if (!line.isEmpty()) {
                        if (line == chosen->string()) {
                            ++dropped;
                        } else {
                            result->appendAttributedString(
                                *currentAttributed->attributedSubstringFromRange({start, end - start}));
                            result->appendAttributedString(
                                *AttributedString::create(QStringLiteral("\n"), attributes));
                        }
                    }
                    start = end + 1;
                }
                // Nothing dropped means the value was not there yet, so it is added at the end:
                // "A\nB" with the choice "C" becomes "A\nB\nC".
                if (!dropped) {
                    if (result->length() > 0 && !result->string().endsWith(QLatin1Char('\n')))
                        result->appendAttributedString(
                            *AttributedString::create(QStringLiteral("\n"), attributes));
                    result->appendAttributedString(*chosen);
                }
                // The loop ends each kept line with a newline, so the last one is cut here. If the
                // only line was dropped, an empty string is stored, and the next choice then takes
                // the branch for an empty cell below.
                if (result->string().endsWith(QLatin1Char('\n')))
                    result = result->attributedSubstringFromRange({0, result->length() - 1})->mutableCopy();
                object->setObject(result, KeyValue);
            }
        } else if (chosen) {
            object->setObject(chosen, KeyValue);
        }
        Ref<Dictionary> entry = item->pointerDictionaryWithField(field);
        entry->setObject(object, kObject);
        entries->addObject(entry);
    }
    // All cells go in through one call rather than one per item.
    setCellObjectWithPointersAndObjects(entries);
    std::vector<ControllerItem*> changed(items.begin(), items.end());
    // The loop above skips null items, and the refresh must not receive them either.
    std::erase(changed, nullptr);
    refreshChangedItems(changed, true);
    resumeFieldEditing(pause);
    if (_outliner_document) {
        _outliner_document->hideProgress();
        _outliner_document->validatePanelButtons();
    }
}

// Keeps the text as a "style-tag" rule in the item's own stylesheet set, where setTag writes into
// the cell. The new rule is added to the set the item already has, so its other rules are carried
// along, and the whole set is stored through the pointer.
void ControllerDocument::setTagString(const QString& string, ControllerItem* item)
{
    if (!item)
        return;
    Ref<Dictionary> rule = Dictionary::create();
    rule->setObject(QStringLiteral("style-tag"), QStringLiteral("format"));
    rule->setObject(FieldItem, QStringLiteral("field"));
    rule->setObject(0, QStringLiteral("level from"));
    rule->setObject(0, QStringLiteral("level to"));
    // For an empty text the rule is still added, but without a value.
    if (!string.isEmpty())
        rule->setObject(string, KeyValue);
    Ref<Dictionary> set = stylesheetsForItem(item, columnManager().columnsDictionary(), true);
    if (!set)
        set = Dictionary::create();
    addRuleForIdentifierToStylesheet(rule, FieldItem, set);
    Ref<Dictionary> pointer = item->pointerDictionary();
    pointer->setObject(set, kStylesheet);
    Ref<Array> pointers = Array::create();
    pointers->addObject(pointer);
    setStylesheetsWithPointers(pointers);
    setUndoActionName(QStringLiteral("Change Tag"));
    if (_outliner_document)
        _outliner_document->setBaseSplitViewNeedsDisplay();
    if (StylingServices* services = stylingServices(); services && services->isStyleSheetPanelVisible())
        postNotification(QStringLiteral("ZiV validate panel update"));
}

// Brings the cached copy in each linked entry up to date with its file, writing into the entries
// in place and registering no undo step. Entries without file info are passed over.
void ControllerDocument::updateStylesheetsInTags()
{
    Ref<Array> tags = documentTags();
    if (!tags)
        return;
    const QString base = _outliner_document ? _outliner_document->documentFileName() : QString();
    bool changed = false;
    for (const Value& tagValue : *tags) {
        Ref<Dictionary> tag = tagValue.toDictionary();
        Ref<Array> entries = tag ? tag->arrayForKey(kStylesheet) : nullptr;
        if (!entries)
            continue;
        for (const Value& entryValue : *entries) {
            Ref<Dictionary> entry = entryValue.toDictionary();
            Ref<Dictionary> info = entry ? entry->dictionaryForKey(kFileInfo) : nullptr;
            if (!info)
                continue;
            const QString path = pathFromResourceLocationDictionaryWithBasePath(info, base);
            // A link may name any file: only stylesheet files are followed, and a missing or
            // unreadable one leaves the cached copy (often the only copy) in place.
            if (path.isEmpty() || !isStylesheetFileExtension(path)) {
                // Logged only when the link goes from working to broken, since the flag is set
                // just after; later updates stay quiet.
                if (!entry->boolForKey(kLinkBroken))
                    ADVANCED_LOG("*** Linked stylesheet not found. %@", path);
                entry->setObject(true, kLinkBroken);
                continue;
            }
            // The location is written afresh from the path just resolved, relative to the
            // document's present file name.
            entry->setObject(resourceLocationDictionaryWithPathAndBasePath(path, base), kFileInfo);
            QByteArray bytes;
            Ref<Dictionary> content = readStylesheetFile(path, &bytes);
            if (!content) {
                ADVANCED_LOG("*** Linked stylesheet unreadable. %@", path);
                entry->setObject(true, kLinkBroken);
                continue;
            }
            // A readable file mends the link even when its content is unchanged and the loop goes
            // on to the next entry.
            entry->removeObjectForKey(kLinkBroken);
            const QString digest = QString::fromLatin1(md5Digest(bytes).toHex());
            const bool cached = entry->containsKey(kStylesheetDocument);
            const QString old = entry->stringForKey(kHash);
            // Skipping needs both a cached copy and an equal digest; an entry with a hash but no
            // copy is loaded.
            if (cached && old == digest)
                continue;
            if (cached)
                ADVANCED_LOG("Reload stylesheet. %@\t%@", digest, old);
            else
                ADVANCED_LOG("Load stylesheet. %@", digest);
            entry->setObject(content, kStylesheetDocument);
            entry->setObject(digest, kHash);
            changed = true;
        }
    }
    // Only newly loaded content calls for restyling. A changed link flag or location alone does
    // not.
    if (!changed)
        return;
    const EditingPause pause = pauseFieldEditing();
    updateAndApplyStylesheetCache();
    resumeFieldEditing(pause);
}

// The entry's number is the style's position in the list and comes back as the index of
// setNamedStyleToItem, so the menu has to be rebuilt whenever the list changes, as setTags does.
std::vector<MenuEntry> ControllerDocument::namedStyleMenuEntries() const
{
    std::vector<MenuEntry> entries;
    Ref<Array> tags = documentTags();
    if (!tags)
        return entries;
    QStringList titles;
    for (qsizetype i = 0; i < tags->count(); ++i) {
        Ref<Dictionary> tag = tags->objectAtIndex(i).toDictionary();
        QString title = tag ? plainStringOf(tag->objectForKey(kName)) : QString();
        if (title.isEmpty())
            title = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
        // Equal titles are told apart by adding ideographic spaces until the title is new: three
        // unnamed styles get "Untitled" with none, one and two of them.
        while (titles.contains(title))
            title += QChar(0x3000);
        titles.append(title);
        entries.push_back({title, QStringLiteral("setNamedStyleToItem:"), int(i), 0});
    }
    return entries;
}

void ControllerDocument::flushMenusForNamedStyles()
{
    if (StyleExtrasServices* extras
        = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr)
        extras->setNamedStyleMenuItems({});
}

// Flushes first, so that while the window frame is not yet initialised the menu stays empty
// instead of showing old entries. Without styling services there is no such flag to wait for, and
// the menu is filled at once.
void ControllerDocument::constructMenusForNamedStyles()
{
    flushMenusForNamedStyles();
    StyleExtrasServices* extras = _outliner_document ? _outliner_document->styleExtrasServices() : nullptr;
    StylingServices* services = stylingServices();
    if (extras && (!services || services->windowFrameInitFlag()))
        extras->setNamedStyleMenuItems(namedStyleMenuEntries());
}

} // namespace ziv
