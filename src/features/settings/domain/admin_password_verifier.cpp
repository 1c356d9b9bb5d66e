/*
 * Reads, writes and checks a salted PBKDF2 password hash kept as one line of text. The constructor
 * parses that text once; if it is malformed, m_stored stays empty and verify refuses every
 * password. verify derives a key from the typed password with the stored salt and iterations and
 * compares the two keys. hashPassword goes the other way, from salt through deriveKey to format.
 */
#include "src/features/settings/domain/admin_password_verifier.h"

#include "platform/storage/app_config.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace orvanta {

namespace {
std::optional<QByteArray> decodeBase64(const QString& text)
{
    // Without the abort flag Qt skips invalid characters, and a damaged text would decode to other
    // bytes instead of being rejected.
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return result.decoded;
}
} // namespace

AdminPasswordVerifier::AdminPasswordVerifier(const QString& storedHash)
    : m_stored(parse(storedHash))
{}

AdminPasswordVerifier AdminPasswordVerifier::fromConfig()
{
    return AdminPasswordVerifier(AppConfig::current().string(QStringLiteral("administration"),
                                                             QStringLiteral("passwordHash")));
}

std::optional<AdminPasswordVerifier::StoredHash>
AdminPasswordVerifier::parse(const QString& storedHash)
{
    // Base64 has no "$", so a well-formed text splits into exactly four parts. Only whitespace
    // around the whole text is forgiven.
    const QStringList parts = storedHash.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(kScheme)) {
        return std::nullopt;
    }
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // toInt also fails on overflow, so 3000000000 is rejected just like 0 or plain letters.
    if (!ok || iterations < 1) {
        return std::nullopt;
    }
    const auto salt = decodeBase64(parts[2]);
    const auto key = decodeBase64(parts[3]);
    // A key of another length could never equal the 32 bytes that deriveKey produces, so it counts
    // as malformed.
    if (!salt || salt->isEmpty() || !key || key->size() != kKeyBytes) {
        return std::nullopt;
    }
    return StoredHash{iterations, *salt, *key};
}

// Does not validate its input: parse reads the result back only if iterations is at least 1, the
// salt is not empty and the key has 32 bytes.
QString AdminPasswordVerifier::format(const StoredHash& hash)
{
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(hash.iterations)
        .arg(QString::fromLatin1(hash.salt.toBase64()), QString::fromLatin1(hash.key.toBase64()));
}

// Shared by hashing and checking, so both use the same parameters. Changing the digest or the
// password encoding would make existing stored hashes stop matching.
QByteArray AdminPasswordVerifier::deriveKey(const QString& password, const QByteArray& salt,
                                            int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}

bool AdminPasswordVerifier::verify(const QString& password) const
{
    if (!m_stored) {
        return false;
    }
    const QByteArray key = deriveKey(password, m_stored->salt, m_stored->iterations);
    return constantTimeEquals(key, m_stored->key);
}

QString AdminPasswordVerifier::hashPassword(const QString& password, int iterations)
{
    // The buffer starts uninitialised because the loop writes each byte, with a value from 0 to
    // 255.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& byte : salt) {
        byte = static_cast<char>(random->bounded(256));
    }
    return hashPassword(password, salt, iterations);
}

QString AdminPasswordVerifier::hashPassword(const QString& password, const QByteArray& salt,
                                            int iterations)
{
    return format(StoredHash{iterations, salt, deriveKey(password, salt, iterations)});
}

bool AdminPasswordVerifier::constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // Every byte of the longer text is visited; a length difference counts as a difference.
    const qsizetype length = std::max(a.size(), b.size());
    // Differences are only ever added with OR, so one that is found cannot be cancelled later. For
    // lengths 2 and 3 this starts at 1, and the result is false even if the third byte is 0, the
    // value used for padding.
    unsigned int difference = a.size() == b.size() ? 0U : 1U;
    for (qsizetype i = 0; i < length; ++i) {
        const auto left = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto right = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= static_cast<unsigned int>(left ^ right);
    }
    return difference == 0;
}

} // namespace orvanta
