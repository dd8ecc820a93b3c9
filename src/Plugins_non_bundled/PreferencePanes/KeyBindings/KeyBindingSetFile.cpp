/*
 * Turns a value tree into an XML property list and back, and stores key-binding sets in that form.
 * Writing recurses through the tree into a byte array, which then replaces the target file in one
 * step. Reading checks the file's size, parses it with `Reader`, makes the result mutable and lets
 * `repairStrokes` restore keys that XML could not carry. The first error met ends the parsing and
 * discards the whole result.
 */
#include "Plugins_non_bundled/PreferencePanes/KeyBindings/KeyBindingSetFile.h"

#include "platform/values/Array.h"
#include "toolbox/Utilities.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ziv {

namespace {

// Deeper nesting than any set needs is refused rather than followed.
constexpr int kMaximumDepth = 64;
// Larger files than any set makes are refused before they are read.
constexpr qint64 kMaximumFileSize = 16 * 1024 * 1024;

// XML carries a carriage return only as a reference, and the other control characters not at
// all: those become U+FFFD, which a stroke's "unichar" repairs on reading.
void writeText(QXmlStreamWriter& xml, const QString& element, const QString& text)
{
    xml.writeStartElement(element);
    QString run;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A parser turns a raw carriage return into a line feed, so it goes out as a reference.
        // The text collected so far has to be written first to keep the order: "a\rb" becomes a,
        // the reference, b.
        if (u == u'\r') {
            xml.writeCharacters(run);
            run.clear();
            xml.writeEntityReference(QStringLiteral("#13"));
        } else if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0xFFFE || u == 0xFFFF) {
            run += QChar(0xFFFD);
        } else {
            run += c;
        }
    }
    xml.writeCharacters(run);
    xml.writeEndElement();
}

// A stroke whose key could not be written whole takes it back from its "unichar".
void repairStrokes(const Value& value)
{
    if (const Ref<Array> array = value.toArray()) {
        for (const Value& item : *array)
            repairStrokes(item);
        return;
    }
    const Ref<Dictionary> dictionary = value.toDictionary();
    if (!dictionary)
        return;
    const Value key = dictionary->objectForKey(QStringLiteral("key"));
    const Value unichar = dictionary->objectForKey(QStringLiteral("unichar"));
    // A key U+0003 with unichar 3 is written as U+FFFD and 3; on reading the two differ, and the
    // key becomes U+0003 again. Codes outside 1 to 0xFFFF do not fit one UTF-16 unit or name no
    // key, and leave the key alone.
    if (key.isString() && key.toString().size() == 1 && unichar.type() == Value::Type::Integer) {
        const qint64 code = unichar.toInt64();
        if (code > 0 && code < 0x10000 && key.toString().at(0) != QChar(char16_t(code)))
            dictionary->setObject(QString(QChar(char16_t(code))), QStringLiteral("key"));
    }
    // The walk starts after the key has been replaced, so this dictionary is not changed while it
    // is iterated.
    for (const auto& entry : *dictionary)
        repairStrokes(entry.value);
}

void writeValue(QXmlStreamWriter& xml, const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case Value::Type::Integer:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toInt64()));
        break;
    case Value::Type::Real:
    case Value::Type::Decimal:
        // Seventeen significant digits bring a double back exactly. A decimal is first converted
        // to double.
        xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        break;
    case Value::Type::String:
        writeText(xml, QStringLiteral("string"), value.toString());
        break;
    case Value::Type::Data:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toData().toBase64()));
        break;
    case Value::Type::Date:
        // Written in UTC with whole seconds; fractions of a second are dropped.
        xml.writeTextElement(QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODate));
        break;
    case Value::Type::Array:
        xml.writeStartElement(QStringLiteral("array"));
        for (const Value& item : *value.toArray())
            writeValue(xml, item);
        xml.writeEndElement();
        break;
    case Value::Type::Dictionary:
        xml.writeStartElement(QStringLiteral("dict"));
        for (const auto& entry : *value.toDictionary()) {
            // Keys need the same escaping as strings. Each key is followed directly by its value,
            // the pairing `readValue` expects.
            writeText(xml, QStringLiteral("key"), entry.key);
            writeValue(xml, entry.value);
        }
        xml.writeEndElement();
        break;
    default:
        // Nothing a set holds; written as an empty string so that the file stays readable.
        xml.writeTextElement(QStringLiteral("string"), QString());
    }
}

// A one-pass parser. After a successful `readValue` the stream stands on that value's own end tag,
// and the loops over arrays and dictionaries depend on this: the next end tag they meet is the
// container's.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : _xml(bytes)
    {
    }

    Value read(QString* error)
    {
        Value result;
        if (nextElement() && _xml.name() == QLatin1String("plist") && nextElement())
            result = readValue(0);
        else
            fail(QStringLiteral("no property list"));
        if (_error.isEmpty()) {
            // Only the end of the plist element and of the document may follow.
            while (!_xml.atEnd() && _error.isEmpty()) {
                _xml.readNext();
                if (_xml.isStartElement())
                    fail(QStringLiteral("more than one value"));
            }
            if (_xml.hasError())
                fail(_xml.errorString());
        }
        if (!_error.isEmpty()) {
            if (error)
                *error = _error;
            return Value();
        }
        return result;
    }

