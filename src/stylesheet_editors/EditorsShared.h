#pragma once

// String look-ups, keys and widget helpers the stylesheet editors library sources share; not
// part of its interface.

#include "platform/services/StringTables.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace ziv {

// The string table of the stylesheet editors.
inline const QString Strings = QStringLiteral("StylesheetEditorStrings");
inline const QString EditorStrings = Strings;

inline QString editorString(const QString& key)
{
    return localizedString(Strings, key);
}

inline QString text(const char* key)
{
    return localizedString(Strings, QString::fromUtf8(key));
}

inline QString gui(const QString& key)
{
    return localizedString(QStringLiteral("GUIStrings"), key);
}

// Keys of the stylesheet and named-styles documents and of their transfers.
inline const QString kName = QStringLiteral("name");
inline const QString kTags = QStringLiteral("tags");
inline const QString kTitle = QStringLiteral("title");
inline const QString kVersion = QStringLiteral("version");
inline const QString kWindowFrame = QStringLiteral("window frame");
inline const QString kStylesheet = QStringLiteral("stylesheet");
inline const QString kStylesheetDocument = QStringLiteral("stylesheet document");
inline const QString kFileInfo = QStringLiteral("YX file info");

inline QLineEdit* makeField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

inline QStringList sortedCaseInsensitively(QStringList names)
{
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

} // namespace ziv
