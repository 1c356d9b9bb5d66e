/*
 * Builds a visible application window around a fake practice server, so that slideshow tests can
 * open the real page and inspect it. The constructor installs the image cache, signs a user in,
 * fills the server with pictures and then puts a base page on the navigator; open() later starts
 * the slideshow from that page and polls until it is usable. The page and the tests meet in the
 * process-wide AppScope, whose index, fullscreen and page controller slots the accessors read.
 * Because the image cache and the scope are process-wide, two fixtures should not be alive at the
 * same time.
 */
#pragma once

#include "platform/async/fire_and_forget.h"
#include "platform/async/wait_for.h"
#include "platform/image/network_image_cache.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/features/media/presentation/slideshow/pages/slideshow_page.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_section_data.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_section_state.h"
#include "testing/practice_server/picture_renditions.h"
#include "tests/features/patient/patient_test_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace orvanta::testing {

// A window with the root navigator and the toast host over the patient and media steps of the
// locator, against a fake practice server holding one patient with `count` pictures of one day
// (earliest first, so the list's order is p0, p1, ...).
class SlideshowFixture {
public:
    static inline const QString kUser = QStringLiteral("user-1");

    explicit SlideshowFixture(int count, QSize pictureSize = QSize(320, 240))
    {
        // The cache is installed before any page exists and writes under the fixture's own
        // temporary folder, so pictures from one test are not found by the next.
        NetworkImageCacheOptions options;
        options.directory = m_folder.filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
        ToastWidget::setAnimationsEnabled(false);
        // server() goes through m_features, so this has to exist before the patient and the
        // pictures are added.
        m_features = std::make_unique<PatientFeatureFixture>();
        m_features->signInAs(kUser);
        const PracticePatient stored =
            server().addPatient(kUser, QStringLiteral("Anne"), QStringLiteral("Dupont"));
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        for (int i = 0; i < count; ++i) {
            // Steps the hue by 47 degrees so that neighbouring pictures differ clearly: 0, 47, 94,
            // and at i = 8, 376 wraps to 16.
            const QColor colour = QColor::fromHsv((i * 47) % 360, 160, 220);
            // One minute apart from 08:00, so p0 is 08:00 and p5 is 08:05. QTime wraps at
            // midnight, so the order holds for up to 960 pictures.
            server().addMedia(kUser, m_patient.id, QStringLiteral("p%1.jpg").arg(i),
                              makeSampleJpeg(pictureSize, colour, i), QStringLiteral("image/jpeg"),
                              QDateTime(QDate(2026, 3, 2), QTime(8, 0).addSecs(60 * i)));
        }
        m_window = new QWidget();
        m_window->resize(1200, 800);
        auto* column = new QVBoxLayout(m_window);
        column->setContentsMargins(0, 0, 0, 0);
        m_navigator = new Navigator(m_window);
        column->addWidget(m_navigator);
        // Created after the navigator and kept out of the layout, so it takes no room in the
        // column and stacks above the pages.
        m_toasts = new ToastHost(m_window);
        m_base = new QWidget(m_navigator);
        m_base->setObjectName(QStringLiteral("BasePage"));
        (void)m_navigator->push(m_base);
        m_window->show();
        // The result is stored rather than asserted here; isListening() reports it to the test.
        m_exposed = QTest::qWaitForWindowExposed(m_window);
    }

    ~SlideshowFixture()
    {
        // The window goes first, taking its child pages with it while the features they were built
        // on still exist. The cache is dropped last, and m_folder, as the first member declared,
        // outlives all of this.
        delete m_window;
        m_features.reset();
        NetworkImageCache::setInstance({});
    }
    SlideshowFixture(const SlideshowFixture&) = delete;
    SlideshowFixture& operator=(const SlideshowFixture&) = delete;

    // Tests should check this before anything else: it is false when either the server or the
    // window did not come up.
    bool isListening() const { return m_features->isListening() && m_exposed; }
    FakePracticeServer& server() { return m_features->server(); }
    PatientFeatureFixture& features() { return *m_features; }
    AppScope& scope() { return AppScope::instance(); }
    const PatientEntity& patient() const { return m_patient; }
    QWidget* window() const { return m_window; }
    Navigator* navigator() const { return m_navigator; }
    QWidget* basePage() const { return m_base; }
    ToastHost* toasts() const { return m_toasts; }

    std::shared_ptr<StateNotifier<int>> indexSlot()
    {
        return scope().read(slideshowCurrentIndexStateProvider());
    }
    std::shared_ptr<StateNotifier<bool>> fullscreenSlot()
    {
        return scope().read(slideshowIsFullscreenStateProvider());
    }

    // Opens the slideshow on index as the picture list does, and waits until its view is
    // shown with its page controller published; null when it did not come.
    SlideshowSectionData* open(int index)
    {
        // Set before the page is opened, so that the page finds the wanted index already in the
        // scope.
        indexSlot()->setState(index);
        // The opening task is not awaited; the two waits below follow its progress instead, each
        // giving up after Qt's default timeout.
        fireAndForget(SlideshowPage::open(m_base, m_patient, index));
        if (!QTest::qWaitFor([&]() { return page() != nullptr; })) {
            return nullptr;
        }
        SlideshowSectionData* data = nullptr;
        // The section is looked up again on each poll, since it may be missing or replaced while
        // the page loads. A controller in the scope is not enough: it must have clients and be the
        // one this section uses, which rules out one left by another view.
        const bool shown = QTest::qWaitFor([&]() {
            data = section();
            const auto controller = scope().read(slideshowPageControllerProvider())->state();
            return data && data->isVisible() && controller && controller->hasClients() &&
                   data->pageController() == controller;
        });
        return shown ? data : nullptr;
    }

    // Null when another page, such as the base page, is on top.
    SlideshowPage* page() const { return qobject_cast<SlideshowPage*>(m_navigator->currentPage()); }
    SlideshowSectionData* section() const
    {
        SlideshowPage* shown = page();
        return shown ? qobject_cast<SlideshowSectionData*>(shown->body()->current()) : nullptr;
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PatientFeatureFixture> m_features;
    PatientEntity m_patient;
    // The navigator, toast host and base page are owned through Qt parents below m_window, so
    // deleting the window is enough.
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    ToastHost* m_toasts = nullptr;
    QWidget* m_base = nullptr;
    bool m_exposed = false;
};

} // namespace orvanta::testing
