/*
 * Builds the home frame's bar from left to right: a logo painted at run time, a stretch, then the
 * mass import button, the patient gateway and the account menu. The page behind the import button
 * comes from a factory shared by every bar in the process, so setMassImportPageFactory has to run
 * before a click can open anything. A click then passes through openMassImport, which has the page
 * built and pushes it on the navigator. The bar keeps no busy flag of its own; isBusy asks the
 * gateway button.
 */
#include "src/features/home/presentation/widgets/home_app_bar.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "src/features/home/presentation/widgets/patient_gateway_button.h"

#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace orvanta {

namespace {
HomeAppBar::PageFactory& massImportPageFactory()
{
    // Created on first use and empty until setMassImportPageFactory fills it; openMassImport tests
    // for that empty state.
    static HomeAppBar::PageFactory factory;
    return factory;
}

// The logo: a round mark and the word "Orvanta", white on the app bar, heightPx high.
QPixmap logoPixmap(int heightPx, qreal devicePixelRatio)
{
    QFont font;
    // The sizes are integer divisions: for 40 px the font is 440 / 20 = 22 px, the mark 30 px and
    // the gap 8 px.
    font.setPixelSize(heightPx * 11 / 20);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const QString word = QStringLiteral("Orvanta");
    const QFontMetrics metrics(font);
    const int markPx = heightPx * 3 / 4;
    const int gapPx = heightPx / 5;
    const int widthPx = markPx + gapPx + metrics.horizontalAdvance(word) + 2;

    // The pixmap is allocated in device pixels but painted in logical ones: at ratio 2 a 40 px
    // logo has 80 rows. The ratio must be set before the painter opens, or the drawing would fill
    // only part of it.
    QPixmap pixmap(QSize(widthPx, heightPx) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(0.5, (heightPx - markPx) / 2.0, markPx - 1.0, markPx - 1.0);
    painter.setPen(QPen(Qt::white, markPx / 9.0));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so the circle shrinks by half the pen's width to keep the
    // stroke inside the mark: for 30 px the pen is 3.33 wide and the inset 1.67.
    painter.drawEllipse(
        mark.adjusted(markPx / 18.0, markPx / 18.0, -markPx / 18.0, -markPx / 18.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    const qreal dot = markPx / 3.2;
    painter.drawEllipse(QRectF(mark.center().x() - dot / 2, mark.center().y() - dot / 2, dot, dot));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(markPx + gapPx, 0, widthPx - markPx - gapPx, heightPx),
                     Qt::AlignVCenter | Qt::AlignLeft, word);
    return pixmap;
}
} // namespace

HomeAppBar::HomeAppBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomeAppBar"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet asks
    // for.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#HomeAppBar { background: %1; }")
                      .arg(AppThemeData::primary().name()));
    setFixedHeight(kHeightPx);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, kRightMarginPx, 0);
    layout->setSpacing(4);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("HomeLogo"));
    m_logo->setAccessibleName(QStringLiteral("Orvanta"));
    m_logo->setPixmap(logoPixmap(kLogoHeightPx, devicePixelRatioF()));
    m_logo->setFixedHeight(kLogoHeightPx);
    layout->addWidget(m_logo, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    m_massImportButton = new QToolButton(this);
    m_massImportButton->setObjectName(QStringLiteral("MassImportButton"));
    m_massImportButton->setToolTip(QStringLiteral("Importation en masse"));
    m_massImportButton->setIcon(MaterialIcons::icon(QStringLiteral("inbox"), 24, Qt::white));
    m_massImportButton->setIconSize(QSize(24, 24));
    m_massImportButton->setFixedSize(40, 40);
    m_massImportButton->setAutoRaise(true);
    m_massImportButton->setCursor(Qt::PointingHandCursor);
    connect(m_massImportButton, &QToolButton::clicked, this, &HomeAppBar::openMassImport);
    layout->addWidget(m_massImportButton, 0, Qt::AlignVCenter);

    m_patientGateway = new PatientGatewayButton(this);
    layout->addWidget(m_patientGateway, 0, Qt::AlignVCenter);

    m_accountMenu = new AccountMenu(this);
    layout->addWidget(m_accountMenu, 0, Qt::AlignVCenter);
}

void HomeAppBar::setMassImportPageFactory(PageFactory factory)
{
    massImportPageFactory() = std::move(factory);
}

void HomeAppBar::openMassImport()
{
    Navigator* navigator = navigatorOf(this);
    if (!navigator || !massImportPageFactory()) {
        return;
    }
    QWidget* page = massImportPageFactory()(navigator);
    // The route is a parameter, not a capture: parameters move into the coroutine's frame, while
    // captures would die with the temporary lambda at the end of this statement.
    fireAndForget([](QCoro::Task<QVariant> route) -> QCoro::Task<> {
        co_await std::move(route);
    }(navigator->push(page, RouteTransition::Fade)));
}

bool HomeAppBar::isBusy() const
{
    return m_patientGateway->isBusy();
}

} // namespace orvanta
