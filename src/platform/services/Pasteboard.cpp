#include "platform/services/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ziv {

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
    if (type == RTFPboardType)
        return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext")};
    return {mimeTypeForPasteboardType(type)};
}

QString Pasteboard::stringForType(const QString& type) const
{
    if (!availableType(type))
        return QString();
    const QByteArray data = dataForType(type);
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
    for (const QString& format : mimeTypesForPasteboardType(type))
        if (mime.hasFormat(format))
            return mime.data(format);
    return QByteArray();
}

void setMimeDataForType(QMimeData& mime, const QByteArray& data, const QString& type)
{
    if (type == StringPboardType) {
        mime.setText(QString::fromUtf8(data));
        return;
    }
    const QStringList formats = mimeTypesForPasteboardType(type);
    // RTF goes out under the two names readers look for; the third is only read.
    const qsizetype written = type == RTFPboardType ? 2 : formats.size();
    for (qsizetype i = 0; i < written; ++i)
        mime.setData(formats.at(i), data);
}

} // namespace

QMimeData* mimeDataWithPasteboard(const Pasteboard& pasteboard)
{
    auto* mime = new QMimeData;
    for (const QString& type : pasteboard.types())
        setMimeDataForType(*mime, pasteboard.dataForType(type), type);
    return mime;
}

MemoryPasteboard MemoryPasteboard::fromMimeData(const QMimeData& mimeData, const QStringList& types)
{
    MemoryPasteboard pasteboard;
    for (const QString& type : types)
        if (mimeDataHasType(mimeData, type))
            pasteboard.setData(mimeDataForType(mimeData, type), type);
    return pasteboard;
}

namespace {
QClipboard* clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

QStringList ClipboardPasteboard::types() const
{
    QStringList found;
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    if (!mime)
        return found;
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

void ClipboardPasteboard::declareTypes(const QStringList& types)
{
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
    auto* mime = new QMimeData;
    if (const QMimeData* current = board->mimeData())
        for (const QString& format : current->formats())
            mime->setData(format, current->data(format));
    setMimeDataForType(*mime, data, type);
    board->setMimeData(mime);
}

} // namespace ziv
