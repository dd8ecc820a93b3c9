#include "toolbox/Gzip.h"

#include "toolbox/AdvancedLog.h"

#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ziv {

namespace {

enum GzipFlag : unsigned char {
    FTEXT = 0x01,
    FHCRC = 0x02,
    FEXTRA = 0x04,
    FNAME = 0x08,
    FCOMMENT = 0x10,
    FRESERVED = 0xE0,
};

constexpr qsizetype kInflateChunk = 16384;
// zlib counts in unsigned int; larger buffers are handed over in pieces of this size.
constexpr qsizetype kZlibMaximumChunk = qsizetype(UINT_MAX / 2 + 1);

QString zlibReason(int code, bool starting)
{
    if (starting) {
        switch (code) {
        case Z_MEM_ERROR:
            return QStringLiteral("low memory");
        case Z_STREAM_ERROR:
            return QStringLiteral("invalid parameter");
        case Z_VERSION_ERROR:
            return QStringLiteral("linked library do not match");
        default:
            return QStringLiteral("unknown");
        }
    }
    switch (code) {
    case Z_ERRNO:
        return QStringLiteral("failed to read");
    case Z_STREAM_ERROR:
        return QStringLiteral("stream state");
    case Z_DATA_ERROR:
        return QStringLiteral("invalid data");
    case Z_MEM_ERROR:
        return QStringLiteral("low memory");
    case Z_BUF_ERROR:
        return QStringLiteral("ran out of buffer");
    case Z_VERSION_ERROR:
        return QStringLiteral("linked library do not match");
    default:
        return QStringLiteral("unknown");
    }
}

const char* zlibMessage(const z_stream& stream)
{
    return stream.msg ? stream.msg : "???";
}

std::uint32_t readLittleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

// Advances past the zero byte that ends a header string; -1 when there is none inside the data.
qsizetype skipZeroTerminated(const unsigned char* bytes, qsizetype position, qsizetype length)
{
    if (position >= length)
        return -1;
    const void* zero = std::memchr(bytes + position, 0, size_t(length - position));
    if (!zero)
        return -1;
    return static_cast<const unsigned char*>(zero) - bytes + 1;
}

std::uint16_t headerCrc16(const unsigned char* bytes, qsizetype length)
{
    return std::uint16_t(crc32(crc32(0L, Z_NULL, 0), bytes, uInt(length)) & 0xFFFF);
}

} // namespace

qsizetype GzipHeaderCheck(const unsigned char* bytes, qsizetype length)
{
    if (!bytes || length <= 9 || bytes[0] != 0x1F || bytes[1] != 0x8B || bytes[2] != Z_DEFLATED
        || (bytes[3] & FRESERVED))
        return -1;
    const unsigned char flags = bytes[3];
    qsizetype position = 10;
    if (flags & FEXTRA) {
        if (length < 12)
            return -1;
        position = 12 + qsizetype(bytes[10] | bytes[11] << 8);
    }
    if (flags & FNAME) {
        position = skipZeroTerminated(bytes, position, length);
        if (position < 0)
            return -1;
    }
    if (flags & FCOMMENT) {
        position = skipZeroTerminated(bytes, position, length);
        if (position < 0)
            return -1;
    }
    if (flags & FHCRC) {
        // The low 16 bits of the CRC32 of every header byte before it.
        if (position + 2 > length
            || headerCrc16(bytes, position) != std::uint16_t(bytes[position] | bytes[position + 1] << 8))
            return -1;
        position += 2;
    }
    return position <= length ? position : -1;
}

namespace {

// A header that would be acceptable but for its header CRC.
bool hasBadHeaderCrc(const unsigned char* bytes, qsizetype length)
{
    if (length <= 9 || !(bytes[3] & FHCRC))
        return false;
    QByteArray unchecked(reinterpret_cast<const char*>(bytes), length);
    unchecked[3] = char(bytes[3] & ~FHCRC);
    const qsizetype position
        = GzipHeaderCheck(reinterpret_cast<const unsigned char*>(unchecked.constData()), length);
    return position >= 0 && position + 2 <= length;
}

} // namespace

// ---- compression ----

namespace {

constexpr qsizetype kDeflateWindow = 32768;
constexpr qsizetype kGzipHeaderLength = 10;
constexpr qsizetype kGzipTrailerLength = 8;

void appendLittleEndian32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

struct GzipStreamCompressor::State {
    // One block of the input and, once deflated, its part of the deflate stream.
    struct Job {
        QByteArray owner; // keeps the input alive; the block is a part of it
        const char* data = nullptr;
        qsizetype length = 0;
        QByteArray dictionaryOwner;
        const char* dictionary = nullptr;
        qsizetype dictionaryLength = 0;
        bool last = false;

