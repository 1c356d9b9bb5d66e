#pragma once

#include <functional>

namespace orvanta {

// The page controller of an open slideshow view, as others move it. The view attaches itself
// while it is shown and detaches when it goes; a detached controller moves nothing.
class SlideshowPageController {
public:
    struct Client {
        // The current page, fractional while moving.
        std::function<double()> page;
        std::function<void(int page, int durationMs)> animateToPage;
    };

    void attach(Client client) { m_client = std::move(client); }
    void detach() { m_client = {}; }
    bool hasClients() const { return static_cast<bool>(m_client.animateToPage); }

    // The current page; 0 while detached.
    double page() const { return m_client.page ? m_client.page() : 0.0; }
    void animateToPage(int page, int durationMs)
    {
        if (m_client.animateToPage) {
            m_client.animateToPage(page, durationMs);
        }
    }

private:
    Client m_client;
};

} // namespace orvanta
