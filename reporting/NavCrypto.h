#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Hashes, signatures and the token cipher of the authority's interface.
namespace NavCrypto {

// 128 upper-case hexadecimal digits.
QString sha512Hex(const QByteArray& data);
QString sha3_512Hex(const QByteArray& data);

// True for a text that already is a SHA-512 digest in upper-case hex (the stored password form).
bool isSha512Hex(const QString& s);

// Signature of a request: SHA3-512 of request id + short timestamp + signature key + extra
// (the submission appends the hashes of its invoices).
QString requestSignature(const QString& requestId, const QString& shortTimestamp, const QString& signKey,
                         const QString& extra = {});

// Hash of one invoice of a submission, appended to the submission's signature input.
QString invoiceHash(const QString& operation, const QString& base64Data);

// The exchange token: the first three AES-128-ECB blocks of the decoded token, decrypted
// one by one. Empty when the key is not 16 bytes or the data is shorter than 48 bytes.
std::optional<QByteArray> decryptToken(const QByteArray& encrypted, const QByteArray& key);
// The reverse, with PKCS#7 padding, as the authority sends it (used by the test service).
QByteArray encryptToken(const QByteArray& plain, const QByteArray& key);

// CRC-32 (zlib) of the bytes, as an unsigned decimal text.
QString crc32Text(const QByteArray& data);

} // namespace NavCrypto
