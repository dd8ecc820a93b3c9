// How content reaches a document: a stored dictionary becomes the live model, a new document gets
// its root item, older documents are converted, and an import is merged into a fresh document.
#include "document/OutlinerDocument.h"

#include "document/DocumentAttributes.h"
#include "document/PackageCleanup.h"
#include "model/ControllerItem.h"
#include "model/ModelDefaults.h"
#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "platform/services/StringTables.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "platform/values/Archiver.h"
#include "stylesheet/ApplyStylesheet.h"
#include "stylesheet/DefaultStylesheets.h"
#include "stylesheet/ItemStylesheets.h"
#include "stylesheet/StyleSheetManager.h"
#include "toolbox/AdvancedLog.h"
#include "toolbox/Numbers.h"
#include "toolbox/TextAttributes.h"
#include "toolbox/Utilities.h"
#include "document/DocumentStrings.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace ziv {

namespace {

// Turns stored dictionaries into the live outline and gives its top item stylesheets.
// restoreModelFromDictionary is the common path: items first, then the outline that arranges them,
// then the stylesheet caches. makeNewDocument and the import both start from createNewRootItem;
// the import then shapes its dictionary to fit, sends it through that path, merges its rules with
// the base ones and applies leftover text formatting last. Older data is converted separately:
// convertQurItemsToZiV rewrites a dictionary's links as connections, and preProcessObsoletedData
// works on live items.
const QString kPostProcessKey = QStringLiteral("ziv text attributes for post process");
// Holds a run's links and its text ID in older documents; convertQurItemsToZiV replaces it with a
// connection anchor.
const QString kTextLinkKey = QStringLiteral("ziv text link");

// The base stylesheets of a new root: those of the file "global.defaultStylesheetPath" names,
// else the built-in ones.
Ref<Dictionary> baseStylesheets(const Ref<Dictionary>& defaults)
{
    // An empty path, a file that cannot be opened, and an archive without a "stylesheet"
    // dictionary all lead to the built-in stylesheets, so a bad setting never stops a new
    // document.
    const QString path = defaults->stringForKey(QStringLiteral("global.defaultStylesheetPath"));
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const Ref<Dictionary> stored = unarchiveObjectWithData(file.readAll()).toDictionary();
            if (Ref<Dictionary> set
                = stored ? stored->dictionaryForKey(QStringLiteral("stylesheet")) : nullptr)
                return set;
        }
    }
    return defaultStylesheets();
}

// The attributes an import may set on its text: the text system's own and the system's own.
bool isKnownTextAttribute(const QString& name)
{
    // Built on the first call and kept for the rest of the run. The explicit names are joined with
    // the text system's own list; a name found in both is held once.
    static const QSet<QString> known = [] {
        QSet<QString> names;
        for (const QString& key : standardTextAttributes()->allKeys())
            names.insert(key);
        for (const QString& key :
            {FontAttributeName, ForegroundColorAttributeName, BackgroundColorAttributeName, KernAttributeName,
                LigatureAttributeName, ObliquenessAttributeName, SuperscriptAttributeName,
                ExpansionAttributeName, BaselineOffsetAttributeName, UnderlineStyleAttributeName,
                ShadowAttributeName, StrikethroughColorAttributeName, StrikethroughStyleAttributeName,
                StrokeColorAttributeName, StrokeWidthAttributeName, UnderlineColorAttributeName,
                ParagraphStyleAttributeName, LinkAttributeName})
            names.insert(key);
        return names;
    }();
    return known.contains(name);
}

