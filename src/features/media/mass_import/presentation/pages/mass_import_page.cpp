/*
 * Takes a list of paths through one mass import: they are loaded into groups, shown as one card
 * per group, transferred, and followed by a question about the originals. Two controllers read
 * from the app scope hold the state; the page subscribes to both and redraws from the state it is
 * given, while buttons and cards only call the controllers. The body shows one of four views, and
 * the footer is visible only while the data is ready. Waiting steps are coroutines started with
 * fireAndForget, and those that use the page after a wait first check a QPointer to it.
 */
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/lazy_item_list.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/media_import_progress_widget.h"
#include "src/core/presentation/media_import_result_helper.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/legacy_import/presentation/widgets/legacy_import_dialog.h"
#include "src/features/media/mass_import/application/i_mass_import_application_service.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/state/mass_import_providers.h"
#include "src/features/media/mass_import/presentation/state/mass_import_transfer_controller.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"
#include "src/features/media/mass_import/presentation/widgets/patient_selection_side_sheet.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kCardGapPx = 20;
constexpr int kListMarginPx = 16;
constexpr int kFooterHeightPx = 72;

QLabel* centredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The equal stretches above and below share the spare height, so the content sits in the middle.
// The holder becomes the content's parent and therefore its owner, whatever parent the content was
// created with.
QWidget* centred(QWidget* content, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    content->setParent(holder);
    return holder;
}
} // namespace

