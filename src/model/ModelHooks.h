// What the model needs from the layers above it, which it cannot include: the window side
// installs these when it starts. Each has a harmless default, so the model also works alone
// (in tests, benchmarks and the multi-file find's private models).
#pragma once

#include "platform/values/Value.h"

#include <utility>

#include <QString>

#include <QStringList>

#include <functional>

namespace ziv {

class AttributedString;
class Color;
class Columns;
class Document;
class Outline;
class OutlineItem;

struct ModelHooks {
    // Sounds the system beep when a link change is refused. Default: nothing.
    static std::function<void()>& beep();
    // The register of the open document with that file path, or null; never opens anything.
    // Default: no document is open.
    static std::function<Outline*(const QString& path)>& openDocumentOutline();
    // The value type ("text", "date", "number", ...) of a field of an item, from its compiled
    // stylesheet. Default: "text", the type of a field without rules.
    static std::function<QString(OutlineItem* item, const QString& field)>& fieldTypeForItem();
    // The hook's answer, or "text" without one.
    static QString fieldType(OutlineItem* item, const QString& field);

    // Turns the attachments of a text that are links to files into attachments holding the
    // files' bytes, in place, before the text leaves its document (document storage installs
    // it). Default: none installed; copies keep their links.
    // The package path names the document the text comes from: only links into it are followed.
    static std::function<void(AttributedString& text, const QString& packagePath)>&
    convertSymbolicLinkFileWrapperToRegularOnes();
    // The text of the field editor when it is editing this field of this item; null otherwise.
    // Default: no field editor.
    static std::function<Ref<AttributedString>(OutlineItem* item, const QString& field)>& fieldEditorText();
    // The document's two alternating row colours (either may be null). Default: the document
    // attributes "document.alternating_row_color_1" and "document.alternating_row_color_2".
    static std::function<std::pair<Ref<Color>, Ref<Color>>(Document* document)>& alternatingRowColors();
    // The file extensions the movie framework opens. Default: common movie extensions.
    static std::function<QStringList()>& movieFileTypes();
};

} // namespace ziv
