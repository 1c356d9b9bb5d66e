#include "src/features/home/presentation/pages/home_page.h"

#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/home/presentation/widgets/info_bottom_bar.h"

#include <QVBoxLayout>

namespace orvanta {

HomePage::HomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HomePage"));
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar = new HomeAppBar(this);
    layout->addWidget(m_appBar);

    // The patient list takes this place once the patient feature is part of the application.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("HomeBody"));
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(kBodyMarginPx, kBodyMarginPx, kBodyMarginPx, 0);
    layout->addWidget(m_body, 1);

    m_bottomBar = new InfoBottomBar(this);
    layout->addWidget(m_bottomBar);
}

} // namespace orvanta
