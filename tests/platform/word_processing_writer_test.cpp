// Word-processing documents written from attributed strings: the zip container the office
// formats share, and what each format keeps of paragraphs, runs and the page.
#include "platform/office/WordProcessingWriter.h"
#include "platform/office/ZipWriter.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "support/qt_printers.h"
#include "support/zip_entries.h"

using namespace ziv;
using namespace ziv::test;

namespace {

// Whether the bytes are one well-formed XML document.
QString xmlProblem(const QByteArray& xml)
{
    // Reading to the end is the whole check: the reader also counts as at its end after the first
    // error, so the loop stops on broken input. An empty result means well formed.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

// Two paragraphs: a bold red "Title & <more>" centred with a hanging indent, then "a\tb" with a
// line break and a yellow background, over a page with margins, zoom and a background colour.
struct Sample {
    Ref<AttributedString> text = AttributedString::create();
    Ref<Dictionary> attributes = Dictionary::create();

    Sample()
    {
        Ref<ParagraphStyle> centred = ParagraphStyle::create();
        centred->setAlignment(TextAlignment::Center);
        centred->setHeadIndent(36);
        centred->setFirstLineHeadIndent(18);
        // The stop is measured from the margin, not from the indent. Docx keeps that as 2880
        // twentieths of a point, while ODT counts from the indent and gets 144 - 36 = 108 points.
        centred->setTabStops(Array::create({Value(TextTab::create(TextTabType::Right, 144))}));
        const Ref<Font> bold = FontManager::sharedFontManager().convertFontToHaveTrait(
            Font::fontWithName(QStringLiteral("DejaVu Sans"), 14), BoldFontMask);
        Ref<Dictionary> title = Dictionary::create({{FontAttributeName, Value(bold)},
            {ForegroundColorAttributeName, Value(Color::colorWithCalibratedRed(1, 0, 0, 1))},
            {ParagraphStyleAttributeName, Value(centred)}});
        // The newline carries the title's attributes too. The 15 characters are copied as a whole
        // by the ODT test, so a changed title needs a changed range there.
        text->appendAttributedString(*AttributedString::create(QStringLiteral("Title & <more>\n"), title));
        Ref<Dictionary> body = Dictionary::create({{BackgroundColorAttributeName,
            Value(Color::colorWithCalibratedRed(1, 1, 0, 1))}, {UnderlineStyleAttributeName, 1}});
        // This run is underlined as well, has no paragraph style and no font, and leaves its
        // paragraph without a newline, so the writers must close the last paragraph themselves.
        text->appendAttributedString(*AttributedString::create(QStringLiteral("a\tb\u2028c  d"), body));
        attributes->setObject(Value::size(QSizeF(612, 792)), PaperSizeDocumentAttribute);
        attributes->setObject(Value(72.0f), LeftMarginDocumentAttribute);
        attributes->setObject(Value(54.0f), TopMarginDocumentAttribute);
        attributes->setObject(Value(150.0f), ViewZoomDocumentAttribute);
        attributes->setObject(Value(Color::colorWithCalibratedRed(0, 0, 1, 1)), BackgroundColorDocumentAttribute);
    }
};

} // namespace

TEST(ZipWriter, EntriesReadBackInOrderStoredOrDeflated)
{
    ZipWriter zip;
    // Long and uniform, so that the size of the archive tells whether it was compressed.
    const QByteArray repeated(5000, 'x');
    EXPECT_TRUE(zip.addFile(QStringLiteral("mimetype"), QByteArrayLiteral("text/plain"), false));
    EXPECT_TRUE(zip.addFile(QStringLiteral("folder/é.txt"), repeated));
    EXPECT_TRUE(zip.addFile(QStringLiteral("empty"), QByteArray()));
    // A refused entry must leave nothing behind: the archive is later expected to hold three
    // entries, the last of them still empty.
    EXPECT_FALSE(zip.addFile(QStringLiteral("empty"), QByteArrayLiteral("again"))) << "names are unique";
    EXPECT_FALSE(zip.addFile(QString(), QByteArrayLiteral("x")));
    const QByteArray archive = zip.finish();
    const std::vector<ZipEntry> entries = zipEntries(archive);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, QStringLiteral("mimetype"));
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[0].localOffset, 0u);
    // A local header has 30 fixed bytes before the name, so the eight letters end at 38 and the
    // contents follow at once, provided no extra field is written. Programs that tell OpenDocument
    // files by their first bytes look in just this place.
    EXPECT_EQ(archive.mid(30, 8), QByteArrayLiteral("mimetype")) << "the first entry's name at its fixed place";
    EXPECT_EQ(archive.mid(38, 10), QByteArrayLiteral("text/plain"));
    EXPECT_EQ(entries[1].name, QStringLiteral("folder/é.txt"));
    // Method 8 is deflate and 0 is stored.
    EXPECT_EQ(entries[1].method, 8);
    EXPECT_EQ(entries[1].contents, repeated);
    // Three entries with their headers fit in this only if the 5000 bytes were compressed.
    EXPECT_LT(archive.size(), 1000);
    EXPECT_EQ(entries[2].contents, QByteArray());
}

