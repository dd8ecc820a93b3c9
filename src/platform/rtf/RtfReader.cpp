/*
 * Reads RTF tokens and collects from them plain text, formatting runs, paragraphs, table rows,
 * links and attachments. run() feeds each token to handleToken(), which opens and closes groups on
 * _stack or sends words and bytes on according to the destination of the current group. Text bytes
 * wait in _pendingBytes until their code page is settled, so they must be flushed before anything
 * changes the formatting or adds to _text. When a group closes, popGroup() finishes whatever that
 * group began, such as a field or a picture. Problems are noted and reading goes on; build() makes
 * the result at the end.
 */
#include "platform/rtf/RtfReader.h"

#include "platform/rtf/RtfParser.h"
#include "platform/text/Shadow.h"
#include "platform/text/TextAttachment.h"

#include <cmath>

namespace ziv::rtf::detail {

// ---------------------------------------------------------------------------------------------

Ref<AttributedString> Parser::run(Ref<Dictionary>* documentAttributes, QString* error)
{
    // The bottom state belongs to no group and is never popped, so state() is valid throughout the
    // parse. Reserving room spares reallocation at usual nesting depths.
    _stack.reserve(64);
    _stack.push_back(GroupState {});
    for (;;) {
        const Token t = _tokens.next();
        if (t.kind == Kind::End)
            break;
        handleToken(t);
        if (t.kind == Kind::GroupEnd && _stack.size() == 1 && _overflowDepth == 0) {
            // The document's group has closed; what follows is not part of it.
            for (qsizetype i = _tokens.position(); i < _data.size(); ++i)
                if (!QChar(_data[i]).isSpace() && _data[i] != '\0') {
                    note(QStringLiteral("text after the end of the document is ignored"));
                    break;
                }
            break;
        }
    }
    // Input that stops without a closing brace may leave bytes waiting; they belong to the state
    // that is current now, so they go in before any group is closed.
    flushBytes();
    if (_stack.size() > 1 || _overflowDepth > 0)
        note(QStringLiteral("the document ends inside %1 open groups")
                 .arg(_stack.size() - 1 + _overflowDepth));
    // Close what is still open so fields and pictures that began are not lost.
    while (_stack.size() > 1)
        popGroup();
    // Asked only after the last token has been read, as the tokenizer cannot know earlier.
    if (_tokens.sawTruncatedBinary())
        note(QStringLiteral("binary data runs past the end of the document"));
    // Text after the last paragraph mark is a paragraph too.
    if (_paragraphStart < _text.size() || _paragraphs.empty())
        endParagraph(false, false, false);

    // The text and its tables must be complete by now, which is why the open groups and the last
    // paragraph are closed first.
    Ref<AttributedString> result = build();
    if (documentAttributes)
        *documentAttributes = _documentAttributes;
    if (error)
        *error = _errors.join(QStringLiteral("; "));
    return result;
}

void Parser::handleToken(const Token& t)
{
    // After \uN the fallback representation is skipped; a group boundary ends the skipping.
    if (_skipCount > 0) {
        // Each hex byte, control word, symbol or binary block counts as one skipped character,
        // while plain text counts byte by byte. With two characters left to skip, a text token of
        // five bytes loses its first two and the other three are handled as usual.
        switch (t.kind) {
        case Kind::Text: {
            const qsizetype n = std::min<qsizetype>(_skipCount, t.text.size());
            _skipCount -= int(n);
            if (n < t.text.size())
                textBytes(t.text.sliced(n));
            return;
        }
        case Kind::HexByte:
        case Kind::ControlWord:
        case Kind::ControlSymbol:
        case Kind::Binary:
            --_skipCount;
            return;
        default:
            // A group boundary is not consumed by the skipping; it falls through to the switch
            // below so that braces stay matched.
            _skipCount = 0;
            break;
        }
    }

    switch (t.kind) {
    case Kind::GroupStart:
        // Waiting bytes take their format from the current state when they are flushed, so this
        // must happen before the new group changes that state. The closing case flushes first for
        // the same reason.
        flushBytes();
        pushGroup();
        return;
    case Kind::GroupEnd:
        flushBytes();
        popGroup();
        return;
    case Kind::ControlWord:
        controlWord(t);
        return;
    case Kind::ControlSymbol:
        controlSymbol(t.symbol);
        return;
    case Kind::HexByte: {
        const char b = char(t.byte);
        textBytes(QByteArrayView(&b, 1));
        return;
    }
    case Kind::Text:
        textBytes(t.text);
        return;
    case Kind::Binary:
        // Binary data matters only inside a picture; in other destinations it is dropped.
        if (state().destination == Destination::Picture)
            _pictureBinary.append(t.text.data(), t.text.size());
        return;
    case Kind::End:
        return;
    }
}

void Parser::pushGroup()
{
    // A star applies only to the word right after it in the same group.
    _pendingStar = false;
    if (_stack.size() >= size_t(MaxGroupDepth)) {
        // Deeper groups share the deepest state; only their count is kept so braces still match.
        if (_overflowDepth == 0)
            note(QStringLiteral("groups nested deeper than %1 levels").arg(MaxGroupDepth));
        ++_overflowDepth;
        return;
    }
    GroupState s = state();
    s.fieldIndex = -1;
    s.ownsField = false;
    s.ownsPicture = false;
    s.ownsAttachment = false;
    s.ownsShapeProperty = false;
    s.ownsListLevel = false;
    s.swallowAttachmentPlaceholder = false;
    _stack.push_back(std::move(s));
}

void Parser::popGroup()
{
    _pendingStar = false;
    // Groups beyond the depth limit have no state of their own, so their closing braces are
    // counted off first. Popping here would close a shallower group too early.
    if (_overflowDepth > 0) {
        --_overflowDepth;
        return;
    }
    if (_stack.size() <= 1) {
        note(QStringLiteral("a group closes that was never opened"));
        return;
    }
    if (_stack.size() == 2 && _stack.back().destination == Destination::Text
        && _paragraphStart < _text.size()) {
        // The last paragraph may lack its mark; it keeps the formatting of the document's group.
        endParagraph(false, false, false);
    }
    // The state is moved out and popped before the finishing steps below, so from here on state()
    // means the enclosing group. Finished pictures and attachments are therefore placed by the
    // destination and formatting around them.
    GroupState closed = std::move(_stack.back());
    _stack.pop_back();

    switch (closed.destination) {
    case Destination::FontTable:
        // The last font of a group may lack its semicolon. A name already stored is kept, so the
        // first name given for a font number stays.
        if (_currentFont >= 0 && !_collected.isEmpty()) {
            auto& entry = _fonts[_currentFont];
            if (entry.name.isEmpty())
                entry.name = QString::fromLatin1(_collected).trimmed();
        }
        _collected.clear();
        break;
    case Destination::ListLevelText:
        // Nested groups inherit the destination, so the collected bytes are taken over only when
        // the outermost group of that destination closes. The same test guards the other
        // collecting destinations below.
        if (state().destination != Destination::ListLevelText) {
            // The first character of \leveltext is its length.
            QString text = QString::fromUtf8(_collected);
            if (!text.isEmpty())
                text.remove(0, 1);
            if (text.endsWith(u';'))
                text.chop(1);
            _pendingLevel.text = text;
            _collected.clear();
        }
        break;
    case Destination::ListLevelMarker:
        if (state().destination != Destination::ListLevelMarker) {
            QString marker = QString::fromUtf8(_collected);
            if (marker.endsWith(u';'))
                marker.chop(1);
            _pendingLevel.marker = marker;
            _collected.clear();
        }
        break;
    case Destination::FieldInstruction:
        // Groups nested inside the instruction carry the index -1, which leaves their bytes in
        // _collected until the group that holds the index closes.
        if (closed.fieldIndex >= 0 && size_t(closed.fieldIndex) < _fields.size()
            && state().destination != Destination::FieldInstruction) {
            _fields[size_t(closed.fieldIndex)].instruction += QString::fromUtf8(_collected);
            _collected.clear();
        }
        break;
    case Destination::ShapePropertyName:
        if (state().destination != Destination::ShapePropertyName) {
            _shapeName = QString::fromLatin1(_collected).trimmed();
            _collected.clear();
        }
        break;
    case Destination::ShapePropertyValue:
        if (state().destination != Destination::ShapePropertyValue) {
            _shapeValue = QString::fromLatin1(_collected).trimmed();
            _collected.clear();
        }
        break;
    default:
        break;
    }

    if (closed.ownsShapeProperty) {
        if (_shapeName == QLatin1String("fillColor") && !_shapeValue.isEmpty()) {
            bool ok = false;
            // The colour is one decimal number with red in the lowest byte: 255 is pure red and
            // 16711680, or 255 << 16, is pure blue. Negative or unreadable numbers leave the
            // background unset.
            const qint64 bgr = _shapeValue.toLongLong(&ok);
            if (ok && bgr >= 0)
                _documentAttributes->setObject(
                    Value(Color::colorWithCalibratedRed((bgr & 0xFF) / 255.0, ((bgr >> 8) & 0xFF) / 255.0,
                        ((bgr >> 16) & 0xFF) / 255.0, 1.0)),
                    BackgroundColorDocumentAttribute);
        }
        _shapeName.clear();
        _shapeValue.clear();
    }
    // The level is copied once its group is complete, with the text and marker its inner groups
    // have stored. Levels beyond the limit are dropped.
    if (closed.ownsListLevel && _pendingList.levels.size() < size_t(MaxListLevels))
        _pendingList.levels.push_back(_pendingLevel);
    if (closed.ownsPicture)
        finishPicture();
    if (closed.ownsAttachment) {
        finishAttachment();
        // The platform's writer follows the attachment's group with one placeholder character.
        state().swallowAttachmentPlaceholder = true;
    }
    if (closed.ownsField)
        finishField(closed.fieldIndex);
}

// ---------------------------------------------------------------------------------------------
// Text

void Parser::textBytes(QByteArrayView bytes)
{
    // Sends bytes to where the current group wants them. Only the Text destination reaches the
    // lower part, where bytes are buffered with their code page; the others collect, count entries
    // or drop the bytes.
    GroupState& s = state();
    switch (s.destination) {
    case Destination::Text:
        break;
    case Destination::FontTable: {
        // "Name;" ends an entry; several entries may share one group.
        for (char c : bytes) {
            if (c == ';') {
                if (_currentFont >= 0) {
                    auto& entry = _fonts[_currentFont];
                    if (entry.name.isEmpty())
                        entry.name = QString::fromLatin1(_collected).trimmed();
                }
                _collected.clear();
            } else if (_collected.size() < 256) {
                // Names are cut at 256 bytes, so a font table without semicolons cannot grow the
                // buffer without end.
                _collected.append(c);
            }
        }
        return;
    }
    case Destination::ColorTable:
        for (char c : bytes) {
            // Only semicolons matter here, as the components arrive as control words. An entry
            // with no component given is marked automatic but still takes up an index: a table
            // that starts with a semicolon and goes on with \red255; has the automatic colour at 0
            // and red at 1.
            if (c != ';')
                continue;
            if (_colors.size() < size_t(MaxTableEntries)) {
                _colors.push_back(_pendingColor);
                _colorIsAuto.push_back(!_pendingColorSet);
            }
            _pendingColor = {0, 0, 0};
            _pendingColorSet = false;
        }
        return;
    case Destination::FieldInstruction:
    case Destination::NeXTGraphic:
    case Destination::ListLevelText:
    case Destination::ListLevelMarker:
    case Destination::ShapePropertyName:
    case Destination::ShapePropertyValue:
        collectedBytes(bytes);
        return;
    case Destination::Picture:
        if (_pictureHex.size() < (qsizetype(1) << 30))
            _pictureHex.append(bytes.data(), bytes.size());
        return;
    default:
        return;
    }

    if (s.swallowAttachmentPlaceholder && !bytes.isEmpty()) {
        s.swallowAttachmentPlaceholder = false;
        bytes = bytes.sliced(1);
    }
    const int codePage = codePageOfFont(s.chars.font);
    // The bytes already waiting belong to the previous code page, so they are decoded before
    // _pendingCodePage is replaced.
    if (codePage != _pendingCodePage)
        flushBytes();
    _pendingCodePage = codePage;
    // Bytes are gathered rather than decoded one at a time because a character may take two: a
    // Japanese character written as two hex escapes arrives in two calls and decodes only when
    // both bytes stand together.
    _pendingBytes.append(bytes.data(), bytes.size());
}

void Parser::collectedBytes(QByteArrayView bytes)
{
    // A piece that would pass the limit is dropped whole, not cut, so the buffer never exceeds
    // MaxCollectedText.
    if (_collected.size() + bytes.size() <= MaxCollectedText)
        _collected.append(bytes.data(), bytes.size());
}

// Picks the code page for 8-bit text in the given font. A negative number means no \f was given
// and selects the document's default font. An explicit \cpg wins over \fcharset, and the
// document's own code page serves fonts that are unknown or whose charset says nothing more.
// Charset 128, for example, gives 932, which decoderFor() opens as Shift_JIS.
int Parser::codePageOfFont(int font) const
{
    if (font < 0)
        font = _defaultFont;
    auto it = _fonts.find(font);
    if (it == _fonts.end())
        return _ansiCodePage;
    const FontEntry& e = it->second;
    if (e.codePage > 0)
        return e.codePage;
    switch (e.charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return _ansiCodePage;
    }
}

// Returns the decoder for a code page, made on first use and then shared. The parser's cache owns
// it, so the pointer must not be deleted and does not outlive the parser.
QStringDecoder* Parser::decoderFor(int codePage)
{
    auto it = _decoders.find(codePage);
    if (it != _decoders.end())
        return it.value().get();
    QList<QByteArray> names;
    switch (codePage) {
    case 65001:
        names = {"UTF-8"};
        break;
    case 10000:
        names = {"macintosh"};
        break;
    case 932:
        names = {"Shift_JIS"};
        break;
    case 936:
        names = {"GBK"};
        break;
    case 949:
        names = {"windows-949", "EUC-KR"};
        break;
    case 950:
        names = {"Big5"};
        break;
    case 437:
        names = {"IBM437"};
        break;
    case 850:
        names = {"IBM850"};
        break;
    default:
        names = {"windows-" + QByteArray::number(codePage), "cp" + QByteArray::number(codePage),
            "ibm-" + QByteArray::number(codePage)};
        break;
    }
    std::shared_ptr<QStringDecoder> decoder;
    for (const QByteArray& name : names) {
        // Names are tried in order, since which encodings exist depends on how Qt was built. The
        // stateless flag keeps an incomplete character at the end of one piece from leaking into
        // the next.
        auto d = std::make_shared<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (d->isValid()) {
            decoder = d;
            break;
        }
    }
    if (!decoder) {
        note(QStringLiteral("unknown code page %1, read as Windows Latin 1").arg(codePage));
        decoder = std::make_shared<QStringDecoder>("windows-1252", QStringConverter::Flag::Stateless);
    }
    _decoders.insert(codePage, decoder);
    return decoder.get();
}

void Parser::flushBytes()
{
    if (_pendingBytes.isEmpty())
        return;
    // Bytes below 0x80 are taken as ASCII in every code page, which avoids looking up a decoder
    // for most Western text.
    bool ascii = true;
    for (char c : std::as_const(_pendingBytes))
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    QString text;
    if (ascii) {
        text = QString::fromLatin1(_pendingBytes);
    } else {
        QStringDecoder* d = decoderFor(_pendingCodePage);
        text = d->isValid() ? d->decode(_pendingBytes) : QString::fromLatin1(_pendingBytes);
    }
    // The buffer must be empty before appendUnits() is called, because that method flushes
    // whatever is waiting and would otherwise call back here without end.
    _pendingBytes.clear();
    // A literal tab is a tab; other control characters of the source are not text.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c.unicode() != '\t'; });
    appendUnits(text);
}

void Parser::appendUnits(QStringView text)
{
    if (text.isEmpty())
        return;
    GroupState& s = state();
    if (s.destination != Destination::Text)
        return;
    // Without this flush a dash or quote written as a control word would land ahead of the bytes
    // that came before it. The nested call finds the buffer empty and does not recurse further.
    if (!_pendingBytes.isEmpty()) {
        // Called for \u and specials: earlier 8-bit text comes first.
        QByteArray pending = std::move(_pendingBytes);
        _pendingBytes.clear();
        _pendingBytes = pending;
        flushBytes();
    }
    if (s.swallowAttachmentPlaceholder) {
        s.swallowAttachmentPlaceholder = false;
        text = text.sliced(1);
        if (text.isEmpty())
            return;
    }
    // Hidden text is dropped here, before it reaches _text, so positions taken from the text
    // length count visible characters only.
    if (s.chars.hidden)
        return;
    appendRaw(text);
}

void Parser::appendRaw(QStringView text)
{
    const GroupState& s = state();
    const int link = -1;
    // A run stretches to the start of the next one, so a new one is needed only when the format
    // changes. Links are not kept in runs; finishField() records them as ranges.
    if (_runs.empty() || !(_runs.back().format == s.chars) || _runs.back().link != link) {
        // A last run that starts at the very end of the text covers nothing yet and is replaced,
        // so runs do not pile up empty when formats change with no text between them.
        if (!_runs.empty() && _runs.back().start == _text.size())
            _runs.back() = Run {_text.size(), s.chars, link};
        else
            _runs.push_back(Run {_text.size(), s.chars, link});
    }
    _text.append(text);
}

// ---------------------------------------------------------------------------------------------
// Control words

void Parser::controlSymbol(char c)
{
    const bool starred = std::exchange(_pendingStar, false);
    Q_UNUSED(starred);
    switch (c) {
    case '*':
        _pendingStar = true;
        return;
    case '\\':
    case '{':
    case '}': {
        // An escaped brace or backslash is ordinary text and takes the same path as other bytes,
        // so it is collected in font names and field instructions too.
        const char b = c;
        textBytes(QByteArrayView(&b, 1));
        return;
    }
    case '~':
        appendChar(0x00A0);
        return;
    case '-':
        appendChar(0x00AD);
        return;
    case '_':
        appendChar(0x2011);
        return;
    case '\n':
        // A backslash before a line break means the same as \par.
        if (state().destination == Destination::Text) {
            flushBytes();
            endParagraph(false, false);
        }
        return;
    case '\t':
        appendChar('\t');
        return;
    default:
        return; // \: \| and others carry nothing we keep
    }
}

// Tries the readings of a word in a fixed order: first whether it opens a destination, then what
// it means inside the current one, then formatting, and last the special characters. The order
// matters because one word may mean different things: \f defines a font inside the font table but
// selects one in text.
void Parser::controlWord(const Token& t)
{
    const QByteArrayView w = t.text;
    // The star is taken and cleared in one step, so it cannot reach a later word.
    const bool starred = std::exchange(_pendingStar, false);
    const Destination dest = state().destination;

    if (destinationWord(w, starred))
        return;
    if (starred) {
        // An unknown destination marked as ignorable: skip the whole group.
        flushBytes();
        state().destination = Destination::Skip;
        return;
    }
    if (dest == Destination::Skip)
        return;

    if (dest == Destination::FontTable) {
        if (w == "f" && t.hasParameter) {
            if (_fonts.size() < size_t(MaxTableEntries) || _fonts.count(t.parameter)) {
                _currentFont = t.parameter;
                // Indexing creates the entry if it is missing, so a font that never gets a name
                // still counts as defined, and one that exists keeps its name.
                _fonts[_currentFont];
            } else {
                _currentFont = -1;
            }
            _collected.clear();
        } else if (w == "fcharset" && _currentFont >= 0) {
            _fonts[_currentFont].charset = t.parameter;
        } else if (w == "cpg" && _currentFont >= 0) {
            _fonts[_currentFont].codePage = t.parameter;
        }
        return;
    }
    if (dest == Destination::ColorTable) {
        // Components are clamped, so 300 counts as 255.
        const int v = std::clamp(t.parameter, 0, 255);
        if (w == "red") {
            _pendingColor[0] = v;
            _pendingColorSet = true;
        } else if (w == "green") {
            _pendingColor[1] = v;
            _pendingColorSet = true;
        } else if (w == "blue") {
            _pendingColor[2] = v;
            _pendingColorSet = true;
        }
        return;
    }
    if (dest == Destination::ListTable || dest == Destination::ListOverrideTable) {
        listWord(w, t);
        return;
    }
    if (dest == Destination::Picture) {
        if (w == "pngblip")
            _pictureExtension = QStringLiteral("png");
        else if (w == "jpegblip")
            _pictureExtension = QStringLiteral("jpg");
        return;
    }
    if (dest == Destination::FieldInstruction || dest == Destination::NeXTGraphic
        || dest == Destination::ListLevelText || dest == Destination::ListLevelMarker
        || dest == Destination::ShapePropertyName || dest == Destination::ShapePropertyValue) {
        // Only characters count here.
        if (w == "u" && t.hasParameter) {
            // The parameter is a signed 16-bit number, so values above 32767 are written as
            // negatives: -10179 becomes 55357, or 0xD83D, the first half of a surrogate pair.
            const char16_t unit = char16_t(t.parameter < 0 ? t.parameter + 65536 : t.parameter);
            collectedBytes(QString(QChar(unit)).toUtf8());
            // The fallback after the character is left for handleToken() to drop, as it arrives in
            // later tokens.
            _skipCount = state().unicodeSkip;
        } else if (w == "uc") {
            state().unicodeSkip = std::clamp(t.parameter, 0, 16);
        }
        return;
    }

    // Each handler returns true when the word is its own, which stops the chain at the first
    // match.
    if (characterWord(w, t) || paragraphWord(w, t) || tableWord(w, t) || documentWord(w, t))
        return;

    if (dest != Destination::Text && dest != Destination::Background)
        return;

    // Special characters.
    if (w == "par" || w == "sect") {
        flushBytes();
        endParagraph(false, false);
    } else if (w == "line") {
        appendChar(0x2028);
    } else if (w == "tab") {
        appendChar('\t');
    } else if (w == "page") {
        appendChar(0x000C);
    } else if (w == "u" && t.hasParameter) {
        // Characters outside the basic plane come as two such words. Each adds one UTF-16 unit,
        // and the two meet in _text as a pair.
        const char16_t unit = char16_t(t.parameter < 0 ? t.parameter + 65536 : t.parameter);
        flushBytes();
        appendChar(unit);
        _skipCount = state().unicodeSkip;
    } else if (w == "emdash") {
        appendChar(0x2014);
    } else if (w == "endash") {
        appendChar(0x2013);
    } else if (w == "bullet") {
        appendChar(0x2022);
    } else if (w == "lquote") {
        appendChar(0x2018);
    } else if (w == "rquote") {
        appendChar(0x2019);
    } else if (w == "ldblquote") {
        appendChar(0x201C);
    } else if (w == "rdblquote") {
        appendChar(0x201D);
    } else if (w == "emspace") {
        appendChar(0x2003);
    } else if (w == "enspace") {
        appendChar(0x2002);
    } else if (w == "qmspace") {
        appendChar(0x2005);
    } else if (w == "zwj") {
        appendChar(0x200D);
    } else if (w == "zwnj") {
        appendChar(0x200C);
    } else if (w == "ltrmark") {
        appendChar(0x200E);
    } else if (w == "rtlmark") {
        appendChar(0x200F);
    } else if (w == "cell") {
        flushBytes();
        endParagraph(true, false);
    } else if (w == "nestcell") {
        flushBytes();
        endParagraph(true, true);
    } else if (w == "row") {
        flushBytes();
        endRow(false);
    } else if (w == "nestrow") {
        flushBytes();
        endRow(true);
    }
}

// Handles the words that decide where the following content goes. True means the word is used up;
// false lets controlWord() go on, and it then skips the whole group if the word was starred. The
// change lasts until the group closes, since the destination is part of the group's state.
bool Parser::destinationWord(QByteArrayView w, bool starred)
{
    GroupState& s = state();
    auto enter = [&](Destination d) {
        // The waiting bytes are flushed while the old destination still holds, because
        // appendUnits() discards text once the group is no longer in Text.
        flushBytes();
        s.destination = d;
        return true;
    };
    if (w == "ud") {
        // Inside \upr: the Unicode form replaces the 8-bit one.
        for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
            if (it->uprSaved) {
                s.destination = *it->uprSaved;
                return true;
            }
        return true;
    }
    if (s.destination == Destination::Skip)
        return starred || w == "fonttbl" || w == "colortbl" || w == "pict";

    if (w == "fonttbl") {
        _currentFont = -1;
        _collected.clear();
        return enter(Destination::FontTable);
    }
    if (w == "colortbl")
        return enter(Destination::ColorTable);
    if (w == "field") {
        flushBytes();
        // Once the limit is reached the field gets no entry, but its group is still read, so the
        // result text survives without its link.
        if (_fields.size() < size_t(MaxTableEntries)) {
            _fields.push_back(Field {});
            s.fieldIndex = int(_fields.size() - 1);
            s.ownsField = true;
        }
        return true;
    }
    if (w == "fldinst") {
        // The instruction belongs to the field of the enclosing group.
        int owner = -1;
        for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
            if (it->ownsField) {
                owner = it->fieldIndex;
                break;
            }
        s.fieldIndex = owner;
        _collected.clear();
        // The index is stored in this group as well, because popGroup() uses it to add the
        // collected text to the right field. An instruction outside any field has no owner and is
        // skipped.
        return enter(owner >= 0 ? Destination::FieldInstruction : Destination::Skip);
    }
    if (w == "fldrslt") {
        int owner = -1;
        for (auto it = _stack.rbegin(); it != _stack.rend(); ++it)
            if (it->ownsField) {
                owner = it->fieldIndex;
                break;
            }
        flushBytes();
        // The flush above makes the text length the true start of the result. A second result
        // group in the same field does not move that start.
        if (owner >= 0 && _fields[size_t(owner)].resultStart < 0)
            _fields[size_t(owner)].resultStart = _text.size();
        s.destination = Destination::Text;
        return true;
    }
    if (w == "pict") {
        // One set of buffers serves all pictures, so what an earlier picture left must go before
        // this one is read.
        _pictureHex.clear();
        _pictureBinary.clear();
        _pictureExtension.clear();
        s.ownsPicture = true;
        return enter(Destination::Picture);
    }
    if (w == "NeXTGraphic") {
        _collected.clear();
        // The mark makes popGroup() call finishAttachment() when this group closes, with the
        // collected text as the file name.
        s.ownsAttachment = true;
        return enter(Destination::NeXTGraphic);
    }
    if (w == "listtable")
        return enter(Destination::ListTable);
    if (w == "listoverridetable")
        return enter(Destination::ListOverrideTable);
    if (w == "listtext" || w == "shppict" || w == "shprslt" || w == "result" || w == "object" || w == "shp") {
        // True leaves the destination as it is, so the contents are read as part of the
        // surrounding text, even when the word was starred and would otherwise be skipped.
        return s.destination == Destination::Text || s.destination == Destination::Background;
    }
    if (w == "nesttableprops")
        return true; // its \trowd and cell words describe the nested row
    if (w == "background")
        return enter(Destination::Background);
    if (s.destination == Destination::Background) {
        if (w == "shpinst")
            return true;
        if (w == "sp") {
            // The name and value come in two inner groups, and only when this group closes are
            // both known. Clearing them here keeps an earlier property's value from being joined
            // to this name.
            s.ownsShapeProperty = true;
            _shapeName.clear();
            _shapeValue.clear();
            return true;
        }
        if (w == "sn") {
            _collected.clear();
            return enter(Destination::ShapePropertyName);
        }
        if (w == "sv") {
            _collected.clear();
            return enter(Destination::ShapePropertyValue);
        }
    }
    if (w == "upr") {
        s.uprSaved = s.destination;
        return enter(Destination::Skip);
    }
    if ((s.destination == Destination::ListTable || s.destination == Destination::ListOverrideTable)) {
        if (w == "leveltext") {
            _collected.clear();
            return enter(Destination::ListLevelText);
        }
        if (w == "levelmarker") {
            _collected.clear();
            return enter(Destination::ListLevelMarker);
        }
        if (w == "listname" || w == "levelnumbers" || w == "liststylename")
            return enter(Destination::Skip);
        // Other words of the list tables are not destinations and go on to listWord().
        return false;
    }
    static const char* const skipped[] = {"info", "stylesheet", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "pntext", "pntxta", "pntxtb", "pn", "xe", "tc",
        "txe", "rxe", "bkmkstart", "bkmkend", "nonshppict", "objdata", "objclass", "annotation", "atnid",
        "atnauthor", "comment", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
        "rsidtbl", "generator", "pgdsctbl", "revtbl", "filetbl", "template", "expandedcolortbl", "fontemb",
        "fontfile", "falt", "panose", "docvar", "userprops", "mmathPr", "listpicture", "pnseclvl"};
    for (const char* name : skipped)
        if (w == QByteArrayView(name))
            return enter(Destination::Skip);
    return false;
}

// Applies one character formatting word to the current group's state, and returns false when the
// word is not one. Formats are plain values here; colours and fonts stay indexes into their
// tables.
bool Parser::characterWord(QByteArrayView w, const Token& t)
{
    CharFormat& c = state().chars;
    const int p = t.parameter;
    // A switch without a number turns the feature on, and so does any number but 0: \b and \b1
    // start bold, \b0 ends it.
    const bool on = !t.hasParameter || p != 0;
    auto set = [&](auto& field, auto value) {
        // The bytes read so far were written under the old format and must be appended before the
        // field changes; otherwise the text before \b would become bold as well.
        flushBytes();
        field = value;
        return true;
    };
    if (w == "plain") {
        flushBytes();
        c = CharFormat {};
        return true;
    }
    if (w == "f")
        return set(c.font, p);
    // Sizes are in half points. A missing, zero or negative number gives 24, which is 12 points.
    if (w == "fs")
        return set(c.halfPoints, t.hasParameter && p > 0 ? std::min(p, 32767) : 24);
    if (w == "b")
        return set(c.bold, on);
    if (w == "i")
        return set(c.italic, on);
    if (w == "ul")
        return set(c.underline, on ? int(UnderlineStyleSingle) : 0);
    if (w == "ulnone")
        return set(c.underline, 0);
    if (w == "uldb")
        return set(c.underline, on ? int(UnderlineStyleDouble) : 0);
    if (w == "ulth")
        return set(c.underline, on ? int(UnderlineStyleThick) : 0);
    if (w == "ulw")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlineByWord) : 0);
    if (w == "uld")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDot) : 0);
    if (w == "uldash")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDash) : 0);
    if (w == "uldashd")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDashDot) : 0);
    if (w == "uldashdd")
        return set(c.underline, on ? int(UnderlineStyleSingle | UnderlinePatternDashDotDot) : 0);
    if (w == "ulthd")
        return set(c.underline, on ? int(UnderlineStyleThick | UnderlinePatternDot) : 0);
    if (w == "ulthdash")
        return set(c.underline, on ? int(UnderlineStyleThick | UnderlinePatternDash) : 0);
    if (w == "ulwave" || w == "ulhwave" || w == "ululdbwave")
        return set(c.underline, on ? int(UnderlineStyleSingle) : 0);
    if (w == "ulstyle") // our exact form of the style bits
        return set(c.underline, std::max(0, p));
    if (w == "ulc")
        return set(c.underlineColor, p);
    if (w == "strike")
        return set(c.strike, on ? int(UnderlineStyleSingle) : 0);
    if (w == "striked")
        return set(c.strike, on ? int(UnderlineStyleDouble) : 0);
    if (w == "strikestyle")
        return set(c.strike, std::max(0, p));
    if (w == "strikec")
        return set(c.strikeColor, p);
    if (w == "super")
        return set(c.superscript, 1);
    if (w == "sub")
        return set(c.superscript, -1);
    if (w == "nosupersub")
        return set(c.superscript, 0);
    if (w == "superscript") // exact level
        return set(c.superscript, std::clamp(p, -100, 100));
    // The offset is in half points and 6, or three points, when no number is given; \dn stores the
    // same amount as a negative offset.
    if (w == "up")
        return set(c.up, t.hasParameter ? p : 6);
    if (w == "dn")
        return set(c.up, t.hasParameter ? -p : -6);
    if (w == "cf")
        return set(c.foreground, p);
    if (w == "cb" || w == "highlight" || w == "chcbpat")
        return set(c.background, p);
    if (w == "expndtw")
        return set(c.kernTwips, clampedTwips(p));
    // This older word counts quarter points, which are five twips each, so 4 becomes 20 twips. The
    // product is formed in 64 bits because five times a large parameter would overflow an int.
    if (w == "expnd")
        return set(
            c.kernTwips, int(std::clamp<std::int64_t>(std::int64_t(p) * 5, -MaxTwips, MaxTwips)));
    if (w == "charscalex")
        return set(c.scalePercent, t.hasParameter && p > 0 ? p : 100);
    // A width already set by \strokewidth is kept, so an exact value survives \outl when it comes
    // first; otherwise 300 is used.
    if (w == "outl")
        return set(c.strokeWidth, on ? (c.strokeWidth ? c.strokeWidth : 300) : 0);
    if (w == "strokewidth")
        return set(c.strokeWidth, p);
    if (w == "strokec")
        return set(c.strokeColor, p);
    if (w == "obliqueness")
        return set(c.obliqueness, p);
    if (w == "shad")
        return set(c.shadow, on);
    if (w == "shadx")
        return set(c.shadowX, p);
    if (w == "shady")
        return set(c.shadowY, p);
    if (w == "shadr")
        return set(c.shadowBlur, std::max(0, p));
    if (w == "shadc")
        return set(c.shadowColor, p);
    if (w == "v")
        return set(c.hidden, on);
    if (w == "ligature")
        return set(c.ligature, p);
    return false;
}