// Applies one record of name, value and range to the text. Names of the font kind change the font
// run by run, so that size, face and traits not named by the entry can survive; other names are
// set over the whole range at once.
void applyPostProcessEntry(AttributedString& text, const Ref<Dictionary>& entry, const Ref<Font>& fieldFont)
{
    const QString name = entry->stringForKey(QStringLiteral("name"));
    const Value value = entry->objectForKey(QStringLiteral("value"));
    const Range range = entry->objectForKey(QStringLiteral("range")).toRange();
    // An entry that starts before the text or reaches past its end is dropped whole, not cut to
    // fit.
    if (range.location < 0 || range.location + range.length > text.length())
        return;
    FontManager& fonts = FontManager::sharedFontManager();
    const bool isFontEntry = name == u"ziv font name for post process"
        || name == u"ziv text size for post process" || name == u"ziv bold font for post process"
        || name == u"ziv italic font for post process";
    if (!isFontEntry) {
        // An import names the attribute: only attributes the text system knows are set.
        if (!isKnownTextAttribute(name)) {
            ADVANCED_LOG("*** import: unknown text attribute ignored: %@", name);
            return;
        }
        text.addAttribute(name, value, range);
        return;
    }
    qsizetype index = range.location;
    const qsizetype end = range.location + range.length;
    // Each pass handles one font run. For an entry over 2 to 8 and font runs 0 to 5 and 5 to 15,
    // the first pass changes 2 to 5 and moves the index to 5; the second changes 5 to 8 and ends
    // the loop.
    do {
        Range run;
        Ref<Font> font = text.attributeAtIndex(FontAttributeName, index, &run).as<Font>();
        // Text without a font of its own starts from the field's font, or from the system font at
        // 12 points if the field has none.
        if (!font)
            font = fieldFont ? fieldFont : Font::systemFontOfSize(12);
        Ref<Font> changed = font;
        // Only the face changes; the run keeps its point size. A null result is caught below and
        // leaves the run's font as it was.
        if (name == u"ziv font name for post process")
            changed = Font::fontWithName(value.toString(), font->pointSize());
        else if (name == u"ziv text size for post process")
            changed = fonts.convertFontToSize(font, value.toDouble());
        else if (name == u"ziv bold font for post process")
            changed = font->isBold() ? fonts.convertFontToNotHaveTrait(font, BoldFontMask)
                                     : fonts.convertFontToHaveTrait(font, BoldFontMask);
        else
            changed = font->isItalic() ? fonts.convertFontToNotHaveTrait(font, ItalicFontMask)
                                       : fonts.convertFontToHaveTrait(font, ItalicFontMask);
        // An empty run would not move the index forward, and the loop would never end.
        if (run.length <= 0)
            break;
        // The run of one font can reach past the entry's range (a text without fonts is one
        // run): only the range changes.
        const qsizetype runEnd = std::min(run.location + run.length, end);
        const Range changedRange {std::max(run.location, range.location), runEnd - std::max(run.location, range.location)};
        if (changed && changedRange.length > 0)
            text.addAttribute(FontAttributeName, Value(changed), changedRange);
        index = runEnd;
    } while (index < end && index < text.length());
}

} // namespace

void OutlinerDocument::installStorageHooks()
{
    // The hooks are shared by all documents of the process, so they are installed once, whichever
    // document asks first.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    installItemStylesheetService();
    // Text that leaves its package (copies, the clipboard, undo's copies) carries the bytes of
    // its attached files instead of links into the package.
    ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes()
        = [](AttributedString& text, const QString& packagePath) {
              // The hook is handed a plain reference while the converter takes a Ref, so the text
              // is wrapped; the caller's own text is the one converted.
              convertSymbolicLinkFileWrapperToRegularOnes(Ref<AttributedString>(&text), packagePath);
          };
}

