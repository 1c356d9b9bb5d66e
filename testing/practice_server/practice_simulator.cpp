/*
 * Sets up the fake practice server with sample data for local use. The constructor configures the
 * server, start() opens the port, and errorString() passes on the server's own error text. The
 * seeder is a static function that works on the server it is handed, so it needs no simulator
 * object.
 */
#include "testing/practice_server/practice_simulator.h"

#include "testing/practice_server/picture_renditions.h"

#include <QColor>

namespace orvanta::testing {

PracticeSimulator::PracticeSimulator(PracticeSimulatorOptions options)
    : m_options(std::move(options))
    , m_server(std::make_unique<FakePracticeServer>(m_options.dataDirectory))
{
    // Installed before start() opens the port, so users met over the network find the seeder in
    // place.
    m_server->setNewUserSeeder(&PracticeSimulator::addSamplePatients);
    // Uploads are named as the practice's server names them.
    m_server->setSuffixUploadNames(true);
}

PracticeSimulator::~PracticeSimulator() = default;

bool PracticeSimulator::start()
{
    return m_server->listen(m_options.address, m_options.port);
}

QString PracticeSimulator::errorString() const
{
    return m_server->errorString();
}

void PracticeSimulator::addSamplePatients(FakePracticeServer& server, const QString& userId)
{
    struct Sample {
        const char* firstName;
        const char* lastName;
        QColor colour;
        int pictures;
    };
    const Sample samples[] = {
        {"Claire", "Martin", QColor(0x21, 0x96, 0xF3), 3},
        {"Louis", "Durand", QColor(0x4C, 0xAF, 0x50), 2},
        {"Sophie", "Bernard", QColor(0xFF, 0x98, 0x00), 3},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Runs on across patients, so the eight pictures are IMG_1001.jpg to IMG_1008.jpg. The
    // patients are dated 0, 3 and 5 days back, and the last picture 8 days and 2 hours.
    int seed = 0;
    for (const Sample& sample : samples) {
        const PracticePatient patient =
            server.addPatient(userId, QString::fromUtf8(sample.firstName),
                              QString::fromUtf8(sample.lastName), now.addDays(-seed));
        for (int i = 0; i < sample.pictures; ++i) {
            ++seed;
            const QString mediaId = QStringLiteral("IMG_%1.jpg").arg(1000 + seed);
            const QByteArray jpeg = makeSampleJpeg(QSize(1600, 1200), sample.colour, seed);
            server.addMedia(userId, patient.id, mediaId, jpeg, QStringLiteral("image/jpeg"),
                            now.addDays(-seed).addSecs(-3600 * i));
        }
    }
}

} // namespace orvanta::testing
