// A second reader as oracle: Debian's libmwaw tools read Acta and MORE files too. Where they
// accept a fixture, the outline they make (texts, levels, bold) must be the one the import makes.
// Skipped where the tools are not installed; they are no dependency of the build.
#include "plugin_test_support.h"

#include "Plugins_non_bundled/FileImport/ACTA/DocumentImportActa.h"
#include "Plugins_non_bundled/FileImport/MORE/DocumentImportMore.h"
#include "platform/text/Font.h"

#include "support/classic_outliner_fixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace ziv;
using namespace ziv::test;

namespace {

// The common form both outlines are reduced to before they are compared. Equality is memberwise,
// so two vectors match only when they have the same length and every depth, text and bold flag
// agrees in order.
struct OracleLine {
    int depth;
    QString text;
    bool bold;
    bool operator==(const OracleLine&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints each line with it, such as
// "1:Step one (bold)".
std::ostream& operator<<(std::ostream& out, const OracleLine& line)
{
    return out << line.depth << ':' << line.text.toStdString() << (line.bold ? " (bold)" : "");
}

// The list items of the HTML the tool writes: depth from the nesting of its lists, text from its
// spans, bold when the first span's class sets a bold weight. Nothing when the tool refuses.
std::optional<std::vector<OracleLine>> oracleOutline(const QString& tool, const QString& path)
{
    QProcess process;
    process.start(tool, {path});
    // A tool that cannot be started also ends here, since the wait then returns false. The limit
    // is in milliseconds, so a hanging tool costs at most a minute.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    QSet<QString> boldClasses;
    // Capture 1 is the class name and capture 2 its declarations. The bold classes must all be
    // gathered before the spans are read, as a span gives only its class.
    static const QRegularExpression styleRule(QStringLiteral("\\.(span\\d+) \\{([^}]*)\\}"));
    for (auto match = styleRule.globalMatch(html); match.hasNext();) {
        const auto rule = match.next();
        if (rule.captured(2).contains(QStringLiteral("font-weight: bold")))
            boldClasses.insert(rule.captured(1));
    }
    // A match is either a list tag, with captures 1 and 2, or a span, with captures 3 and 4. The
    // word boundary keeps "li" from matching a tag such as "link".
    static const QRegularExpression token(QStringLiteral("<(/?)(ul|li)\\b[^>]*>|<span class=\"(span\\d+)\">([^<]*)</span>"));
    std::vector<OracleLine> lines;
    int depth = 0;
    bool inItem = false;
    for (auto match = token.globalMatch(html); match.hasNext();) {
        const auto t = match.next();
        if (t.captured(2) == u"ul") {
            // Capture 1 holds the slash of a closing tag, so the depth is the number of lists open
            // at this point.
            depth += t.captured(1).isEmpty() ? 1 : -1;
        } else if (t.captured(2) == u"li") {
            inItem = t.captured(1).isEmpty();
            // Each opening item tag makes a line, even if no text follows, so empty items still
            // count in the comparison.
            if (inItem)
                lines.push_back({depth, {}, false});
        } else if (inItem && !lines.empty()) {
            // Bold is decided again as long as the line has no text. An empty bold span followed
            // by a plain one with words therefore gives a plain line.
            if (lines.back().text.isEmpty())
                lines.back().bold = boldClasses.contains(t.captured(3));
            QString text = t.captured(4);
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            // The ampersand comes last: "&amp;lt;" must become the literal "&lt;", and decoding it
            // first would turn that into "<".
            text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            lines.back().text += text;
        }
    }
    // Output without a list item counts as a refusal. This also guards the call to front() below.
    if (lines.empty())
        return std::nullopt;
    // Depths are made relative to the shallowest line, so lists wrapped around the whole outline
    // do not matter: 2, 3, 3, 4, 2 becomes 0, 1, 1, 2, 0.
    int shallowest = lines.front().depth;
    for (const OracleLine& line : lines)
        shallowest = std::min(shallowest, line.depth);
    for (OracleLine& line : lines)
        line.depth -= shallowest;
    return lines;
}

// The same of an import result, skipping the given number of levels at the top.
std::vector<OracleLine> importedOutline(const Ref<Dictionary>& result, int skippedLevels)
{
    std::vector<OracleLine> lines;
    const Ref<Dictionary> items = result->dictionaryForKey(QStringLiteral("items"));
    // The walk calls itself, hence the std::function. It records a parent before its descendants,
    // the order in which the item tags open in the HTML.
    std::function<void(const Ref<Array>&, int)> walk = [&](const Ref<Array>& nodes, int depth) {
        for (const Value& entry : entriesOf(nodes)) {
            const Ref<Dictionary> node = entry.toDictionary();
            // A node of the outline gives the ID and the descendants; the text and style are
            // looked up in the items under the ID in decimal.
            const Ref<Dictionary> item = items->dictionaryForKey(QString::number(node->objectForKey(QStringLiteral("ID")).toUInt64()));
            if (depth >= skippedLevels) {
                const Ref<AttributedString> text = DocumentImportExportBase::objectForKey(KeyValue, FieldText, item).as<AttributedString>();
                // Only a text with at least one character has attributes at index 0, so an empty
                // or missing text leaves the font null.
                const Ref<Font> font = text && text->length() ? text->attributeAtIndex(FontAttributeName, 0).as<Font>() : nullptr;
                // A record's own face is a rule; a run's is a font or a record for after the rules.
                bool bold = font && font->isBold();
                // Bold may come from the font, a rule or a record, and one of them is enough. For
                // a rule the bit of value 2 decides: 3 counts as bold, 1 does not.
                for (const Value& rule : entriesOf(DocumentImportExportBase::objectForKey(KeyStylesheet, FieldText, item).toArray()))
                    if (rule.toDictionary()->stringForKey(QStringLiteral("format")) == u"font-style"
                        && (rule.toDictionary()->objectForKey(QStringLiteral("value")).toInt64() & 2))
                        bold = true;
                const Ref<Array> records = text && text->length()
                    ? text->attributeAtIndex(QStringLiteral("ziv text attributes for post process"), 0).toArray()
                    : nullptr;
                // Only a record starting at the first character counts, as the other reader's line
                // is judged by its first span too.
                for (const Value& record : entriesOf(records))
                    if (record.toDictionary()->stringForKey(QStringLiteral("name")) == u"ziv bold font for post process"
                        && record.toDictionary()->objectForKey(QStringLiteral("range")).toRange().location == 0)
                        bold = true;
                lines.push_back({depth - skippedLevels, text ? text->string() : QString(), bold});
            }
            // Nodes above the skipped levels are descended into as well, or their children would
            // be lost.
            walk(node->arrayForKey(QStringLiteral("descendants")), depth + 1);
        }
    };
    walk(result->arrayForKey(QStringLiteral("outline")), 0);
    return lines;
}

QString oracleTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("mwaw2html"));
}

// The bytes go into the record unconverted, so a caller writes Mac Roman itself, as in "caf\x8E".
ActaRecord actaText(std::uint16_t level, const QByteArray& bytes, std::uint16_t face = 0)
{
    ActaRecord record;
    record.level = level;
    record.data = bytes;
    record.face = face;
    record.font = 20;
    return record;
}

MoreTopic moreTopic(std::uint16_t level, const QByteArray& text)
{
    MoreTopic topic;
    topic.level = level;
    topic.text = text;
    return topic;
}

} // namespace