// Applies one paragraph formatting word. Most of these change the state without a flush, because
// endParagraph() reads the paragraph format only when the paragraph ends: the values in force at
// its mark count for the whole paragraph.
bool Parser::paragraphWord(QByteArrayView w, const Token& t)
{
    ParaFormat& f = state().para;
    const int p = t.parameter;
    auto touch = [&] {
        f.touched = true;
        return true;
    };
    if (w == "pard") {
        flushBytes();
        // The reset also clears list membership, tab stops and table nesting, so a paragraph
        // inside a table has to state \intbl again after \pard.
        f = ParaFormat {};
        return true;
    }
    if (w == "ql") {
        f.alignment = int(TextAlignment::Left);
        return touch();
    }
    if (w == "qr") {
        f.alignment = int(TextAlignment::Right);
        return touch();
    }
    if (w == "qc") {
        f.alignment = int(TextAlignment::Center);
        return touch();
    }
    if (w == "qj" || w == "qd") {
        f.alignment = int(TextAlignment::Justified);
        return touch();
    }
    if (w == "qnatural") {
        f.alignment = -1;
        return touch();
    }
    if (w == "li" || w == "lin") {
        f.leftIndent = clampedTwips(p);
        return touch();
    }
    if (w == "ri" || w == "rin") {
        f.rightIndent = clampedTwips(p);
        return touch();
    }
    if (w == "fi") {
        f.firstIndent = clampedTwips(p);
        return touch();
    }
    if (w == "tailindent") {
        f.tailIndent = clampedTwips(p);
        return touch();
    }
    if (w == "sb") {
        f.spaceBefore = clampedTwips(p);
        return touch();
    }
    if (w == "sa") {
        f.spaceAfter = clampedTwips(p);
        return touch();
    }
    if (w == "sl") {
        f.sl = clampedTwips(p);
        return touch();
    }
    if (w == "slmult") {
        f.slMult = p != 0;
        return touch();
    }
    if (w == "slminimum") {
        f.minimumHeight = clampedTwips(p);
        return touch();
    }
    if (w == "slmaximum") {
        f.maximumHeight = clampedTwips(p);
        return touch();
    }
    if (w == "slleading") {
        f.leading = clampedTwips(p);
        return touch();
    }
    if (w == "pardeftab") {
        f.defaultTab = clampedTwips(std::max(0, p));
        return touch();
    }
    if (w == "tqr") {
        // The alignment words come before the position they belong to, so the type waits for the
        // next \tx, which uses it once and sets it back to left.
        f.pendingTabType = TextTabType::Right;
        return true;
    }
    if (w == "tqc") {
        f.pendingTabType = TextTabType::Center;
        return true;
    }
    if (w == "tqdec") {
        f.pendingTabType = TextTabType::Decimal;
        return true;
    }
    if (w == "tx" || w == "tb") {
        if (f.tabs.size() < size_t(MaxTabStops))
            f.tabs.push_back(TabStop {clampedTwips(p), f.pendingTabType});
        // Reset even when the stop itself was dropped for lack of room, so the type does not carry
        // over to a later stop.
        f.pendingTabType = TextTabType::Left;
        return touch();
    }
    if (w == "ls") {
        f.listOverride = p;
        return touch();
    }
    if (w == "ilvl") {
        // The clamp keeps the level within the nine that a list definition may hold.
        f.listLevel = std::clamp(p, 0, MaxListLevels - 1);
        return touch();
    }
    if (w == "intbl") {
        f.inTable = true;
        // A depth set earlier by \itap is kept; \intbl only lifts a depth of 0 to 1.
        if (f.nesting == 0)
            f.nesting = 1;
        return true;
    }
    if (w == "itap") {
        f.nesting = std::clamp(p, 0, 64);
        // The depth decides alone here, so \itap0 takes the paragraph out of the table even after
        // \intbl.
        f.inTable = f.nesting > 0;
        return true;
    }
    return false;
}

