/*
 * Checks the steps that turn a proposed name into one a folder can take: cleanFileName() replaces
 * or strips characters and bounds the length in bytes, numberedFileName() adds a counter within
 * the same bound, and freeFileNameIn() finds a name not yet used. longNames() feeds the result of
 * the first into the second, while freeNames() works on a real temporary folder.
 */
#include "platform/storage/file_name_cleaner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

class TestFileNameCleaner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "IMG_1.jpg"
                               << "IMG_1.jpg";
        // The slashes become underscores, which gives ".._.._etc_x.png", and the two leading dots
        // are then dropped.
        QTest::newRow("separators") << "../../etc/x.png"
                                    << "_.._etc_x.png";
        QTest::newRow("reserved characters") << "a\\b:c*d?e\"f<g>h|i.jpg"
                                             << "a_b_c_d_e_f_g_h_i.jpg";
        QTest::newRow("newline and tab") << "Comparaison Martin\nLéa\t.png"
                                         << "Comparaison Martin_Léa_.png";
        // The NUL is joined as a QChar: read as a plain C string, the name would end at it.
        QTest::newRow("carriage return and nul")
            << QStringLiteral("a\rb") + QChar(u'\0') + QStringLiteral("c.jpg") << "a_b_c.jpg";
        QTest::newRow("leading dots") << "..hidden.jpg"
                                      << "hidden.jpg";
        // Dots and blanks alternate at the end, so both kinds have to be stripped together until
        // neither is left.
        QTest::newRow("trailing dots and blanks") << "  photo. . "
                                                  << "photo";
        // Nothing remains after stripping, and an empty result is replaced by a fixed name.
        QTest::newRow("dots only") << ".."
                                   << "image";
        QTest::newRow("blank") << "   "
                               << "image";
        // The part before the extension is compared without regard to case, and an underscore in
        // front makes it differ from the Windows device name.
        QTest::newRow("device name") << "con.jpg"
                                     << "_con.jpg";
        QTest::newRow("device name alone") << "NUL"
                                           << "_NUL";
        // A name that merely begins like a device name is left alone.
        QTest::newRow("device-like word") << "console.jpg"
                                          << "console.jpg";
        // The leading dot goes as in any other name, so the extension becomes the whole name.
        QTest::newRow("extension only") << ".jpg"
                                        << "jpg";
    }

    void cleanName()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanFileName(name), cleaned);
    }

    // At most 255 bytes in UTF-8, cut between two characters, the extension kept.
    void longNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("bytes");
        // An é takes two bytes. The extension leaves 255 - 4 = 251 bytes, so 125 of them fit: 250
        // + 4 = 254, where 126 would give 256.
        QTest::newRow("130 é") << QString(130, QChar(u'é')) + QStringLiteral(".jpg")
                               << QString(125, QChar(u'é')) << 254;
        // With one byte a letter the limit is met exactly: 251 + 4 = 255.
        QTest::newRow("300 characters") << QString(300, QLatin1Char('a')) + QStringLiteral(".jpg")
                                        << QString(251, QLatin1Char('a')) << 255;
        // A character outside the basic plane is two UTF-16 units and four bytes: never halved.
        QTest::newRow("emoji") << QStringLiteral("😀").repeated(70) + QStringLiteral(".png")
                               << QStringLiteral("😀").repeated(62) << 252;
        // An accent written after its letter stays with it.
        QTest::newRow("accent on its letter")
            << QStringLiteral("e\u0301").repeated(126) + QStringLiteral(".jpg")
            << QStringLiteral("e\u0301").repeated(83) << 253;
    }

    void longNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(int, bytes);
        const QString cleaned = cleanFileName(name);
        const QByteArray encoded = cleaned.toUtf8();
        QVERIFY2(encoded.size() <= kMaxFileNameBytes, qPrintable(QString::number(encoded.size())));
        // The extension of each row is four characters long with its dot, hence right(4) and
        // chopped(4).
        QVERIFY(cleaned.endsWith(name.right(4)));
        // Cut between characters: the UTF-8 form reads back whole.
        QCOMPARE(QString::fromUtf8(encoded), cleaned);
        QVERIFY(name.startsWith(cleaned.chopped(4)));
        QCOMPARE(cleaned, start + name.right(4));
        QCOMPARE(encoded.size(), bytes);
        // The suffix adds five bytes and the shortest cleaned name here has 252, so each row makes
        // the stem give up characters for the number.
        const QString numbered = numberedFileName(cleaned, 12);
        QVERIFY(numbered.toUtf8().size() <= kMaxFileNameBytes);
        QVERIFY(numbered.endsWith(QStringLiteral(" (12)") + name.right(4)));
    }

    // A name already in the folder, or already taken, gets " (1)", " (2)"... before its
    // extension; nothing there is ever replaced.
    void freeNames()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QCOMPARE(freeFileNameIn(folder.path(), QStringLiteral("IMG_1.jpg")),
                 QStringLiteral("IMG_1.jpg"));
        QFile existing(folder.filePath(QStringLiteral("IMG_1.jpg")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QCOMPARE(freeFileNameIn(folder.path(), QStringLiteral("IMG_1.jpg")),
                 QStringLiteral("IMG_1 (1).jpg"));
        // The taken name differs in case and still blocks number 1, while the file on disk blocks
        // the plain name, so number 2 is the first free one.
        QCOMPARE(freeFileNameIn(folder.path(), QStringLiteral("IMG_1.jpg"),
                                {QStringLiteral("img_1 (1).jpg")}),
                 QStringLiteral("IMG_1 (2).jpg"));
        // A link whose target is gone still holds its name.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")),
                            folder.filePath(QStringLiteral("link.jpg"))));
        // An existence check that follows the link would find no target and call the name free.
        QCOMPARE(freeFileNameIn(folder.path(), QStringLiteral("link.jpg")),
                 QStringLiteral("link (1).jpg"));
        QCOMPARE(freeFileNameIn(folder.path(), QStringLiteral("notes")), QStringLiteral("notes"));
    }
};

QTEST_GUILESS_MAIN(TestFileNameCleaner)
#include "tst_file_name_cleaner.moc"
