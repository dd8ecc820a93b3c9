// A font configurer for the controller's tests and benchmarks: refilled from the selection when
// marked stale, as the window's is, its whole text selected.
#pragma once

#include "controller_fakes.h"

#include "controller/FontConfigurerContents.h"

#include <map>
#include <memory>

namespace ziv::test {

// The configurer as the window keeps it: refilled from the selection when marked stale, its
// whole text selected; replacements land in its own text.
class TextConfigurer : public FontConfigurer, public TextResponder {
public:
    ControllerDocument* controller = nullptr;
    Ref<AttributedString> text = AttributedString::create();
    std::vector<Range> ranges {{0, 0}};
    Ref<Dictionary> typing = Dictionary::create();
    bool stale = true;
    int refills = 0;
    // As the window's text view: refilled when its text is read, not when it is asked for.
    bool refillsOnRead = false;

    void setNeedsReloadText(bool value) override { stale = stale || value; }
    bool needsReloadText() const override { return stale; }
    void setNeedsReactivateTextView() override { }
    TextResponder* textResponder() override
    {
        if (!refillsOnRead)
            refillIfStale();
        return this;
    }
    void refillIfStale()
    {
        if (stale) {
            stale = false;
            ++refills;
            text = fillFontConfigurerContents(*controller).text->mutableCopy();
            ranges = {{0, text->length()}};
        }
    }
    Ref<AttributedString> textStorage() const override
    {
        if (refillsOnRead)
            const_cast<TextConfigurer*>(this)->refillIfStale();
        return text;
    }
    std::vector<Range> selectedRanges() const override { return ranges; }
    void setSelectedRangesWithoutScroll(const std::vector<Range>& value) override { ranges = value; }
    Ref<Dictionary> typingAttributes() const override { return typing; }
    void setTypingAttributes(const Ref<Dictionary>& value) override { typing = value; }
    void insertAttributedString(const Ref<AttributedString>& string) override
    {
        text->replaceCharactersInRange(ranges.front(), *string);
    }
    void replaceAttributedStrings(const std::vector<AttributeReplacement>& replacements) override
    {
        for (const AttributeReplacement& replacement : replacements)
            text->replaceCharactersInRange(replacement.range, *replacement.string);
    }
};

inline TextConfigurer& installConfigurer(ControllerFixture& f)
{
    static std::map<const ControllerFixture*, std::unique_ptr<TextConfigurer>> held;
    auto& configurer = held[&f];
    configurer = std::make_unique<TextConfigurer>();
    configurer->controller = f.controller.get();
    f.owner.textConfigurer = configurer.get();
    f.owner.responderKind = TextResponderKind::FontConfigurer;
    return *configurer;
}

} // namespace ziv::test
