/*
 * Keeps the columns of an outline: _columnsDictionary holds the known columns by identifier, and
 * _serializedColumnDictionariesArray holds the shown ones from left to right. Showing a column
 * places it in the array by its preferred neighbours, and hiding it takes it out but leaves it in
 * the dictionary. One outline column stands for several fields (item, text and comment), so the
 * stepping and lookup methods translate between fields and column identifiers. After
 * setColumnsDictionary the array still holds the earlier columns until
 * setSerializedColumnDictWithIdentifiersArray rebuilds it from the new dictionary.
 */
#include "model/Columns.h"

#include "model/ModelHooks.h"
#include "model/ModelKeys.h"
#include "platform/formats/Format.h"
#include "platform/services/StringTables.h"
#include "toolbox/Utilities.h"
#include "model/ModelFileKeys.h"

#include <cmath>

namespace ziv {

namespace {

const QString KeyIdentifier = QStringLiteral("identifier");
const QString KeyTitle = QStringLiteral("title");
const QString KeyCell = QStringLiteral("cell");
const QString KeyLocation = QStringLiteral("location");
const QString KeyEditable = QStringLiteral("editable");
const QString KeyPrintable = QStringLiteral("printable");
const QString KeyPreferredRight = QStringLiteral("preferred right column");
const QString KeyPreferredLeft = QStringLiteral("preferred left column");
const QString KeyPreferredLeftPrintable = QStringLiteral("preferred left printable column");

QString identifierOf(const Value& column)
{
    Ref<Dictionary> dictionary = column.toDictionary();
    return dictionary ? dictionary->stringForKey(KeyIdentifier) : QString();
}

qsizetype indexOfIdentifier(const Array& array, const QString& identifier)
{
    for (qsizetype i = 0; i < array.count(); ++i)
        if (identifierOf(array[i]) == identifier)
            return i;
    return -1;
}

// Without a hook each field counts as text, so nextTextFieldTo and previousTextFieldTo then stop
// at the first field they reach.
QString fieldType(OutlineItem* item, const QString& field)
{
    auto& hook = ModelHooks::fieldTypeForItem();
    return hook ? hook(item, field) : QStringLiteral("text");
}

} // namespace

// Both containers exist from here on, and the methods below use them without a null test.
// setColumnsDictionary keeps to this by putting an empty dictionary in place of a null one.
Columns::Columns()
    : _columnsDictionary(Dictionary::create())
    , _serializedColumnDictionariesArray(Array::create())
{
}

Columns::Columns(Document*)
    : Columns()
{
}

// Ignores a null identifier, and one already known, so the first definition stays. The width is
// rounded, 99.6 becoming 100, and isVisible also sets the printable flag. The names cross over:
// before is the column wanted on the right of the new one, after the one wanted on its left.
void Columns::addColumnWithIdentifier(const QString& identifier, float width, const QString& cellType,
    bool isEditable, bool isVisible, const QString& before, const QString& after, const Value& title)
{
    if (identifier.isNull() || _columnsDictionary->containsKey(identifier))
        return;
    Ref<Dictionary> column = Dictionary::create();
    column->setObject(identifier, KeyIdentifier);
    column->setObject(Value(double(std::round(width))), KeyWidth);
    if (!cellType.isNull())
        column->setObject(cellType, KeyCell);
    column->setObject(Value(isEditable), KeyEditable);
    column->setObject(Value(isVisible), KeyVisible);
    column->setObject(Value(isVisible), KeyPrintable);
    if (!before.isNull())
        column->setObject(before, KeyPreferredRight);
    if (!after.isNull())
        column->setObject(after, KeyPreferredLeft);
    if (!title.isNil())
        column->setObject(title, KeyTitle);
    _columnsDictionary->setObject(column, identifier);
    if (isVisible)
        setColumnVisible(true, column);
}

void Columns::removeColumnWithIdentifier(const QString& identifier)
{
    if (identifier.isNull())
        return;
    _columnsDictionary->removeObjectForKey(identifier);
    const qsizetype index = indexOfIdentifier(*_serializedColumnDictionariesArray, identifier);
    if (index >= 0)
        _serializedColumnDictionariesArray->removeObjectAtIndex(index);
}

// Rounds location and width to whole numbers, 120.4 becoming 120. A key that is absent is passed
// over, since writing it would give the column a location or width it never had.
void Columns::setColumnsDictionary(const Ref<Dictionary>& dictionary)
{
    _columnsDictionary = dictionary ? dictionary->mutableCopy() : Dictionary::create();
    _columnsDictionary->forEach([](const QString&, const Value& value) {
        Ref<Dictionary> column = value.toDictionary();
        if (!column)
            return;
        for (const QString& key : {KeyLocation, KeyWidth})
            if (column->containsKey(key))
                column->setObject(Value(std::round(column->doubleForKey(key))), key);
    });
}

// Rebuilds the shown columns in the order given; identifiers without a column dictionary are
// skipped, and a null array leaves no column shown. The visible flags are not touched, and
// isColumnForIdentifierVisible reads those flags, not this array.
void Columns::setSerializedColumnDictWithIdentifiersArray(const Ref<Array>& identifiers)
{
    _serializedColumnDictionariesArray->removeAllObjects();
    if (!identifiers)
        return;
    for (const Value& identifier : *identifiers) {
        const Value& column = _columnsDictionary->objectForKey(identifier.toString());
        if (column.isDictionary())
            _serializedColumnDictionariesArray->addObject(column);
    }
}

void Columns::setColumnVisible(bool visible, const Ref<Dictionary>& columnDict)
{
    if (!columnDict || columnDict->isEmpty())
        return;
    columnDict->setObject(Value(visible), KeyVisible);
    const QString identifier = columnDict->stringForKey(KeyIdentifier);
    if (visible) {
        if (identifier == ColumnSerialNumber) {
            // This direct insert needs its own test for duplicates; insertColumn makes the same
            // test itself.
            if (indexOfIdentifier(*_serializedColumnDictionariesArray, identifier) < 0)
                _serializedColumnDictionariesArray->insertObject(columnDict, 0);
        } else {
            insertColumn(columnDict, _serializedColumnDictionariesArray);
        }
    } else {
        const qsizetype index = indexOfIdentifier(*_serializedColumnDictionariesArray, identifier);
        if (index >= 0)
            _serializedColumnDictionariesArray->removeObjectAtIndex(index);
    }
}

// Places a column by its preferred neighbours; a right neighbour outranks a left one. With
// outline, note in the array, a column preferring note on its right goes to index 1, between them;
// one preferring note on its left goes to the end. A neighbour that is not in the array is
// replaced by the outline column, and without that the column is appended. A column already
// present is not added again.
void Columns::insertColumn(const Ref<Dictionary>& columnDict, const Ref<Array>& array) const
{
    if (!columnDict || !array)
        return;
    if (indexOfIdentifier(*array, columnDict->stringForKey(KeyIdentifier)) >= 0)
        return;
    const QString right = columnDict->stringForKey(KeyPreferredRight);
    const QString left = columnDict->stringForKey(KeyPreferredLeft);
    if (!right.isEmpty()) {
        qsizetype index = indexOfIdentifier(*array, right);
        if (index < 0)
            index = indexOfIdentifier(*array, ColumnOutline);
        if (index < 0)
            array->addObject(columnDict);
        else
            array->insertObject(columnDict, index);
    } else if (!left.isEmpty()) {
        qsizetype index = indexOfIdentifier(*array, left);
        if (index < 0)
            index = indexOfIdentifier(*array, ColumnOutline);
        if (index < 0 || index + 1 >= array->count())
            array->addObject(columnDict);
        else
            array->insertObject(columnDict, index + 1);
    } else {
        array->addObject(columnDict);
    }
}

bool Columns::isColumnForIdentifierVisible(const QString& identifier) const
{
    if (identifier.isNull())
        return false;
    Ref<Dictionary> column = _columnsDictionary->dictionaryForKey(identifier);
    return column && column->boolForKey(KeyVisible);
}

QStringList Columns::visibleColumnsIdentifiers() const
{
    QStringList result;
    for (const Value& column : *_serializedColumnDictionariesArray)
        result.append(identifierOf(column));
    return result;
}

// Starts from a copy of the shown columns, so the live array keeps its contents, and fits the
// hidden ones in by the same neighbour rules. Columns placed earlier in the loop can serve as
// neighbours for later ones.
Ref<Array> Columns::serializedDictionariesOfAllColumns() const
{
    Ref<Array> result = _serializedColumnDictionariesArray->mutableCopy();
    _columnsDictionary->forEach([&](const QString& identifier, const Value& value) {
        Ref<Dictionary> column = value.toDictionary();
        if (!column || indexOfIdentifier(*result, identifier) >= 0)
            return;
        if (identifier == ColumnSerialNumber)
            result->insertObject(column, 0);
        else
            insertColumn(column, result);
    });
    return result;
}

// Sorts by identifier, ignoring case, for a starting order that does not hang on the dictionary's,
// then moves preferred left neighbours forward. From a, b, c, with a preferring c on its left, c
// is taken from index 2 and put at index 0, giving c, a, b. A neighbour already further left stays
// where it is, adjacent or not. The printable flag is not read here.
Ref<Array> Columns::printableColumnDictArray() const
{
    QStringList sorted = identifiers();
    std::sort(sorted.begin(), sorted.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList order = sorted;
    // The loop runs over sorted while order is being changed, so the moves cannot make it skip or
    // repeat a column.
    for (const QString& identifier : sorted) {
        Ref<Dictionary> column = _columnsDictionary->dictionaryForKey(identifier);
        if (!column)
            continue;
        QString neighbour = column->stringForKey(KeyPreferredLeftPrintable);
        if (neighbour.isEmpty())
            neighbour = column->stringForKey(KeyPreferredLeft);
        if (neighbour.isEmpty() || !_columnsDictionary->containsKey(neighbour))
            continue;
        const qsizetype here = order.indexOf(identifier);
        const qsizetype there = order.indexOf(neighbour);
        if (there > here) {
            order.removeAt(there);
            order.insert(here, neighbour);
        }
    }
    Ref<Array> result = Array::create();
    for (const QString& identifier : order)
        result->addObject(_columnsDictionary->objectForKey(identifier));
    return result;
}

// Looks the dictionary up by identity: the caller must pass the very object held in the array, as
// an equal copy is not found. The first column has no left neighbour and gives null.
Ref<Dictionary> Columns::leftColumnDictionaryOf(const Ref<Dictionary>& columnDict) const
{
    if (!columnDict)
        return {};
    const qsizetype index = _serializedColumnDictionariesArray->indexOfObjectIdenticalTo(columnDict);
    if (index == Range::NotFound || index == 0)
        return {};
    return _serializedColumnDictionariesArray->objectAtIndex(index - 1).toDictionary();
}

Ref<Dictionary> Columns::rightColumnDictionaryOf(const Ref<Dictionary>& columnDict) const
{
    if (!columnDict)
        return {};
    const qsizetype index = _serializedColumnDictionariesArray->indexOfObjectIdenticalTo(columnDict);
    if (index == Range::NotFound || index + 1 >= _serializedColumnDictionariesArray->count())
        return {};
    return _serializedColumnDictionariesArray->objectAtIndex(index + 1).toDictionary();
}

QString Columns::columnIdentifierForField(const QString& field)
{
    if (field.isNull() || field == FieldItem || field == FieldText || field == FieldComment)
        return ColumnOutline;
    return field;
}

// Unlike columnIdentifierForField, which maps a null field and FieldItem to the outline column,
// this gives no dictionary for them.
Ref<Dictionary> Columns::columnsDictionaryForField(const QString& field) const
{
    if (field.isNull() || field == FieldItem)
        return {};
    if (field == FieldText || field == FieldComment)
        return _columnsDictionary->dictionaryForKey(ColumnOutline);
    return _columnsDictionary->dictionaryForKey(field);
}

int Columns::indexOfColumnForField(const QString& field) const
{
    const qsizetype index = visibleIndexOf(columnIdentifierForField(field));
    // A hidden field gets a large index instead of -1, so that in a comparison of positions it
    // falls to the right of the shown ones.
    return index < 0 ? 1000000 : int(index);
}

QString Columns::titleForField(const QString& field, const Ref<Dictionary>& columnsDictionary)
{
    if (field.isNull())
        return {};
    static const QString table = QStringLiteral("StylesheetEditorStrings");
    if (field == FieldItem)
        return localizedString(table, QStringLiteral("item"));
    if (field == FieldText)
        return localizedString(table, QStringLiteral("text"));
    if (field == FieldComment)
        return localizedString(table, QStringLiteral("comment"));
    if (field == FieldLabel)
        return localizedString(table, QStringLiteral("label"));
    Ref<Dictionary> column
        = columnsDictionary ? columnsDictionary->dictionaryForKey(field) : Ref<Dictionary>();
    if (!column)
        return {};
    const QString title = plainTextOfValue(column->objectForKey(KeyTitle));
    if (!title.isEmpty())
        return title;
    // An untitled column still needs a distinct name in menus and headers.
    return stringWithFormat("%08x", unsigned(qHash(field)));
}

QString Columns::titleForField(const QString& field) const
{
    return titleForField(field, _columnsDictionary);
}

Ref<Dictionary> Columns::titlesForIdentifiers() const
{
    Ref<Dictionary> result = Dictionary::create();
    _columnsDictionary->forEach([&](const QString& identifier, const Value&) {
        // The outline column is entered as its four fields, not under its own identifier, so a
        // lookup here must use the field names.
        if (identifier == ColumnOutline) {
            for (const QString& field : {FieldItem, FieldLabel, FieldText, FieldComment})
                result->setObject(titleForField(field), field);
        } else {
            result->setObject(titleForField(identifier), identifier);
        }
    });
    return result;
}

// Appends a growing number of spaces, none for the first column, one for the second, two for the
// third, so that two columns both titled "Name" still get different strings.
Ref<Dictionary> Columns::titlesForColumns() const
{
    Ref<Dictionary> result = Dictionary::create();
    qsizetype processed = 0;
    _columnsDictionary->forEach([&](const QString& identifier, const Value&) {
        result->setObject(titleForField(identifier) + QString(processed++, QLatin1Char(' ')), identifier);
    });
    return result;
}

qsizetype Columns::visibleIndexOf(const QString& identifier) const
{
    return indexOfIdentifier(*_serializedColumnDictionariesArray, identifier);
}

QString Columns::visibleIdentifierAt(qsizetype index) const
{
    return identifierOf(_serializedColumnDictionariesArray->objectAtIndex(index));
}

bool Columns::isLeftmostField(const QString& field) const
{
    return numberOfColumns() > 0 && field == visibleIdentifierAt(0);
}

bool Columns::isRightmostField(const QString& field) const
{
    if (numberOfColumns() == 0)
        return false;
    // The outline column ends with its comment field, so that is the field to compare when it
    // stands last.
    QString last = visibleIdentifierAt(numberOfColumns() - 1);
    if (last == ColumnOutline)
        last = FieldComment;
    return field == last;
}

// Steps from text to comment and then through the shown columns, wrapping at the end. With
// outline, a, b shown, comment leads to a, a to b, and b to (2 + 1) % 3 = 0, the outline column's
// identifier. Passing that identifier back in gives an empty result.
QString Columns::nextFieldTo(const QString& field) const
{
    if (field.isNull() || field == FieldItem)
        return FieldText;
    if (field == FieldText)
        return FieldComment;
    if (field == ColumnOutline)
        return {};
    const qsizetype index = visibleIndexOf(columnIdentifierForField(field));
    if (index < 0)
        return {};
    return visibleIdentifierAt((index + 1) % numberOfColumns());
}

// Text and comment must be settled before the column lookup, which would treat them both as the
// outline column. Stepping left into the outline column lands on its comment, and the leftmost
// column wraps to the last one.
QString Columns::previousFieldTo(const QString& field) const
{
    if (field == FieldComment)
        return FieldText;
    if (field == FieldText)
        return {};
    if (field.isNull() || field == FieldItem)
        return ColumnOutline;
    const int count = numberOfColumns();
    const qsizetype index
        = visibleIndexOf(field == ColumnOutline ? ColumnOutline : columnIdentifierForField(field));
    if (index < 0)
        return {};
    const QString previous = visibleIdentifierAt(index > 0 ? index - 1 : count - 1);
    return previous == ColumnOutline ? FieldComment : previous;
}

// Finds the next field of type text to the right, without wrapping, unlike nextFieldTo. With
// outline, due, note shown and due not text, comment leads past due to note, and note gives an
// empty result. The outline column is entered at its text field, from which comment comes next.
QString Columns::nextTextFieldTo(const QString& field, OutlineItem* item) const
{
    if (!item || numberOfColumns() == 0)
        return {};
    auto standIn
        = [](const QString& identifier) { return identifier == ColumnOutline ? FieldText : identifier; };
    QString current = field;
    if (current.isNull()) {
        // The start of the row is itself a candidate.
        current = standIn(visibleIdentifierAt(0));
        if (fieldType(item, current) == QLatin1String("text"))
            return current;
    }
    // The walk moves right and ends by itself; the guard is an upper bound. Three columns need at
    // most four passes, one of them for the step from text to comment, and the guard allows six.
    for (int guard = 0; guard <= numberOfColumns() + 2; ++guard) {
        QString next;
        if (current == FieldText) {
            next = FieldComment;
        } else {
            const qsizetype index = visibleIndexOf(columnIdentifierForField(current));
            if (index < 0 || index + 1 >= numberOfColumns())
                return {};
            next = standIn(visibleIdentifierAt(index + 1));
        }
        if (fieldType(item, next) == QLatin1String("text"))
            return next;
        current = next;
    }
    return {};
}

// Mirrors nextTextFieldTo: a null field starts at the last column, which is itself a candidate,
// and the outline column is entered at its comment, with text after it.
QString Columns::previousTextFieldTo(const QString& field, OutlineItem* item) const
{
    if (!item || numberOfColumns() == 0)
        return {};
    auto standIn
        = [](const QString& identifier) { return identifier == ColumnOutline ? FieldComment : identifier; };
    QString current = field;
    if (current.isNull()) {
        current = standIn(visibleIdentifierAt(numberOfColumns() - 1));
        if (fieldType(item, current) == QLatin1String("text"))
            return current;
    }
    for (int guard = 0; guard <= numberOfColumns() + 2; ++guard) {
        QString previous;
        if (current == FieldComment) {
            previous = FieldText;
        } else {
            const qsizetype index = visibleIndexOf(columnIdentifierForField(current));
            // Covers both a field with no shown column, index -1, and the leftmost column, index
            // 0, which has nothing before it.
            if (index <= 0)
                return {};
            previous = standIn(visibleIdentifierAt(index - 1));
        }
        if (fieldType(item, previous) == QLatin1String("text"))
            return previous;
        current = previous;
    }
    return {};
}

} // namespace ziv
