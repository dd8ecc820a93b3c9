/*
 * Compares two strings by following furthest-reaching paths through their edit graph, then turns
 * the result into edits on attributed text. Control goes from edit_graph_string, which calls
 * onp_snake per diagonal and walks the recorded points back into runs, to
 * textReplacementsFromEditScript and finally applyTextReplacements. One Store holds the state of a
 * comparison. When size or point count passes its bound, compareEnds produces the runs instead, in
 * the same form.
 */
#include "toolbox/TextDifference.h"

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

namespace ziv {

namespace {

// End of a snake: x units of the shorter text and y of the longer consumed. previous indexes the
// point it was reached from, -1 at the start.
struct Point {
    qint32 x, y, previous;
};

// Working store of one comparison. The point list grows with the points found (at most
// (M+N)·D), not with the square of the lengths.
struct Store {
    const QChar* a;
    const QChar* b;
    // m never exceeds n. Diagonal k = y - x can be negative, so offset shifts it to a valid index.
    qint32 m, n, offset;
    // Both are indexed by k + offset: fp holds the furthest y reached on a diagonal, path the
    // index of the point that got there.
    std::vector<qint32> fp, path;
    std::vector<Point> points;
    bool overBudget = false;
};

// Picks the better way onto diagonal k: p comes from k - 1 and consumes a unit of b, pp from k + 1
// and consumes one of a. It then slides over equal units and records the end point.
qint32 onp_snake(qint32 k, qint32 p, qint32 pp, Store& s)
{
    qint32 y = std::max(p, pp);
    qint32 previous = p > pp ? s.path[size_t(k - 1 + s.offset)] : s.path[size_t(k + 1 + s.offset)];
    qint32 x = y - k;
    while (x < s.m && y < s.n && s.a[x] == s.b[y]) {
        ++x;
        ++y;
    }
    if (qsizetype(s.points.size()) >= TextDifferencePointBound) {
        s.overBudget = true;
        return s.n; // ends the comparison; the caller falls back
    }
    s.path[size_t(k + s.offset)] = qint32(s.points.size());
    s.points.push_back({x, y, previous});
    return y;
}

void appendRun(const Ref<Array>& result, qsizetype location, qsizetype length, int type)
{
    result->addObject(Dictionary::create({{QStringLiteral("range"), Value::range({location, length})},
        {QStringLiteral("type"), Value(type)}}));
}

// For texts too long to compare: keep the common start and end, replace the middle.
bool compareEnds(const QString& s1, const QString& s2, bool swapped, const Ref<Array>& result)
{
    const qsizetype n1 = s1.size(), n2 = s2.size();
    qsizetype prefix = 0;
    while (prefix < n1 && prefix < n2 && s1[prefix] == s2[prefix])
        ++prefix;
    // Stopping at what the prefix left keeps a unit from counting twice: "aaa" against "aa" gives
    // prefix 2, suffix 0 and one removed unit at 2.
    qsizetype suffix = 0;
    while (suffix < n1 - prefix && suffix < n2 - prefix && s1[n1 - 1 - suffix] == s2[n2 - 1 - suffix])
        ++suffix;
    if (prefix == 0 && suffix == 0)
        return swapped;
    if (prefix > 0)
        appendRun(result, 0, prefix, 0);
    if (n1 - prefix - suffix > 0)
        appendRun(result, prefix, n1 - prefix - suffix, -1);
    if (n2 - prefix - suffix > 0)
        appendRun(result, prefix, n2 - prefix - suffix, 1);
    if (suffix > 0)
        appendRun(result, (swapped ? n2 : n1) - suffix, suffix, 0);
    return swapped;
}

} // namespace

bool edit_graph_string(const QString& s1, const QString& s2, const Ref<Array>& result)
{
    if (s1.isEmpty() || s2.isEmpty() || !result)
        return false;
    const bool swapped = s1.size() > s2.size();
    const QString& A = swapped ? s2 : s1;
    const QString& B = swapped ? s1 : s2;
    if (A.size() + B.size() > TextDifferenceSizeBound)
        return compareEnds(s1, s2, swapped, result);

    Store s;
    s.a = A.constData();
    s.b = B.constData();
    // The size bound checked above keeps these casts and the sums below within qint32.
    s.m = qint32(A.size());
    s.n = qint32(B.size());
    s.offset = s.m + 1;
    const qint32 delta = s.n - s.m;
    // Round p touches diagonals -p - 1 to delta + p + 1 and p never passes m, so m + n + 3 slots
    // suffice. The -1 makes the first snake start at y = 0 with no previous point.
    s.fp.assign(size_t(s.m + s.n + 3), -1);
    s.path.assign(size_t(s.m + s.n + 3), -1);
    auto fp = [&](qint32 k) -> qint32& { return s.fp[size_t(k + s.offset)]; };

    qint32 p = -1;
    do {
        ++p;
        // The order matters: below delta k rises so that fp(k - 1) is from this round, above delta
        // it falls so that fp(k + 1) is. Delta goes last because it needs both neighbours fresh.
        for (qint32 k = -p; k <= delta - 1; ++k)
            fp(k) = onp_snake(k, fp(k - 1) + 1, fp(k + 1), s);
        for (qint32 k = delta + p; k >= delta + 1; --k)
            fp(k) = onp_snake(k, fp(k - 1) + 1, fp(k + 1), s);
        fp(delta) = onp_snake(delta, fp(delta - 1) + 1, fp(delta + 1), s);
    } while (fp(delta) != s.n);
    if (s.overBudget) {
        s = Store();
        return compareEnds(s1, s2, swapped, result);
    }

    // delta + 2p is the number of edits; when it equals m + n, no unit was kept.
    if (delta + 2 * p == s.m + s.n)
        return swapped;

    std::vector<std::pair<qint32, qint32>> trace;
    for (qint32 i = s.path[size_t(delta + s.offset)]; i != -1; i = s.points[size_t(i)].previous)
        trace.emplace_back(s.points[size_t(i)].x, s.points[size_t(i)].y);

    std::vector<std::pair<qint32, qint8>> script; // (position, type)
    script.reserve(size_t(s.m + s.n));
    qint32 cx = 0, cy = 0, positionA = 0, positionB = 0;
    for (auto it = trace.rbegin(); it != trace.rend(); ++it) {
        const auto [x, y] = *it;
        // A target on a higher diagonal needs a unit of B, on a lower one a unit of A; on the same
        // diagonal the units match. For "abc" to "ac" the points (1,1) and (2,3) give kept 0,
        // removed 1, kept 1.
        while (cx < x || cy < y) {
            if (y - x > cy - cx) {
                script.emplace_back(positionB++, swapped ? -1 : 1);
                ++cy;
            } else if (y - x < cy - cx) {
                script.emplace_back(positionA++, swapped ? 1 : -1);
                ++cx;
            } else {
                script.emplace_back(positionA, 0);
                ++positionA;
                ++positionB;
                ++cx;
                ++cy;
            }
        }
    }

    for (size_t i = 0; i < script.size();) {
        size_t j = i;
        // Neighbouring entries of one type have consecutive positions, so first and last give the
        // run's length.
        while (j + 1 < script.size() && script[j + 1].second == script[i].second)
            ++j;
        appendRun(result, script[i].first, script[j].first + 1 - script[i].first, script[i].second);
        i = j + 1;
    }
    return swapped;
}

std::vector<TextReplacement> textReplacementsFromEditScript(
    const Array& script, qsizetype oldLength, qsizetype newLength)
{
    // Run locations mix three coordinate systems (old, new and shorter text); lengths in order
    // do not, so positions are counted afresh here.
    std::vector<TextReplacement> replacements;
    if (script.isEmpty()) {
        if (oldLength > 0 || newLength > 0)
            replacements.push_back({{0, oldLength}, {0, newLength}});
        return replacements;
    }
    qsizetype oldPosition = 0, newPosition = 0;
    TextReplacement pending {{0, 0}, {0, 0}};
    // Removed and added runs with no kept run between them gather in pending and come out as one
    // replacement.
    auto flush = [&] {
        if (pending.oldRange.length > 0 || pending.newRange.length > 0)
            replacements.push_back(pending);
        pending = {{oldPosition, 0}, {newPosition, 0}};
    };
    for (const Value& v : script) {
        Ref<Dictionary> run = v.toDictionary();
        if (!run)
            continue;
        qsizetype length = run->objectForKey(QStringLiteral("range")).toRange().length;
        switch (run->integerForKey(QStringLiteral("type"))) {
        case 0:
            flush();
            oldPosition += length;
            newPosition += length;
            pending = {{oldPosition, 0}, {newPosition, 0}};
            break;
        case -1:
            pending.oldRange.length += length;
            oldPosition += length;
            break;
        case 1:
            pending.newRange.length += length;
            newPosition += length;
            break;
        }
    }
    flush();
    return replacements;
}

void applyTextReplacements(
    AttributedString& text, const std::vector<TextReplacement>& replacements, const AttributedString& newText)
{
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
        // A replacement that does not fit either text is skipped, and the rest still apply.
        if (it->oldRange.end() > text.length() || it->newRange.end() > newText.length())
            continue;
        if (it->newRange.length > 0)
            text.replaceCharactersInRange(it->oldRange, *newText.attributedSubstringFromRange(it->newRange));
        else
            text.deleteCharactersInRange(it->oldRange);
    }
}

} // namespace ziv