// Items are made before the outline is read, because the outline's nodes only name items by ID.
// With takeOver the caller's two containers are emptied on the way and must not be used
// afterwards; without it they are left as they were.
void OutlinerDocument::restoreModelFromDictionary(
    const Ref<Dictionary>& items, const Ref<Array>& outlineArray, bool takeOver)
{
    std::uint64_t counter = 0;
    _window->setProgressionMessage(guiString(QStringLiteral("Restoring Items")));
    _document->itemsFromItemsDictionary(items, &counter, takeOver);
    // What was read is given up: its containers go now, before the caches below are made, so
    // that the peak of an opening holds the outline once. Their pages stay with the allocator
    // for the register and caches that follow: handed back to the system here, each would be
    // faulted in again, which cost more than the whole of the restoring. The reader hands back
    // what is left once the document is read.
    if (takeOver && items)
        items->removeAllObjects();
    counter = 0;
    _window->setProgressionMessage(guiString(QStringLiteral("Restoring Outlines")));
    _document->outlinesFromOutlineArray(outlineArray, &counter);
    if (takeOver && outlineArray)
        outlineArray->removeAllObjects();

    // Rebuilding the caches files every item under its level at the end: filing them here too
    // would walk a large outline once more for nothing.
    OutlineItem* top = _document->outline().topItem();
    // With no top item the cache rebuild below does not run, so the levels have to be filed here.
    if (!top)
        _document->outline().updateLevelTable();
    if (top) {
        // Whether the top item came with rules of its own: every package the program writes does.
        bool hadRules = false;
        // The visit stops at the first field with a non-empty rule list, as one is enough to
        // decide. It has to come before the defaults are added, or the added rules would be taken
        // for the document's own.
        top->forEachFieldEntry([&hadRules](const QString&, const QString& key, const Value& value) {
            if (key == KeyStylesheet)
                if (const Ref<Array> own = value.toArray(); own && !own->isEmpty())
                    hadRules = true;
            return !hadRules;
        });
        const QStringList added = addDefaultStylesheetsToTopItem(top);
        for (const QString& field : added)
            ADVANCED_LOG("*** add default style sheet to %@", field);
        counter = 0;
        _window->setProgressionMessage(guiString(QStringLiteral("Restoring Style Sheets")));
        // Must follow the adding of default rules, so that the caches include them.
        _document->rebuildStyleSheetCacheFromItem(top, &counter,
            _leavesStatisticsForLater ? Document::Statistics::LeaveForLater : Document::Statistics::CountNow);
        // The items' stored looks followed no rules of the fields given rules here: they take
        // them now, as items made later do, instead of showing without them until those rules
        // change. A document that had rules for every field pays nothing. One whose top item had
        // no rules at all was written without the program's styling and is shown as stored.
        if (hadRules && !added.isEmpty())
            top->walkFamilies(top, true, [&added](OutlineItem* item, bool) {
                if (StyledItem* styled = item->asStyledItem())
                    applyCompiledStylesheetFields(styled, added);
                return OutlineItem::WalkStep::Continue;
            });
    }
    // Building and styling the items may have listed them as changed, but a document that was just
    // read has no edits.
    _document->outline().clearChangedItemsList();
    _document->outline().clearValueChangedItemsList();
}

// Makes a styled root titled "Root" but does not put it in the outline: the caller adds it and
// sets it as top item. The stylesheets and their cache come before the title, whose text
// attributes are asked of the root itself.
Ref<OutlineViewItem> OutlinerDocument::createNewRootItem()
{
    Ref<OutlineViewItem> root = OutlineViewItem::initWithDocument(this);
    root->setCreatedDate(QDateTime::currentDateTime());
    _lifecycle->registerSpecialColumnDictionaries();
    setStylesheets(baseStylesheets(copiedDefaults()), root.get());
    root->updateStylesheetArrayCacheWithColumns(&_document->columns());
    _lifecycle->registerTitlesForSpecialColumns();
    Ref<AttributedString> title = AttributedString::create(guiString(QStringLiteral("Root")));
    // With no attributes for the field the title stays plain text.
    if (Ref<Dictionary> attributes = root->textAttributesForField(FieldText))
        title->addAttributes(*attributes, Range {0, title->length()});
    root->setString(title, FieldText);
    // Runs after the title is set, so that the rules act on the final text.
    if (root->stylesheetArrayCache())
        root->applyStylesheetArrayWithColumns(&_document->columns());
    root->setBool(true, QStringLiteral("expand"), FieldItem);
    return root;
}

// Any earlier content is dropped first. The undo actions and the change count are cleared last, so
// that making the root can neither be undone nor count as an edit.
void OutlinerDocument::makeNewDocument()
{
    doInitialization();
    Ref<OutlineViewItem> root = createNewRootItem();
    Outline& outline = _document->outline();
    outline.addItem(root.get(), false, true);
    outline.setTopItem(root.get());
    outline.reconstructSerializedItemsIDs();
    undoManager().removeAllActions();
    updateChangeCount(DocumentChange::Cleared);
}

