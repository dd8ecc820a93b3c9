// The package data-file fuzzer's seed corpus, run as an ordinary test: each seed decodes under
// its own extension (the damaged ones fail to), and every seed, truncated and garbled, holds the
// fuzzer's checks.
#include "../../fuzz/package_data_file_fuzz_check.h"

#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace ziv;

namespace {

const QString kCorpus = QStringLiteral(ZIV_SOURCE_DIR "/fuzz/corpus/package_data_file");

void check(const QByteArray& bytes)
{
    packageDataFileFuzzCheck(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

} // namespace

// Writes the seeds when ZIV_WRITE_PACKAGE_SEEDS is set (to refresh the corpus after a format change).
TEST(PackageDataFileFuzzSeeds, SeedsDecodeAndSurviveDamage)
{
    if (qEnvironmentVariableIsSet("ZIV_WRITE_PACKAGE_SEEDS")) {
        QDir().mkpath(kCorpus);
        const Ref<Dictionary> root = Dictionary::create(
            {{"1", Dictionary::create({{"_field_text", Dictionary::create({{"value", "seed"}})}})},
                {"2", Array::create({1, 2.5, "three", Value::data("4")})}});
        const QByteArray archive = archivedDataWithRootObject(root);
        for (const char* extension : {"", "cmp", "enc", "cpe"}) {
            const QString ext = QString::fromLatin1(extension);
            QFile file(kCorpus + QStringLiteral("/items") + (ext.isEmpty() ? QString() : u'.' + ext));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(encodePackageData(
                archive, extensionIsCompressed(ext), extensionIsEncrypted(ext), kPackageFuzzKeyText));
        }
        // Damage a user's files come with: a gzip member whose trailer does not match, and a cipher
        // text cut short inside a block.
        QByteArray compressed = encodePackageData(archive, true, false, kPackageFuzzKeyText);
        compressed[compressed.size() - 6] = char(compressed[compressed.size() - 6] ^ 0x01);
        QFile damagedCompressed(kCorpus + QStringLiteral("/damaged_items.cmp"));
        ASSERT_TRUE(damagedCompressed.open(QIODevice::WriteOnly));
        damagedCompressed.write(compressed);
        const QByteArray enciphered = encodePackageData(archive, false, true, kPackageFuzzKeyText);
        QFile damagedEnciphered(kCorpus + QStringLiteral("/damaged_items.enc"));
        ASSERT_TRUE(damagedEnciphered.open(QIODevice::WriteOnly));
        damagedEnciphered.write(enciphered.left(enciphered.size() - 5));
    }
    test::LogLines quiet;
    const QStringList seeds = QDir(kCorpus).entryList(QDir::Files);
    ASSERT_GE(seeds.size(), 6);
    ASSERT_TRUE(seeds.contains(QStringLiteral("damaged_items.cmp")));
    ASSERT_TRUE(seeds.contains(QStringLiteral("damaged_items.enc")));
    for (const QString& name : seeds) {
        QFile file(QDir(kCorpus).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const DecodedDataFile decoded
            = decodePackageDataFile(bytes, dataFileExtension(name), kPackageFuzzKeyText);
        if (name.startsWith(QStringLiteral("damaged"))) {
            EXPECT_NE(decoded.failure, DecodedDataFile::Failure::None) << name.toStdString();
            EXPECT_TRUE(decoded.root.isNil()) << name.toStdString();
        } else {
            EXPECT_EQ(decoded.failure, DecodedDataFile::Failure::None) << name.toStdString();
            EXPECT_TRUE(decoded.root.isDictionary()) << name.toStdString();
        }
        check(bytes);
        for (qsizetype cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 40)
            check(bytes.left(cut));
        QByteArray garbled = bytes;
        for (qsizetype i = 0; i < garbled.size(); i += 5) {
            garbled[i] = char(garbled[i] ^ 0xa5);
            check(garbled);
        }
    }
}
