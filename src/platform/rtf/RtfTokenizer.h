// The lexical layer of RTF: groups, control words with their numeric parameters, control symbols,
// hexadecimal bytes, \bin data and runs of plain text, as views into the input.
//
// The tokenizer never fails: whatever the bytes, it answers tokens until End, in time linear in
// the input and without allocating. Parameters are clamped to 32 bits and \bin lengths to what is
// left of the input, so hostile numbers cannot make anything downstream large.
#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace ziv::rtf {

struct Token {
    enum class Kind : std::uint8_t {
        End,
        GroupStart, // {
        GroupEnd, // }
        ControlWord, // \word or \wordN
        ControlSymbol, // \ followed by one non-letter, except \' (see HexByte)
        HexByte, // \'hh: one byte of 8-bit text in the current code page
        Text, // a run of plain bytes, line breaks of the source removed
        Binary, // the bytes of \binN
    };

    Kind kind = Kind::End;
    bool hasParameter = false;
    char symbol = 0; // ControlSymbol: the character after the backslash
    std::uint8_t byte = 0; // HexByte
    std::int32_t parameter = 0; // ControlWord, when hasParameter
    QByteArrayView text; // ControlWord: the name; Text and Binary: the bytes

    static Token of(Kind k)
    {
        Token t;
        t.kind = k;
        return t;
    }
    bool isWord(const char* name) const { return kind == Kind::ControlWord && text == QByteArrayView(name); }
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView input)
        : _input(input)
    {
    }

    Token next();

    qsizetype position() const { return _pos; }
    bool atEnd() const { return _pos >= _input.size(); }
    // True once a \bin asked for more bytes than the input had.
    bool sawTruncatedBinary() const { return _truncatedBinary; }

    // Longest control-word name kept; longer names are read whole but truncated, which makes them
    // unknown words rather than a reason to stop.
    static constexpr int MaxWordLength = 32;

private:
    Token controlAfterBackslash();

    QByteArrayView _input;
    qsizetype _pos = 0;
    bool _truncatedBinary = false;
};

} // namespace ziv::rtf
