// Small Acta and MORE outline files made byte by byte for the tests, from a table of records:
// the Acta file is a version word, the records and the numbering trailer; the MORE file a fixed
// header of offsets to its topic table, text blocks, notes, rule blocks, page header and footer
// and font list. Overrides write numbers that break the layout, for the hostile cases.
#pragma once

#include "platform/values/Array.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <cstdint>
#include <optional>
#include <vector>

namespace ziv::test {

namespace classic_fixture {

inline void append16(QByteArray& b, std::uint16_t v)
{
    char bytes[2];
    qToBigEndian(v, bytes);
    b.append(bytes, 2);
}
inline void append32(QByteArray& b, std::uint32_t v)
{
    char bytes[4];
    qToBigEndian(v, bytes);
    b.append(bytes, 4);
}
inline void put32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    qToBigEndian(v, b.data() + at);
}
inline void put16(QByteArray& b, qsizetype at, std::uint16_t v)
{
    qToBigEndian(v, b.data() + at);
}

} // namespace classic_fixture

// The entries of an array that may be missing.
inline std::vector<Value> entriesOf(const Ref<Array>& array)
{
    std::vector<Value> entries;
    if (array)
        for (const Value& entry : *array)
            entries.push_back(entry);
    return entries;
}

// A PNG picture of that size in one colour.
inline QByteArray pngOfSize(int width, int height, Qt::GlobalColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A rule value as the tests compare it: numbers as their shortest text, booleans as true or false.
inline QString valueText(const Value& value)
{
    if (value.type() == Value::Type::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNumber())
        return QString::number(value.toDouble());
    return value.toString();
}

// ---- Acta ----

struct ActaRun {
    std::uint16_t start = 0;
    std::uint16_t font = 0;
    std::uint8_t face = 0;
    std::uint16_t size = 12;
    std::uint16_t red = 0, green = 0, blue = 0;
};

struct ActaRecord {
    std::uint16_t level = 1;
    std::uint16_t kind = 1; // 1 text, 2 picture
    std::uint16_t flags = 0; // 0x0001 checked, 0x2000 page break
    std::uint16_t font = 0;
    std::uint16_t face = 0;
    std::uint16_t size = 12;
    std::uint8_t label = 0;
    std::uint8_t expansion = 1;
    QByteArray data;
    std::vector<ActaRun> runs;
    std::uint16_t soundId = 0; // written as the post-amble's first word when not 0
    std::optional<std::uint32_t> dataLength; // instead of the data's size
    std::optional<std::uint16_t> runCount; // instead of the number of runs
};

struct ActaFile {
    std::uint16_t version = 3;
    std::vector<ActaRecord> records;
    std::uint16_t numbering = 0;
    QByteArray numberingText; // for the custom kinds
    bool endMark = true;
    // The options block and the closing mark "NLTO" that Acta writes after the outline; the
    // import does not read them.
    bool trailer = true;
};

inline QByteArray makeActaFile(const ActaFile& file)
{
    using namespace classic_fixture;
    QByteArray b;
    append16(b, file.version);
    for (const ActaRecord& r : file.records) {
        append16(b, r.level);
        append16(b, r.kind);
        append16(b, r.flags);
        append16(b, r.font);
        append16(b, r.face);
        append16(b, r.size);
        b.append(char(r.label));
        b.append(2, '\0');
        b.append(char(r.expansion));
        b.append(2, '\0');
        append32(b, r.dataLength.value_or(std::uint32_t(r.data.size())));
        b.append(r.data);
        if (r.kind == 1) {
            const std::uint16_t count = r.runCount.value_or(std::uint16_t(r.runs.size()));
            append32(b, count ? 2 + 20 * std::uint32_t(r.runs.size()) : 0);
            if (count) {
                append16(b, count);
                for (const ActaRun& run : r.runs) {
                    append16(b, 0);
                    append16(b, run.start);
                    append16(b, 16);
                    append16(b, 12);
                    append16(b, run.font);
                    b.append(char(run.face));
                    b.append('\0');
                    append16(b, run.size);
                    append16(b, run.red);
                    append16(b, run.green);
                    append16(b, run.blue);
                }
            }
        }
        if (r.soundId) {
            append32(b, 4);
            append16(b, r.soundId);
            append16(b, 0);
        } else {
            append32(b, 0);
        }
    }
    if (file.endMark) {
        append16(b, 0);
        append16(b, file.numbering);
        if (!file.numberingText.isNull()) {
            append16(b, 0);
            append16(b, std::uint16_t(file.numberingText.size()));
            b.append(file.numberingText);
        }
    }
    if (file.trailer) {
        const std::uint32_t options = std::uint32_t(b.size());
        b.append(char(file.numbering >> 8));
        b.append(char(1));
        append16(b, 0x0010);
        b.append(3, '\0'); // no title, no label text
        append16(b, 0);
        append16(b, 0);
        append32(b, options);
        b.append("NLTO");
    }
    return b;
}

// A classic resource fork holding the given resources of one type.
inline QByteArray makeResourceFork(const QByteArray& type, const std::vector<std::pair<std::uint16_t, QByteArray>>& resources)
{
    using namespace classic_fixture;
    QByteArray data;
    std::vector<std::uint32_t> offsets;
    for (const auto& [id, bytes] : resources) {
        offsets.push_back(std::uint32_t(data.size()));
        append32(data, std::uint32_t(bytes.size()));
        data.append(bytes);
    }
    QByteArray map(28, '\0');
    put16(map, 24, 28); // type list right after the map header
    put16(map, 26, 0);
    append16(map, 0); // one type
    map.append(type);
    append16(map, std::uint16_t(resources.size() - 1));
    append16(map, 10); // references right after the type list
    for (size_t i = 0; i < resources.size(); ++i) {
        append16(map, resources[i].first);
        append16(map, 0xFFFF);
        map.append('\0');
        map.append(char(offsets[i] >> 16));
        append16(map, std::uint16_t(offsets[i]));
        append32(map, 0);
    }
    QByteArray fork(256, '\0');
    put32(fork, 0, 256);
    put32(fork, 4, std::uint32_t(256 + data.size()));
    fork.append(data);
    fork.append(map);
    return fork;
}

// AppleDouble data holding the fork, as "._name" files keep it beside the file.
inline QByteArray makeAppleDouble(const QByteArray& fork)
{
    using namespace classic_fixture;
    QByteArray b;
    append32(b, 0x00051607);
    append32(b, 0x00020000);
    b.append(16, '\0');
    append16(b, 1);
    append32(b, 2);
    append32(b, 38);
    append32(b, std::uint32_t(fork.size()));
    b.append(fork);
    return b;
}

// ---- MORE ----

// One record of a rule or paragraph-format block: flags, levels, code and eight operand bytes.
struct MoreRule {
    std::uint16_t flags = 0x01;
    std::uint16_t from = 0, to = 999;
    std::uint16_t code = 0;
    QByteArray operands = QByteArray(8, '\0');
};

inline QByteArray moreOperands(std::initializer_list<std::uint16_t> words)
{
    QByteArray b;
    for (std::uint16_t w : words)
        classic_fixture::append16(b, w);
    b.resize(8, '\0');
    return b;
}

inline QByteArray makeMoreRuleBlock(const std::vector<MoreRule>& rules, const QByteArray& stringArea = {})
{
    using namespace classic_fixture;
    QByteArray b(6, '\0');
    append16(b, std::uint16_t(rules.size()));
    for (const MoreRule& rule : rules) {
        append16(b, rule.flags);
        append16(b, rule.from);
        append16(b, rule.to);
        append16(b, rule.code);
        b.append(rule.operands.left(8));
    }
    b.append(stringArea);
    return b;
}

// A paragraph-format block: records (the last one is not applied) and tab stops {position in
// twentieths of a point, alignment kind}.
inline QByteArray makeMoreParagraphBlock(
    const std::vector<MoreRule>& rules, const std::vector<std::pair<std::uint16_t, std::uint8_t>>& tabs = {})
{
    using namespace classic_fixture;
    QByteArray b;
    append32(b, std::uint32_t(16 * rules.size() + 8 + 4 * tabs.size()));
    append16(b, 0);
    append16(b, std::uint16_t(rules.size()));
    for (const MoreRule& rule : rules) {
        append16(b, rule.flags);
        append16(b, rule.from);
        append16(b, rule.to);
        append16(b, rule.code);
        b.append(rule.operands.left(8));
    }
    b.append(4, '\0');
    for (const auto& [position, kind] : tabs) {
        append16(b, position);
        b.append(char(kind));
        b.append('\0');
    }
    return b;
}

struct MoreTopic {
    std::uint16_t level = 1;
    std::uint16_t flags = 0x0001; // see the topic flags
    QByteArray text; // the text block's bytes, escape codes included
    QByteArray note; // with flag 0x0080
    QByteArray speakersNote; // with flag 0x0040
    QByteArray rules; // a rule block, with flag 0x8000
    std::uint32_t cloneReference = 0; // instead of a text for clone members
    std::optional<std::uint32_t> textOffset; // instead of the text block's offset
};

struct MoreFile {
    std::vector<MoreTopic> topics;
    QByteArray header, footer;
    QByteArray headerFormat, footerFormat;
    std::vector<std::pair<QByteArray, std::uint16_t>> fonts = {{"Geneva", 3}, {"Times", 20}};
    std::optional<std::uint32_t> topicTableLength; // instead of 40 + 10 per topic
    std::optional<std::uint32_t> fontListLength;
};

inline QByteArray makeMoreFile(const MoreFile& file)
{
    using namespace classic_fixture;
    QByteArray b(128, '\0');
    b.replace(0, 6, QByteArrayLiteral("\x00\x06MOR3"));
    put16(b, 6, 0x80); // the header's size
    auto block = [&b](const QByteArray& bytes) {
        const std::uint32_t at = std::uint32_t(b.size());
        append32(b, std::uint32_t(bytes.size()));
        b.append(bytes);
        return at;
    };
    auto raw = [&b](const QByteArray& bytes) {
        const std::uint32_t at = std::uint32_t(b.size());
        b.append(bytes);
        return at;
    };
    const std::uint32_t header = block(file.header), footer = block(file.footer);
    const std::uint32_t headerFormat = raw(file.headerFormat.isEmpty() ? makeMoreParagraphBlock({}) : file.headerFormat);
    const std::uint32_t footerFormat = raw(file.footerFormat.isEmpty() ? makeMoreParagraphBlock({}) : file.footerFormat);
    std::vector<std::uint32_t> texts, notes, speakersNotes, rules;
    for (const MoreTopic& topic : file.topics) {
        texts.push_back(topic.flags & 0x0020 && !(topic.flags & 0x0010) ? topic.cloneReference
                                                                        : topic.textOffset.value_or(block(topic.text)));
        if (topic.flags & 0x0080)
            notes.push_back(block(topic.note));
        if (topic.flags & 0x0040)
            speakersNotes.push_back(block(topic.speakersNote));
        if (topic.flags & 0x8000)
            rules.push_back(raw(topic.rules));
    }
    const std::uint32_t topicTable = std::uint32_t(b.size());
    b.append(40, '\0');
    for (size_t i = 0; i < file.topics.size(); ++i) {
        const MoreTopic& topic = file.topics[i];
        append16(b, topic.level);
        append16(b, topic.flags);
        append32(b, topic.flags & 0x0010 && topic.flags & 0x0020 ? topic.cloneReference : texts[i]);
        append16(b, 0);
    }
    const std::uint32_t textTable = std::uint32_t(b.size());
    b.append(32, '\0');
    put32(b, textTable + 8, header);
    put32(b, textTable + 16, footer);
    for (std::uint32_t note : notes) {
        append32(b, note);
        append32(b, 0);
    }
    const std::uint32_t formatTable = std::uint32_t(b.size());
    append32(b, headerFormat);
    append32(b, footerFormat);
    append32(b, 0);
    for (std::uint32_t rule : rules)
        append32(b, rule);
    const std::uint32_t speakersNoteTable = std::uint32_t(b.size());
    for (std::uint32_t note : speakersNotes)
        append32(b, note);
    const std::uint32_t fontList = std::uint32_t(b.size());
    for (size_t i = 0; i < file.fonts.size(); ++i) {
        b.append(char(file.fonts[i].first.size()));
        b.append(file.fonts[i].first);
        append16(b, file.fonts[i].second);
        if (i == 0)
            b.append('\0');
    }
    const std::uint32_t fontListLength = file.fontListLength.value_or(std::uint32_t(b.size()) - fontList);
    put32(b, 32, topicTable);
    put32(b, 36, file.topicTableLength.value_or(std::uint32_t(40 + 10 * file.topics.size())));
    put32(b, 40, textTable);
    put32(b, 44, formatTable - textTable);
    put32(b, 56, formatTable);
    put32(b, 60, speakersNoteTable - formatTable);
    put32(b, 72, speakersNoteTable);
    put32(b, 76, fontList - speakersNoteTable);
    put32(b, 92, fontList);
    put32(b, 96, fontListLength);
    return b;
}

} // namespace ziv::test
