#pragma once

// What the window capture tests share: a picture of the other program's window with the
// patient's name in large type, and a capture channel that answers as the test says.
#include "engine/platform_exception.h"
#include "src/features/image_processing/external_source_capture/data/datasources/i_external_source_capture_data_source.h"
#include "testing/async/action_gate.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPointer>

namespace orvanta::testing {

inline QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Where patientFormPicture writes the name, in fractions of the picture.
inline QRectF patientFormNameArea()
{
    return QRectF(QPointF(0.05, 1.0 / 6), QPointF(0.6, 1.0 / 3));
}

// The other program's window: a white form under a dark band, the name in large black type
// in its top part (inside patientFormNameArea).
inline QImage patientFormPicture(QSize size, const QString& name)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), size.height() / 8), QColor(0x1E, 0x3A, 0x5F));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size.height() / 10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(size.width() / 20, size.height() / 6, size.width(), size.height() / 6),
                     Qt::AlignLeft, name);
    painter.end();
    return image;
}

class FakeCaptureDataSource : public IExternalSourceCaptureDataSource {
public:
    bool permission = false;
    QList<QVariantMap> apps;
    // Answers by application id; an id missing here fails as the plug-in does.
    QHash<QString, QByteArray> pictures;
    int captures = 0;
    int activations = 0;
    // When set, every capture waits until the gate opens (and fails when it says so).
    QPointer<ActionGate> captureGate;

    QCoro::Task<QList<QVariantMap>> listRunningApps() override { co_return apps; }
    QCoro::Task<bool> hasScreenCapturePermission() override { co_return permission; }
    QCoro::Task<> openScreenCaptureSettings() override { co_return; }
    QCoro::Task<std::optional<QByteArray>> captureWindowPng(QString bundleId) override
    {
        ++captures;
        if (QPointer<ActionGate> gate = captureGate) {
            ++gate->calls;
            gate->waiting = true;
            co_await qCoro(gate.data(), &ActionGate::opened);
            gate->waiting = false;
            if (gate->fail) {
                throw PlatformException(QStringLiteral("capture_fail"),
                                        QStringLiteral("Image capture failed"));
            }
        }
        if (!pictures.contains(bundleId)) {
            throw PlatformException(QStringLiteral("NO_WINDOW"),
                                    QStringLiteral("Aucune fenêtre pour ") + bundleId);
        }
        co_return pictures.value(bundleId);
    }
    QCoro::Task<> activateApp() override
    {
        ++activations;
        co_return;
    }
};

} // namespace orvanta::testing