bool Parser::tableWord(QByteArrayView w, const Token& t)
{
    // Row definitions of nested tables come inside \nesttableprops; they use the second slot.
    const bool nested = state().para.nesting > 1;
    // The definition outlives the row it was read for: until the next \trowd, later rows at the
    // same depth are given the same cells.
    RowDef& r = _rowDefs[nested ? 1 : 0];
    const int p = t.parameter;
    auto border = [&](int edge) {
        // The width and colour words that follow do not name an edge, so the edge is remembered
        // until another border word or \cellx replaces it.
        r.pendingBorder = edge;
        r.pending.borders[edge].present = true;
        return true;
    };
    if (w == "trowd") {
        r = RowDef {};
        return true;
    }
    if (w == "trautofit") {
        r.automatic = p != 0;
        return true;
    }
    if (w == "trleft") {
        r.left = clampedTwips(p);
        return true;
    }
    if (w == "cellx") {
        // \cellx comes last in a cell's description and completes it. Beyond the limit the cell is
        // not stored, but the pending values are still cleared, so they cannot slip into a later
        // cell.
        if (r.cells.size() < size_t(MaxCellsPerRow)) {
            r.pending.right = clampedTwips(p);
            r.cells.push_back(r.pending);
        }
        r.pending = CellDef {};
        r.pendingBorder = -1;
        return true;
    }
    if (w == "clwWidth") {
        r.pending.width = clampedTwips(p);
        return true;
    }
    if (w == "clcbpat") {
        r.pending.background = p;
        return true;
    }
    if (w == "clvertalt") {
        r.pending.verticalAlignment = 0;
        return true;
    }
    if (w == "clvertalc") {
        r.pending.verticalAlignment = 1;
        return true;
    }
    if (w == "clvertalb") {
        r.pending.verticalAlignment = 2;
        return true;
    }
    if (w == "clbrdrl")
        return border(0);
    if (w == "clbrdrt")
        return border(1);
    if (w == "clbrdrr")
        return border(2);
    if (w == "clbrdrb")
        return border(3);
    if (w.startsWith("trbrdr")) {
        // Borders of the whole row are not kept. Dropping the edge stops the width and colour
        // words that follow from changing the last cell border.
        r.pendingBorder = -1;
        return true;
    }
    if (w == "brdrw") {
        if (r.pendingBorder >= 0)
            r.pending.borders[r.pendingBorder].widthTwips = clampedTwips(std::max(0, p));
        return true;
    }
    if (w == "brdrcf") {
        if (r.pendingBorder >= 0)
            r.pending.borders[r.pendingBorder].color = p;
        return true;
    }
    if (w == "brdrnil" || w == "brdrnone") {
        if (r.pendingBorder >= 0)
            r.pending.borders[r.pendingBorder].present = false;
        return true;
    }
    if (w == "clpadl" || w == "clpadt" || w == "clpadr" || w == "clpadb") {
        // Word swaps the meaning of \clpadl and \clpadt; we read them as named.
        const int edge = w == "clpadl" ? 0 : w == "clpadt" ? 1 : w == "clpadr" ? 2 : 3;
        r.pending.padding[edge] = clampedTwips(std::max(0, p));
        return true;
    }
    // These words are known but carry nothing that is used; claiming them ends the search in
    // controlWord().
    return w.startsWith("brdr") || w.startsWith("clftsWidth") || w.startsWith("clpadf") || w == "gaph"
        || w == "trgaph";
}

