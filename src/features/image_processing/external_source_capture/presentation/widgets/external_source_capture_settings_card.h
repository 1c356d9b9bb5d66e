#pragma once

#include "src/features/image_processing/external_source_capture/domain/entities/capture_area_entity.h"
#include "src/features/image_processing/external_source_capture/domain/entities/target_app_entity.h"
#include "src/features/settings/presentation/widgets/settings_card.h"

#include <QByteArray>
#include <QCoroTask>

#include <optional>

class QPushButton;

namespace orvanta {

// The settings card of the window capture: the screen-recording permission, the stored target
// and the saved window picture with the capture area marked, and the button that opens the
// configuration dialog.
class ExternalSourceCaptureSettingsCard : public SettingsCard {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Passerelle logiciel externe");
    static constexpr int kPreviewHeightPx = 260;
    static constexpr int kAreaPreviewHeightPx = 120;

    explicit ExternalSourceCaptureSettingsCard(QWidget* parent);

    bool isPermissionGranted() const { return m_permissionGranted; }
    QPushButton* configureButton() const { return m_configure; }
    QWidget* body() const { return m_body; }

    QCoro::Task<> loadSettingsState();
    QCoro::Task<> refreshScreenCapturePermission();
    QCoro::Task<> openConfigDialog();

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildPermissionPanel(QWidget* parent);
    QWidget* buildConfigured(QWidget* parent);

    QPushButton* m_configure = nullptr;
    QWidget* m_body = nullptr;
    bool m_permissionGranted = false;
    bool m_loadStarted = false;
    std::optional<CaptureAreaEntity> m_area;
    std::optional<TargetAppEntity> m_target;
    std::optional<QByteArray> m_preview;
    std::optional<QByteArray> m_areaPreview;
};

} // namespace orvanta
