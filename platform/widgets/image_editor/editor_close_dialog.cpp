/*
 * Builds the question asked before edits are dropped and turns the user's choice into one bool
 * that a coroutine can await. The constructor styles the card it gets from ScrimDialog, fills it
 * from the given texts and ties its two buttons to reject and accept. ask() creates the dialog,
 * suspends until there is a result code and compares that code with QDialog::Accepted, so any
 * other code gives false.
 */
#include "platform/widgets/image_editor/editor_close_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// The colour of a text button with the keyboard, on the dark surface.
QColor focusTint(QColor colour)
{
    // 41 of 255 is about 16 % opacity, so the card's surface still shows through the tint.
    colour.setAlpha(41);
    return colour;
}
} // namespace

EditorCloseDialog::EditorCloseDialog(QWidget* host, const ImageEditorTexts& texts,
                                     const ImageEditorTheme& theme)
    : ScrimDialog(host)
{
    setObjectName(QStringLiteral("ImageEditorCloseDialog"));
    QWidget* box = card();
    // The arguments are positional: %1 surface, %2 title and focus ring, %3 message, %4 lightened
    // primary, %5 its focus tint. %3 and %5 are written as HexArgb because name() alone drops the
    // alpha. The transparent 2px border at rest reserves the ring's room, so a button keeps its
    // size when it gets the focus.
    box->setStyleSheet(
        QStringLiteral("QWidget#DialogCard { background: %1; border-radius: 28px; }"
                       "QLabel#DialogTitle { color: %2; font-size: 22px; }"
                       "QLabel#DialogText { color: %3; font-size: 14px; }"
                       "QPushButton { border: 2px solid transparent; border-radius: 20px;"
                       " font-size: 14px; font-weight: 600; padding: 8px 16px; }"
                       "QPushButton#DialogCancelButton { background: transparent; color: %4; }"
                       "QPushButton#DialogConfirmButton { background: %4; color: white; }"
                       // The button Enter and Space press is ringed.
                       "QPushButton:focus { border-color: %2; }"
                       "QPushButton#DialogCancelButton:focus { background: %5; }")
            .arg(theme.surface.name(), theme.onSurface.name(),
                 theme.secondaryText.name(QColor::HexArgb), theme.primary.lighter(140).name(),
                 focusTint(theme.primary.lighter(140)).name(QColor::HexArgb)));
    auto* title = new QLabel(texts.closeWarningTitle, box);
    title->setObjectName(QStringLiteral("DialogTitle"));
    auto* message = new QLabel(texts.closeWarningMessage, box);
    message->setObjectName(QStringLiteral("DialogText"));
    message->setWordWrap(true);
    m_cancel = new QPushButton(texts.closeWarningCancel, box);
    m_cancel->setObjectName(QStringLiteral("DialogCancelButton"));
    m_confirm = new QPushButton(texts.closeWarningConfirm, box);
    m_confirm->setObjectName(QStringLiteral("DialogConfirmButton"));
    for (QPushButton* button : {m_cancel, m_confirm}) {
        button->setCursor(Qt::PointingHandCursor);
    }
    // Enter right after the question keeps the edits: "Annuler" has the keyboard at opening.
    setDefaultButton(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 18);
    column->setSpacing(16);
    column->addWidget(title);
    column->addWidget(message);
    column->addLayout(buttons);
    setCentredCard(360, 520);
}

// The texts and the theme come by value so that the coroutine frame owns its copies, whatever the
// caller does with its own while the question is open.
QCoro::Task<bool> EditorCloseDialog::ask(QWidget* host, ImageEditorTexts texts,
                                         ImageEditorTheme theme)
{
    // Without a host no dialog is created, and the answer is the same as for a cancel.
    if (!host) {
        co_return false;
    }
    QCoro::Task<int> answer = openAndAwait(new EditorCloseDialog(host, texts, theme));
    const int result = co_await std::move(answer);
    co_return result == QDialog::Accepted;
}

} // namespace orvanta
