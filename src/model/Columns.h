// The columns of one document: every column dictionary by identifier, and the visible ones in
// display order. Places columns by their preferred neighbours, gives titles, maps fields to the
// column that shows them, and answers the editing order across a row.
#pragma once

#include "platform/values/Array.h"
#include "platform/values/Dictionary.h"

#include <QStringList>

namespace ziv {

class Document;
class OutlineItem;

class Columns {
public:
    Columns();
    explicit Columns(Document* document);
    virtual ~Columns() = default;

    const Ref<Dictionary>& columnsDictionary() const { return _columnsDictionary; }
    // The live visible list: callers may insert into and remove from it.
    const Ref<Array>& columns() const { return _serializedColumnDictionariesArray; }
    QStringList identifiers() const { return _columnsDictionary->allKeys(); }
    int numberOfColumns() const { return int(_serializedColumnDictionariesArray->count()); }

    virtual void addColumnWithIdentifier(const QString& identifier, float width, const QString& cellType,
        bool isEditable, bool isVisible, const QString& before, const QString& after, const Value& title);
    virtual void removeColumnWithIdentifier(const QString& identifier);
    virtual void setColumnsDictionary(const Ref<Dictionary>& dictionary);
    void setSerializedColumnDictWithIdentifiersArray(const Ref<Array>& identifiers);
    virtual void setColumnVisible(bool visible, const Ref<Dictionary>& columnDict);
    void insertColumn(const Ref<Dictionary>& columnDict, const Ref<Array>& array) const;
    bool isColumnForIdentifierVisible(const QString& identifier) const;
    QStringList visibleColumnsIdentifiers() const;
    Ref<Array> serializedDictionariesOfAllColumns() const;
    Ref<Array> printableColumnDictArray() const;
    Ref<Dictionary> leftColumnDictionaryOf(const Ref<Dictionary>& columnDict) const;
    Ref<Dictionary> rightColumnDictionaryOf(const Ref<Dictionary>& columnDict) const;

    static QString columnIdentifierForField(const QString& field);
    Ref<Dictionary> columnsDictionaryForField(const QString& field) const;
    int indexOfColumnForField(const QString& field) const;
    static QString titleForField(const QString& field, const Ref<Dictionary>& columnsDictionary);
    QString titleForField(const QString& field) const;
    Ref<Dictionary> titlesForIdentifiers() const;
    Ref<Dictionary> titlesForColumns() const;

    bool isLeftmostField(const QString& field) const;
    bool isRightmostField(const QString& field) const;
    QString previousFieldTo(const QString& field) const;
    QString nextFieldTo(const QString& field) const;
    QString previousTextFieldTo(const QString& field, OutlineItem* item) const;
    QString nextTextFieldTo(const QString& field, OutlineItem* item) const;

protected:
    // Display index of a visible column, -1 when it is not visible.
    qsizetype visibleIndexOf(const QString& identifier) const;
    QString visibleIdentifierAt(qsizetype index) const;

    Ref<Dictionary> _columnsDictionary;
    Ref<Array> _serializedColumnDictionariesArray;
};

} // namespace ziv