        QByteArray output;
        uLong crc = 0;
        bool done = false;
        int failure = Z_OK;
        bool failedStarting = false;
        const char* message = nullptr;
    };

    int level = kGzipCompressionLevel;
    qsizetype blockLength = kGzipBlockLength;
    int workerCount = 0;

    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable jobDone;
    std::deque<std::shared_ptr<Job>> queue; // not yet taken by any thread
    bool stopping = false;
    std::vector<std::thread> workers;

    std::deque<std::shared_ptr<Job>> inOrder; // handed out and not yet joined to the output
    std::shared_ptr<Job> held; // the newest block, kept back until it is known whether it is the last
    QByteArray gathered; // small pieces collected into a block

    QByteArray out;
    qsizetype produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t totalLength = 0;
    bool failed = false;
    bool finished = false;

    ~State() { stopWorkers(); }

    void stopWorkers()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        workAvailable.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
    }

    void work()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                workAvailable.wait(lock, [&] { return stopping || !queue.empty(); });
                if (queue.empty())
                    return;
                job = std::move(queue.front());
                queue.pop_front();
            }
            run(*job);
        }
    }

    void run(Job& job)
    {
        deflateBlock(job);
        {
            std::lock_guard lock(mutex);
            job.done = true;
        }
        jobDone.notify_all();
    }

    void deflateBlock(Job& job) const
    {
        job.crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(job.data), uInt(job.length));
        z_stream stream {};
        int rc = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (rc == Z_OK && job.dictionaryLength > 0)
            rc = deflateSetDictionary(
                &stream, reinterpret_cast<const Bytef*>(job.dictionary), uInt(job.dictionaryLength));
        if (rc != Z_OK) {
            job.failure = rc;
            job.failedStarting = true;
            job.message = stream.msg;
            deflateEnd(&stream);
            return;
        }
        // The bound covers a finished stream; a sync flush adds its empty stored block.
        job.output.resize(qsizetype(deflateBound(&stream, uLong(job.length))) + 16);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(job.data));
        stream.avail_in = uInt(job.length);
        const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
        qsizetype written = 0;
        for (;;) {
            if (written == job.output.size())
                job.output.resize(job.output.size() * 2);
            stream.next_out = reinterpret_cast<Bytef*>(job.output.data() + written);
            stream.avail_out = uInt(job.output.size() - written);
            rc = deflate(&stream, flush);
            written = job.output.size() - qsizetype(stream.avail_out);
            if (rc == Z_STREAM_END || (rc == Z_OK && !job.last && stream.avail_out > 0))
                break;
            if (rc != Z_OK) {
                job.failure = rc;
                job.message = stream.msg;
                break;
            }
        }
        deflateEnd(&stream);
        job.output.resize(written);
    }

    void reserveOutput(qsizetype length)
    {
        if (length > out.size())
            out.resize(std::max(length, out.size() * 2));
    }

    void join(Job& job)
    {
        if (job.failure != Z_OK) {
            if (!failed) {
                const QString line = job.failedStarting
                    ? QStringLiteral("*** %1: deflateInit2: (%2) [%3]")
                    : QStringLiteral("*** %1: compress: (%2) [%3]");
                ADVANCED_LOG("%@",
                    line.arg(QLatin1String("compressedDataWithData"), zlibReason(job.failure, job.failedStarting),
                        QLatin1String(job.message ? job.message : "???")));
            }
            failed = true;
        }
        if (failed)
            return;
        reserveOutput(produced + job.output.size() + kGzipTrailerLength);
        std::memcpy(out.data() + produced, job.output.constData(), size_t(job.output.size()));
        produced += job.output.size();
        crc = crc32_combine(crc, job.crc, z_off_t(job.length));
        totalLength += std::uint64_t(job.length);
    }

    // Joins the blocks that are done, in order, and frees them.
    void joinDone(std::unique_lock<std::mutex>& lock)
    {
        while (!inOrder.empty() && inOrder.front()->done) {
            std::shared_ptr<Job> job = std::move(inOrder.front());
            inOrder.pop_front();
            lock.unlock();
            join(*job);
            job.reset();
            lock.lock();
        }
    }

    // Deflates a waiting block on this thread, or waits for one under way.
    void helpOrWait(std::unique_lock<std::mutex>& lock)
    {
        if (!queue.empty()) {
            std::shared_ptr<Job> job = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            deflateBlock(*job);
            lock.lock();
            job->done = true;
        } else {
            jobDone.wait(lock, [&] { return inOrder.front()->done; });
        }
    }

    void dispatch(std::shared_ptr<Job> job)
    {
        // A data file of one block, or a machine of one processor, needs no other thread.
        if (workerCount == 0 || (workers.empty() && job->last)) {
            deflateInline(std::move(job));
            return;
        }
        if (workers.empty()) {
            try {
                for (int i = 0; i < workerCount; ++i)
                    workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Fewer threads than asked for (the process's limit): the calling thread deflates
                // what they cannot.
                workerCount = int(workers.size());
            }
        }
        if (workers.empty()) {
            deflateInline(std::move(job));
            return;
        }
        std::unique_lock lock(mutex);
        inOrder.push_back(job);
        queue.push_back(std::move(job));
        lock.unlock();
        workAvailable.notify_one();
        lock.lock();
        joinDone(lock);
        // Blocks waiting beyond what the workers can take are deflated here, so that a producer
        // faster than the workers does not pile up its data.
        while (qsizetype(inOrder.size()) > 2 * qsizetype(workerCount) + 1) {
            helpOrWait(lock);
            joinDone(lock);
        }
    }

    // Only while no worker has a block, so that the order of the output holds.
    void deflateInline(std::shared_ptr<Job> job)
    {
        deflateBlock(*job);
        job->done = true;
        join(*job);
    }

    void addBlock(const QByteArray& owner, const char* data, qsizetype length)
    {
        auto job = std::make_shared<Job>();
        job->owner = owner;
        job->data = data;
        job->length = length;
        if (held) {
            job->dictionaryOwner = held->owner;
            job->dictionaryLength = std::min(held->length, kDeflateWindow);
            job->dictionary = held->data + held->length - job->dictionaryLength;
            dispatch(std::exchange(held, job));
        } else {
            held = std::move(job);
        }
    }

    // Cuts the bytes into blocks of the block length; a short rest joins the block before it.
    void addBlocks(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const qsizetype length = left < blockLength + blockLength / 2 ? left : blockLength;
            addBlock(bytes, data, length);
            data += length;
            left -= length;
        }
    }
};

