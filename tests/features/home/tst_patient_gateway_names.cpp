// The names the patient gateway proposes for a new patient from the text read in the other
// program's window, and the creation dialog's title.
#include "src/features/home/presentation/widgets/patient_gateway_button.h"

#include <QTest>

using namespace orvanta;

// Runs a table of hints through the name split and then the title builder, with no window needed.
// Qt Test calls the `_data` slot first, then runs the slot of the same name once per row, so the
// two must keep matching names.
class TestPatientGatewayNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesFromHint_data()
    {
        // Each row streams its values in this column order, and QFETCH looks them up by these
        // exact names and types.
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("title");
        // The first word is the last name; the others form the first name, tabs and line breaks
        // between them becoming single blanks.
        QTest::newRow("three words with extra blanks")
            << QStringLiteral("  DUPONT \t Jean\n  Pierre  ") << QStringLiteral("DUPONT")
            << QStringLiteral("Jean Pierre") << QStringLiteral("Créer \"DUPONT Jean Pierre\" ?");
        QTest::newRow("two words")
            << QStringLiteral("MARTIN Claire") << QStringLiteral("MARTIN")
            << QStringLiteral("Claire") << QStringLiteral("Créer \"MARTIN Claire\" ?");
        QTest::newRow("one word") << QStringLiteral(" Durand ") << QStringLiteral("Durand")
                                  << QString() << QStringLiteral("Créer \"Durand\" ?");
        // QString comparison treats null and empty alike, so either passes for the names.
        QTest::newRow("empty") << QString() << QString() << QString()
                               << QStringLiteral("Créer un nouveau patient ?");
        QTest::newRow("only blanks") << QStringLiteral(" \n\t ") << QString() << QString()
                                     << QStringLiteral("Créer un nouveau patient ?");
    }
    void namesFromHint()
    {
        QFETCH(QString, hint);
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(QString, title);
        const GatewayNameProposal proposal = proposeNamesFromHint(hint);
        QCOMPARE(proposal.lastName, lastName);
        QCOMPARE(proposal.firstName, firstName);
        // Takes the proposal's own hint, not the raw column, so the title depends on both
        // functions' handling of blanks.
        QCOMPARE(creationTitleForHint(proposal.hint), title);
    }
};

QTEST_MAIN(TestPatientGatewayNames)
#include "tst_patient_gateway_names.moc"
