// The gzip fuzzer's seed corpus, run as an ordinary test.
#include "../../fuzz/gzip_fuzz_check.h"

#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(GzipFuzzSeeds, EverySeedHoldsTheReaderProperties)
{
    const QDir seeds(QStringLiteral(ZIV_TEST_DATA "/gzip_seeds"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    // With a missing or empty directory entryList answers an empty list, and the loop below would
    // pass without checking a single seed.
    ASSERT_GE(names.size(), 10);
    ziv::test::LogCapture quiet;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The whole seed goes first. The prefixes after it step by 1 + size / 64, so 640 bytes
        // give 59 of them (0, 11, 22 and on) and larger seeds at most 64.
        ziv::gzipFuzzCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
        // Every prefix too: truncation is the commonest damage.
        for (qsizetype n = 0; n < bytes.size(); n += 1 + bytes.size() / 64)
            ziv::gzipFuzzCheck(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(n));
    }
}
