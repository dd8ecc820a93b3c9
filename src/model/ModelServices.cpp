/*
 * Holds the model's hooks and its thin wrappers around toolbox calls. Each hook accessor returns a
 * reference to a function kept in a local static, so the window side installs a hook by assigning
 * to it, and it exists from the first call on, whatever the start-up order. Some hooks start empty
 * and others start with a working default.
 */
#include "model/ModelServices.h"

#include "model/Document.h"
#include "model/ModelHooks.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "toolbox/Files.h"
#include "toolbox/TextAttributes.h"

namespace ziv {

// Starts empty, and calling an empty std::function throws, so callers test it first, as
// model_services::beep does.
std::function<void()>& ModelHooks::beep()
{
    static std::function<void()> hook;
    return hook;
}

std::function<Outline*(const QString&)>& ModelHooks::openDocumentOutline()
{
    static std::function<Outline*(const QString&)> hook;
    return hook;
}

std::function<QString(OutlineItem*, const QString&)>& ModelHooks::fieldTypeForItem()
{
    static std::function<QString(OutlineItem*, const QString&)> hook;
    return hook;
}

QString ModelHooks::fieldType(OutlineItem* item, const QString& field)
{
    auto& hook = fieldTypeForItem();
    // This test lets callers ask for a type without checking the hook themselves.
    return hook ? hook(item, field) : QStringLiteral("text");
}

std::function<void(AttributedString&, const QString&)>& ModelHooks::convertSymbolicLinkFileWrapperToRegularOnes()
{
    static std::function<void(AttributedString&, const QString&)> hook;
    return hook;
}

std::function<Ref<AttributedString>(OutlineItem*, const QString&)>& ModelHooks::fieldEditorText()
{
    static std::function<Ref<AttributedString>(OutlineItem*, const QString&)> hook;
    return hook;
}

std::function<std::pair<Ref<Color>, Ref<Color>>(Document*)>& ModelHooks::alternatingRowColors()
{
    static std::function<std::pair<Ref<Color>, Ref<Color>>(Document*)> hook = [](Document* document) {
        // The pair's type is spelled out because both returns of the lambda must deduce the same
        // type.
        if (!document)
            return std::pair<Ref<Color>, Ref<Color>>();
        return std::pair(
            document->attributeForKey(QStringLiteral("document.alternating_row_color_1")).as<Color>(),
            document->attributeForKey(QStringLiteral("document.alternating_row_color_2")).as<Color>());
    };
    return hook;
}

std::function<QStringList()>& ModelHooks::movieFileTypes()
{
    // The extensions are lower case and have no dot, so a suffix such as ".MOV" matches only once
    // brought to that form.
    static std::function<QStringList()> hook = [] {
        return QStringList {QStringLiteral("mov"), QStringLiteral("qt"), QStringLiteral("mp4"),
            QStringLiteral("m4v"), QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("avi"),
            QStringLiteral("3gp"), QStringLiteral("3g2"), QStringLiteral("dv"), QStringLiteral("mkv"),
            QStringLiteral("webm"), QStringLiteral("ogv"), QStringLiteral("wmv")};
    };
    return hook;
}

namespace model_services {

namespace {

// Only mutable attributed strings with text are prepared or restored; an empty one stays as it is.
AttributedString* textToConvert(const Value& value)
{
    // The const is cast away because the text is changed in place, which everyone holding the same
    // object sees. A value without an object gives null here.
    auto* text = dynamic_cast<AttributedString*>(const_cast<Object*>(value.toObjectPointer()));
    return text && text->isMutable() && text->length() > 0 ? text : nullptr;
}

} // namespace

void prepareValueForArchiving(const Value& value)
{
    if (AttributedString* text = textToConvert(value))
        saveStandardTextAttributes(*text);
}

void restoreValueAfterArchiving(const Value& value)
{
    // The same test as before archiving, so a text passed over there is passed over here too, as
    // long as its length and mutability have not changed.
    if (AttributedString* text = textToConvert(value))
        restoreSavedStandardTextAttributes(*text);
}

QString pathFromResourceLocation(const Ref<Dictionary>& location)
{
    return pathFromResourceLocationDictionaryWithBasePath(location, QString());
}

void beep()
{
    // Without a hook the beep is silently left out.
    if (auto& hook = ModelHooks::beep())
        hook();
}

} // namespace model_services
} // namespace ziv
