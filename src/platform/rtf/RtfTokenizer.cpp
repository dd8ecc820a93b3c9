/*
 * Cuts the input into tokens, one per call, moving a single position forward. Bytes that carry no
 * text are skipped, and a backslash hands over to a second method that reads escapes, control
 * words and binary data. Token texts are views, so the input must outlive them.
 */
#include "platform/rtf/RtfTokenizer.h"

namespace ziv::rtf {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hexadecimal digit, which ends an escape early.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

Token Tokenizer::next()
{
    const qsizetype size = _input.size();
    while (_pos < size) {
        const char c = _input[_pos];
        switch (c) {
        case '{':
            ++_pos;
            return Token::of(Token::Kind::GroupStart);
        case '}':
            ++_pos;
            return Token::of(Token::Kind::GroupEnd);
        case '\\':
            ++_pos;
            if (_pos >= size)
                return Token::of(Token::Kind::End); // a lone backslash at the very end
            return controlAfterBackslash();
        case '\r':
        case '\n':
        case '\0': // some writers pad with NULs; they are never text
            ++_pos;
            continue;
        default: {
            // The byte that ends the run is not consumed; the next call deals with it.
            const qsizetype start = _pos;
            while (_pos < size) {
                const char d = _input[_pos];
                if (d == '\\' || d == '{' || d == '}' || d == '\r' || d == '\n' || d == '\0')
                    break;
                ++_pos;
            }
            Token t = Token::of(Token::Kind::Text);
            t.text = _input.sliced(start, _pos - start);
            return t;
        }
        }
    }
    return Token::of(Token::Kind::End);
}

// The caller has already consumed the backslash and made sure that a byte follows.
Token Tokenizer::controlAfterBackslash()
{
    const qsizetype size = _input.size();
    const char c = _input[_pos];
    if (!isLetter(c)) {
        ++_pos;
        if (c == '\'') {
            // \'hh; a broken escape keeps what hex digits there are rather than eating text.
            int value = 0;
            // "\'e9" gives 233. In "\'4g" the value is 4 and "g" stays as text; without any digit
            // the byte is 0.
            for (int i = 0; i < 2 && _pos < size; ++i) {
                const int h = hexValue(_input[_pos]);
                if (h < 0)
                    break;
                value = value * 16 + h;
                ++_pos;
            }
            Token t = Token::of(Token::Kind::HexByte);
            t.byte = std::uint8_t(value);
            return t;
        }
        // After a backslash and "\r\n" only the "\r" is consumed here; next() skips the "\n", so
        // the pair gives one break.
        Token t = Token::of(Token::Kind::ControlSymbol);
        // A backslash before a line break is an old spelling of \par.
        t.symbol = (c == '\r' || c == '\n') ? '\n' : c;
        return t;
    }

    const qsizetype nameStart = _pos;
    while (_pos < size && isLetter(_input[_pos]))
        ++_pos;
    Token t = Token::of(Token::Kind::ControlWord);
    t.text = _input.sliced(nameStart, std::min<qsizetype>(_pos - nameStart, MaxWordLength));

    // A minus sign counts only before a digit: "\li-720" has the parameter -720, while "\b-x"
    // leaves "-x" as text.
    if (_pos < size
        && (isDigit(_input[_pos]) || (_input[_pos] == '-' && _pos + 1 < size && isDigit(_input[_pos + 1])))) {
        bool negative = false;
        if (_input[_pos] == '-') {
            negative = true;
            ++_pos;
        }
        // Saturate instead of overflowing; the digits are all consumed either way.
        std::int64_t value = 0;
        // Once the value passes INT32_MAX no further digit is added, so it stays far below the
        // 64-bit limit. Clamping before the sign makes the lowest result -INT32_MAX, which can be
        // negated again.
        while (_pos < size && isDigit(_input[_pos])) {
            if (value <= INT32_MAX)
                value = value * 10 + (_input[_pos] - '0');
            ++_pos;
        }
        if (value > INT32_MAX)
            value = INT32_MAX;
        t.hasParameter = true;
        t.parameter = std::int32_t(negative ? -value : value);
    }
    // Only one space is consumed; a second one is text.
    if (_pos < size && _input[_pos] == ' ')
        ++_pos; // the delimiting space belongs to the control word

    // Must follow the delimiter step, as the data starts right after that space. The bytes are
    // taken unread, so braces and backslashes among them do not count. A missing, zero or negative
    // length gives an empty token.
    if (t.text == QByteArrayView("bin")) {
        const qsizetype wanted = t.hasParameter && t.parameter > 0 ? qsizetype(t.parameter) : 0;
        const qsizetype available = size - _pos;
        const qsizetype length = std::min(wanted, available);
        if (wanted > available)
            _truncatedBinary = true;
        Token b = Token::of(Token::Kind::Binary);
        b.text = _input.sliced(_pos, length);
        _pos += length;
        return b;
    }
    return t;
}

} // namespace ziv::rtf
