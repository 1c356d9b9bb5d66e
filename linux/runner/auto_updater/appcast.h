#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace orvanta {

// The feed document could not be read as an appcast.
class AppcastParseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One release in the feed: an RSS item with the update framework's own elements.
struct AppcastItem {
    QString title;
    QString version;            // sparkle:version (element, or the enclosure's attribute)
    QString shortVersionString; // sparkle:shortVersionString (element or attribute)
    QString releaseNotes;       // description (text or HTML)
    QString releaseNotesLink;   // sparkle:releaseNotesLink
    QString link;               // the item's own link, a download page
    QString pubDate;
    QString minimumSystemVersion; // sparkle:minimumSystemVersion
    QString downloadUrl;          // enclosure url, as written
    qint64 length = 0;            // enclosure length in bytes, 0 when unknown
    QString contentType;          // enclosure type
    QString os;                   // sparkle:os of the enclosure ("linux", "macos"...), if any

    bool operator==(const AppcastItem&) const = default;

    // The version compared with the running application's "name+build": a bare build number in
    // sparkle:version goes behind the short version ("1.4.3" and "37" give "1.4.3+37").
    QString comparableVersion() const;
};

struct Appcast {
    QString title;
    QList<AppcastItem> items;

    bool operator==(const Appcast&) const = default;

    // Throws AppcastParseException when the document is not well-formed XML or not RSS.
    static Appcast parse(const QByteArray& document);

    // The newest item for this system that is above the current version, if any. Items for
    // another system, needing a newer system or without a readable version are passed over.
    std::optional<AppcastItem> bestUpdate(const QString& currentVersion,
                                          const QString& systemVersion) const;
};

// The item's download address resolved against the feed's address; empty unless it is http(s).
QUrl resolveDownloadUrl(const AppcastItem& item, const QUrl& feedUrl);

} // namespace orvanta
