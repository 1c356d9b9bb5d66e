#pragma once

#include "platform/widgets/scrim_dialog.h"
#include "src/features/image_processing/external_source_capture/domain/entities/running_app_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace orvanta {

class CaptureDrawingArea;

// Picks the target among the running applications, takes a picture of its window and lets the
// user draw the rectangle around the patient's name; "Sauvegarder" stores the target, the area
// and the picture, then closes the dialog.
class ExternalSourceCaptureConfigDialog : public ScrimDialog {
    Q_OBJECT
public:
    static constexpr int kWidthPx = 820;
    static constexpr int kHeightPx = 560;
    static constexpr int kUnknownCaptureErrorMs = 4000;
    static constexpr const char* kPreviewFileName = "external_source_capture_preview.png";

    explicit ExternalSourceCaptureConfigDialog(QWidget* host);

    QComboBox* applicationPicker() const { return m_picker; }
    QToolButton* refreshButton() const { return m_refresh; }
    QPushButton* saveButton() const { return m_save; }
    CaptureDrawingArea* drawingArea() const { return m_drawingArea; }
    bool isCapturing() const { return m_capturing > 0; }
    const std::optional<QByteArray>& capture() const { return m_capture; }

    // "<application support folder>/external_source_capture_preview.png".
    static QString previewFilePath();

    QCoro::Task<> loadRunningApplications();
    QCoro::Task<> refreshWindowCapture();
    QCoro::Task<> saveConfiguration();

private:
    void onApplicationChosen(int index);
    void updateControls();
    std::optional<RunningAppEntity> selectedApplication() const;

    QComboBox* m_picker = nullptr;
    QToolButton* m_refresh = nullptr;
    QLabel* m_instruction = nullptr;
    CaptureDrawingArea* m_drawingArea = nullptr;
    QPushButton* m_save = nullptr;
    QList<RunningAppEntity> m_applications;
    std::optional<QByteArray> m_capture;
    QSize m_pictureSize;
    int m_capturing = 0;
    int m_captureGeneration = 0;
    bool m_saving = false;
};

} // namespace orvanta