bool Parser::documentWord(QByteArrayView w, const Token& t)
{
    const int p = t.parameter;
    auto number = [&](const QString& key, double v) {
        _documentAttributes->setObject(Value(v), key);
        return true;
    };
    if (w == "ansi") {
        _ansiCodePage = 1252;
        return true;
    }
    if (w == "mac") {
        _ansiCodePage = 10000;
        return true;
    }
    if (w == "pc") {
        _ansiCodePage = 437;
        return true;
    }
    if (w == "pca") {
        _ansiCodePage = 850;
        return true;
    }
    if (w == "ansicpg") {
        // The exact code page replaces the one set by \ansi or \mac when it comes after them; a
        // missing or zero number changes nothing.
        if (p > 0)
            _ansiCodePage = p;
        return true;
    }
    if (w == "deff") {
        _defaultFont = p;
        return true;
    }
    if (w == "uc") {
        // The count is part of the group state, so it falls back when the group closes. The limit
        // keeps a wild number from swallowing the text that follows.
        state().unicodeSkip = std::clamp(p, 0, 16);
        return true;
    }
    if (w == "paperw") {
        _paperWidth = clampedTwips(p);
        return true;
    }
    if (w == "paperh") {
        _paperHeight = clampedTwips(p);
        return true;
    }
    // Lengths are clamped in twips and stored in points: 1440 twips give 72 points, one inch.
    if (w == "margl")
        return number(LeftMarginDocumentAttribute, twipsToPoints(clampedTwips(p)));
    if (w == "margr")
        return number(RightMarginDocumentAttribute, twipsToPoints(clampedTwips(p)));
    if (w == "margt")
        return number(TopMarginDocumentAttribute, twipsToPoints(clampedTwips(p)));
    if (w == "margb")
        return number(BottomMarginDocumentAttribute, twipsToPoints(clampedTwips(p)));
    if (w == "vieww") {
        _viewWidth = clampedTwips(p);
        return true;
    }
    if (w == "viewh") {
        _viewHeight = clampedTwips(p);
        return true;
    }
    if (w == "viewscale")
        return number(ViewZoomDocumentAttribute, p);
    if (w == "viewkind") {
        _documentAttributes->setObject(Value(p), ViewModeDocumentAttribute);
        return true;
    }
    if (w == "readonlydoc") {
        _documentAttributes->setObject(Value(p), ReadOnlyDocumentAttribute);
        return true;
    }
    // The file gives hundredths, so 90 is stored as 0.9.
    if (w == "hyphfactor")
        return number(HyphenationFactorDocumentAttribute, p / 100.0);
    return false;
}

