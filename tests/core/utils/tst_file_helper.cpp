/*
 * Checks the text for a byte count: two decimals and a unit that grows in steps of 1024, with zero
 * and negative counts both shown as a plain "0 B".
 */
#include "src/core/utils/file_helper.h"

#include <QTest>

#include <limits>

using namespace orvanta;

class TestFileHelper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formattedFileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("one byte") << qint64(1) << "1.00 B";
        QTest::newRow("1023") << qint64(1023) << "1023.00 B";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("1.5 MB") << qint64(1572864) << "1.50 MB";
        // The unit is chosen before rounding: 1048575 / 1024 is 1023.999, which stays in KB and
        // prints as 1024.00.
        QTest::newRow("just under 1 MB") << qint64(1048575) << "1024.00 KB";
        // Starting from qint64 keeps the whole product in 64 bits; in int it would overflow.
        QTest::newRow("5 GB") << qint64(5) * 1024 * 1024 * 1024 << "5.00 GB";
        QTest::newRow("2 TB") << qint64(2) * 1024 * 1024 * 1024 * 1024 << "2.00 TB";
        QTest::newRow("1 PB") << (qint64(1) << 50) << "1.00 PB";
        // 2^63 - 1 divided by 2^60 is just under 8 and rounds to 8.00.
        QTest::newRow("largest count") << std::numeric_limits<qint64>::max() << "8.00 EB";
    }

    void formattedFileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(FileHelper::getFormattedFileSize(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(TestFileHelper)
#include "tst_file_helper.moc"
