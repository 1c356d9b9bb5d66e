#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <random>
#include <stdexcept>

class QWidget;

namespace orvanta {

// A run of the generator asked for more patients than its names can tell apart.
class TooManyTestPatientsException : public std::runtime_error {
public:
    TooManyTestPatientsException();
};

// Fills the practice server with test patients, each with pictures drawn on the spot: a plain
// random colour with a caption naming the patient's and the picture's number. It works through
// the patient and picture use cases only, so the home page's lists show the new data after
// their next reload.
class TestDataGenerator {
public:
    // Every full name of a run is distinct: 26 first names by 26 last names.
    static constexpr int kMaxPatientCount = 26 * 26;
    static constexpr int kPictureWidthPx = 800;
    static constexpr int kPictureHeightPx = 600;
    static inline const QString kTooManyPatientsMessage = QStringLiteral(
        "Impossible de créer plus de 676 patients de test : les 26 prénoms et les 26 noms "
        "disponibles ne donnent que 676 noms différents.");

    static const QStringList& firstNames();
    static const QStringList& lastNames();

    // Creates patientCount patients with photosPerPatient pictures each, one request at a time,
    // and ends with a message sheet over context; the first failure ends the run with an error
    // sheet instead (what was created stays). Never throws. Nothing is shown once context is
    // gone, but the run goes on.
    QCoro::Task<> generate(QWidget* context, int patientCount, int photosPerPatient);

    // Draws a first and a last name (in that order) until their full name ("First Last") is
    // not in used, adds it there and answers both. used must hold fewer than 676 names.
    static std::pair<QString, QString> drawUniqueName(std::mt19937& random, QSet<QString>& used);

    // The picture of patient p, number n, as PNG bytes: 800 by 600, three 8-bit channels, a
    // random colour and the caption "Patient p - Image n" at 10, 10.
    static QByteArray makePicture(int patientNumber, int pictureNumber, std::mt19937& random);

    // "Generated 50 images (10 per patient) for 5 patients."
    static QString summaryText(int picturesUploaded, int photosPerPatient, int patientCount);

private:
    QCoro::Task<> run(QWidget* context, int patientCount, int photosPerPatient);
};

} // namespace orvanta
