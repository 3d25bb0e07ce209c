/*
 * Computes the hashes and the token cipher of the authority's interface using Qt's hash functions,
 * OpenSSL's EVP cipher and zlib. Digests come out as upper-case hex. The request signature and the
 * invoice hash are SHA3-512 of concatenated UTF-8 text. Decryption and encryption of the token
 * share one AES-128-ECB helper.
 */
#include "reporting/NavCrypto.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <openssl/evp.h>
#include <zlib.h>
#include <memory>

namespace NavCrypto {

QString sha512Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha512).toHex().toUpper());
}

QString sha3_512Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha3_512).toHex().toUpper());
}

bool isSha512Hex(const QString& s)
{
    // Only upper-case digits match, as sha512Hex produces them; a lower-case digest does not.
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{128}$"));
    return re.match(s).hasMatch();
}

QString requestSignature(const QString& requestId, const QString& shortTimestamp, const QString& signKey, const QString& extra)
{
    // The fields are joined with no separator, so the order of the arguments decides the digest.
    return sha3_512Hex((requestId + shortTimestamp + signKey + extra).toUtf8());
}

QString invoiceHash(const QString& operation, const QString& base64Data)
{
    return sha3_512Hex((operation + base64Data).toUtf8());
}

namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<QByteArray> ecb(const QByteArray& in, const QByteArray& key, bool encrypt, bool padding)
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // AES-128 needs exactly 16 key bytes; any other length returns nullopt before the cipher is
    // set up.
    if (!ctx || key.size() != 16)
        return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    // With padding on, ECB adds at most one 16-byte block, so the spare 32 bytes always suffice;
    // the array is trimmed to the real length afterwards.
    QByteArray out(in.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(in.constData()), int(in.size())) != 1)
        return std::nullopt;
    // Without padding, Final fails when the input is not a multiple of 16 bytes; decryptToken
    // passes exactly 48.
    if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
        return std::nullopt;
    out.resize(n1 + n2);
    return out;
}
} // namespace

std::optional<QByteArray> decryptToken(const QByteArray& encrypted, const QByteArray& key)
{
    // For example, a 64-byte token (48 data bytes plus one padding block) has only its first 48
    // bytes decrypted.
    if (encrypted.size() < 48)
        return std::nullopt;
    // Three blocks, decrypted independently; the padding block is never looked at.
    return ecb(encrypted.left(48), key, false, false);
}

QByteArray encryptToken(const QByteArray& plain, const QByteArray& key)
{
    // A cipher failure or a wrong key length gives an empty array, not an error.
    return ecb(plain, key, true, true).value_or(QByteArray());
}

QString crc32Text(const QByteArray& data)
{
    // zlib's start value for the sum; the result is printed unsigned, so an empty input gives "0".
    uLong c = crc32(0L, Z_NULL, 0);
    c = crc32(c, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    return QString::number(quint32(c));
}

} // namespace NavCrypto
