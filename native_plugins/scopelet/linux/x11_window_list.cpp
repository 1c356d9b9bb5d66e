/*
 * Takes a snapshot of the application windows on the X server, front-most first, and answers
 * searches on it. read() gets the windows from the window manager's client lists or, when there
 * are none, from the window tree, keeps those with a WM_CLASS class, then fills one record per
 * window. Requests are sent in batches before their replies are collected, which saves a round
 * trip per window and property. findWindow and ownWindows work on the stored records without
 * asking the server again, and both depend on the front-to-back order that read() sets up.
 */
#include "native_plugins/scopelet/linux/x11_window_list.h"

#include "native_plugins/scopelet/linux/x11_connection.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace orvanta {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Counted in units of four bytes, so up to 4096 bytes of a property are read and a longer value is
// cut off.
constexpr uint32_t kPropertyLongs = 1024;

// The 0 after the connection keeps the property from being deleted by the read. Values of whatever
// type are accepted, so the reader of the reply has to check format and type.
xcb_get_property_cookie_t requestProperty(xcb_connection_t* connection, xcb_window_t window,
                                          xcb_atom_t property)
{
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                            kPropertyLongs);
}

// A property that is not set comes back with format 0 and so gives an empty array, as does a null
// reply. The value carries no terminating zero, so its length is passed along; the bytes are
// copied and outlive the reply.
QByteArray propertyBytes(const xcb_get_property_reply_t* reply)
{
    if (reply == nullptr || reply->format != 8) {
        return {};
    }
    const int length = xcb_get_property_value_length(reply);
    return QByteArray(static_cast<const char*>(
                          xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply))),
                      length);
}

QString localHostName()
{
    // The last byte is withheld from gethostname and stays zero, so the name is terminated even
    // when it is cut short.
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return QString::fromLocal8Bit(name.data());
}

// A window whose WM_CLASS is being read, and where it sits in the stacking.
struct Candidate {
    xcb_window_t window = XCB_WINDOW_NONE;
    // Same as window, except for a window found inside a frame, where it is the frame. Without a
    // window manager the top-level is what gets raised, while window gets the focus.
    xcb_window_t topLevel = XCB_WINDOW_NONE;
    // Both cookies are only of use between the two loops of requestCandidates, which redeems each
    // of them once.
    xcb_get_window_attributes_cookie_t attributesCookie{};
    xcb_get_property_cookie_t classCookie{};
    // Null when the window was gone before the server answered. This member also makes Candidate
    // move-only, hence the std::move calls below.
    Reply<xcb_get_window_attributes_reply_t> attributes;
    QString instanceName;
    QString className;
};

// The first loop only queues requests and the second waits for the answers, so a list of windows
// costs about one round trip instead of two per window.
void requestCandidates(xcb_connection_t* connection, std::vector<Candidate>& candidates)
{
    for (Candidate& candidate : candidates) {
        candidate.attributesCookie = xcb_get_window_attributes(connection, candidate.window);
        candidate.classCookie = requestProperty(connection, candidate.window, XCB_ATOM_WM_CLASS);
    }
    for (Candidate& candidate : candidates) {
        candidate.attributes.reset(
            xcb_get_window_attributes_reply(connection, candidate.attributesCookie, nullptr));
        const Reply<xcb_get_property_reply_t> wmClass(
            xcb_get_property_reply(connection, candidate.classCookie, nullptr));
        // WM_CLASS holds two zero-terminated strings: "xterm\0XTerm\0" splits into "xterm",
        // "XTerm" and an empty rest. Empty bytes split into a single empty part, so both names
        // stay empty and the window is later passed over.
        const QList<QByteArray> parts = propertyBytes(wmClass.get()).split('\0');
        if (!parts.isEmpty()) {
            candidate.instanceName = QString::fromLatin1(parts.at(0));
        }
        if (parts.size() > 1) {
            candidate.className = QString::fromLatin1(parts.at(1));
        }
    }
}

