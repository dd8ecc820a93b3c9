// The pages of a PDF as a reader finds them: one media box, in points, per page object.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

#include <vector>

namespace ziv::test {

inline std::vector<QSizeF> pdfPageSizesOfData(const QByteArray& bytes)
{
    const QString text = QString::fromLatin1(bytes);
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    static const QRegularExpression mediaBox(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    std::vector<QSizeF> sizes;
    // One object per "endobj"; a page object names its type and its media box.
    for (const QString& object : text.split(QStringLiteral("endobj"))) {
        if (!page.match(object).hasMatch())
            continue;
        const QRegularExpressionMatch box = mediaBox.match(object);
        sizes.push_back(box.hasMatch() ? QSizeF(box.captured(3).toDouble() - box.captured(1).toDouble(),
                                             box.captured(4).toDouble() - box.captured(2).toDouble())
                                       : QSizeF());
    }
    return sizes;
}

inline std::vector<QSizeF> pdfPageSizes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return pdfPageSizesOfData(file.readAll());
}

} // namespace ziv::test
