#pragma once

#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace orvanta {

// What the patient page does with pictures, given by the picture screens. Until a hook is
// given, its part of the page is left out (an empty body, no import, download or selected
// deletion button).
struct PatientPageMediaHooks {
    // The picture list view in the page's body.
    std::function<QWidget*(const PatientEntity& patient, QWidget* parent)> mediaListSection;
    // The file import flow for the patient.
    std::function<QCoro::Task<>(QWidget* context, PatientEntity patient)> importMedias;
    // Downloads the selection as "raw" or "preview"; true when done.
    std::function<QCoro::Task<bool>(QWidget* context, PatientEntity patient,
                                    QList<MediaEntity> selection, QString userId, QString kind)>
        downloadSelected;
    // Deletes the selection; true when done.
    std::function<QCoro::Task<bool>(QWidget* context, PatientEntity patient,
                                    QList<MediaEntity> selection, QString userId)>
        deleteSelected;
    // Empties the comparison set when the page closes.
    std::function<void()> clearComparisonSet;
};

} // namespace orvanta