// Rewrites the stored dictionary in place, before it becomes live items. The first pass cuts dates
// and embeds attached files; the second collects one connection request for each usable link,
// removes the old link data and hands all requests over together.
void OutlinerDocument::convertQurItemsToZiV(const Ref<Dictionary>& dictionary)
{
    const Ref<Dictionary> items
        = dictionary ? dictionary->dictionaryForKey(QStringLiteral("items")) : nullptr;
    if (!items)
        return;
    // Dates: plain dates to the second.
    const QString packagePath = fileName();
    items->forEach([&packagePath](const QString&, const Value& stored) {
        const Ref<Dictionary> item = stored.toDictionary();
        if (!item)
            return;
        item->forEach([&packagePath](const QString&, const Value& fieldValue) {
            const Ref<Dictionary> field = fieldValue.toDictionary();
            if (!field)
                return;
            const Value value = field->objectForKey(KeyValue);
            if (value.type() == Value::Type::Date) {
                // The date is rebuilt from its local calendar parts without milliseconds:
                // 10:15:30.750 becomes 10:15:30.
                const QDateTime date = value.toDateTime().toLocalTime();
                field->setObject(
                    Value::date(dateWithYearMonthDayHourMinuteSecond(date.date().year(), date.date().month(),
                        date.date().day(), date.time().hour(), date.time().minute(), date.time().second())),
                    KeyValue);
            } else if (auto text = value.as<AttributedString>(); text && text->isMutable()) {
                convertSymbolicLinkFileWrapperToRegularOnes(text, packagePath);
            }
        });
    });

    // Links become connections.
    Ref<Array> requests = Array::create();
    int itemIndex = 0;
    items->forEach([&](const QString&, const Value& stored) {
        const Ref<Dictionary> item = stored.toDictionary();
        // The two counters here serve only the log; the item count also includes entries that are
        // not dictionaries.
        ++itemIndex;
        if (!item)
            return;
        const Ref<Dictionary> itemField = item->dictionaryForKey(FieldItem);
        const Value uniqueId = itemField ? itemField->objectForKey(KeyUniqueId) : Value();
        item->forEach([&](const QString& fieldName, const Value& fieldValue) {
            const Ref<Dictionary> field = fieldValue.toDictionary();
            if (!field)
                return;
            // A link stored in the item's own row joins whole items, so neither end of its request
            // names a field.
            const bool itemRow = fieldName == FieldItem;
            // The request that makes one link of the field (of a run of its text, with the text's
            // id) a connection; null for a link that names no destination.
            const auto requestFor = [&](const Value& link, const Value& textId) -> Ref<Dictionary> {
                // A copy is edited, so that taking out the field does not alter the stored link.
                Ref<Dictionary> destination = link.toDictionary() ? link.toDictionary()->mutableCopy() : nullptr;
                if (!destination)
                    return nullptr;
                if (itemRow)
                    destination->removeObjectForKey(QStringLiteral("field"));
                // A text link in the field "note" of item 7 gives a source with ID 7, field "note"
                // and the run's text ID. The same link in the item row gives a source without a
                // field.
                Ref<Dictionary> source = Dictionary::create({{QStringLiteral("ID"), uniqueId}});
                if (!itemRow)
                    source->setObject(Value(fieldName), QStringLiteral("field"));
                source->setObject(textId, QStringLiteral("text ID"));
                return Dictionary::create({{QStringLiteral("direction"), 1}, {QStringLiteral("source"), source},
                    {QStringLiteral("destination"), destination}});
            };
            if (const Ref<Array> links = field->arrayForKey(QStringLiteral("links"))) {
                int linkIndex = 0;
                for (const Value& link : *links) {
                    ++linkIndex;
                    if (const Ref<Dictionary> request = requestFor(link, Value())) {
                        requests->addObject(request);
                        ADVANCED_LOG(
                            "\n\tfield [%d: %d,\t%@]\t%@", itemIndex, linkIndex, fieldName, Value(request));
                    }
                }
            }
            // Links are removed once their requests exist. Referrers go without any request of
            // their own: connections are made from the links alone.
            field->removeObjectForKey(QStringLiteral("links"));
            field->removeObjectForKey(QStringLiteral("referrers"));
            auto text = field->objectForKey(KeyValue).as<AttributedString>();
            // Field links are already converted at this point; only the search for links inside
            // the text is skipped.
            if (!text || !text->isMutable() || text->length() == 0)
                return;
            int linkIndex = 0;
            text->enumerateAttribute(
                kTextLinkKey, Range {0, text->length()}, [&](const Value& run, Range range, bool*) {
                    const Ref<Dictionary> textLink = run.toDictionary();
                    const Ref<Array> links
                        = textLink ? textLink->arrayForKey(QStringLiteral("links")) : nullptr;
                    if (!links || links->count() == 0)
                        return;
                    const Value textId = textLink->objectForKey(QStringLiteral("text ID"));
                    for (const Value& link : *links) {
                        ++linkIndex;
                        if (const Ref<Dictionary> request = requestFor(link, textId)) {
                            requests->addObject(request);
                            ADVANCED_LOG("\n\ttext [%d: %@,\t%@]\t%@", linkIndex, Value::range(range), fieldName,
                                Value(request));
                        }
                    }
                });
            // The anchors stay as connection anchors once the links are gone.
            std::vector<std::pair<Range, Value>> anchors;
            // Ranges are gathered first and changed afterwards, because adding attributes during
            // the enumeration would alter the runs being walked.
            text->enumerateAttribute(
                kTextLinkKey, Range {0, text->length()}, [&](const Value& run, Range range, bool*) {
                    const Ref<Dictionary> textLink = run.toDictionary();
                    const Ref<Array> links
                        = textLink ? textLink->arrayForKey(QStringLiteral("links")) : nullptr;
                    if (links && links->count() > 0)
                        anchors.emplace_back(range, textLink->objectForKey(QStringLiteral("text ID")));
                });
            // The anchor carries the same text ID as the source of the run's requests, which ties
            // the connection to this stretch of text. Runs whose link list is empty get no anchor
            // and merely lose the old attribute.
            for (const auto& [range, textId] : anchors)
                text->addAttribute(TextConnectionAttributeName, textId, range);
            text->removeAttribute(kTextLinkKey, Range {0, text->length()});
        });
    });
    // The requests are stored as records only if the lifecycle object did not take them; doing
    // both would make each connection twice.
    if (requests->count() > 0 && !_lifecycle->changeConnectionsWithObjects(requests))
        storeConnectionRequests(requests);
}

