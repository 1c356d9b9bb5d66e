// The shown patients of the list (search and the two orders), the avatar's colour and initial,
// and, when ORVANTA_BENCHMARK is set, the timing of a keystroke and a change of order on a
// large list.
#include "src/features/patient/domain/entities/patient_entity.h"
#include "src/features/patient/presentation/state/patient_list_sort_option.h"
#include "src/features/patient/presentation/state/shown_patients_index.h"
#include "src/features/patient/presentation/utils/patient_ui_utils.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace orvanta;

namespace {

// The arguments run last name first, as the list shows names, while the entity takes the first
// name before the last. Swapping the two here would still compile, since both are QString.
PatientEntity patient(const QString& id, const QString& lastName, const QString& firstName,
                      const QDateTime& date = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC))
{
    return PatientEntity{id, firstName, lastName, date};
}

// Reads the patients in the order they would be shown, so comparing the result checks the order as
// well as the selection.
QStringList ids(const ShownPatients& patients)
{
    QStringList result;
    for (const PatientEntity& p : patients.toList()) {
        result.append(p.id);
    }
    return result;
}

// Dates are offsets from one UTC base, 10 March 2024 at 12:00, and are spread so that the
// newest-first order differs from the alphabetical one. "dupont" has an empty first name, which
// leaves its full name ending in a blank.
QList<PatientEntity> sample()
{
    const QDateTime base(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    return {
        patient(QStringLiteral("zoe"), QStringLiteral("Martin"), QStringLiteral("Zoé"),
                base.addDays(-3)),
        patient(QStringLiteral("emile"), QStringLiteral("Martin"), QStringLiteral("Émile"),
                base.addDays(-1)),
        patient(QStringLiteral("marc"), QStringLiteral("Dumas"), QStringLiteral("Marc"),
                base.addDays(-10)),
        patient(QStringLiteral("dupont"), QStringLiteral("Dupont"), QString(), base.addDays(-2)),
        patient(QStringLiteral("anne"), QStringLiteral("Dupont"), QStringLiteral("Anne"),
                base.addSecs(-60)),
        // The same instant as "emile" seen from Paris: instants are compared, not clock faces.
        patient(QStringLiteral("leroy"), QStringLiteral("Le Roy"), QStringLiteral("Anne"),
                base.addDays(-1).toOffsetFromUtc(3600).addSecs(1)),
        patient(QStringLiteral("le"), QStringLiteral("Le"), QStringLiteral("Roy Anne"),
                base.addDays(-20)),
        patient(QStringLiteral("obrien"), QStringLiteral("O'Brien"), QStringLiteral("Seán"),
                base.addDays(-5)),
    };
}

// Takes a copy so that sorting leaves the caller's samples in order. The list must not be empty.
// With an even count the upper of the two middle values is returned: 130 samples give index 65.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// Qt Test runs the private slots one after another. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestPatientListFilter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order travels as an int, so the enum need not be known to Qt's meta-type system;
    // shownPatients() casts it back.
    void shownPatients_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        const int alpha = static_cast<int>(PatientListSortOption::alphabetical);
        const int recent = static_cast<int>(PatientListSortOption::recent);
        // Code unit order: "é" after "z"; "Dupont " before "Dupont Anne"; "Le Roy Anne" twice,
        // then by first name.
        const QStringList alphabetical = {QStringLiteral("marc"),  QStringLiteral("dupont"),
                                          QStringLiteral("anne"),  QStringLiteral("leroy"),
                                          QStringLiteral("le"),    QStringLiteral("zoe"),
                                          QStringLiteral("emile"), QStringLiteral("obrien")};
        QTest::newRow("empty text keeps everyone, alphabetical")
            << QString() << alpha << alphabetical;
        // The blank between last and first name is part of the searched text, even for "dupont",
        // whose first name is empty.
        QTest::newRow("one blank matches every full name")
            << QStringLiteral(" ") << alpha << alphabetical;
        // The dates give 10 March 11:59:00 for "anne", then 9 March 12:00:01 UTC for "leroy", one
        // second ahead of "emile" at 12:00:00. The tail is 29 February for "marc" and 19 February
        // for "le".
        QTest::newRow("recent: newest first, instants compared")
            << QString() << recent << QStringList{QStringLiteral("anne"),  QStringLiteral("leroy"),
                                                  QStringLiteral("emile"), QStringLiteral("dupont"),
                                                  QStringLiteral("zoe"),   QStringLiteral("obrien"),
                                                  QStringLiteral("marc"),  QStringLiteral("le")};
        // "marc" is found through the first name in "Dumas Marc", the other two through "Martin".
        // The matches keep the alphabetical order; a match in the last name is not ranked higher.
        QTest::newRow("mar matches last and first names")
            << QStringLiteral("mar") << alpha
            << QStringList{QStringLiteral("marc"), QStringLiteral("zoe"), QStringLiteral("emile")};
        // The text must appear in one piece in "Martin Zoé"; its words are not looked up
        // separately.
        QTest::newRow("first name first matches nothing")
            << QStringLiteral("Zoé Martin") << alpha << QStringList{};
        // Ignoring case has to cover "É" and "é" too, not just the ASCII letters.
        QTest::newRow("full name, any case")
            << QStringLiteral("MARTIN ZOÉ") << alpha << QStringList{QStringLiteral("zoe")};
        QTest::newRow("accented letters match themselves only")
            << QStringLiteral("émile") << alpha << QStringList{QStringLiteral("emile")};
        QTest::newRow("an unaccented text does not match the accented letter")
            << QStringLiteral("emile") << alpha << QStringList{};
        QTest::newRow("apostrophe")
            << QStringLiteral("o'b") << alpha << QStringList{QStringLiteral("obrien")};
        // Both Duponts contain the blank, one before "Anne" and one at the very end. Newest first
        // puts "anne", 60 seconds before the base, ahead of "dupont", two days before it, the
        // reverse of their alphabetical order.
        QTest::newRow("blanks are kept as typed")
            << QStringLiteral("dupont ") << recent
            << QStringList{QStringLiteral("anne"), QStringLiteral("dupont")};
        // "Dupont " stops at the blank, so the added "a" leaves "Dupont Anne" alone.
        QTest::newRow("trailing blank of an empty first name")
            << QStringLiteral("dupont a") << alpha << QStringList{QStringLiteral("anne")};
        QTest::newRow("markup is only text") << QStringLiteral("<b>") << alpha << QStringList{};
    }

    void shownPatients()
    {
        QFETCH(QString, filter);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        // The list arrives in any order; the index does not depend on it.
        QList<PatientEntity> list = sample();
        // Reversing puts "le" ahead of "leroy". Their full names are both "Le Roy Anne", so the
        // expected order comes from comparing "Anne" with "Roy Anne", not from the order of
        // arrival.
        std::reverse(list.begin(), list.end());
        const ShownPatientsIndex index(list);
        QCOMPARE(ids(index.shown(filter, static_cast<PatientListSortOption>(order))), expected);
    }

    // The options are compared as a list because their order counts: the sort menu is expected to
    // show the same sequence. textOf() gives a fixed identifier, labelFor() the French text the
    // user reads.
    void sortOptionTexts()
    {
        QCOMPARE(allPatientListSortOptions(),
                 (QList<PatientListSortOption>{PatientListSortOption::alphabetical,
                                               PatientListSortOption::recent}));
        QCOMPARE(textOf(PatientListSortOption::alphabetical),
                 QStringLiteral("PatientListSortOption.alphabetical"));
        QCOMPARE(textOf(PatientListSortOption::recent),
                 QStringLiteral("PatientListSortOption.recent"));
        QCOMPARE(labelFor(PatientListSortOption::alphabetical),
                 QStringLiteral("Ordre alphabétique"));
        QCOMPARE(labelFor(PatientListSortOption::recent), QStringLiteral("Patients récents"));
    }

    // An empty name leaves the hash at its FNV-1a starting value. Changing the hash would give
    // patients other colours, which these fixed numbers catch.
    void avatarColourIsStableAndOpaque_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("hash");
        // FNV-1a over the UTF-16 code units, low byte first: fixed values, the same on every
        // run and machine.
        QTest::newRow("empty") << QString() << quint32(2166136261U);
        QTest::newRow("Dupont Anne") << QStringLiteral("Dupont Anne") << quint32(3812463797U);
        // The emoji is a surrogate pair, so it goes into the hash as two code units.
        QTest::newRow("accents and emoji")
            << QStringLiteral("Élodie 😀 N'Guessan") << quint32(964851633U);
    }

    // The hue is the hash modulo 360: 2166136261 gives 61 for the empty name and 3812463797 gives
    // 77 for "Dupont Anne". Saturation and lightness are fixed, so names differ by hue alone.
    void avatarColourIsStableAndOpaque()
    {
        QFETCH(QString, name);
        QFETCH(quint32, hash);
        const std::uint32_t computed = PatientUiUtils::stableHash(name);
        QCOMPARE(computed, hash);
        // Recomputed from a separate copy of the text: depends on the text alone.
        const QString copy = QString::fromUtf8(name.toUtf8());
        QCOMPARE(PatientUiUtils::stableHash(copy), computed);
        const QColor colour = PatientUiUtils::getColorForPatient(name);
        QCOMPARE(colour.alpha(), 255);
        QCOMPARE(colour.hslHue(), static_cast<int>(computed % 360U));
        // QColor stores its components as integers, so the fractions come back slightly rounded
        // and are compared within 0.01.
        QVERIFY(qAbs(colour.hslSaturationF() - 0.7) < 0.01);
        QVERIFY(qAbs(colour.lightnessF() - 0.6) < 0.01);
    }

    // With 360 hues, different names may share a colour. This pair, one letter apart, is known not
    // to.
    void avatarColoursDiffer()
    {
        QVERIFY(PatientUiUtils::getColorForPatient(QStringLiteral("Dupont Anne")) !=
                PatientUiUtils::getColorForPatient(QStringLiteral("Dupont Anna")));
    }

    // An expected QString() also accepts an empty, non-null result, since QString compares the two
    // as equal.
    void initial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("plain") << QStringLiteral("dupont Anne") << QStringLiteral("D");
        // Leading blanks are skipped before the letter is taken, and "é" becomes "É" with its
        // accent kept.
        QTest::newRow("leading blanks") << QStringLiteral("   émile ") << QStringLiteral("É");
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
        // This is the full name when both names are empty: nothing, the separating blank, nothing.
        QTest::newRow("blank names make one blank") << QStringLiteral(" ") << QString();
        // Taking a single QChar would return half of the surrogate pair.
        QTest::newRow("emoji stays whole") << QStringLiteral("😀 X") << QStringLiteral("😀");
        QTest::newRow("apostrophe") << QStringLiteral("'t Hooft") << QStringLiteral("'");
    }

    void initial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(PatientUiUtils::getInitial(name), initial);
    }

    // ORVANTA_BENCHMARK=1: 50,000 patients; medians of a keystroke (each prefix of a typed name,
    // then deleting it again) in both orders, of a change of order, and of building the index
    // for a new list.
    void benchmark50000()
    {
        // Checked before the list is built, so an ordinary run doesn't pay for it. Any non-empty
        // value turns the timing on, even "0".
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK=1 to time the list of 50,000 patients");
        }
        const QStringList lastNames = {
            QStringLiteral("Martin"),  QStringLiteral("Bernard"), QStringLiteral("Dubois"),
            QStringLiteral("Thomas"),  QStringLiteral("Robert"),  QStringLiteral("Richard"),
            QStringLiteral("Petit"),   QStringLiteral("Durand"),  QStringLiteral("Leroy"),
            QStringLiteral("Moreau"),  QStringLiteral("Simon"),   QStringLiteral("Laurent"),
            QStringLiteral("Lefèvre"), QStringLiteral("Michel"),  QStringLiteral("Garcia"),
            QStringLiteral("N'Diaye"), QStringLiteral("Müller"),  QStringLiteral("Da Silva")};
        const QStringList firstNames = {
            QStringLiteral("Zoé"),   QStringLiteral("Émile"),    QStringLiteral("Anne"),
            QStringLiteral("Marc"),  QStringLiteral("Léa"),      QStringLiteral("Hugo"),
            QStringLiteral("Chloé"), QStringLiteral("Jean-Luc"), QStringLiteral("Inès"),
            QStringLiteral("Noah"),  QStringLiteral("Maëlle"),   QStringLiteral("Théo")};
        // The seed is fixed so that repeated runs time the same list.
        QRandomGenerator random(1234);
        QList<PatientEntity> list;
        const QDateTime base(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < 50000; ++i) {
            // The number makes 18,000 possible last names, and a typed "martin12" also finds
            // Martin120 to Martin129.
            const QString last =
                lastNames[random.bounded(lastNames.size())] + QString::number(random.bounded(1000));
            list.append(patient(QString::number(i), last,
                                firstNames[random.bounded(firstNames.size())],
                                base.addSecs(random.bounded(100000000))));
        }
        // The list is handed over already sorted by lower-cased full name. This comparison builds
        // new strings on every call, so it stays outside the timed parts.
        std::sort(list.begin(), list.end(), [](const PatientEntity& a, const PatientEntity& b) {
            return a.fullName().toLower() < b.fullName().toLower();
        });

        std::vector<double> buildMs;
        ShownPatientsIndex index;
        // The index built last is the one the searches below use.
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer timer;
            timer.start();
            index = ShownPatientsIndex(list);
            buildMs.push_back(timer.nsecsElapsed() / 1e6);
        }

        const QString typed = QStringLiteral("martin12 zoé");
        // Gathers the sizes of the results, so that the check at the end can tell that the timed
        // searches found patients.
        qsizetype matched = 0;
        // The typed text has 12 characters, so lengths 0 to 12 give 13 searches forward and 13
        // back: 26 a run, 130 samples in all.
        const auto keystrokes = [&](PatientListSortOption order) {
            std::vector<double> ms;
            for (int run = 0; run < 5; ++run) {
                for (int length = 0; length <= typed.size(); ++length) {
                    QElapsedTimer timer;
                    timer.start();
                    const auto shown = index.shown(typed.left(length), order);
                    ms.push_back(timer.nsecsElapsed() / 1e6);
                    matched += shown.size();
                }
                for (int length = typed.size(); length >= 0; --length) {
                    QElapsedTimer timer;
                    timer.start();
                    const auto shown = index.shown(typed.left(length), order);
                    ms.push_back(timer.nsecsElapsed() / 1e6);
                }
            }
            return median(ms);
        };
        std::vector<double> orderMs;
        // Even runs ask for the alphabetical order and odd ones for the recent order, so each run
        // after the first changes it. The median covers both directions.
        for (int run = 0; run < 11; ++run) {
            QElapsedTimer timer;
            timer.start();
            const auto shown =
                index.shown(QString(), run % 2 ? PatientListSortOption::recent
                                               : PatientListSortOption::alphabetical);
            orderMs.push_back(timer.nsecsElapsed() / 1e6);
            // An empty text must keep everyone; the check comes after the time is taken.
            QCOMPARE(shown.size(), list.size());
        }
        const double alphaKeyMs = keystrokes(PatientListSortOption::alphabetical);
        const double recentKeyMs = keystrokes(PatientListSortOption::recent);
        QVERIFY(matched > 0);
        // The timings are reported, not compared with a limit, so a slow machine does not fail the
        // test.
        qInfo("50000 patients: keystroke median %.2f ms (alphabetical), %.2f ms (recent); "
              "change of order, whole list, median %.2f ms; new list index median %.2f ms",
              alphaKeyMs, recentKeyMs, median(orderMs), median(buildMs));
    }
};

// No window is needed here, so the test runs without a GUI application. The moc output is included
// below because a Q_OBJECT class defined in a .cpp file needs it.
QTEST_GUILESS_MAIN(TestPatientListFilter)
#include "tst_patient_list_filter.moc"
