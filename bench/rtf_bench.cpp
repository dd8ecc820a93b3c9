// Reading and writing a 1 MB RTF document: paragraphs of mixed formatting, links, a list and a
// table every so often, the way an exported outline looks.
#include "bench_support.h"
#include "platform/text/Color.h"
#include "platform/text/Font.h"
#include "platform/text/ParagraphStyle.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace ziv;

namespace {

// Times turning a large attributed string into RTF bytes and reading such bytes back. The document
// grows paragraph by paragraph until its RTF reaches a wanted size, then is kept for the whole
// process and shared by both benchmarks. The reading benchmark gets its input from the writer,
// outside the timed loop.
Ref<AttributedString> makeDocument(qsizetype targetRtfBytes)
{
    auto& fonts = FontManager::sharedFontManager();
    const Ref<Font> regular = fonts.fontWithFamily(QStringLiteral("DejaVu Sans"), 0, 5, 12);
    const Ref<Font> bold = fonts.fontWithFamily(QStringLiteral("DejaVu Sans"), BoldFontMask, 9, 12);
    const Ref<Color> red = Color::colorWithCalibratedRed(0.8, 0.1, 0.1, 1);
    auto s = AttributedString::create();
    auto list = TextList::create(QStringLiteral("{disc}"));
    for (int i = 0;; ++i) {
        auto style = ParagraphStyle::create();
        style->setHeadIndent(18.0 * (i % 5));
        style->setFirstLineHeadIndent(18.0 * (i % 5));
        // Items 3, 13, 23 and so on share the one list; i % 5 is 3 for each, so their indent is
        // 54.
        if (i % 10 == 3)
            style->setTextLists({list});
        auto paragraph = AttributedString::create(
            QStringLiteral("Item %1: plain words, then bold words, a link and Grüße € for good measure.\n")
                .arg(i));
        paragraph->addAttribute(FontAttributeName, Value(regular), MakeRange(0, paragraph->length()));
        // Laid over the regular font, so it has to come second. The fixed ranges end by offset 40,
        // inside even the shortest paragraph of 75 units.
        paragraph->addAttribute(FontAttributeName, Value(bold), MakeRange(22, 10));
        paragraph->addAttribute(ForegroundColorAttributeName, Value(red), MakeRange(36, 4));
        paragraph->addAttribute(
            LinkAttributeName, Value(QStringLiteral("https://example.org/%1").arg(i)), MakeRange(36, 4));
        paragraph->addAttribute(ParagraphStyleAttributeName, Value(style), MakeRange(0, paragraph->length()));
        s->appendAttributedString(*paragraph);
        // The loop's only exit. Each check serialises the whole string so far, so it runs once in
        // 50 paragraphs and may overshoot by up to 49.
        if (i % 50 == 0 && RTFFromRange(*s, MakeRange(0, s->length())).size() >= targetRtfBytes)
            break;
    }
    return s;
}

const Ref<AttributedString>& document()
{
    // Built on the first call, which comes before a timed loop; the target is 1,048,576 bytes.
    static Ref<AttributedString> d = makeDocument(1 << 20);
    return d;
}

void BM_WriteRtf(benchmark::State& state)
{
    const Ref<AttributedString>& s = document();
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray rtf = RTFFromRange(*s, MakeRange(0, s->length()));
        bytes = rtf.size();
        benchmark::DoNotOptimize(rtf);
    }
    // The last pass's size stands for all passes, since the document does not change between them.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["rtf_bytes"] = double(bytes);
    state.counters["characters"] = double(s->length());
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

void BM_ReadRtf(benchmark::State& state)
{
    const QByteArray rtf = RTFFromRange(*document(), MakeRange(0, document()->length()));
    for (auto _ : state) {
        Ref<AttributedString> s = attributedStringWithRTF(rtf);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return ziv::bench::runOffscreen(argc, argv);
}
