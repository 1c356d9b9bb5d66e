/*
 * Builds the replies a simulated server gives to two kinds of request, without sending them
 * itself. The gate check gets a status code and a JSON body, taken from a file when one is
 * configured and otherwise from built-in texts picked by severity. The update feed is a separate,
 * stateless path that formats its arguments into an XML document. The two strings set at
 * construction are the only state, so calls need no particular order.
 */
#include "simulated_gate.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QStringList>
#include <QTextStream>
#include <QVariantMap>

SimulatedGate::SimulatedGate(QString severity, QString file)
    : m_severity(std::move(severity))
    , m_file(std::move(file))
{}

// The match is exact and case-sensitive: "warn" passes, "Warn" does not. The constructor does not
// run this check, and answer() treats an unlisted severity as "none".
bool SimulatedGate::isSeverity(const QString& text)
{
    return QStringList{QStringLiteral("none"), QStringLiteral("warn"), QStringLiteral("block"),
                       QStringLiteral("updateRequired")}
        .contains(text);
}

std::pair<int, QByteArray> SimulatedGate::answer() const
{
    QVariantMap outcome;
    // A configured file overrides the severity entirely. It is reopened on each call, so an edit
    // shows up in the next answer without rebuilding the object.
    if (!m_file.isEmpty()) {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "orvanta-sim: cannot read the gate file " << m_file << "\n";
            // This body carries neither outcome nor timestamp, unlike the 200 reply.
            return {500, QByteArrayLiteral("{\"success\":false}")};
        }
        // Text that does not parse, or whose root is not an object, becomes an empty map, so the
        // reply is still 200 with an empty outcome.
        outcome = QJsonDocument::fromJson(file.readAll()).toVariant().toMap();
    } else if (m_severity == QLatin1String("warn")) {
        outcome = {
            {QStringLiteral("severity"), m_severity},
            {QStringLiteral("displayTitle"), QStringLiteral("Abonnement bientôt échu")},
            {QStringLiteral("displayMessage"),
             QStringLiteral("L'abonnement du cabinet prend fin dans 5 jours.")},
            {QStringLiteral("warningSnoozeHours"), 24},
            {QStringLiteral("actionUrl"), QStringLiteral("https://orvanta.test/abonnement")}};
    } else if (m_severity == QLatin1String("block")) {
        outcome = {{QStringLiteral("severity"), m_severity},
                   {QStringLiteral("displayTitle"), QStringLiteral("Accès suspendu")},
                   {QStringLiteral("displayMessage"),
                    QStringLiteral("L'accès de ce poste est suspendu. Contactez le support.")},
                   {QStringLiteral("warningSnoozeHours"), 24},
                   {QStringLiteral("actionUrl"), QStringLiteral("https://orvanta.test/support")}};
    } else if (m_severity == QLatin1String("updateRequired")) {
        // The invalid QVariant for actionUrl is written as JSON null, so the key stays present
        // without a link.
        outcome = {{QStringLiteral("severity"), m_severity},
                   {QStringLiteral("displayTitle"), QStringLiteral("Mise à jour requise")},
                   {QStringLiteral("displayMessage"),
                    QStringLiteral("Cette version n'est plus prise en charge.")},
                   {QStringLiteral("warningSnoozeHours"), 24},
                   {QStringLiteral("actionUrl"), QVariant()}};
    } else {
        outcome = {{QStringLiteral("severity"), QStringLiteral("none")},
                   {QStringLiteral("displayTitle"), QString()},
                   {QStringLiteral("displayMessage"), QString()},
                   {QStringLiteral("warningSnoozeHours"), 24},
                   {QStringLiteral("actionUrl"), QVariant()}};
    }
    const QVariantMap answer{
        {QStringLiteral("success"), true},
        {QStringLiteral("outcome"), outcome},
        {QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    return {200, QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact)};
}

QByteArray SimulatedGate::appcast(const QString& channel, const QString& version,
                                  const QString& downloadBase)
{
    // Escaped once because %2 fills four places, including the enclosure's quoted url attribute,
    // where a raw quote or ampersand would break the XML.
    const QString escapedVersion = version.toHtmlEscaped();
    // The multi-argument arg() substitutes in one pass, so a "%2" inside the channel name is not
    // expanded again. Version 2.1.0 gives a url of downloadBase plus
    // /downloads/orvanta-2.1.0.tar.gz.
    const QString text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
            "sparkle\">\n"
            "  <channel>\n"
            "    <title>Orvanta (%1)</title>\n"
            "    <item>\n"
            "      <title>Orvanta %2</title>\n"
            "      <sparkle:version>%2</sparkle:version>\n"
            "      <sparkle:shortVersionString>%2</sparkle:shortVersionString>\n"
            "      <description>Version de démonstration du canal %1.</description>\n"
            "      <pubDate>%3</pubDate>\n"
            "      <enclosure url=\"%4/downloads/orvanta-%2.tar.gz\" sparkle:os=\"linux\" "
            "length=\"1\" type=\"application/octet-stream\"/>\n"
            "    </item>\n"
            "  </channel>\n"
            "</rss>\n")
            .arg(channel.toHtmlEscaped(), escapedVersion,
                 QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date),
                 downloadBase.toHtmlEscaped());
    return text.toUtf8();
}
