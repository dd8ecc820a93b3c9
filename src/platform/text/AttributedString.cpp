/*
 * Stores rich text as one string plus a sorted list of runs, each holding a start location and a
 * frozen attribute dictionary. A run ends where the next begins, so edits cut runs at the edges of
 * a range, change what lies between, shift later locations and join equal neighbours again.
 * Dictionaries are shared between runs, copies and substrings, so a change swaps in a new
 * dictionary and leaves the old one as it was. Repair, table and list queries, deep copying,
 * comparison and archiving all walk this same list.
 */
#include "platform/text/AttributedString.h"

#include "platform/values/Archiver.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/text/SharedTextRuns.h"
#include "platform/text/TextAttachment.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace ziv {


namespace {

// A set of attributes held by its run alone is reached through that run alone: it is written
// without an identity, which the handle taken to write it would otherwise make it look as if it
// needed (a text copied for the pasteboard holds new sets, and the archive's table of shared
// objects grew by one for every run).
void encodeRunAttributes(ArchiveWriter& writer, const Ref<Dictionary>& attributes)
{
    // The parameter refers to the run's own handle; taken by value it would raise the count to two
    // and no set would look unshared. The common empty set is also held by its static, so a run
    // using it takes the other branch.
    if (attributes && attributes->referenceCount() == 1)
        writer.encodeUnsharedValue(Value(attributes));
    else
        writer.encodeValue(Value(attributes));
}

std::uint64_t nextIdentity()
{
    // Counting starts at 1, so 0 is not handed out as an identity. Relaxed ordering is enough
    // because the numbers need to be unique, not to order other memory.
    static std::atomic<std::uint64_t> counter {1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

// Freezes the dictionary in place and returns the same handle, not a copy. A caller must pass a
// dictionary it may give up changing, which is why others' dictionaries go through mutableCopy
// first.
Ref<Dictionary> frozen(Ref<Dictionary> d)
{
    d->setMutable(false);
    return d;
}

// Null when the value is no paragraph style. The pointer is borrowed: it lasts as long as
// something else, such as the run's dictionary, holds the style.
const ParagraphStyle* paragraphStyleIn(const Value& v)
{
    return dynamic_cast<const ParagraphStyle*>(v.toObject().get());
}

// Two attribute values that may share one run. Paragraph styles of different tables or lists
// may be equal property by property, yet their paragraphs belong to different tables.
bool sameAttributeValue(const Value& a, const Value& b)
{
    // Identity is tested first because it settles the answer without comparing contents.
    if (a.isIdenticalTo(b))
        return true;
    if (!(a == b))
        return false;
    const ParagraphStyle* pa = paragraphStyleIn(a);
    const ParagraphStyle* pb = paragraphStyleIn(b);
    return !pa || !pb || pa->hasSameBlocksAndListsAs(*pb);
}

// The whole-dictionary form of sameAttributeValue, which decides whether joinRuns may merge two
// runs. Both handles must be non-null. The style check after isEqual keeps neighbouring cells or
// lists with equal properties in separate runs, on which paragraphsOf relies to find their edges.
bool sameAttributes(const Ref<Dictionary>& a, const Ref<Dictionary>& b)
{
    if (a.get() == b.get())
        return true;
    if (a->count() != b->count() || !a->isEqual(*b))
        return false;
    const ParagraphStyle* pa = paragraphStyleIn(a->objectForKey(ParagraphStyleAttributeName));
    const ParagraphStyle* pb = paragraphStyleIn(b->objectForKey(ParagraphStyleAttributeName));
    return !pa || !pb || pa->hasSameBlocksAndListsAs(*pb);
}

bool isLineTerminator(char16_t c, bool paragraphsOnly)
{
    switch (c) {
    case u'\n':
    case u'\r':
    case 0x2029:
        return true;
    // U+0085 and U+2028 break a line but leave the paragraph going, so they count for line ranges
    // and not for paragraph ranges.
    case 0x0085:
    case 0x2028:
        return !paragraphsOnly;
    default:
        return false;
    }
}

// Widens a range to whole lines or paragraphs, with the closing terminator included. A position at
// the end of a text that ends in a terminator gives an empty range there: for "ab\n" and {3, 0}
// the result is {3, 0}. Loops that step by paragraph must therefore stop on a length of 0.
Range lineRange(const QString& s, Range range, bool paragraphsOnly)
{
    const qsizetype n = s.size();
    qsizetype start = std::clamp<qsizetype>(range.location, 0, n);
    // The search for the end begins at the last character inside the range, not one past it. A
    // range that already ends with its terminator, such as {0, 3} in "ab\ncd", thus stays {0, 3}
    // and does not take in the next line.
    qsizetype last = std::clamp<qsizetype>(range.length > 0 ? range.end() - 1 : start, 0, n);
    // Inside a CR LF pair the line is the one the pair ends.
    if (start > 0 && start < n && s[start] == u'\n' && s[start - 1] == u'\r')
        --start;
    while (start > 0 && !isLineTerminator(s[start - 1].unicode(), paragraphsOnly))
        --start;
    qsizetype end = last;
    while (end < n && !isLineTerminator(s[end].unicode(), paragraphsOnly))
        ++end;
    // Steps over the terminator, and over both halves of a CR LF pair. In "a\r\nb" the range {2,
    // 0} starts between the two: start moves back to 0, end stays on the LF and then passes it,
    // giving {0, 3}.
    if (end < n) {
        if (s[end] == u'\r' && end + 1 < n && s[end + 1] == u'\n')
            ++end;
        ++end;
    }
    return {start, end - start};
}

} // namespace

Range lineRangeForRange(const QString& string, Range range)
{
    return lineRange(string, range, false);
}
Range paragraphRangeForRange(const QString& string, Range range)
{
    return lineRange(string, range, true);
}

const QStringList& standardAttributeNames()
{
    static const QStringList names {FontAttributeName, ForegroundColorAttributeName,
        BackgroundColorAttributeName, KernAttributeName, LigatureAttributeName, ObliquenessAttributeName,
        SuperscriptAttributeName, ExpansionAttributeName, BaselineOffsetAttributeName,
        UnderlineStyleAttributeName, ShadowAttributeName, StrikethroughColorAttributeName,
        StrikethroughStyleAttributeName, StrokeColorAttributeName, StrokeWidthAttributeName,
        UnderlineColorAttributeName, ParagraphStyleAttributeName};
    return names;
}

// The one frozen empty set that plain runs share, so that comparing two of them ends at the
// pointer test in sameAttributes.
const Ref<Dictionary>& emptyAttributes()
{
    static const Ref<Dictionary> empty = frozen(Dictionary::create());
    return empty;
}

// --- the run list

AttributedString::RunList::~RunList()
{
    // The block is raw memory, so the runs are destroyed by hand before it is released. In-place
    // storage belongs to the list itself and must not be passed to operator delete.
    clear();
    if (!inPlace())
        ::operator delete(_block);
}

void AttributedString::RunList::clear()
{
    std::destroy(begin(), end());
    _size = 0;
}

AttributedString::RunList& AttributedString::RunList::operator=(const RunList& other)
{
    if (this == &other)
        return *this;
    // Emptying the list first means reserve has no old runs to move, and the copies are then
    // constructed in unused memory. Capacity already gained is kept.
    clear();
    reserve(other.size());
    std::uninitialized_copy(other.begin(), other.end(), begin());
    _size = other._size;
    return *this;
}

// Makes room for at least n runs without changing the size. When it grows, the runs move to a new
// block, so pointers and references into the list no longer hold; callers keep indexes across it.
void AttributedString::RunList::reserve(size_t n)
{
    if (n <= _capacity)
        return;
    Run* block = static_cast<Run*>(::operator new(sizeof(Run) * n));
    std::uninitialized_move(begin(), end(), block);
    std::destroy(begin(), end());
    if (!inPlace())
        ::operator delete(_block);
    _block = block;
    _capacity = std::uint32_t(n);
}

// The run is taken by value, so it may come from this very list: reserve can move the storage
// without touching the argument.
void AttributedString::RunList::push_back(Run run)
{
    // Growth doubles with a floor of 4: a full list of 3 goes to 6, and a full list of 1 goes to
    // 4.
    if (_size == _capacity)
        reserve(std::max<size_t>(4, size_t(_capacity) * 2));
    new (end()) Run(std::move(run));
    ++_size;
}

AttributedString::Run* AttributedString::RunList::insert(Run* at, const Run* first, const Run* last)
{
    // The position is kept as an index because reserve may replace the block that `at` points
    // into.
    const size_t index = size_t(at - begin());
    const size_t count = size_t(last - first);
    if (count == 0)
        return begin() + index;
    // The runs inserted may lie in this list: they are copied out before anything moves.
    std::vector<Run> added(first, last);
    if (_size + count > _capacity)
        reserve(std::max(_size + count, size_t(_capacity) * 2));
    // The slots past the old end are raw memory, so they get default runs before anything is
    // assigned to them. With 3 runs and 2 inserted at index 1, slots 3 and 4 are constructed, runs
    // 1 and 2 move there from the back, and the new ones fill 1 and 2.
    const size_t oldSize = _size;
    for (size_t k = 0; k < count; ++k)
        new (begin() + oldSize + k) Run();
    _size = std::uint32_t(oldSize + count);
    std::move_backward(begin() + index, begin() + oldSize, begin() + oldSize + count);
    std::move(added.begin(), added.end(), begin() + index);
    return begin() + index;
}

AttributedString::Run* AttributedString::RunList::erase(Run* first, Run* last)
{
    if (first == last)
        return first;
    const size_t index = size_t(first - begin());
    // The runs after the gap slide down over the erased ones; what remains past the new end is
    // moved-from and still has to be destroyed. The block does not shrink or move.
    Run* tail = std::move(last, end(), first);
    std::destroy(tail, end());
    _size = std::uint32_t(tail - begin());
    return begin() + index;
}

// --- construction

AttributedString::AttributedString()
    : _identity(nextIdentity())
{
}

AttributedString::AttributedString(const QString& string, const Ref<Dictionary>& attributes)
    : _string(string)
    , _identity(nextIdentity())
{
    // An empty string has no runs at all, and the attributes given for it are dropped. Otherwise a
    // frozen copy is stored, so the caller's dictionary stays changeable and later changes to its
    // entries do not reach this text.
    if (!_string.isEmpty())
        _runs.push_back({0, attributes ? frozen(attributes->mutableCopy()) : emptyAttributes()});
}

AttributedString::~AttributedString() = default;

Ref<AttributedString> AttributedString::create(const QString& string, const Ref<Dictionary>& attributes)
{
    return makeRef<AttributedString>(string, attributes);
}

Ref<AttributedString> AttributedString::attributedStringWithAttachment(const Ref<TextAttachment>& attachment)
{
    auto attributes = Dictionary::create();
    if (attachment)
        attributes->setObject(Value(attachment), AttachmentAttributeName);
    return create(QString(QChar(AttachmentCharacter)), attributes);
}

// Copies the run list but shares its dictionaries, which works because they are frozen. The copy
// gets an identity of its own from its constructor.
Ref<AttributedString> AttributedString::mutableCopy() const
{
    auto copy = makeRef<AttributedString>();
    copy->_string = _string;
    copy->_runs = _runs;
    return copy;
}

Ref<AttributedString> AttributedString::copy() const
{
    auto c = mutableCopy();
    c->setMutable(false);
    return c;
}

// --- runs

qsizetype AttributedString::runEnd(qsizetype i) const
{
    // No length is stored: the next run's location, or the end of the string for the last run,
    // closes this one. Hence the string and the locations have to be changed together.
    return size_t(i + 1) < _runs.size() ? _runs[size_t(i + 1)].location : _string.size();
}

qsizetype AttributedString::runIndexAt(qsizetype index) const
{
    // Finds the first run that starts after the index and steps back one. With runs at 0, 5 and 9,
    // index 7 and index 5 both give run 1. A text without runs gives -1, so callers check the
    // index against the string first.
    auto it = std::upper_bound(
        _runs.begin(), _runs.end(), index, [](qsizetype i, const Run& r) { return i < r.location; });
    return qsizetype(it - _runs.begin()) - 1;
}

// Makes a run begin at the index and returns its number, cutting a run in two when needed; both
// halves share one dictionary. At or past the end of the text it returns the run count, which
// serves as an exclusive end.
qsizetype AttributedString::splitAt(qsizetype index)
{
    if (index >= _string.size())
        return qsizetype(_runs.size());
    if (index <= 0)
        return 0;
    qsizetype i = runIndexAt(index);
    if (_runs[size_t(i)].location == index)
        return i;
    _runs.insert(_runs.begin() + i + 1, Run {index, _runs[size_t(i)].attributes});
    return i + 1;
}

// Merges equal neighbours among the runs from..to, comparing each with the last one kept,
// including the run before `from`. The bounds are clamped, so callers may pass i - 1 or one past
// the end.
void AttributedString::joinRuns(qsizetype from, qsizetype to)
{
    from = std::max<qsizetype>(from, 1);
    to = std::min<qsizetype>(to, qsizetype(_runs.size()) - 1);
    if (from > to)
        return;
    // Dropping a run lets the one before it reach further, since ends are derived. Runs A, A, B, B
    // at 0, 2, 4, 6 become A at 0 and B at 4: `out` marks the next free place and the leftovers
    // are erased in one go.
    size_t out = size_t(from);
    for (size_t k = size_t(from); k <= size_t(to); ++k) {
        if (sameAttributes(_runs[out - 1].attributes, _runs[k].attributes))
            continue;
        _runs[out++] = std::move(_runs[k]);
    }
    _runs.erase(_runs.begin() + qsizetype(out), _runs.begin() + to + 1);
}

Range AttributedString::clip(Range range) const
{
    const qsizetype n = _string.size();
    qsizetype location = std::clamp<qsizetype>(range.location, 0, n);
    // The length is limited by what remains after the clamped location: {8, 5} in a text of 10
    // becomes {8, 2}.
    qsizetype length = std::clamp<qsizetype>(range.length, 0, n - location);
    return {location, length};
}

// Applies `change` to the runs that cover the range. `change` returns a new frozen dictionary, or
// null to leave a run alone, and must not alter the one it is given, since other texts may hold
// it.
template<class F> void AttributedString::changeRuns(Range range, F&& change)
{
    range = clip(range);
    if (range.length == 0)
        return;
    // The start is cut before the end, because a cut inserts a run and would shift an index found
    // further on. For {2, 2} in a single run of 6 characters the runs become 0, 2, 4 with i = 1
    // and j = 2.
    qsizetype i = splitAt(range.location);
    qsizetype j = splitAt(range.end());
    // Runs that shared one dictionary share the changed one too.
    const Dictionary* lastOld = nullptr;
    Ref<Dictionary> lastNew;
    for (qsizetype k = i; k < j; ++k) {
        Ref<Dictionary>& attributes = _runs[size_t(k)].attributes;
        if (attributes.get() == lastOld && lastNew) {
            attributes = lastNew;
            continue;
        }
        lastOld = attributes.get();
        Ref<Dictionary> changed = change(attributes);
        if (changed) {
            // Setting what a run already holds (an equal font made afresh) changes nothing.
            if (!changed->isEqual(*attributes))
                ++_changeCount;
            attributes = changed;
        }
        lastNew = attributes;
    }
    // Runs on both sides of the cuts are compared again, so cuts that turned out to change nothing
    // disappear.
    joinRuns(i - 1, j);
}

// --- reading

Ref<Dictionary> AttributedString::attributesAtIndex(qsizetype index, Range* effectiveRange) const
{
    // An index outside the text, its very end included, gives the empty set and an empty range at
    // that index.
    if (index < 0 || index >= _string.size()) {
        if (effectiveRange)
            *effectiveRange = {index, 0};
        return emptyAttributes();
    }
    qsizetype i = runIndexAt(index);
    if (effectiveRange)
        *effectiveRange = {_runs[size_t(i)].location, runEnd(i) - _runs[size_t(i)].location};
    return _runs[size_t(i)].attributes;
}

Ref<Dictionary> AttributedString::attributesAtIndexLongestEffectiveRange(
    qsizetype index, Range* effectiveRange, Range inRange) const
{
    // Looks at a single run and trims it to inRange. That is the longest stretch as far as
    // joinRuns has left no equal neighbours; a range that misses the run is reported as {index,
    // 0}.
    Range r;
    Ref<Dictionary> attributes = attributesAtIndex(index, &r);
    if (effectiveRange) {
        inRange = clip(inRange);
        qsizetype start = std::max(r.location, inRange.location);
        qsizetype end = std::min(r.end(), inRange.end());
        *effectiveRange = end > start ? Range {start, end - start} : Range {index, 0};
    }
    return attributes;
}

// The effective range may span several runs, unlike that of attributesAtIndex, because runs that
// differ in other attributes still count as one here.
Value AttributedString::attributeAtIndex(const QString& name, qsizetype index, Range* effectiveRange) const
{
    return attributeAtIndexLongestEffectiveRange(name, index, effectiveRange, {0, _string.size()});
}

Value AttributedString::attributeAtIndexLongestEffectiveRange(
    const QString& name, qsizetype index, Range* effectiveRange, Range inRange) const
{
    if (index < 0 || index >= _string.size()) {
        if (effectiveRange)
            *effectiveRange = {index, 0};
        return Value();
    }
    qsizetype i = runIndexAt(index);
    Value value = _runs[size_t(i)].attributes->objectForKey(name);
    if (effectiveRange) {
        inRange = clip(inRange);
        qsizetype first = i, last = i;
        // Widening stops as soon as inRange is covered, so a short query in a long uniform text
        // does not walk all its runs.
        while (first > 0 && _runs[size_t(first)].location > inRange.location
            && sameAttributeValue(_runs[size_t(first - 1)].attributes->objectForKey(name), value))
            --first;
        while (size_t(last + 1) < _runs.size() && runEnd(last) < inRange.end()
            && sameAttributeValue(_runs[size_t(last + 1)].attributes->objectForKey(name), value))
            ++last;
        qsizetype start = std::max(_runs[size_t(first)].location, inRange.location);
        qsizetype end = std::min(runEnd(last), inRange.end());
        *effectiveRange = end > start ? Range {start, end - start} : Range {index, 0};
    }
    return value;
}

void AttributedString::enumerateAttribute(
    const QString& name, Range range, const std::function<void(const Value&, Range, bool*)>& block) const
{
    range = clip(range);
    qsizetype index = range.location;
    bool stop = false;
    while (index < range.end() && !stop) {
        Range effective;
        Value value = attributeAtIndexLongestEffectiveRange(name, index, &effective, range);
        // An empty stretch would leave the index where it is and loop for ever.
        if (effective.length <= 0)
            break;
        block(value, effective, &stop);
        index = effective.end();
    }
}

void AttributedString::enumerateAttributes(
    Range range, const std::function<void(const Ref<Dictionary>&, Range, bool*)>& block) const
{
    range = clip(range);
    qsizetype index = range.location;
    bool stop = false;
    while (index < range.end() && !stop) {
        Range effective;
        Ref<Dictionary> attributes = attributesAtIndexLongestEffectiveRange(index, &effective, range);
        if (effective.length <= 0)
            break;
        block(attributes, effective, &stop);
        index = effective.end();
    }
}

// --- changing attributes

void AttributedString::addAttribute(const QString& name, const Value& value, Range range)
{
    // A nil value is ignored and does not clear the attribute; removeAttribute does that.
    if (value.isNil())
        return;
    changeRuns(range, [&](const Ref<Dictionary>& old) -> Ref<Dictionary> {
        const Value& current = old->objectForKey(name);
        // The very same value is recognised before the dictionary is copied. An equal but separate
        // value does get stored, and changeRuns then leaves the change count alone.
        if (current.isIdenticalTo(value))
            return nullptr;
        auto d = old->mutableCopy();
        d->setObject(value, name);
        return frozen(d);
    });
}

void AttributedString::addAttributes(const Dictionary& attributes, Range range)
{
    if (attributes.isEmpty())
        return;
    changeRuns(range, [&](const Ref<Dictionary>& old) -> Ref<Dictionary> {
        auto d = old->mutableCopy();
        d->addEntriesFromDictionary(attributes);
        return frozen(d);
    });
}

// Replaces the whole set of attributes over the range, so the runs inside collapse into one. The
// change count rises even if the new attributes equal the old ones.
void AttributedString::setAttributes(const Ref<Dictionary>& attributes, Range range)
{
    range = clip(range);
    if (range.length == 0)
        return;
    qsizetype i = splitAt(range.location);
    qsizetype j = splitAt(range.end());
    ++_changeCount;
    Ref<Dictionary> d
        = attributes && !attributes->isEmpty() ? frozen(attributes->mutableCopy()) : emptyAttributes();
    // The range is not empty, so run i exists and j is at least i + 1; run i is kept to carry the
    // new set.
    _runs.erase(_runs.begin() + i + 1, _runs.begin() + j);
    _runs[size_t(i)].attributes = d;
    joinRuns(i - 1, i + 1);
}

// Takes the dictionary over without copying: it is frozen in place, so the caller can no longer
// change it. The run may join its neighbours afterwards, which shifts the numbers of later runs
// for a caller that goes through them by index.
void AttributedString::takeRunAttributes(qsizetype run, Ref<Dictionary> attributes)
{
    if (run < 0 || run >= runCount() || !attributes)
        return;
    Ref<Dictionary>& held = _runs[size_t(run)].attributes;
    attributes = attributes->isEmpty() ? emptyAttributes() : frozen(std::move(attributes));
    // As changeRuns counts it: equal attributes change nothing.
    if (!attributes->isEqual(*held))
        ++_changeCount;
    held = std::move(attributes);
    joinRuns(run - 1, run + 1);
}

void AttributedString::removeAttribute(const QString& name, Range range)
{
    changeRuns(range, [&](const Ref<Dictionary>& old) -> Ref<Dictionary> {
        if (!old->containsKey(name))
            return nullptr;
        // Removing the last attribute puts the shared empty set in place, so the run can join
        // other plain text by pointer alone.
        if (old->count() == 1)
            return emptyAttributes();
        auto d = old->mutableCopy();
        d->removeObjectForKey(name);
        return frozen(d);
    });
}

// --- changing characters

void AttributedString::replaceCharactersInRange(Range range, const QString& string)
{
    range = clip(range);
    Ref<Dictionary> attributes;
    // New text takes the attributes of the first character it replaces; a pure insertion takes
    // those of the character before it, or of the first character when inserted at the start. In
    // an empty text that lookup gives the empty set.
    if (range.length > 0)
        attributes = attributesAtIndex(range.location);
    else if (range.location > 0)
        attributes = attributesAtIndex(range.location - 1);
    else
        attributes = attributesAtIndex(0);
    auto inserted = makeRef<AttributedString>();
    inserted->_string = string;
    if (!string.isEmpty())
        inserted->_runs.push_back({0, attributes});
    replaceCharactersInRange(range, *inserted);
}

void AttributedString::replaceCharactersInRange(Range range, const AttributedString& string)
{
    // The cuts below would change the very runs being inserted, so a text put into itself is
    // copied first.
    if (&string == this) {
        Ref<AttributedString> copy = mutableCopy();
        replaceCharactersInRange(range, *copy);
        return;
    }
    range = clip(range);
    ++_changeCount;
    // The cuts measure against the old string, so the string is replaced after them. Replacing {2,
    // 2} of "abcdef" by "XYZ": runs 0, 2, 4 lose the middle one, the run at 4 moves by +1 to 5,
    // and the new run goes in at 2.
    qsizetype i = splitAt(range.location);
    qsizetype j = splitAt(range.end());
    _runs.erase(_runs.begin() + i, _runs.begin() + j);
    qsizetype delta = string.length() - range.length;
    for (size_t k = size_t(i); k < _runs.size(); ++k)
        _runs[k].location += delta;
    std::vector<Run> added;
    added.reserve(string._runs.size());
    for (const Run& r : string._runs)
        added.push_back({r.location + range.location, r.attributes});
    _runs.insert(_runs.begin() + i, added.data(), added.data() + added.size());
    _string.replace(range.location, range.length, string._string);
    // Covers both seams, the one before the first inserted run and the one after the last; after a
    // deletion the two are the same place.
    joinRuns(i - 1, i + qsizetype(added.size()));
}

void AttributedString::deleteCharactersInRange(Range range)
{
    replaceCharactersInRange(range, QString());
}

void AttributedString::insertAttributedString(const AttributedString& string, qsizetype index)
{
    replaceCharactersInRange(Range {index, 0}, string);
}

void AttributedString::appendAttributedString(const AttributedString& string)
{
    replaceCharactersInRange(Range {_string.size(), 0}, string);
}

// Replaces text and attributes but keeps this object's identity and mutability.
void AttributedString::setAttributedString(const AttributedString& string)
{
    replaceCharactersInRange(Range {0, _string.size()}, string);
}

Ref<AttributedString> AttributedString::attributedSubstringFromRange(Range range) const
{
    range = clip(range);
    auto sub = makeRef<AttributedString>();
    if (range.length == 0)
        return sub;
    sub->_string = _string.mid(range.location, range.length);
    // The first run may begin before the range, so its location is raised to the range's start.
    // With runs at 0 and 5, the substring {3, 4} gets runs at 0 and 2.
    for (qsizetype i = runIndexAt(range.location);
         size_t(i) < _runs.size() && _runs[size_t(i)].location < range.end(); ++i)
        sub->_runs.push_back({std::max(_runs[size_t(i)].location, range.location) - range.location,
            _runs[size_t(i)].attributes});
    return sub;
}

// --- repair

void AttributedString::fixAttributesInRange(Range range)
{
    fixParagraphStyleAttributeInRange(range);
    fixAttachmentAttributeInRange(range);
}

// Gives each paragraph touched by the range one paragraph style, that of its first character.
// Whole paragraphs are treated, so characters outside the range may change too.
void AttributedString::fixParagraphStyleAttributeInRange(Range range)
{
    range = clip(range);
    if (_string.isEmpty())
        return;
    Range whole = paragraphRangeForRange(_string, range);
    qsizetype p = whole.location;
    while (p < whole.end()) {
        Range paragraph = paragraphRangeForRange(_string, {p, 0});
        if (paragraph.length <= 0)
            break;
        Range effective;
        Value style = attributeAtIndex(ParagraphStyleAttributeName, p, &effective);
        // A style that already reaches the end of the paragraph needs no work. When the first
        // character has none, the style is removed from the rest instead of being spread from
        // there.
        if (effective.end() < paragraph.end()) {
            if (style.isNil())
                removeAttribute(ParagraphStyleAttributeName, paragraph);
            else
                addAttribute(ParagraphStyleAttributeName, style, paragraph);
        }
        p = paragraph.end();
    }
}

void AttributedString::fixAttachmentAttributeInRange(Range range)
{
    range = clip(range);
    // Ranges are collected first and changed afterwards, since removing an attribute cuts and
    // joins the runs that the enumeration is walking.
    std::vector<Range> stray;
    enumerateAttribute(AttachmentAttributeName, range, [&](const Value& value, Range run, bool*) {
        if (value.isNil())
            return;
        qsizetype start = -1;
        // The loop goes one step past the run so that a stretch reaching its end is recorded as
        // well. In a run of four whose second character is the attachment, {0, 1} and {2, 2} are
        // collected.
        for (qsizetype k = run.location; k <= run.end(); ++k) {
            bool attachmentHere = k < run.end() && _string[k] == QChar(AttachmentCharacter);
            if (!attachmentHere && k < run.end() && start < 0)
                start = k;
            if ((attachmentHere || k == run.end()) && start >= 0) {
                stray.push_back({start, k - start});
                start = -1;
            }
        }
    });
    for (const Range& r : stray)
        removeAttribute(AttachmentAttributeName, r);
}

// --- tables and lists

Range AttributedString::paragraphsOf(
    qsizetype index, const std::function<bool(const ParagraphStyle*)>& holds) const
{
    if (index < 0 || index >= _string.size())
        return {Range::NotFound, 0};
    qsizetype i = runIndexAt(index);
    auto styleOf = [&](qsizetype k) {
        return paragraphStyleIn(_runs[size_t(k)].attributes->objectForKey(ParagraphStyleAttributeName));
    };
    if (!holds(styleOf(i)))
        return {Range::NotFound, 0};
    qsizetype first = i, last = i;
    while (first > 0 && holds(styleOf(first - 1)))
        --first;
    while (size_t(last + 1) < _runs.size() && holds(styleOf(last + 1)))
        ++last;
    return {_runs[size_t(first)].location, runEnd(last) - _runs[size_t(first)].location};
}

Range AttributedString::rangeOfTextBlock(const TextBlock* block, qsizetype index) const
{
    return paragraphsOf(index, [block](const ParagraphStyle* s) {
        if (!s || !block)
            return false;
        for (const auto& b : s->textBlocks())
            if (b.get() == block)
                return true;
        return false;
    });
}

Range AttributedString::rangeOfTextTable(const TextTable* table, qsizetype index) const
{
    return paragraphsOf(index, [table](const ParagraphStyle* s) {
        if (!s || !table)
            return false;
        // Any level counts: a cell of a table nested in this one also belongs to it if its style
        // lists a block of this table. Tables and blocks are matched by identity, not by equal
        // contents.
        for (const auto& b : s->textBlocks())
            if (auto cell = dynamic_cast<const TextTableBlock*>(b.get());
                cell && cell->table().get() == table)
                return true;
        return false;
    });
}

Range AttributedString::rangeOfTextList(const TextList* list, qsizetype index) const
{
    return paragraphsOf(index, [list](const ParagraphStyle* s) {
        if (!s || !list)
            return false;
        for (const auto& l : s->textLists())
            if (l.get() == list)
                return true;
        return false;
    });
}

int AttributedString::itemNumberInTextList(const TextList* list, qsizetype index) const
{
    Range range = rangeOfTextList(list, index);
    // A null list is never found, so it is not dereferenced below. The answer 0 means the index is
    // not in the list.
    if (range.location == Range::NotFound)
        return 0;
    int number = list->startingItemNumber() - 1;
    qsizetype p = range.location;
    while (p < range.end()) {
        Range paragraph = paragraphRangeForRange(_string, {p, 0});
        auto style = paragraphStyleIn(attributeAtIndex(ParagraphStyleAttributeName, p));
        // A paragraph counts when this list is the last of its lists; one that has another list
        // after it lies in the range but gets no number here. Starting at 1, an item, a paragraph
        // of a sublist and another item give 1, 1 and 2.
        if (style && !style->textLists().empty() && style->textLists().back().get() == list)
            ++number;
        if (paragraph.end() > index || paragraph.length <= 0)
            break;
        p = paragraph.end();
    }
    return number;
}

// --- Object

Ref<Object> AttributedString::deepCopy(CopyMemo& memo) const
{
    if (Object* done = memo.find(this))
        return Ref<Object>(done);
    auto copy = makeRef<AttributedString>();
    // The copy is registered before its attributes are copied, so that a value leading back to
    // this text finds the copy instead of starting over.
    memo.remember(this, copy.get());
    copy->_string = _string;
    copy->_runs.reserve(_runs.size());
    for (const Run& r : _runs) {
        // Inside a SharedTextRunsScope frozen dictionaries are shared with the original, so the
        // values in them are shared as well and not copied deeply.
        if (SharedTextRunsScope::active() && !r.attributes->isMutable()) {
            copy->_runs.push_back(r);
            continue;
        }
        Ref<Dictionary> d = Value(r.attributes).deepCopy(memo).toDictionary();
        copy->_runs.push_back({r.location, d ? frozen(d) : emptyAttributes()});
    }
    copy->setMutable(isMutable());
    return copy;
}

bool AttributedString::isEqual(const Object& other) const
{
    if (this == &other)
        return true;
    auto o = dynamic_cast<const AttributedString*>(&other);
    if (!o || o->_string != _string)
        return false;
    // The two texts may be cut into runs differently, so both lists are walked by where their runs
    // end. With ends 3 and 6 against a single 6, the single run is compared with both. Equality
    // does not look at which tables or lists the styles belong to.
    size_t i = 0, j = 0;
    while (i < _runs.size() && j < o->_runs.size()) {
        const auto& a = _runs[i].attributes;
        const auto& b = o->_runs[j].attributes;
        if (a.get() != b.get() && !a->isEqual(*b))
            return false;
        qsizetype endA = runEnd(qsizetype(i)), endB = o->runEnd(qsizetype(j));
        if (endA <= endB)
            ++i;
        if (endB <= endA)
            ++j;
    }
    return true;
}

void AttributedString::encode(ArchiveWriter& writer) const
{
    writer.encodeString(_string);
    writer.encodeBool(isMutable());
    writer.encodeUInt(_runs.size());
    qsizetype previous = 0;
    for (size_t i = 0; i < _runs.size(); ++i) {
        // Locations are written as steps from the run before: 0, 5, 9 becomes 0, 5, 4. decode adds
        // them up again.
        writer.encodeUInt(std::uint64_t(_runs[i].location - previous));
        previous = _runs[i].location;
        encodeRunAttributes(writer, _runs[i].attributes);
    }
}

Ref<Object> AttributedString::decode(ArchiveReader& reader)
{
    auto s = makeRef<AttributedString>();
    s->_string = reader.decodeString();
    s->setMutable(reader.decodeBool());
    qsizetype count = reader.decodeCount();
    if (!reader.ok())
        return nullptr;
    // Text needs at least one run and an empty text none, and since no run is empty there cannot
    // be more runs than characters. This also bounds the memory reserved next.
    if ((count == 0) != s->_string.isEmpty() || count > s->_string.size()) {
        reader.fail(QStringLiteral("attributed string runs do not fit its text"));
        return nullptr;
    }
    s->_runs.reserve(size_t(count));
    qsizetype location = 0;
    std::unordered_map<const Dictionary*, Ref<Dictionary>> frozenCopies; // keeps the archive's sharing
    for (qsizetype i = 0; i < count && reader.ok(); ++i) {
        std::uint64_t step = reader.decodeUInt();
        Value attributes = reader.decodeValue();
        if (!reader.ok())
            break;
        // The first step has to be 0 and later ones above 0, and each run must start inside the
        // text. The step is compared with the length before it is converted and added, so a huge
        // number cannot overflow the sum.
        Ref<Dictionary> d = attributes.toDictionary();
        if (!d || step > std::uint64_t(s->_string.size()) || (i == 0) != (step == 0)
            || location + qsizetype(step) >= s->_string.size()) {
            reader.fail(QStringLiteral("bad attributed string run"));
            break;
        }
        location += qsizetype(step);
        // Plain text is the most common run of all: every one shares the one empty set.
        auto frozenRun = [&] { return d->isEmpty() ? emptyAttributes() : d->isMutable() ? frozen(d->mutableCopy()) : d; };
        if (count == 1) {
            // Nothing to share with: no table.
            s->_runs.push_back({location, frozenRun()});
            continue;
        }
        Ref<Dictionary>& run = frozenCopies[d.get()];
        if (!run)
            run = frozenRun();
        s->_runs.push_back({location, run});
    }
    if (!reader.ok())
        return nullptr;
    // An archive may hold equal neighbouring runs; they are joined so that the decoded text meets
    // the same rule as an edited one.
    s->joinRuns(1, qsizetype(s->_runs.size()));
    return s;
}

QString AttributedString::description() const
{
    QString text;
    for (size_t i = 0; i < _runs.size(); ++i)
        text += _string.mid(_runs[i].location, runEnd(qsizetype(i)) - _runs[i].location)
            + _runs[i].attributes->description();
    return text;
}

namespace {
// A depth and not a flag, so that scopes can nest and sharing lasts until the outermost ends. It
// is kept per thread: a scope on one thread does not affect deep copies made on another.
thread_local int sharedTextRunsDepth = 0;
} // namespace

SharedTextRunsScope::SharedTextRunsScope()
{
    ++sharedTextRunsDepth;
}

SharedTextRunsScope::~SharedTextRunsScope()
{
    --sharedTextRunsDepth;
}

bool SharedTextRunsScope::active()
{
    return sharedTextRunsDepth > 0;
}

} // namespace ziv