// Builds list definitions from the list table and the numbers that refer to them from the override
// table. Both work through pending values, which the word ending an entry commits.
void Parser::listWord(QByteArrayView w, const Token& t)
{
    const int p = t.parameter;
    if (state().destination == Destination::ListTable) {
        if (w == "list") {
            _pendingList = ListDef {};
        } else if (w == "listlevel") {
            _pendingLevel = ListLevelDef {};
            // The mark makes popGroup() add the level to the list when this group closes, after
            // its text and marker groups have been read.
            state().ownsListLevel = true;
        } else if (w == "levelnfc" || w == "levelnfcn") {
            _pendingLevel.nfc = p;
        } else if (w == "levelstartat") {
            _pendingLevel.startAt = p;
        } else if (w == "levelprepend") {
            _pendingLevel.hasPrepend = true;
        } else if (w == "listid") {
            // This commits the list, so only levels whose groups closed before \listid are part of
            // the stored copy.
            _pendingList.id = p;
            if (_lists.size() < size_t(MaxTableEntries))
                _lists[p] = _pendingList;
        }
        return;
    }
    if (w == "listoverride") {
        _pendingOverrideList = 0;
        _pendingOverrideLs = 0;
    } else if (w == "listid") {
        _pendingOverrideList = p;
    } else if (w == "ls") {
        _pendingOverrideLs = p;
        // The entry uses the \listid read before it, so within an override \listid has to come
        // ahead of \ls. Paragraphs name the \ls number, which leads from here to the list.
        if (_overrides.size() < size_t(MaxTableEntries))
            _overrides[p] = _pendingOverrideList;
    }
}

