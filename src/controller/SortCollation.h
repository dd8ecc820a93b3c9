// Texts of a sort compared as QString::localeAwareCompare compares them, with what a comparison
// needs of a text made once per text: a sort of many children compares each text many times,
// and collating two texts by the locale's rules costs far more than comparing their keys.
#pragma once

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
    // their UTF-16 code units (the locale has no collation of its own), or by keys made once.
    enum class Route { Plain, CodeUnits, Keys };
    Route route() const { return _route; }

    // The key of a text on the Keys route.
    QCollatorSortKey keyOf(const QString& text) const { return _collator->sortKey(text); }

    // Negative, zero or positive as localeAwareCompare(a, b) is; the keys are those of a and b
    // on the Keys route, ignored on the others.
    int compare(QStringView a, const QCollatorSortKey* aKey, QStringView b, const QCollatorSortKey* bKey) const
    {
        if (_route == Route::Plain)
            return QString::localeAwareCompare(a, b);
        // As localeAwareCompare weighs an empty text: before every other, whatever the locale.
        if (a.isEmpty() || b.isEmpty())
            return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
        if (_route == Route::Keys)
            return aKey->compare(*bKey);
        return a.compare(b, Qt::CaseSensitive);
    }

private:
    std::unique_ptr<QCollator> _collator;
    Route _route = Route::Plain;
};

namespace sort_collation {

// Whether sorts compare texts on the quick routes (the program's) or by localeAwareCompare at
// every comparison (the plain one the tests compare them with).
void setQuickRoute(bool on);
bool quickRoute();

} // namespace sort_collation

} // namespace ziv
