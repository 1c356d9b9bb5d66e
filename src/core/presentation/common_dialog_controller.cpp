/*
 * Asks the user a question over the window of a given widget and returns the answer through a
 * coroutine. Both controller functions find the window, open a dialog with
 * ScrimDialog::openAndAwait(), suspend until it ends and turn its result code into a bool or an
 * optional path. Without a window nothing is shown and the answer is the negative one.
 * SignOutConfirmationDialog supplies the card, its two buttons and the focus handling for the
 * sign-out question.
 */
#include "src/core/presentation/common_dialog_controller.h"

#include "src/app/theme/app_theme_data.h"

#include <QCoroSignal>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace orvanta {

namespace {
constexpr int kCardMinWidthPx = 400;
constexpr int kCardMaxWidthPx = 560;
constexpr int kCardPaddingPx = 24;
} // namespace

SignOutConfirmationDialog::SignOutConfirmationDialog(QWidget* window)
    : ScrimDialog(window)
{
    setObjectName(QStringLiteral("SignOutConfirmationDialog"));
    setAttribute(Qt::WA_StyledBackground, false);

    QWidget* cardWidget = card();
    // Set on the card, so the QPushButton rules reach the card's own buttons and nothing outside
    // it. The object names given below must match the # selectors, or the labels lose their colour
    // and size.
    cardWidget->setStyleSheet(
        QStringLiteral("QWidget#DialogCard { background: white; border-radius: 28px; }"
                       "QLabel#DialogTitle { color: %1; font-size: 24px; }"
                       "QLabel#DialogText { color: #44474F; font-size: 14px; }"
                       "QPushButton { background: transparent; border: none; border-radius: 20px;"
                       " color: %2; font-size: 14px; font-weight: 600; padding: 10px 12px; }"
                       "QPushButton:hover { background: rgba(21, 101, 160, 20); }"
                       "QPushButton:pressed { background: rgba(21, 101, 160, 31); }"
                       "QPushButton:focus { background: rgba(21, 101, 160, 31); }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));

    auto* title = new QLabel(CommonDialogController::kSignOutTitle, cardWidget);
    title->setObjectName(QStringLiteral("DialogTitle"));
    auto* text = new QLabel(CommonDialogController::kSignOutText, cardWidget);
    text->setObjectName(QStringLiteral("DialogText"));
    text->setWordWrap(true);

    m_cancelButton = new QPushButton(CommonDialogController::kCancelLabel, cardWidget);
    m_cancelButton->setObjectName(QStringLiteral("DialogCancelButton"));
    m_confirmButton = new QPushButton(CommonDialogController::kConfirmSignOutLabel, cardWidget);
    m_confirmButton->setObjectName(QStringLiteral("DialogConfirmButton"));
    for (QPushButton* button : {m_cancelButton, m_confirmButton}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    // Enter right after the question keeps the user signed in.
    setDefaultButton(m_cancelButton);
    // The buttons end the dialog with QDialog's result codes, which showConfirmationDialog() turns
    // into false and true.
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirmButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);

    auto* cardLayout = new QVBoxLayout(cardWidget);
    cardLayout->setContentsMargins(kCardPaddingPx, kCardPaddingPx, kCardPaddingPx, 18);
    cardLayout->setSpacing(16);
    cardLayout->addWidget(title);
    cardLayout->addWidget(text);
    cardLayout->addSpacing(8);
    cardLayout->addLayout(buttons);

    // As tall as the wrapped text needs at the card's own width.
    setCentredCard(kCardMinWidthPx, kCardMaxWidthPx);
}

// Qt calls this for Tab (next is true) and Shift+Tab (next is false). With just two buttons both
// directions lead to the other one; when neither has the focus, Tab enters at the cancel button
// and Shift+Tab at the confirm button. A further control that takes the focus would have to be
// added here to be reachable by Tab.
bool SignOutConfirmationDialog::focusNextPrevChild(bool next)
{
    // Focus stays inside the dialog while it is shown.
    QWidget* current = focusWidget();
    QWidget* target = nullptr;
    if (current == m_cancelButton) {
        target = m_confirmButton;
    } else if (current == m_confirmButton) {
        target = m_cancelButton;
    } else {
        target = next ? m_cancelButton : m_confirmButton;
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // True tells Qt that the focus has found its place, so the key is not passed on to the parent.
    return true;
}

QCoro::Task<std::optional<QString>> CommonDialogController::chooseFolder(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return std::nullopt;
    }
    // The window owns the dialog and may take it along during the wait; the QPointer then turns
    // null.
    QPointer<QFileDialog> dialog = new QFileDialog(window, QStringLiteral("Choisir un dossier"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    QCoro::Task<int> running = ScrimDialog::openAndAwait(dialog.data());
    // Neither context nor window is used after this point, as both may be gone by then.
    const int result = co_await std::move(running);
    // The dialog is deleted later: it still answers here.
    if (result != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty()) {
        // Covers a cancelled dialog, a destroyed one and an empty selection. The last test matters
        // because constFirst() must not be called on an empty list.
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().constFirst();
}

QCoro::Task<bool> CommonDialogController::showConfirmationDialog(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return false;
    }
    QPointer<QDialog> dialog = new SignOutConfirmationDialog(window);
    QCoro::Task<int> answer = ScrimDialog::openAndAwait(dialog);
    const int result = co_await answer;
    // A result other than Accepted counts as a no. The dialog is not touched after the wait, so it
    // may already be deleted here.
    co_return result == QDialog::Accepted;
}

} // namespace orvanta
