/*
 * Runs the plans in order, each awaited before the next, and turns their separate counts into one.
 * Each plan gets its own sink, which adds the count of the plans before it, merges the errors and
 * passes the event on as not completed; the single completed event follows the last plan. A plan
 * that throws ends the whole transfer without that event.
 */
#include "src/features/media/mass_import/domain/usecases/transfer_mass_import_selection_use_case.h"

#include <QHash>
#include <QSet>

namespace orvanta {

TransferMassImportSelectionUseCase::TransferMassImportSelectionUseCase(
    MassImportTransferFunction transferFunction)
    : m_transferFunction(std::move(transferFunction))
{}

QCoro::Task<> TransferMassImportSelectionUseCase::execute(QList<MassImportTransferPlan> plans,
                                                          TransferProgressSink sink,
                                                          TransferCancellation cancellation,
                                                          TransferReceipts receipts)
{
    int total = 0;
    for (const MassImportTransferPlan& plan : plans) {
        total += static_cast<int>(plan.mediaList.size());
    }
    int done = 0;
    // Each failure once, in the order it first came.
    auto errors = std::make_shared<QList<MassImportErrorEntity>>();
    auto errorKeys = std::make_shared<QSet<QString>>();
    for (const MassImportTransferPlan& plan : plans) {
        if (cancellation.isCancelled()) {
            co_return;
        }
        // Shared with the sink so that the plan's last reported count can be added to done once
        // the plan has ended.
        auto last = std::make_shared<int>(0);
        TransferProgressSink planSink = [&sink, errors, errorKeys, last, done, total,
                                         cancellation](const MassMediaTransferProgressEntity& e) {
            if (cancellation.isCancelled()) {
                return;
            }
            *last = e.transferredCount;
            for (const MassImportErrorEntity& error : e.errors) {
                // Events can repeat errors already sent in earlier ones, so path and message
                // together decide whether an error is new.
                const QString key = error.path + QStringLiteral("::") + error.message;
                if (!errorKeys->contains(key)) {
                    errorKeys->insert(key);
                    errors->append(error);
                }
            }
            // With plans of 3 and 2 pictures and all 3 of the first sent, a count of 1 from the
            // second goes out as 4 of 5.
            sink(MassMediaTransferProgressEntity{done + *last, total, e.currentFileName, *errors,
                                                 false});
        };
        co_await m_transferFunction(plan.mediaList, plan.patient, planSink, cancellation, receipts);
        done += *last;
    }
    if (cancellation.isCancelled()) {
        co_return;
    }
    sink(MassMediaTransferProgressEntity{done, total, std::nullopt, *errors, true});
}

} // namespace orvanta
