#include "platform/textformats/DocumentTextReader.h"

#include "platform/rtf/RtfReader.h"
#include "platform/text/TextDocumentBridge.h"
#include "platform/textformats/CompoundFile.h"
#include "platform/textformats/WordDocumentReader.h"

#include <QStringDecoder>
#include <QTextDocument>

namespace ziv {

namespace {

Ref<AttributedString> failed(TextReadingError* error, int code, const QString& description)
{
    if (error)
        *error = {code, description};
    return nullptr;
}

// The data without a UTF-8 byte-order mark and leading white space.
QByteArrayView contentStart(const QByteArray& data)
{
    QByteArrayView view(data);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    while (!view.isEmpty() && (view[0] == ' ' || view[0] == '\t' || view[0] == '\n' || view[0] == '\r'))
        view = view.sliced(1);
    return view;
}

bool looksLikeHtml(QByteArrayView start)
{
    if (!start.startsWith('<'))
        return false;
    const QByteArray head = start.first(std::min<qsizetype>(start.size(), 1024)).toByteArray().toLower();
    return head.contains("<html") || head.contains("<!doctype html") || head.contains("<body") || head.contains("<head");
}

} // namespace

Ref<AttributedString> attributedStringWithDocumentData(
    const QByteArray& data, Ref<Dictionary>* documentAttributes, TextReadingError* error)
{
    if (error)
        *error = {};
    if (data.isEmpty())
        return failed(error, TextReadingError::UnknownFormat, QStringLiteral("the file is empty"));
    const QByteArrayView start = contentStart(data);

    if (start.startsWith("{\\rtf")) {
        QString damage;
        Ref<AttributedString> text = attributedStringWithRTF(start.toByteArray(), documentAttributes, &damage);
        if (!text)
            return failed(error, TextReadingError::Damaged, damage.isEmpty() ? QStringLiteral("the RTF cannot be read") : damage);
        if (error)
            error->damage = damage;
        return text;
    }
    if (CompoundFile::hasSignature(data)) {
        QString reason;
        Ref<AttributedString> text = attributedStringWithWordDocument(data, documentAttributes, &reason);
        if (!text)
            return failed(error, TextReadingError::Damaged, reason);
        return text;
    }
    if (looksLikeHtml(start)) {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(data));
        Ref<AttributedString> text = attributedStringFromTextDocument(document);
        if (!text || text->length() == 0)
            return failed(error, TextReadingError::Damaged, QStringLiteral("the HTML holds no text"));
        return text;
    }

    // Plain text, when it is text at all: bytes no text has make it something else.
    QString text;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder.decode(QByteArrayView(data).sliced(2));
        if (decoder.hasError())
            return failed(error, TextReadingError::UnknownFormat, QStringLiteral("the file is not in a format ZiV reads"));
    } else {
        if (data.contains('\0'))
            return failed(error, TextReadingError::UnknownFormat, QStringLiteral("the file is not in a format ZiV reads"));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder.decode(data);
        if (decoder.hasError())
            return failed(error, TextReadingError::UnknownFormat, QStringLiteral("the file is not in a format ZiV reads"));
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    }
    if (documentAttributes)
        *documentAttributes = nullptr;
    return AttributedString::create(text);
}

} // namespace ziv
