// How rules and whole sets leave and enter the editor: the pasteboard, dragging rules inside
// their field, and the style-sheet library and files.
#include "stylesheet_editors/StyleSheetEditor.h"

#include "controller/StyleExtrasServices.h"
#include "platform/actions/MenuItem.h"
#include "platform/files/ApplicationFolders.h"
#include "platform/services/Pasteboard.h"
#include "platform/services/PlatformLog.h"
#include "platform/services/StringTables.h"
#include "platform/values/Archiver.h"
#include "stylesheet/StylesheetKeys.h"
#include "toolbox/Files.h"
#include "toolbox_widgets/MenuBuilding.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QTreeWidget>

#include <algorithm>

namespace ziv {

namespace {

// Moves rules and whole style-sheet sets between the editor and the outside, as an archived array
// for copy and paste, archived positions for a drag and an archived dictionary for the library and
// files. Paste and drop change one field entry's rules array in place, then rebuild the list,
// redraw the chart and report the rules. Library and file input both end in takeStylesheetSet,
// which merges by field and reports the whole set. A drag depends on call order:
// writeRowsToPasteboard sets _fieldForDraggedRules, validateDrop compares against it, and
// acceptDrop clears it.
const QString kStyleSheetsType = QStringLiteral("Style Sheets");
// Held without the dot, which the file names and filter patterns below add themselves.
const QString kExtension = QStringLiteral("ziv2_stylesheet");

// Finds a rule by object identity, not by content, so two equal rules in one field stay distinct.
// Gives -1 for a null array or a rule that is not in it.
qsizetype indexOfRule(const Ref<Array>& rules, const Dictionary* rule)
{
    for (qsizetype i = 0; rules && i < rules->count(); ++i)
        if (rules->objectAtIndex(i).toObjectPointer() == rule)
            return i;
    return -1;
}

// Drops only the last suffix: /a/Big.blue.ziv2_stylesheet becomes /a/Big.blue, so dots inside a
// file's name survive.
QString pathWithoutExtension(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName();
}

// Without a library service of the application: the library folder itself, a title asked for in
// a dialog, and the file dialogs.
class FolderStyleSheetLibrary : public StyleExtrasServices {
public:
    Ref<Array> styleSheetLibraryList() const override { return getStylesheetsInLibrary(); }
    // Writes the title into the caller's dictionary before archiving it, so the object passed in
    // is changed. Cancelling the dialog leaves both the object and the folder untouched.
    void saveToLibrary(const Ref<Dictionary>& object, const QString& type, const QString& titleKey,
        const QString& extension) override
    {
        bool ok = false;
        const QString title = QInputDialog::getText(nullptr, localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Save to Library")),
            localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Title:")), QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return;
        // A title left empty is stored as it is. Only the file name falls back to Untitled here;
        // constructMenuForStyleSheetLibrary finds its own text for an empty title.
        object->setObject(title, titleKey);
        const QString folder = QDir::home().filePath(libraryDir() + QLatin1Char('/') + type);
        QDir().mkpath(folder);
        // The file name follows the title, made safe for a path and unique in the folder.
        QString base = title.trimmed().isEmpty() ? QStringLiteral("Untitled") : title.trimmed();
        // A slash would be read as a folder boundary. With both replacements a title of A/B: x
        // gives the base name A-B- x.
        base.replace(QLatin1Char('/'), QLatin1Char('-'));
        base.replace(QLatin1Char(':'), QLatin1Char('-'));
        // A leading dot would make the file hidden on Unix-like systems.
        if (base.startsWith(QLatin1Char('.')))
            base.prepend(QLatin1Char('_'));
        QString path = folder + QLatin1Char('/') + base + QLatin1Char('.') + extension;
        // Takes the first free name: if Blue and Blue 2 exist with this extension, n stops at 3.
        // The number goes before the extension, so the suffix still marks the file type.
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = folder + QLatin1Char('/') + base + QStringLiteral(" %1.").arg(n) + extension;
        write(object, path);
    }
    void saveToFile(const Ref<Dictionary>& object, const QString& type, const QString& titleKey,
        const QString& extension) override
    {
        (void)type;
        (void)titleKey;
        const QString path = QFileDialog::getSaveFileName(nullptr, QString(), QString(), QStringLiteral("*.") + extension);
        // A cancelled dialog gives an empty path and nothing is written. The extension is added
        // only when missing: Blue becomes Blue.ziv2_stylesheet, while a name that already ends so
        // is kept.
        if (!path.isEmpty())
            write(object, path.endsWith(QLatin1Char('.') + extension) ? path : path + QLatin1Char('.') + extension);
    }
    // Joins the patterns with blanks into one Qt filter, so files of all the given extensions show
    // together. Returns an empty string when the dialog is cancelled.
    QString chooseFileWithExtensions(const QStringList& extensions) override
    {
        QStringList patterns;
        for (const QString& extension : extensions)
            patterns.append(QStringLiteral("*.") + extension);
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(), patterns.join(QLatin1Char(' ')));
    }

private:
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was. A failure is logged and not returned to the caller.
    static void write(const Ref<Dictionary>& object, const QString& path)
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(archivedDataWithRootObject(object)) < 0 || !file.commit())
            platformLog(QStringLiteral("*** can't write style sheet: %1").arg(path));
    }
};

