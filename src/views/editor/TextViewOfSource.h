#pragma once

#include <QObject>
#include <QTextEdit>

namespace ziv {

// The text view a drag came from: Qt names the source itself or the viewport of a text edit.
inline QTextEdit* textViewOf(QObject* source)
{
    for (QObject* object = source; object; object = object->parent())
        if (auto* view = qobject_cast<QTextEdit*>(object))
            return view;
    return nullptr;
}

} // namespace ziv