TEST(ClassicImportOracle, ActaFixturesReadAsTheOtherReaderReadsThem)
{
    const QString tool = oracleTool();
    if (tool.isEmpty())
        GTEST_SKIP() << "mwaw2html (Debian's libmwaw-tools) is not installed";
    struct Case {
        const char* name;
        ActaFile file;
    };
    std::vector<Case> cases;
    {
        ActaFile file;
        file.records = {actaText(1, "Plan"), actaText(2, "Step one", 0x01), actaText(2, "caf\x8E"), actaText(3, "deep"),
            actaText(1, "Next")};
        // OracleLine has no check mark, so this only shows that the flag leaves text, level and
        // bold alone.
        file.records[0].flags = 0x0001;
        cases.push_back({"levels, check marks, bold, Mac Roman", file});
    }
    {
        ActaFile file;
        file.records = {actaText(1, "One"), actaText(1, "Two"), actaText(1, "Three")};
        file.numbering = 0x0B00;
        cases.push_back({"numbered", file});
    }
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named by the length of the case name, "8.acta" for "numbered", which keeps
        // commas and spaces out of the path.
        const QString path = writeFile(folder, QStringLiteral("%1.acta").arg(QLatin1String(c.name).size()), makeActaFile(c.file));
        const auto oracle = oracleOutline(tool, path);
        ASSERT_TRUE(oracle) << "the other reader accepts the fixture";
        DocumentImportActa importer;
        const Ref<Dictionary> result = importer.importFrom(path);
        ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
        // One level of the import is skipped so that records of level 1 land at depth 0, like the
        // tool's shallowest lines.
        EXPECT_EQ(importedOutline(result, 1), *oracle);
    }
}

TEST(ClassicImportOracle, MoreFixturesReadAsTheOtherReaderReadsThem)
{
    const QString tool = oracleTool();
    if (tool.isEmpty())
        GTEST_SKIP() << "mwaw2html (Debian's libmwaw-tools) is not installed";
    MoreFile file;
    // The literals are split after \x1b because B and b are hex digits and would otherwise be read
    // as part of the escape.
    file.topics = {moreTopic(1, "Plan"), moreTopic(2, "\x1b" "BBold step\x1b" "b"), moreTopic(2, "caf\x8E"),
        moreTopic(3, "deep"), moreTopic(1, "Next")};
    file.topics[1].flags |= 0x0080;
    // The walk reads only the text field of an item, so a note must not turn up as a line or
    // inside a topic's text on either side.
    file.topics[1].note = "a note";
    QTemporaryDir folder;
    const QString path = writeFile(folder, QStringLiteral("outline.more"), makeMoreFile(file));
    const auto oracle = oracleOutline(tool, path);
    ASSERT_TRUE(oracle) << "the other reader accepts the fixture";
    DocumentImportMore importer;
    const Ref<Dictionary> result = importer.importFrom(path);
    ASSERT_TRUE(result) << importer.lastErrorDescription().toStdString();
    // Nothing is skipped here: topics of level 1 are expected at the top of the import's outline.
    EXPECT_EQ(importedOutline(result, 0), *oracle);
}