void OutlinerDocument::storeConnectionRequests(const Ref<Array>& requests)
{
    // Without a controller the new connections go straight into the stored records, with the
    // ids the controller would give them.
    const Ref<Dictionary>& attributes = _document->attributes();
    Ref<Array> connections = attributes->arrayForKey(attribute_keys::kConnectionDescription);
    // Existing records are kept and the new ones appended; a document without connections starts
    // with an empty list.
    connections = connections ? connections->mutableCopy() : Array::create();
    for (const Value& request : *requests) {
        // The ID goes into a copy, so the caller's requests stay unchanged.
        Ref<Dictionary> record = request.toDictionary()->mutableCopy();
        record->setObject(Value::unsignedInteger(randomIdWithObject(record.get(), std::rand())),
            attribute_keys::kConnectionUniqueId);
        connections->addObject(record);
    }
    attributes->setObject(connections, attribute_keys::kConnectionDescription);
}

// Concerns format versions up to and including 1.13 and only documents whose file exists: 1.12 is
// converted, 1.14 is left alone.
void OutlinerDocument::preProcessObsoletedData()
{
    const double version = _document->attributeForKey(QStringLiteral("document.format_version")).toDouble();
    if (version > 1.13 || fileName().isEmpty() || !QFileInfo::exists(fileName()))
        return;
    ADVANCED_LOG("Converting PICT images to PNG");
    for (OutlineItem* item : _document->outline().items()) {
        if (auto* controllerItem = dynamic_cast<ControllerItem*>(item)) {
            // A failure is logged with the item's serial number and the walk goes on, so one bad
            // image does not keep the others from being converted.
            try {
                controllerItem->convertPictFromPng();
            } catch (const std::exception& e) {
                ADVANCED_LOG("preProcessObsoletedData: [%d] Caught %@: %@", item->serialNumber(),
                    QStringLiteral("std::exception"), QString::fromLocal8Bit(e.what()));
            }
        }
    }
}

