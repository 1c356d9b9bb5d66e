/*
 * A value compared field by field, whose patient stays empty until one is chosen.
 */
#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_group_model.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <optional>

namespace orvanta {

// A group and the patient chosen for it.
struct MassImportGroupContext {
    MassMediaGroupModel group;
    std::optional<PatientEntity> patient;

    // Leaves this object as it is; passing nullopt gives a copy without a patient.
    MassImportGroupContext withPatient(std::optional<PatientEntity> newPatient) const
    {
        return MassImportGroupContext{group, std::move(newPatient)};
    }

    bool operator==(const MassImportGroupContext&) const = default;
};

} // namespace orvanta
