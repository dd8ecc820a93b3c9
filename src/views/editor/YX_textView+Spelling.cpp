// The field editor's spelling: misspelled words underlined as they are typed, and the Check
// Spelling command, which moves on to the following fields when this one has no more errors.
#include "views/editor/YX_textView.h"

#include "controller/ControllerDocument.h"
#include "platform/actions/MenuItem.h"
#include "platform/services/SpellChecker.h"

namespace ziv {

namespace {

const QString KeySpellChecking = QStringLiteral("editor.spell_checking");
constexpr unsigned kSpellCheckingBit = 1u << 0; // the first of the text-checking settings

} // namespace

bool YX_textView::isContinuousSpellCheckingEnabled() const
{
    if (_smartDetectionsRead)
        return _smartDetections & kSpellCheckingBit;
    return _controller && _controller->documentAttributes()->boolForKey(KeySpellChecking);
}

void YX_textView::setContinuousSpellCheckingEnabled(bool enabled)
{
    if (enabled)
        _smartDetections |= kSpellCheckingBit;
    else
        _smartDetections &= ~kSpellCheckingBit;
    if (_controller)
        _controller->documentAttributes()->setObject(enabled, KeySpellChecking);
    viewport()->update();
}

std::vector<Range> YX_textView::misspelledRangesToMark() const
{
    if (!_editingItem || !isContinuousSpellCheckingEnabled() || _hasMarkedText)
        return {};
    const SpellChecker& checker = SpellChecker::shared();
    if (!checker.isAvailable())
        return {};
    std::vector<Range> ranges = checker.misspelledRanges(document()->toPlainText());
    const QTextCursor cursor = textCursor();
    if (hasFocus() && !cursor.hasSelection())
        std::erase_if(ranges, [at = cursor.position()](const Range& word) { return word.end() == at; });
    return ranges;
}

void YX_textView::checkSpelling(bool withSender)
{
    const SpellChecker& checker = SpellChecker::shared();
    const Range old = selectedRange();
    const QString text = document()->toPlainText();
    const QString oldWord = text.mid(old.location, old.length);
    // The platform's search starts after the selection and wraps round to the start.
    Range found = checker.checkSpellingOfString(text, old.length > 0 ? old.end() : old.location);
    if (found.location == Range::NotFound)
        found = checker.checkSpellingOfString(text, 0);
    if (found.location != Range::NotFound) {
        setSelectedRange(found);
        if (found.location >= old.location && found.length > 0
            && (found != old || text.mid(found.location, found.length) != oldWord))
            return;
    }
    // Nothing new here: a check the controller itself started ends its chain of calls.
    if (withSender && _controller && _editingItem)
        _controller->activateNextTargetForSpellCheckWithItem(_editingItem, _editingField);
}

std::optional<bool> YX_textView::validateMenuItem(QAction* item)
{
    const QString action = menuItemAction(item);
    if (action == QLatin1String("toggleContinuousSpellChecking:")) {
        setMenuItemState(item, isContinuousSpellCheckingEnabled() ? 1 : 0);
        return _editingItem && SpellChecker::shared().isAvailable();
    }
    if (action == QLatin1String("checkSpelling:"))
        return _editingItem && SpellChecker::shared().isAvailable();
    return std::nullopt;
}

} // namespace ziv
