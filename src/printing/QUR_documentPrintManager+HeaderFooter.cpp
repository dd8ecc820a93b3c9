// Header and footer templates: codes between question marks stand for the document's names, the
// page number and count, the outline's first text and the parts of the current date and time.
#include "printing/QUR_documentPrintManager.h"

#include "controller/ControllerDocument.h"
#include "model/ControllerItem.h"
#include "model/ModelKeys.h"
#include "platform/formats/CalendarFormat.h"
#include "printing/PrintDocument.h"
#include "toolbox/Strings.h"

#include <QFileInfo>

#include <optional>

namespace ziv {

using namespace print_keys;

Ref<AttributedString> QUR_documentPrintManager::makeUpHeaderFooterStringWith(
    const AttributedString& format, int pageNumber) const
{
    const QDateTime now = _fixedNow.isValid() ? _fixedNow : QDateTime::currentDateTime();
    Ref<AttributedString> result = format.mutableCopy();

    // Values are worked out only for the codes the template holds: the pagination expands the
    // templates once per page.
    auto titleText = [this] {
        ControllerDocument* controller = _theDocument ? _theDocument->documentController() : nullptr;
        if (!controller)
            return QString();
        OutlineItem* top = controller->rootItem();
        if (top && !controller->documentAttributes()->boolForKey(QStringLiteral("document.show_root_item")))
            top = top->child();
        auto* item = dynamic_cast<ControllerItem*>(top);
        const Ref<AttributedString> text = item ? item->attributedStringForIdentifier(FieldText) : nullptr;
        return text ? text->string() : QString();
    };
    auto fileValue = [this](int kind) {
        const QString path = _theDocument ? _theDocument->documentFileName() : QString();
        if (path.isEmpty())
            return kind == 2 ? QString() : (_theDocument ? _theDocument->displayName() : QString());
        const QFileInfo file(path);
        return kind == 0 ? file.fileName() : kind == 1 ? file.completeBaseName() : file.absolutePath();
    };
    static const char* const dateCodes[][2] = {{"?ca?", "%a"}, {"?cA?", "%A"}, {"?cb?", "%b"}, {"?cB?", "%B"},
        {"?cd?", "%d"}, {"?ce?", "%e"}, {"?cH?", "%H"}, {"?cI?", "%I"}, {"?cm?", "%m"}, {"?cM?", "%M"},
        {"?cp?", "%p"}, {"?cS?", "%S"}, {"?cy?", "%y"}, {"?cY?", "%Y"}, {"?cZ?", "%Z"}, {"?cz?", "%z"}};
    auto valueAt = [&](QStringView text, qsizetype* codeLength) -> std::optional<QString> {
        auto is = [&](const char* code) {
            const bool match = text.startsWith(QLatin1String(code));
            if (match)
                *codeLength = qsizetype(qstrlen(code));
            return match;
        };
        if (is("?fn?"))
            return fileValue(0);
        if (is("?fe?"))
            return fileValue(1);
        if (is("?pt?"))
            return fileValue(2);
        if (is("?pn?"))
            return QString::number(pageNumber);
        if (is("?tpc?"))
            return QString::number(_numberOfPages);
        if (is("?cti?"))
            return titleText();
        for (const auto& [code, conversion] : dateCodes)
            if (is(code))
                return stringWithCalendarFormat(now, QString::fromLatin1(conversion));
        return std::nullopt;
    };

    // One pass from the left: text put in for a code is never scanned again, so a file name or
    // an outline title that holds a code cannot expand without end.
    qsizetype at = 0;
    while (at < result->length()) {
        const qsizetype mark = result->string().indexOf(QLatin1Char('?'), at);
        if (mark < 0)
            break;
        qsizetype codeLength = 0;
        const std::optional<QString> value = valueAt(QStringView(result->string()).mid(mark), &codeLength);
        if (!value) {
            at = mark + 1;
            continue;
        }
        result->replaceCharactersInRange({mark, codeLength}, *value);
        at = mark + value->size();
    }

    const double paperWidth = _printOptions->doubleForKey(PaperWidth);
    // Without a page width or a width the stops were set for, the stops stay where they are.
    const double factor = paperWidth > 0 && _pageSize.width() > 0 ? _pageSize.width() / paperWidth : 1.0;
    return multiplyTabLocationsIn(*result, float(factor));
}

} // namespace ziv
