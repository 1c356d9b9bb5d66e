/*
 * Builds the modal cards that detail one peer's last heartbeat. The base constructor lays out the
 * title, the scrolling column and the close button; each derived constructor then appends headings
 * and lines from the status it was given, and some end with an action view. Adding a line or an
 * action view measures the column again, so the card follows its content up to a limit.
 * openConnectivityDialog shows a dialog and arranges its deletion, while closeEnclosingDialog lets
 * a widget inside it close it.
 */
#include "src/features/connectivity/presentation/widgets/connectivity_dialogs.h"

#include "platform/widgets/content_scroll_area.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/connectivity/presentation/services/connectivity_service.h"
#include "src/features/connectivity/presentation/widgets/connectivity_action_views.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kCardWidthPx = 460;
constexpr int kCardPaddingPx = 24;
// Limits the column alone: the title, the button row and the card's margins come on top of it.
constexpr int kColumnMaxHeightPx = 420;

// Read when a dialog is built, so an open dialog keeps the address it started with. A missing
// configuration and a configuration without an address give the same text.
QString configuredServerIp()
{
    if (!sl().isRegistered<ApiServerConfig>()) {
        return QStringLiteral("Non configuré");
    }
    return sl().get<ApiServerConfig>()->serverIp().value_or(QStringLiteral("Non configuré"));
}
} // namespace