int GzipStreamCompressor::defaultWorkerCount()
{
    // The processors this process may run on, which a container may hold below the machine's.
    int processors = int(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        processors = CPU_COUNT(&set);
    return processors <= 1 ? 0 : std::min(processors - 1, 3);
}

GzipStreamCompressor::GzipStreamCompressor(qsizetype expectedLength, int workers, int level, qsizetype blockLength)
    : _state(std::make_unique<State>())
{
    _state->level = level;
    _state->blockLength = std::max<qsizetype>(blockLength, 2 * kDeflateWindow);
    _state->workerCount = workers < 0 ? defaultWorkerCount() : workers;
    // Pages of the output that are never written are never made resident.
    if (expectedLength > 0)
        _state->reserveOutput(expectedLength + expectedLength / 1000 + 64);
    _state->reserveOutput(kGzipHeaderLength);
    // The header zlib writes: no name, no time, the fast-compression flag at level 1, Unix.
    const char header[kGzipHeaderLength]
        = {char(0x1F), char(0x8B), char(Z_DEFLATED), 0, 0, 0, 0, 0, char(level == 0 || level == 1 ? 4 : level == 9 ? 2 : 0), 3};
    std::memcpy(_state->out.data(), header, kGzipHeaderLength);
    _state->produced = kGzipHeaderLength;
}

GzipStreamCompressor::~GzipStreamCompressor() = default;

void GzipStreamCompressor::append(const QByteArray& bytes)
{
    State& state = *_state;
    if (bytes.isEmpty() || state.finished || state.failed)
        return;
    const qsizetype smallest = state.blockLength / 2;
    if (state.gathered.isEmpty() && bytes.size() >= smallest) {
        state.addBlocks(bytes);
        return;
    }
    state.gathered.append(bytes);
    if (state.gathered.size() >= smallest)
        state.addBlocks(std::exchange(state.gathered, QByteArray()));
}

std::optional<QByteArray> GzipStreamCompressor::finish()
{
    State& state = *_state;
    if (state.finished)
        return std::nullopt;
    if (!state.gathered.isEmpty())
        state.addBlocks(std::exchange(state.gathered, QByteArray()));
    state.finished = true;
    if (!state.held) {
        state.stopWorkers();
        return std::nullopt;
    }
    state.held->last = true;
    state.dispatch(std::exchange(state.held, nullptr));
    {
        std::unique_lock lock(state.mutex);
        while (!state.inOrder.empty()) {
            state.helpOrWait(lock);
            state.joinDone(lock);
        }
    }
    state.stopWorkers();
    if (state.failed)
        return std::nullopt;
    state.reserveOutput(state.produced + kGzipTrailerLength);
    appendLittleEndian32(state.out.data() + state.produced, std::uint32_t(state.crc));
    appendLittleEndian32(state.out.data() + state.produced + 4, std::uint32_t(state.totalLength & 0xFFFFFFFFu));
    state.out.resize(state.produced + kGzipTrailerLength);
    return std::move(state.out);
}

std::optional<QByteArray> compressedDataWithData(const QByteArray& data)
{
    if (data.isEmpty()) {
        ADVANCED_LOG("%@", QStringLiteral("*** compressedDataWithData: inputted empty data."));
        return std::nullopt;
    }
    // The calling thread deflates blocks too; a single block needs no other thread.
    GzipStreamCompressor compressor(
        data.size(), data.size() > kGzipBlockLength ? GzipStreamCompressor::defaultWorkerCount() : 0);
    compressor.append(data);
    return compressor.finish();
}

struct GzipDeviceReader::State {
    QIODevice* device = nullptr;
    z_stream stream {};
    bool started = false;
    bool failed = false;
    bool ended = false;
    QByteArray input;
};

GzipDeviceReader::GzipDeviceReader(QIODevice& device)
    : _state(std::make_unique<State>())
{
    _state->device = &device;
    // 16 + 15: the gzip wrapper, whose trailer zlib checks, and the largest window.
    _state->started = inflateInit2(&_state->stream, 16 + 15) == Z_OK;
    _state->failed = !_state->started;
    _state->input.resize(kInflateChunk * 4);
}

GzipDeviceReader::~GzipDeviceReader()
{
    if (_state->started)
        inflateEnd(&_state->stream);
}

qsizetype GzipDeviceReader::read(char* buffer, qsizetype length)
{
    State& state = *_state;
    z_stream& stream = state.stream;
    if (state.failed)
        return -1;
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = uInt(std::min(length, kZlibMaximumChunk));
    const uInt wanted = stream.avail_out;
    while (stream.avail_out > 0 && !state.ended) {
        if (stream.avail_in == 0) {
            const qint64 got = state.device->read(state.input.data(), state.input.size());
            if (got < 0) {
                state.failed = true;
                return -1;
            }
            if (got == 0) {
                // The data ended inside a member.
                state.failed = true;
                return -1;
            }
            stream.next_in = reinterpret_cast<Bytef*>(state.input.data());
            stream.avail_in = uInt(got);
        }
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            // Another member may follow; nothing else may.
            if (stream.avail_in == 0 && state.device->atEnd()) {
                state.ended = true;
            } else {
                inflateReset(&stream);
            }
        } else if (rc != Z_OK) {
            state.failed = true;
            return -1;
        }
    }
    return qsizetype(wanted - stream.avail_out);
}

