// The cipher of encrypted document packages: OpenSSL's salted password encryption (the key and
// initialisation vector made from the key text and salt by EVP_BytesToKey with MD5, one round),
// so a data file can be checked with `openssl enc -d -des3 -md md5`.
//
// The package format fixes weak choices that we keep only because existing files use them:
// triple DES, an MD5 key derivation of one round, and a salt derived from the key text alone
// (equal data under one password gives equal bytes). Single DES is read, never written.
#pragma once

#include <QByteArray>
#include <QString>

namespace ziv {

class CustomCrypto {
public:
    explicit CustomCrypto(const QByteArray& symmetricKey);

    void setClearTextWithData(const QByteArray& data) { _clearText = data; }
    void setCipherText(const QByteArray& data) { _cipherText = data; }
    void setSalt(const QByteArray& salt) { _saltData = salt; }
    const QByteArray& clearTextAsData() const { return _clearText; }
    const QByteArray& cipherTextAsData() const { return _cipherText; }
    const QByteArray& symmetricKey() const { return _symmetricKey; }
    bool isSymmetric() const { return _isSymmetric; }

    // By the library's cipher name ("des3", "des"); a null array on any failure (logged).
    QByteArray encrypt(const QString& cipherName);
    QByteArray decrypt(const QString& cipherName);
    // The clear text of every whole block, unpadded and unchecked, for reading what a cut or
    // damaged file still holds; null on failure.
    QByteArray decryptWholeBlocks(const QString& cipherName);

    // PBKDF2 with HMAC-SHA1 over the UTF-8 bytes of both texts; null on failure.
    static QByteArray getKeyDataWithLength(int length, const QString& password, const QString& salt);
    static QByteArray getKeyDataWithLength(
        int length, const QString& password, const QString& salt, int iterations);

    // Whether the library can give single DES (it lives in OpenSSL's legacy provider).
    static bool isSingleDesAvailable();

private:
    QByteArray decryptBlocks(const QString& cipherName, bool wholeBlocksOnly);

    QByteArray _symmetricKey;
    QByteArray _cipherText;
    QByteArray _clearText;
    QByteArray _saltData;
    bool _isSymmetric = true;
};

// The text the salt of every enciphered data file is derived from. Built into the format
// ("wrenfoxy"); kept as the user default "global.cipherSaltText" so that it is no constant
// of the code. Changing it changes only files written afterwards: the salt travels in each file.
QString cipherSaltText();

// "Salted__" + salt + triple-DES ciphertext; null for empty data or a failing cipher.
QByteArray encryptDataWithKey(const QByteArray& data, const QString& keyText);
// The plain data ("des3", then "des"), or null.
QByteArray decryptDataWithKey(const QByteArray& data, const QString& keyText);
// As decryptDataWithKey, for a file cut short or damaged: the clear text of its whole blocks with
// the first cipher whose result is an archive (whose padding, if any, is left on).
QByteArray decryptedBlocksWithKey(const QByteArray& data, const QString& keyText);

} // namespace ziv
