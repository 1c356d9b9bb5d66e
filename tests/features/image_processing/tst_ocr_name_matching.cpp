/*
 * Checks the way from OCR text to a patient: text is asked for over a channel, cleaned into a name
 * hint, and compared with a patient list. The channel tests script the answer with serveChannel,
 * build real data sources, repositories and use cases on top of it, and block on their tasks with
 * waitFor. The handler notes its calls in fixture members, which init resets before each test row,
 * while cleanup takes the handler off the shared messenger again. The cleaning and matching tests
 * need no channel and run from data tables.
 */
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "platform/async/wait_for.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/datasources/win_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/repositories/ocr_repository_impl.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/get_raw_ocr_text_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"
#include "src/features/image_processing/ocr/domain/utils/ocr_name_cleaner.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/patient_values.h"

#include <QTest>

using namespace orvanta;

namespace {

const QString kChannel = QStringLiteral("orvanta/ocr");
// Built from its code point because in source text it can't be told from an ordinary blank. Qt
// counts it as white space.
const QChar kNoBreakSpace(0x00A0);

// Gives the empty value its full type. A bare std::nullopt is of another type, which neither a
// std::optional<QString> test column nor QCOMPARE would take.
std::optional<QString> none()
{
    return std::nullopt;
}

} // namespace

// Lets these types travel in QTest columns. The macro has to stand at global scope, so it can't
// move into the unnamed namespace above.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(PatientEntity)

class TestOcrNameMatching : public QObject {
    Q_OBJECT

private:
    // One recorder for the whole run, shared with the service locator. Because the locator keeps
    // this very object, init empties it instead of making a new one.
    std::shared_ptr<testing::RecordingLogRepository> m_log =
        std::make_shared<testing::RecordingLogRepository>();
    // Counts the calls that reach the handler, so that a test can prove none was made.
    int m_calls = 0;
    QVariant m_lastArguments;

    // Serves the channel with `answer`: a value, or the text "error" for a channel error.
    void serveChannel(const QString& method, const QVariant& answer)
    {
        // The handler holds `this`, so it must be gone before the fixture is; cleanup sees to
        // that. `method` and `answer` are copied and outlive this call. Serving the channel again
        // within a test takes the place of the earlier answer.
        BinaryMessenger::instance().setMethodCallHandler(
            kChannel, [this, method, answer](const MethodCall& call, const MethodResult& result) {
                // Noted before the method name is looked at, so a call under another name is
                // recorded too.
                ++m_calls;
                m_lastArguments = call.arguments;
                if (call.method != method) {
                    // A call under another name doesn't get `answer`, so tests that expect a value
                    // also check the method name.
                    result.notImplemented();
                } else if (answer == QVariant(QStringLiteral("error"))) {
                    // The word is reserved by this comparison: "error" can't be served as
                    // recognised text.
                    result.error(QStringLiteral("OCR_FAILED"), QStringLiteral("failed"));
                } else {
                    // A null QVariant ends up here and goes out as a success without a value,
                    // which is a different case from a channel error.
                    result.success(answer);
                }
            });
    }

    // Builds one record of an ocrBatch answer. `text` is a QVariant so that a test can also pass
    // null or a number.
    static QVariantMap result(const QString& path, const QVariant& text)
    {
        return QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("text"), text}};
    }

