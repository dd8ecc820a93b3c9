// MD5 digests (OpenSSL's EVP interface), for the names and checks that the document format fixes.
#pragma once

#include <QByteArray>

namespace ziv {

// The 16 bytes of the MD5 digest of the data; empty only when the library fails.
QByteArray md5Digest(const QByteArray& data);

} // namespace ziv