// One shared instance, built on first use and kept until the program ends, so the pointers the
// editor's methods take to it stay valid.
FolderStyleSheetLibrary& folderLibrary()
{
    static FolderStyleSheetLibrary library;
    return library;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Copy and paste

void StyleSheetEditor::copy()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    // Field rows in the selection are skipped. A selection of fields alone writes an empty array,
    // which paste turns away.
    Ref<Array> rules = Array::create();
    for (int row : rows)
        if (const Ref<Dictionary> rule = itemAtRow(row); isRuleRow(rule))
            rules->addObject(rule);
    Pasteboard* board = pasteboard();
    board->declareTypes({StyleSheetRulePBoardType});
    board->setData(archivedDataWithRootObject(rules), StyleSheetRulePBoardType);
}

// Inserts after the last selected rule, or at the top of the field when the last selected row is a
// field. A rule whose format the field does not allow stays out of the set but is still part of
// the report.
void StyleSheetEditor::paste()
{
    Pasteboard* board = pasteboard();
    const std::vector<int> rows = selectedRows();
    if (!board->availableType(StyleSheetRulePBoardType) || rows.empty())
        return;
    endEditing();
    const int anchorRow = rows.back();
    const Ref<Array> pasted = unarchiveObjectWithData(board->dataForType(StyleSheetRulePBoardType)).toArray();
    if (!pasted || pasted->isEmpty())
        return;
    const Ref<Dictionary> entry = fieldDictionaryForRuleAtRow(anchorRow);
    if (!entry)
        return;
    const QStringList allowed = formatsForKind(entry->stringForKey(EntryType));
    Ref<Array> rules = entry->arrayForKey(EntryStylesheet);
    // A field without rules may have no array yet. The new one is attached at once so that the
    // inserts below reach the entry; it is taken off again if it stays empty.
    if (!rules) {
        rules = Array::create();
        entry->setObject(rules, EntryStylesheet);
    }
    const Ref<Dictionary> anchor = itemAtRow(anchorRow);
    qsizetype position = 0;
    if (isRuleRow(anchor)) {
        // With rules A B C and B as the anchor, index is 1 and the first pasted rule goes to
        // position 2, before C. An anchor that is not found sends the rules to the end.
        const qsizetype index = indexOfRule(rules, anchor.get());
        position = index < 0 ? rules->count() : index + 1;
    }
    Ref<Array> records = Array::create();
    const QString field = entry->stringForKey(EntryField);
    Ref<Dictionary> lastInserted;
    Ref<Dictionary> lastPasted;
    for (const Value& value : *pasted) {
        const Ref<Dictionary> rule = value.toDictionary();
        // Only rule dictionaries enter a set: anything else on the pasteboard is dropped.
        if (!rule)
            continue;
        // Tracked apart from lastInserted, so the code after the loop can tell whether the last
        // pasted rule really went in.
        lastPasted = rule;
        records->addObject(Dictionary::create({{QStringLiteral("rule"), rule}, {QStringLiteral("field"), field}}));
        if (!allowed.contains(rule->stringForKey(RuleFormat)))
            continue;
        if (position >= rules->count())
            rules->addObject(rule);
        else
            rules->insertObject(rule, position);
        // Moving on after each insert keeps the pasted rules in their pasteboard order; a fixed
        // position would reverse them.
        ++position;
        lastInserted = rule;
    }
    if (rules->isEmpty())
        entry->removeObjectForKey(EntryStylesheet);
    // The list is rebuilt before the field is opened and the rule selected, because the new rules
    // have no tree items until then.
    reloadRuleList();
    expandField(entry);
    // If the last rule was turned away, nothing is selected here, even when earlier ones were
    // inserted.
    if (lastInserted && lastInserted.get() == lastPasted.get())
        selectRowOfRule(lastInserted);
    redrawChart();
    reportChange(records);
}

