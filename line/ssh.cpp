// ssh://[USER@]HOST[:PORT]: an SSH session (libssh) with a pseudo-terminal named after the
// emulation and sized as its screen, the shell channel carrying the bytes as they are. libssh
// runs without blocking: every step is taken again at the next service until it is done.
// The host key is checked against the known hosts file; a key that changed is refused, an
// unknown one is taken only when the user says so (or with accept_new_host_key). The user is
// authenticated by the SSH agent, the user's keys, then a password or keyboard-interactive
// answers asked off the emulated screen; an answer is wiped as soon as it has been used.
#include "line/backends.h"
#include "line/fd.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libssh/libssh.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Drives one login and then a byte stream as a state machine: service() repeats step(), step()
// picks a handler by phase_, and the handler moves phase_ on and returns Next, returns Wait, or
// ends in fail(), which frees the session. question() and answer() work from outside that loop:
// the two Asked phases stay put until answer() sets the phase that follows. wait() reads the same
// phase_ to choose what to poll for, so a new phase must be fitted into step(), its handler and
// wait() together. Once the phase is Open, carry() moves bytes between the caller's queues and the
// channel.
constexpr int PASSWORD_TRIES = 3;
constexpr std::size_t READ_CHUNK = 16 * 1024;
constexpr std::size_t WRITE_CHUNK = 16 * 1024;

