/*
 * Enciphers and deciphers byte arrays with a key text through OpenSSL, and derives key bytes with
 * PBKDF2. encryptDataWithKey derives a salt, gives key, clear text and salt to a CustomCrypto, and
 * puts the 16-byte header before its result; the two reading functions hand over the whole data,
 * and decryptBlocks takes the salt back out of that header. The input must be set before encrypt
 * or a decrypt method is called, since these answer a null array for empty input. A CustomCrypto
 * keeps its input across calls, so one object can try a second cipher on the same bytes.
 */
#include "document/CustomCrypto.h"
#include "platform/values/Archiver.h"

#include "platform/services/UserDefaults.h"
#include "toolbox/AdvancedLog.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

namespace ziv {

namespace {

const QByteArray kSaltedMagic = QByteArrayLiteral("Salted__");

// Loaded once for the process: loading a provider explicitly stops OpenSSL from loading the
// default one by itself, so both are loaded together. Without the legacy provider single DES
// cannot be fetched and reading such a file fails with a log line.
bool loadProviders()
{
    static bool legacy = false;
    static std::once_flag once;
    // Kept for the life of the process.
    [[maybe_unused]] static OSSL_PROVIDER* defaultProvider = nullptr;
    static OSSL_PROVIDER* legacyProvider = nullptr;
    // call_once holds back other threads until the loading is done, so the read of legacy after it
    // sees the final answer.
    std::call_once(once, [] {
        defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
        legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
        legacy = legacyProvider != nullptr;
        if (!legacy)
            ADVANCED_LOG(
                "*** the OpenSSL legacy provider is not available: single DES files cannot be read.");
    });
    return legacy;
}

struct CipherDeleter {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherDeleter>;
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// The caller owns the fetched cipher. An empty name is never passed to OpenSSL; it gives null and
// the same log line as an unknown one.
CipherPtr fetchCipher(const QString& name)
{
    loadProviders();
    CipherPtr cipher(
        name.isEmpty() ? nullptr : EVP_CIPHER_fetch(nullptr, name.toLatin1().constData(), nullptr));
    if (!cipher)
        ADVANCED_LOG("*** can not get cipher: %@", name);
    return cipher;
}

bool deriveKey(const EVP_CIPHER* cipher, const QByteArray& keyData, const QByteArray& salt,
    unsigned char* key, unsigned char* iv)
{
    // EVP_BytesToKey reads exactly 8 bytes behind the salt pointer, so a salt of another length is
    // left out altogether rather than passed on.
    const unsigned char* saltBytes
        = salt.size() == 8 ? reinterpret_cast<const unsigned char*>(salt.constData()) : nullptr;
    // The answer is the key length, with 0 for failure. The digest and the count of 1 are part of
    // the file format: with others, existing files would give another key. Both buffers must have
    // room for the longest key and vector, as the EVP_MAX sizes of the callers do.
    return EVP_BytesToKey(cipher, EVP_md5(), saltBytes,
               reinterpret_cast<const unsigned char*>(keyData.constData()), int(keyData.size()), 1, key, iv)
        > 0;
}

} // namespace

CustomCrypto::CustomCrypto(const QByteArray& symmetricKey)
    : _symmetricKey(symmetricKey)
{
    loadProviders();
}

// Answers the bare ciphertext, without header or salt; encryptDataWithKey adds those. _cipherText
// is replaced only after the final step has succeeded, so a failure leaves the earlier one in
// place.
QByteArray CustomCrypto::encrypt(const QString& cipherName)
{
    if (_clearText.isEmpty())
        return {};
    CipherPtr cipher = fetchCipher(cipherName);
    if (!cipher)
        return {};
    unsigned char key[EVP_MAX_KEY_LENGTH];
    unsigned char iv[EVP_MAX_IV_LENGTH];
    ContextPtr context(EVP_CIPHER_CTX_new());
    if (!context || !deriveKey(cipher.get(), _symmetricKey, _saltData, key, iv)
        || EVP_EncryptInit_ex(context.get(), cipher.get(), nullptr, key, iv) != 1) {
        ADVANCED_LOG("*** encrypt init failed.");
        return {};
    }
    // Padding adds between one byte and a whole block: with blocks of 8, 20 clear bytes become 24
    // and 24 become 32. One block of extra room therefore holds the result.
    QByteArray out(_clearText.size() + EVP_CIPHER_get_block_size(cipher.get()) + 1, Qt::Uninitialized);
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
            reinterpret_cast<const unsigned char*>(_clearText.constData()), int(_clearText.size()))
        != 1) {
        ADVANCED_LOG("*** encrypt update  failed.");
        return {};
    }
    int last = 0;
    if (EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last)
        != 1) {
        ADVANCED_LOG("*** encrypt final failed.");
        return {};
    }
    // written counts the bytes of the update step and last those of the padded final block; the
    // spare room after them is cut off.
    out.truncate(written + last);
    _cipherText = out;
    return out;
}

QByteArray CustomCrypto::decrypt(const QString& cipherName)
{
    return decryptBlocks(cipherName, false);
}

QByteArray CustomCrypto::decryptWholeBlocks(const QString& cipherName)
{
    return decryptBlocks(cipherName, true);
}

