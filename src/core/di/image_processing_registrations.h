#pragma once

namespace orvanta {

// The lazy singletons of the image-processing steps that the developer pages register again
// when they switch the analysis or the text-recognition back end. Each registers one entry with
// the start-up factory, which looks its dependencies up when it first runs. An entry of the same
// type must not be registered already.
void registerMediaGroupingService();
void registerAnalyzeImageForSplitUseCase();
void registerLoadAndGroupLocalMediaUseCase();
void registerRegroupAnalyzedMediaUseCase();
void registerImageAnalysisRepository();

void registerCleanOcrTextForPatientNameUseCase();
void registerMatchPatientFromOcrTextUseCase();
void registerOcrRepository();

} // namespace orvanta
