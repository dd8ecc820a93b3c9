// The pasteboard as the program uses it: data by type name ("QUR Stylesheet", "QUR Columns
// Data", ...). The general pasteboard is the system clipboard, each type carried as a MIME type of
// our own; tests and drops use the in-memory form.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>

class QMimeData;

namespace ziv {

// The platform's text types. Plain text travels as UTF-8 bytes, RTF as its bytes, RTFD as an
// archived folder wrapper (see PasteboardText.h). On the system clipboard the first two are the
// standard "text/plain" and "text/rtf", so other programs read and write them.
inline const QString StringPboardType = QStringLiteral("NSStringPboardType");
inline const QString RTFPboardType = QStringLiteral("NSRTFPboardType");
inline const QString RTFDPboardType = QStringLiteral("NSRTFDPboardType");

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual QStringList types() const = 0;
    virtual bool availableType(const QString& type) const { return types().contains(type); }
    // Empty when the type is absent.
    virtual QByteArray dataForType(const QString& type) const = 0;
    // Replaces the contents with data of the given types.
    virtual void declareTypes(const QStringList& types) = 0;
    virtual void setData(const QByteArray& data, const QString& type) = 0;
    // Data that is made only when a reader first asks for it (a paste, another program), then
    // kept. `make` must read only what it owns, so that it gives the bytes it would give now.
    // Pasteboards that cannot wait make it at once.
    virtual void setPromisedData(const std::function<QByteArray()>& make, const QString& type)
    {
        setData(make(), type);
    }

    // A value of this program's own kept beside the data of a type (what the data was made
    // of), for readers in this program that would otherwise decode the data. Answered only
    // while that very data is on the pasteboard: new data of the type, or contents written by
    // anyone else, drop it. Set after the data.
    virtual void keepValue(std::any value, const QString& type) = 0;
    // Empty when no value is kept beside the type's data now.
    virtual std::any keptValueForType(const QString& type) const = 0;

    // Text of a type as UTF-8; null when the type is absent.
    QString stringForType(const QString& type) const;
    void setString(const QString& string, const QString& type) { setData(string.toUtf8(), type); }
};

// The MIME type that carries a pasteboard type of our own on the system clipboard and in drags.
QString mimeTypeForPasteboardType(const QString& type);
// Every MIME type that carries the type, the one written first: the standard ones for the text
// types (RTF also under the names other programs use), ours for the rest.
QStringList mimeTypesForPasteboardType(const QString& type);

// A new MIME data object carrying every type of the pasteboard (for drags); the caller owns it.
QMimeData* mimeDataWithPasteboard(const Pasteboard& pasteboard);

// Held in memory: the contents of a drop, or a pasteboard of tests.
class MemoryPasteboard : public Pasteboard {
public:
    QStringList types() const override { return _order; }
    QByteArray dataForType(const QString& type) const override { return _data.value(type); }
    void declareTypes(const QStringList& types) override
    {
        _order = types;
        _data.clear();
        _kept.clear();
    }
    void setData(const QByteArray& data, const QString& type) override
    {
        if (!_order.contains(type))
            _order.append(type);
        _data.insert(type, data);
        _kept.remove(type);
    }
    void keepValue(std::any value, const QString& type) override
    {
        if (_data.contains(type))
            _kept.insert(type, std::move(value));
    }
    std::any keptValueForType(const QString& type) const override { return _kept.value(type); }
    // The contents of a drop: every type of ours the MIME data carries.
    static MemoryPasteboard fromMimeData(const QMimeData& mimeData, const QStringList& types);

private:
    QStringList _order;
    QHash<QString, QByteArray> _data;
    QHash<QString, std::any> _kept;
};

// The system clipboard (QClipboard); needs a QGuiApplication.
class ClipboardPasteboard : public Pasteboard {
public:
    // The types this object declared that the clipboard holds now.
    QStringList types() const override;
    // Any type, also one written by another program.
    bool availableType(const QString& type) const override;
    QByteArray dataForType(const QString& type) const override;
    void declareTypes(const QStringList& types) override;
    void setData(const QByteArray& data, const QString& type) override;
    // The text type goes at once (the platform converts it); the others wait for a reader.
    void setPromisedData(const std::function<QByteArray()>& make, const QString& type) override;
    // Kept in the clipboard's contents as this program set them: contents another program (or
    // another instance of this one) put there never answer it, and it goes with our contents.
    void keepValue(std::any value, const QString& type) override;
    std::any keptValueForType(const QString& type) const override;

private:
    QStringList _declared;
};

} // namespace ziv
