#include "src/app/root_page_factory.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

QWidget* createFirstPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("StartPage"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Orvanta"), page);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    return page;
}

} // namespace orvanta
