// Texts of a sort compared as QString::localeAwareCompare compares them, without what each of its
// calls costs besides the comparison: a sort of many children compares each text many times, and
// the thread's default collator was looked up at every call.
#pragma once

#include "toolbox/RouteSwitch.h"

#include <QCollator>
#include <QString>
#include <QStringView>

#include <memory>

namespace ziv {

class SortCollation {
public:
    // Reads the locale the comparisons of this thread use.
    SortCollation();

    // How two texts are weighed: by localeAwareCompare at each comparison (the plain route), by
    // their UTF-16 code units (the locale has no collation of its own), or by a collator of the
    // locale held for the sort. (Keys made once per text cost more than the comparisons they
    // spare: most comparisons stop at the first letters.)
    enum class Route { Plain, CodeUnits, Collator };
    Route route() const { return _route; }

    // Negative, zero or positive as localeAwareCompare(a, b) is.
    int compare(QStringView a, QStringView b) const
    {
        if (_route == Route::Plain)
            return QString::localeAwareCompare(a, b);
        // As localeAwareCompare weighs an empty text: before every other, whatever the locale.
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
        if (_route == Route::Collator)
            return _collator->compare(a, b);
        return a.compare(b, Qt::CaseSensitive);
    }

private:
    std::unique_ptr<QCollator> _collator;
    Route _route = Route::Plain;
};

namespace sort_collation {

// Whether sorts compare texts on the quick routes (the program's) or by localeAwareCompare at
// every comparison (the plain one the tests compare them with).
inline RouteSwitch quickRoute;

} // namespace sort_collation

} // namespace ziv