// ---------------------------------------------------------------------------------------------
// Dragging rules inside their field

bool StyleSheetEditor::writeRowsToPasteboard(const std::vector<int>& rows, Pasteboard& board)
{
    // Cleared first, so a refused drag cannot leave the field of an earlier drag behind for
    // validateDrop.
    _fieldForDraggedRules = nullptr;
    if (rows.empty())
        return false;
    for (int row : rows)
        if (!isRuleRow(itemAtRow(row)))
            return false;
    _fieldForDraggedRules = fieldDictionaryForRuleAtRow(rows.front());
    const Ref<Array> rules = _fieldForDraggedRules ? _fieldForDraggedRules->arrayForKey(EntryStylesheet) : nullptr;
    // Positions travel, not the rules: the drop moves the existing objects inside their array. The
    // positions hold only as long as that array is unchanged.
    Ref<Array> indexes = Array::create();
    for (int row : rows) {
        const qsizetype index = indexOfRule(rules, itemAtRow(row).get());
        // Rules of another field cannot travel with the first one's.
        if (index < 0) {
            _fieldForDraggedRules = nullptr;
            return false;
        }
        indexes->addObject(Value(int(index)));
    }
    board.declareTypes({StyleSheetRuleIndexesPBoardType});
    board.setData(archivedDataWithRootObject(indexes), StyleSheetRuleIndexesPBoardType);
    return true;
}

// A drop is valid only on the very field object the drag started from, compared by address, and
// only at a place among its children, which -1 is not.
bool StyleSheetEditor::validateDrop(Pasteboard& board, const Ref<Dictionary>& proposedItem, int childIndex) const
{
    return board.availableType(StyleSheetRuleIndexesPBoardType) && childIndex != -1 && proposedItem
        && _fieldForDraggedRules && proposedItem.get() == _fieldForDraggedRules.get();
}

