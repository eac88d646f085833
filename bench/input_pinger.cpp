// Measures from outside a program how long its window takes to answer: every
// INTERVAL ms it sends the window a _NET_WM_PING (the X message a window
// manager sends to see whether a window still answers), which the toolkit
// answers from the program's GUI thread, when that thread next handles
// events. It runs until it is sent SIGTERM or SIGINT, waits a moment for the
// answers still on their way, and writes one line per ping to OUT:
//   <sent ns> <answered ns, or -1 when no answer came>
// (CLOCK_MONOTONIC, the same clock as the program's). On stdout it prints
// "ready" once the first answer came.
//
//   reelkit_bench_pinger <window id> <out file> [interval ms, default 10]
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t s_stop = 0;

void onSignal(int)
{
    s_stop = 1;
}

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!r)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

struct Ping {
    int64_t sent;
    int64_t answered;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <window id> <out file> [interval ms]\n", argv[0]);
        return 2;
    }
    const xcb_window_t window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const std::string outPath = argv[2];
    const int64_t intervalNs = int64_t(argc > 3 ? std::atoi(argv[3]) : 10) * 1000000;
    if (!window || intervalNs <= 0) {
        std::fprintf(stderr, "pinger: bad window or interval\n");
        return 2;
    }

    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "pinger: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    // The answer is sent to the root window for whoever listens to its
    // structure changes (the toolkit names the root's own, a window manager
    // would listen to its children's: both are asked for).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::vector<Ping> pings;
    pings.reserve(1 << 16);
    bool ready = false;
    int64_t next = nowNs();
    int64_t stopAt = -1;
    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        const int64_t now = nowNs();
        if (s_stop && stopAt < 0)
            stopAt = now + 300000000; // the answers still on their way
        if (stopAt >= 0 && now >= stopAt)
            break;
        if (stopAt < 0 && now >= next) {
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = window;
            ev.type = protocols;
            ev.data.data32[0] = ping;
            ev.data.data32[1] = uint32_t(pings.size()); // the toolkit sends it back as it came
            ev.data.data32[2] = window;
            pings.push_back(Ping{now, -1});
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
            xcb_flush(c);
            next += intervalNs;
            if (next < now)
                next = now + intervalNs; // this process was held up itself: no burst
        }
        const int64_t until = stopAt >= 0 ? stopAt : next;
        pollfd p{fd, POLLIN, 0};
        const int64_t waitNs = until - nowNs();
        if (waitNs > 0) {
            timespec ts{time_t(waitNs / 1000000000), long(waitNs % 1000000000)};
            if (ppoll(&p, 1, &ts, nullptr) < 0 && errno != EINTR)
                break;
        }
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const int64_t got = nowNs();
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->format == 32 && m->window == root && m->data.data32[0] == ping) {
                    const uint32_t k = m->data.data32[1];
                    if (k < pings.size() && pings[k].answered < 0) {
                        pings[k].answered = got;
                        if (!ready) {
                            ready = true;
                            std::printf("ready\n");
                            std::fflush(stdout);
                        }
                    }
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            break;
    }
    xcb_disconnect(c);

    FILE* out = std::fopen(outPath.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "pinger: cannot write %s\n", outPath.c_str());
        return 1;
    }
    for (const Ping& p : pings)
        std::fprintf(out, "%lld %lld\n", static_cast<long long>(p.sent), static_cast<long long>(p.answered));
    std::fclose(out);
    return 0;
}