// Shared by both decrypt methods. The salt comes from the data's own header, not from setSalt, and
// _clearText is replaced only when there is a result.
QByteArray CustomCrypto::decryptBlocks(const QString& cipherName, bool wholeBlocksOnly)
{
    if (_cipherText.isEmpty())
        return {};
    CipherPtr cipher = fetchCipher(cipherName);
    if (!cipher)
        return {};
    QByteArray salt;
    qsizetype start = 0;
    // The header is 8 bytes of magic and 8 of salt, and counts as one only if something follows
    // it. Data without it is deciphered from its first byte with a key made without salt.
    if (_cipherText.size() > 16 && _cipherText.startsWith(kSaltedMagic)) {
        salt = _cipherText.mid(8, 8);
        start = 16;
    }
    unsigned char key[EVP_MAX_KEY_LENGTH];
    unsigned char iv[EVP_MAX_IV_LENGTH];
    ContextPtr context(EVP_CIPHER_CTX_new());
    if (!context || !deriveKey(cipher.get(), _symmetricKey, salt, key, iv)
        || EVP_DecryptInit_ex(context.get(), cipher.get(), nullptr, key, iv) != 1) {
        ADVANCED_LOG("*** decrypt initialization failed.");
        return {};
    }
    const int blockSize = EVP_CIPHER_get_block_size(cipher.get());
    qsizetype length = _cipherText.size() - start;
    if (wholeBlocksOnly) {
        // Padding can be set only once the context has its cipher, so this follows the init. With
        // it off, the final step does not check or strip the last block, but it fails on a partial
        // one, hence the cut: 45 bytes with a header leave 29, of which 24 are read in blocks of
        // 8.
        EVP_CIPHER_CTX_set_padding(context.get(), 0);
        length -= length % std::max(blockSize, 1);
        if (length <= 0)
            return {};
    }
    QByteArray out(length + blockSize + 1, Qt::Uninitialized);
    int written = 0;
    if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
            reinterpret_cast<const unsigned char*>(_cipherText.constData() + start), int(length))
        != 1) {
        ADVANCED_LOG("*** decrypt update failed.");
        return {};
    }
    int last = 0;
    // With padding on, this step fails when the last block does not end in valid padding, as after
    // a wrong key or cipher; decryptDataWithKey then goes on to its second cipher.
    if (EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last)
        != 1) {
        ADVANCED_LOG("*** decrypt final failed.");
        return {};
    }
    out.truncate(written + last);
    // Padding of a single block decrypts to nothing; nothing is no clear text.
    if (out.isEmpty())
        return {};
    _clearText = out;
    return out;
}

// The salt in encryptDataWithKey comes from these 1000 rounds. Another count would alter the salt
// of newly written files, while older ones still open with the salt they carry.
QByteArray CustomCrypto::getKeyDataWithLength(int length, const QString& password, const QString& salt)
{
    return getKeyDataWithLength(length, password, salt, 1000);
}

QByteArray CustomCrypto::getKeyDataWithLength(
    int length, const QString& password, const QString& salt, int iterations)
{
    if (length <= 0 || iterations <= 0)
        return {};
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray saltBytes = salt.toUtf8();
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC_SHA1(passwordBytes.constData(), int(passwordBytes.size()),
            reinterpret_cast<const unsigned char*>(saltBytes.constData()), int(saltBytes.size()), iterations,
            length, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        return {};
    return out;
}

// Fetches directly instead of through fetchCipher, so that a mere question logs no missing cipher.
bool CustomCrypto::isSingleDesAvailable()
{
    if (!loadProviders())
        return false;
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "des", nullptr));
    return cipher != nullptr;
}

QString cipherSaltText()
{
    const QString text
        = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("global.cipherSaltText"));
    // An absent and an empty preference both fall back to the built-in text.
    return text.isEmpty() ? QStringLiteral("wrenfoxy") : text;
}

QByteArray encryptDataWithKey(const QByteArray& data, const QString& keyText)
{
    if (data.isEmpty())
        return {};
    const QByteArray salt = CustomCrypto::getKeyDataWithLength(8, keyText, cipherSaltText());
    if (salt.size() != 8)
        return {};
    // The key bytes are the Latin-1 form of the text here and in both readers; they must stay
    // alike or written files no longer open.
    CustomCrypto crypto(keyText.toLatin1());
    crypto.setClearTextWithData(data);
    crypto.setSalt(salt);
    const QByteArray cipherText = crypto.encrypt(QStringLiteral("des3"));
    if (cipherText.isEmpty())
        return {};
    return kSaltedMagic + salt + cipherText;
}

QByteArray decryptDataWithKey(const QByteArray& data, const QString& keyText)
{
    if (data.isEmpty())
        return {};
    CustomCrypto crypto(keyText.toLatin1());
    crypto.setCipherText(data);
    QByteArray clear = crypto.decrypt(QStringLiteral("des3"));
    if (clear.isEmpty())
        clear = crypto.decrypt(QStringLiteral("des"));
    return clear;
}

QByteArray decryptedBlocksWithKey(const QByteArray& data, const QString& keyText)
{
    if (data.isEmpty())
        return {};
    CustomCrypto crypto(keyText.toLatin1());
    crypto.setCipherText(data);
    QByteArray clear = crypto.decryptWholeBlocks(QStringLiteral("des3"));
    // Without a padding check a wrong cipher still yields bytes, so the archive test decides which
    // cipher fits, and it is repeated on the second result.
    if (!isArchiveData(clear))
        clear = crypto.decryptWholeBlocks(QStringLiteral("des"));
    return isArchiveData(clear) ? clear : QByteArray();
}

} // namespace ziv
