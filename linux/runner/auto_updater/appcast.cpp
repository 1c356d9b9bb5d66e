/*
 * Reads an RSS update feed into an Appcast and picks the newest item that suits this machine.
 * parse walks rss, channel and item with a streaming reader; each nested reader must consume its
 * element to the end, so that the caller's loop goes on with the next sibling. bestUpdate then
 * filters the items by system and version, and resolveDownloadUrl makes an absolute web address
 * from an item. A bad document throws, while the other two steps answer with an empty value when
 * nothing fits.
 */
#include "linux/runner/auto_updater/appcast.h"

#include "linux/runner/auto_updater/version_comparator.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace orvanta {

namespace {
const QString kSparkleNamespace =
    QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// Compares the namespace URI, so the prefix a feed chooses for it does not matter.
bool isSparkle(const QXmlStreamReader& reader, QLatin1String name)
{
    return reader.namespaceUri() == kSparkleNamespace && reader.name() == name;
}

// Demands no namespace, so an extension's own "title" element cannot overwrite the RSS one.
bool isPlain(const QXmlStreamReader& reader, QLatin1String name)
{
    return reader.namespaceUri().isEmpty() && reader.name() == name;
}

QString sparkleAttribute(const QXmlStreamAttributes& attributes, const QString& name)
{
    return attributes.value(kSparkleNamespace, name).toString().trimmed();
}

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString readText(QXmlStreamReader& reader)
{
    // Text inside nested elements is kept and their tags are dropped; the reader's default mode
    // would treat such children as an error.
    return reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
}

AppcastItem readItem(QXmlStreamReader& reader)
{
    AppcastItem item;
    // Versions on the enclosure are held back until the loop ends, because elements may come in
    // any order and the item's own version elements win.
    QString enclosureVersion;
    QString enclosureShortVersion;
    while (reader.readNextStartElement()) {
        if (isPlain(reader, QLatin1String("title"))) {
            item.title = readText(reader);
        } else if (isPlain(reader, QLatin1String("description"))) {
            item.releaseNotes = readText(reader);
        } else if (isPlain(reader, QLatin1String("link"))) {
            item.link = readText(reader);
        } else if (isPlain(reader, QLatin1String("pubDate"))) {
            item.pubDate = readText(reader);
        } else if (isSparkle(reader, QLatin1String("version"))) {
            item.version = readText(reader);
        } else if (isSparkle(reader, QLatin1String("shortVersionString"))) {
            item.shortVersionString = readText(reader);
        } else if (isSparkle(reader, QLatin1String("releaseNotesLink"))) {
            item.releaseNotesLink = readText(reader);
        } else if (isSparkle(reader, QLatin1String("minimumSystemVersion"))) {
            item.minimumSystemVersion = readText(reader);
        } else if (isPlain(reader, QLatin1String("enclosure"))) {
            const QXmlStreamAttributes attributes = reader.attributes();
            item.downloadUrl = attributes.value(QStringLiteral("url")).toString().trimmed();
            bool ok = false;
            const qint64 length = attributes.value(QStringLiteral("length")).toLongLong(&ok);
            // A missing, negative or non-numeric length, such as "12kB", becomes 0.
            item.length = ok && length > 0 ? length : 0;
            item.contentType = attributes.value(QStringLiteral("type")).toString().trimmed();
            item.os = sparkleAttribute(attributes, QStringLiteral("os"));
            enclosureVersion = sparkleAttribute(attributes, QStringLiteral("version"));
            enclosureShortVersion =
                sparkleAttribute(attributes, QStringLiteral("shortVersionString"));
            // Without this the next read would meet the enclosure's end tag, and the loop would
            // stop before the rest of the item.
            reader.skipCurrentElement();
        } else {
            reader.skipCurrentElement();
        }
    }
    if (item.version.isEmpty()) {
        item.version = enclosureVersion;
    }
    if (item.shortVersionString.isEmpty()) {
        item.shortVersionString = enclosureShortVersion;
    }
    return item;
}

void readChannel(QXmlStreamReader& reader, Appcast& appcast)
{
    while (reader.readNextStartElement()) {
        if (isPlain(reader, QLatin1String("title"))) {
            appcast.title = readText(reader);
        } else if (isPlain(reader, QLatin1String("item"))) {
            appcast.items.append(readItem(reader));
        } else {
            reader.skipCurrentElement();
        }
    }
}
} // namespace

