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

MemoryPasteboard MemoryPasteboard::fromMimeData(const QMimeData& mimeData, const QStringList& types)
{
    MemoryPasteboard pasteboard;
    for (const QString& type : types) {
        const QString mime = mimeTypeForPasteboardType(type);
        if (mimeData.hasFormat(mime))
            pasteboard.setData(mimeData.data(mime), type);
    }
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
    const QStringList formats = mime->formats();
    for (const QString& type : _declared)
        if (formats.contains(mimeTypeForPasteboardType(type)))
            found.append(type);
    return found;
}

bool ClipboardPasteboard::availableType(const QString& type) const
{
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    return mime && mime->hasFormat(mimeTypeForPasteboardType(type));
}

QByteArray ClipboardPasteboard::dataForType(const QString& type) const
{
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    return mime ? mime->data(mimeTypeForPasteboardType(type)) : QByteArray();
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
    mime->setData(mimeTypeForPasteboardType(type), data);
    board->setMimeData(mime);
}

} // namespace ziv
