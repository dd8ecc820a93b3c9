// Gzip of a 30 MB archive-like buffer and reading it back, beside zlib's own one-shot calls at the
// default level, which the toolbox once used; and the stream compressor by workers and level.
#include "toolbox/Gzip.h"
#include "toolbox/AdvancedLog.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>

namespace {

// Resembles an items file: field keys repeated, item texts of words, 64-bit ids and numbers.
const QByteArray& archiveLikeData()
{
    static const QByteArray data = [] {
        const qsizetype size = 30 << 20;
        const char* keys[] = {"value", "_field_item", "_column_outline", "character count", "word count",
            "stylesheet", "text-style", "level from", "level to", "modification date"};
        const char* words[] = {"the", "outline", "item", "holds", "a", "note", "with", "several", "words",
            "about", "project", "meeting", "tomorrow", "review", "draft", "chapter"};
        std::mt19937_64 random(42);
        QByteArray out;
        out.reserve(size + 256);
        while (out.size() < size) {
            out.append(keys[random() % 10]);
            out.append(char(0x12));
            const std::uint64_t id = random();
            out.append(reinterpret_cast<const char*>(&id), 8);
            for (int w = int(random() % 12); w >= 0; --w)
                out.append(words[random() % 16]).append(' ');
            out.append(char(random() % 4));
        }
        out.resize(size);
        return out;
    }();
    return data;
}

void setCounters(benchmark::State& state, qsizetype compressedSize)
{
    const qsizetype size = archiveLikeData().size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["input_MB"] = double(size) / 1e6;
    state.counters["ratio"] = double(compressedSize) / double(size);
    state.counters["MB/s"]
        = benchmark::Counter(double(size) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void GzipCompress(benchmark::State& state)
{
    ziv::AdvancedLog::sharedAdvancedLog()->setLoggingEnabled(false);
    const QByteArray& data = archiveLikeData();
    qsizetype compressedSize = 0;
    for (auto _ : state) {
        const auto out = ziv::compressedDataWithData(data);
        compressedSize = out ? out->size() : 0;
        benchmark::DoNotOptimize(compressedSize);
    }
    setCounters(state, compressedSize);
}

// The stream compressor with a given number of workers and deflate level, fed 1 MiB pieces as the
// archive writer hands them over: what a compressed save costs on machines of 1, 2 and 4
// processors, and what each level would cost.
void GzipStreamCompress(benchmark::State& state)
{
    ziv::AdvancedLog::sharedAdvancedLog()->setLoggingEnabled(false);
    const QByteArray& data = archiveLikeData();
    const int workers = int(state.range(0));
    const int level = int(state.range(1));
    qsizetype compressedSize = 0;
    for (auto _ : state) {
        ziv::GzipStreamCompressor compressor(data.size(), workers, level);
        for (qsizetype at = 0; at < data.size(); at += ziv::kGzipBlockLength)
            compressor.append(data.mid(at, ziv::kGzipBlockLength));
        const auto out = compressor.finish();
        compressedSize = out ? out->size() : 0;
        benchmark::DoNotOptimize(compressedSize);
    }
    setCounters(state, compressedSize);
}

void GzipUncompress(benchmark::State& state)
{
    const QByteArray& data = archiveLikeData();
    const QByteArray compressed = *ziv::compressedDataWithData(data);
    for (auto _ : state) {
        const auto out = ziv::uncompressedDataWithData(compressed);
        if (!out || out->size() != data.size())
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(out);
    }
    setCounters(state, compressed.size());
}

// zlib alone: one deflate into a deflateBound buffer, one inflate into a buffer of the known size.
void ZlibCompressBound(benchmark::State& state)
{
    const QByteArray& data = archiveLikeData();
    QByteArray out;
    qsizetype compressedSize = 0;
    for (auto _ : state) {
        z_stream s {};
        deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        out.resize(qsizetype(deflateBound(&s, uLong(data.size()))));
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        s.avail_in = uInt(data.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        deflate(&s, Z_FINISH);
        compressedSize = qsizetype(s.total_out);
        deflateEnd(&s);
    }
    setCounters(state, compressedSize);
}

void ZlibUncompressBound(benchmark::State& state)
{
    const QByteArray& data = archiveLikeData();
    const QByteArray compressed = *ziv::compressedDataWithData(data);
    QByteArray out(data.size(), Qt::Uninitialized);
    for (auto _ : state) {
        z_stream s {};
        inflateInit2(&s, 31);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
        s.avail_in = uInt(compressed.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = uInt(out.size());
        if (inflate(&s, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        inflateEnd(&s);
    }
    setCounters(state, compressed.size());
}

} // namespace

BENCHMARK(GzipCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(GzipStreamCompress)
    ->ArgNames({"workers", "level"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({0, 2})
    ->Args({0, 3})
    ->Args({0, 6})
    ->Args({3, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ZlibCompressBound)->Unit(benchmark::kMillisecond);
BENCHMARK(GzipUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibUncompressBound)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