namespace {

// One inflate call from bytes[consumed, length) into `out` after `produced`, growing `out` when it
// is full, up to one byte past `maximumLength` (which tells the caller the data went over it).
int inflateStep(z_stream& stream, const unsigned char* bytes, qsizetype length, qsizetype& consumed,
    QByteArray& out, qsizetype& produced, qsizetype maximumLength)
{
    if (produced == out.size())
        out.resize(std::min(maximumLength + 1, std::max(out.size() * 2, kInflateChunk)));
    const qsizetype inChunk = std::min(length - consumed, kZlibMaximumChunk);
    const qsizetype outChunk = std::min(out.size() - produced, kZlibMaximumChunk);
    stream.next_in = const_cast<Bytef*>(bytes + consumed);
    stream.avail_in = uInt(inChunk);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = uInt(outChunk);
    const int rc = inflate(&stream, Z_NO_FLUSH);
    produced += outChunk - qsizetype(stream.avail_out);
    consumed += inChunk - qsizetype(stream.avail_in);
    return rc;
}

} // namespace

QByteArray inflatedPrefixOfData(const QByteArray& data, qsizetype maximumLength)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype length = data.size();
    const qsizetype offset = std::max<qsizetype>(0, GzipHeaderCheck(bytes, length));
    z_stream stream {};
    if (length == 0 || inflateInit2(&stream, -15) != Z_OK)
        return {};
    QByteArray out;
    qsizetype consumed = offset;
    qsizetype produced = 0;
    for (;;) {
        if (produced == out.size() && out.size() > maximumLength)
            break;
        const int rc = inflateStep(stream, bytes, length, consumed, out, produced, maximumLength);
        // What inflated before a damaged block or the end of the input is all there is.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && stream.avail_out == 0))
            break;
    }
    inflateEnd(&stream);
    out.truncate(std::min(produced, maximumLength));
    return out;
}