// A window that can show content, is not a popup and is on screen.
bool isViewableInputOutput(const Candidate& candidate)
{
    // The null test has to come first, as a window can vanish while it is being read.
    return candidate.attributes != nullptr && candidate.attributes->override_redirect == 0 &&
           candidate.attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
           candidate.attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Children of a window, top of the stack first.
std::vector<xcb_window_t> childrenFrontToBack(xcb_connection_t* connection,
                                              xcb_query_tree_cookie_t cookie)
{
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, cookie, nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<xcb_window_t> result(children,
                                     children + xcb_query_tree_children_length(tree.get()));
    // The server lists children from the bottom of the stack upwards.
    std::reverse(result.begin(), result.end());
    return result;
}

// Without a window manager: the viewable children of the root with a WM_CLASS, and for a
// viewable child without one (a frame), its front-most viewable child that has one.
std::vector<Candidate> readWindowTree(X11Connection& x11)
{
    xcb_connection_t* connection = x11.connection();
    std::vector<Candidate> topLevels;
    for (xcb_window_t window :
         childrenFrontToBack(connection, xcb_query_tree(connection, x11.root()))) {
        Candidate candidate;
        candidate.window = window;
        candidate.topLevel = window;
        topLevels.push_back(std::move(candidate));
    }
    requestCandidates(connection, topLevels);

    // Queries are queued just for frames. The loop below comes to the same condition before it
    // uses frameCookies[i], so a cookie that was never sent is not redeemed; moving a candidate
    // out affects only its own index.
    std::vector<xcb_query_tree_cookie_t> frameCookies(topLevels.size());
    for (std::size_t i = 0; i < topLevels.size(); ++i) {
        if (isViewableInputOutput(topLevels[i]) && topLevels[i].className.isEmpty()) {
            frameCookies[i] = xcb_query_tree(connection, topLevels[i].window);
        }
    }
    std::vector<Candidate> clients;
    for (std::size_t i = 0; i < topLevels.size(); ++i) {
        Candidate& topLevel = topLevels[i];
        if (!isViewableInputOutput(topLevel)) {
            continue;
        }
        if (!topLevel.className.isEmpty()) {
            clients.push_back(std::move(topLevel));
            continue;
        }
        std::vector<Candidate> inner;
        for (xcb_window_t window : childrenFrontToBack(connection, frameCookies[i])) {
            Candidate candidate;
            candidate.window = window;
            candidate.topLevel = topLevel.window;
            inner.push_back(std::move(candidate));
        }
        // The children of a frame are known only once its tree reply is in, so this costs a
        // further round trip per frame.
        requestCandidates(connection, inner);
        for (Candidate& candidate : inner) {
            if (isViewableInputOutput(candidate) && !candidate.className.isEmpty()) {
                clients.push_back(std::move(candidate));
                // One client per frame is enough. Children come front to back, so this is the top
                // one, and the frame's place in the stack becomes the client's.
                break;
            }
        }
    }
    return clients;
}

// With a window manager: its clients, top of the stack first when it publishes the stacking.
std::vector<Candidate> readClientList(X11Connection& x11, bool& managed)
{
    xcb_connection_t* connection = x11.connection();
    xcb_ewmh_connection_t* ewmh = x11.ewmh();
    const xcb_get_property_cookie_t stackingCookie =
        xcb_ewmh_get_client_list_stacking(ewmh, x11.screenNumber());
    const xcb_get_property_cookie_t listCookie = xcb_ewmh_get_client_list(ewmh, x11.screenNumber());

    std::vector<xcb_window_t> windows;
    xcb_ewmh_get_windows_reply_t list{};
    if (xcb_ewmh_get_client_list_stacking_reply(ewmh, stackingCookie, &list, nullptr) != 0) {
        managed = true;
        windows.assign(list.windows, list.windows + list.windows_len);
        // The window manager publishes the stacking from bottom to top.
        std::reverse(windows.begin(), windows.end());
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    xcb_ewmh_get_windows_reply_t clientList{};
    // This reply is collected even when the stacking list has arrived, since its request is
    // already out; its windows are then ignored.
    if (xcb_ewmh_get_client_list_reply(ewmh, listCookie, &clientList, nullptr) != 0) {
        if (!managed) {
            // Initial mapping order, oldest first: the newest is taken as the front-most.
            windows.assign(clientList.windows, clientList.windows + clientList.windows_len);
            std::reverse(windows.begin(), windows.end());
        }
        managed = true;
        xcb_ewmh_get_windows_reply_wipe(&clientList);
    }
    if (!managed) {
        return {};
    }
    std::vector<Candidate> candidates;
    for (xcb_window_t window : windows) {
        Candidate candidate;
        candidate.window = window;
        candidate.topLevel = window;
        candidates.push_back(std::move(candidate));
    }
    requestCandidates(connection, candidates);
    std::vector<Candidate> clients;
    for (Candidate& candidate : candidates) {
        // Unlike the tree walk, this keeps windows that are not viewable, such as minimised ones,
        // so that findWindow can fall back to them.
        if (candidate.attributes != nullptr && candidate.attributes->override_redirect == 0 &&
            !candidate.className.isEmpty()) {
            clients.push_back(std::move(candidate));
        }
    }
    return clients;
}

// Tells ordinary application windows from panels, menus, tooltips and the like. A list of DOCK
// then NORMAL gives false, while an unknown type followed by DIALOG gives true.
bool isNormalLayer(xcb_ewmh_connection_t* ewmh, const xcb_ewmh_get_atoms_reply_t& types)
{
    const std::array<xcb_atom_t, 2> normal{ewmh->_NET_WM_WINDOW_TYPE_NORMAL,
                                           ewmh->_NET_WM_WINDOW_TYPE_DIALOG};
    const std::array<xcb_atom_t, 12> other{
        ewmh->_NET_WM_WINDOW_TYPE_DESKTOP,       ewmh->_NET_WM_WINDOW_TYPE_DOCK,
        ewmh->_NET_WM_WINDOW_TYPE_TOOLBAR,       ewmh->_NET_WM_WINDOW_TYPE_MENU,
        ewmh->_NET_WM_WINDOW_TYPE_UTILITY,       ewmh->_NET_WM_WINDOW_TYPE_SPLASH,
        ewmh->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh->_NET_WM_WINDOW_TYPE_POPUP_MENU,
        ewmh->_NET_WM_WINDOW_TYPE_TOOLTIP,       ewmh->_NET_WM_WINDOW_TYPE_NOTIFICATION,
        ewmh->_NET_WM_WINDOW_TYPE_COMBO,         ewmh->_NET_WM_WINDOW_TYPE_DND};
    // The list is in order of preference: the first type this code knows decides.
    for (uint32_t i = 0; i < types.atoms_len; ++i) {
        const xcb_atom_t type = types.atoms[i];
        if (std::find(normal.begin(), normal.end(), type) != normal.end()) {
            return true;
        }
        if (std::find(other.begin(), other.end(), type) != other.end()) {
            return false;
        }
    }
    // An empty list, or one with only unknown types, counts as an ordinary window.
    return true;
}

} // namespace

// With a closed connection the result is an empty list. Otherwise the work has three stages that
// must stay in this order: find the clients, queue the requests for their details, then collect
// the replies client by client. A window that disappears in between keeps its record, with the
// fields that could not be read left unset.
X11WindowList X11WindowList::read(X11Connection& x11)
{
    X11WindowList list;
    if (!x11.isOpen()) {
        return list;
    }
    xcb_connection_t* connection = x11.connection();
    xcb_ewmh_connection_t* ewmh = x11.ewmh();
    std::vector<Candidate> clients = readClientList(x11, list.m_managed);
    if (!list.m_managed) {
        clients = readWindowTree(x11);
    }

    // The requests in flight for one client. details[i] belongs to clients[i], so both vectors
    // must keep the same order and length.
    struct Details {
        xcb_get_property_cookie_t netName;
        xcb_get_property_cookie_t wmName;
        xcb_get_property_cookie_t pid;
        xcb_get_property_cookie_t machine;
        xcb_get_property_cookie_t type;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Details> details;
    details.reserve(clients.size());
    for (const Candidate& client : clients) {
        details.push_back(Details{
            xcb_ewmh_get_wm_name(ewmh, client.window),
            requestProperty(connection, client.window, XCB_ATOM_WM_NAME),
            xcb_ewmh_get_wm_pid(ewmh, client.window),
            requestProperty(connection, client.window, XCB_ATOM_WM_CLIENT_MACHINE),
            xcb_ewmh_get_wm_window_type(ewmh, client.window),
            xcb_get_geometry(connection, client.window),
            xcb_translate_coordinates(connection, client.window, x11.root(), 0, 0),
        });
    }

    const QString hostName = localHostName();
    const qint64 ownPid = getpid();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const Candidate& client = clients[i];
        const Details& pending = details[i];
        X11WindowRecord record;
        record.window = client.window;
        record.topLevel = client.topLevel;
        record.instanceName = client.instanceName;
        record.className = client.className;
        // attributes is not null here: both ways of finding clients drop those without it.
        record.viewable = client.attributes->map_state == XCB_MAP_STATE_VIEWABLE;

        xcb_ewmh_get_utf8_strings_reply_t netName{};
        if (xcb_ewmh_get_wm_name_reply(ewmh, pending.netName, &netName, nullptr) != 0) {
            // The string is not zero-terminated, so the length is needed. A title from
            // _NET_WM_NAME wins; WM_NAME below is used only when this one is absent or empty.
            record.title = QString::fromUtf8(netName.strings, netName.strings_len);
            xcb_ewmh_get_utf8_strings_reply_wipe(&netName);
        }
        const Reply<xcb_get_property_reply_t> wmName(
            xcb_get_property_reply(connection, pending.wmName, nullptr));
        if (record.title.isEmpty() && wmName) {
            const QByteArray bytes = propertyBytes(wmName.get());
            // WM_NAME may be in either encoding, and the type of the property tells which.
            record.title = wmName->type == ewmh->UTF8_STRING ? QString::fromUtf8(bytes)
                                                             : QString::fromLatin1(bytes);
        }

        uint32_t pid = 0;
        const bool hasPid = xcb_ewmh_get_wm_pid_reply(ewmh, pending.pid, &pid, nullptr) != 0;
        const Reply<xcb_get_property_reply_t> machine(
            xcb_get_property_reply(connection, pending.machine, nullptr));
        const QString machineName = QString::fromLatin1(propertyBytes(machine.get()));
        // A process id is unique only within one machine. A window with our id but another host's
        // name is not ours; one that names no machine is judged by the id alone. If the local host
        // name could not be read, a window that does name a machine is not taken as ours.
        record.ownProcess = hasPid && static_cast<qint64>(pid) == ownPid &&
                            (machineName.isEmpty() || machineName == hostName);

        xcb_ewmh_get_atoms_reply_t types{};
        if (xcb_ewmh_get_wm_window_type_reply(ewmh, pending.type, &types, nullptr) != 0) {
            record.normalLayer = isNormalLayer(ewmh, types);
            xcb_ewmh_get_atoms_reply_wipe(&types);
        }

        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, pending.geometry, nullptr));
        const Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(connection, pending.origin, nullptr));
        // Bounds need both answers and stay unset otherwise; findWindow then leaves the record out
        // of its search by size. The size excludes the window's border.
        if (geometry && origin) {
            record.bounds = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        }
        list.m_windows.push_back(std::move(record));
    }
    return list;
}