TEST(WordProcessingWriter, DocxHoldsTheParagraphsRunsAndPage)
{
    Sample sample;
    const QByteArray docx = wordProcessingDocumentData(*sample.text, sample.attributes.get(), WordProcessingFormat::Docx);
    const std::vector<ZipEntry> entries = zipEntries(docx);
    QStringList names;
    for (const ZipEntry& entry : entries)
        names.append(entry.name);
    // The comparison is exact, so a new part or a changed order has to be entered here.
    EXPECT_EQ(names, (QStringList {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                         QStringLiteral("word/_rels/document.xml.rels"), QStringLiteral("word/document.xml"),
                         QStringLiteral("word/settings.xml")}));
    for (const ZipEntry& entry : entries)
        EXPECT_TRUE(xmlProblem(entry.contents).isEmpty()) << entry.name.toStdString();
    const QString document = QString::fromUtf8(zipEntry(docx, QStringLiteral("word/document.xml")));
    // The closing bracket belongs to the search: without it the paragraph properties and the page
    // size, whose names also begin with w:p, would be counted.
    EXPECT_EQ(document.count(QStringLiteral("<w:p>")), 2) << document.toStdString();
    for (const char* expected : {"<w:background w:color=\"0000FF\"/>", "<w:jc w:val=\"center\"/>",
             "<w:ind w:left=\"720\" w:hanging=\"360\"/>", "<w:tab w:val=\"right\" w:pos=\"2880\"/>", "<w:b/>",
             "<w:color w:val=\"FF0000\"/>", "<w:sz w:val=\"28\"/>", ">Title &amp; &lt;more&gt;</w:t>",
             "<w:u w:val=\"single\"/>", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>",
             "a</w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t><w:br/>", "c  d</w:t>",
             "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>", "w:top=\"1080\"", "w:left=\"1440\""})
        EXPECT_TRUE(document.contains(QLatin1String(expected))) << expected << "\n" << document.toStdString();
    EXPECT_FALSE(document.contains(QStringLiteral("Title &amp; &lt;more&gt;\n"))) << "the paragraph's end is not text";
    const QString settings = QString::fromUtf8(zipEntry(docx, QStringLiteral("word/settings.xml")));
    EXPECT_TRUE(settings.contains(QStringLiteral("<w:zoom w:percent=\"150\"/>"))) << settings.toStdString();
}

