// What find and replace and the drawing of find marks ask of the window and of the application's
// find panel, and the marks the controller lays over text being drawn. The window implements the
// services over its find panel; tests use a fake.
#pragma once

#include "platform/values/Value.h"

#include <QColor>
#include <QList>
#include <QString>

namespace ziv {

class FindServices {
public:
    virtual ~FindServices() = default;

    // The find panel.
    virtual QString findString() const = 0;
    virtual bool isCaseInsensitive() const { return true; }
    virtual int wordMatchMode() const { return 0; }
    virtual bool areAllResultsShown() const { return true; }
    virtual bool isFindPanelShown() const { return false; }
    virtual void setStringToMessage(const QString& message) { (void)message; }

    // The window: its toolbar shows the find field; its filter pane searches for a string.
    virtual bool isToolbarFindFieldShown() const { return false; }
    virtual bool isStringFindActiveOnFilterPane() const { return false; }
    // A message flashed by the progress panel (while the find panel is hidden).
    virtual void flashMessage(const QString& message) { (void)message; }
    // The text views that draw marks of their own (the field editor, the comment view) draw
    // again; they compute their marks afresh on every drawing.
    virtual void redisplayTextViews() { }
};

// One temporary mark over drawn text: never stored in the text, so never saved, copied or undone.
// An invalid colour leaves that part of the drawing alone.
struct TemporaryTextMark {
    Range range;
    QColor background;
    QColor foreground;
    bool underline = false;

    bool operator==(const TemporaryTextMark&) const = default;
};

// The temporary attributes of one drawing of a text, in the order they were added: a later mark
// wins over an earlier one where both set the same thing.
class TemporaryTextMarks {
public:
    const QList<TemporaryTextMark>& marks() const { return _marks; }
    bool isEmpty() const { return _marks.isEmpty(); }
    void add(const TemporaryTextMark& mark)
    {
        if (mark.range.length > 0)
            _marks.append(mark);
    }
    // Removes background, foreground and underline from the range: marks reaching into it are cut
    // back to the parts outside it.
    void removeInRange(Range range);

private:
    QList<TemporaryTextMark> _marks;
};

inline void TemporaryTextMarks::removeInRange(Range range)
{
    if (range.length <= 0 || _marks.isEmpty())
        return;
    QList<TemporaryTextMark> kept;
    for (const TemporaryTextMark& mark : _marks) {
        if (mark.range.end() <= range.location || mark.range.location >= range.end()) {
            kept.append(mark);
            continue;
        }
        if (mark.range.location < range.location) {
            TemporaryTextMark before = mark;
            before.range = {mark.range.location, range.location - mark.range.location};
            kept.append(before);
        }
        if (mark.range.end() > range.end()) {
            TemporaryTextMark after = mark;
            after.range = {range.end(), mark.range.end() - range.end()};
            kept.append(after);
        }
    }
    _marks = kept;
}

} // namespace ziv