// Looks first for an ordinary window on screen; the records run front to back, so the first match
// is the front-most. The result is a copy and does not depend on the list. It is empty when no
// window fits.
std::optional<X11WindowRecord> X11WindowList::findWindow(const QString& className) const
{
    for (const X11WindowRecord& record : m_windows) {
        if (record.className == className && record.normalLayer && record.viewable) {
            return record;
        }
    }
    // Nothing on screen: the largest window; of two of equal size the front-most.
    std::optional<X11WindowRecord> best;
    // Starting from 0 with a strict comparison, a window without area is not chosen, and of two at
    // 800 by 600 (480000 each) the earlier one stays.
    qint64 bestArea = 0;
    for (const X11WindowRecord& record : m_windows) {
        if (record.className != className || !record.normalLayer || !record.bounds) {
            continue;
        }
        // Widened before multiplying: the protocol allows sides up to 65535, whose product does
        // not fit a 32-bit int.
        const qint64 area = qint64(record.bounds->width()) * record.bounds->height();
        if (area > bestArea) {
            bestArea = area;
            best = record;
        }
    }
    return best;
}

// Keeps the front-to-back order, which X11WindowActivation::activateAll needs: it gives the focus
// to the first window and raises the set from the last to the first.
std::vector<X11WindowRecord> X11WindowList::ownWindows() const
{
    std::vector<X11WindowRecord> own;
    for (const X11WindowRecord& record : m_windows) {
        if (record.ownProcess && record.viewable && record.normalLayer) {
            own.push_back(record);
        }
    }
    return own;
}

} // namespace orvanta