QString AppcastItem::comparableVersion() const
{
    // A plain build number says too little by itself: version "42" with short version "1.3.0"
    // gives "1.3.0+42". A version such as "1.3.0" is not all digits and is returned unchanged.
    const bool bareBuild =
        !version.isEmpty() && std::all_of(version.begin(), version.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (bareBuild && !shortVersionString.isEmpty() &&
        !shortVersionString.contains(QLatin1Char('+'))) {
        return shortVersionString + QLatin1Char('+') + version;
    }
    return version.isEmpty() ? shortVersionString : version;
}

Appcast Appcast::parse(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    Appcast appcast;
    bool sawRss = false;
    if (reader.readNextStartElement()) {
        if (!isPlain(reader, QLatin1String("rss"))) {
            throw AppcastParseException("The feed is not an RSS document (root element " +
                                        reader.qualifiedName().toString().toStdString() + ")");
        }
        sawRss = true;
        while (reader.readNextStartElement()) {
            if (isPlain(reader, QLatin1String("channel"))) {
                readChannel(reader, appcast);
            } else {
                reader.skipCurrentElement();
            }
        }
    }
    // Read to the end so that trailing garbage is noticed too.
    while (!reader.atEnd() && !reader.hasError()) {
        reader.readNext();
    }
    // An error throws even if items were read before it, so a truncated feed never yields a
    // partial list.
    if (reader.hasError()) {
        throw AppcastParseException(QStringLiteral("The feed is not well-formed XML (line %1): %2")
                                        .arg(reader.lineNumber())
                                        .arg(reader.errorString())
                                        .toStdString());
    }
    if (!sawRss) {
        throw AppcastParseException("The feed is empty");
    }
    return appcast;
}

std::optional<AppcastItem> Appcast::bestUpdate(const QString& currentVersion,
                                               const QString& systemVersion) const
{
    const auto current = AppVersion::parse(currentVersion);
    // Without a readable current version nothing can be called newer, so no update is offered.
    if (!current) {
        return std::nullopt;
    }
    std::optional<AppcastItem> best;
    std::optional<AppVersion> bestVersion;
    for (const AppcastItem& item : items) {
        // compare answers non-zero for a different name: "windows" is skipped, "Linux" passes, and
        // an item that names no system is open to all.
        if (!item.os.isEmpty() && item.os.compare(QLatin1String("linux"), Qt::CaseInsensitive)) {
            continue;
        }
        // Only a system below the minimum is ruled out; one that compares equal stays eligible.
        if (!item.minimumSystemVersion.isEmpty() &&
            VersionComparator::compareLeadingNumbers(systemVersion, item.minimumSystemVersion) <
                0) {
            continue;
        }
        const auto version = AppVersion::parse(item.comparableVersion());
        // Skips unreadable versions, older ones and the version already running.
        if (!version || VersionComparator::compare(*version, *current) <= 0) {
            continue;
        }
        // Feed order matters only for ties, where the earlier item stays. From 1.2.0 with items
        // 1.3.0, 1.1.0 and 1.4.0, best becomes 1.3.0, the second is skipped, and 1.4.0 wins.
        if (!bestVersion || VersionComparator::compare(*version, *bestVersion) > 0) {
            best = item;
            bestVersion = version;
        }
    }
    return best;
}

QUrl resolveDownloadUrl(const AppcastItem& item, const QUrl& feedUrl)
{
    const QString written = item.downloadUrl.isEmpty() ? item.link : item.downloadUrl;
    if (written.isEmpty()) {
        return {};
    }
    // A relative address is taken from the feed's folder: "app.deb" in a feed at
    // "/updates/feed.xml" becomes "/updates/app.deb" on the same host.
    const QUrl url = feedUrl.resolved(QUrl(written, QUrl::StrictMode));
    // Checked after resolving, because a full address brings its own scheme, such as file, in
    // place of the feed's.
    return isHttp(url) ? url : QUrl();
}

} // namespace orvanta
