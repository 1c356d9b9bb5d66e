/*
 * Builds the dialogs that follow an import: one with the counts and the failed files, and a
 * smaller one with a file's whole path. showResultDialog creates the first, whose constructor
 * fills a scroll area from buildCountsHeader and buildErrorRows; the button in an error row opens
 * the second through showFullPathDialog. Both take their frame from buildCard and delete
 * themselves once finished, so a returned pointer must not be used after that. Closing with the
 * button also hands the date of the last picture to mediaListScrollDateProvider if anything was
 * uploaded.
 */
#include "src/core/presentation/media_import_result_helper.h"

#include "platform/widgets/content_scroll_area.h"
#include "platform/widgets/elided_label.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/selectable_wrapping_text.h"
#include "platform/widgets/wrap_layout.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {
constexpr int kCardMinWidthPx = 520;
constexpr int kContentMaxHeightPx = 360;
// Used twice when the content is measured: taken off the width and added to the height.
constexpr int kScrollBarAllowancePx = 16;
constexpr int kCardMaxWidthPx = 640;
constexpr int kCardPaddingPx = 24;
const QColor kSuccessColor(0x2E, 0x7D, 0x32);

QString cardStyle()
{
    // The title and button rules work through the object names that buildCard sets, so a name
    // changed there must be changed here too.
    return QStringLiteral(
               "QWidget#DialogCard { background: white; border-radius: 28px; }"
               "QWidget#DialogCard QLabel { background: transparent; }"
               "QLabel#DialogTitle { color: %1; font-size: 22px; font-weight: 600; }"
               "QPushButton#DialogCloseButton { background: transparent; border: none;"
               " border-radius: 20px; color: %2; font-size: 14px; font-weight: 600;"
               " padding: 10px 12px; }"
               "QPushButton#DialogCloseButton:hover { background: rgba(21, 101, 160, 20); }")
        .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name());
}

// The card of an import dialog: title on top, the content, then "Fermer" at the right.
QPushButton* buildCard(ScrimDialog* dialog, const QString& titleText, QWidget* content)
{
    QWidget* card = dialog->card();
    card->setStyleSheet(cardStyle());
    auto* title = new QLabel(titleText, card);
    title->setObjectName(QStringLiteral("DialogTitle"));
    auto* close = new QPushButton(QStringLiteral("Fermer"), card);
    close->setObjectName(QStringLiteral("DialogCloseButton"));
    close->setCursor(Qt::PointingHandCursor);
    // Enter then acts as a click on this button, so in the result dialog it also runs
    // closeWithButton.
    dialog->setDefaultButton(close);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(kCardPaddingPx, kCardPaddingPx, kCardPaddingPx, 18);
    layout->setSpacing(16);
    layout->addWidget(title);
    // The result dialog passes null when it has nothing to list; the card is then just title and
    // button.
    if (content) {
        layout->addWidget(content, 1);
    }
    layout->addLayout(buttons);
    // As tall as a wrapped path needs at the card's own width.
    dialog->setCentredCard(kCardMinWidthPx, kCardMaxWidthPx);
    // The button is returned unconnected because the dialogs close differently: the result dialog
    // has work to do first, the path dialog only accepts.
    return close;
}

QWidget* badge(const QColor& colour, const QString& text, QWidget* parent)
{
    auto* pill = new QWidget(parent);
    pill->setObjectName(QStringLiteral("ImportCountBadge"));
    pill->setAttribute(Qt::WA_StyledBackground, true);
    // The pill is filled with a tenth of the colour's strength, while the dot and the text use the
    // colour in full.
    QColor fill = colour;
    fill.setAlphaF(0.1);
    pill->setStyleSheet(QStringLiteral("QWidget#ImportCountBadge { background: %1;"
                                       " border-radius: 12px; }")
                            .arg(fill.name(QColor::HexArgb)));
    auto* dot = new QWidget(pill);
    dot->setFixedSize(8, 8);
    dot->setAttribute(Qt::WA_StyledBackground, true);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(colour.name()));
    auto* label = new QLabel(text, pill);
    label->setObjectName(QStringLiteral("ImportCountText"));
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(colour.name()));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    row->addWidget(dot);
    row->addWidget(label);
    return pill;
}
} // namespace

