// The copied-items fuzzer's seed corpus, run as an ordinary test: each seed is read as the fuzz
// target reads it, and the well-formed seeds decode. ZIV_WRITE_PASTEBOARD_SEEDS writes the seeds
// anew (after a change of the record format).
#include "pasteboard_support.h"

#include "platform/values/Archiver.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace ziv::test {
namespace {

const QString kPasteboardItemsCorpus = QStringLiteral(ZIV_SOURCE_DIR "/fuzz/corpus/pasteboard_items");

std::vector<std::pair<QString, QByteArray>> seeds()
{
    PasteboardFixture f;
    f.child("root", "a");
    f.children("a", "a", 2);
    f.child("root", "b");
    setText(f["a1"], FieldComment, QStringLiteral("note"));
    f["b"]->setObjectDirectly(true, KeyCheck, FieldItem);
    f.relayout();
    const Ref<Array> records = ControllerDocument::copyRecordsForItems({f["a"], f["b"]});
    const Ref<Dictionary> snippet
        = Dictionary::create({{SnippetOutlinesKey, records}, {SnippetTitleKey, QStringLiteral("t")}});
    return {
        {QStringLiteral("items"), archivedDataWithRootObject(records)},
        {QStringLiteral("snippet"), archivedDataWithRootObject(snippet)},
        {QStringLiteral("rtfd"), RTFDPasteboardData(*AttributedString::create(QStringLiteral("text")))},
    };
}

TEST(PasteboardItemsFuzzSeeds, EverySeedReadsAndTheWellFormedOnesDecode)
{
    if (qEnvironmentVariableIsSet("ZIV_WRITE_PASTEBOARD_SEEDS")) {
        QDir().mkpath(kPasteboardItemsCorpus);
        for (const auto& [name, bytes] : seeds()) {
            QFile file(kPasteboardItemsCorpus + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }
    QDir folder(kPasteboardItemsCorpus);
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const bool items = bool(decodeDocumentFormatPasteboardData(bytes));
        const bool snippet = bool(decodeOutlineSnippetData(bytes));
        const bool rtfd = bool(attributedStringWithRTFDPasteboardData(bytes));
        EXPECT_TRUE(items || snippet || rtfd) << name.toStdString();
        // Every cut of a seed is refused or read, never a crash.
        for (qsizetype cut = 0; cut < bytes.size(); cut += std::max<qsizetype>(1, bytes.size() / 64)) {
            decodeDocumentFormatPasteboardData(bytes.left(cut));
            decodeOutlineSnippetData(bytes.left(cut));
            attributedStringWithRTFDPasteboardData(bytes.left(cut));
        }
    }
}

} // namespace
} // namespace ziv::test
