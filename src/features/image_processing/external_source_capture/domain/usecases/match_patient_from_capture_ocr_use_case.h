#pragma once

#include "src/features/image_processing/external_source_capture/domain/usecases/capture_and_crop_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/has_screen_capture_permission_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/load_capture_area_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/load_target_app_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/get_raw_ocr_text_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"

#include <memory>
#include <optional>

namespace orvanta {

struct MatchPatientFromCaptureOcrResult {
    // The patient of the given list the recognised name matches, or none.
    std::optional<PatientEntity> patient;
    // The recognised text cleaned for display; may be empty.
    QString hint;
};

// Captures the target application's window, cuts it to the stored area, reads the text there
// and matches it against the given patients. Failures the user can act on are
// CaptureOcrException; every other failure is logged once and passed on.
class MatchPatientFromCaptureOcrUseCase {
public:
    static constexpr const char* kCaptureFileName = "ext_capture.png";

    // `captureFolder` holds the cropped picture while it is read; by default a folder of this
    // user's alone under the runtime (or else cache) folder.
    MatchPatientFromCaptureOcrUseCase(
        std::shared_ptr<HasScreenCapturePermissionUseCase> hasPermission,
        std::shared_ptr<LoadTargetAppUseCase> loadTargetApp,
        std::shared_ptr<LoadCaptureAreaUseCase> loadCaptureArea,
        std::shared_ptr<CaptureAndCropUseCase> captureAndCrop,
        std::shared_ptr<GetRawOcrTextUseCase> getRawOcrText,
        std::shared_ptr<MatchPatientFromOcrTextUseCase> matchPatient, QString captureFolder = {});

    QCoro::Task<MatchPatientFromCaptureOcrResult> execute(QList<PatientEntity> patients);

    // "<runtime or cache folder>/orvanta-capture", made with rights for this user only.
    static QString defaultCaptureFolder();

private:
    std::shared_ptr<HasScreenCapturePermissionUseCase> m_hasPermission;
    std::shared_ptr<LoadTargetAppUseCase> m_loadTargetApp;
    std::shared_ptr<LoadCaptureAreaUseCase> m_loadCaptureArea;
    std::shared_ptr<CaptureAndCropUseCase> m_captureAndCrop;
    std::shared_ptr<GetRawOcrTextUseCase> m_getRawOcrText;
    std::shared_ptr<MatchPatientFromOcrTextUseCase> m_matchPatient;
    QString m_captureFolder;
};

} // namespace orvanta