std::optional<QByteArray> uncompressedDataWithData(const QByteArray& data, qsizetype maximumLength)
{
    if (data.isEmpty())
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype length = data.size();

    qsizetype offset = GzipHeaderCheck(bytes, length);
    const bool hasGzipHeader = offset >= 0;
    if (!hasGzipHeader) {
        if (hasBadHeaderCrc(bytes, length)) {
            ADVANCED_LOG(
                "%@", QStringLiteral("*** uncompressedDataWithData: gzip header CRC does not match"));
            return std::nullopt;
        }
        ADVANCED_LOG("%@", QStringLiteral("*** bad Gzip format"));
        offset = 0;
    }

    z_stream stream {};
    int rc = inflateInit2(&stream, -15);
    if (rc != Z_OK) {
        ADVANCED_LOG("%@", QString::asprintf("failed to initialize to inflate: %s", zlibMessage(stream)));
        return std::nullopt;
    }

    // Start from the length the trailer claims, within what deflate could possibly expand the
    // input to; a lying trailer costs at most one reallocation or some slack.
    qsizetype capacity = kInflateChunk;
    if (hasGzipHeader && length - offset >= 8) {
        const qsizetype claimed = qsizetype(readLittleEndian32(bytes + length - 4));
        const qsizetype possible = (length - offset) * 1032 + kInflateChunk;
        capacity = std::clamp(claimed + 1, kInflateChunk, std::min(possible, maximumLength + 1));
    }
    capacity = std::min(capacity, maximumLength + 1);

    QByteArray out;
    out.resize(capacity);
    qsizetype consumed = offset;
    qsizetype produced = 0;
    auto fail = [&](const QString& line) -> std::optional<QByteArray> {
        ADVANCED_LOG("%@", line);
        inflateEnd(&stream);
        return std::nullopt;
    };

    // Concatenated members make one file, as gzip -d reads them; every member's trailer must match
    // its own data, and nothing but another member may follow one.
    for (;;) {
        const qsizetype memberStart = produced;
        uLong crc = crc32(0L, Z_NULL, 0);
        for (;;) {
            if (produced == out.size() && out.size() > maximumLength)
                return fail(QStringLiteral("*** uncompressedDataWithData: inflated data exceeds %1 bytes")
                                .arg(maximumLength));
            const qsizetype before = produced;
            rc = inflateStep(stream, bytes, length, consumed, out, produced, maximumLength);
            crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData() + before), uInt(produced - before));
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_OK || (rc == Z_BUF_ERROR && stream.avail_out == 0))
                continue;
            // Damaged data, or input used up before the end of the deflate stream.
            return fail(QString::asprintf(
                "failed to inflate at %08x: %s\n", unsigned(quintptr(bytes)), zlibMessage(stream)));
        }
        if (produced > maximumLength)
            return fail(QStringLiteral("*** uncompressedDataWithData: inflated data exceeds %1 bytes")
                            .arg(maximumLength));
        if (!hasGzipHeader)
            break;
        // Without the trailer check a damaged member whose deflate stream still parses would be
        // read as good data.
        if (length - consumed < 8)
            return fail(QStringLiteral("*** uncompressedDataWithData: gzip trailer missing"));
        const std::uint32_t storedCrc = readLittleEndian32(bytes + consumed);
        const std::uint32_t storedSize = readLittleEndian32(bytes + consumed + 4);
        if (storedCrc != std::uint32_t(crc) || storedSize != std::uint32_t(produced - memberStart))
            return fail(QStringLiteral("*** uncompressedDataWithData: gzip trailer does not match the data"));
        consumed += 8;
        if (consumed == length)
            break;
        const qsizetype next = GzipHeaderCheck(bytes + consumed, length - consumed);
        if (next < 0)
            return fail(
                QStringLiteral("*** uncompressedDataWithData: %1 bytes of garbage after the gzip data")
                    .arg(length - consumed));
        consumed += next;
        inflateReset(&stream);
    }

    rc = inflateEnd(&stream);
    if (rc != Z_OK) {
        ADVANCED_LOG("%@", QString::asprintf("failed to end inflating: %s\n", zlibMessage(stream)));
        return std::nullopt;
    }

    out.resize(produced);
    if (out.capacity() - produced > produced / 4 + kInflateChunk)
        out.squeeze();
    return out;
}

} // namespace ziv
