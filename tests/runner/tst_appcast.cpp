/*
 * Checks how an update feed is read and how an update is picked from it. The version tests fix the
 * ordering that the choice rests on, while the feed tests build XML from ItemSpec values with
 * appcastOf(), pass it to Appcast::parse() and ask bestUpdate() for the item to offer. Further
 * tables cover the version string derived from an item, feeds that must be refused and the
 * resolving of download addresses. Qt Test runs each slot ending in _data first and then calls its
 * partner once per row, which reads the columns by name through QFETCH.
 */
#include "linux/runner/auto_updater/appcast.h"
#include "linux/runner/auto_updater/version_comparator.h"

#include <QTest>

using namespace orvanta;

namespace {
// Describes one feed item for appcastOf(). The test rows fill it by position, as in {"60",
// "1.7.0", "6.5"}, so reordering the fields would silently change their meaning; a new one belongs
// at the end.
struct ItemSpec {
    QString version;
    QString shortVersion;
    // Left empty, as with os, the matching element or attribute is missing from the XML altogether
    // instead of being present without a value.
    QString minimumSystemVersion;
    QString os;
    QString url = QStringLiteral("https://downloads.example.test/Orvanta.tar.gz");
    // Chooses between the two places where a feed may carry its versions: attributes of the
    // enclosure or child elements of the item.
    bool versionOnEnclosure = false;
};

// An appcast of the form the release tooling publishes.
QByteArray appcastOf(const QList<ItemSpec>& items)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/"
        "sparkle\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
        "<title>Orvanta</title>\n");
    for (const ItemSpec& item : items) {
        // Text goes in unescaped here and in the version fields, so a spec containing & or < would
        // make the document malformed. Only the URL is escaped.
        xml += QStringLiteral("<item>\n<title>Version %1</title>\n").arg(item.shortVersion);
        QString enclosureAttributes;
        if (item.versionOnEnclosure) {
            enclosureAttributes =
                QStringLiteral(" sparkle:version=\"%1\" sparkle:shortVersionString=\"%2\"")
                    .arg(item.version, item.shortVersion);
        } else {
            // Empty versions are skipped only in this branch; the enclosure form writes both
            // attributes even when they are empty.
            if (!item.version.isEmpty()) {
                xml += QStringLiteral("<sparkle:version>%1</sparkle:version>\n").arg(item.version);
            }
            if (!item.shortVersion.isEmpty()) {
                xml +=
                    QStringLiteral("<sparkle:shortVersionString>%1</sparkle:shortVersionString>\n")
                        .arg(item.shortVersion);
            }
        }
        if (!item.minimumSystemVersion.isEmpty()) {
            xml +=
                QStringLiteral("<sparkle:minimumSystemVersion>%1</sparkle:minimumSystemVersion>\n")
                    .arg(item.minimumSystemVersion);
        }
        // Appended after any version attributes, so a system restriction works with either
        // placement of the versions.
        if (!item.os.isEmpty()) {
            enclosureAttributes += QStringLiteral(" sparkle:os=\"%1\"").arg(item.os);
        }
        // The two-argument arg() substitutes in a single pass, so a percent sequence such as %20
        // inside the URL is not taken for a placeholder.
        xml +=
            QStringLiteral("<enclosure url=\"%1\" length=\"1024\" type=\"application/gzip\"%2/>\n"
                           "</item>\n")
                .arg(item.url.toHtmlEscaped(), enclosureAttributes);
    }
    xml += QStringLiteral("</channel>\n</rss>\n");
    return xml.toUtf8();
}
} // namespace

// Has to stand at global scope, after the complete type. It makes ItemSpec known to the meta-type
// system, which the QList<ItemSpec> test column relies on.
Q_DECLARE_METATYPE(ItemSpec)