// Moves the dragged rules as one block, in the order their positions were written. The checks come
// before the first removal, so a refused drop changes nothing.
bool StyleSheetEditor::acceptDrop(Pasteboard& board, const Ref<Dictionary>& item, int childIndex)
{
    if (!board.availableType(StyleSheetRuleIndexesPBoardType) || !item)
        return false;
    const Ref<Array> indexes = unarchiveObjectWithData(board.dataForType(StyleSheetRuleIndexesPBoardType)).toArray();
    if (!indexes || indexes->isEmpty())
        return false;
    const Ref<Array> rules = item->arrayForKey(EntryStylesheet);
    if (!rules)
        return false;
    const qsizetype n = rules->count();
    // Indexes from outside are checked: each must name a rule, once.
    std::vector<qsizetype> taken;
    for (const Value& value : *indexes) {
        const qsizetype index = value.toInt();
        if (!value.isNumber() || index < 0 || index >= n || std::find(taken.begin(), taken.end(), index) != taken.end())
            return false;
        taken.push_back(index);
    }
    // The anchor is the first rule at or after the drop place that does not move, so a block dropped
    // onto its own place lands where it was dropped.
    Ref<Dictionary> anchor;
    // With rules A B C D, positions 1 and 2 taken and childIndex 2, k passes C and stops at D.
    // After the removal D is at 1, and B C go back in before it. If only moving rules follow,
    // there is no anchor and the block goes to the end.
    for (qsizetype k = childIndex; k < n && !anchor; ++k)
        if (std::find(taken.begin(), taken.end(), k) == taken.end())
            anchor = rules->objectAtIndex(k).toDictionary();
    // Holds references to the rules while they are out of the array.
    std::vector<Ref<Dictionary>> moved;
    for (qsizetype index : taken)
        moved.push_back(rules->objectAtIndex(index).toDictionary());
    std::vector<qsizetype> descending = taken;
    // Highest position first, so that a removal does not shift the positions still to be removed.
    std::sort(descending.rbegin(), descending.rend());
    for (qsizetype index : descending)
        rules->removeObjectAtIndex(index);
    // Looked up after the removals, since each rule taken from before the anchor moves it down by
    // one.
    qsizetype at = anchor ? indexOfRule(rules, anchor.get()) : rules->count();
    for (const Ref<Dictionary>& rule : moved)
        rules->insertObject(rule, at++);
    reloadRuleList();
    std::vector<int> rows;
    // The moved rules now lie next to each other, so the rows follow from the first one: three
    // rules starting at row 5 select 5, 6 and 7.
    const int first = rowForItem(moved.front());
    for (size_t i = 0; first >= 0 && i < moved.size(); ++i)
        rows.push_back(first + int(i));
    selectRows(rows);
    redrawChart();
    Ref<Array> records = Array::create();
    const QString field = item->stringForKey(EntryField);
    for (const Ref<Dictionary>& rule : moved)
        records->addObject(Dictionary::create({{QStringLiteral("rule"), rule}, {QStringLiteral("field"), field}}));
    reportChange(records);
    _fieldForDraggedRules = nullptr;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The library and files

Ref<Array> StyleSheetEditor::styleSheetLibraryList() const
{
    // Services given to the editor come before the folder library. Listing, saving and opening
    // make the same choice, so they work on the same place.
    StyleExtrasServices* services = _libraryServices ? _libraryServices : &folderLibrary();
    return services->styleSheetLibraryList();
}

// Tag 0 saves into the library and rebuilds the menu; other tags save to a file the user picks. An
// empty set is not saved.
void StyleSheetEditor::saveStyleSheetsToLibrary(int tag)
{
    if (_styleSheetsForAllFields->isEmpty())
        return;
    StyleExtrasServices* services = _libraryServices ? _libraryServices : &folderLibrary();
    // A deep copy, so the service gets a dictionary that shares no rules with the ones being
    // edited.
    const Ref<Dictionary> object
        = Dictionary::create({{EntryStylesheet, Value(_styleSheetsForAllFields).deepCopy()}});
    if (tag == 0) {
        services->saveToLibrary(object, kStyleSheetsType, QStringLiteral("title"), kExtension);
        services->updateStyleSheetLibraryList();
        constructMenuForStyleSheetLibrary();
    } else {
        services->saveToFile(object, kStyleSheetsType, QStringLiteral("title"), kExtension);
    }
}

// Merges by whole fields. If the editor holds Title and Status and the source has Status and Date,
// the result keeps the old Title and takes Status and Date from the source; the two rule lists of
// Status are not joined.
void StyleSheetEditor::takeStylesheetSet(const Ref<Dictionary>& source)
{
    if (!source)
        return;
    Ref<Dictionary> merged = _styleSheetsForFields->isEmpty() ? Dictionary::create()
                                                              : Value(_styleSheetsForFields).deepCopy().toDictionary();
    // The taken set is the editor's own copy, so the library entry is never changed by an edit.
    const Ref<Dictionary> copy = Value(source).deepCopy().toDictionary();
    copy->forEach([&](const QString& field, const Value& value) {
        // Field entries of a file are checked: each is a dictionary whose rules are an array.
        const Ref<Dictionary> entry = value.toDictionary();
        if (!entry)
            return;
        // An entry with no rules at all passes; only a value of another type drops the field.
        const Value rules = entry->objectForKey(EntryStylesheet);
        if (!rules.isNil() && !rules.isArray())
            return;
        // reloadRuleList shows rules only for an entry that names its field, so a missing name is
        // filled in from the key.
        if (!entry->containsKey(EntryField))
            entry->setObject(field, EntryField);
        merged->setObject(entry, field);
    });
    initPanelWithStylesheets(merged);
    reportWholeSet();
}

// The index is the tag given to the menu item by constructMenuForStyleSheetLibrary. It is looked
// up in the list that menu was built from, because a newly read list could differ in order or
// length.
void StyleSheetEditor::pasteStyleSheetsFromLibrary(int index)
{
    const Ref<Array> list = _libraryList ? _libraryList : styleSheetLibraryList();
    if (!list || index < 0 || index >= list->count())
        return;
    const Ref<Dictionary> entry = list->objectAtIndex(index).toDictionary();
    const Ref<Dictionary> object = entry ? entry->dictionaryForKey(QStringLiteral("object")) : nullptr;
    const Ref<Dictionary> source = object ? object->dictionaryForKey(EntryStylesheet) : nullptr;
    takeStylesheetSet(source);
}

void StyleSheetEditor::pasteStyleSheetsFromFile()
{
    StyleExtrasServices* services = _libraryServices ? _libraryServices : &folderLibrary();
    const QString path = services->chooseFileWithExtensions({QStringLiteral("qur1_stylesheet"), kExtension});
    if (!path.isEmpty())
        pasteStyleSheetsFromFileAtPath(path);
}

// False means the file could not be opened or holds no set under EntryStylesheet; only the second
// case is logged. True means the set was handed on, even if takeStylesheetSet dropped some of its
// fields.
bool StyleSheetEditor::pasteStyleSheetsFromFileAtPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString error;
    const Ref<Dictionary> object = unarchiveObjectWithData(file.readAll(), &error).toDictionary();
    const Ref<Dictionary> source = object ? object->dictionaryForKey(EntryStylesheet) : nullptr;
    if (!source) {
        platformLog(QStringLiteral("*** can't read style sheet: %1 %2").arg(path, error));
        return false;
    }
    takeStylesheetSet(source);
    return true;
}

