// Strings made from a format in the platform's syntax ("%@" for an object, printf for the rest),
// so that every format text of the system can be used as it stands.
//
// Understood: %@ (QString, Value, Ref<...> and Object through their description), %d %i %u %o %x
// %X %c %C %s %S %p %f %F %e %E %g %G %a %A %%, the flags "-+ #0", a width and a precision (also
// "*"), positional arguments ("%2$@"), and the length modifiers h hh l ll q L z t j (read, and
// used only to choose between 32 and 64 bits). Numbers are written without any locale, as the
// platform did. A missing argument writes nothing; a mismatched one is converted sensibly.
#pragma once

#include "platform/values/Object.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <type_traits>

namespace ziv {

class Value;

// One argument of a format, borrowed from the caller for the duration of the call.
class FormatArg {
public:
    enum class Kind : std::uint8_t { Signed, Unsigned, Real, String, Utf8, Value, Object, Pointer };

    FormatArg(bool v)
        : FormatArg(std::int64_t(v), 4)
    {
    }
    FormatArg(char v)
        : FormatArg(std::int64_t(v), 4)
    {
    }
    FormatArg(signed char v)
        : FormatArg(std::int64_t(v), 4)
    {
    }
    FormatArg(short v)
        : FormatArg(std::int64_t(v), 4)
    {
    }
    FormatArg(int v)
        : FormatArg(std::int64_t(v), 4)
    {
    }
    FormatArg(long v)
        : FormatArg(std::int64_t(v), 8)
    {
    }
    FormatArg(long long v)
        : FormatArg(std::int64_t(v), 8)
    {
    }
    FormatArg(unsigned char v)
        : FormatArg(std::uint64_t(v), 4)
    {
    }
    FormatArg(unsigned short v)
        : FormatArg(std::uint64_t(v), 4)
    {
    }
    FormatArg(char16_t v)
        : FormatArg(std::uint64_t(v), 4)
    {
    }
    FormatArg(unsigned v)
        : FormatArg(std::uint64_t(v), 4)
    {
    }
    FormatArg(unsigned long v)
        : FormatArg(std::uint64_t(v), 8)
    {
    }
    FormatArg(unsigned long long v)
        : FormatArg(std::uint64_t(v), 8)
    {
    }
    FormatArg(float v)
        : _kind(Kind::Real)
    {
        _u.d = v;
    }
    FormatArg(double v)
        : _kind(Kind::Real)
    {
        _u.d = v;
    }
    FormatArg(long double v)
        : _kind(Kind::Real)
    {
        _u.d = double(v);
    }
    FormatArg(QChar c)
        : FormatArg(std::uint64_t(c.unicode()), 4)
    {
    }
    FormatArg(const QString& s)
        : _kind(Kind::String)
    {
        _u.string = &s;
    }
    FormatArg(const char* utf8)
        : _kind(Kind::Utf8)
    {
        _u.utf8 = utf8;
    }
    FormatArg(char* utf8)
        : _kind(Kind::Utf8)
    {
        _u.utf8 = utf8;
    }
    FormatArg(const std::string& s)
        : _kind(Kind::Utf8)
    {
        _u.utf8 = s.c_str();
    }
    FormatArg(const QByteArray& s)
        : _kind(Kind::Utf8)
    {
        _u.utf8 = s.constData();
    }
    FormatArg(const Value& v)
        : _kind(Kind::Value)
    {
        _u.value = &v;
    }
    FormatArg(const Object& o)
        : _kind(Kind::Object)
    {
        _u.object = &o;
    }
    template<class T>
    FormatArg(const Ref<T>& r)
        : _kind(Kind::Object)
    {
        _u.object = r.get();
    }
    FormatArg(std::nullptr_t)
        : _kind(Kind::Pointer)
    {
        _u.pointer = nullptr;
    }
    template<class T, class = std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char>>> FormatArg(T* p)
    {
        if constexpr (std::is_base_of_v<Object, std::remove_cv_t<T>>) {
            _kind = Kind::Object;
            _u.object = p;
        } else {
            _kind = Kind::Pointer;
            _u.pointer = static_cast<const void*>(p);
        }
    }
    template<class E, class = std::enable_if_t<std::is_enum_v<E>>, class = void>
    FormatArg(E e)
        : FormatArg(static_cast<std::underlying_type_t<E>>(e))
    {
    }

    Kind kind() const { return _kind; }
    // Whether the argument was given as a 64-bit number (for "%d" without a length modifier).
    bool isWide() const { return _wide; }

    // Readings of the argument for each conversion; a mismatched kind converts as far as it can.
    std::int64_t toSigned() const;
    std::uint64_t toUnsigned() const;
    double toReal() const;
    // The text "%@" and "%s" write: descriptions for objects, "(null)" for nothing.
    QString toText() const;
    const void* toPointer() const;

private:
    FormatArg(std::int64_t v, int bytes)
        : _kind(Kind::Signed)
        , _wide(bytes == 8)
    {
        _u.i = v;
    }
    FormatArg(std::uint64_t v, int bytes)
        : _kind(Kind::Unsigned)
        , _wide(bytes == 8)
    {
        _u.u = v;
    }

    Kind _kind;
    bool _wide = false;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
        const QString* string;
        const char* utf8;
        const Value* value;
        const Object* object;
        const void* pointer;
    } _u;
};

QString formatWithArguments(QStringView format, const FormatArg* args, qsizetype count);

template<class... Args> QString stringWithFormat(QStringView format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return formatWithArguments(format, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return formatWithArguments(format, list, qsizetype(sizeof...(Args)));
    }
}

template<class... Args> QString stringWithFormat(const QString& format, const Args&... args)
{
    return stringWithFormat(QStringView(format), args...);
}

// Format texts written in the source as UTF-8 literals.
template<class... Args> QString stringWithFormat(const char* format, const Args&... args)
{
    return stringWithFormat(QString::fromUtf8(format), args...);
}

} // namespace ziv
