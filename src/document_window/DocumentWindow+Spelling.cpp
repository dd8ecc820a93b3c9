// The window's spelling checker, which the controller asks when the check moves on to the
// following fields and items.
#include "document_window/DocumentWindow.h"

#include "platform/services/SpellChecker.h"

namespace ziv {

qsizetype DocumentWindow::checkSpellingOfString(const QString& string, qsizetype start) const
{
    return SpellChecker::shared().checkSpellingOfString(string, start).location;
}

} // namespace ziv
