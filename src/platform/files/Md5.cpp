/*
 * Computes the MD5 digest of a whole byte array in one pass, using an OpenSSL context that is
 * freed on every return path.
 */
#include "platform/files/Md5.h"

#include <openssl/evp.h>

#include <memory>

namespace ziv {

QByteArray md5Digest(const QByteArray& data)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1
        || EVP_DigestUpdate(context.get(), data.constData(), size_t(data.size())) != 1
        || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return {};
    // The buffer has room for the largest digest; only the 16 bytes filled are copied.
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

} // namespace ziv
