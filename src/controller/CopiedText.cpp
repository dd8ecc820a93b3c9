/*
 * Writing and reading mirror each other, each on its own mutable copy: the standard attributes are
 * saved before the ranges are cut out, and restored once the archive is read.
 */
#include "controller/CopiedText.h"

#include "model/ControllerItem.h"
#include "platform/values/Archiver.h"
#include "toolbox/TextAttributes.h"

namespace ziv {

namespace {
const QString TextLinkAttributeName = QStringLiteral("ziv text link");
}

QByteArray copiedTextPasteboardData(const AttributedString& text, const std::vector<Range>& ranges)
{
    Ref<AttributedString> prepared = text.mutableCopy();
    saveStandardTextAttributes(*prepared);
    Ref<AttributedString> joined = AttributedString::create();
    for (size_t i = 0; i < ranges.size(); ++i) {
        const Range range = ranges[i];
        // A range reaching outside the text is left out whole, not clamped: in a text of 10
        // characters {8, 2} is taken, {8, 3} is not.
        if (range.location < 0 || range.end() > prepared->length())
            continue;
        if (i > 0)
            joined->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
        joined->appendAttributedString(*prepared->attributedSubstringFromRange(range));
    }
    // Measured after the joining, so one removal per mark covers every piece.
    const Range all {0, joined->length()};
    for (const QString& mark : {TextSelectionIdAttributeName, TextLinkAttributeName, TextConnectionAttributeName})
        joined->removeAttribute(mark, all);
    return archivedDataWithRootObject(Value(joined));
}

Ref<AttributedString> attributedStringWithCopiedTextPasteboardData(const QByteArray& data)
{
    if (data.isEmpty())
        return nullptr;
    const Value root = unarchiveObjectWithData(data);
    // Null as well when the archive holds some other kind of object.
    const Ref<AttributedString> text = root.as<AttributedString>();
    if (!text)
        return nullptr;
    Ref<AttributedString> restored = text->mutableCopy();
    restoreSavedStandardTextAttributes(*restored);
    return restored;
}

} // namespace ziv