class TestAppcast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // expected is the sign of left compared with right: 1 when left is newer, 0 when they rank the
    // same, -1 when it is older.
    void versionOrder_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("expected");
        // As text, "10" would sort before "9"; as numbers, 10 is the larger.
        QTest::newRow("numeric, not text") << "1.4.10"
                                           << "1.4.9" << 1;
        QTest::newRow("equal") << "1.4.2"
                               << "1.4.2" << 0;
        QTest::newRow("missing parts are 0") << "1.4"
                                             << "1.4.0" << 0;
        QTest::newRow("longer is newer") << "1.4.0.1"
                                         << "1.4" << 1;
        QTest::newRow("major wins") << "2.0"
                                    << "1.99.99" << 1;
        // Builds count only once the numbers are equal, and are compared as numbers: 37 is above 9
        // although "3" sorts before "9".
        QTest::newRow("build breaks ties") << "1.4.2+37"
                                           << "1.4.2+9" << 1;
        QTest::newRow("build numeric") << "1.4.2+100"
                                       << "1.4.2+99" << 1;
        QTest::newRow("no build is build 0") << "1.4.2"
                                             << "1.4.2+0" << 0;
        QTest::newRow("any build above none") << "1.4.2+1"
                                              << "1.4.2" << 1;
        // The third number, 3 against 2, settles it before the builds 1 and 99 are looked at.
        QTest::newRow("version before build") << "1.4.3+1"
                                              << "1.4.2+99" << 1;
        // With equal numbers, a version without a pre-release part ranks above one that has it.
        QTest::newRow("release above pre-release") << "1.5.0"
                                                   << "1.5.0-beta.2" << 1;
        QTest::newRow("pre-release numbers") << "1.5.0-beta.10"
                                             << "1.5.0-beta.9" << 1;
        // The first differing identifier decides: "rc" sorts after "beta", so the 1 and the 9
        // behind them play no part.
        QTest::newRow("pre-release text") << "1.5.0-rc.1"
                                          << "1.5.0-beta.9" << 1;
        // A pre-release ranks below its own release only; 1.5.0 is still above 1.4.9.
        QTest::newRow("pre-release above older release") << "1.5.0-beta.1"
                                                         << "1.4.9" << 1;
        QTest::newRow("leading v") << "v1.4.2"
                                   << "1.4.2" << 0;
        QTest::newRow("blanks") << " 1.4.2 "
                                << "1.4.2" << 0;
        QTest::newRow("leading zeros") << "1.04"
                                       << "1.4" << 0;
        // Text that can't be read as a version ranks below a readable one, and two such texts rank
        // the same, as the next row shows.
        QTest::newRow("not a version sorts below") << "abc"
                                                   << "0.0.1" << -1;
        QTest::newRow("two non-versions") << "abc"
                                          << "" << 0;
        // Were the empty part read as 0, the left side would be 1.0.2 and win against 0.1. The -1
        // shows that the whole text counts as unreadable.
        QTest::newRow("empty part") << "1..2"
                                    << "0.1" << -1;
        QTest::newRow("empty build") << "1.2+"
                                     << "0.1" << -1;
        // Twenty nines exceed the qint64 maximum of about 9.2 x 10^18. The number must neither
        // wrap nor be clamped, since either could leave a readable version; the text ranks as
        // unreadable instead.
        QTest::newRow("huge number") << "1.99999999999999999999"
                                     << "0.1" << -1;
    }
    void versionOrder()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, expected);
        // Reduces results to -1, 0 or 1, so compare() may return any negative or positive number.
        const auto sign = [](int v) {
            return v < 0 ? -1 : (v > 0 ? 1 : 0);
        };
        QCOMPARE(sign(VersionComparator::compare(left, right)), expected);
        // Swapping the sides has to flip the sign, which covers each row in both directions
        // without listing it twice.
        QCOMPARE(sign(VersionComparator::compare(right, left)), -expected);
        // Strict: versions that rank the same are not newer, so the same version is not offered
        // again.
        QCOMPARE(VersionComparator::isNewer(left, right), expected > 0);
    }

    // The main numbers become integers, while pre-release and build identifiers stay text, even
    // those made of digits. Printing the parsed version has to give back the input.
    void parsedVersionParts()
    {
        const auto version = AppVersion::parse(QStringLiteral("1.5.0-beta.2+37"));
        QVERIFY(version);
        QCOMPARE(version->numbers, (QList<qint64>{1, 5, 0}));
        QCOMPARE(version->preRelease, (QStringList{QStringLiteral("beta"), QStringLiteral("2")}));
        QCOMPARE(version->build, QStringList{QStringLiteral("37")});
        QCOMPARE(version->toString(), QStringLiteral("1.5.0-beta.2+37"));
        // Blanks inside a version make it unreadable, unlike the surrounding blanks that the
        // ordering table accepts.
        QVERIFY(!AppVersion::parse(QStringLiteral("1.5 beta")));
        QVERIFY(!AppVersion::parse(QStringLiteral("1.5+a b")));
    }

    // System versions follow another rule than application versions. In "6.1.0-18-amd64" the
    // ordinary ordering would take what follows the hyphen for a pre-release and rank it below
    // 6.1; here only the leading numbers count, and 6.1.0 equals 6.1.
    void systemVersions_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<int>("expected");
        QTest::newRow("kernel suffix ignored") << "6.1.0-18-amd64"
                                               << "6.1" << 0;
        QTest::newRow("older kernel") << "5.10.0-28-amd64"
                                      << "6.1" << -1;
        QTest::newRow("newer kernel") << "6.5.0"
                                      << "6.1.2" << 1;
        // Without leading numbers the system counts as 0, so it doesn't meet a minimum of 1.
        QTest::newRow("no numbers read as 0") << "unknown"
                                              << "1" << -1;
    }
    void systemVersions()
    {
        QFETCH(QString, system);
        QFETCH(QString, minimum);
        QFETCH(int, expected);
        const int result = VersionComparator::compareLeadingNumbers(system, minimum);
        QCOMPARE(result < 0 ? -1 : (result > 0 ? 1 : 0), expected);
    }

    // Uses a handwritten document because it needs elements that appcastOf() doesn't write, such
    // as a publication date, CDATA notes and an unknown nested element that has to be skipped
    // without upsetting the rest of the item.
    void readsEveryFieldOfAnItem()
    {
        const QByteArray document =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<rss version=\"2.0\" "
            "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
            "  <channel>\n"
            "    <title>Orvanta – stable</title>\n"
            "    <item>\n"
            "      <title>Version 1.4.3</title>\n"
            "      <link>https://www.example.test/orvanta</link>\n"
            "      <pubDate>Tue, 02 Apr 2024 10:00:00 +0000</pubDate>\n"
            "      <sparkle:version>38</sparkle:version>\n"
            "      <sparkle:shortVersionString>1.4.3</sparkle:shortVersionString>\n"
            "      "
            "<sparkle:releaseNotesLink>https://www.example.test/notes/1.4.3.html</"
            "sparkle:releaseNotesLink>\n"
            "      <sparkle:minimumSystemVersion>5.10</sparkle:minimumSystemVersion>\n"
            "      <description><![CDATA[<ul><li>Import plus "
            "rapide</li><li>Corrections</li></ul>]]></description>\n"
            "      <enclosure url=\"https://downloads.example.test/Orvanta-1.4.3.tar.gz\" "
            "length=\"73400320\"\n"
            "                 type=\"application/gzip\" sparkle:os=\"linux\" "
            "sparkle:edSignature=\"c2ln\"/>\n"
            "      <unknown><nested>ignored</nested></unknown>\n"
            "    </item>\n"
            "    <item>\n"
            "      <title>Version 1.4.2</title>\n"
            "      <enclosure url=\"https://downloads.example.test/Orvanta-1.4.2.tar.gz\" "
            "length=\"-5\"\n"
            "                 sparkle:version=\"1.4.2+37\"/>\n"
            "    </item>\n"
            "  </channel>\n"
            "</rss>";
        const Appcast appcast = Appcast::parse(document);
        QCOMPARE(appcast.title, QStringLiteral("Orvanta – stable"));
        QCOMPARE(appcast.items.size(), 2);
        AppcastItem expected;
        expected.title = QStringLiteral("Version 1.4.3");
        expected.version = QStringLiteral("38");
        expected.shortVersionString = QStringLiteral("1.4.3");
        expected.releaseNotes =
            QStringLiteral("<ul><li>Import plus rapide</li><li>Corrections</li></ul>");
        expected.releaseNotesLink = QStringLiteral("https://www.example.test/notes/1.4.3.html");
        expected.link = QStringLiteral("https://www.example.test/orvanta");
        expected.pubDate = QStringLiteral("Tue, 02 Apr 2024 10:00:00 +0000");
        expected.minimumSystemVersion = QStringLiteral("5.10");
        expected.downloadUrl =
            QStringLiteral("https://downloads.example.test/Orvanta-1.4.3.tar.gz");
        expected.length = 73400320;
        expected.contentType = QStringLiteral("application/gzip");
        expected.os = QStringLiteral("linux");
        // Compares the items as a whole, so a mismatch in one field fails here without saying
        // which one.
        QCOMPARE(appcast.items.at(0), expected);
        // The plain build number 38 is joined to the short version as its build part.
        QCOMPARE(appcast.items.at(0).comparableVersion(), QStringLiteral("1.4.3+38"));
        // The second item has its version only on the enclosure, which must fill the same field as
        // the child element does.
        QCOMPARE(appcast.items.at(1).version, QStringLiteral("1.4.2+37"));
        // The feed gives -5; a negative length is read as 0.
        QCOMPARE(appcast.items.at(1).length, 0);
        QCOMPARE(appcast.items.at(1).comparableVersion(), QStringLiteral("1.4.2+37"));
    }

    // Covers how an item's two version fields become one comparable string. A bare number is
    // treated as the build of the short version, while a version that is already dotted is used as
    // it stands.
    void comparableVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("expected");
        QTest::newRow("build behind short") << "37"
                                            << "1.4.2"
                                            << "1.4.2+37";
        QTest::newRow("full version") << "1.4.2+37"
                                      << "1.4.2"
                                      << "1.4.2+37";
        QTest::newRow("dotted version") << "1.4.2"
                                        << "1.4"
                                        << "1.4.2";
        QTest::newRow("only short") << ""
                                    << "1.4.2"
                                    << "1.4.2";
        QTest::newRow("only build") << "37"
                                    << ""
                                    << "37";
        // The short version already has a build, so joining would give 1.4.2+36+37; the version
        // field is used alone instead.
        QTest::newRow("short has a build") << "37"
                                           << "1.4.2+36"
                                           << "37";
    }
    void comparableVersions()
    {
        QFETCH(QString, version);
        QFETCH(QString, shortVersion);
        QFETCH(QString, expected);
        AppcastItem item;
        item.version = version;
        item.shortVersionString = shortVersion;
        QCOMPARE(item.comparableVersion(), expected);
    }

    void chosenUpdate_data()
    {
        QTest::addColumn<QList<ItemSpec>>("items");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected"); // empty: no update

        const QString current = QStringLiteral("1.4.2+37");
        const QString kernel = QStringLiteral("6.1.0-18-amd64");
        QTest::newRow("empty feed") << QList<ItemSpec>{} << current << kernel << QString();
        QTest::newRow("same version")
            << QList<ItemSpec>{{"37", "1.4.2"}} << current << kernel << QString();
        // These become 1.3.9+30 and 1.4.2+36, both below the current 1.4.2+37; the second differs
        // in its build alone.
        QTest::newRow("older only")
            << QList<ItemSpec>{{"30", "1.3.9"}, {"36", "1.4.2"}} << current << kernel << QString();
        QTest::newRow("newer build")
            << QList<ItemSpec>{{"38", "1.4.2"}} << current << kernel << "1.4.2+38";
        // The newest item is in the middle, so taking the first or the last one would fail, and so
        // would comparing as text.
        QTest::newRow("1.4.10 above 1.4.9")
            << QList<ItemSpec>{{"40", "1.4.9"}, {"41", "1.4.10"}, {"39", "1.4.8"}}
            << QStringLiteral("1.4.9+40") << kernel << "1.4.10+41";
        QTest::newRow("newest whatever the order")
            << QList<ItemSpec>{{"50", "1.6.0"}, {"60", "1.7.0"}, {"55", "1.6.5"}} << current
            << kernel << "1.7.0+60";
        // The empty braces skip the minimum system and the os, because positional initialisation
        // has to pass through them to reach the last field.
        QTest::newRow("attributes on the enclosure")
            << QList<ItemSpec>{{"45",
                                "1.5.0",
                                {},
                                {},
                                QStringLiteral("https://d.example.test/a"),
                                true}}
            << current << kernel << "1.5.0+45";
        // Kernel 6.1.0 is below the required 6.5, so the newest item is passed over. The next one
        // needs 5.10, which is lower than 6.1 because 5 is less than 6, whatever follows.
        QTest::newRow("needs a newer system")
            << QList<ItemSpec>{{"60", "1.7.0", "6.5"}, {"50", "1.6.0", "5.10"}} << current << kernel
            << "1.6.0+50";
        QTest::newRow("another system's build")
            << QList<ItemSpec>{{"60", "1.7.0", {}, "macos"}, {"50", "1.6.0", {}, "linux"}}
            << current << kernel << "1.6.0+50";
        // One unreadable item must not spoil the feed: the others are still considered.
        QTest::newRow("unreadable versions passed over")
            << QList<ItemSpec>{{"x", "nouvelle"}, {"50", "1.6.0"}} << current << kernel
            << "1.6.0+50";
        // By ordering alone, an unreadable current version would rank below 1.6.0+50 and make it
        // an update. bestUpdate() has to offer nothing in that case.
        QTest::newRow("unreadable current version")
            << QList<ItemSpec>{{"50", "1.6.0"}} << QString() << kernel << QString();
    }
    void chosenUpdate()
    {
        QFETCH(QList<ItemSpec>, items);
        QFETCH(QString, current);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        const Appcast appcast = Appcast::parse(appcastOf(items));
        // Unsuitable items are still parsed and listed; leaving them out is up to bestUpdate().
        // This also shows that the generated XML was read in full.
        QCOMPARE(appcast.items.size(), items.size());
        const auto update = appcast.bestUpdate(current, system);
        // Turns the lack of an update into an empty string, the value the rows use for it.
        QCOMPARE(update ? update->comparableVersion() : QString(), expected);
    }

    void unreadableFeeds_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("{\"version\": \"1.5.0\"}");
        // Well-formed XML, so it has to be refused for its structure and not for a syntax error.
        QTest::newRow("HTML page") << QByteArray("<html><body>Not found</body></html>");
        // The first 300 bytes end inside the item, so the closing tags are missing. Items read up
        // to a break must not be returned as a shorter feed.
        QTest::newRow("truncated") << appcastOf({{"50", "1.6.0"}}).left(300);
        // The sparkle prefix is used without an xmlns declaration, which a namespace-aware XML
        // reader reports as an error.
        QTest::newRow("undeclared prefix")
            << QByteArray("<rss><channel><item><sparkle:version>5</sparkle:version></item>"
                          "</channel></rss>");
        // The feed before the extra element is valid and merely has no items, so the second root
        // element alone causes the refusal.
        QTest::newRow("trailing garbage") << appcastOf({}) + "<rss></rss>";
    }
    void unreadableFeeds()
    {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(AppcastParseException, Appcast::parse(document));
    }

    void downloadAddresses_data()
    {
        QTest::addColumn<QString>("enclosure");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute https") << "https://d.example.test/O.tar.gz"
                                        << ""
                                        << "https://d.example.test/O.tar.gz";
        QTest::newRow("plain http") << "http://127.0.0.1:8080/O.tar.gz"
                                    << ""
                                    << "http://127.0.0.1:8080/O.tar.gz";
        // Resolved against the feed's address: the last path segment, appcast.xml, is replaced and
        // the linux directory stays.
        QTest::newRow("relative to the feed") << "O-1.5.tar.gz"
                                              << ""
                                              << "https://feeds.example.test/linux/O-1.5.tar.gz";
        // The item's page link serves as a fallback when there is no enclosure address.
        QTest::newRow("page link when no enclosure") << ""
                                                     << "https://www.example.test/dl"
                                                     << "https://www.example.test/dl";
        // Of the schemes tried here, http and https pass, while file, javascript and ftp give an
        // empty address. The link is empty in these rows, so they don't show what happens when a
        // refused enclosure comes with a usable link.
        QTest::newRow("file refused") << "file:///usr/bin/sh"
                                      << ""
                                      << "";
        QTest::newRow("script refused") << "javascript:alert(1)"
                                        << ""
                                        << "";
        QTest::newRow("ftp refused") << "ftp://d.example.test/O.tar.gz"
                                     << ""
                                     << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }
    void downloadAddresses()
    {
        QFETCH(QString, enclosure);
        QFETCH(QString, link);
        QFETCH(QString, expected);
        AppcastItem item;
        item.downloadUrl = enclosure;
        item.link = link;
        const QUrl feed(QStringLiteral("https://feeds.example.test/linux/appcast.xml"));
        QCOMPARE(resolveDownloadUrl(item, feed).toString(), expected);
    }
};

// Starts a QCoreApplication without GUI support, so these tests run without a display.
QTEST_GUILESS_MAIN(TestAppcast)
#include "tst_appcast.moc"