private Q_SLOTS:
    void initTestCase() { sl().registerSingleton<ILogRepository>(m_log); }
    // QTest runs this before each row of a data table too, so the expected call counts start from
    // 0 in each row.
    void init()
    {
        m_calls = 0;
        m_lastArguments = QVariant();
        m_log->clear();
    }
    // An empty handler leaves the channel unserved. ocrBatchFailures also calls this by hand in
    // the middle of a test.
    void cleanup() { BinaryMessenger::instance().setMethodCallHandler(kChannel, {}); }

    void ocrTextAnswers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::addColumn<int>("calls");
        // The served "x" must not come back: the empty path has to stop before the channel, hence
        // 0 calls.
        QTest::newRow("empty path, no call")
            << QString() << QVariant(QStringLiteral("x")) << none() << 0;
        QTest::newRow("null") << QStringLiteral("/a.jpg") << QVariant() << none() << 1;
        // Text made of white space alone counts as no text, although the channel was asked once.
        QTest::newRow("blanks and line feeds")
            << QStringLiteral("/a.jpg") << QVariant(QStringLiteral("  \n \n")) << none() << 1;
        // The test for blanks must not alter the text: the leading blank and the closing line feed
        // come back as sent.
        QTest::newRow("text kept untrimmed")
            << QStringLiteral("/a.jpg") << QVariant(QStringLiteral(" DUPONT Jean\nné le\n"))
            << std::optional<QString>(QStringLiteral(" DUPONT Jean\nné le\n")) << 1;
        // An error reported by the channel is read as no text. A missing handler or an answer of
        // the wrong type throws instead, see ocrTextFailures.
        QTest::newRow("channel error")
            << QStringLiteral("/a.jpg") << QVariant(QStringLiteral("error")) << none() << 1;
    }

    void ocrTextAnswers()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, answer);
        QFETCH(std::optional<QString>, expected);
        QFETCH(int, calls);
        serveChannel(QStringLiteral("ocrText"), answer);
        // Only the channel is scripted; use case, repository and data source are the real ones.
        GetRawOcrTextUseCase useCase(
            std::make_shared<OcrRepositoryImpl>(std::make_shared<MacOcrDataSourceImpl>()));
        QCOMPARE(orvanta::waitFor(useCase.execute(path)), expected);
        QCOMPARE(m_calls, calls);
        // Without a call m_lastArguments is still the null value set by init, so there is nothing
        // to compare.
        if (calls > 0) {
            QCOMPARE(m_lastArguments, QVariant(QVariantMap{{QStringLiteral("imagePath"), path}}));
        }
    }

    void ocrTextFailures()
    {
        // No handler is installed at this point, and the data source lets that failure through.
        MacOcrDataSourceImpl source;
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 orvanta::waitFor(source.getRawOcrText(QStringLiteral("/a.jpg"))));
        // A QVariant holding 12 could be converted to the text "12"; the source must refuse it by
        // its type.
        serveChannel(QStringLiteral("ocrText"), 12);
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 orvanta::waitFor(source.getRawOcrText(QStringLiteral("/a.jpg"))));
        // The cleaning use case turns a failure into no name.
        BinaryMessenger::instance().setMethodCallHandler(kChannel, {});
        // The data source underneath fails as in the first check of this test, so what differs
        // here comes from the layers above it.
        CleanOcrTextForPatientNameUseCase clean(
            std::make_shared<OcrRepositoryImpl>(std::make_shared<MacOcrDataSourceImpl>()));
        QCOMPARE(orvanta::waitFor(clean.execute(QStringLiteral("/a.jpg"))), none());
    }

    void ocrBatchAnswers()
    {
        MacOcrDataSourceImpl source;
        // An empty path list is answered without asking the channel.
        QCOMPARE(orvanta::waitFor(source.getRawOcrTextForImages({})).size(), 0);
        QCOMPARE(m_calls, 0);

        const QStringList paths{QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")};
        // A null answer stands for no records and is not an error, unlike the malformed answers in
        // ocrBatchFailures.
        serveChannel(QStringLiteral("ocrBatch"), QVariant());
        QCOMPARE(orvanta::waitFor(source.getRawOcrTextForImages(paths)).size(), 0);
        const QVariant sentPaths = m_lastArguments.toMap().value(QStringLiteral("imagePaths"));
        // The type is checked on its own because toStringList would succeed for a QStringList as
        // well, and the paths must go out as a plain variant list.
        QCOMPARE(sentPaths.typeId(), QMetaType::QVariantList);
        QCOMPARE(sentPaths.toStringList(), paths);

        serveChannel(QStringLiteral("ocrBatch"), QStringLiteral("error"));
        QCOMPARE(orvanta::waitFor(source.getRawOcrTextForImages(paths)).size(), 0);

        // Only one of the two answered: one record.
        serveChannel(QStringLiteral("ocrBatch"),
                     QVariantList{result(QStringLiteral("/b.jpg"), QStringLiteral("DUPONT Jean"))});
        // The record takes its path from the answer and not from its position: /b.jpg is second in
        // `paths` but first here. Nothing is filled in for /a.jpg.
        const QList<OcrResultModel> one = orvanta::waitFor(source.getRawOcrTextForImages(paths));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first(),
                 (OcrResultModel{QStringLiteral("/b.jpg"), QStringLiteral("DUPONT Jean")}));

        serveChannel(QStringLiteral("ocrBatch"),
                     QVariantList{result(QStringLiteral("/a.jpg"), QVariant()),
                                  result(QStringLiteral("/b.jpg"), QStringLiteral("x"))});
        // A null text keeps its record. /a.jpg comes back with std::nullopt, so a picture without
        // text still differs from a picture that got no answer.
        OcrRepositoryImpl repository(std::make_shared<MacOcrDataSourceImpl>());
        const QList<OcrResultEntity> entities =
            orvanta::waitFor(repository.getRawOcrTextForImages(paths));
        QCOMPARE(entities,
                 (QList<OcrResultEntity>{{QStringLiteral("/a.jpg"), std::nullopt},
                                         {QStringLiteral("/b.jpg"), QStringLiteral("x")}}));
    }

    // Each row breaks the answer one level deeper: the list, its element, the path key, the type
    // of the text.
    void ocrBatchFailures_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("not a list") << QVariant(QStringLiteral("DUPONT"));
        QTest::newRow("element not a map") << QVariant(QVariantList{QStringLiteral("x")});
        QTest::newRow("path missing")
            << QVariant(QVariantList{QVariantMap{{QStringLiteral("text"), QStringLiteral("x")}}});
        // A null text is allowed, as ocrBatchAnswers shows, but a number is not turned into text.
        QTest::newRow("text a number") << QVariant(QVariantList{result(QStringLiteral("/a"), 3)});
    }

    void ocrBatchFailures()
    {
        QFETCH(QVariant, answer);
        serveChannel(QStringLiteral("ocrBatch"), answer);
        MacOcrDataSourceImpl source;
        QVERIFY_THROWS_EXCEPTION(FormatException, orvanta::waitFor(source.getRawOcrTextForImages(
                                                      {QStringLiteral("/a")})));
        // The cleaning use case goes on with an empty list.
        CleanOcrTextForPatientNameUseCase clean(
            std::make_shared<OcrRepositoryImpl>(std::make_shared<MacOcrDataSourceImpl>()));
        QCOMPARE(orvanta::waitFor(clean.executeBatch({QStringLiteral("/a")})).size(), 0);
        // Takes the handler away early, so the second executeBatch meets an unserved channel
        // instead of a malformed answer. Both must end in an empty list.
        cleanup();
        QCOMPARE(orvanta::waitFor(clean.executeBatch({QStringLiteral("/a")})).size(), 0);
    }

    void batchCleansEachText()
    {
        // In the first text the colon, the "(2)" and the whole date line go, which leaves "Patient
        // DUPONT Jean". "12/05" has no letters and gives no name, just like the null text.
        serveChannel(QStringLiteral("ocrBatch"),
                     QVariantList{result(QStringLiteral("/a.jpg"),
                                         QStringLiteral("Patient : DUPONT Jean (2)\n03/04/1975")),
                                  result(QStringLiteral("/b.jpg"), QStringLiteral("12/05")),
                                  result(QStringLiteral("/c.jpg"), QVariant())});
        CleanOcrTextForPatientNameUseCase clean(
            std::make_shared<OcrRepositoryImpl>(std::make_shared<MacOcrDataSourceImpl>()));
        const QList<OcrResultEntity> cleaned = orvanta::waitFor(clean.executeBatch(
            {QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg"), QStringLiteral("/c.jpg")}));
        // Pictures without a name stay in the list, in the order of the answer, so the caller can
        // still pair results with paths.
        QCOMPARE(cleaned, (QList<OcrResultEntity>{
                              {QStringLiteral("/a.jpg"), QStringLiteral("Patient DUPONT Jean")},
                              {QStringLiteral("/b.jpg"), std::nullopt},
                              {QStringLiteral("/c.jpg"), std::nullopt}}));
    }

    // No handler is installed for this test: the source gives its empty answers for a real path
    // without one.
    void windowsBackEndReadsNothing()
    {
        WinOcrDataSourceImpl source;
        QCOMPARE(orvanta::waitFor(source.getRawOcrText(QStringLiteral("/a.jpg"))), none());
        QCOMPARE(orvanta::waitFor(source.getRawOcrTextForImages({QStringLiteral("/a.jpg")})).size(),
                 0);
    }

    void extractsNameLines_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<QString>>("expected");
        // Wraps a text in the exact type of the columns, as none() does for the empty case.
        const auto some = [](const QString& text) {
            return std::optional<QString>(text);
        };
        QTest::newRow("no text") << none() << none();
        QTest::newRow("blanks only") << some(QStringLiteral(" \n\t ")) << none();
        // The word "Patient" stays. Only the colon and the number in parentheses are removed, and
        // the matching step copes with the extra word.
        QTest::newRow("label with a number in parentheses")
            << some(QStringLiteral("Patient : DUPONT Jean (2)"))
            << some(QStringLiteral("Patient DUPONT Jean"));
        QTest::newRow("civility") << some(QStringLiteral("M. Martin"))
                                  << some(QStringLiteral("Martin"));
        QTest::newRow("civility in capitals")
            << some(QStringLiteral("MME DURAND Paule")) << some(QStringLiteral("DURAND Paule"));
        QTest::newRow("a date is skipped") << some(QStringLiteral("03/04/1975")) << none();
        QTest::newRow("three one-letter words") << some(QStringLiteral("a b c")) << none();
        // Two one-letter words are enough to drop the line, even with a plausible name such as
        // "Jean" beside them.
        QTest::newRow("two one-letter words") << some(QStringLiteral("Jean P L")) << none();
        // Three two-letter words drop the line although "Martin" follows.
        QTest::newRow("three two-letter words")
            << some(QStringLiteral("Le Da Di Martin")) << none();
        // Real first names can fall under this rule too. "Léa" has to count as three letters for
        // the row to hold, so an accented letter is one letter.
        QTest::newRow("three three-letter words") << some(QStringLiteral("Ana Eva Léa")) << none();
        // Digits are taken out of a line without dropping the rest, so "12 rue des Lilas" becomes
        // "rue des Lilas". "Tel" is kept with exactly three letters, the shortest length that
        // passes, and the kept lines are joined by line feeds.
        QTest::newRow("address and phone")
            << some(QStringLiteral("DURAND Paul\n12 rue des Lilas\nTel 0612345678"))
            << some(QStringLiteral("DURAND Paul\nrue des Lilas\nTel"));
        // This row and the next pin the upper limit: 50 letters are still accepted.
        QTest::newRow("50 letters pass")
            << some(QString(50, QLatin1Char('a'))) << some(QString(50, QLatin1Char('a')));
        QTest::newRow("51 letters are skipped") << some(QString(51, QLatin1Char('a'))) << none();
        QTest::newRow("two letters are too short") << some(QStringLiteral("Al")) << none();
        QTest::newRow("accents kept")
            << some(QStringLiteral("LEFÈVRE Hélène")) << some(QStringLiteral("LEFÈVRE Hélène"));
        // Once "(3)" is gone the no-break space is at the end and must be trimmed like a blank.
        QTest::newRow("no-break space before the parentheses")
            << some(QStringLiteral("DUPONT Jean") + kNoBreakSpace + QStringLiteral("(3)"))
            << some(QStringLiteral("DUPONT Jean"));
        // U+0663 is a digit to Unicode but not an ASCII one. Here it disappears with its
        // parentheses all the same, while cleanHint keeps both, see the last row of
        // cleansHints_data.
        QTest::newRow("Arabic-Indic digits are no digits")
            << some(QStringLiteral("DUPONT Jean (") + QChar(0x0663) + QStringLiteral(")"))
            << some(QStringLiteral("DUPONT Jean"));
    }

    void extractsNameLines()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(CleanOcrTextForPatientNameUseCase::extractHintFromText(text), expected);
    }

    // cleanHint treats the text as a whole and joins its lines with blanks, where
    // extractHintFromText judges line by line and keeps the line feeds.
    void cleansHints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("civility and number")
            << QStringLiteral("Dr Jean Paul (3)") << QStringLiteral("Jean Paul");
        QTest::newRow("Mme") << QStringLiteral("Mme Durand") << QStringLiteral("Durand");
        // The point alone is enough to end the civility; no blank has to follow.
        QTest::newRow("Dr. without a blank")
            << QStringLiteral("Dr.Durand") << QStringLiteral("Durand");
        // A civility with nothing behind it is kept, so the hint does not become empty.
        QTest::newRow("Mr alone") << QStringLiteral("Mr") << QStringLiteral("Mr");
        // "M" is a civility, but the first letter of a longer word must not be cut off.
        QTest::newRow("Marie") << QStringLiteral("Marie") << QStringLiteral("Marie");
        // Stripping is not repeated: "M." goes and the "Dr" behind it stays.
        QTest::newRow("one prefix only")
            << QStringLiteral("M. Dr Durand") << QStringLiteral("Dr Durand");
        QTest::newRow("capital civility")
            << QStringLiteral("MONSIEUR Martin") << QStringLiteral("Martin");
        QTest::newRow("line feeds and runs of blanks")
            << QStringLiteral("  DUPONT \n\n  Jean  ") << QStringLiteral("DUPONT Jean");
        // A no-break space ends the civility like a blank does, and a run of two shrinks to one
        // ordinary blank.
        QTest::newRow("no-break spaces")
            << (QStringLiteral("Mme") + kNoBreakSpace + QStringLiteral("Durand") + kNoBreakSpace +
                kNoBreakSpace + QStringLiteral("Paule"))
            << QStringLiteral("Durand Paule");
        // Only ASCII digits in parentheses are removed, so a pattern that accepts any Unicode
        // digit would break this row.
        QTest::newRow("Arabic-Indic digits stay")
            << (QStringLiteral("Durand (") + QChar(0x0663) + QStringLiteral(")"))
            << (QStringLiteral("Durand (") + QChar(0x0663) + QStringLiteral(")"));
    }

    void cleansHints()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(OcrNameCleaner::cleanHint(text), expected);
    }

    // An empty expectedId means that no patient may be chosen.
    void matchesPatients_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<PatientEntity>>("patients");
        QTest::addColumn<QString>("expectedId");

        // Jean and Jeanne, like Martin and Martine below, are picked because one name begins the
        // other. A comparison by substring would mix them up.
        const PatientEntity jean = testing::patientNamed(
            QStringLiteral("jean"), QStringLiteral("Jean"), QStringLiteral("Dupont"));
        const PatientEntity jeanne = testing::patientNamed(
            QStringLiteral("jeanne"), QStringLiteral("Jeanne"), QStringLiteral("Dupont"));
        const PatientEntity martine = testing::patientNamed(
            QStringLiteral("martine"), QStringLiteral("Martine"), QStringLiteral("Dupont"));
        const PatientEntity martin = testing::patientNamed(
            QStringLiteral("martin"), QStringLiteral("Martin"), QStringLiteral("Durand"));
        const PatientEntity marie = testing::patientNamed(
            QStringLiteral("marie"), QStringLiteral("Marie"), QStringLiteral("Dupont"));
        const PatientEntity nameless =
            testing::patientNamed(QStringLiteral("nameless"), QString(), QString());
        const PatientEntity jeanPierre = testing::patientNamed(
            QStringLiteral("jp"), QStringLiteral("Jean Pierre"), QStringLiteral("Dupont"));

        // "jean" is contained in "jeanne", and Jean is listed first. Only a comparison of whole
        // words gets past him to Jeanne.
        QTest::newRow("dupont jeanne finds Jeanne, Jean first")
            << QStringLiteral("dupont jeanne") << QList<PatientEntity>{jean, jeanne}
            << QStringLiteral("jeanne");
        QTest::newRow("dupont jean finds Jean, Jeanne first")
            << QStringLiteral("DUPONT Jean") << QList<PatientEntity>{jeanne, jean}
            << QStringLiteral("jean");
        // Both words of Jean Dupont occur in the text, but Jean Pierre Dupont has exactly the
        // words of the text and wins.
        QTest::newRow("same words beat more words")
            << QStringLiteral("Jean Pierre Dupont") << QList<PatientEntity>{jean, jeanPierre}
            << QStringLiteral("jp");
        // "Patient" rules out an exact match, so the count decides: three matched words for jp
        // against two for jean.
        QTest::newRow("most matched words")
            << QStringLiteral("Patient Jean Pierre Dupont")
            << QList<PatientEntity>{jean, jeanPierre} << QStringLiteral("jp");
        QTest::newRow("extra words in the text")
            << QStringLiteral("Patient DUPONT Jean\nné le") << QList<PatientEntity>{jeanne, jean}
            << QStringLiteral("jean");
        QTest::newRow("civility stripped")
            << QStringLiteral("Mme Dupont Jeanne (2)") << QList<PatientEntity>{jean, jeanne}
            << QStringLiteral("jeanne");
        // The text may also be shorter than the name, as long as its words are whole words of that
        // name.
        QTest::newRow("martin is a word of Martin Durand only")
            << QStringLiteral("martin") << QList<PatientEntity>{martine, martin}
            << QStringLiteral("martin");
        // Both patients match equally well, so nobody is chosen; list order must not break a tie.
        QTest::newRow("a last name shared by two patients is a tie")
            << QStringLiteral("Dupont") << QList<PatientEntity>{jean, marie} << QString();
        // Case is ignored, so "DUPONT" and "Dupont" make these two equal.
        QTest::newRow("two equal patients are a tie")
            << QStringLiteral("Dupont Jean")
            << QList<PatientEntity>{jean, testing::patientNamed(QStringLiteral("twin"),
                                                                QStringLiteral("Jean"),
                                                                QStringLiteral("DUPONT"))}
            << QString();
        QTest::newRow("a part of one name")
            << QStringLiteral("jean pierre") << QList<PatientEntity>{jeanPierre, marie}
            << QStringLiteral("jp");
        // The order of the words does not count.
        QTest::newRow("reversed words inside a name")
            << QStringLiteral("pierre jean") << QList<PatientEntity>{jeanPierre, marie}
            << QStringLiteral("jp");
        // A name without words is trivially contained in any text, so it needs to be ruled out on
        // purpose.
        QTest::newRow("a patient without names never matches")
            << QStringLiteral("Dupont Jean") << QList<PatientEntity>{nameless} << QString();
        QTest::newRow("a patient without names does not spoil a match")
            << QStringLiteral("Dupont Jean") << QList<PatientEntity>{nameless, jean}
            << QStringLiteral("jean");
        // A hyphen does not split words: "jean-dupont" is a single word, equal to neither "jean"
        // nor "dupont".
        QTest::newRow("hyphen keeps the words apart")
            << QStringLiteral("jean-dupont") << QList<PatientEntity>{jean} << QString();
        QTest::newRow("substring inside a word is no match")
            << QStringLiteral("upon") << QList<PatientEntity>{jean} << QString();
        QTest::newRow("accents are compared as they are")
            << QStringLiteral("Hélène Lefèvre")
            << QList<PatientEntity>{testing::patientNamed(
                   QStringLiteral("h"), QStringLiteral("Helene"), QStringLiteral("Lefevre"))}
            << QString();
        QTest::newRow("empty text")
            << QStringLiteral("  ") << QList<PatientEntity>{jean} << QString();
        QTest::newRow("no patient")
            << QStringLiteral("Dupont") << QList<PatientEntity>{} << QString();
        // Unlike the hyphen, a no-break space does split words.
        QTest::newRow("no-break space between the names")
            << (QStringLiteral("Dupont") + kNoBreakSpace + QStringLiteral("Jeanne"))
            << QList<PatientEntity>{jean, jeanne} << QStringLiteral("jeanne");
    }

    void matchesPatients()
    {
        QFETCH(QString, text);
        QFETCH(QList<PatientEntity>, patients);
        QFETCH(QString, expectedId);
        const std::optional<PatientEntity> match =
            MatchPatientFromOcrTextUseCase().executeWithPatients(text, patients);
        // No match is turned into an empty id, so each patient in the table needs an id that is
        // not empty.
        QCOMPARE(match ? match->id : QString(), expectedId);
        // Ties, empty text and missing names are ordinary outcomes and leave no log entry.
        QCOMPARE(m_log->count(), 0);
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in
// a header.
QTEST_MAIN(TestOcrNameMatching)
#include "tst_ocr_name_matching.moc"