TEST(WordProcessingWriter, OdtStartsWithItsStoredTypeAndSharesEqualStyles)
{
    Sample sample;
    // A third paragraph formatted like the first shares its styles.
    sample.text->appendAttributedString(*AttributedString::create(QStringLiteral("\n")));
    // The newline added before closes the second paragraph; this copy of the first 15 characters
    // then brings its own newline, which must not open a fourth paragraph.
    sample.text->appendAttributedString(*sample.text->attributedSubstringFromRange(Range {0, 15}));
    const QByteArray odt = wordProcessingDocumentData(*sample.text, sample.attributes.get(), WordProcessingFormat::Odt);
    const std::vector<ZipEntry> entries = zipEntries(odt);
    ASSERT_GE(entries.size(), 4u);
    // OpenDocument wants this entry first and uncompressed, so that the type can be read without
    // unpacking anything.
    EXPECT_EQ(entries[0].name, QStringLiteral("mimetype"));
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[0].contents, QByteArrayLiteral("application/vnd.oasis.opendocument.text"));
    for (const ZipEntry& entry : entries)
        if (entry.name.endsWith(QStringLiteral(".xml"))) {
            EXPECT_TRUE(xmlProblem(entry.contents).isEmpty()) << entry.name.toStdString();
        }
    const QString content = QString::fromUtf8(zipEntry(odt, QStringLiteral("content.xml")));
    // Counts the definitions, not their uses: three paragraphs need only two, as the first and the
    // third are alike.
    EXPECT_EQ(content.count(QStringLiteral("<style:style style:name=\"P")), 2) << content.toStdString();
    // The sum leaves open which paragraph gets which number, but each of the three must refer to
    // one of the two styles.
    EXPECT_EQ(content.count(QStringLiteral("text:style-name=\"P1\"")) + content.count(QStringLiteral("text:style-name=\"P2\"")), 3);
    // Lengths are in points here. The first line is relative to the margin of the paragraph, 18 -
    // 36 = -18. XML readers fold repeated spaces, so the second of the two spaces becomes an
    // element of its own.
    for (const char* expected : {"fo:text-align=\"center\"", "fo:margin-left=\"36.00pt\"", "fo:text-indent=\"-18.00pt\"",
             "style:position=\"108.00pt\" style:type=\"right\"", "fo:font-weight=\"bold\"", "fo:color=\"#FF0000\"",
             "fo:background-color=\"#FFFF00\"", "style:text-underline-style=\"solid\"", "Title &amp; &lt;more&gt;",
             "a<text:tab/>b<text:line-break/>c <text:s/>d"})
        EXPECT_TRUE(content.contains(QLatin1String(expected))) << expected << "\n" << content.toStdString();
    const QString styles = QString::fromUtf8(zipEntry(odt, QStringLiteral("styles.xml")));
    // The page belongs to styles.xml, apart from the text in content.xml.
    EXPECT_TRUE(styles.contains(QStringLiteral("fo:page-width=\"612.00pt\""))) << styles.toStdString();
    EXPECT_TRUE(styles.contains(QStringLiteral("fo:background-color=\"#0000FF\"")));
    EXPECT_TRUE(QString::fromUtf8(zipEntry(odt, QStringLiteral("META-INF/manifest.xml"))).contains(QStringLiteral("content.xml")));
}

TEST(WordProcessingWriter, WordMLIsOneXmlFileAndDocIsRtf)
{
    Sample sample;
    const QByteArray xml = wordProcessingDocumentData(*sample.text, sample.attributes.get(), WordProcessingFormat::WordML);
    EXPECT_TRUE(xmlProblem(xml).isEmpty()) << xmlProblem(xml).toStdString();
    const QString text = QString::fromUtf8(xml);
    // What docx spreads over several parts stands in one file here, the zoom included, and some
    // spellings differ: h-ansi has a hyphen and the background colour a number sign.
    for (const char* expected : {"<?mso-application progid=\"Word.Document\"?>",
             "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"", "<w:bgPict><w:background w:bgcolor=\"#0000FF\"/>",
             "<w:zoom w:percent=\"150\"/>", "w:h-ansi=", "<w:t>Title &amp; &lt;more&gt;</w:t>"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();

    const QByteArray doc = wordProcessingDocumentData(*sample.text, sample.attributes.get(), WordProcessingFormat::Doc);
    EXPECT_TRUE(doc.startsWith("{\\rtf1"));
    const Ref<AttributedString> back = attributedStringWithRTF(doc);
    ASSERT_TRUE(back);
    // Unlike the docx reader, which ends the last paragraph with a newline, the way through RTF
    // gives back exactly the characters written.
    EXPECT_EQ(back->string(), sample.text->string());
}

TEST(WordProcessingWriter, TextNoXmlMayHoldIsLeftOutAndAnEmptyTextIsOneParagraph)
{
    // XML 1.0 allows neither U+0001 nor U+FFFE, not even escaped. The attachment character has no
    // attachment here, so there is nothing to write for it. The escapes take exactly four digits,
    // so the b and the c after them are letters of the text.
    const Ref<AttributedString> text = AttributedString::create(QStringLiteral("a\u0001b\uFFFEc") + QChar(AttachmentCharacter));
    for (const auto format : {WordProcessingFormat::Docx, WordProcessingFormat::Odt}) {
        const QByteArray data = wordProcessingDocumentData(*text, nullptr, format);
        const QByteArray body
            = zipEntry(data, format == WordProcessingFormat::Docx ? QStringLiteral("word/document.xml") : QStringLiteral("content.xml"));
        EXPECT_TRUE(xmlProblem(body).isEmpty());
        // The brackets on both sides demand one unbroken piece of text: a character left out must
        // not split the run.
        EXPECT_TRUE(body.contains(">abc<")) << body.constData();
    }
    const QByteArray empty = zipEntry(wordProcessingDocumentData(*AttributedString::create(), nullptr, WordProcessingFormat::Docx),
        QStringLiteral("word/document.xml"));
    // A string without characters still has to give one paragraph.
    EXPECT_EQ(QString::fromUtf8(empty).count(QStringLiteral("<w:p>")), 1);
}
