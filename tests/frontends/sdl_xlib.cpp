/*
 * Starts a private Xvfb process and talks to it through libX11 functions looked up at run time.
 * The constructor forks the server, reads the display number it chose from a pipe, then opens a
 * connection that the other methods share until the destructor closes it and ends the process. A
 * start that fails leaves its reason in a string instead of throwing, so a caller checks for
 * success before using the rest. Without the X11 headers the same methods still compile, but they
 * only report failure or do nothing.
 */
#include "frontends/sdl_xlib.h"
#include "support/host.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define HAVE_XLIB_HEADERS 1
#endif

namespace {
#ifdef HAVE_XLIB_HEADERS
// libX11 is opened at run time, so that the tests link nothing more than the program does.
struct XLib {
    // Also the sign that loading worked: it is null when the library or one of the functions below
    // is missing, so a non-null handle means every pointer can be called.
    void* handle = nullptr;
    // decltype takes the exact signature from the X header without evaluating the name, so no
    // reference to libX11 reaches the linker.
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XCloseDisplay) close_display = nullptr;
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XSendEvent) send_event = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XGetImage) get_image = nullptr;
    decltype(&XGetWindowAttributes) get_attributes = nullptr;
    decltype(&XSetErrorHandler) set_error_handler = nullptr;
    decltype(&XStoreBytes) store_bytes = nullptr;
    decltype(&XGetWindowProperty) get_property = nullptr;
    decltype(&XDefaultRootWindow) default_root = nullptr;
    decltype(&XFree) free = nullptr;

    XLib() {
        handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        open_display = reinterpret_cast<decltype(open_display)>(dlsym(handle, "XOpenDisplay"));
        close_display = reinterpret_cast<decltype(close_display)>(dlsym(handle, "XCloseDisplay"));
        intern_atom = reinterpret_cast<decltype(intern_atom)>(dlsym(handle, "XInternAtom"));
        send_event = reinterpret_cast<decltype(send_event)>(dlsym(handle, "XSendEvent"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(handle, "XSync"));
        get_image = reinterpret_cast<decltype(get_image)>(dlsym(handle, "XGetImage"));
        get_attributes =
            reinterpret_cast<decltype(get_attributes)>(dlsym(handle, "XGetWindowAttributes"));
        set_error_handler =
            reinterpret_cast<decltype(set_error_handler)>(dlsym(handle, "XSetErrorHandler"));
        store_bytes = reinterpret_cast<decltype(store_bytes)>(dlsym(handle, "XStoreBytes"));
        get_property =
            reinterpret_cast<decltype(get_property)>(dlsym(handle, "XGetWindowProperty"));
        default_root =
            reinterpret_cast<decltype(default_root)>(dlsym(handle, "XDefaultRootWindow"));
        free = reinterpret_cast<decltype(free)>(dlsym(handle, "XFree"));
        // One missing function counts as no library at all, so callers test the handle and not
        // each pointer. The error handler goes in only after this check because it is itself
        // called through a looked-up pointer. It replaces Xlib's default, which ends the process
        // on an error such as a window that has gone; the failed call's return value then tells
        // the caller.
        if (!open_display || !store_bytes || !close_display || !intern_atom || !send_event ||
            !sync || !get_image || !get_attributes || !set_error_handler || !get_property ||
            !default_root || !free)
            handle = nullptr;
        else
            set_error_handler([](Display*, XErrorEvent*) { return 0; }); // report, not exit
    }
};
// Loaded on the first call and kept for the rest of the process, so all servers share one set of
// pointers and one error handler.
XLib& xlib() {
    static XLib lib;
    return lib;
}
#endif

} // namespace

// What the build lacks is decided by the preprocessor; what the machine lacks is looked up on each
// call. The XServer constructor asks here too, so its own reason matches the one given for
// skipping.
std::string window_tests_unavailable() {
#ifndef GLYPHEX_HAVE_SDL
    return "this build has no window (SDL2 was not found)";
#elif !defined(HAVE_XLIB_HEADERS)
    return "the X11 headers are not installed";
#else
    if (find_in_path("Xvfb").empty()) return "Xvfb is not installed";
    if (find_in_path("xdotool").empty()) return "xdotool is not installed";
    if (!xlib().handle) return "libX11 cannot be loaded";
    return "";
#endif
}

