// The cipher of encrypted packages: its byte layout, determinism, the salt-less form, the
// single-DES fall-back and failures.
#include "document/CustomCrypto.h"
#include "document/PasswordPanelController.h"
#include "storage_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace ziv;
using namespace ziv::test;

// The file starts with an 8-byte marker and an 8-byte salt, and the cipher text follows from byte
// 16. The salt is derived from the key text, not drawn at random, which is why equal input gives
// equal bytes.
TEST(PackageCipher, LayoutIsSaltedAndTheSameEveryTime)
{
    const QString key = keyTextForPassword(QStringLiteral("secret"));
    ASSERT_EQ(key.size(), 32);
    const QByteArray clear = QByteArrayLiteral("an archive of the document attributes");
    const QByteArray once = encryptDataWithKey(clear, key);
    const QByteArray twice = encryptDataWithKey(clear, key);
    ASSERT_GT(once.size(), 16);
    EXPECT_EQ(once, twice);
    EXPECT_TRUE(once.startsWith("Salted__"));
    EXPECT_EQ(once.mid(8, 8), CustomCrypto::getKeyDataWithLength(8, key, QStringLiteral("wrenfoxy")));
    // Another file under the same password carries the same salt.
    EXPECT_EQ(encryptDataWithKey(QByteArrayLiteral("other"), key).left(16), once.left(16));
    // DES works on blocks of 8 bytes and pads the last one: the 37 bytes of clear text become 40,
    // so the whole is 56 bytes long.
    EXPECT_EQ((once.size() - 16) % 8, 0);
    EXPECT_EQ(decryptDataWithKey(once, key), clear);
}

TEST(PackageCipher, KeyTextsOfPasswords)
{
    // Non-ASCII passwords work through their digest; the digest is of the UTF-8 bytes.
    const QString key = keyTextForPassword(QStringLiteral("pässwörd ✓"));
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key, key.toLower());
    const QByteArray data = QByteArrayLiteral("text");
    EXPECT_EQ(decryptDataWithKey(encryptDataWithKey(data, key), key), data);
    EXPECT_NE(key, keyTextForPassword(QStringLiteral("passwort")));
}

TEST(PackageCipher, FailuresAnswerNothing)
{
    const QString key = keyTextForPassword(QStringLiteral("right"));
    // The 300 bytes are padded to 304, which makes 320 with the header. The damaged cases below
    // are cut from this one good file.
    const QByteArray sealed = encryptDataWithKey(QByteArray(300, 'x'), key);
    struct Case {
        const char* name;
        QByteArray data;
        QString key;
    };
    QByteArray flipped = sealed;
    // Index 317 of 320 lies in the last block, the one that holds the padding, so the change shows
    // when the padding is checked at the end.
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x55);
    const Case cases[] = {
        {"wrong key", sealed, keyTextForPassword(QStringLiteral("wrong"))},
        {"empty data", QByteArray(), key},
        {"truncated", sealed.left(sealed.size() - 5), key},
        {"header only", sealed.left(16), key},
        {"garbled tail", flipped, key},
    };
    LogLines log;
    for (const Case& c : cases)
        EXPECT_TRUE(decryptDataWithKey(c.data, c.key).isEmpty()) << c.name;
    // Empty clear text gives an empty result, not a header followed by a block of padding.
    EXPECT_TRUE(encryptDataWithKey(QByteArray(), key).isEmpty());
    // The cipher name can be chosen only on CustomCrypto itself, since encryptDataWithKey takes
    // just the data and the key.
    CustomCrypto crypto(key.toLatin1());
    crypto.setClearTextWithData("x");
    EXPECT_TRUE(crypto.encrypt(QStringLiteral("no-such-cipher")).isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("*** can not get cipher: no-such-cipher")));
}

