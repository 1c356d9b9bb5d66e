#pragma once

#include "platform/state/state_notifier.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace orvanta {

class ComparisonImageWidget;
class ElidedLabel;
class Navigator;

// The comparison of the set's pictures, side by side on a black page: the patient's name
// above, the application's logo below, each picture zoomable on its own and retouchable for
// this comparison only. "Copier" and "Exporter" hand the page out as one PNG picture (name bar,
// pictures and logo, without the buttons), at most 1200 px on its longer side.
class MediaComparisonPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameBarHeightPx = 48;
    static constexpr int kLogoStripHeightPx = 40;
    static constexpr int kLogoHeightPx = 20;
    static constexpr int kGapPx = 8;
    static constexpr int kCaptureWaitMs = 100;
    static inline const QString kLogoResource = QStringLiteral(":/icons/logo-transparent.png");
    static inline const QString kExportedMessage = QStringLiteral("Fichier exporté");
    static inline const QString kCopiedMessage = QStringLiteral("Copié dans le presse-papier");

    MediaComparisonPage(PatientEntity patient, QWidget* parent);

    // Opens the page over the window of context, as a modal layer that fills it, and completes
    // when the page is closed.
    static QCoro::Task<> open(QWidget* context, PatientEntity patient);

    // How many pictures each row holds, top to bottom, for a set of count pictures: 2 -> [2],
    // 3 -> [2, 1], 4 -> [2, 2], 5 -> [2, 2, 1], 6 -> [2, 2, 2].
    static QList<int> rowSizes(int count);

    const PatientEntity& patient() const { return m_patient; }
    bool isCapturing() const { return m_capturing; }
    QList<ComparisonImageWidget*> images() const { return m_images; }
    ElidedLabel* nameLabel() const { return m_name; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* exportButton() const { return m_export; }
    QToolButton* closeButton() const { return m_close; }

    // Hides the buttons, waits for the page to be drawn so, captures it and shows them again,
    // also when the capture fails (the failure is passed on).
    QCoro::Task<QByteArray> prepareAndCapture();
    QCoro::Task<> exportToFile();
    QCoro::Task<> copyToClipboard();

Q_SIGNALS:
    void closeRequested();
    void capturingChanged(bool capturing);

private:
    void rebuild(const QList<MediaEntity>& medias);
    void setCapturing(bool capturing);

    PatientEntity m_patient;
    bool m_capturing = false;
    ElidedLabel* m_name = nullptr;
    QToolButton* m_copy = nullptr;
    QToolButton* m_export = nullptr;
    QToolButton* m_close = nullptr;
    QWidget* m_pictures = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<ComparisonImageWidget*> m_images;
    StateSubscription m_set;
};

// The modal layer the comparison opens in: a black scrim at 54 % over the whole window, the
// page filling it, both fading in and out over 300 ms. A click outside closes nothing (the
// page has its own close button). Inside, the page sits on a navigator of its own, so that
// the editor it opens comes above it.
class MediaComparisonDialog : public ScrimDialog {
    Q_OBJECT
public:
    static constexpr int kTransitionMs = 300;

    MediaComparisonDialog(PatientEntity patient, QWidget* host);

    MediaComparisonPage* page() const { return m_page; }
    Navigator* navigator() const { return m_navigator; }
    // Fades out, then finishes.
    void closeAnimated();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fade(qreal from, qreal to, std::function<void()> done);

    Navigator* m_navigator = nullptr;
    MediaComparisonPage* m_page = nullptr;
    bool m_closing = false;
};

} // namespace orvanta
