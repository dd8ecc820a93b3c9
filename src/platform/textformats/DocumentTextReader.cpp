#include "platform/textformats/DocumentTextReader.h"

#include "platform/office/WordProcessingReader.h"
#include "platform/office/ZipReader.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/TextDocumentBridge.h"
#include "platform/textformats/CompoundFile.h"
#include "platform/textformats/WordDocumentReader.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>

namespace ziv {

namespace {

Ref<AttributedString> failed(TextReadingError* error, int code, const QString& description)
{
    if (error)
        *error = {code, description, {}};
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

bool looksLikeHtml(QStringView start)
{
    if (!start.startsWith(u'<'))
        return false;
    const QString head = start.first(std::min<qsizetype>(start.size(), 1024)).toString().toLower();
    return head.contains(u"<html") || head.contains(u"<!doctype html") || head.contains(u"<body")
        || head.contains(u"<head");
}

bool looksLikeHtml(QByteArrayView start)
{
    return looksLikeHtml(QString::fromLatin1(start.first(std::min<qsizetype>(start.size(), 1024))));
}

// The HTML's characters in the encoding that its byte-order mark or its meta tag names (Word's
// web pages name windows-1252); bytes that are no UTF-8 where nothing is named are read as
// windows-1252, as browsers read them.
QString decodedHtml(const QByteArray& data)
{
    const bool named = QStringConverter::encodingForData(data).has_value()
        || data.first(std::min<qsizetype>(data.size(), 1024)).toLower().contains("charset");
    QStringDecoder decoder = QStringDecoder::decoderForHtml(data);
    if (decoder.isValid()) {
        QString text = decoder.decode(data);
        if (named || !decoder.hasError())
            return text;
    }
    QStringDecoder fallback("windows-1252");
    return fallback.isValid() ? QString(fallback.decode(data)) : QString::fromLatin1(data);
}

Ref<AttributedString> attributedStringFromHtml(QString html, TextReadingError* error)
{
    // Linked files are never loaded, and Qt's reader takes a link outside an opened head (whose
    // start tag HTML leaves out, as Word's pages do) for an element that holds the whole body.
    static const QRegularExpression links(
        QStringLiteral("<link\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    html.remove(links);
    QTextDocument document;
    document.setHtml(html);
    Ref<AttributedString> text = attributedStringFromTextDocument(document);
    if (!text || text->length() == 0)
        return failed(error, TextReadingError::Damaged, QStringLiteral("the HTML holds no text"));
    return text;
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
    if (ZipReader::hasSignature(data)) {
        QString reason;
        QString damage;
        Ref<AttributedString> text = attributedStringWithOfficeOpenXml(data, documentAttributes, &reason, &damage);
        if (!text)
            return failed(error, TextReadingError::Damaged, reason);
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
    if (looksLikeHtml(start))
        return attributedStringFromHtml(decodedHtml(data), error);

    // Plain text, when it is text at all: bytes no text has make it something else.
    QString text;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder.decode(QByteArrayView(data).sliced(2));
        if (decoder.hasError())
            return failed(error, TextReadingError::UnknownFormat, QStringLiteral("the file is not in a format ZiV reads"));
        // Web pages saved as "Unicode" carry the mark before their markup.
        qsizetype markup = 0;
        while (markup < text.size() && text.at(markup).isSpace())
            ++markup;
        if (looksLikeHtml(QStringView(text).sliced(markup)))
            return attributedStringFromHtml(text, error);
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
