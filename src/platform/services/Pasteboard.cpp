/*
 * Maps pasteboard type names to MIME types and carries pasteboard data on the Qt clipboard, in
 * drags and in memory. Setting data does not edit the clipboard's current contents: it builds a
 * new PromisingMimeData from them, changes that copy and hands it to QClipboard, which takes
 * ownership. Clipboard reads and drops share the same two helpers, one for presence and one for
 * bytes. Promised bytes are shared between formats and between successive copies, so they are made
 * once. Declaring types empties the clipboard, so it comes before setting data, and a kept value
 * comes after the data it belongs to.
 */
#include "platform/services/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ziv {

// "QUR Columns Data" becomes "application/x-ziv-qur-columns-data". Names that differ only in case,
// or in a space against a dash, therefore share one MIME type.
QString mimeTypeForPasteboardType(const QString& type)
{
    QString name = type.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("application/x-ziv-") + name;
}

QStringList mimeTypesForPasteboardType(const QString& type)
{
    if (type == StringPboardType)
        return {QStringLiteral("text/plain")};
    // The order matters: readers take the first name present, and
    // writtenMimeTypesForPasteboardType keeps only the first two.
    if (type == RTFPboardType)
        return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext")};
    return {mimeTypeForPasteboardType(type)};
}

QString Pasteboard::stringForType(const QString& type) const
{
    if (!availableType(type))
        return QString();
    const QByteArray data = dataForType(type);
    // A type that is present without bytes gives an empty string that is not null; null is kept
    // for an absent type.
    return data.isEmpty() ? QStringLiteral("") : QString::fromUtf8(data);
}

namespace {

bool mimeDataHasType(const QMimeData& mime, const QString& type)
{
    if (type == StringPboardType)
        return mime.hasText();
    for (const QString& format : mimeTypesForPasteboardType(type))
        if (mime.hasFormat(format))
            return true;
    return false;
}

QByteArray mimeDataForType(const QMimeData& mime, const QString& type)
{
    // The platform converts the clipboard's text encodings to text/plain.
    if (type == StringPboardType)
        return mime.hasText() ? mime.text().toUtf8() : QByteArray();
    // The first name present wins, so text/rtf is read before application/rtf when both are there.
    for (const QString& format : mimeTypesForPasteboardType(type))
        if (mime.hasFormat(format))
            return mime.data(format);
    return QByteArray();
}

// The MIME types a type is written under: RTF goes out under the two names readers look for; the
// third is only read.
QStringList writtenMimeTypesForPasteboardType(const QString& type)
{
    QStringList formats = mimeTypesForPasteboardType(type);
    if (type == RTFPboardType)
        formats.resize(2);
    return formats;
}

} // namespace

MemoryPasteboard MemoryPasteboard::fromMimeData(const QMimeData& mimeData, const QStringList& types)
{
    MemoryPasteboard pasteboard;
    // A type that is present but has no bytes is still stored, so availableType answers true for
    // it afterwards.
    for (const QString& type : types)
        if (mimeDataHasType(mimeData, type))
            pasteboard.setData(mimeDataForType(mimeData, type), type);
    return pasteboard;
}

namespace {
QClipboard* clipboard()
{
    // The clipboard needs a QGuiApplication. With a plain QCoreApplication, or no application, the
    // result is null and callers act as if the clipboard were empty.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Bytes made the first time a reader asks, then kept for every later reader.
class PromisedBytes {
public:
    explicit PromisedBytes(std::function<QByteArray()> make)
        : _make(std::move(make))
    {
    }
    const QByteArray& bytes()
    {
        // The optional, not the bytes, tells whether the maker has run, so an empty result is kept
        // too and not made again.
        if (!_made) {
            _made = _make ? _make() : QByteArray();
            // Letting go of the function frees what it captured, such as the text the bytes were
            // made from.
            _make = nullptr;
        }
        return *_made;
    }

private:
    std::function<QByteArray()> _make;
    std::optional<QByteArray> _made;
};

// The clipboard's contents with some formats promised: each is made when the clipboard is read
// for it. Formats keep the order they were written in, promised or not.
class PromisingMimeData : public QMimeData {
public:
    PromisingMimeData()
    {
        // What another program may still read once we are gone is made while we still run.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, this, [this] {
                for (const auto& [format, promised] : _promised)
                    promised->bytes();
            });
    }

