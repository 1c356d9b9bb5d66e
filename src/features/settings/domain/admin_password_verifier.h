#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// Checks a typed administration password against the salted hash of the installation's
// configuration ("administration" / "passwordHash"). The configuration never holds the password
// itself, only "pbkdf2-sha256$ITERATIONS$SALT_BASE64$HASH_BASE64" (PBKDF2-HMAC-SHA256 of the
// password's UTF-8 bytes, 32-byte key). Without a readable hash nothing unlocks.
class AdminPasswordVerifier {
public:
    static constexpr const char* kScheme = "pbkdf2-sha256";
    static constexpr int kDefaultIterations = 120000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kKeyBytes = 32;

    struct StoredHash {
        int iterations = 0;
        QByteArray salt;
        QByteArray key;
    };

    explicit AdminPasswordVerifier(const QString& storedHash);
    // The verifier of the current configuration.
    static AdminPasswordVerifier fromConfig();

    // Whether a well-formed hash is configured.
    bool isConfigured() const { return m_stored.has_value(); }
    // The typed text exactly as typed (case-sensitive, nothing trimmed). Always false when no
    // hash is configured. Slow on purpose (the hash's iterations): call it off the UI thread.
    bool verify(const QString& password) const;

    static std::optional<StoredHash> parse(const QString& storedHash);
    static QString format(const StoredHash& hash);
    static QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations);
    // The configuration text for a password, with a fresh random salt.
    static QString hashPassword(const QString& password, int iterations = kDefaultIterations);
    static QString hashPassword(const QString& password, const QByteArray& salt, int iterations);
    // Compares in a time that depends only on the lengths, never on where the bytes differ.
    static bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

private:
    std::optional<StoredHash> m_stored;
};

} // namespace orvanta
