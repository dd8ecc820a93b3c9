// The text a text attribute command changes: the window's first responder, which is the field
// editor while a field is edited and the font-configuration view while whole fields, items or
// column titles are selected. The controller sees both through this one interface.
#pragma once

#include "platform/text/AttributedString.h"
#include "platform/values/Dictionary.h"

#include <vector>

namespace ziv {

// Which text the window's first responder is, for the text commands.
enum class TextResponderKind { None, FieldEditor, FontConfigurer };

// One replacement of a range by a string of the same characters with other attributes.
struct AttributeReplacement {
    Range range;
    Ref<AttributedString> string;
};

class TextResponder {
public:
    virtual ~TextResponder() = default;

    // The text as it is now; callers change only copies of it.
    virtual Ref<AttributedString> textStorage() const = 0;
    virtual std::vector<Range> selectedRanges() const = 0;
    virtual void setSelectedRangesWithoutScroll(const std::vector<Range>& ranges) = 0;
    virtual Ref<Dictionary> typingAttributes() const = 0;
    virtual void setTypingAttributes(const Ref<Dictionary>& attributes) = 0;
    // Inserts the string at the selection as typed text.
    virtual void insertAttributedString(const Ref<AttributedString>& string) = 0;
    // Replaces the ranges in one editing batch; only attributes change, never characters.
    virtual void replaceAttributedStrings(const std::vector<AttributeReplacement>& replacements) = 0;
};

} // namespace ziv