    void put(const QString& format, const QByteArray& data)
    {
        noteFormat(format);
        // retrieveData looks at promises first, so an old promise left here would hide the new
        // data.
        std::erase_if(_promised, [&](const auto& entry) { return entry.first == format; });
        setData(format, data);
    }
    void putText(const QString& text)
    {
        noteFormat(QStringLiteral("text/plain"));
        setText(text);
    }
    void promise(const QString& format, std::shared_ptr<PromisedBytes> bytes)
    {
        noteFormat(format);
        // Stored bytes of the format go, which leaves the promise as its only source.
        removeFormat(format);
        std::erase_if(_promised, [&](const auto& entry) { return entry.first == format; });
        _promised.emplace_back(format, std::move(bytes));
    }
    // Values kept beside the data of a pasteboard type (see Pasteboard::keepValue).
    void keep(const QString& type, std::any value)
    {
        // One value per type: kept() returns the first match, so an older entry would win over the
        // new one.
        dropKept(type);
        _kept.emplace_back(type, std::move(value));
    }
    void dropKept(const QString& type)
    {
        std::erase_if(_kept, [&](const auto& entry) { return entry.first == type; });
    }
    void dropAllKept() { _kept.clear(); }
    std::any kept(const QString& type) const
    {
        for (const auto& [name, value] : _kept)
            if (name == type)
                return value;
        return {};
    }
    const std::vector<std::pair<QString, std::any>>& allKept() const { return _kept; }

    std::shared_ptr<PromisedBytes> promised(const QString& format) const
    {
        for (const auto& [name, bytes] : _promised)
            if (name == format)
                return bytes;
        return nullptr;
    }

    QStringList formats() const override
    {
        // The base class lists only stored formats, so promised ones come from _order; whatever
        // the base has beyond that follows at the end.
        QStringList all = _order;
        for (const QString& format : QMimeData::formats())
            if (!all.contains(format))
                all.append(format);
        return all;
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        // QMimeData::data() arrives here, so reading a promised format runs its maker, while
        // asking for formats() or hasFormat() does not.
        if (const std::shared_ptr<PromisedBytes> bytes = promised(format))
            return bytes->bytes();
        return QMimeData::retrieveData(format, type);
    }

private:
    void noteFormat(const QString& format)
    {
        // A format written again keeps its first place.
        if (!_order.contains(format))
            _order.append(format);
    }
    QStringList _order;
    std::vector<std::pair<QString, std::shared_ptr<PromisedBytes>>> _promised;
    std::vector<std::pair<QString, std::any>> _kept;
};

// The contents that last had a value kept. Platforms that keep our contents after another
// program took the clipboard (they answer the other's) would keep its values as long: they are
// let go as soon as the clipboard holds anything else.
QPointer<PromisingMimeData> lastKeeping;

// A new clipboard contents with everything the current one holds, promises still unmade.
PromisingMimeData* copyOfClipboardContents(const QMimeData* current)
{
    // QClipboard replaces its contents as a whole and deletes the old object, so adding one type
    // means carrying the others over. The caller owns the copy until it hands it to the clipboard.
    auto* mime = new PromisingMimeData;
    if (!current)
        return mime;
    const auto* promising = dynamic_cast<const PromisingMimeData*>(current);
    for (const QString& format : current->formats()) {
        // The promise itself is passed on, since reading the data would make it now. Contents that
        // are not ours have no promises and are read in full.
        if (std::shared_ptr<PromisedBytes> bytes = promising ? promising->promised(format) : nullptr)
            mime->promise(format, std::move(bytes));
        else
            mime->put(format, current->data(format));
    }
    if (promising && !promising->allKept().empty()) {
        for (const auto& [type, value] : promising->allKept())
            mime->keep(type, value);
        // The watcher clears only the object lastKeeping points at, so the pointer must follow the
        // values into the copy.
        lastKeeping = mime;
    }
    return mime;
}

void putForType(PromisingMimeData& mime, const QByteArray& data, const QString& type)
{
    // A kept value describes the old data of the type, so it must go before new data is written.
    mime.dropKept(type);
    if (type == StringPboardType) {
        mime.putText(QString::fromUtf8(data));
        return;
    }
    for (const QString& format : writtenMimeTypesForPasteboardType(type))
        mime.put(format, data);
}

} // namespace

