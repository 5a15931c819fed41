// The description of a line, as the user writes it after --line, into its back end.
#include "line/open.h"
#include "line/backends.h"
#include "line/fd.h"
#include "line/ssh_module.h"
#include "pc/module.h"

namespace {
// Turns a line's description into a back end by matching its prefix, cutting the remainder into
// host, port, user or device, and passing these to the maker for that kind. A description that
// cannot be read gives nullptr with a message in error that shows the expected form. The TCP kinds
// share split_host_port and differ in their default port, while serial and SSH lines have helpers
// that fill in error themselves.
constexpr int TELNET_PORT = 23;
constexpr int SSH_PORT = 22;

// rest is written only on a match, so a failed test leaves it as it was for the next one.
bool starts_with(const std::string& s, const char* prefix, std::string& rest) {
    std::string p = prefix;
    if (s.compare(0, p.size(), p) != 0) return false;
    rest = s.substr(p.size());
    return true;
}

// at stands on the comma before the next part. For "/dev/ttyUSB0,9600,rtscts" it starts at 12,
// giving "9600", then moves to 17, giving "rtscts", then to the end. Parts may come in any order,
// and a later speed replaces an earlier one.
std::unique_ptr<LineBackend> open_serial(const std::string& rest, std::string& error) {
    std::string device = rest.substr(0, rest.find(','));
    unsigned speed = 0;
    bool rtscts = false;
    std::size_t at = device.size();
    while (at < rest.size()) {
        std::size_t next = rest.find(',', at + 1);
        std::string part =
            rest.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next == std::string::npos ? rest.size() : next;
        if (part == "rtscts") {
            // Fewer than eight digits keeps stoul within range. An empty part, as from a trailing
            // comma, goes to the error below.
            rtscts = true;
        } else if (!part.empty() && part.size() < 8 &&
                   part.find_first_not_of("0123456789") == std::string::npos) {
            speed = unsigned(std::stoul(part));
        } else {
            error = "serial: '" + part + "' is neither a speed nor rtscts";
            return nullptr;
        }
    }
    if (device.empty()) {
        error = "serial: needs a device, as in serial:/dev/ttyUSB0,9600";
        return nullptr;
    }
    // Speed 0 stands for none given.
    return make_serial_line(device, speed, rtscts, error);
}

// An SSH line from the module that holds libssh, loaded by the first ssh:// line of the run.
std::unique_ptr<LineBackend> open_ssh(const std::string& user, const std::string& host,
                                      const std::string& port, const SshSettings& settings,
                                      std::string& error) {
    std::string why;
    void* entry = load_module_entry("glyphex-ssh.so", GLYPHEX_SSH_ENTRY, why);
    const SshModule* module = entry ? reinterpret_cast<SshModuleEntry*>(entry)() : nullptr;
    // The settings cross into separately built code by reference, so both sides must agree on
    // their layout; abi is compared first, before the other fields are relied on.
    if (module && (module->abi != SshModule::ABI || module->settings_size != sizeof(SshSettings) ||
                   !module->make)) {
        why = "the module glyphex-ssh.so was built from other sources than this glyphex (build "
              "both again)";
        module = nullptr;
    }
    if (!module) {
        error = "ssh: " + why;
        return nullptr;
    }
    return module->make(user, host, port, settings);
}
} // namespace

std::unique_ptr<LineBackend> open_line(const std::string& address, std::string& error) {
    return open_line(address, LineOptions{}, error);
}

std::unique_ptr<LineBackend> open_line(const std::string& address, const LineOptions& options,
                                       std::string& error) {
    std::string rest, host, port;
    std::unique_ptr<LineBackend> line;
    if (starts_with(address, "telnet://", rest)) {
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        if (!split_host_port(rest, TELNET_PORT, host, port)) {
            error = "telnet://HOST[:PORT]: cannot read '" + rest + "'";
            return nullptr;
        }
        line = make_telnet_line(host, port);
    } else if (starts_with(address, "raw://", rest)) {
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        // Raw lines have no usual port, and the 0 makes split_host_port insist on one.
        if (!split_host_port(rest, 0, host, port)) {
            error = "raw://HOST:PORT: cannot read '" + rest + "'";
            return nullptr;
        }
        line = make_raw_line(host, port);
    } else if (starts_with(address, "serial:", rest)) {
        line = open_serial(rest, error);
    } else if (starts_with(address, "exec:", rest)) {
        if (rest.empty()) {
            error = "exec: needs a command, as in exec:/usr/bin/vttest";
            return nullptr;
        }
        line = make_exec_line(rest);
    } else if (address == "modem") {
        line = make_modem_line();
    } else if (starts_with(address, "ssh://", rest)) {
        if (!rest.empty() && rest.back() == '/') rest.pop_back();
        std::string user;
        bool named = false;
        // Splitting at the last @ lets a user name contain one: "a@b@host" gives user "a@b" and
        // host "host".
        if (std::size_t at = rest.rfind('@'); at != std::string::npos) {
            user = rest.substr(0, at);
            rest = rest.substr(at + 1);
            named = true;
        }
        // named tells "@host", which is refused, from "host", which is accepted and passes an
        // empty user on.
        if ((named && user.empty()) || !split_host_port(rest, SSH_PORT, host, port)) {
            error = "ssh://[USER@]HOST[:PORT]: cannot read '" + address.substr(6) + "'";
            return nullptr;
        }
        // Filled by position, so the order here must follow the fields of SshSettings.
        SshSettings settings{options.known_hosts, options.identity, options.accept_new_host_key,
                             options.can_ask};
        line = open_ssh(user, host, port, settings, error);
    } else {
        error = "unknown line '" + address +
                "' (telnet://HOST[:PORT], raw://HOST:PORT, ssh://[USER@]HOST[:PORT], "
                "serial:/dev/DEVICE[,SPEED], exec:COMMAND or modem)";
        return nullptr;
    }
    return line;
}