XServer::XServer(int width, int height) {
#ifdef HAVE_XLIB_HEADERS
    std::string xvfb = find_in_path("Xvfb");
    why_ = window_tests_unavailable();
    if (!why_.empty()) return;
    // Stands as the reason if the pipe cannot be made; later steps replace or clear it.
    why_ = "Xvfb did not start";
    // Xvfb picks a free display number itself and writes it to the pipe.
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // The number after -displayfd is the pipe's write end, which stays open across exec. With
        // -noreset the server keeps its state when its last client disconnects, so one test
        // program can end before the next connects.
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
              "-nolisten", "tcp", "-noreset",
              // No autorepeat: on a loaded machine a typed key's release can come late enough
              // for the server to repeat it, and the test would type what it never sent.
              "-ardelay", "600000", static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or the read below would never see end of
    // file when the server dies early.
    close(fds[1]);
    std::string number;
    auto start = Clock::now();
    // Without this a silent server would block the read and the 15 second limit would never be
    // checked.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while (seconds_since(start) < 15) {
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n == 1) {
            // The newline marks the number as complete: the bytes "5\n" give "5", and so the
            // display name ":5".
            if (c == '\n') break;
            number.push_back(c);
            continue;
        }
        if (n == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(fds[0]);
    if (number.empty()) {
        why_ = "Xvfb did not start (it named no display within 15 s)";
        return;
    }
    display_number_ = std::atoi(number.c_str());
    // The start time is not reset, so naming the display and connecting to it share the same 15
    // seconds.
    while (seconds_since(start) < 15 && !display_) {
        display_ = xlib().open_display(name().c_str());
        if (!display_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_ = "";
    if (!display_) {
        why_ = "Xvfb started on ";
        why_ += name();
        why_ += " but the display cannot be opened";
    }
#else
    why_ = window_tests_unavailable();
#endif
}

std::string XServer::name() const {
    std::string n = ":";
    n += std::to_string(display_number_);
    return n;
}

XServer::~XServer() {
#ifdef HAVE_XLIB_HEADERS
    if (display_) xlib().close_display(static_cast<Display*>(display_));
#endif
    // The test for a positive value matters: pid_ is -1 when nothing was started, and kill with -1
    // would signal every process the user may signal.
    if (pid_ > 0) {
        // A server that does not end on SIGTERM within a few seconds is killed: the test run
        // must not wait for it.
        kill(pid_, SIGTERM);
        int status;
        auto start = Clock::now();
        // WNOHANG gives 0 while the server still runs; any other result means it was reaped or
        // there is nothing to wait for.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (seconds_since(start) > 5) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

bool XServer::window_size(unsigned long window, int& w, int& h) {
#ifdef HAVE_XLIB_HEADERS
    XWindowAttributes a;
    // A zero result means the attributes could not be read; w and h then keep their old values.
    if (!display_ || !xlib().get_attributes(static_cast<Display*>(display_), window, &a))
        return false;
    w = a.width;
    h = a.height;
    return true;
#else
    (void)window, (void)w, (void)h;
    return false;
#endif
}

bool XServer::shot(unsigned long window, Shot& out, int x, int y, int w, int h) {
#ifdef HAVE_XLIB_HEADERS
    // A zero width or height asks for the full window size, replacing both.
    if (w == 0 || h == 0) {
        if (!window_size(window, w, h)) return false;
    }
    auto* d = static_cast<Display*>(display_);
    XImage* image = xlib().get_image(d, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return false;
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * h);
    // The copy below reads one 32-bit word per pixel, so any other layout is refused.
    bool ok = image->bits_per_pixel == 32;
    for (int row = 0; ok && row < h; ++row) {
        // Rows are bytes_per_line apart, which may include padding, while the output is packed: at
        // width 640, column 1 of row 2 lands at index 1281. The mask drops the top byte, which
        // holds no colour.
        const auto* line = reinterpret_cast<const uint32_t*>(
            image->data + std::size_t(row) * image->bytes_per_line);
        for (int col = 0; col < w; ++col)
            out.pixels[std::size_t(row) * w + col] = line[col] & 0xFFFFFF;
    }
    // XDestroyImage is a macro for this call through the image's own function table, so it needs
    // no dlsym lookup.
    image->f.destroy_image(image);
    return ok;
#else
    (void)window, (void)out, (void)x, (void)y, (void)w, (void)h;
    return false;
#endif
}

bool XServer::window_manager_running() {
#ifdef HAVE_XLIB_HEADERS
    if (!display_) return false;
    // A window manager that follows the EWMH names its check window on the root window.
    auto* d = static_cast<Display*>(display_);
    Atom check = xlib().intern_atom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    int r = xlib().get_property(d, xlib().default_root(d), check, 0, 1, False, AnyPropertyType,
                                &type, &format, &items, &after, &data);
    if (data) xlib().free(data);
    // A property that does not exist still returns Success, with type None, so the return value
    // alone would not do.
    return r == Success && type != None && items == 1;
#else
    return false;
#endif
}

void XServer::set_cut_buffer(const std::string& text) {
#ifdef HAVE_XLIB_HEADERS
    auto* d = static_cast<Display*>(display_);
    xlib().store_bytes(d, text.data(), int(text.size()));
    // Waits until the server has handled the request, so a paste key sent afterwards by another
    // client finds the text.
    xlib().sync(d, False);
#else
    (void)text;
#endif
}

void XServer::close_window(unsigned long window) {
#ifdef HAVE_XLIB_HEADERS
    auto* d = static_cast<Display*>(display_);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = xlib().intern_atom(d, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as the longs in data.l, which is where the atom and the
    // time go.
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(xlib().intern_atom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    xlib().send_event(d, window, False, NoEventMask, &e);
    xlib().sync(d, False);
#else
    (void)window;
#endif
}
