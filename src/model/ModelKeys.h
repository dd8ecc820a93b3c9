// The field identifiers and keys of the item dictionary, and the keys of pointer dictionaries,
// outline nodes and column dictionaries: the stored names every subsystem reads and writes.
#pragma once

#include <QString>

namespace ziv {

// Fields of the item dictionary.
inline const QString FieldItem = QStringLiteral("_field_item");
inline const QString FieldText = QStringLiteral("_field_text");
inline const QString FieldComment = QStringLiteral("_field_comment");
inline const QString FieldLabel = QStringLiteral("_field_label");
inline const QString FieldSpeakersNote = QStringLiteral("_field_speakers_note");
inline const QString ColumnOutline = QStringLiteral("_column_outline");
inline const QString ColumnCreationDate = QStringLiteral("_column_creation_date");
inline const QString ColumnModificationDate = QStringLiteral("_column_modification_date");
inline const QString ColumnLevel = QStringLiteral("_column_level");
inline const QString ColumnSerialNumber = QStringLiteral("_column_serial_number");
inline const QString ColumnCharacterCount = QStringLiteral("_column_character_count");
inline const QString ColumnWordCount = QStringLiteral("_column_word_count");
inline const QString ColumnTag = QStringLiteral("_column_tag");
inline const QString ColumnValue = QStringLiteral("_column_value");
inline const QString ColumnLineNumber = QStringLiteral("_column_line_number");
inline const QString ColumnCheckbox = QStringLiteral("_column_checkbox");

// Keys any field may carry.
inline const QString KeyValue = QStringLiteral("value");
inline const QString KeyStylesheet = QStringLiteral("stylesheet");

// Keys of "_field_item".
inline const QString KeyUniqueId = QStringLiteral("unique id");
inline const QString KeyParentID = QStringLiteral("parent ID");
inline const QString KeyUpperID = QStringLiteral("upper ID");
inline const QString KeyBookmark = QStringLiteral("bookmark");
inline const QString KeyCheck = QStringLiteral("check");
inline const QString KeyInvisible = QStringLiteral("invisible");
inline const QString KeyLock = QStringLiteral("lock");
inline const QString KeyPageBreak = QStringLiteral("page break");
inline const QString KeyFiltered = QStringLiteral("filtered");

// Pointer dictionaries and outline nodes.
inline const QString PointerID = QStringLiteral("ID");
inline const QString PointerField = QStringLiteral("field");
inline const QString PointerTextID = QStringLiteral("text ID");
inline const QString PointerFileInfo = QStringLiteral("YX file info");
inline const QString NodeAttributes = QStringLiteral("attributes");
inline const QString NodeDescendants = QStringLiteral("descendants");

} // namespace ziv