// clear() alone leaves the bytes in memory, and a plain memset before it could be optimised away,
// hence explicit_bzero. It has to run first, while size() still covers the secret.
void wipe(std::string& secret) {
    if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::string home_folder() {
    // An empty HOME counts as unset; the account database comes next and the current folder last.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

std::string user_name() {
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return "root";
}

// The first line of a known hosts file whose plain (not hashed) names include host, written
// as ssh writes it ("HOST" on port 22, "[HOST]:PORT" on another); 0 when there is none.
int line_of_host(const std::string& file, const std::string& host, const std::string& port) {
    std::string name = port == "22" ? host : "[" + host + "]:" + port;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // A marker such as "@revoked" stands before the names, so the start moves to the word
        // after it. When there is none, start becomes npos, the search for end gives npos too, and
        // the line is skipped below.
        if (line[start] == '@') start = line.find_first_not_of(" \t", line.find(' ', start));
        std::size_t end = line.find_first_of(" \t", start);
        if (start == std::string::npos || end == std::string::npos) continue;
        // The added comma lets the last name be found like the others: "alpha,beta" becomes
        // "alpha,beta,", with commas at 5 and 10, so the parts compared are 0 to 5 and 6 to 10.
        // Whole parts are compared, so "alpha" does not match "alphabet".
        std::string names = line.substr(start, end - start) + ",";
        for (std::size_t at = 0, comma; (comma = names.find(',', at)) != std::string::npos;
             at = comma + 1)
            if (names.compare(at, comma - at, name) == 0) return number;
    }
    return 0;
}

class SshLine : public LineBackend {
  public:
    // connect_ is built from the members host_ and port_, not from the parameters, which have been
    // moved from by then. This relies on host_ and port_ being declared before connect_.
    SshLine(std::string user, std::string host, std::string port, SshSettings settings)
        : user_(std::move(user)), host_(std::move(host)), port_(std::move(port)),
          settings_(std::move(settings)), connect_(host_, port_) {
        if (settings_.known_hosts.empty())
            settings_.known_hosts = home_folder() + "/.ssh/known_hosts";
    }
    // An answer may still be held when the line is dropped in the middle of a login, so it is
    // wiped here as well.
    ~SshLine() override {
        wipe(pending_answer_);
        close_session();
    }

    bool service(ByteQueue& in, std::size_t room, ByteQueue& out, std::string& why) override {
        // Each step either finishes (and the next is tried at once) or waits for the socket.
        for (;;) {
            Step s = step(in, room, out);
            // A handler that returns Next has already changed something that the next round acts
            // on, so several phases can pass in one call. carry() does not return Next, which ends
            // the loop once the channel is open.
            if (s == Step::Next) continue;
            if (s == Step::Fail) {
                why = why_;
                return false;
            }
            return true;
        }
    }

    LineWait wait(bool want_input, bool out_pending) const override {
        if (phase_ == Phase::Tcp) return connect_.wait();
        // While a question stands, step() only waits and nothing from the socket can move the line
        // on; answer() does that.
        if (phase_ == Phase::HostKeyAsked || phase_ == Phase::PasswordAsked) return {};
        int fd = session_ ? ssh_get_fd(session_) : -1;
        // After close_session() there is no descriptor to poll. The timeout of 0 brings the caller
        // back at once, and the Closed phase then reports the reason.
        if (fd < 0) return {-1, 0, 0};
        short events = 0;
        // During the login input is always wanted, whatever the caller says, because the
        // protocol's own replies come in this way. Only on the open channel does the caller's lack
        // of room hold reading back.
        if (phase_ != Phase::Open || want_input) events |= POLLIN;
        int flags = ssh_get_poll_flags(session_);
        if ((flags & SSH_WRITE_PENDING) || (phase_ == Phase::Open && out_pending))
            events |= POLLOUT;
        // Bytes libssh has already read and decrypted wake no poll: take them at once.
        return {fd, events, buffered_ && want_input ? 0 : -1};
    }

    bool carrier() const override { return phase_ == Phase::Open; }
    bool refused() const override { return refused_; }
    std::string take_notice() override { return std::exchange(notice_, {}); }

    void set_terminal(const LineTerminal& terminal) override {
        bool resized = terminal.columns != terminal_.columns || terminal.rows != terminal_.rows;
        terminal_ = terminal;
        // Until the channel is open the values are only stored; the Pty step takes the type and
        // size from terminal_.
        if (phase_ == Phase::Open && resized)
            ssh_channel_change_pty_size(channel_, terminal_.columns, terminal_.rows);
    }

    LineQuestion question() const override {
        if (phase_ == Phase::HostKeyAsked) return {LineQuestion::YesNo, question_};
        if (phase_ == Phase::PasswordAsked) return {LineQuestion::Secret, question_};
        return {};
    }

    void answer(std::string& reply) override {
        if (phase_ == Phase::HostKeyAsked) {
            // Only the first letter counts: "yes" and "Y" accept, while "n", " y" and an empty
            // reply decline.
            bool yes = !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y');
            phase_ = yes ? Phase::HostKeyAccepted : Phase::HostKeyDeclined;
        } else if (phase_ == Phase::PasswordAsked) {
            wipe(pending_answer_);
            pending_answer_ = reply;
            // The stored answer is used by the next service(), as a password or as the reply to
            // the current prompt, depending on which method AuthAsk chose.
            phase_ = kbdint_ ? Phase::KbdintAnswer : Phase::PasswordSend;
        }
        // The caller's copy is wiped in every phase, also when no question was open and the reply
        // is not used.
        wipe(reply);
    }

    std::size_t give_up() override {
        close_session();
        phase_ = Phase::Closed;
        return 0;
    }

  private:
    // The login runs down this list, with a few jumps: a success in any authentication phase goes
    // straight to ChannelOpen, a refused password or prompt answer goes back to AuthAsk, and
    // several prompts go round between PasswordAsked and KbdintAnswer.
    enum class Phase {
        Tcp,
        Handshake,
        HostKey,
        HostKeyAsked,
        HostKeyAccepted,
        HostKeyDeclined,
        AuthNone,
        AuthAgent,
        AuthKeys,
        AuthAsk,
        PasswordAsked,
        PasswordSend,
        KbdintStart,
        KbdintAnswer,
        ChannelOpen,
        Pty,
        Shell,
        Open,
        Closed
    };
    enum class Step { Next, Wait, Fail };

    // The one way a step ends the line. The reason stays in why_, so that a later service() in the
    // Closed phase can give it again.
    Step fail(const std::string& why) {
        why_ = why;
        close_session();
        phase_ = Phase::Closed;
        return Step::Fail;
    }
    Step ssh_fail(const char* what) {
        // The error text belongs to the session, so the whole message is put together before
        // fail() frees the session. Calling this without a session would leave nothing to ask for
        // the text.
        return fail(std::string("SSH ") + what + ": " + ssh_get_error(session_));
    }
    std::string where() const { return host_ + ":" + port_; }

    void close_session() {
        // The channel belongs to the session and goes first. Both pointers are set to null, so a
        // second call, as from the destructor after fail(), does nothing.
        if (channel_) {
            ssh_channel_free(channel_);
            channel_ = nullptr;
        }
        if (session_) {
            ssh_disconnect(session_);
            ssh_free(session_);
            session_ = nullptr;
        }
    }

    Step start_session(int socket) {
        session_ = ssh_new();
        // The socket has already been taken from connect_, so with no session to hand it to it
        // must be closed here.
        if (!session_) {
            ::close(socket);
            return fail("SSH: cannot start a session");
        }
        int no = 0;
        socket_t fd = socket;
        // The session is this line's alone: the user's ssh configuration, with its commands
        // and other hosts, is not read.
        ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
        ssh_options_set(session_, SSH_OPTIONS_HOST, host_.c_str());
        ssh_options_set(session_, SSH_OPTIONS_PORT_STR, port_.c_str());
        ssh_options_set(session_, SSH_OPTIONS_USER, user_.c_str());
        ssh_options_set(session_, SSH_OPTIONS_SSH_DIR, (home_folder() + "/.ssh").c_str());
        ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, settings_.known_hosts.c_str());
        ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/etc/ssh/ssh_known_hosts");
        // The session works on the socket that connect_ opened, so ssh_connect() makes no
        // connection of its own and only the handshake remains.
        ssh_options_set(session_, SSH_OPTIONS_FD, &fd);
        ssh_set_blocking(session_, 0);
        phase_ = Phase::Handshake;
        return Step::Next;
    }

    std::string fingerprint() {
        ssh_key key = nullptr;
        if (ssh_get_server_publickey(session_, &key) != SSH_OK) return "(no key)";
        unsigned char* hash = nullptr;
        std::size_t length = 0;
        std::string text = "(no fingerprint)";
        if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
            if (char* printed = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length)) {
                text = printed;
                ssh_string_free_char(printed);
            }
            // The hash and the key are allocated by libssh for the caller, and each is released
            // with its own function; text holds a copy of the printed form by then.
            ssh_clean_pubkey_hash(&hash);
        }
        const char* type = ssh_key_type_to_char(ssh_key_type(key));
        ssh_key_free(key);
        return std::string(type ? type : "key") + " " + text;
    }

    Step check_host_key() {
        switch (ssh_session_is_known_server(session_)) {
        case SSH_KNOWN_HOSTS_OK:
            phase_ = Phase::AuthNone;
            return Step::Next;
        case SSH_KNOWN_HOSTS_CHANGED:
        // OTHER means that the host is known by a key of another type. It is refused like a
        // changed key, since otherwise a host could get round its known key by offering a
        // different type.
        case SSH_KNOWN_HOSTS_OTHER: {
            std::string at = settings_.known_hosts;
            // The line number is an aid only: 0, as for a host stored under a hashed name, leaves
            // the message with just the file's name.
            if (int n = line_of_host(settings_.known_hosts, host_, port_))
                at += " line " + std::to_string(n);
            return fail("the host key of " + where() + " has changed (now " + fingerprint() +
                        "): it does not match " + at +
                        "; if the host's key was changed on purpose, remove that entry");
        }
        case SSH_KNOWN_HOSTS_NOT_FOUND:
        case SSH_KNOWN_HOSTS_UNKNOWN:
            question_ = "The host key of " + where() + " is not known: " + fingerprint() +
                        ". Accept it and add it to " + settings_.known_hosts + "?";
            // The setting is looked at before can_ask, so an unattended run can take an unknown
            // key. It has no say over a changed key, which has already failed above.
            if (settings_.accept_new_host_key) {
                phase_ = Phase::HostKeyAccepted;
                return Step::Next;
            }
            if (!settings_.can_ask)
                return fail("the host key of " + where() + " is not known (" + fingerprint() +
                            "); accept it with --accept-new-host-key");
            phase_ = Phase::HostKeyAsked;
            notice_ = question_;
            return Step::Wait;
        case SSH_KNOWN_HOSTS_ERROR:
        default:
            return ssh_fail("host key check");
        }
    }

    Step add_host_key() {
        // The file's folder is made as ssh makes it, for the user alone.
        std::string folder = settings_.known_hosts.substr(0, settings_.known_hosts.rfind('/'));
        // For "/a/b/known_hosts" the folder is "/a/b". A bare file name has no slash, so substr
        // gives the whole name back and no folder is made; for a file right under "/" the folder
        // is empty. The result of mkdir is not looked at, because the folder usually exists and a
        // real problem shows up in the update that follows.
        if (!folder.empty() && folder != settings_.known_hosts) ::mkdir(folder.c_str(), 0700);
        if (ssh_session_update_known_hosts(session_) != SSH_OK)
            return fail("cannot add the host key of " + where() + " to " + settings_.known_hosts +
                        ": " + ssh_get_error(session_));
        notice_ = "added the host key of " + where() + " (" + fingerprint() + ") to " +
                  settings_.known_hosts;
        phase_ = Phase::AuthNone;
        return Step::Next;
    }

    // An authentication step's result: on to the channel, the next method, or wait.
    Step authenticated(int result, Phase next) {
        // The phase stays as it is, so the same libssh call is made again at the next service()
        // and carries on from where it stopped.
        if (result == SSH_AUTH_AGAIN) return Step::Wait;
        if (result == SSH_AUTH_SUCCESS) {
            phase_ = Phase::ChannelOpen;
            return Step::Next;
        }
        if (result == SSH_AUTH_ERROR) return ssh_fail("authentication");
        // Any other result, such as a denial, is no failure of the line: the next method gets its
        // turn.
        phase_ = next;
        return Step::Next;
    }

    Step ask_secret(const std::string& text) {
        if (!settings_.can_ask)
            return fail("SSH: " + user_ + "@" + where() +
                        " wants a password, which cannot be asked here; use the SSH agent or "
                        "--identity FILE");
        question_ = text;
        // The phase is set before returning Wait, so question() already has the text and answer()
        // knows that a secret is expected.
        phase_ = Phase::PasswordAsked;
        notice_ = question_;
        return Step::Wait;
    }

    Step authenticate() {
        switch (phase_) {
        case Phase::AuthNone: {
            // The "none" request comes first because the server's answer to it carries the list of
            // methods; ssh_userauth_list() has nothing to report before that. A server that needs
            // no login accepts here.
            int r = ssh_userauth_none(session_, nullptr);
            if (r == SSH_AUTH_AGAIN) return Step::Wait;
            if (r == SSH_AUTH_SUCCESS) return authenticated(r, Phase::ChannelOpen);
            if (r == SSH_AUTH_ERROR) return ssh_fail("authentication");
            methods_ = ssh_userauth_list(session_, nullptr);
            phase_ = Phase::AuthAgent;
            return Step::Next;
        }
        case Phase::AuthAgent:
            // The agent is passed over when an identity file is named, so that only that key is
            // offered; servers count each offered key as an attempt.
            if (!(methods_ & SSH_AUTH_METHOD_PUBLICKEY) || !std::getenv("SSH_AUTH_SOCK") ||
                !settings_.identity.empty()) {
                phase_ = Phase::AuthKeys;
                return Step::Next;
            }
            return authenticated(ssh_userauth_agent(session_, nullptr), Phase::AuthKeys);
        case Phase::AuthKeys:
            if (!(methods_ & SSH_AUTH_METHOD_PUBLICKEY)) {
                phase_ = Phase::AuthAsk;
                return Step::Next;
            }
            if (!settings_.identity.empty()) {
                // The key is kept in identity_ over repeated AGAIN results, so the file is read
                // once and the same key is used until the request has its final result.
                if (!identity_) {
                    if (ssh_pki_import_privkey_file(settings_.identity.c_str(), nullptr, nullptr,
                                                    nullptr, &identity_) != SSH_OK)
                        return fail("SSH: cannot read the key " + settings_.identity +
                                    " (a key with a passphrase is used through the SSH agent)");
                }
                int r = ssh_userauth_publickey(session_, nullptr, identity_);
                if (r != SSH_AUTH_AGAIN) {
                    ssh_key_free(identity_);
                    identity_ = nullptr;
                }
                return authenticated(r, Phase::AuthAsk);
            }
            return authenticated(ssh_userauth_publickey_auto(session_, nullptr, nullptr),
                                 Phase::AuthAsk);
        case Phase::AuthAsk:
            // The count goes up on each visit: visits with tries_ at 0, 1 and 2 ask, and the
            // fourth finds 3 and gives up.
            if (tries_ >= PASSWORD_TRIES)
                return fail("SSH: " + user_ + "@" + where() + ": authentication failed");
            ++tries_;
            // Interactive prompts are preferred; the plain password request is used only when the
            // server does not list them.
            if (methods_ & SSH_AUTH_METHOD_INTERACTIVE) {
                kbdint_ = true;
                phase_ = Phase::KbdintStart;
                return Step::Next;
            }
            if (methods_ & SSH_AUTH_METHOD_PASSWORD)
                return ask_secret("Password for " + user_ + "@" + where() + ":");
            return fail("SSH: " + user_ + "@" + where() +
                        " took none of the ways to log in (agent, keys, password)");
        case Phase::PasswordSend: {
            int r = ssh_userauth_password(session_, nullptr, pending_answer_.c_str());
            // On AGAIN the call will be repeated with the same arguments, so the password has to
            // stay until there is a real result.
            if (r != SSH_AUTH_AGAIN) wipe(pending_answer_);
            return authenticated(r, Phase::AuthAsk);
        }
        case Phase::KbdintStart: {
            int r = ssh_userauth_kbdint(session_, nullptr, nullptr);
            if (r == SSH_AUTH_INFO) return next_prompt();
            return authenticated(r, Phase::AuthAsk);
        }
        case Phase::KbdintAnswer: {
            ssh_userauth_kbdint_setanswer(session_, prompt_, pending_answer_.c_str());
            // libssh holds its own copy of the answer from here on, so this one can go before the
            // remaining prompts are asked.
            wipe(pending_answer_);
            ++prompt_;
            return next_prompt();
        }
        default:
            return Step::Wait;
        }
    }

    // The keyboard-interactive prompts one by one; with none left the answers go.
    Step next_prompt() {
        int count = ssh_userauth_kbdint_getnprompts(session_);
        // prompt_ is the index of the prompt being asked. With two prompts, 0 and 1 are asked in
        // turn, and the visit with prompt_ at 2 falls through to sending. A negative count, which
        // is an error, is taken as 0 so that it cannot turn into a huge unsigned number.
        if (prompt_ < unsigned(std::max(count, 0))) {
            char echo = 0;
            const char* text = ssh_userauth_kbdint_getprompt(session_, prompt_, &echo);
            return ask_secret(text && *text ? text : "Answer:");
        }
        // The index is reset before the send, because a further round of prompts or a new try
        // counts from 0 again.
        prompt_ = 0;
        int r = ssh_userauth_kbdint(session_, nullptr, nullptr);
        if (r == SSH_AUTH_INFO) {
            // A further round of prompts (or an empty one that only wants acknowledging).
            if (ssh_userauth_kbdint_getnprompts(session_) == 0) return Step::Next;
            return next_prompt();
        }
        if (r == SSH_AUTH_AGAIN) {
            // The answers are already with libssh, so the wait goes on in KbdintStart, which only
            // repeats the call. Staying in KbdintAnswer would set the first answer again from the
            // wiped string.
            phase_ = Phase::KbdintStart;
            return Step::Wait;
        }
        return authenticated(r, Phase::AuthAsk);
    }

    Step open_channel() {
        switch (phase_) {
        case Phase::ChannelOpen: {
            // On AGAIN this step runs again with the channel already made; the check keeps it from
            // making a second one.
            if (!channel_) channel_ = ssh_channel_new(session_);
            if (!channel_) return ssh_fail("channel");
            int r = ssh_channel_open_session(channel_);
            if (r == SSH_AGAIN) return Step::Wait;
            if (r != SSH_OK) return ssh_fail("session channel");
            phase_ = Phase::Pty;
            return Step::Next;
        }
        case Phase::Pty: {
            int r = ssh_channel_request_pty_size(channel_, terminal_.type.c_str(),
                                                 terminal_.columns, terminal_.rows);
            if (r == SSH_AGAIN) return Step::Wait;
            if (r != SSH_OK) return ssh_fail("pseudo-terminal");
            phase_ = Phase::Shell;
            return Step::Next;
        }
        case Phase::Shell: {
            int r = ssh_channel_request_shell(channel_);
            if (r == SSH_AGAIN) return Step::Wait;
            if (r != SSH_OK) return ssh_fail("shell");
            // Next rather than Wait lets carry() run in the same service(), so output queued
            // during the login need not wait for another wake-up.
            phase_ = Phase::Open;
            notice_ = "connected to " + where() + " (SSH, " + user_ + ")";
            return Step::Next;
        }
        default:
            return Step::Wait;
        }
    }

    // The open channel: what waits goes out, what came goes in.
    Step carry(ByteQueue& in, std::size_t room, ByteQueue& out) {
        while (!out.empty()) {
            // With 40000 bytes waiting, the pieces are 16384, 16384 and 7232, as long as each is
            // taken whole.
            uint32_t n = uint32_t(std::min(out.size(), WRITE_CHUNK));
            int sent = ssh_channel_write(channel_, out.front(), n);
            if (sent == SSH_ERROR) return ssh_fail("write");
            if (sent <= 0) break;
            // Only what libssh took leaves the queue. A short or zero count means it can take no
            // more for now, so the rest stays in out for a later service().
            out.drop(std::size_t(sent));
            if (uint32_t(sent) < n) break;
        }
        char buffer[READ_CHUNK];
        buffered_ = false;
        // Stream 0 is the normal output and 1 the error output; both go to the same screen and
        // share room. With room at 20000, a full first read takes 16384 and the next asks for at
        // most 3616.
        for (int stream = 0; stream < 2; ++stream) {
            while (room > 0) {
                uint32_t want = uint32_t(std::min(room, sizeof buffer));
                int n = ssh_channel_read_nonblocking(channel_, buffer, want, stream);
                if (n == SSH_ERROR) return ssh_fail("read");
                if (n <= 0) break;
                in.push(buffer, std::size_t(n));
                room -= std::size_t(n);
            }
        }
        // When room runs out, bytes may be left inside libssh, where polling the socket does not
        // show them. The flag makes wait() return a timeout of 0 once the caller wants input
        // again.
        if (room == 0 && ssh_channel_poll(channel_, 0) > 0) buffered_ = true;
        // The end of the stream can be known while earlier bytes are still unread, so the line
        // goes on until neither stream has any left.
        if (ssh_channel_is_eof(channel_) && ssh_channel_poll(channel_, 0) <= 0 &&
            ssh_channel_poll(channel_, 1) <= 0)
            return fail("the host closed the connection");
        if (ssh_channel_is_closed(channel_)) return fail("the host closed the connection");
        return Step::Wait;
    }

    Step step(ByteQueue& in, std::size_t room, ByteQueue& out) {
        switch (phase_) {
        case Phase::Tcp:
            switch (connect_.step()) {
            case TcpConnect::Connected:
                return start_session(connect_.take_socket());
            case TcpConnect::Refused:
                // Set for a refused connection only, so that refused() lets the caller tell it
                // from a host that could not be reached.
                refused_ = true;
                return fail(connect_.why());
            case TcpConnect::Unreachable:
                return fail(connect_.why());
            default:
                return Step::Wait;
            }
        case Phase::Handshake: {
            int r = ssh_connect(session_);
            if (r == SSH_AGAIN) return Step::Wait;
            if (r != SSH_OK) return ssh_fail("connection");
            phase_ = Phase::HostKey;
            return Step::Next;
        }
        case Phase::HostKey:
            return check_host_key();
        case Phase::HostKeyAsked:
        case Phase::PasswordAsked:
            return Step::Wait;
        case Phase::HostKeyAccepted:
            return add_host_key();
        case Phase::HostKeyDeclined:
            return fail("the host key of " + where() + " was not accepted");
        case Phase::AuthNone:
        case Phase::AuthAgent:
        case Phase::AuthKeys:
        case Phase::AuthAsk:
        case Phase::PasswordSend:
        case Phase::KbdintStart:
        case Phase::KbdintAnswer:
            return authenticate();
        case Phase::ChannelOpen:
        case Phase::Pty:
        case Phase::Shell:
            return open_channel();
        case Phase::Open:
            return carry(in, room, out);
        case Phase::Closed:
        default:
            // Passing why_ back into fail() keeps the first reason; the general text is for a line
            // closed through give_up() without an error.
            return fail(why_.empty() ? "the line is closed" : why_);
        }
    }

    // The order matters: members are built in the order declared, and connect_ reads host_ and
    // port_.
    std::string user_, host_, port_;
    SshSettings settings_;
    TcpConnect connect_;
    ssh_session session_ = nullptr;
    ssh_channel channel_ = nullptr;
    ssh_key identity_ = nullptr;
    Phase phase_ = Phase::Tcp;
    LineTerminal terminal_;
    int methods_ = 0;
    int tries_ = 0;
    bool kbdint_ = false;
    unsigned prompt_ = 0;
    bool refused_ = false;
    bool buffered_ = false;
    std::string why_, notice_, question_, pending_answer_;
};
} // namespace

std::unique_ptr<LineBackend> make_ssh_line(const std::string& user, const std::string& host,
                                           const std::string& port, const SshSettings& settings) {
    return std::make_unique<SshLine>(user.empty() ? user_name() : user, host, port, settings);
}