QStringList ClipboardPasteboard::types() const
{
    QStringList found;
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    if (!mime)
        return found;
    // The order is that in which this object declared the types, not the clipboard's own.
    for (const QString& type : _declared)
        if (mimeDataHasType(*mime, type))
            found.append(type);
    return found;
}

bool ClipboardPasteboard::availableType(const QString& type) const
{
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    return mime && mimeDataHasType(*mime, type);
}

QByteArray ClipboardPasteboard::dataForType(const QString& type) const
{
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    return mime ? mimeDataForType(*mime, type) : QByteArray();
}

QMimeData* mimeDataWithPasteboard(const Pasteboard& pasteboard)
{
    // Each type's bytes are read here, so promises on the pasteboard are made now. Kept values are
    // not carried over.
    auto* mime = new PromisingMimeData;
    for (const QString& type : pasteboard.types())
        putForType(*mime, pasteboard.dataForType(type), type);
    return mime;
}

void ClipboardPasteboard::declareTypes(const QStringList& types)
{
    // The declared list only grows; types() leaves out whatever the clipboard no longer holds.
    for (const QString& type : types)
        if (!_declared.contains(type))
            _declared.append(type);
    if (QClipboard* board = clipboard())
        board->setMimeData(new QMimeData);
}

void ClipboardPasteboard::setData(const QByteArray& data, const QString& type)
{
    QClipboard* board = clipboard();
    if (!board)
        return;
    if (!_declared.contains(type))
        _declared.append(type);
    // After a string is set, setting RTF copies text/plain into the new contents and adds the two
    // RTF names beside it.
    PromisingMimeData* mime = copyOfClipboardContents(board->mimeData());
    putForType(*mime, data, type);
    board->setMimeData(mime);
}

void ClipboardPasteboard::setPromisedData(const std::function<QByteArray()>& make, const QString& type)
{
    QClipboard* board = clipboard();
    // The base method calls the maker at once and passes the bytes to setData.
    if (!board || type == StringPboardType) {
        Pasteboard::setPromisedData(make, type);
        return;
    }
    if (!_declared.contains(type))
        _declared.append(type);
    PromisingMimeData* mime = copyOfClipboardContents(board->mimeData());
    // Both RTF names share this one object, so a reader asking for text/rtf and another asking for
    // application/rtf run the maker once.
    const auto bytes = std::make_shared<PromisedBytes>(make);
    mime->dropKept(type);
    for (const QString& format : writtenMimeTypesForPasteboardType(type))
        mime->promise(format, bytes);
    board->setMimeData(mime);
}

namespace {

void dropKeptValuesWhenReplaced(QClipboard& board)
{
    static bool watching = false;
    // The connection is made on the first call only; later calls would add duplicates.
    if (std::exchange(watching, true))
        return;
    QObject::connect(&board, &QClipboard::dataChanged, &board, [&board] {
        // Our own writes also signal a change, so the values go only when the clipboard holds
        // another object. The QPointer is null once the contents have been deleted.
        if (lastKeeping && board.mimeData() != lastKeeping.data())
            lastKeeping->dropAllKept();
    });
}

PromisingMimeData* ourContents(QClipboard* board)
{
    // The cast fails for contents set by another program, which therefore have no kept values. The
    // const is cast away so that keepValue can add to the contents in place, without setting them
    // again.
    return board ? dynamic_cast<PromisingMimeData*>(const_cast<QMimeData*>(board->mimeData())) : nullptr;
}

} // namespace

void ClipboardPasteboard::keepValue(std::any value, const QString& type)
{
    QClipboard* board = clipboard();
    PromisingMimeData* mime = ourContents(board);
    // Without data of the type in our own contents there is nothing for the value to stand beside,
    // so it is dropped.
    if (!mime || !mimeDataHasType(*mime, type))
        return;
    dropKeptValuesWhenReplaced(*board);
    mime->keep(type, std::move(value));
    lastKeeping = mime;
}

std::any ClipboardPasteboard::keptValueForType(const QString& type) const
{
    const PromisingMimeData* mime = ourContents(clipboard());
    return mime ? mime->kept(type) : std::any();
}

} // namespace ziv
