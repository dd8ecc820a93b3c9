/*
 * Builds the page set-up, turns it into a dictionary and back, and hands its paper to Qt as a page
 * layout. Reading starts from a copy of the shared set-up, so a number that fails its check leaves
 * the shared one in place. Paper is held as turned, in points: a landscape sheet is wider than it
 * is high, and only the Qt layout sees it upright. The range of a job is worked out here too, from
 * plain numbers.
 */
#include "printing/PrintInfo.h"

#include <QLocale>
#include <QPageSize>

#include <algorithm>

namespace ziv {

namespace {
const QString KeyPaperWidth = QStringLiteral("paper width");
const QString KeyPaperHeight = QStringLiteral("paper height");
const QString KeyTop = QStringLiteral("top margin");
const QString KeyBottom = QStringLiteral("bottom margin");
const QString KeyLeft = QStringLiteral("left margin");
const QString KeyRight = QStringLiteral("right margin");
const QString KeyScale = QStringLiteral("scaling factor");
const QString KeyLandscape = QStringLiteral("landscape");

PrintInfo makeShared()
{
    PrintInfo info;
    const bool imperial = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    const QSizeF paper = QPageSize(imperial ? QPageSize::Letter : QPageSize::A4).size(QPageSize::Point);
    info.paperSize = paper;
    return info;
}
} // namespace

PrintInfo& PrintInfo::shared()
{
    // Built on the first call. Callers get a reference, so what they change here becomes the
    // fallback of every later fromValue().
    static PrintInfo info = makeShared();
    return info;
}

// The page range (all, first, last) is not written, so a set-up read back has the shared one's
// range.
Ref<Dictionary> PrintInfo::toDictionary() const
{
    return Dictionary::create({{KeyPaperWidth, Value(paperSize.width())},
        {KeyPaperHeight, Value(paperSize.height())}, {KeyTop, Value(topMargin)},
        {KeyBottom, Value(bottomMargin)}, {KeyLeft, Value(leftMargin)}, {KeyRight, Value(rightMargin)},
        {KeyScale, Value(scalingFactor)}, {KeyLandscape, Value(landscape)}});
}

PrintInfo PrintInfo::fromValue(const Value& value)
{
    PrintInfo info = shared();
    const Ref<Dictionary> d = value.toDictionary();
    if (!d)
        return info;
    // Paper sides must be above 0 to be taken; margins and scale are taken as they come, 0 and
    // negatives included.
    auto number = [&](const QString& key, double& into, bool positive) {
        const Value& v = d->objectForKey(key);
        if (v.isNumber() && (!positive || v.toDouble() > 0))
            into = v.toDouble();
    };
    double width = info.paperSize.width(), height = info.paperSize.height();
    number(KeyPaperWidth, width, true);
    number(KeyPaperHeight, height, true);
    info.paperSize = QSizeF(width, height);
    number(KeyTop, info.topMargin, false);
    number(KeyBottom, info.bottomMargin, false);
    number(KeyLeft, info.leftMargin, false);
    number(KeyRight, info.rightMargin, false);
    number(KeyScale, info.scalingFactor, false);
    info.landscape = d->boolForKey(KeyLandscape);
    return info;
}

QPageLayout PrintInfo::fullPageLayout() const
{
    // The page size is given upright; the orientation turns it.
    const QSizeF upright = landscape ? paperSize.transposed() : paperSize;
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::FuzzyOrientationMatch),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Point);
}

void PrintInfo::takePaperFrom(const QPageLayout& layout)
{
    landscape = layout.orientation() == QPageLayout::Landscape;
    // The full rectangle comes back already turned: A4 in landscape is stored as 842 × 595, which
    // fullPageLayout() transposes again.
    paperSize = layout.fullRect(QPageLayout::Point).size();
}

PageRange pageRangeForJob(bool allPages, int firstPage, int lastPage, int numberOfPages)
{
    if (allPages)
        return {1, std::max(0, numberOfPages)};
    int first = firstPage, last = lastPage;
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 1);
    // Of 10 pages, a request for 8 to 3 gives first 3 and count 8 - 3 + 1 = 6; 12 to 15 gives 10 -
    // 12 + 1 = -1, hence 0.
    return {first, std::max(0, std::min(last, numberOfPages) - first + 1)};
}

} // namespace ziv