private:
    // Moves to the next child element, passing over comments, the DTD and white space. False means
    // either that the enclosing element ended or that reading failed; only `_error` tells the two
    // apart.
    bool nextElement()
    {
        while (!_xml.atEnd()) {
            _xml.readNext();
            if (_xml.isStartElement())
                return true;
            if (_xml.isEndElement())
                return false;
            if (_xml.isCharacters() && !_xml.isWhitespace()) {
                fail(QStringLiteral("stray text"));
                return false;
            }
        }
        if (_xml.hasError())
            fail(_xml.errorString());
        return false;
    }

    void fail(const QString& reason)
    {
        // The first reason is kept, since later ones often follow from it: a stream error inside a
        // key also leads to "a key without value".
        if (_error.isEmpty())
            _error = reason;
    }

    // At the start of a value element.
    Value readValue(int depth)
    {
        // The outermost value has depth 0, so depth 64 is still read and 65 is refused. This
        // bounds the recursion here and in the later walks over the result.
        if (depth > kMaximumDepth) {
            fail(QStringLiteral("nested too deeply"));
            return Value();
        }
        const QString name = _xml.name().toString();
        if (name == QLatin1String("dict")) {
            Ref<Dictionary> dictionary = Dictionary::create();
            while (_error.isEmpty() && nextElement()) {
                if (_xml.name() != QLatin1String("key")) {
                    fail(QStringLiteral("a dictionary entry without key"));
                    break;
                }
                const QString key = _xml.readElementText();
                if (!nextElement()) {
                    fail(QStringLiteral("a key without value"));
                    break;
                }
                const Value value = readValue(depth + 1);
                // After a failure the value may be incomplete, so it is not stored; the loop then
                // ends on the same condition.
                if (_error.isEmpty())
                    dictionary->setObject(value, key);
            }
            return dictionary;
        }
        if (name == QLatin1String("array")) {
            Ref<Array> array = Array::create();
            while (_error.isEmpty() && nextElement()) {
                const Value value = readValue(depth + 1);
                if (_error.isEmpty())
                    array->addObject(value);
            }
            return array;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool on = name == QLatin1String("true");
            // Reading the text also consumes the boolean's end tag. Left in the stream, it would
            // look like the end of the surrounding array or dictionary.
            if (!_xml.readElementText().trimmed().isEmpty())
                fail(QStringLiteral("text inside a boolean"));
            return Value(on);
        }
        // A child element inside a scalar is a stream error here, so markup within a string or
        // number is refused.
        const QString text = _xml.readElementText();
        if (_xml.hasError()) {
            fail(_xml.errorString());
            return Value();
        }
        if (name == QLatin1String("string"))
            return Value(text);
        if (name == QLatin1String("integer")) {
            bool ok = false;
            // Decimal digits only; a number beyond 64 bits fails the conversion and is refused,
            // not clipped.
            const qlonglong number = text.trimmed().toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("an integer that is no number: %1").arg(text.left(40)));
            return Value(qint64(number));
        }
        if (name == QLatin1String("real")) {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("a real that is no number: %1").arg(text.left(40)));
            return Value(number);
        }
        // Decoding skips characters outside the Base64 alphabet, so data wrapped and indented over
        // several lines can be read.
        if (name == QLatin1String("data"))
            return Value::data(QByteArray::fromBase64(text.toLatin1()));
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            if (!date.isValid())
                fail(QStringLiteral("an unreadable date"));
            return Value::date(date);
        }
        fail(QStringLiteral("an unknown element <%1>").arg(name.left(40)));
        return Value();
    }

    QXmlStreamReader _xml;
    QString _error;
};

} // namespace

QByteArray xmlPropertyListFromValue(const Value& value)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    // A negative indent means tabs, here one for each level.
    xml.setAutoFormattingIndent(-1);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, value);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

Value valueFromXmlPropertyList(const QByteArray& bytes, QString* error)
{
    return Reader(bytes).read(error);
}

bool writeKeyBindingSetFile(const QString& path, const Ref<Dictionary>& set)
{
    if (!set)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = xmlPropertyListFromValue(Value(set));
    // Leaving without `commit` discards the temporary file, so a short write keeps the old target
    // as it was.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

Ref<Dictionary> readKeyBindingSetFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    // Exactly 16 MiB, 16777216 bytes, is still accepted.
    if (file.size() > kMaximumFileSize) {
        if (error)
            *error = QStringLiteral("the file is too large");
        return nullptr;
    }
    const Value value = valueFromXmlPropertyList(file.readAll(), error);
    // `repairStrokes` edits dictionaries in place, so the mutable copy has to come first. A nil
    // value or one of another type gives null here.
    const Ref<Dictionary> set = MakePlistMutable(value).toDictionary();
    if (set)
        repairStrokes(Value(set));
    // A reason from the parser takes precedence. This one covers a valid list whose value is, say,
    // an array, and is set only if the caller's string is still empty; on success the string is
    // not cleared.
    if (!set && error && error->isEmpty())
        *error = QStringLiteral("the file holds no dictionary");
    return set;
}

} // namespace ziv