// A list level ends when its group closes; levels are committed at \listid, so collect them as
// they finish. (Called from popGroup through the level's own group end.)

// ---------------------------------------------------------------------------------------------
// Paragraphs, tables, fields and attachments

void Parser::endParagraph(bool cell, bool nestedCell, bool terminate)
{
    // Ends the paragraph that began at _paragraphStart and works out which table cells it lies in.
    // Skipped and collected destinations have no paragraphs, so a stray mark inside them changes
    // nothing.
    if (state().destination != Destination::Text)
        return;
    const ParaFormat& f = state().para;
    if (terminate) {
        flushBytes();
        state().swallowAttachmentPlaceholder = false;
        const char16_t c = '\n';
        // The mark goes in through appendRaw(), past the test for hidden text, so paragraphs stay
        // apart even where their text is hidden.
        appendRaw(QStringView(&c, 1));
    }
    Paragraph p {_paragraphStart, _text.size(), f, {}};
    const bool inTable = cell || f.inTable;
    int levels = 0;
    // \nestcell means at least depth 2, \cell always closes a cell of the outermost table, and a
    // plain paragraph uses its own depth. With a nesting of 3, \nestcell therefore gives 3 and
    // \cell gives 1.
    if (inTable)
        levels = nestedCell ? std::max(2, f.nesting) : cell ? 1 : std::max(1, f.nesting);
    levels = std::min(levels, 8);
    // Each missing depth opens a new table, starting at row 0 and column 0.
    while (int(_open.size()) < levels) {
        if (_tables.size() >= size_t(MaxTableEntries)) {
            // Once the table limit is reached, a placeholder with table -1 still fills the depth,
            // so the loop ends and the counts stay right; endRow() stores no row for it.
            _open.push_back(OpenTable {});
            continue;
        }
        _tables.push_back(TableInfo {});
        _open.push_back(OpenTable {int(_tables.size() - 1), 0, 0});
    }
    // Shrinking closes the deeper tables. A paragraph outside tables closes them all, so the next
    // table paragraph starts a new table rather than adding rows to the old one.
    _open.resize(size_t(levels));
    for (const OpenTable& o : _open)
        p.cells.push_back(CellRef {o.table, o.row, o.column});
    // The column moves on only after this paragraph has recorded its cell, so several paragraphs
    // before one \cell share the same column.
    if (cell && !_open.empty())
        _open.back().column = std::min(_open.back().column + 1, MaxCellsPerRow * 4);
    _paragraphs.push_back(std::move(p));
    _paragraphStart = _text.size();
}