// Merges an import into the document. A null import returns false before anything is touched.
// False after that means the reading left no top item, and by then the document's attributes have
// already been replaced.
bool OutlinerDocument::restoreDocumentWithImportedDictionary(
    const Ref<Dictionary>& imported, bool applyDefaultStylesheet, const Ref<Dictionary>& postProcessing)
{
    if (!imported)
        return false;
    Ref<OutlineViewItem> root = createNewRootItem();
    Outline& outline = _document->outline();
    outline.addItem(root.get(), false, true);
    outline.setTopItem(root.get());

    // The shaping below works on a copy, so replaced entries do not show up in the caller's
    // dictionary.
    Ref<Dictionary> dictionary = imported->mutableCopy();
    Ref<Dictionary> attributes = dictionaryFromDocument();
    // The document's own attributes form the base and the import's win where both have a key.
    if (Ref<Dictionary> own = imported->dictionaryForKey(QStringLiteral("attributes")))
        attributes->addEntriesFromDictionary(*own);
    dictionary->setObject(attributes, QStringLiteral("attributes"));
    const Ref<Array> topNodes = imported->arrayForKey(QStringLiteral("outline"));
    // An outline has one top item, so several top nodes are put under the new root: A, B and C
    // become one node with the root's ID and the three as descendants. A single node is passed on
    // as it is.
    if (topNodes && topNodes->count() > 1)
        dictionary->setObject(
            Array::create({Dictionary::create(
                {{QStringLiteral("ID"), root->uniqueIdValue()}, {QStringLiteral("descendants"), topNodes}})}),
            QStringLiteral("outline"));
    Ref<Dictionary> items = imported->dictionaryForKey(QStringLiteral("items"));
    // An import without items still gets an empty dictionary, so the restoring has one to read.
    dictionary->setObject(items ? items->mutableCopy() : Dictionary::create(), QStringLiteral("items"));

    Columns& columns = _document->columns();
    if (Ref<Dictionary> importedColumns = imported->dictionaryForKey(QStringLiteral("columns"))) {
        // Written after the import's attributes were merged, so it overrides a display mode the
        // import brought.
        attributes->setObject(Value(-1), QStringLiteral("document.column_display_mode"));
        importedColumns->forEach([&](const QString& identifier, const Value& value) {
            const Ref<Dictionary> description
                = value.toDictionary() ? value.toDictionary() : Dictionary::create();
            // A column the document already has takes only the width, rounded (62.6 becomes 63),
            // and is made visible. Its title and place stay, whatever the import says about them.
            if (columns.columnsDictionary()->containsKey(identifier)) {
                const Ref<Dictionary> column = columns.columnsDictionary()->dictionaryForKey(identifier);
                if (!column)
                    return;
                if (description->containsKey(QStringLiteral("width")))
                    column->setObject(
                        Value(std::round(description->objectForKey(QStringLiteral("width")).toDouble())),
                        QStringLiteral("width"));
                columns.setColumnVisible(true, column);
                return;
            }
            // A new column without a width gets 60.
            const double width = description->containsKey(QStringLiteral("width"))
                ? description->objectForKey(QStringLiteral("width")).toDouble()
                : 60.0;
            const QString right = description->stringForKey(QStringLiteral("preferred right column"));
            QString left = description->stringForKey(QStringLiteral("preferred left column"));
            // With no neighbour named on either side, the column is placed by the outline column.
            if (left.isEmpty() && right.isEmpty())
                left = QStringLiteral("_column_outline");
            const Value titleValue = description->objectForKey(QStringLiteral("title"));
            Ref<AttributedString> title;
            // Styled title text is used as it is; a plain title gets the default title attributes,
            // and with no title at all the column's identifier is shown.
            if (auto attributed = titleValue.as<AttributedString>(); attributed && attributed->length() > 0)
                title = attributed;
            else
                title = AttributedString::create(
                    !titleValue.toString().isEmpty() ? titleValue.toString() : identifier,
                    defaultTextAttributesForColumnTitle());
            columns.addColumnWithIdentifier(
                identifier, float(width), QStringLiteral("text"), true, true, right, left, Value(title));
            // The new column's text rules are stored on the root under the column's identifier.
            root->setObjectNoValueChange(
                Value(defaultStylesheetForType(QStringLiteral("text"))), KeyStylesheet, identifier);
            if (Ref<Dictionary> column = columns.columnsDictionary()->dictionaryForKey(identifier))
                columns.setColumnVisible(true, column);
        });
        // Collected only after every imported column was added or shown, so the lists written to
        // the attributes include the new columns.
        Ref<Array> visible = Array::create();
        for (const QString& identifier : columns.visibleColumnsIdentifiers())
            visible->addObject(Value(identifier));
        attributes->setObject(visible, QStringLiteral("document.visible_columns"));
        attributes->setObject(columns.columnsDictionary(), QStringLiteral("document.columns"));
    }

    // The root made above stays registered as the top item: the tree is read onto it.
    _document->setAttributes(dictionary->dictionaryForKey(QStringLiteral("attributes")));
    // The attributes are in place before the model is read below.
    _documentAttributes->setDocumentAttributes(_document->attributes());
    restoreModelFromDictionary(dictionary->dictionaryForKey(QStringLiteral("items")),
        dictionary->arrayForKey(QStringLiteral("outline")));
    // Asked again, since reading the outline may have set another top item than the root made
    // above.
    OutlineItem* top = outline.topItem();
    if (!top)
        return false;

    const Ref<Dictionary> columnsDictionary = _document->columns().columnsDictionary();
    // The order of these three steps matters: the import's rules are taken before the base
    // stylesheets are set on the top item, and the merge starts from the result after that.
    const Ref<Dictionary> restored = stylesheetsForItem(top, columnsDictionary, true);
    setStylesheets(baseStylesheets(copiedDefaults()), top);
    const Ref<Dictionary> merged = stylesheetsForItem(top, columnsDictionary, true);
    if (restored && merged) {
        restored->forEach([&](const QString& field, const Value& entry) {
            const Ref<Array> rules = entry.toDictionary()
                ? entry.toDictionary()->arrayForKey(QStringLiteral("stylesheet"))
                : nullptr;
            // A field for which the import has no rule list keeps what the merged set already
            // holds.
            if (!rules)
                return;
            // Rules are added from last to first: of three, rule 2 goes in first and rule 0 last.
            for (qsizetype i = rules->count() - 1; i >= 0; --i)
                if (Ref<Dictionary> rule = rules->objectAtIndex(i).toDictionary())
                    addRuleForIdentifierToStylesheet(rule, field, merged);
        });
        setStylesheets(merged, top);
    }
    if (applyDefaultStylesheet) {
        if (auto* viewTop = dynamic_cast<OutlineViewItem*>(top)) {
            // Old caches are flushed, then rebuilt from the merged rules, and only then applied to
            // the tree; applying earlier would use rules from before the merge.
            viewTop->recursiveFlushStylesheetArrayCacheWithItem(top);
            _document->rebuildStyleSheetCacheFromItem(top);
            viewTop->recursiveApplyStylesheetArrayWitItem(top, &_document->columns());
        }
    }

    if (postProcessing && !postProcessing->isEmpty()) {
        // Runs after the stylesheets were applied, so that formatting set directly by the import
        // is not overwritten by the rules.
        if (postProcessing->containsKey(QStringLiteral("text attributes"))) {
            for (OutlineItem* item : outline.items()) {
                auto* styled = static_cast<StyledItem*>(item);
                for (const QString& field :
                    {FieldText, FieldComment, QStringLiteral("_field_speakers_note")}) {
                    auto text = item->objectForKeyDirectly(KeyValue, field).as<AttributedString>();
                    if (!text || !text->isMutable() || text->length() == 0)
                        continue;
                    // The whole list of entries is read from the first character; each entry
                    // carries its own range within the text.
                    const Ref<Array> entries = text->attributeAtIndex(kPostProcessKey, 0).toArray();
                    if (entries) {
                        Ref<Dictionary> fieldAttributes = styled->textAttributesForField(field);
                        const Ref<Font> fieldFont = fieldAttributes
                            ? fieldAttributes->objectForKey(FontAttributeName).as<Font>()
                            : nullptr;
                        for (const Value& entry : *entries)
                            if (Ref<Dictionary> record = entry.toDictionary())
                                applyPostProcessEntry(*text, record, fieldFont);
                    }
                    // Removed over the full length even when no entries were found, so this
                    // working attribute does not stay in the document.
                    text->removeAttribute(kPostProcessKey, Range {0, text->length()});
                }
            }
        }
        if (Ref<Dictionary> headers = postProcessing->dictionaryForKey(QStringLiteral("headers & footers"))) {
            Ref<Dictionary> options = _documentAttributes->printOptions();
            // Existing print options are kept and only the strings present in the import are
            // replaced, so an import with headers alone leaves the footers as they were.
            options = options ? options : Dictionary::create();
            if (headers->containsKey(QStringLiteral("headers string")))
                options->setObject(headers->objectForKey(QStringLiteral("headers string")),
                    QStringLiteral("headers string"));
            if (headers->containsKey(QStringLiteral("footers string")))
                options->setObject(headers->objectForKey(QStringLiteral("footers string")),
                    QStringLiteral("footers string"));
            _documentAttributes->setPrintOptions(options);
        }
    }
    // Every item of an import is new to this document, so unless all are already listed as
    // modified, all are marked.
    if (outline.modifiedItems()->count() < outline.count())
        outline.markAllItemsAsModified();
    return true;
}

} // namespace ziv