void StyleSheetEditor::constructMenuForStyleSheetLibrary()
{
    // The first two items stay and the rest are rebuilt. The walk uses a copy of the action list,
    // so deleting actions does not disturb it.
    const QList<QAction*> items = MENU_import->actions();
    for (qsizetype i = items.size() - 1; i >= 2; --i) {
        MENU_import->removeAction(items[i]);
        delete items[i];
    }
    _libraryList = styleSheetLibraryList();
    QHash<QString, int> shown; // title -> library index of the item that has it
    for (int i = 0; _libraryList && i < _libraryList->count(); ++i) {
        const Ref<Dictionary> entry = _libraryList->objectAtIndex(i).toDictionary();
        const Ref<Dictionary> object = entry ? entry->dictionaryForKey(QStringLiteral("object")) : nullptr;
        QString title = object ? object->stringForKey(QStringLiteral("title")) : QString();
        if (title.isEmpty())
            title = localizedString(QStringLiteral("GUIStrings"), QStringLiteral("Untitled"));
        const QString plain = title;
        // With three entries titled Blue, the second renames the first one's item and adds its own
        // path. The third finds no item left with the bare title and only adds its path. The tag
        // check spares other items that happen to have the same title.
        if (shown.contains(title)) {
            // Two entries of one title both show where they come from.
            const int other = shown.value(title);
            const Ref<Dictionary> otherEntry = _libraryList->objectAtIndex(other).toDictionary();
            for (QAction* item : MENU_import->actions())
                if (menuItemTitle(item) == title && menuItemTag(item) == other)
                    setMenuItemTitle(item, QStringLiteral("%1 (%2)").arg(title, pathWithoutExtension(otherEntry->stringForKey(QStringLiteral("path")))));
            title = QStringLiteral("%1 (%2)").arg(title, pathWithoutExtension(entry->stringForKey(QStringLiteral("path"))));
        }
        // Stored under the bare title, since the next entry of that title would not match the form
        // with the path.
        shown.insert(plain, i);
        addItemToMenuInPlain(MENU_import, title, this, QStringLiteral("pasteStyleSheetsFromLibrary:"), i, QImage());
    }
}

} // namespace ziv
