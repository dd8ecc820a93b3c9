// The import fuzzer's seed corpus, run as an ordinary test: every seed, every prefix of it and a
// garbled copy keep the readers' properties.
#include "../../fuzz/import_formats_fuzz_check.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(ImportFuzzSeeds, EverySeedItsPrefixesAndGarbledCopiesHoldTheReaderProperties)
{
    const QDir seeds(QStringLiteral(ZIV_TEST_DATA "/import_seeds"));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 5);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        auto check = [](const QByteArray& data) {
            ziv::importFormatsFuzzCheck(reinterpret_cast<const std::uint8_t*>(data.constData()), size_t(data.size()));
        };
        check(bytes);
        for (qsizetype n = 0; n < bytes.size(); ++n)
            check(bytes.left(n));
        for (qsizetype i = 0; i < bytes.size(); i += 7)
            bytes[i] = char(bytes[i] ^ 0x5a);
        check(bytes);
    }
}
