// Named HTML entities in XML files that declare none (OPML written by hand or by other programs
// uses them): the reader asks, and the HTML entity table answers.
#pragma once

#include "toolbox/HtmlEntities.h"

#include <QXmlStreamEntityResolver>

namespace ziv {

class HtmlEntityResolver : public QXmlStreamEntityResolver {
public:
    QString resolveUndeclaredEntity(const QString& name) override
    {
        const QString reference = u'&' + name + u';';
        const QString decoded = stringByDecodingHTMLEntities(reference);
        // Unknown: no answer, and the reader reports the file as not well-formed.
        return decoded == reference ? QString() : decoded;
    }
};

} // namespace ziv
