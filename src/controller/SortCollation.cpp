#include "controller/SortCollation.h"

#include <QLocale>

#include <utility>

namespace ziv {

SortCollation::SortCollation()
{
    // The collator localeAwareCompare uses: the default one, of the default locale.
    _collator = std::make_unique<QCollator>();
    if (!sort_collation::quickRoute())
        return;
    _route = _collator->locale().language() == QLocale::C ? Route::CodeUnits : Route::Collator;
    // Each route only where it answers as localeAwareCompare does on pairs that tell code units
    // from a collation and common locales' collations apart: a library that collates otherwise,
    // or a default locale changed since this thread's comparisons began, keeps the plain route.
    static const std::pair<QString, QString> probes[] = {{QStringLiteral("a"), QStringLiteral("B")},
        {QStringLiteral("\u00e4"), QStringLiteral("z")}, {QStringLiteral("ch"), QStringLiteral("d")},
        {QStringLiteral("\u0131"), QStringLiteral("i")}, {QStringLiteral("\u00e9"), QStringLiteral("f")}};
    auto sign = [](int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
    for (const auto& [a, b] : probes) {
        if (sign(compare(a, b)) != sign(QString::localeAwareCompare(a, b))) {
            _route = Route::Plain;
            return;
        }
    }
}

} // namespace ziv