// All widgets are built before the subscriptions at the end, because the state handlers write to
// the labels, the stack and the footer without testing them for null.
MassImportPage::MassImportPage(QStringList paths, AppScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_paths(std::move(paths))
    , m_scope(scope)
{
    setObjectName(QStringLiteral("MassImportPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    m_loadingView =
        centred(new MediaImportProgressWidget(
                    MediaImportProgressWidget::Fields{QStringLiteral("Analyse des médias…"),
                                                      std::nullopt, std::nullopt, std::nullopt,
                                                      std::nullopt, QStringLiteral("Préparation…")},
                    this),
                m_body);
    m_body->addWidget(m_loadingView);

    auto* errorColumn = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(errorColumn);
    auto* errorIcon = new QLabel(errorColumn);
    errorIcon->setPixmap(
        MaterialIcons::pixmap(QStringLiteral("error_outline"), 64, AppThemeData::error()));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(errorIcon);
    errorLayout->addWidget(centredLabel(QStringLiteral("Une erreur est survenue"), errorColumn));
    m_errorMessage = centredLabel(QString(), errorColumn);
    m_errorMessage->setObjectName(QStringLiteral("MassImportErrorMessage"));
    // The message is set at run time; as plain text, a message holding angle brackets is shown as
    // it stands instead of being read as markup.
    m_errorMessage->setTextFormat(Qt::PlainText);
    m_errorMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(m_errorMessage);
    m_retryButton =
        new QPushButton(MaterialIcons::icon(QStringLiteral("refresh"), 18, AppThemeData::primary()),
                        QStringLiteral("Réessayer"), errorColumn);
    m_retryButton->setObjectName(QStringLiteral("RetryButton"));
    errorLayout->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    m_errorView = centred(errorColumn, m_body);
    m_body->addWidget(m_errorView);

    m_emptyView = centredLabel(QStringLiteral("Aucun média trouvé."), m_body);
    m_emptyView->setObjectName(QStringLiteral("MassImportEmpty"));
    m_body->addWidget(m_emptyView);

    m_cardsView = new QWidget(m_body);
    auto* cardsLayout = new QVBoxLayout(m_cardsView);
    cardsLayout->setContentsMargins(kListMarginPx, kListMarginPx, kListMarginPx, kListMarginPx);
    m_cardList = new LazyItemList(m_cardsView);
    m_cardList->setObjectName(QStringLiteral("MassImportCards"));
    m_cardList->setSpacing(kCardGapPx);
    cardsLayout->addWidget(m_cardList);
    m_body->addWidget(m_cardsView);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("MassImportFooter"));
    m_footer->setAttribute(Qt::WA_StyledBackground, true);
    m_footer->setStyleSheet(QStringLiteral(
        "QWidget#MassImportFooter { background: white; border-top: 1px solid #E0E0E0; }"));
    m_footer->setFixedHeight(kFooterHeightPx);
    auto* footerLayout = new QHBoxLayout(m_footer);
    footerLayout->setContentsMargins(24, 8, 24, 8);
    auto* countsColumn = new QVBoxLayout();
    m_countsLabel = new QLabel(m_footer);
    m_countsLabel->setObjectName(QStringLiteral("MassImportCounts"));
    m_hintLabel = new QLabel(m_footer);
    m_hintLabel->setObjectName(QStringLiteral("MassImportHint"));
    countsColumn->addWidget(m_countsLabel);
    countsColumn->addWidget(m_hintLabel);
    footerLayout->addLayout(countsColumn, 1);
    m_transferButton = new QPushButton(kTransferButtonLabel, m_footer);
    m_transferButton->setObjectName(QStringLiteral("TransferButton"));
    m_transferButton->setMinimumHeight(40);
    footerLayout->addWidget(m_transferButton);
    layout->addWidget(m_footer);

    connect(m_retryButton, &QPushButton::clicked, this, [this]() {
        // Without this reset the guard in tryLoadIfNeeded would return at once and the retry would
        // do nothing.
        m_loadRequested = false;
        tryLoadIfNeeded();
    });
    connect(m_transferButton, &QPushButton::clicked, this, [this]() {
        auto controller = m_transfer;
        // The lambda captures nothing and takes the controller as a parameter: parameters are
        // copied into the coroutine's frame, whereas captures would die with the lambda when this
        // click handler returns, while the transfer is still running.
        auto run = [](std::shared_ptr<MassImportTransferController> transfer) -> QCoro::Task<> {
            // Only the page (through the state scope) keeps the controller alive: once the page
            // has gone, the controller goes too and the transfer stops at its next step.
            QCoro::Task<std::optional<QString>> transferring = transfer->startTransfer();
            transfer.reset();
            try {
                // The returned value is not used here; the outcome reaches the page through
                // onTransferStateChanged.
                co_await std::move(transferring);
            } catch (const MassImportTransferCancelledException&) {
                // The page went away or a newer transfer took over: nothing to tell.
            }
        };
        fireAndForget(run(controller));
    });

    m_data = scope.read(massImportDataControllerProvider());
    m_dataSubscription = StateSubscription(
        m_data, [this](const MassImportDataState& state) { onDataStateChanged(state); });
    watchTransferController();
    // The state the controller already holds is drawn by hand, so that the first view does not
    // depend on a change being announced.
    onDataStateChanged(m_data->state());
    // The load starts from the event loop, once the constructor has returned. The timer is bound
    // to the page, so it does not fire if the page is destroyed first.
    QTimer::singleShot(0, this, &MassImportPage::tryLoadIfNeeded);
}

// The subscriptions go first because their handlers hold a plain pointer to the page. The dialogs
// are children of the window, not of the page, so they would stay open without the deletions here;
// each QPointer is null when its dialog has already gone.
MassImportPage::~MassImportPage()
{
    m_dataSubscription.cancel();
    m_transferSubscription.cancel();
    if (m_progressDialog) {
        m_progressDialog->deleteLater();
    }
    if (m_resultDialog) {
        m_resultDialog->deleteLater();
    }
    // Nothing watches the controllers any more.
    m_scope.invalidate(massImportDataControllerProvider());
    m_scope.invalidate(massImportTransferControllerProvider());
}

// Called once by the constructor and again after a failed transfer. In the second case the caller
// must have cancelled the old subscription and invalidated the provider, or the read would return
// the controller that failed.
void MassImportPage::watchTransferController()
{
    m_transfer = m_scope.read(massImportTransferControllerProvider());
    m_transferSubscription =
        StateSubscription(m_transfer, [this](const MassImportTransferState& state) {
            onTransferStateChanged(state);
        });
}

// Loads at most once until the retry button clears m_loadRequested. If the patient list has no
// data at this moment, the load goes ahead with an empty list of patients.
void MassImportPage::tryLoadIfNeeded()
{
    if (m_loadRequested) {
        return;
    }
    m_loadRequested = true;
    // A new load may report its ignored files again.
    m_ignoredFilesShown = false;
    QList<PatientEntity> patients;
    const auto list = m_scope.read(patientListNotifierProvider());
    if (list->state().hasData()) {
        patients = list->state().value();
    }
    fireAndForget(m_data->load(m_paths, patients));
}

// Counts only what a transfer would concern: selected pictures that are not split triggers. For
// example, two groups with 3 and 2 such pictures, both given the same patient, yield 5 pictures, 2
// groups and 1 patient.
MassImportPage::FooterCounts MassImportPage::footerCounts(const MassImportDataState::Ready& ready)
{
    FooterCounts counts;
    QSet<QString> patientIds;
    for (const MassImportGroupContext& context : ready.groupContexts) {
        int counted = 0;
        for (const MassMediaEntity& media : context.group.mediaList) {
            if (!media.isSplitTrigger && ready.isSelected(media.path)) {
                ++counted;
            }
        }
        // A group without a counted picture is left out altogether, so its missing patient does
        // not block the transfer button.
        if (counted == 0) {
            continue;
        }
        counts.pictures += counted;
        ++counts.groups;
        if (context.patient) {
            // The set keeps each id once, so a patient chosen for several groups counts as one.
            patientIds.insert(context.patient->id);
        } else {
            counts.groupWithoutPatient = true;
        }
    }
    counts.patients = static_cast<int>(patientIds.size());
    return counts;
}

// The marker is looked for anywhere in the message, so text around it does not matter; other
// messages are returned unchanged.
QString MassImportPage::formatTransferErrorMessage(const QString& message)
{
    if (message.contains(QStringLiteral("MEDIA_ALREADY_EXISTS"))) {
        return QStringLiteral("Déjà existant sur le serveur (doublon).");
    }
    return message;
}

void MassImportPage::onDataStateChanged(const MassImportDataState& state)
{
    showBody(state);
    showFooter(state);
    const MassImportDataState::Ready* ready = state.ready();
    // The state changes with each selection while the data stays ready; the flag keeps the message
    // from coming back on each of those changes.
    if (ready && ready->ignoredFilesCount > 0 && !m_ignoredFilesShown) {
        m_ignoredFilesShown = true;
        SnackbarController::showMessageSnackbar(this, QString::number(ready->ignoredFilesCount) +
                                                          QStringLiteral(" fichier(s) ignoré(s)."));
    }
}

// A state that is neither loading, error nor ready leaves the current view in place.
void MassImportPage::showBody(const MassImportDataState& state)
{
    if (state.loading()) {
        m_body->setCurrentWidget(m_loadingView);
    } else if (const MassImportDataState::Error* error = state.error()) {
        m_errorMessage->setText(error->message);
        m_body->setCurrentWidget(m_errorView);
    } else if (const MassImportDataState::Ready* ready = state.ready()) {
        if (ready->groupContexts.isEmpty()) {
            m_body->setCurrentWidget(m_emptyView);
        } else {
            // Must be read before the switch below, which makes the cards the current view. Later
            // changes, such as a ticked picture, find the cards already shown and leave the focus
            // where the user put it.
            const bool appearing = m_body->currentWidget() != m_cardsView;
            // The cards are brought up to date before their view is shown, so old groups do not
            // appear for a moment.
            rebuildCards(*ready);
            m_body->setCurrentWidget(m_cardsView);
            // The groups have just come: Home, End and the page keys move through them at once.
            if (appearing) {
                m_cardList->setFocus(Qt::OtherFocusReason);
            }
        }
    }
}

void MassImportPage::showFooter(const MassImportDataState& state)
{
    const MassImportDataState::Ready* ready = state.ready();
    m_footer->setVisible(ready != nullptr);
    if (!ready) {
        return;
    }
    const FooterCounts counts = footerCounts(*ready);
    m_countsLabel->setText(QStringLiteral("%1 sélectionné(s) · %2 groupe(s) · %3 patient(s)")
                               .arg(counts.pictures)
                               .arg(counts.groups)
                               .arg(counts.patients));
    // The first two cases cannot both hold: groupWithoutPatient is set only by a group with at
    // least one counted picture, so pictures is then above zero.
    if (counts.groupWithoutPatient) {
        m_hintLabel->setText(
            QStringLiteral("Sélectionnez un patient pour chaque groupe sélectionné."));
        m_hintLabel->setStyleSheet(QStringLiteral("color: %1;").arg(AppThemeData::error().name()));
        m_hintLabel->show();
    } else if (counts.pictures == 0) {
        m_hintLabel->setText(QStringLiteral("Sélectionnez au moins un média."));
        m_hintLabel->setStyleSheet(QStringLiteral("font-size: 12px;"));
        m_hintLabel->show();
    } else {
        m_hintLabel->clear();
        m_hintLabel->hide();
    }
    // Repeats the conditions behind the two hints: the button is enabled exactly when no hint is
    // shown.
    m_transferButton->setEnabled(counts.pictures > 0 && !counts.groupWithoutPatient);
}

QList<MassImportGroupCard*> MassImportPage::cards() const
{
    QList<MassImportGroupCard*> built;
    // Only built indexes are asked for their widget, so the list stays lazy however many groups
    // there are.
    for (int index : m_cardList->builtIndexes()) {
        if (auto* card = qobject_cast<MassImportGroupCard*>(m_cardList->itemWidget(index))) {
            built.append(card);
        }
    }
    return built;
}

// Takes one of two paths. If the groups are the same as before, the built cards are updated in
// place, which keeps the widgets and the scroll position; otherwise the list gets a new set of
// items and builds its cards afresh.
void MassImportPage::rebuildCards(const MassImportDataState::Ready& ready)
{
    m_selection = ready.selectionSet();
    // Only the group of each context is compared, not its patient or the selection, so choosing a
    // patient or ticking a picture takes the cheap path. When the sizes differ the loop below does
    // not run, which keeps its index within both lists.
    bool sameGroups = m_contexts.size() == ready.groupContexts.size();
    for (qsizetype i = 0; sameGroups && i < m_contexts.size(); ++i) {
        sameGroups = m_contexts.at(i).group == ready.groupContexts.at(i).group;
    }
    // Stored after the comparison, which needs the old contexts, and before any card is touched,
    // because createCard and the height delegate read them by index.
    m_contexts = ready.groupContexts;
    if (sameGroups && m_cardList->count() == m_contexts.size()) {
        // Groups without a card need no update: createCard gives them the current context and
        // selection when they come into view.
        for (int index : m_cardList->builtIndexes()) {
            if (auto* card = qobject_cast<MassImportGroupCard*>(m_cardList->itemWidget(index))) {
                card->update(m_contexts.at(index), m_selection);
            }
        }
        return;
    }
    // The five actions are set together and only once, so testing one of them is enough. They
    // carry the group's key or the picture's path rather than an index, and a QPointer to the
    // page, so a call that comes after the page has gone does nothing.
    if (!m_cardActions.toggleMedia) {
        QPointer<MassImportPage> self = this;
        m_cardActions.toggleMedia = [self](const QString& path) {
            if (self) {
                self->m_data->toggleMediaSelection(path);
            }
        };
        m_cardActions.setSplit = [self](const QString& path, bool isSplit) {
            if (self) {
                fireAndForget(self->m_data->setSplitStatus(path, isSplit));
            }
        };
        m_cardActions.selectAll = [self](const QString& key) {
            if (self) {
                self->m_data->selectAllInGroup(key);
            }
        };
        m_cardActions.clearSelection = [self](const QString& key) {
            if (self) {
                self->m_data->clearGroupSelection(key);
            }
        };
        m_cardActions.choosePatient = [self](const QString& key) {
            if (self) {
                fireAndForget(self->choosePatient(key));
            }
        };
    }
    // The column count must be set before the items, since both the heights and the new cards
    // depend on it.
    m_columns = MassImportGroupCard::columnsForWidth(window()->width());
    // Regrouping keeps the place the user had scrolled to.
    const int offset = m_cardList->scrollOffset();
    LazyItemList::Delegate delegate;
    // The height is computed from the number of pictures, the width and the columns, with no card
    // built; this is how the list can place every group in advance.
    delegate.heightFor = [this](int index, int width) {
        return MassImportGroupCard::heightFor(
            static_cast<int>(m_contexts.at(index).group.mediaList.size()), width, m_columns);
    };
    delegate.create = [this](int index, QWidget* parent) {
        return createCard(index, parent);
    };
    m_cardList->setItems(static_cast<int>(m_contexts.size()), std::move(delegate));
    // The scroll bar limits the value to its range, so if the new list is shorter the view ends up
    // at its bottom.
    m_cardList->verticalScrollBar()->setValue(offset);
}

// Called by the list when a group needs its card. It reads the members as they are at that moment,
// so a card built long after the load still shows the current patient, selection and column count.
QWidget* MassImportPage::createCard(int index, QWidget* parent)
{
    auto* card = new MassImportGroupCard(m_contexts.at(index), m_selection, m_cardActions, parent);
    card->setColumnCount(m_columns);
    return card;
}

void MassImportPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width measured is the window's, not the page's, here as in rebuildCards; the two must
    // agree or the cards and the stored count would drift apart.
    const int columns = MassImportGroupCard::columnsForWidth(window()->width());
    if (columns == m_columns) {
        return;
    }
    m_columns = columns;
    // Only the built cards have to be told; the others get m_columns when they are created.
    for (MassImportGroupCard* card : cards()) {
        card->setColumnCount(columns);
    }
    // The cards' heights follow the column count: lay the list out again.
    m_cardList->setSpacing(kCardGapPx);
}

// The key is taken by value because the coroutine goes on after the caller's string may have gone.
QCoro::Task<> MassImportPage::choosePatient(QString groupKey)
{
    QPointer<MassImportPage> self = this;
    // This pointer leads into the controller's state, which may be replaced during the wait, so it
    // is used only before it.
    const MassImportDataState::Ready* ready = m_data->state().ready();
    if (!ready) {
        co_return;
    }
    QCoro::Task<std::optional<PatientEntity>> sheet =
        showPatientSelectionDialog(this, ready->patients, m_scope);
    const std::optional<PatientEntity> chosen = co_await std::move(sheet);
    // Nothing changes when the page has gone or when the sheet ends without a choice; a patient
    // chosen earlier then stays.
    if (!self || !chosen) {
        co_return;
    }
    self->m_data->selectPatientForGroup(groupKey, *chosen);
}

// Can be called when no dialog is open. The pointer is cleared at once, though the deletion comes
// later, so that the next transfer makes a new dialog instead of finding the closed one.
void MassImportPage::maybeCloseProgressDialog()
{
    if (m_progressDialog) {
        m_progressDialog->done(QDialog::Accepted);
        m_progressDialog->deleteLater();
    }
    m_progressDialog = nullptr;
}

// Called for each state of the transfer. The first transferring state opens the progress dialog
// and later ones leave it as it is; any other state closes it, then a result opens the result
// dialog and an error shows a snackbar.
void MassImportPage::onTransferStateChanged(const MassImportTransferState& state)
{
    if (state.transferring()) {
        if (!m_progressDialog) {
            auto* dialog = new ScrimDialog(window());
            dialog->setObjectName(QStringLiteral("MassImportTransferProgressDialog"));
            // The user cannot dismiss the dialog while the transfer runs; it closes when the state
            // changes.
            dialog->setDismissible(false);
            dialog->card()->setStyleSheet(
                QStringLiteral("QWidget#DialogCard { background: white; border-radius: 28px; }"));
            auto* layout = new QVBoxLayout(dialog->card());
            layout->setContentsMargins(24, 24, 24, 24);
            layout->addWidget(new MediaImportProgressWidget(
                MediaImportProgressWidget::Fields{QStringLiteral("Transfert en cours…"),
                                                  std::nullopt, std::nullopt, std::nullopt,
                                                  std::nullopt, QStringLiteral("Préparation…")},
                dialog->card()));
            // As wide as the panel and as tall as its wrapped lines need at that width.
            dialog->setCentredCard(0, QWIDGETSIZE_MAX);
            // Stored before it is opened, so a state that arrives during the opening finds it and
            // does not create a second one.
            m_progressDialog = dialog;
            dialog->open();
        }
        return;
    }
    maybeCloseProgressDialog();
    if (const MassImportTransferState::Result* result = state.result()) {
        // The result is copied into the coroutine, which outlives this state.
        fireAndForget(showResult(result->result));
    } else if (const MassImportTransferState::Error* error = state.error()) {
        SnackbarController::showErrorSnackbar(this, error->message);
        // The next transfer starts from a new controller in idle.
        m_transferSubscription.cancel();
        m_scope.invalidate(massImportTransferControllerProvider());
        watchTransferController();
    }
}

// Shows the counts and the failures, waits for the answer, then has the transfer controller finish
// with it. There are two waits, and the page may go away during either, so the pointer is tested
// after each.
QCoro::Task<> MassImportPage::showResult(MassImportResultEntity result)
{
    QPointer<MassImportPage> self = this;
    const int transferred = static_cast<int>(result.transferredPaths.size());
    const int failed = static_cast<int>(result.errors.size());
    auto* dialog = new LegacyImportDialog(window(), QStringLiteral("Transfert terminé"), 420);
    dialog->setObjectName(QStringLiteral("MassImportResultDialog"));
    dialog->setDismissible(false);
    auto* scroll = new QScrollArea(dialog->card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(420);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* part : MediaImportResultHelper::buildCountsHeader(
             failed, transferred, QStringLiteral("fichier(s) transféré(s)"), content)) {
        contentLayout->addWidget(part);
    }
    for (const MassImportErrorEntity& error : result.errors) {
        contentLayout->addWidget(MediaImportResultHelper::buildErrorRow(
            content, error.path, formatTransferErrorMessage(error.message)));
    }
    // The question appears only if something was transferred, under the same condition as the yes
    // and no buttons below. With nothing transferred there is just a close button, which gives
    // Rejected.
    if (transferred > 0) {
        auto* question = new QLabel(
            QStringLiteral("Voulez-vous supprimer les fichiers originaux transférés avec succès ?"),
            content);
        question->setObjectName(QStringLiteral("DeleteOriginalsQuestion"));
        question->setWordWrap(true);
        QFont questionFont = question->font();
        questionFont.setWeight(QFont::Medium);
        question->setFont(questionFont);
        contentLayout->addWidget(question);
        // Split pictures were never sent: the user is told that they go too.
        const qsizetype splitCount = result.splitPicturesDeletedWithTransferred.size();
        if (splitCount > 0) {
            auto* splitLine =
                new QLabel(QStringLiteral("Les %1 image(s) de séparation de ces groupes seront "
                                          "aussi supprimées.")
                               .arg(splitCount),
                           content);
            splitLine->setObjectName(QStringLiteral("SplitPicturesAlsoDeleted"));
            splitLine->setWordWrap(true);
            contentLayout->addWidget(splitLine);
        }
    }
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    dialog->setContent(scroll);
    // The answer no is its cancel: Escape and the back button give it.
    if (transferred > 0) {
        QPushButton* keep = dialog->addButton(QStringLiteral("Non, garder"), QDialog::Rejected);
        keep->setObjectName(QStringLiteral("KeepOriginalsButton"));
        dialog->setCancelButton(keep);
        // Keeping is the default as well, so pressing Enter straight away deletes nothing.
        dialog->setDefaultButton(keep);
        dialog->addButton(QStringLiteral("Oui, supprimer"), QDialog::Accepted)
            ->setObjectName(QStringLiteral("DeleteOriginalsButton"));
    } else {
        QPushButton* close = dialog->addButton(QStringLiteral("Fermer"), QDialog::Rejected);
        close->setObjectName(QStringLiteral("CloseButton"));
        dialog->setCancelButton(close);
        dialog->setDefaultButton(close);
    }
    // Kept as a member so that the destructor can delete the dialog if the page goes away while
    // the question is open.
    m_resultDialog = dialog;
    QCoro::Task<int> running = ScrimDialog::openAndAwait(QPointer<QDialog>(dialog));
    const int answer = co_await std::move(running);
    if (!self) {
        co_return;
    }
    // The local copy keeps the controller alive until the finalizing ends, even if the page is
    // destroyed during that wait.
    auto transfer = self->m_transfer;
    // Called for both answers, since the controller has to finish the transfer either way; only
    // Accepted asks for the deletion.
    QCoro::Task<QStringList> finalizing = transfer->finalizeTransfer(answer == QDialog::Accepted);
    const QStringList failures = co_await std::move(finalizing);
    if (!self) {
        co_return;
    }
    // The data is refreshed after the finalizing, whichever answer was given, so that the view
    // follows what has been done.
    self->m_data->refreshReadyState();
    if (!failures.isEmpty()) {
        // Which files stayed: a file changed since its transfer is never deleted.
        constexpr qsizetype kNamesShown = 5;
        QStringList names;
        // With fewer than five failures mid returns them all. With 7, five names are listed,
        // followed by the ellipsis, and the message gives the full count of 7.
        for (const QString& path : failures.mid(0, kNamesShown)) {
            names.append(QFileInfo(path).fileName());
        }
        QString kept = QStringLiteral("Non supprimés : ") + names.join(QStringLiteral(", "));
        if (failures.size() > kNamesShown) {
            kept += QStringLiteral("…");
        }
        SnackbarController::showErrorSnackbar(
            self, kept,
            QString::number(failures.size()) +
                QStringLiteral(" fichier(s) n'ont pas pu être supprimés"));
    }
}

} // namespace orvanta
