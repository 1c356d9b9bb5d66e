// Starts a command in its own session and process group and prints, once a viewable window of
// that title exists, the milliseconds since the start and the command's process id (also the
// group's id):
//
//   bench_first_window TITLE TIMEOUT_MS COMMAND [ARGUMENTS...]
//
// The X tree is looked at every millisecond from this process (no program started per look),
// so the time is the window's own to within about a millisecond. Exits 1 when no such window
// came in time (the command is left running: the caller ends its group).
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

long long nowUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000LL + now.tv_nsec / 1000;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string textProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string text;
    if (reply) {
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    }
    std::free(reply);
    return text;
}

bool viewable(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shown;
}

// Whether a viewable window titled `title` lies under `window`, down to `depth` levels (a window
// manager puts each client window inside a frame of its own).
bool shownUnder(xcb_connection_t* connection, xcb_window_t window, const std::string& title,
                xcb_atom_t utf8Name, int depth)
{
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const std::vector<xcb_window_t> windows(children,
                                            children + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (const xcb_window_t child : windows) {
        const bool named = textProperty(connection, child, XCB_ATOM_WM_NAME) == title ||
                           textProperty(connection, child, utf8Name) == title;
        if (named && viewable(connection, child)) {
            return true;
        }
        if (depth > 1 && shownUnder(connection, child, title, utf8Name, depth - 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_first_window TITLE TIMEOUT_MS COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    const long long timeoutUs = std::atoll(argv[2]) * 1000LL;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench_first_window: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t utf8Name = atomNamed(connection, "_NET_WM_NAME");
    const long long startUs = nowUs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("bench_first_window: fork");
        return 2;
    }
    if (child == 0) {
        // The command's output is not ours: a caller reading ours must not wait for its end.
        const int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) {
            dup2(nowhere, STDOUT_FILENO);
            dup2(nowhere, STDERR_FILENO);
            close(nowhere);
        }
        setsid();
        execvp(argv[3], argv + 3);
        std::perror("bench_first_window: exec");
        _exit(127);
    }
    while (nowUs() - startUs < timeoutUs) {
        if (shownUnder(connection, root, title, utf8Name, 3)) {
            const long long elapsedUs = nowUs() - startUs;
            std::printf("%lld %d\n", (elapsedUs + 500) / 1000, static_cast<int>(child));
            xcb_disconnect(connection);
            return 0;
        }
        usleep(1000);
    }
    std::printf("- %d\n", static_cast<int>(child));
    xcb_disconnect(connection);
    return 1;
}
