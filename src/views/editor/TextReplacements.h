// Attribute-only replacements in a Qt text document: the runs of each replacement string become
// the formats of the same characters, in one edit block, so the view reports one change.
#pragma once

#include "controller/TextResponder.h"

class QTextDocument;

namespace ziv {

void replaceAttributedStringsInTextDocument(
    QTextDocument& document, const std::vector<AttributeReplacement>& replacements);

} // namespace ziv
