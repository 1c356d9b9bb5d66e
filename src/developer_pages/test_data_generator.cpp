/*
 * Creates patients with random names and uploads generated pictures for each, then reports the
 * totals on the page. generate is a wrapper that turns an exception from run into an error
 * display; run does the work through use cases taken from the service locator. Everything happens
 * in sequence: a patient is created first, since its id is needed for the uploads, and each upload
 * finishes before the next starts. A failure ends the run, and this code does not remove what was
 * created until then. The random engine and the set of used names live for one run, so names are
 * unique within a run but can repeat across runs.
 */
#include "src/developer_pages/test_data_generator.h"

#include "src/core/di/service_locator.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/upload_media_use_case.h"
#include "src/features/patient/domain/usecases/create_patient_use_case.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>

namespace orvanta {

namespace {

constexpr int kCaptionFontPx = 14;
constexpr int kCaptionMarginPx = 10;
// Qt's PNG writer maps a quality of 33 to deflate level 6.
constexpr int kPngQualityForLevel6 = 33;

// Both bounds are inclusive and match the 26 entries of each name list. A change in the length of
// either list needs a change here, or at() gets an index out of range or some names are never
// drawn.
int drawIndex(std::mt19937& random)
{
    std::uniform_int_distribution<int> index(0, 25);
    return index(random);
}

} // namespace

TooManyTestPatientsException::TooManyTestPatientsException()
    : std::runtime_error(TestDataGenerator::kTooManyPatientsMessage.toStdString())
{}

// Built on the first call and shared afterwards, so the returned reference stays valid.
const QStringList& TestDataGenerator::firstNames()
{
    static const QStringList names{
        QStringLiteral("Alice"),   QStringLiteral("Bastien"), QStringLiteral("Claire"),
        QStringLiteral("Denis"),   QStringLiteral("Emma"),    QStringLiteral("Fabien"),
        QStringLiteral("Gaelle"),  QStringLiteral("Hugo"),    QStringLiteral("Ines"),
        QStringLiteral("Julien"),  QStringLiteral("Katia"),   QStringLiteral("Laura"),
        QStringLiteral("Maxime"),  QStringLiteral("Nina"),    QStringLiteral("Olivier"),
        QStringLiteral("Paul"),    QStringLiteral("Quentin"), QStringLiteral("Romain"),
        QStringLiteral("Sophie"),  QStringLiteral("Thomas"),  QStringLiteral("Ulysse"),
        QStringLiteral("Valerie"), QStringLiteral("Wendy"),   QStringLiteral("Xavier"),
        QStringLiteral("Yasmine"), QStringLiteral("Zoe")};
    return names;
}

const QStringList& TestDataGenerator::lastNames()
{
    static const QStringList names{
        QStringLiteral("Martin"),   QStringLiteral("Bernard"),  QStringLiteral("Thomas"),
        QStringLiteral("Petit"),    QStringLiteral("Robert"),   QStringLiteral("Richard"),
        QStringLiteral("Durand"),   QStringLiteral("Dubois"),   QStringLiteral("Moreau"),
        QStringLiteral("Laurent"),  QStringLiteral("Simon"),    QStringLiteral("Michel"),
        QStringLiteral("Lefebvre"), QStringLiteral("Leroy"),    QStringLiteral("Roux"),
        QStringLiteral("David"),    QStringLiteral("Bertrand"), QStringLiteral("Morel"),
        QStringLiteral("Fournier"), QStringLiteral("Girard"),   QStringLiteral("Andre"),
        QStringLiteral("Lefevre"),  QStringLiteral("Mercier"),  QStringLiteral("Dupont"),
        QStringLiteral("Lambert"),  QStringLiteral("Bonnet")};
    return names;
}

// Draws pairs until one is not in used, and records it there. The lists allow 26 * 26 = 676
// different names; once all are used this would never return, so the caller has to bound the
// number of draws. Retries grow more frequent as the set fills up.
std::pair<QString, QString> TestDataGenerator::drawUniqueName(std::mt19937& random,
                                                              QSet<QString>& used)
{
    while (true) {
        const int first = drawIndex(random);
        const int last = drawIndex(random);
        const QString firstName = firstNames().at(first);
        const QString lastName = lastNames().at(last);
        // Uniqueness applies to the whole name: "Alice Martin" and "Alice Petit" can both occur.
        const QString fullName = firstName + QLatin1Char(' ') + lastName;
        if (!used.contains(fullName)) {
            used.insert(fullName);
            return {firstName, lastName};
        }
    }
}

// Draws a plain picture in a random colour with a caption naming the patient and picture numbers,
// and returns it as PNG bytes. Throws if the encoding fails.
QByteArray TestDataGenerator::makePicture(int patientNumber, int pictureNumber,
                                          std::mt19937& random)
{
    std::uniform_int_distribution<int> channel(0, 255);
    // Separate statements fix the order of the draws; as arguments of one call, their order would
    // be up to the compiler.
    const int red = channel(random);
    const int green = channel(random);
    const int blue = channel(random);
    QImage picture(kPictureWidthPx, kPictureHeightPx, QImage::Format_RGB888);
    picture.fill(QColor(red, green, blue));

    // Black on light colours, white on dark ones, so the caption always reads.
    const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(kCaptionFontPx);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    // Pure green has a luminance of about 150 and gets black text; pure red, at about 76, gets
    // white.
    painter.setPen(luminance > 140.0 ? Qt::black : Qt::white);
    const QString caption = QStringLiteral("Patient ") + QString::number(patientNumber) +
                            QStringLiteral(" - Image ") + QString::number(pictureNumber);
    painter.drawText(QRect(kCaptionMarginPx, kCaptionMarginPx, kPictureWidthPx, kCaptionFontPx * 2),
                     Qt::AlignLeft | Qt::AlignTop, caption);
    // Painting has to be finished before the image is read by the encoder.
    painter.end();

    QByteArray bytes;
    // The buffer writes straight into bytes, so the array holds the encoded picture once the
    // writer is done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kPngQualityForLevel6);
    if (!writer.write(picture)) {
        throw std::runtime_error("PNG encoding failed: " + writer.errorString().toStdString());
    }
    return bytes;
}

// For 20 pictures, 10 per patient and 2 patients: "Generated 20 images (10 per patient) for 2
// patients."
QString TestDataGenerator::summaryText(int picturesUploaded, int photosPerPatient, int patientCount)
{
    return QStringLiteral("Generated ") + QString::number(picturesUploaded) +
           QStringLiteral(" images (") + QString::number(photosPerPatient) +
           QStringLiteral(" per patient) for ") + QString::number(patientCount) +
           QStringLiteral(" patients.");
}

QCoro::Task<> TestDataGenerator::generate(QWidget* context, int patientCount, int photosPerPatient)
{
    // The wait can outlast the page, and a QPointer turns null when its widget is destroyed.
    QPointer<QWidget> page = context;
    try {
        QCoro::Task<> running = run(context, patientCount, photosPerPatient);
        co_await std::move(running);
    } catch (...) {
        // With the page gone there is nowhere to show the error, and it is dropped.
        if (page) {
            TestUserstory::showError(page, std::current_exception());
        }
    }
}

// Runs the whole generation and lets exceptions reach generate. A patient count of 0 creates
// nothing but still shows a summary; a photo count of 0 creates patients without pictures.
QCoro::Task<> TestDataGenerator::run(QWidget* context, int patientCount, int photosPerPatient)
{
    QPointer<QWidget> page = context;
    // Checked before anything is created, so a refused count leaves no data behind. The limit also
    // keeps drawUniqueName from running out of names.
    if (patientCount > kMaxPatientCount) {
        throw TooManyTestPatientsException();
    }
    // Read once, so all patients and pictures of a run carry the same user id.
    const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
    // The shared pointers keep both use cases alive across the waits below.
    const std::shared_ptr<CreatePatientUseCase> createPatient = sl().get<CreatePatientUseCase>();
    const std::shared_ptr<UploadMediaUseCase> uploadMedia = sl().get<UploadMediaUseCase>();
    std::mt19937 random(std::random_device{}());
    QSet<QString> usedNames;
    int patientsCreated = 0;
    int picturesUploaded = 0;

    while (patientsCreated < patientCount) {
        const std::pair<QString, QString> name = drawUniqueName(random, usedNames);
        QCoro::Task<PatientEntity> creating =
            createPatient->execute(name.first, name.second, userId);
        const PatientEntity patient = co_await std::move(creating);
        // Counted after the wait, so a failed creation is not included. The first patient gets
        // number 1.
        patientsCreated += 1;
        const int patientNumber = patientsCreated;
        for (int pictureNumber = 1; pictureNumber <= photosPerPatient; ++pictureNumber) {
            QByteArray bytes = makePicture(patientNumber, pictureNumber, random);
            // Numbering restarts with each patient, so every patient's first picture is img_1.png;
            // the patient id passed along tells them apart.
            const QString fileName =
                QStringLiteral("img_") + QString::number(pictureNumber) + QStringLiteral(".png");
            QCoro::Task<MediaEntity> uploading =
                uploadMedia->execute(std::move(bytes), fileName, patient.id, userId);
            co_await std::move(uploading);
            picturesUploaded += 1;
        }
    }

    // Closing the page does not stop the run; it merely leaves out the summary.
    if (page) {
        TestUserstory::showInfoText(page,
                                    summaryText(picturesUploaded, photosPerPatient, patientCount));
    }
}

} // namespace orvanta
