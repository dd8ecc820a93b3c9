// Small Word 97-2003 documents made byte by byte for the tests: a compound file holding a
// "WordDocument" stream (header, text, one page of character and one of paragraph properties)
// and a "1Table" stream (the piece table and the page tables), the latter small enough to live
// in the compound file's small-stream area.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <vector>

namespace ziv::test {

struct WordParagraph {
    QString text;
    int leftIndentTwips = 0;
    int firstLineTwips = 0; // relative to the left indent
    bool bold = false;
};

struct WordDocumentOptions {
    bool encrypted = false;
    bool compressedText = false; // one byte per character (Windows Latin 1)
    // Hostile piece tables: the character limits of the pieces (each piece runs from one limit
    // to the next and names the start of the text), and the text length the header claims;
    // empty and 0 for one piece of the real text.
    std::vector<std::uint32_t> pieceLimits;
    std::uint32_t claimedTextLength = 0;
};

namespace word_fixture {

inline void put16(QByteArray& b, qsizetype at, std::uint16_t v)
{
    qToLittleEndian(v, b.data() + at);
}
inline void put32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    qToLittleEndian(v, b.data() + at);
}
inline void padTo(QByteArray& b, qsizetype multiple)
{
    while (b.size() % multiple)
        b.append('\0');
}

// A compound file of 512-byte sectors with the two streams; the table stream is placed in
// small sectors when it is shorter than 4096 bytes.
inline QByteArray compoundFile(const QByteArray& wordDocument, const QByteArray& table)
{
    constexpr std::uint32_t End = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatMark = 0xFFFFFFFD;
    QByteArray mini = table;
    padTo(mini, 64);
    QByteArray document = wordDocument;
    padTo(document, 512);
    const std::uint32_t miniSectors = std::uint32_t(mini.size() / 64);
    const std::uint32_t containerSectors = std::uint32_t((mini.size() + 511) / 512);
    const std::uint32_t documentSectors = std::uint32_t(document.size() / 512);
    // Sector 0 the allocation table, 1 the directory, 2 the small-sector table, then the
    // small-stream container and the document.
    const std::uint32_t containerStart = 3, documentStart = containerStart + containerSectors;
    const std::uint32_t total = documentStart + documentSectors;
    Q_ASSERT(total <= 128);

    QByteArray header(512, '\0');
    const char magic[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0), char(0xA1), char(0xB1), char(0x1A), char(0xE1)};
    header.replace(0, 8, QByteArray(magic, 8));
    put16(header, 0x18, 0x3E);
    put16(header, 0x1A, 3);
    put16(header, 0x1C, 0xFFFE);
    put16(header, 0x1E, 9);
    put16(header, 0x20, 6);
    put32(header, 0x2C, 1);
    put32(header, 0x30, 1);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, 2);
    put32(header, 0x40, 1);
    put32(header, 0x44, End);
    for (int i = 0; i < 109; ++i)
        put32(header, 0x4C + 4 * i, i == 0 ? 0 : Free);

    QByteArray fat(512, '\0');
    for (int i = 0; i < 128; ++i)
        put32(fat, 4 * i, Free);
    put32(fat, 0, FatMark);
    put32(fat, 4, End);
    put32(fat, 8, End);
    for (std::uint32_t s = 0; s < containerSectors; ++s)
        put32(fat, 4 * (containerStart + s), s + 1 < containerSectors ? containerStart + s + 1 : End);
    for (std::uint32_t s = 0; s < documentSectors; ++s)
        put32(fat, 4 * (documentStart + s), s + 1 < documentSectors ? documentStart + s + 1 : End);

    QByteArray directory(512, '\0');
    auto entry = [&](int index, const QString& name, int type, std::uint32_t child, std::uint32_t right,
                     std::uint32_t start, std::uint32_t size) {
        const qsizetype at = 128 * index;
        for (qsizetype i = 0; i < name.size(); ++i)
            put16(directory, at + 2 * i, name.at(i).unicode());
        put16(directory, at + 0x40, std::uint16_t(2 * (name.size() + 1)));
        directory[at + 0x42] = char(type);
        put32(directory, at + 0x44, Free);
        put32(directory, at + 0x48, right);
        put32(directory, at + 0x4C, child);
        put32(directory, at + 0x74, start);
        put32(directory, at + 0x78, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 1, Free, containerStart, std::uint32_t(mini.size()));
    entry(1, QStringLiteral("WordDocument"), 2, Free, 2, documentStart, std::uint32_t(wordDocument.size()));
    const bool small = table.size() < 4096;
    entry(2, QStringLiteral("1Table"), 2, Free, Free, small ? 0 : End, std::uint32_t(table.size()));
    Q_ASSERT(small);

    QByteArray miniFat(512, '\0');
    for (int i = 0; i < 128; ++i)
        put32(miniFat, 4 * i, Free);
    for (std::uint32_t s = 0; s < miniSectors; ++s)
        put32(miniFat, 4 * s, s + 1 < miniSectors ? s + 1 : End);

    QByteArray container = mini;
    padTo(container, 512);
    return header + fat + directory + miniFat + container + document;
}

} // namespace word_fixture