void Parser::endRow(bool nested)
{
    // \row always ends a row of the outermost table, while \nestrow ends one of the deepest open
    // table. If no table is open at that depth the word is ignored.
    const int level = nested ? std::max(2, int(_open.size())) : 1;
    if (int(_open.size()) < level)
        return;
    OpenTable& o = _open[size_t(level - 1)];
    if (o.table >= 0) {
        TableInfo& table = _tables[size_t(o.table)];
        const RowDef& def = _rowDefs[nested ? 1 : 0];
        // Rows are filled by index, so a gap would be padded with empty definitions.
        if (table.rows.size() <= size_t(o.row))
            table.rows.resize(size_t(o.row) + 1);
        // The definition is copied when the row ends, so it may stand before or after the cells in
        // the file, as long as it precedes the row mark.
        table.rows[size_t(o.row)] = def;
    }
    o.row += 1;
    o.column = 0;
    // Ending an outer row closes the tables nested in it, so a nested table in the next row is a
    // new one.
    _open.resize(size_t(level));
}

void Parser::finishField(int index)
{
    if (index < 0 || size_t(index) >= _fields.size())
        return;
    const Field& f = _fields[size_t(index)];
    // A field without a result, or with an empty one, has no text to carry a link.
    if (f.resultStart < 0 || f.resultStart >= _text.size())
        return;
    QString instruction = f.instruction.trimmed();
    if (!instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return;
    // Nine is the length of the word HYPERLINK, and what remains are its arguments. The trimming
    // here and below lets each step test the first character without skipping blanks.
    instruction = instruction.mid(9).trimmed();
    // Arguments are words or quoted texts in which a backslash escapes the next character.
    auto takeArgument = [&instruction]() {
        QString arg;
        if (instruction.startsWith(u'"')) {
            qsizetype i = 1;
            for (; i < instruction.size() && instruction.at(i) != u'"'; ++i) {
                if (instruction.at(i) == u'\\' && i + 1 < instruction.size())
                    ++i;
                arg += instruction.at(i);
            }
            // A text without a closing quote runs to the end; mid() then starts past the end and
            // leaves nothing, which ends the loop below.
            instruction = instruction.mid(i + 1).trimmed();
        } else {
            const qsizetype end = instruction.indexOf(u' ');
            // Without a space the end is -1, for which left() returns the whole rest, so the last
            // word is taken complete.
            arg = instruction.left(end);
            instruction = end < 0 ? QString() : instruction.mid(end + 1).trimmed();
        }
        return arg;
    };
    QString url, anchor;
    // Each pass removes at least one character, so the loop ends on any input. The arguments
    // "page" \l "top" give the address page and the anchor top, joined below as page#top.
    while (!instruction.isEmpty()) {
        if (instruction.startsWith(u'\\')) {
            // A switch; \l takes a location inside the document, the others are dropped.
            const QChar kind = instruction.size() > 1 ? instruction.at(1) : QChar();
            instruction = instruction.mid(2).trimmed();
            if (kind == u'l')
                anchor = takeArgument();
            else if (kind == u'o' || kind == u't')
                takeArgument();
            continue;
        }
        url = takeArgument();
    }
    // With no address given the link is the anchor alone, such as #top, a place in the same
    // document.
    if (!anchor.isEmpty())
        url += u'#' + anchor;
    if (url.isEmpty())
        return;
    // The result group has closed and its bytes are flushed, so the text now ends exactly where
    // the link does.
    _links.push_back(Link {f.resultStart, _text.size(), url});
}

void Parser::finishPicture()
{
    // The extension is set only by \pngblip or \jpegblip, so an empty one means a picture of
    // another kind. The destination is that of the enclosing group, as this runs after the
    // picture's own group was popped.
    if (_pictureExtension.isEmpty() || state().destination != Destination::Text)
        return; // only pictures other programs can show; metafiles are dropped
    QByteArray data = _pictureBinary;
    // Binary data wins when there is any; otherwise the digits are decoded, leaving out the line
    // breaks and blanks mixed in with them.
    if (data.isEmpty()) {
        QByteArray hex;
        hex.reserve(_pictureHex.size());
        for (char c : std::as_const(_pictureHex))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex.append(c);
        data = QByteArray::fromHex(hex);
    }
    if (data.isEmpty())
        return;
    // Earlier bytes must reach the text first, or the position stored next would point ahead of
    // them.
    flushBytes();
    _attachments.push_back(AttachmentRef {_text.size(), {}, data, _pictureExtension});
    appendChar(AttachmentCharacter);
}

void Parser::finishAttachment()
{
    QString name = QString::fromUtf8(_collected).trimmed();
    _collected.clear();
    if (state().destination != Destination::Text)
        return;
    flushBytes();
    // Only the file name is recorded here, with no picture data, unlike in finishPicture(). The
    // position is taken before the attachment character is appended, so it is the index of that
    // character.
    _attachments.push_back(AttachmentRef {_text.size(), name, {}, {}});
    appendChar(AttachmentCharacter);
}

} // namespace ziv::rtf::detail
