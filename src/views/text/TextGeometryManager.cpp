/*
 * Answers text geometry questions by laying a string into a TextSystem and reading the result
 * back. A request reaches the cluster, which picks a manager that is not busy. The manager's
 * public method passes through onMainThread to its Impl twin, which marks the manager busy,
 * settles null or empty strings itself, and otherwise calls prepare before querying _system. Since
 * _system is chosen anew by each prepare, a query is meaningful only straight after it, within the
 * same Impl call.
 */
#include "views/text/TextGeometryManager.h"

#include "platform/services/MainThread.h"
#include "views/text/KeptTextSystems.h"
#include "platform/text/Font.h"
#include "toolbox/AdvancedLog.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace ziv {

namespace {

// Clears the busy flag on every way out of a measurement.
struct BusyScope {
    explicit BusyScope(TextGeometryManager& manager)
        : manager(manager)
    {
        // The flag is plain on and off, not a count, so scopes on one manager must not nest: the
        // inner one would mark it free while the outer still measures.
        manager.setBusy(true);
    }
    ~BusyScope() { manager.setBusy(false); }
    TextGeometryManager& manager;
};

bool isEmpty(const AttributedString* string)
{
    // Null and zero length count as the same case. The Impl methods test this before prepare,
    // which takes a reference and so needs a real string.
    return !string || string->length() == 0;
}

// Measuring runs on the main thread only. A worker that waited for the main thread to measure
// would deadlock whenever the main thread waits for that worker, so such a request is refused
// (logged, answered empty) instead of blocking.
template<class Result> Result onMainThread(const std::function<Result()>& work)
{
    if (isMainThread())
        return work();
    ADVANCED_LOG("*** TextGeometryManager: measuring refused off the main thread");
    // The value-initialised result is a null rectangle or size, or 0, so a refused caller cannot
    // tell it from a real zero answer except by the log.
    return Result {};
}

} // namespace

TextGeometryManager::TextGeometryManager()
    : _dummyStr(AttributedString::create(QStringLiteral("f")))
{
    // The member starts out true, so this line is what makes a new manager available. Without it
    // availableManager would keep looping over managers that never become free.
    _busy = false;
}

TextGeometryManager::~TextGeometryManager() = default;

void TextGeometryManager::prepare(const AttributedString& string, double width, bool allowHyphenation)
{
    // Short texts are measured in the systems the screen's drawer draws them with, so a row
    // measured and then drawn lays its texts in once.
    _system = string.length() <= BigTextThreshold ? KeptTextSystems::shared().systemFor(string) : nullptr;
    // Texts longer than BigTextThreshold, and a null answer from the shared systems, fall back to
    // the manager's own system, which is made once and then reused.
    if (!_system) {
        if (!_ownSystem)
            _ownSystem = std::make_unique<TextSystem>();
        _system = _ownSystem.get();
    }
    _system->setHyphenationFactor(allowHyphenation ? 0.9 : 0.0);
    // The width goes in before the string, so that the new text is laid out at its final width at
    // once and not first at the one left by the last measurement.
    _system->setContainerWidth(width);
    _system->setString(string);
}

QRectF TextGeometryManager::requiredRect(const AttributedString* string, QSizeF containerSize,
    LineFragments* fragments, bool isInlined, bool allowHyphenation, const Dictionary* defaultFont)
{
    // Capturing by reference is sound because onMainThread runs the work before it returns or
    // drops it. The result type is spelled out since it cannot be deduced from a lambda.
    return onMainThread<QRectF>([&] {
        return requiredRectImpl(string, containerSize, fragments, isInlined, allowHyphenation, defaultFont);
    });
}

QSizeF TextGeometryManager::requiredSize(const AttributedString* string, QSizeF containerSize,
    LineFragments* fragments, bool isInlined, bool allowHyphenation, const Dictionary* defaultFont)
{
    return onMainThread<QSizeF>([&] {
        return requiredSizeImpl(string, containerSize, fragments, isInlined, allowHyphenation, defaultFont);
    });
}

QRectF TextGeometryManager::boundingRectForString(
    const AttributedString* string, QSizeF size, Range range, bool allowHyphenation)
{
    return onMainThread<QRectF>(
        [&] { return boundingRectForStringImpl(string, size, range, allowHyphenation); });
}

int TextGeometryManager::cursorLocWithString(
    const AttributedString* string, QSizeF size, QPointF at, bool allowHyphenation)
{
    return onMainThread<int>([&] { return cursorLocWithStringImpl(string, size, at, allowHyphenation); });
}

QRectF TextGeometryManager::cursorRectWithString(
    const AttributedString* string, QSizeF size, int index, bool allowHyphenation)
{
    return onMainThread<QRectF>(
        [&] { return cursorRectWithStringImpl(string, size, index, allowHyphenation); });
}

QRectF TextGeometryManager::lineRectWithString(
    const AttributedString* string, QSizeF size, QPointF point, bool allowHyphenation)
{
    return onMainThread<QRectF>(
        [&] { return lineRectWithStringImpl(string, size, point, allowHyphenation); });
}

double TextGeometryManager::baselineOffsetForString(
    const AttributedString* string, QSizeF size, int index, bool allowHyphenation)
{
    return onMainThread<double>(
        [&] { return baselineOffsetForStringImpl(string, size, index, allowHyphenation); });
}

