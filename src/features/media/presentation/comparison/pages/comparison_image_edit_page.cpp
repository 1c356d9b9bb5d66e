/*
 * Runs the image editor as one route of a navigator and turns the way it ends into an optional
 * picture. Opening pushes the page and waits; the editor's two callbacks then pop the route, with
 * the edited bytes or with nothing. Both share one closed flag, so that a late second callback
 * does not pop another route.
 */
#include "src/features/media/presentation/comparison/pages/comparison_image_edit_page.h"

#include "platform/navigation/navigator.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

ComparisonImageEditPage::ComparisonImageEditPage(QByteArray picture, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ComparisonImageEditPage"));
    // The editor's callbacks go through this weak pointer, so one that runs after the page is
    // destroyed does nothing.
    QPointer<ComparisonImageEditPage> self(this);
    m_editor = new ImageEditorWidget(
        std::move(picture),
        [self](QByteArray edited) -> QCoro::Task<> {
            if (self) {
                self->complete(edited);
            }
            co_return;
        },
        [self]() {
            if (self) {
                self->closeWithoutResult();
            }
        },
        this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
}

QCoro::Task<std::optional<QByteArray>> ComparisonImageEditPage::open(Navigator* navigator,
                                                                     QByteArray picture)
{
    if (!navigator) {
        co_return std::nullopt;
    }
    auto* page = new ComparisonImageEditPage(std::move(picture), navigator);
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Plain);
    const QVariant result = co_await std::move(route);
    // No value, or one of another type, means closed without a picture. An empty byte array is
    // still a valid value and is returned as a result.
    if (!result.isValid() || result.typeId() != QMetaType::QByteArray) {
        co_return std::nullopt;
    }
    co_return result.toByteArray();
}

void ComparisonImageEditPage::complete(const QByteArray& edited)
{
    if (m_closed) {
        return;
    }
    // Set before the pop, so that a call arriving during it is already ignored.
    m_closed = true;
    if (Navigator* navigator = navigatorOf(this)) {
        navigator->pop(QVariant(edited));
    }
}

void ComparisonImageEditPage::closeWithoutResult()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (Navigator* navigator = navigatorOf(this)) {
        navigator->pop();
    }
}

} // namespace orvanta
