/*
 * Shows results, errors and prompts for the test pages. Content travels as builders: text and
 * column return functions that create their widgets only when given a parent, and showInfo passes
 * such a builder on to the sheet. present chooses from an Outcome: the failure first, then the
 * content, else nothing. Dialogs run through ScrimDialog::openAndAwait, either awaited for their
 * answer or left to run by openWithoutWaiting.
 */
#include "src/developer_pages/test_userstory.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/developer_pages/test_prompt_alert_dialog_widget.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Drops the dialog's result code, which leaves a task without a value for fireAndForget.
QCoro::Task<> awaitDialog(QPointer<QDialog> dialog)
{
    QCoro::Task<int> running = ScrimDialog::openAndAwait(dialog);
    co_await std::move(running);
}

TestBottomSheet* named(TestBottomSheet* sheet, const QString& name)
{
    // A null sheet is passed through, so the show functions can return the result as it is.
    if (sheet) {
        sheet->setObjectName(name);
    }
    return sheet;
}

} // namespace

TestBottomSheet* TestUserstory::showError(QWidget* context, std::exception_ptr error)
{
    const QString message = ErrorDisplayHelper::getErrorMessage(error);
    // noquote leaves out the quotes and escapes that QDebug puts around a QString.
    qDebug().noquote() << message;
    return named(TestBottomSheet::open(
                     context, AppThemeData::error(),
                     [message](QWidget* parent) {
                         auto* label = new QLabel(message, parent);
                         label->setObjectName(QStringLiteral("TestErrorMessage"));
                         label->setWordWrap(true);
                         label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                         label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
                         label->setStyleSheet(QStringLiteral(
                             "color: white; font-size: 14px; padding: 8px 24px 24px 24px;"));
                         return label;
                     }),
                 kErrorSheetName);
}

TestBottomSheet* TestUserstory::showInfo(QWidget* context, const ContentBuilder& content)
{
    return named(TestBottomSheet::open(context, AppThemeData::pageBackground(), content),
                 kInfoSheetName);
}

TestBottomSheet* TestUserstory::showInfoText(QWidget* context, const QString& text)
{
    return showInfo(context, TestUserstory::text(text));
}

void TestUserstory::openWithoutWaiting(QDialog* dialog)
{
    fireAndForget(awaitDialog(QPointer<QDialog>(dialog)));
}

QCoro::Task<std::optional<QString>> TestUserstory::showPromptDialog(QWidget* context, QString title)
{
    QPointer<TestPromptAlertDialogWidget> dialog = new TestPromptAlertDialogWidget(context, title);
    QCoro::Task<int> answer = ScrimDialog::openAndAwait(QPointer<QDialog>(dialog.data()));
    const int result = co_await std::move(answer);
    // The dialog may be deleted during the wait; the QPointer is then null and the answer counts
    // as cancelled. A blank text that was confirmed is still returned as an answer, and
    // TestFormatters::promptedText is what turns it into none.
    if (result != QDialog::Accepted || !dialog) {
        co_return std::nullopt;
    }
    co_return dialog->text();
}

void TestUserstory::present(const QPointer<QWidget>& page, const Outcome& outcome)
{
    if (!page) {
        return;
    }
    if (outcome.failure) {
        showError(page, outcome.failure);
        return;
    }
    if (outcome.content) {
        showInfo(page, outcome.content);
    }
}

TestUserstory::ContentBuilder TestUserstory::text(const QString& text)
{
    // The builder holds its own copy of the text and makes a new label on each call, so it can
    // outlive the caller's string and be used more than once.
    return [text](QWidget* parent) {
        auto* label = new QLabel(text, parent);
        label->setObjectName(QStringLiteral("TestInfoText"));
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("font-size: 14px; padding: 8px 24px 16px 24px;"));
        return label;
    };
}

TestUserstory::ContentBuilder TestUserstory::column(QList<ContentBuilder> parts)
{
    return [parts = std::move(parts)](QWidget* parent) {
        auto* column = new QWidget(parent);
        column->setObjectName(QStringLiteral("TestInfoColumn"));
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 16);
        layout->setSpacing(0);
        for (const ContentBuilder& part : parts) {
            // A part may build nothing: a null widget is left out and the parts after it still
            // follow.
            if (QWidget* widget = part(column)) {
                layout->addWidget(widget);
            }
        }
        // The stretch takes up spare height, which keeps the parts together at the top.
        layout->addStretch(1);
        return column;
    };
}

} // namespace orvanta
