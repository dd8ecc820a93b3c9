// Attributed strings to Qt's rich text and back, for measuring, drawing and editing.
//
// Qt shows what it can of each attribute; every run's exact attributes and every paragraph's
// exact style also travel in user properties of the formats, so a round trip loses nothing.
// On the way back, a property that Qt shows and that an edit changed wins over the stored value.
#pragma once

#include "platform/text/AttributedString.h"

#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextOption>

class QTextDocument;

namespace ziv {

class ParagraphStyle;

// Replaces the document's contents by the text.
void setTextDocumentFromAttributedString(QTextDocument& document, const AttributedString& text);
// Lays the scratch document out on the view's device, so that what passes between the two keeps
// the units of its tab stops.
void useLayoutDeviceOf(QTextDocument& scratch, const QTextDocument& view);
Ref<AttributedString> attributedStringFromTextDocument(const QTextDocument& document);
// Gives the characters from `location` on the attributes (and their paragraphs the styles) of
// the text, whose characters they already are: an attribute-only change, as one edit block.
void replaceAttributesInTextDocument(QTextDocument& document, qsizetype location, const AttributedString& text);

QTextCharFormat charFormatFromAttributes(const Dictionary& attributes);
// The attributes a character of that format carries (the typing attributes of a text view).
Ref<Dictionary> attributesFromCharFormat(const QTextCharFormat& format);
// `tabUnits`: what the layout takes for one point of a stop's position (see the documents
// filled above, which work it out from their layout's device).
QTextBlockFormat blockFormatFromParagraphStyle(const ParagraphStyle* style, double tabUnits = 1.0);
// For a QTextLayout of one paragraph of the text (or all of it): formats of the runs in range,
// located relative to range.location.
QList<QTextLayout::FormatRange> textLayoutFormatRanges(const AttributedString& text, Range range);
QTextOption textOptionFromParagraphStyle(const ParagraphStyle* style);

} // namespace ziv
