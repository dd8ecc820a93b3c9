/*
 * Turns the bytes of style files and of pasteboard styles into dictionaries and arrays whose shape
 * has been checked, or answers null. A file goes through a bounded read, then unarchiving, then
 * the shape tests of its kind, and last a copy of its known keys; the first step that fails gives
 * the reason. Pasteboard data take a shorter way with no reason. The shape tests nest: a list of
 * named styles checks each style, a style its entries, and an entry the stylesheet document it may
 * carry, by the same test a stylesheet file gets.
 */
#include "controller/StyleFileDecoders.h"

#include "controller/PasteboardDecoders.h"
#include "platform/values/Archiver.h"
#include "toolbox/Utilities.h"

#include <QCoreApplication>
#include <QFile>

namespace ziv {

namespace {

// Counted in UTF-16 units: a hash of 128 passes, one of 129 makes entryShape refuse its entry.
constexpr qsizetype kMaxHashLength = 128;

QString tr(const char* text)
{
    return QCoreApplication::translate("StyleFileDecoders", text);
}

// Answers false so that a check can give its reason and refuse in one return statement. The reason
// may be null, as entryShape passes it.
bool fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

// An absent key reads as nil and passes; only a value that is present must be of the right kind.
bool isOptional(const Value& value, bool (*test)(const Value&))
{
    return value.isNil() || test(value);
}

bool isString(const Value& value)
{
    return value.isString();
}

bool isRect(const Value& value)
{
    return value.type() == Value::Type::Rect;
}

bool isNumber(const Value& value)
{
    return value.isNumber();
}

bool isDictionary(const Value& value)
{
    return value.isDictionary();
}

// The keys of a stylesheet file (and of the cached copy a bound entry keeps), each of its kind.
bool stylesheetDocumentShape(const Ref<Dictionary>& document, QString* reason)
{
    // A document without a set is accepted, so a caller cannot count on finding "stylesheet" in
    // the result.
    const Value set = document->objectForKey(QStringLiteral("stylesheet"));
    if (!set.isNil() && (!set.isDictionary() || !isValidStylesheetSet(set)))
        return fail(reason, tr("Its stylesheet set is damaged."));
    if (!isOptional(document->objectForKey(QStringLiteral("title")), isString)
        || !isOptional(document->objectForKey(QStringLiteral("comment")), isString)
        || !isOptional(document->objectForKey(QStringLiteral("window frame")), isRect)
        || !isOptional(document->objectForKey(QStringLiteral("panel layout")), isDictionary)
        || !isOptional(document->objectForKey(QStringLiteral("version")), isNumber))
        return fail(reason, tr("A value of the file has the wrong kind."));
    return true;
}

// Used in two ways: a file's other keys are dropped by keepKeys, while a document inside an entry
// is refused for having them. A key added here needs its test in stylesheetDocumentShape too, or
// its value is kept with its kind unchecked.
const QStringList kStylesheetDocumentKeys {QStringLiteral("stylesheet"), QStringLiteral("title"),
    QStringLiteral("comment"), QStringLiteral("window frame"), QStringLiteral("panel layout"),
    QStringLiteral("version")};

// Absent keys stay absent instead of being stored as nil. Each value is copied before it is made
// mutable, so that the change is made to the copy.
Ref<Dictionary> keepKeys(const Ref<Dictionary>& source, const QStringList& keys)
{
    Ref<Dictionary> result = Dictionary::create();
    for (const QString& key : keys) {
        const Value value = source->objectForKey(key);
        if (!value.isNil())
            result->setObject(MakePlistMutable(value.deepCopy()), key);
    }
    return result;
}

// An entry is a string that is not empty, or a dictionary with no keys but these three. One
// holding only "hash" is refused, since it has neither document nor file info; one holding only a
// "YX file info" dictionary passes.
bool entryShape(const Value& value)
{
    if (value.isString())
        return !value.toString().isEmpty();
    Ref<Dictionary> entry = value.toDictionary();
    if (!entry
        || !hasOnlyKeys(entry, {QStringLiteral("YX file info"), QStringLiteral("stylesheet document"),
                                QStringLiteral("hash")}))
        return false;
    const Value info = entry->objectForKey(QStringLiteral("YX file info"));
    if (!info.isNil() && !info.isDictionary())
        return false;
    const Value hash = entry->objectForKey(QStringLiteral("hash"));
    if (!hash.isNil() && (!hash.isString() || hash.toString().size() > kMaxHashLength))
        return false;
    const Value document = entry->objectForKey(QStringLiteral("stylesheet document"));
    if (document.isNil())
        return !info.isNil(); // a bound file that was unreadable when it was bound
    Ref<Dictionary> documentDictionary = document.toDictionary();
    return documentDictionary && hasOnlyKeys(documentDictionary, kStylesheetDocumentKeys)
        && stylesheetDocumentShape(documentDictionary, nullptr);
}

// The name must be present but may be empty; the entries may be missing altogether.
bool namedStyleShape(const Value& value)
{
    Ref<Dictionary> style = value.toDictionary();
    if (!style || !hasOnlyKeys(style, {QStringLiteral("name"), QStringLiteral("stylesheet")}))
        return false;
    if (!style->objectForKey(QStringLiteral("name")).isString())
        return false;
    const Value entries = style->objectForKey(QStringLiteral("stylesheet"));
    return entries.isNil() || isValidNamedStyleEntries(entries);
}

// A nil answer means failure, with the reason already given. Any other answer is a dictionary,
// which is why the callers use toDictionary() without testing for null.
Value unarchiveRoot(const QByteArray& data, QString* reason)
{
    // The size is tested before anything is unarchived, so an oversized file costs no decoding.
    if (data.size() > MaximumStyleFileSize) {
        fail(reason, tr("The file is too large."));
        return {};
    }
    if (data.isEmpty() || !isArchiveData(data)) {
        fail(reason, tr("The file is not an archive of ZiV."));
        return {};
    }
    QString error;
    const Value root = unarchiveObjectWithData(data, &error);
    if (root.isNil()) {
        fail(reason, tr("The file is damaged: %1").arg(error));
        return {};
    }
    if (!root.isDictionary()) {
        fail(reason, tr("The file holds no dictionary."));
        return {};
    }
    // Comes before the callers' shape tests and deep copies, which go through the nested values.
    if (!isPlainPropertyList(root)) {
        fail(reason, tr("The file holds values of kinds, sizes or depths that are not ours."));
        return {};
    }
    return root;
}

// An empty file and a failed read both give empty bytes; ok tells them apart. The empty file goes
// on to unarchiveRoot, which refuses it as no archive.
QByteArray readBounded(const QString& path, QString* reason, bool* ok)
{
    QFile file(path);
    *ok = false;
    if (!file.open(QIODevice::ReadOnly)) {
        fail(reason, file.errorString());
        return {};
    }
    // Asked before readAll, so that a file over the limit is not loaded into memory.
    if (file.size() > MaximumStyleFileSize) {
        fail(reason, tr("The file is too large."));
        return {};
    }
    *ok = true;
    return file.readAll();
}

} // namespace

Ref<Dictionary> decodeStylesheetFileData(const QByteArray& data, QString* reason)
{
    const Value root = unarchiveRoot(data, reason);
    if (root.isNil())
        return nullptr;
    Ref<Dictionary> dictionary = root.toDictionary();
    if (!stylesheetDocumentShape(dictionary, reason))
        return nullptr;
    return keepKeys(dictionary, kStylesheetDocumentKeys);
}

Ref<Dictionary> decodeNamedStyleFileData(const QByteArray& data, QString* reason)
{
    const Value root = unarchiveRoot(data, reason);
    if (root.isNil())
        return nullptr;
    Ref<Dictionary> dictionary = root.toDictionary();
    // Unlike the set of a stylesheet file, the tags are required, though an empty list passes.
    const Value tags = dictionary->objectForKey(QStringLiteral("tags"));
    if (tags.isNil()) {
        fail(reason, tr("The file holds no named styles."));
        return nullptr;
    }
    if (!isValidNamedStyleList(tags)) {
        fail(reason, tr("Its named styles are damaged."));
        return nullptr;
    }
    if (!isOptional(dictionary->objectForKey(QStringLiteral("name")), isString)
        || !isOptional(dictionary->objectForKey(QStringLiteral("window frame")), isRect)
        || !isOptional(dictionary->objectForKey(QStringLiteral("version")), isNumber)) {
        fail(reason, tr("A value of the file has the wrong kind."));
        return nullptr;
    }
    return keepKeys(dictionary,
        {QStringLiteral("name"), QStringLiteral("tags"), QStringLiteral("window frame"), QStringLiteral("version")});
}

Ref<Dictionary> readStylesheetFileAtPath(const QString& path, QString* reason)
{
    bool ok = false;
    const QByteArray data = readBounded(path, reason, &ok);
    return ok ? decodeStylesheetFileData(data, reason) : nullptr;
}

Ref<Dictionary> readNamedStyleFileAtPath(const QString& path, QString* reason)
{
    bool ok = false;
    const QByteArray data = readBounded(path, reason, &ok);
    return ok ? decodeNamedStyleFileData(data, reason) : nullptr;
}

// One bad style refuses the whole list. The property list test is made here as well because
// pasteboard data do not come through unarchiveRoot.
bool isValidNamedStyleList(const Value& value)
{
    Ref<Array> list = value.toArray();
    if (!list || !isPlainPropertyList(value))
        return false;
    for (const Value& style : *list)
        if (!namedStyleShape(style))
            return false;
    return true;
}

// Does not test for a plain property list itself: a caller with a value from outside must do so,
// as decodeBoundStylesPasteboardData does.
bool isValidNamedStyleEntries(const Value& value)
{
    Ref<Array> entries = value.toArray();
    if (!entries)
        return false;
    for (const Value& entry : *entries)
        if (!entryShape(entry))
            return false;
    return true;
}

Ref<Array> decodeNamedStylesPasteboardData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > MaximumStyleFileSize || !isArchiveData(data))
        return nullptr;
    const Value root = unarchiveObjectWithData(data);
    // An empty list is refused here, though a named-style file may hold one.
    if (!root.isArray() || root.toArray()->isEmpty() || !isValidNamedStyleList(root))
        return nullptr;
    return MakePlistMutable(root.deepCopy()).toArray();
}

Ref<Array> decodeBoundStylesPasteboardData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > MaximumStyleFileSize || !isArchiveData(data))
        return nullptr;
    const Value root = unarchiveObjectWithData(data);
    if (!root.isArray() || root.toArray()->isEmpty() || !isPlainPropertyList(root)
        || !isValidNamedStyleEntries(root))
        return nullptr;
    return MakePlistMutable(root.deepCopy()).toArray();
}

} // namespace ziv
