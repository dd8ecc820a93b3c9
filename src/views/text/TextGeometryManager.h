// Measuring of item text: sizes, laid-out lines, caret positions and rectangles of ranges, by a
// process-wide pool of measuring objects. Callers always go through the pool. Measuring runs on
// the main thread only; a request from another thread is refused and answered empty.
#pragma once

#include "views/text/TextSystem.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <vector>

namespace ziv {

class TextGeometryManager {
public:
    TextGeometryManager();
    ~TextGeometryManager();

    // The rectangle the text occupies in a container of the given width (the height asked for is
    // ignored). A null or empty string measures one character in the default attributes (or the
    // user font at the system size) and answers it 0 wide. Fragments, when given, are appended.
    QRectF requiredRect(const AttributedString* string, QSizeF containerSize, LineFragments* fragments,
        bool isInlined, bool allowHyphenation, const Dictionary* defaultFont);
    QSizeF requiredSize(const AttributedString* string, QSizeF containerSize, LineFragments* fragments,
        bool isInlined, bool allowHyphenation, const Dictionary* defaultFont);
    QRectF boundingRectForString(
        const AttributedString* string, QSizeF size, Range range, bool allowHyphenation);
    int cursorLocWithString(const AttributedString* string, QSizeF size, QPointF at, bool allowHyphenation);
    QRectF cursorRectWithString(
        const AttributedString* string, QSizeF size, int index, bool allowHyphenation);
    QRectF lineRectWithString(
        const AttributedString* string, QSizeF size, QPointF point, bool allowHyphenation);
    double baselineOffsetForString(
        const AttributedString* string, QSizeF size, int index, bool allowHyphenation);

    // The twins that do the work, on the calling thread (the main thread).
    QRectF requiredRectImpl(const AttributedString* string, QSizeF containerSize, LineFragments* fragments,
        bool isInlined, bool allowHyphenation, const Dictionary* defaultFont);
    QSizeF requiredSizeImpl(const AttributedString* string, QSizeF containerSize, LineFragments* fragments,
        bool isInlined, bool allowHyphenation, const Dictionary* defaultFont);
    QRectF boundingRectForStringImpl(
        const AttributedString* string, QSizeF size, Range range, bool allowHyphenation);
    int cursorLocWithStringImpl(
        const AttributedString* string, QSizeF size, QPointF at, bool allowHyphenation);
    QRectF cursorRectWithStringImpl(
        const AttributedString* string, QSizeF size, int index, bool allowHyphenation);
    QRectF lineRectWithStringImpl(
        const AttributedString* string, QSizeF size, QPointF point, bool allowHyphenation);
    double baselineOffsetForStringImpl(
        const AttributedString* string, QSizeF size, int index, bool allowHyphenation);

    bool busy() const { return _busy; }
    void setBusy(bool busy) { _busy = busy; }

private:
    // Lays the string into the private text system for a container of that width.
    void prepare(const AttributedString& string, double width, bool allowHyphenation);

    Ref<AttributedString> _dummyStr;
    // Made on the first measurement of a text not kept among the shared systems, so on the main
    // thread whichever thread made the manager.
    std::unique_ptr<TextSystem> _ownSystem;
    // The system the last text was laid into: the own one or a shared one (valid until the next
    // measurement or drawing).
    TextSystem* _system = nullptr;
    bool _busy = true;
};

class TextGeometryManagerCluster {
public:
    static TextGeometryManagerCluster& sharedTextGeometryManagerCluster();
    // Three managers per processor; sixteen when the count is not known (0).
    static int numberOfManagersForProcessorCount(int processors);

    explicit TextGeometryManagerCluster(int numberOfManagers);
    ~TextGeometryManagerCluster();

    // The manager that served the last request while it is free; a busy one moves the hand-out on.
    TextGeometryManager& availableManager();
    int numberOfManagers() const { return int(_managers.size()); }
    int indexOfManager() const { return int(_indexOfManager); }
    TextGeometryManager& managerAt(int index) { return *_managers[size_t(index)]; }

    QRectF requiredRect(const AttributedString* string, QSizeF containerSize, LineFragments* fragments,
        bool isInlined, bool allowHyphenation, const Dictionary* defaultFont)
    {
        return availableManager().requiredRect(
            string, containerSize, fragments, isInlined, allowHyphenation, defaultFont);
    }
    QSizeF requiredSize(const AttributedString* string, QSizeF containerSize, LineFragments* fragments,
        bool isInlined, bool allowHyphenation, const Dictionary* defaultFont)
    {
        return availableManager().requiredSize(
            string, containerSize, fragments, isInlined, allowHyphenation, defaultFont);
    }
    QRectF boundingRectForString(
        const AttributedString* string, QSizeF size, Range range, bool allowHyphenation)
    {
        return availableManager().boundingRectForString(string, size, range, allowHyphenation);
    }
    int cursorLocWithString(const AttributedString* string, QSizeF size, QPointF at, bool allowHyphenation)
    {
        return availableManager().cursorLocWithString(string, size, at, allowHyphenation);
    }
    QRectF cursorRectWithString(const AttributedString* string, QSizeF size, int index, bool allowHyphenation)
    {
        return availableManager().cursorRectWithString(string, size, index, allowHyphenation);
    }
    QRectF lineRectWithString(
        const AttributedString* string, QSizeF size, QPointF point, bool allowHyphenation)
    {
        return availableManager().lineRectWithString(string, size, point, allowHyphenation);
    }
    double baselineOffsetForString(
        const AttributedString* string, QSizeF size, int index, bool allowHyphenation)
    {
        return availableManager().baselineOffsetForString(string, size, index, allowHyphenation);
    }

private:
    std::vector<std::unique_ptr<TextGeometryManager>> _managers;
    unsigned _indexOfManager = 0;
};

} // namespace ziv