TEST(PackageCipher, DataWithoutSaltIsDecipheredWholly)
{
    const QByteArray key = keyTextForPassword(QStringLiteral("k")).toLatin1();
    CustomCrypto writer(key);
    // These 29 bytes are padded to 32, more than the 16 of a header, so length alone does not show
    // that the salt is absent; the missing marker does.
    writer.setClearTextWithData(QByteArrayLiteral("no salt here, just the cipher"));
    const QByteArray cipherText = writer.encrypt(QStringLiteral("des3"));
    ASSERT_FALSE(cipherText.isEmpty());
    EXPECT_FALSE(cipherText.startsWith("Salted__"));
    EXPECT_EQ(decryptDataWithKey(cipherText, QString::fromLatin1(key)), writer.clearTextAsData());

    // Short data: a block of 8 bytes (16 or less) is read without salt.
    CustomCrypto shortWriter(key);
    shortWriter.setClearTextWithData(QByteArrayLiteral("abc"));
    const QByteArray shortText = shortWriter.encrypt(QStringLiteral("des3"));
    EXPECT_EQ(shortText.size(), 8);
    EXPECT_EQ(decryptDataWithKey(shortText, QString::fromLatin1(key)), QByteArrayLiteral("abc"));
}

TEST(PackageCipher, SingleDesFilesAreReadOrFailClearly)
{
    const QString key = keyTextForPassword(QStringLiteral("old"));
    CustomCrypto writer(key.toLatin1());
    writer.setClearTextWithData(QByteArrayLiteral("written by an old version with single DES"));
    // The salt must be set before encrypt, and it has to be the same eight characters that the
    // header built below carries.
    writer.setSalt(QByteArrayLiteral("12345678"));
    LogLines log;
    const QByteArray cipherText = writer.encrypt(QStringLiteral("des"));
    // Without single DES in the installed OpenSSL, encrypt must answer with nothing and log the
    // cipher name. Only then is the rest skipped.
    if (!CustomCrypto::isSingleDesAvailable()) {
        EXPECT_TRUE(cipherText.isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("*** can not get cipher: des")));
        GTEST_SKIP() << "the OpenSSL legacy provider is not installed";
    }
    // CustomCrypto returns the bare cipher text, so the marker and salt are put in front by hand.
    // The reader is not told which cipher was used and has to arrive at single DES by itself.
    const QByteArray file = QByteArrayLiteral("Salted__12345678") + cipherText;
    EXPECT_EQ(decryptDataWithKey(file, key), writer.clearTextAsData());
}

// The files can be checked with OpenSSL's own tool, given the key text as password.
TEST(PackageCipher, OpensslToolReadsTheFiles)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (tool.isEmpty())
        GTEST_SKIP() << "no openssl command";
    const QString key = keyTextForPassword(QStringLiteral("tool"));
    const QByteArray clear = QByteArrayLiteral("checked by the command-line tool");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tool reads its password from this variable, so the name must match the one in the env:
    // argument below.
    environment.insert(QStringLiteral("ZIV_KEY"), key);
    process.setProcessEnvironment(environment);
    // The tool takes the salt from the file header but not the digest, so md5 has to be named for
    // it to derive the same key.
    process.start(tool,
        {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-des3"), QStringLiteral("-md"),
            QStringLiteral("md5"), QStringLiteral("-pass"), QStringLiteral("env:ZIV_KEY")});
    ASSERT_TRUE(process.waitForStarted());
    process.write(encryptDataWithKey(clear, key));
    // Closing the channel gives the tool its end of input. Without it the tool would go on waiting
    // for more data and waitForFinished would run into its time limit.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.readAllStandardOutput(), clear);
}

TEST(PackageCipher, OpenPanelAsksAgainOnEmptyAndCancels)
{
    ScriptedPrompt prompt;
    prompt.openAnswers = {QStringLiteral(""), QStringLiteral(""), QStringLiteral("pw")};
    EXPECT_EQ(
        PasswordPanelController(&prompt).setOpenPassword(QStringLiteral("a.ziv2")), keyTextForPassword("pw"));
    // All three scripted answers are used up: the first two each lead to another question, and the
    // third ends the loop.
    EXPECT_EQ(prompt.openAsked, 3);
    // A null string stands for the cancelled panel and comes back as a null key; the controller
    // without a prompt answers the same way.
    prompt.openAnswers = {QString()};
    EXPECT_TRUE(PasswordPanelController(&prompt).setOpenPassword(QStringLiteral("a.ziv2")).isNull());
    EXPECT_TRUE(PasswordPanelController(nullptr).setOpenPassword(QStringLiteral("a.ziv2")).isNull());
}
