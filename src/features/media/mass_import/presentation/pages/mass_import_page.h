#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_state.h"
#include "src/features/media/mass_import/presentation/state/mass_import_transfer_state.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace orvanta {

class LazyItemList;
class MassImportDataController;
class MassImportGroupCard;
class MassImportTransferController;

// The picked pictures: the analysis under way, then one card per group with the footer that
// counts the selection and starts the transfer, and the transfer's progress and result
// dialogs. Only the cards in view (and a margin around it) are built, so a folder of ten
// thousand groups opens as fast as one of ten. Going away discards its controllers (a running
// transfer stops at its next step).
class MassImportPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTransferButtonLabel = QStringLiteral("Transférer la sélection");

    MassImportPage(QStringList paths, AppScope& scope, QWidget* parent);
    ~MassImportPage() override;

    const QStringList& paths() const { return m_paths; }
    std::shared_ptr<MassImportDataController> dataController() const { return m_data; }
    std::shared_ptr<MassImportTransferController> transferController() const { return m_transfer; }
    QPushButton* transferButton() const { return m_transferButton; }
    QLabel* countsLabel() const { return m_countsLabel; }
    QLabel* hintLabel() const { return m_hintLabel; }
    QPushButton* retryButton() const { return m_retryButton; }
    // The cards built now, in the groups' order: those in view and around it.
    QList<MassImportGroupCard*> cards() const;
    // The list that holds them; it knows every group's place without building it.
    LazyItemList* cardList() const { return m_cardList; }
    // The open result dialog, if any.
    ScrimDialog* resultDialog() const { return m_resultDialog; }

    // The footer's three counts: counted pictures, groups and patients.
    struct FooterCounts {
        int pictures = 0;
        int groups = 0;
        int patients = 0;
        bool groupWithoutPatient = false;
    };
    static FooterCounts footerCounts(const MassImportDataState::Ready& ready);

    static QString formatTransferErrorMessage(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void tryLoadIfNeeded();
    void onDataStateChanged(const MassImportDataState& state);
    void onTransferStateChanged(const MassImportTransferState& state);
    void showBody(const MassImportDataState& state);
    void showFooter(const MassImportDataState& state);
    void rebuildCards(const MassImportDataState::Ready& ready);
    QWidget* createCard(int index, QWidget* parent);
    void maybeCloseProgressDialog();
    QCoro::Task<> choosePatient(QString groupKey);
    QCoro::Task<> showResult(MassImportResultEntity result);
    void watchTransferController();

    QStringList m_paths;
    AppScope& m_scope;
    std::shared_ptr<MassImportDataController> m_data;
    std::shared_ptr<MassImportTransferController> m_transfer;
    StateSubscription m_dataSubscription;
    StateSubscription m_transferSubscription;
    bool m_loadRequested = false;
    bool m_ignoredFilesShown = false;
    QPointer<ScrimDialog> m_progressDialog;
    QPointer<ScrimDialog> m_resultDialog;

    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorMessage = nullptr;
    QPushButton* m_retryButton = nullptr;
    QLabel* m_emptyView = nullptr;
    QWidget* m_cardsView = nullptr;
    LazyItemList* m_cardList = nullptr;
    // What the cards show; a card built later takes them from here.
    QList<MassImportGroupContext> m_contexts;
    QSet<QString> m_selection;
    MassImportGroupCard::Actions m_cardActions;
    int m_columns = 0;
    QWidget* m_footer = nullptr;
    QLabel* m_countsLabel = nullptr;
    QLabel* m_hintLabel = nullptr;
    QPushButton* m_transferButton = nullptr;
};

} // namespace orvanta
