/*
 * Serves password logins on one background thread, one connection at a time. The constructor makes
 * a host key, binds a port and starts serve(); for each connection serve() sets up a Session, and
 * libssh then calls the Session's static functions from inside the event loop for the password,
 * the channel, the terminal and the data. The test's thread shares only atomics with the running
 * server, namely the stop flag and the two counters; the other members are set before the thread
 * starts.
 */
#include "support/test_ssh_server.h"
#include <arpa/inet.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

// State of one connection. libssh's callbacks are plain C functions, so each gets its Session back
// through the userdata pointer. The object holds the callback tables that libssh points to, so it
// must outlive the ssh_session.
struct TestSshServer::Session {
    TestSshServer* server;
    ssh_session session = nullptr;
    ssh_channel channel = nullptr;
    std::string term = "?";
    int rows = 0, columns = 0;
    bool shell = false, ended = false;
    ssh_server_callbacks_struct callbacks{};
    ssh_channel_callbacks_struct channel_callbacks{};

    static int password(ssh_session, const char*, const char* given, void* self) {
        auto* s = static_cast<Session*>(self);
        ++s->server->tries_;
        // The user name is not looked at. A wrong password counts as a try only, a right one as a
        // try and a login.
        if (s->server->password_ != given) return SSH_AUTH_DENIED;
        ++s->server->logins_;
        return SSH_AUTH_SUCCESS;
    }
    static ssh_channel open(ssh_session session, void* self) {
        auto* s = static_cast<Session*>(self);
        // One channel per connection: a null return refuses a second one.
        if (s->channel) return nullptr;
        s->channel = ssh_channel_new(session);
        s->channel_callbacks.userdata = s;
        s->channel_callbacks.channel_data_function = data;
        s->channel_callbacks.channel_pty_request_function = pty;
        s->channel_callbacks.channel_shell_request_function = shell_request;
        s->channel_callbacks.channel_eof_function = eof;
        s->channel_callbacks.channel_close_function = eof;
        // This records the table's size, which libssh checks before it uses the entries, so it
        // must come before the table is registered.
        ssh_callbacks_init(&s->channel_callbacks);
        ssh_set_channel_callbacks(s->channel, &s->channel_callbacks);
        return s->channel;
    }
    static int pty(ssh_session, ssh_channel, const char* term, int width, int height, int, int,
                   void* self) {
        auto* s = static_cast<Session*>(self);
        s->term = term;
        s->columns = width;
        s->rows = height;
        return 0;
    }
    // A client asks for its pty before the shell, so the values are known by now: xterm at 80
    // columns by 24 rows gives "WELCOME xterm 24 80". Without a pty request it would be "WELCOME ?
    // 0 0".
    static int shell_request(ssh_session, ssh_channel channel, void* self) {
        auto* s = static_cast<Session*>(self);
        s->shell = true;
        std::string welcome = "WELCOME " + s->term + " " + std::to_string(s->rows) + " " +
                              std::to_string(s->columns) + "\r\n";
        ssh_channel_write(channel, welcome.data(), uint32_t(welcome.size()));
        return 0;
    }
    static int data(ssh_session, ssh_channel channel, void* bytes, uint32_t n, int, void*) {
        ssh_channel_write(channel, bytes, n);
        // The return value tells libssh how many bytes were consumed; a smaller number would leave
        // the rest in its buffer.
        return int(n);
    }
    static void eof(ssh_session, ssh_channel, void* self) {
        static_cast<Session*>(self)->ended = true;
    }
};

// A failure returns early with port_ still 0 and no thread, so started() is false and failure()
// has the reason.
TestSshServer::TestSshServer(std::string password) : password_(std::move(password)) {
    std::string key = dir_.file("host_key");
    if (run_program({find_in_path("ssh-keygen"), "-q", "-t", "ed25519", "-N", "", "-f", key}, "")
            .status != 0) {
        failure_ = "ssh-keygen failed";
        return;
    }
    ssh_bind bind = ssh_bind_new();
    int any_port = 0;
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_BINDADDR, "127.0.0.1");
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_BINDPORT, &any_port);
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_HOSTKEY, key.c_str());
    if (ssh_bind_listen(bind) != SSH_OK) {
        failure_ = std::string("cannot listen: ") + ssh_get_error(bind);
        ssh_bind_free(bind);
        return;
    }
    sockaddr_in a{};
    socklen_t n = sizeof a;
    // The bind asked for port 0, so the number the system chose is read back from the socket.
    getsockname(ssh_bind_get_fd(bind), reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    bind_ = bind;
    thread_ = std::thread([this] { serve(); });
}

TestSshServer::~TestSshServer() {
    stop_ = true;
    // There is no thread to join if the constructor failed. The join comes before the free because
    // serve() uses the bind until it returns.
    if (thread_.joinable()) thread_.join();
    if (bind_) ssh_bind_free(static_cast<ssh_bind>(bind_));
}

std::string TestSshServer::spec() const {
    return "ssh://test@127.0.0.1:" + std::to_string(port_);
}

// The public key file reads "TYPE BASE64 COMMENT"; the text is cut at its second space, which
// leaves the first two fields. The port is in brackets with the host, as known_hosts has it for
// ports other than 22.
std::string TestSshServer::known_hosts_line() const {
    std::string text = read_file(dir_.file("host_key.pub"));
    return "[127.0.0.1]:" + std::to_string(port_) + " " +
           text.substr(0, text.find(' ', text.find(' ') + 1)) + "\n";
}

// Sessions one after another, each to its end, until the server is stopped.
void TestSshServer::serve() {
    auto bind = static_cast<ssh_bind>(bind_);
    while (!stop_) {
        pollfd p{ssh_bind_get_fd(bind), POLLIN, 0};
        // The wait is kept to 20 ms so that stop_ is looked at often, as nothing else wakes this
        // thread.
        if (poll(&p, 1, 20) <= 0) continue;
        Session s{this};
        s.session = ssh_new();
        if (ssh_bind_accept(bind, s.session) != SSH_OK) {
            ssh_free(s.session);
            continue;
        }
        s.callbacks.userdata = &s;
        s.callbacks.auth_password_function = Session::password;
        s.callbacks.channel_open_request_session_function = Session::open;
        ssh_callbacks_init(&s.callbacks);
        // The callbacks are in place before the key exchange, as the client may ask to log in
        // straight after it.
        ssh_set_server_callbacks(s.session, &s.callbacks);
        ssh_set_auth_methods(s.session, SSH_AUTH_METHOD_PASSWORD);
        if (ssh_handle_key_exchange(s.session) == SSH_OK) {
            ssh_event event = ssh_event_new();
            ssh_event_add_session(event, s.session);
            // Login, channel requests and echo all happen inside ssh_event_dopoll(). The loop ends
            // on a stop, on the channel's end of file or close, on a lost connection or on an
            // error.
            while (!stop_ && !s.ended && ssh_is_connected(s.session))
                if (ssh_event_dopoll(event, 20) == SSH_ERROR) break;
            ssh_event_remove_session(event, s.session);
            ssh_event_free(event);
        }
        // The channel belongs to the session, so it is freed first.
        if (s.channel) ssh_channel_free(s.channel);
        ssh_disconnect(s.session);
        ssh_free(s.session);
    }
}