MediaImportResultDialog::MediaImportResultDialog(QWidget* window, PatientEntity patient,
                                                 AppScope& scope, MediaImportResult result)
    : ScrimDialog(window)
    , m_patient(std::move(patient))
    , m_scope(scope)
    , m_result(std::move(result))
{
    setObjectName(QStringLiteral("MediaImportResultDialog"));
    // As tall as the rows up to a limit; shorter, scrolling, in a small window.
    auto* scroll = new ContentScrollArea(card());
    scroll->setObjectName(QStringLiteral("ImportResultContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport, the scroll area and the content each have a background of their own; all are
    // turned off so that the white card shows through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ImportResultRows"));
    content->setStyleSheet(QStringLiteral("QWidget#ImportResultRows { background: transparent; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The error count is taken from the same list as the rows below, so the two cannot disagree.
    const auto header = MediaImportResultHelper::buildCountsHeader(
        static_cast<int>(m_result.errors.size()), m_result.successCount,
        MediaImportResultHelper::kSuccessLabel, content);
    for (QWidget* view : header) {
        column->addWidget(view);
    }
    const auto rows = MediaImportResultHelper::buildErrorRows<MediaImportError>(
        content, m_result.errors, [](const MediaImportError& error) { return error.filePath; },
        [](const MediaImportError& error) { return error.message; });
    for (QWidget* row : rows) {
        column->addWidget(row);
    }
    // Takes up spare height, so that the rows stay together at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    const bool empty = header.isEmpty() && rows.isEmpty();
    // An empty scroll area is not put into the card's layout but remains a child of the card, so
    // it has to be hidden.
    scroll->setVisible(!empty);
    // The height is needed before any layout has run, so it is measured for the narrowest card:
    // 520 - 2 * 24 - 16 = 456 pixels. Wrapped text needs the most lines there.
    const int contentWidthPx = kCardMinWidthPx - 2 * kCardPaddingPx - kScrollBarAllowancePx;
    const int contentHeightPx = content->heightForWidth(contentWidthPx);
    // heightForWidth gives -1 when the layout's height does not depend on its width, and the size
    // hint is used then. Content of 200 pixels asks for 216; content of 500 would ask for 516, is
    // held at 360 and scrolls.
    scroll->setWantedHeight(
        empty ? 0
              : std::min(kContentMaxHeightPx,
                         (contentHeightPx > 0 ? contentHeightPx : content->sizeHint().height()) +
                             kScrollBarAllowancePx));
    m_closeButton =
        buildCard(this, QStringLiteral("Résultat de l'import"), empty ? nullptr : scroll);
    connect(m_closeButton, &QPushButton::clicked, this, &MediaImportResultDialog::closeWithButton);
    // The signal comes from the dialog's own code, so deletion has to wait for the event loop.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

void MediaImportResultDialog::closeWithButton()
{
    // With no upload there is no date, and setting the state would replace whatever date it holds
    // with none.
    if (m_result.successCount > 0) {
        // Written before accept, so that whoever reacts to the dialog's end already finds the new
        // date.
        m_scope.read(mediaListScrollDateProvider(), m_patient)->setState(m_result.lastMediaDate);
    }
    accept();
}

MediaImportPathDialog::MediaImportPathDialog(QWidget* window, const QString& filePath)
    : ScrimDialog(window)
{
    setObjectName(QStringLiteral("MediaImportPathDialog"));
    // A long file name has no blank to wrap at: it is broken inside so that it shows whole.
    auto* path = new SelectableWrappingText(filePath, card());
    path->setObjectName(QStringLiteral("FullPathText"));
    path->setStyleSheet(
        QStringLiteral("color: #44474F; font-size: 14px; background: transparent;"));
    m_closeButton = buildCard(this, QStringLiteral("Chemin complet du fichier"), path);
    // Nothing has to be passed on here, so the button accepts directly.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

MediaImportResultDialog* MediaImportResultHelper::showResultDialog(QWidget* context,
                                                                   const PatientEntity& patient,
                                                                   AppScope& scope,
                                                                   const MediaImportResult& result)
{
    // Any widget inside the window will do as context. A null one opens nothing and gives nullptr,
    // which callers must expect.
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    auto* dialog = new MediaImportResultDialog(window, patient, scope, result);
    // QDialog::open returns without waiting for the user, so the caller carries on while the
    // dialog is still up.
    dialog->open();
    return dialog;
}

QList<QWidget*> MediaImportResultHelper::buildCountsHeader(int errorCount, int successCount,
                                                           const QString& successLabel,
                                                           QWidget* parent)
{
    // The empty list tells the result dialog that there is no header, which is part of its test
    // for having nothing to show.
    if (errorCount <= 0 && successCount <= 0) {
        return {};
    }
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("ImportCountsHeader"));
    auto* wrap = new WrapLayout(line, 8, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    // A count of zero gets no badge: 3 successes and no errors give a single badge, followed by
    // the gap.
    if (successCount > 0) {
        wrap->addWidget(badge(
            kSuccessColor, QString::number(successCount) + QLatin1Char(' ') + successLabel, line));
    }
    if (errorCount > 0) {
        wrap->addWidget(badge(AppThemeData::error(),
                              QString::number(errorCount) + QLatin1Char(' ') + kErrorLabel, line));
    }
    // The space below is a widget of its own because callers receive a plain list and add its
    // entries to their own layout in order.
    auto* gap = new QWidget(parent);
    gap->setObjectName(QStringLiteral("ImportCountsGap"));
    gap->setFixedHeight(16);
    return {line, gap};
}

QWidget* MediaImportResultHelper::buildErrorRow(QWidget* context, const QString& filePath,
                                                const QString& message)
{
    // The holder carries the 8 pixels between rows; a margin on the box itself would lie inside
    // its border.
    auto* holder = new QWidget(context);
    holder->setObjectName(QStringLiteral("ImportErrorRow"));
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 8);
    auto* box = new QWidget(holder);
    box->setObjectName(QStringLiteral("ImportErrorBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QWidget#ImportErrorBox { background: rgba(255, 255, 255, "
                                      "128); border: 1px solid #F1D4D4; border-radius: 10px; }"));
    holderLayout->addWidget(box);

    auto* button = new QToolButton(box);
    button->setObjectName(QStringLiteral("ShowFullPathButton"));
    button->setToolTip(QStringLiteral("Voir le chemin complet"));
    button->setIcon(
        MaterialIcons::icon(QStringLiteral("error_outline"), 20, AppThemeData::error()));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    QPointer<QWidget> guard(box);
    // The path is captured by copy, because the click comes long after the caller's reference may
    // have ended. With box as context, the connection goes when the row does.
    QObject::connect(button, &QToolButton::clicked, box, [guard, filePath]() {
        if (guard) {
            MediaImportResultHelper::showFullPathDialog(guard, filePath);
        }
    });

    // Cut at the width the row gives it, so that a long name never widens the row past the
    // dialog; the whole name is its tooltip while it is cut.
    auto* name = new ElidedLabel(QFileInfo(filePath).fileName(), box);
    name->setObjectName(QStringLiteral("ImportErrorFileName"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(12);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setTextColor(QColor(0x1B, 0x1B, 0x1F));
    auto* text = new QLabel(message, box);
    text->setObjectName(QStringLiteral("ImportErrorMessage"));
    // A failure text can contain angle brackets, for instance from a server's answer, and must not
    // be read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #616161; font-size: 11px;"));

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(name);
    column->addWidget(text);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    // Top alignment keeps the icon beside the file name when the message wraps over several lines;
    // the stretch below gives the texts the remaining width.
    row->addWidget(button, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    return holder;
}

MediaImportPathDialog* MediaImportResultHelper::showFullPathDialog(QWidget* context,
                                                                   const QString& filePath)
{
    // The same rule as in showResultDialog: no context, no dialog, and nullptr as the answer.
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    auto* dialog = new MediaImportPathDialog(window, filePath);
    dialog->open();
    return dialog;
}

} // namespace orvanta