inline QByteArray makeWordDocument(const std::vector<WordParagraph>& paragraphs, WordDocumentOptions options = {})
{
    using namespace word_fixture;
    Q_ASSERT(!paragraphs.empty() && paragraphs.size() <= 15);
    constexpr qsizetype textStart = 1024;
    const int unit = options.compressedText ? 1 : 2;

    QByteArray document(textStart, '\0');
    put16(document, 0x00, 0xA5EC);
    put16(document, 0x02, 0x00C1);
    put16(document, 0x0A, std::uint16_t(0x0200 | (options.encrypted ? 0x0100 : 0)));
    put16(document, 0x20, 14);
    put16(document, 0x3E, 22);
    put16(document, 0x98, 93);

    QString text;
    std::vector<std::uint32_t> boundaries {std::uint32_t(textStart)};
    for (const WordParagraph& paragraph : paragraphs) {
        text += paragraph.text + u'\r';
        boundaries.push_back(std::uint32_t(textStart + unit * text.size()));
    }
    put32(document, 0x4C, options.claimedTextLength ? options.claimedTextLength : std::uint32_t(text.size()));
    for (const QChar c : text) {
        if (options.compressedText) {
            // Windows Latin 1, as far as the tests' texts need it.
            const char16_t u = c.unicode();
            document.append(char(u == 0x201C ? 0x93 : u == 0x201D ? 0x94 : u & 0xFF));
        } else {
            document.append(char(c.unicode() & 0xFF));
            document.append(char(c.unicode() >> 8));
        }
    }
    padTo(document, 512);

    // One page of character runs, one per paragraph; bold ones carry sprmCFBold.
    const std::uint32_t characterPage = std::uint32_t(document.size() / 512);
    QByteArray page(512, '\0');
    const int n = int(paragraphs.size());
    page[511] = char(n);
    for (int i = 0; i <= n; ++i)
        put32(page, 4 * i, boundaries[size_t(i)]);
    qsizetype free = 510;
    for (int i = 0; i < n; ++i) {
        if (!paragraphs[size_t(i)].bold)
            continue;
        free -= 4;
        page[free] = 3;
        put16(page, free + 1, 0x0835);
        page[free + 3] = 1;
        page[4 * (n + 1) + i] = char(free / 2);
    }
    document += page;

    // One page of paragraph runs with the indents.
    const std::uint32_t paragraphPage = std::uint32_t(document.size() / 512);
    page.fill('\0');
    page[511] = char(n);
    for (int i = 0; i <= n; ++i)
        put32(page, 4 * i, boundaries[size_t(i)]);
    free = 510;
    for (int i = 0; i < n; ++i) {
        free -= 12;
        page[free] = 0; // a count in words follows
        page[free + 1] = 5;
        put16(page, free + 2, 0); // style 0
        put16(page, free + 4, 0x840F);
        put16(page, free + 6, std::uint16_t(paragraphs[size_t(i)].leftIndentTwips));
        put16(page, free + 8, 0x8411);
        put16(page, free + 10, std::uint16_t(paragraphs[size_t(i)].firstLineTwips));
        page[4 * (n + 1) + 13 * i] = char(free / 2);
    }
    document += page;
    while (document.size() < 4096)
        document.append('\0');

    // The table stream: the pieces, then the two page tables.
    QByteArray table;
    std::vector<std::uint32_t> limits = options.pieceLimits;
    if (limits.size() < 2)
        limits = {0, std::uint32_t(text.size())};
    const qsizetype pieceCount = qsizetype(limits.size()) - 1;
    table.append(char(0x02));
    table.append(QByteArray(4 + 12 * pieceCount + 4, '\0'));
    put32(table, 1, std::uint32_t(4 + 12 * pieceCount));
    for (qsizetype i = 0; i <= pieceCount; ++i)
        put32(table, 5 + 4 * i, limits[size_t(i)]);
    for (qsizetype i = 0; i < pieceCount; ++i)
        put32(table, 5 + 4 * (pieceCount + 1) + 8 * i + 2,
            options.compressedText ? std::uint32_t(textStart * 2) | 0x40000000u : std::uint32_t(textStart));
    const qsizetype pieces = 0, piecesLength = table.size();
    auto plc = [&](std::uint32_t pageNumber) {
        const qsizetype at = table.size();
        table.append(QByteArray(12, '\0'));
        put32(table, at, boundaries.front());
        put32(table, at + 4, boundaries.back());
        put32(table, at + 8, pageNumber);
        return at;
    };
    const qsizetype characters = plc(characterPage);
    const qsizetype paragraphsTable = plc(paragraphPage);
    auto pair = [&](int index, qsizetype at, qsizetype length) {
        put32(document, 0x9A + 8 * index, std::uint32_t(at));
        put32(document, 0x9A + 8 * index + 4, std::uint32_t(length));
    };
    pair(33, pieces, piecesLength);
    pair(12, characters, 12);
    pair(13, paragraphsTable, 12);
    return compoundFile(document, table);
}

} // namespace ziv::test