QRectF TextGeometryManager::requiredRectImpl(const AttributedString* string, QSizeF containerSize,
    LineFragments* fragments, bool isInlined, bool allowHyphenation, const Dictionary* defaultFont)
{
    BusyScope busy(*this);
    // An empty text still needs a line height, so the one-character dummy stands in for it and
    // only its width is taken away afterwards.
    const bool dummy = isEmpty(string);
    if (dummy) {
        // The default attributes are copied, so the dummy string does not hold the caller's own
        // dictionary.
        Ref<Dictionary> attributes = defaultFont
            ? defaultFont->mutableCopy()
            : Dictionary::create({{FontAttributeName, Value(Font::userFontOfSize(Font::systemFontSize()))}});
        _dummyStr->setAttributes(attributes, {0, _dummyStr->length()});
        string = _dummyStr.get();
    }
    prepare(*string, containerSize.width(), allowHyphenation);

    // An inlined text is sized by its first line alone, so the walk stops there unless the caller
    // also wants the fragments, which must list all lines.
    const LineFragments lines = _system->lineFragments(isInlined && !fragments);
    QRectF result;
    if (isInlined) {
        if (!lines.empty())
            result = lines.front().rect;
    } else if (!lines.empty()) {
        // From the container's top, so space before the first paragraph counts.
        const QRectF used = _system->usedRect();
        // With a used rectangle at y 12 and 40 high, the result starts at y 0 and is 52 high.
        result = QRectF(used.x(), 0, used.width(), used.bottom());
    }
    if (dummy)
        result.setWidth(0);

    if (fragments) {
        // The range is empty because the measured character belongs to the dummy and has no index
        // in the caller's string.
        if (dummy)
            fragments->push_back({result, lines.empty() ? 0.0 : lines.front().baseline, {0, 0}});
        else
            for (const LineFragment& line : lines)
                fragments->push_back(line);
    }
    return result;
}

QSizeF TextGeometryManager::requiredSizeImpl(const AttributedString* string, QSizeF containerSize,
    LineFragments* fragments, bool isInlined, bool allowHyphenation, const Dictionary* defaultFont)
{
    // No BusyScope here, as requiredRectImpl opens its own.
    return requiredRectImpl(string, containerSize, fragments, isInlined, allowHyphenation, defaultFont)
        .size();
}

QRectF TextGeometryManager::boundingRectForStringImpl(
    const AttributedString* string, QSizeF size, Range range, bool allowHyphenation)
{
    BusyScope busy(*this);
    // An empty text has no lines to ask, so the answer is a strip of no width, as high as the
    // container.
    if (isEmpty(string))
        return QRectF(0, 0, 0, size.height());
    prepare(*string, size.width(), allowHyphenation);
    return _system->boundingRectForRange(range);
}

int TextGeometryManager::cursorLocWithStringImpl(
    const AttributedString* string, QSizeF size, QPointF at, bool allowHyphenation)
{
    BusyScope busy(*this);
    if (isEmpty(string))
        return 0;
    prepare(*string, size.width(), allowHyphenation);
    return _system->indexAtPoint(at);
}

QRectF TextGeometryManager::cursorRectWithStringImpl(
    const AttributedString* string, QSizeF size, int index, bool allowHyphenation)
{
    BusyScope busy(*this);
    // The caret of an empty text takes the container's full height, not a line height, as nothing
    // is laid out here.
    if (isEmpty(string))
        return QRectF(0, 0, 1, size.height());
    prepare(*string, size.width(), allowHyphenation);
    return _system->caretRectAtIndex(index);
}

QRectF TextGeometryManager::lineRectWithStringImpl(
    const AttributedString* string, QSizeF size, QPointF point, bool allowHyphenation)
{
    BusyScope busy(*this);
    // The whole container counts as the single line of an empty text.
    if (isEmpty(string))
        return QRectF(QPointF(0, 0), size);
    prepare(*string, size.width(), allowHyphenation);
    return _system->lineRectAtPoint(point);
}

double TextGeometryManager::baselineOffsetForStringImpl(
    const AttributedString* string, QSizeF size, int index, bool allowHyphenation)
{
    BusyScope busy(*this);
    if (isEmpty(string))
        return 0;
    prepare(*string, size.width(), allowHyphenation);
    return _system->baselineOffsetAtIndex(index);
}

// --- the pool

TextGeometryManagerCluster& TextGeometryManagerCluster::sharedTextGeometryManagerCluster()
{
    // Made on the first call and never deleted, so the pool stays usable while other static
    // objects are being destroyed at exit.
    static TextGeometryManagerCluster* cluster = [] {
        const int processors = int(std::thread::hardware_concurrency());
        ADVANCED_LOG("%d processors", processors > 0 ? processors : 0);
        return new TextGeometryManagerCluster(numberOfManagersForProcessorCount(processors));
    }();
    return *cluster;
}

int TextGeometryManagerCluster::numberOfManagersForProcessorCount(int processors)
{
    // Eight processors give 24 managers. The standard library reports 0 when it cannot tell the
    // count, which leads to the fixed 16.
    return processors > 0 ? 3 * processors : 16;
}

TextGeometryManagerCluster::TextGeometryManagerCluster(int numberOfManagers)
{
    // At least one manager is made even for a count of 0 or less, since availableManager indexes
    // the list and takes a remainder by its size.
    for (int i = 0; i < std::max(1, numberOfManagers); ++i)
        _managers.push_back(std::make_unique<TextGeometryManager>());
}

TextGeometryManagerCluster::~TextGeometryManagerCluster() = default;

TextGeometryManager& TextGeometryManagerCluster::availableManager()
{
    TextGeometryManager* manager = _managers[_indexOfManager].get();
    while (manager->busy()) {
        // Moves on before pausing and wraps at the end: with three managers, index 2 is followed
        // by 0. The index is kept, so the next request starts at the manager found here.
        _indexOfManager = (_indexOfManager + 1) % unsigned(_managers.size());
        manager = _managers[_indexOfManager].get();
        // A pause for the measurement under way to finish.
        if (isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        else
            QThread::msleep(1);
    }
    return *manager;
}

} // namespace ziv
