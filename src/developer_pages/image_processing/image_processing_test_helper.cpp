/*
 * Lets a test page see and switch which image-analysis and OCR implementations the service locator
 * hands out. Construction detects the current choice from the registered instances; each setter
 * stores a new choice, replaces the data source and the services registered on top of it, then
 * emits changed(). The locator is shared by the application, so a switch reaches code beyond this
 * object. Objects obtained earlier stay alive with whoever holds them, and users must look up
 * again to get the new chain.
 */
#include "src/developer_pages/image_processing/image_processing_test_helper.h"

#include "src/core/di/image_processing_registrations.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/analysis/data/datasources/fallback_image_analysis_router_impl.h"
#include "src/features/image_processing/analysis/data/datasources/mac_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/windows_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/repositories/image_analysis_repository_impl.h"
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/datasources/win_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/domain/repositories/i_ocr_repository.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"
#include "src/features/media/mass_import/domain/services/i_media_grouping_service.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"

#include <typeinfo>

namespace orvanta {

QString nameOf(ImageAnalysisImplementationType value)
{
    // Has no default case, so the compiler can warn about an enumerator without a name. The empty
    // string after the switch covers values outside the enumeration.
    switch (value) {
    case ImageAnalysisImplementationType::portable:
        return QStringLiteral("portable");
    case ImageAnalysisImplementationType::mac:
        return QStringLiteral("mac");
    case ImageAnalysisImplementationType::windows:
        return QStringLiteral("windows");
    }
    return {};
}

QString nameOf(OcrImplementationType value)
{
    // Any value other than windows is named "mac", the same fallback that detection and
    // registration use.
    return value == OcrImplementationType::windows ? QStringLiteral("windows")
                                                   : QStringLiteral("mac");
}

QString textForm(ImageAnalysisImplementationType value)
{
    // Joins type and value name, as in "ImageAnalysisImplementationType.mac".
    return QStringLiteral("ImageAnalysisImplementationType.") + nameOf(value);
}

QString textForm(OcrImplementationType value)
{
    return QStringLiteral("OcrImplementationType.") + nameOf(value);
}

// Detection just sets the two members: it registers nothing and emits no changed(), so users read
// the initial state from the object.
ImageProcessingTestHelper::ImageProcessingTestHelper(QObject* parent)
    : QObject(parent)
{
    detectCurrentImplementations();
}

void ImageProcessingTestHelper::setImageAnalysisImplementation(
    ImageAnalysisImplementationType value)
{
    // The order matters: the update reads the member, and changed() comes last so that a slot
    // looking up a service already gets the new registration. Setting the current value again
    // still rebuilds the registrations and emits.
    m_imageAnalysisImplementation = value;
    updateImageAnalysisDataSource();
    Q_EMIT changed();
}

void ImageProcessingTestHelper::setOcrImplementation(OcrImplementationType value)
{
    m_ocrImplementation = value;
    updateOcrDataSource();
    Q_EMIT changed();
}

// Compares the exact class of each registered instance, not its base classes; building a lazy
// singleton that was not built yet is part of the look-up.
void ImageProcessingTestHelper::detectCurrentImplementations()
{
    // The default is set before the look-up, so a null instance or an unrecognised class ends up
    // as mac.
    m_ocrImplementation = OcrImplementationType::mac;
    try {
        const std::shared_ptr<IOcrRemoteDataSource> ocr = sl().get<IOcrRemoteDataSource>();
        if (ocr && typeid(*ocr) == typeid(WinOcrDataSourceImpl)) {
            m_ocrImplementation = OcrImplementationType::windows;
        }
    } catch (...) {
        // A failed look-up is swallowed, so the helper can still be constructed when the service
        // is not registered or cannot be built.
        m_ocrImplementation = OcrImplementationType::mac;
    }

    m_imageAnalysisImplementation = ImageAnalysisImplementationType::portable;
    try {
        const std::shared_ptr<IImageAnalysisDataSource> analysis =
            sl().get<IImageAnalysisDataSource>();
        if (analysis) {
            // Applied to a dereferenced polymorphic object, typeid gives its run-time class, so a
            // class derived from one of those below would not match and would stay portable.
            const std::type_info& type = typeid(*analysis);
            // Two classes count as mac: the router with its fallback and the native source alone.
            // Choosing mac through the setter registers the native one, so selecting the value
            // detected for a router does change the behaviour.
            if (type == typeid(FallbackImageAnalysisRouterImpl) ||
                type == typeid(MacImageAnalysisDataSourceImpl)) {
                m_imageAnalysisImplementation = ImageAnalysisImplementationType::mac;
            } else if (type == typeid(WindowsImageAnalysisDataSourceImpl)) {
                m_imageAnalysisImplementation = ImageAnalysisImplementationType::windows;
            }
        }
    } catch (...) {
        m_imageAnalysisImplementation = ImageAnalysisImplementationType::portable;
    }
}

void ImageProcessingTestHelper::updateImageAnalysisDataSource()
{
    // Copied to a local and captured by value because the factory runs later, at the first
    // look-up. Capturing this would tie the registration to the helper's lifetime and to later
    // changes of the member.
    const ImageAnalysisImplementationType chosen = m_imageAnalysisImplementation;
    sl().unregister<IImageAnalysisDataSource>();
    sl().registerLazySingleton<IImageAnalysisDataSource>(
        [chosen]() -> std::shared_ptr<IImageAnalysisDataSource> {
            switch (chosen) {
            case ImageAnalysisImplementationType::windows:
                return std::make_shared<WindowsImageAnalysisDataSourceImpl>();
            case ImageAnalysisImplementationType::mac:
                // The native analysis alone: its failures reach the caller.
                return std::make_shared<MacImageAnalysisDataSourceImpl>();
            case ImageAnalysisImplementationType::portable:
                break;
            }
            // Reached for portable, and for any value without a case. This source comes from
            // shared() rather than from a new object made here.
            return PortableImageAnalysisDataSourceImpl::shared();
        });
    // The services above the source are registered anew as well, because an instance already built
    // could keep the previous source. A new service that depends on the analysis has to join this
    // list, or it may go on using the old one.
    sl().unregister<IImageAnalysisRepository>();
    registerImageAnalysisRepository();
    sl().unregister<AnalyzeImageForSplitUseCase>();
    registerAnalyzeImageForSplitUseCase();
    sl().unregister<LoadAndGroupLocalMediaUseCase>();
    registerLoadAndGroupLocalMediaUseCase();
    sl().unregister<RegroupAnalyzedMediaUseCase>();
    registerRegroupAnalyzedMediaUseCase();
    sl().unregister<IMediaGroupingService>();
    registerMediaGroupingService();
}

void ImageProcessingTestHelper::updateOcrDataSource()
{
    const OcrImplementationType chosen = m_ocrImplementation;
    // Same pattern as for the analysis: replace the source first, then the repository and the use
    // cases over it. The analysis chain is not touched, so the two choices are independent.
    sl().unregister<IOcrRemoteDataSource>();
    sl().registerLazySingleton<IOcrRemoteDataSource>(
        [chosen]() -> std::shared_ptr<IOcrRemoteDataSource> {
            // Whatever is not windows builds the mac source, in line with nameOf().
            if (chosen == OcrImplementationType::windows) {
                return std::make_shared<WinOcrDataSourceImpl>();
            }
            return std::make_shared<MacOcrDataSourceImpl>();
        });
    sl().unregister<IOcrRepository>();
    registerOcrRepository();
    sl().unregister<CleanOcrTextForPatientNameUseCase>();
    registerCleanOcrTextForPatientNameUseCase();
    sl().unregister<MatchPatientFromOcrTextUseCase>();
    registerMatchPatientFromOcrTextUseCase();
}

} // namespace orvanta