// Creates the column before any derived constructor body runs, which addHeading, addLine and
// setActionView rely on.
ConnectivityDialog::ConnectivityDialog(QWidget* host, const QString& title)
    : ScrimDialog(host)
{
    setObjectName(QStringLiteral("ConnectivityDialog"));
    QWidget* cardWidget = card();
    cardWidget->setFixedWidth(kCardWidthPx);
    // The rules select by object name, so labels added later take their look from the names given
    // in addHeading and addLine; renaming one there without changing it here loses its style.
    cardWidget->setStyleSheet(
        QStringLiteral(
            "QWidget#DialogCard { background: white; border-radius: 28px; }"
            "QLabel#DialogTitle { color: %1; font-size: 24px; }"
            "QLabel#ConnectivityHeading { color: %1; font-size: 16px; font-weight: 600; }"
            "QLabel#ConnectivityLine { color: #44474F; font-size: 14px; }"
            "QPushButton#DialogCloseButton { background: transparent; border: none;"
            " border-radius: 20px; color: %2; font-size: 14px; font-weight: 600;"
            " padding: 10px 12px; }"
            "QPushButton#DialogCloseButton:hover { background: rgba(21, 101, 160, 20); }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));

    auto* titleLabel = new QLabel(title, cardWidget);
    titleLabel->setObjectName(QStringLiteral("DialogTitle"));
    titleLabel->setTextFormat(Qt::PlainText);

    auto* scroll = new ContentScrollArea(cardWidget);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, so long lines wrap instead of running out of sight,
    // as there is no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(kColumnMaxHeightPx);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    auto* column = new QWidget(scroll);
    m_lines = new QVBoxLayout(column);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(6);
    m_lines->setAlignment(Qt::AlignTop);
    scroll->setWidget(column);
    m_scroll = scroll;
    // Installed once m_scroll and its widget are in place, since the filter compares the watched
    // object with that widget.
    column->installEventFilter(this);

    m_closeButton = new QPushButton(kCloseLabel, cardWidget);
    m_closeButton->setObjectName(QStringLiteral("DialogCloseButton"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    // Goes through the dialog's finished signal like any other way of closing, so the clean-up in
    // openConnectivityDialog runs here too.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    setDefaultButton(m_closeButton);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);

    auto* cardLayout = new QVBoxLayout(cardWidget);
    cardLayout->setContentsMargins(kCardPaddingPx, kCardPaddingPx, kCardPaddingPx, 18);
    cardLayout->setSpacing(16);
    cardLayout->addWidget(titleLabel);
    cardLayout->addWidget(scroll);
    cardLayout->addLayout(buttons);

    // As tall as its content needs at the card's width.
    setCentredCard(kCardWidthPx, kCardWidthPx);
}

// Only measures, then hands the event on, so the column's layout still handles the request itself.
bool ConnectivityDialog::eventFilter(QObject* watched, QEvent* event)
{
    // An error shown under an action makes the column taller.
    if (m_scroll && watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest) {
        updateColumnHeight();
    }
    return ScrimDialog::eventFilter(watched, event);
}

void ConnectivityDialog::updateColumnHeight()
{
    // The column is as tall as its lines at the card's width (a line's own size hint guesses a
    // narrower width and more lines), up to the limit past which it scrolls; a short window
    // makes it shorter still, scrolling.
    QWidget* column = m_scroll->widget();
    // Lines are added from constructors, before the first show would polish them; unpolished, they
    // could be measured in the default font and give a wrong height.
    for (QWidget* widget : column->findChildren<QWidget*>()) {
        // Their fonts come from the card's style sheet.
        widget->ensurePolished();
    }
    // The card less its two side margins: 460 - 2 * 24 = 412 px for the text.
    const int widthPx = kCardWidthPx - 2 * kCardPaddingPx;
    // A single wrapped line is enough for the layout to depend on width; a column without one uses
    // its plain size hint. At 412 px, content 300 px tall asks for 300, and content 600 px tall
    // asks for 420 and scrolls.
    const int heightPx =
        column->hasHeightForWidth() ? column->heightForWidth(widthPx) : column->sizeHint().height();
    m_scroll->setWantedHeight(std::min(heightPx, kColumnMaxHeightPx));
}

// Answers the texts recorded as they were added; those of an action view are not among them.
QStringList ConnectivityDialog::lineTexts() const
{
    return m_texts;
}

// Does not measure the column: the line or action view added after it does.
void ConnectivityDialog::addHeading(const QString& text)
{
    auto* heading = new QLabel(text, m_lines->parentWidget());
    heading->setObjectName(QStringLiteral("ConnectivityHeading"));
    heading->setTextFormat(Qt::PlainText);
    // The first heading sits right under the title; the later ones get a gap that sets their group
    // apart.
    if (!m_texts.isEmpty()) {
        m_lines->addSpacing(8);
    }
    m_lines->addWidget(heading);
    m_texts.append(text);
}

// Appends at the bottom, so the order of the calls is the order on screen.
void ConnectivityDialog::addLine(const QString& text)
{
    auto* line = new QLabel(text, m_lines->parentWidget());
    line->setObjectName(QStringLiteral("ConnectivityLine"));
    // Addresses, camera and gateway names come from outside: shown as they are.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lines->addWidget(line);
    m_texts.append(text);
    updateColumnHeight();
}

// Moves the view from the parent it was built with into the column, which then owns it and scrolls
// it with the lines. It goes below what was added so far, so it is called last; a second call
// would add another view, not replace the first.
void ConnectivityDialog::setActionView(QWidget* view)
{
    view->setParent(m_lines->parentWidget());
    m_lines->addSpacing(12);
    m_lines->addWidget(view);
    updateColumnHeight();
}

ConnectivityApiServerDialogWidget::ConnectivityApiServerDialogWidget(
    QWidget* host, std::optional<ApiServerHeartbeatStatus> status,
    std::shared_ptr<ConnectivityService> service)
    : ConnectivityDialog(host, kTitle)
{
    setObjectName(QStringLiteral("ConnectivityApiServerDialog"));
    addHeading(QStringLiteral("Dernier signal"));
    addLine(QStringLiteral("État : ") + service->getApiServerDisplayInfo(status).title);
    // This address comes from the last heartbeat, the one under "Config" from the configuration,
    // so the two can differ.
    addLine(QStringLiteral("Adresse IP : ") +
            (status ? status->serverIp : QStringLiteral("Inconnue")));
    // An absent status is passed on as an absent time, leaving the wording of that case to the
    // service.
    addLine(QStringLiteral("Dernière réponse : ") +
            service->getFormattedLastHeartbeat(
                status ? std::optional(status->lastHeartbeatTimestamp) : std::nullopt));
    addHeading(QStringLiteral("Config"));
    addLine(QStringLiteral("IP du serveur : ") + configuredServerIp());
    setActionView(new ConnectivityApiServerSearchServerWidget(card()));
}

// Laid out like the server dialog, but the time is that of the last pong and the action is a
// reconnection.
ConnectivityApiServerWebSocketDialogWidget::ConnectivityApiServerWebSocketDialogWidget(
    QWidget* host, std::optional<ApiServerWebSocketHeartbeatStatus> status,
    std::shared_ptr<ConnectivityService> service)
    : ConnectivityDialog(host, kTitle)
{
    setObjectName(QStringLiteral("ConnectivityApiServerWebSocketDialog"));
    addHeading(QStringLiteral("Dernier pong"));
    addLine(QStringLiteral("État : ") + service->getApiServerWebSocketDisplayInfo(status).title);
    addLine(QStringLiteral("Adresse IP : ") +
            (status ? status->serverIp : QStringLiteral("Inconnue")));
    addLine(QStringLiteral("Dernière réponse : ") +
            service->getFormattedLastHeartbeat(status ? std::optional(status->lastPongTimestamp)
                                                      : std::nullopt));
    addHeading(QStringLiteral("Config"));
    addLine(QStringLiteral("IP du serveur : ") + configuredServerIp());
    setActionView(new ConnectivityApiServerWebSocketReconnectWidget(card()));
}

// Has neither a configuration group nor an action view: the column ends with the time of the last
// response.
ConnectivityAccessPointDialogWidget::ConnectivityAccessPointDialogWidget(
    QWidget* host, std::optional<AccessPointHeartbeatStatus> status,
    std::shared_ptr<ConnectivityService> service)
    : ConnectivityDialog(host, kTitle)
{
    setObjectName(QStringLiteral("ConnectivityAccessPointDialog"));
    addHeading(QStringLiteral("Dernier signal"));
    addLine(QStringLiteral("État : ") + service->getAccessPointDisplayInfo(status).title);
    addLine(QStringLiteral("Adresse IP : ") +
            (status ? status->accessPointIp : QStringLiteral("Inconnue")));
    addLine(QStringLiteral("Dernière réponse : ") +
            service->getFormattedLastHeartbeat(
                status ? std::optional(status->lastHeartbeatTimestamp) : std::nullopt));
}

ConnectivityGatewayDialogWidget::ConnectivityGatewayDialogWidget(
    QWidget* host, std::optional<GatewayHeartbeatStatus> status,
    std::shared_ptr<ConnectivityService> service)
    : ConnectivityDialog(host, kTitle)
{
    setObjectName(QStringLiteral("ConnectivityGatewayDialog"));
    const QString unknown = QStringLiteral("Inconnu");
    addHeading(QStringLiteral("Last heartbeat"));
    addLine(QStringLiteral("État : ") + service->getGatewayDisplayInfo(status).title);
    // The name can be missing in two ways, no status at all or a status without a camera name, and
    // both read "Inconnu".
    addLine(QStringLiteral("Nom de la caméra : ") +
            (status ? status->gatewayInfo.cameraName.value_or(unknown) : unknown));
    addLine(QStringLiteral("Nom de la passerelle : ") +
            (status ? status->gatewayInfo.gatewayName.trimmed() : unknown));
    addLine(QStringLiteral("Dernière réponse : ") +
            service->getFormattedLastHeartbeat(
                status ? std::optional(status->lastHeartbeatTimestamp) : std::nullopt));
    setActionView(new ConnectivityGatewayLogsWidget(card()));
}

// Returns as soon as the dialog is shown. Accepting and rejecting both emit finished, so either
// one frees the dialog, and a caller must not keep the pointer past that.
void openConnectivityDialog(ConnectivityDialog* dialog)
{
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog]() {
        dialog->hide();
        // Deferred because the signal is emitted from within the dialog's own code, which still
        // has to return.
        dialog->deleteLater();
    });
    dialog->open();
}

// Climbs from the widget itself to the nearest dialog and accepts only that one; without a dialog
// above, it does nothing. For a dialog opened by openConnectivityDialog the deletion is deferred,
// so the calling view still exists when this returns.
void closeEnclosingDialog(QWidget* widget)
{
    for (QWidget* ancestor = widget; ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(ancestor)) {
            dialog->accept();
            return;
        }
    }
}

} // namespace orvanta
