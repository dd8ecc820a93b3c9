// String tables: the texts shown to the user, looked up by table name and key. The keys are the
// English texts themselves, so a missing entry shows the key.
//
// A table "<name>" is the JSON object {key: text} in "<name>.json", looked up in this order: the
// folder set with setStringTablesDirectory, the Qt resources under ":/strings", "resources/strings"
// beside the executable, "../share/ziv/strings" beside it, and the source tree's
// "resources/strings". Each table is read once.
#pragma once

#include <QString>

namespace ziv {

QString localizedString(const QString& table, const QString& key);

// Searched before the other places; forgets the tables read so far.
void setStringTablesDirectory(const QString& path);

} // namespace ziv
