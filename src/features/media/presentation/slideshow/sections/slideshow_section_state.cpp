/*
 * Follows the patient's picture list and swaps the child widget to match it: loading panel, error
 * panel, slideshow or none. Each value from the subscription goes through showValue, which reduces
 * it to a kind and replaces the child, except when one non-empty list follows another.
 */
#include "src/features/media/presentation/slideshow/sections/slideshow_section_state.h"

#include "platform/state/app_scope.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_section_data.h"

#include <QVBoxLayout>

namespace orvanta {

namespace {
enum Kind { Loading, Failed, Empty, Data };
} // namespace

SlideshowSectionState::SlideshowSectionState(PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("SlideshowSectionState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = AppScope::instance().read(mediaListNotifierProvider(), m_patient.id);
    m_subscription = StateSubscription(
        m_list, [this](const MediaListValue& value) { showValue(value); }, true);
}

void SlideshowSectionState::showValue(const MediaListValue& value)
{
    // Loading and failure are tested first, so the list itself is read only when neither holds.
    const int kind = value.isLoading()         ? Loading
                     : value.hasError()        ? Failed
                     : value.value().isEmpty() ? Empty
                                               : Data;
    // Keeps the running slideshow and hands it the new list. The cast relies on m_current and
    // m_shownKind being set together below.
    if (kind == Data && m_shownKind == Data && m_current) {
        static_cast<SlideshowSectionData*>(m_current.data())->setMedias(value.value());
        return;
    }
    QWidget* next = nullptr;
    if (kind == Loading) {
        next = new MediaListSectionLoading(this);
    } else if (kind == Failed) {
        next = new MediaListSectionError(m_patient, value.errorPtr(), this);
    } else if (kind == Data) {
        next = new SlideshowSectionData(value.value(), m_patient, this);
    }
    // The old view is hidden at once but deleted from the event loop, since the change may have
    // started inside one of its own handlers.
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    m_shownKind = kind;
    if (next) {
        layout()->addWidget(next);
        next->show();
    }
}

} // namespace orvanta
