/*
 * Reads a TOML list of boards, finds one by name and turns it into the command-line options of a
 * call. phonebook_call drives the rest: it scans its arguments, has read_phonebook load and check
 * the file, settles on a name from the arguments, a window or a prompt, then passes that name
 * through find_entry and entry_options. Reading is strict, so the first fault ends it with a
 * message in the caller's error string. Nothing is kept between calls: the entries live in the
 * caller's vector, and find_entry returns a pointer into it.
 */
#include "app/phonebook.h"
#include "frontends/frontends.h"
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <toml++/toml.h>
#include <unistd.h>

namespace {
// Folds case byte by byte, for comparing names only. The lambda takes unsigned char because
// std::tolower is undefined for the negative values a plain char can hold.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A path of the file as the shell would take it: a leading ~/ is the home folder.
std::string expand_home(const std::string& path) {
    const char* home = std::getenv("HOME");
    // substr(1) keeps the slash: with HOME=/home/a, "~/key" becomes "/home/a/key". A bare "~", a
    // "~other/" path, or an unset or empty HOME leaves the path as written.
    if (path.compare(0, 2, "~/") == 0 && home && *home) return std::string(home) + path.substr(1);
    return path;
}

std::string at(const std::string& path, const toml::source_region& where) {
    return path + ":" + std::to_string(where.begin.line);
}

// One [[board]] table into an entry; false with the reason in error.
bool read_entry(const std::string& path, const toml::table& board, PhonebookEntry& entry,
                std::string& error) {
    // Kept in the entry because two later messages need it: the one for a missing key, which has
    // no node of its own to point at, and the one for a repeated name.
    entry.source_line = int(board.source().begin.line);
    for (const auto& [key, node] : board) {
        // A name of its own: a structured binding cannot be taken into the lambda below.
        const toml::node& value = node;
        const std::string k(key.str());
        const std::string where = at(path, value.source());
        // Fills error itself on a wrong type, so a branch only has to return false when this does.
        auto text = [&](std::string& out) {
            if (!value.is_string()) {
                error = where + ": '" + k + "' takes a string in quotes";
                return false;
            }
            out = *value.value<std::string>();
            return true;
        };
        // The conditional below picks the field to assign to, and identity is its last arm,
        // reached by elimination. A key added to this test needs an arm of its own, or its value
        // would land in identity.
        if (k == "name" || k == "line" || k == "downloads" || k == "user" || k == "identity") {
            std::string s;
            if (!text(s)) return false;
            (k == "name"        ? entry.name
             : k == "line"      ? entry.line
             : k == "downloads" ? entry.downloads
             : k == "user"      ? entry.user
                                : entry.identity) = s;
        } else if (k == "emulation") {
            std::string s;
            if (!text(s)) return false;
            if (s != "atascii" && s != "ascii") {
                error = where + ": emulation is \"atascii\" or \"ascii\", not \"" + s + "\"";
                return false;
            }
            entry.ascii = s == "ascii";
        } else if (k == "translation") {
            std::string s;
            if (!text(s)) return false;
            if (s != "none" && s != "crlf" && s != "all") {
                error = where + ": translation is \"none\", \"crlf\" or \"all\", not \"" + s + "\"";
                return false;
            }
            entry.translation = s;
        } else if (k == "baud") {
            auto n = value.value<long long>();
            // is_integer() is tested as well because value() also converts a float that holds a
            // whole number: 9600.0 would otherwise pass as 9600.
            if (!value.is_integer() || !n || *n < 0 || *n > 10'000'000) {
                error = where + ": baud takes a number of bits a second (0 for no pace)";
                return false;
            }
            entry.baud = *n;
        } else if (k == "echo") {
            if (!value.is_boolean()) {
                error = where + ": echo is true or false";
                return false;
            }
            entry.echo = *value.value<bool>();
        } else if (k == "password") {
            // Has a branch ahead of the unknown-key one so that the message can say what to do
            // instead.
            error = where + ": a phonebook keeps no password (it would lie in the file in the "
                            "clear); GLYPHEX asks for it when the board wants one, or use an "
                            "SSH key (identity)";
            return false;
        } else {
            error = where + ": unknown key '" + k +
                    "' (name, line, emulation, baud, translation, echo, downloads, user, "
                    "identity)";
            return false;
        }
    }
    // Expanded once the loop has set both fields. An unset path stays empty, which entry_options
    // relies on to leave --identity out.
    entry.identity = expand_home(entry.identity);
    entry.downloads = expand_home(entry.downloads);
    const std::string where = path + ":" + std::to_string(entry.source_line);
    if (entry.name.empty()) {
        error = where + ": a board needs a name";
        return false;
    }
    if (entry.line.empty()) {
        error = where + ": board '" + entry.name + "' needs a line (a SPEC such as " +
                "\"telnet://HOST\")";
        return false;
    }
    return true;
}
} // namespace

std::string default_phonebook_path() {
    // A relative XDG_CONFIG_HOME is ignored and the home folder is used. With HOME unset or empty
    // too, the path starts at the current folder: "./.config/glyphex/phonebook.toml".
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/glyphex/phonebook.toml";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/glyphex/phonebook.toml";
}

bool read_phonebook(const std::string& path, std::vector<PhonebookEntry>& entries,
                    std::string& error) {
    // Entries are appended one by one as they pass, so after a false return the vector may hold
    // the boards before the faulty one. Use it only when the result is true.
    entries.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(file, path);
    } catch (const toml::parse_error& e) {
        error = at(path, e.source()) + ": " + std::string(e.description());
        return false;
    }
    // The whole root is checked before any board is read. A single-bracket [board] is refused as
    // well, being a table and not an array of tables; the unchecked as_table() below depends on
    // this.
    for (const auto& [key, value] : root) {
        if (key.str() != "board" || !value.is_array_of_tables()) {
            error = at(path, value.source()) + ": '" + std::string(key.str()) +
                    "' is not a [[board]] table";
            return false;
        }
    }
    // A file with no board at all gives a null array here, and the read succeeds with an empty
    // list.
    if (const toml::array* boards = root["board"].as_array()) {
        for (const toml::node& node : *boards) {
            PhonebookEntry entry;
            if (!read_entry(path, *node.as_table(), entry, error)) return false;
            // Compared without case, as find_entry does: it returns the first equal name, so with
            // both "Home" and "HOME" the second could not be reached by name.
            for (const PhonebookEntry& other : entries) {
                if (lower(other.name) == lower(entry.name)) {
                    error = path + ":" + std::to_string(entry.source_line) + ": board '" +
                            entry.name + "' is named twice (also on line " +
                            std::to_string(other.source_line) + ")";
                    return false;
                }
            }
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

// An equal name wins at once, even when longer names begin the same way: with "Bat" and "Batcave",
// "bat" gives Bat, "batc" gives Batcave and "ba" is refused as ambiguous. The pointer is into
// entries and lasts only until that vector is changed or destroyed.
const PhonebookEntry* find_entry(const std::vector<PhonebookEntry>& entries,
                                 const std::string& name, std::string& error) {
    const std::string wanted = lower(name);
    std::vector<const PhonebookEntry*> begun;
    for (const PhonebookEntry& e : entries) {
        const std::string n = lower(e.name);
        if (n == wanted) return &e;
        if (n.compare(0, wanted.size(), wanted) == 0) begun.push_back(&e);
    }
    if (begun.size() == 1) return begun[0];
    if (begun.empty()) {
        error = "no board in the phonebook is called '" + name + "'";
    } else {
        error = "'" + name + "' begins the names of several boards:";
        for (const PhonebookEntry* e : begun) error += " '" + e->name + "'";
    }
    return nullptr;
}

std::vector<std::string> entry_options(const PhonebookEntry& entry) {
    std::string spec = entry.line;
    // The entry's user goes into an ssh:// SPEC that names none.
    const std::string ssh = "ssh://";
    if (!entry.user.empty() && spec.compare(0, ssh.size(), ssh) == 0 &&
        spec.find('@') == std::string::npos)
        spec = ssh + entry.user + "@" + spec.substr(ssh.size());
    std::vector<std::string> options = {"--line", spec};
    // Only true adds the flag; "atascii" and an absent key both add nothing.
    if (entry.ascii.value_or(false)) options.push_back("--ascii");
    // Tests whether a baud was given, not its value, so a baud of 0 still yields "--baud 0".
    if (entry.baud) options.insert(options.end(), {"--baud", std::to_string(*entry.baud)});
    if (entry.translation)
        options.insert(options.end(), {"--line-translation", *entry.translation});
    if (entry.echo.value_or(false)) options.push_back("--line-echo");
    if (!entry.identity.empty()) options.insert(options.end(), {"--identity", entry.identity});
    return options;
}

std::string phonebook_listing(const std::vector<PhonebookEntry>& entries) {
    // Widths are counted in bytes, and the name column is at least 4 wide.
    std::size_t width = 4;
    for (const PhonebookEntry& e : entries) width = std::max(width, e.name.size());
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string number = std::to_string(i + 1);
        // Pads the number to three places, "  7" or " 12". The size test keeps the unsigned
        // subtraction from wrapping round at 1000 entries and more.
        out += std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "  " +
               entries[i].name + std::string(width - entries[i].name.size() + 2, ' ') +
               entries[i].line + "\n";
    }
    return out;
}

int phonebook_call(const std::vector<std::string>& given, std::vector<std::string>& args) {
    std::string path = default_phonebook_path(), name;
    bool list = false;
    std::size_t i = 0;
    // Leaves i at the first argument to hand on to the call. For "--phonebook F bbs --ascii" that
    // is 3, just past the name; an option unknown here stops the scan with i on it and name empty.
    // Whatever follows the name is not looked at, so a --list there goes to the call.
    for (; i < given.size(); ++i) {
        const std::string& a = given[i];
        if (a == "--phonebook") {
            if (i + 1 >= given.size()) {
                std::fprintf(stderr, "glyphex call: --phonebook needs a FILE\n");
                return 2;
            }
            path = given[++i];
        } else if (a == "--list") {
            list = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: glyphex call [--phonebook FILE] [--list] [NAME [OPTIONS]]\n\n"
                        "Calls the board NAME of the phonebook (%s,\n"
                        "or FILE): the entry of that name, or the one whose name it begins, in\n"
                        "any case. OPTIONS are glyphex's and come on top of the entry's.\n"
                        "--list prints the boards; without NAME they are listed and one is\n"
                        "asked for. The file's format: glyphex(1), docs/phonebook.md.\n",
                        default_phonebook_path().c_str());
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            break; // the options of the call itself
        } else {
            name = a;
            ++i;
            break;
        }
    }
    std::vector<PhonebookEntry> entries;
    std::string error;
    if (!read_phonebook(path, entries, error)) {
        std::fprintf(stderr, "glyphex call: %s\n", error.c_str());
        return 2;
    }
    // Comes before the check for an empty phonebook, so listing one prints nothing and exits with
    // 0.
    if (list) {
        std::fputs(phonebook_listing(entries).c_str(), stdout);
        return 0;
    }
    if (entries.empty()) {
        std::fprintf(stderr, "glyphex call: %s has no [[board]]\n", path.c_str());
        return 2;
    }
    // Stays unavailable when the build has no SDL or no display is set, which leads to the listing
    // and status 2 below.
    if (name.empty() && !isatty(0)) {
        // No terminal to ask on: a list in a window, where there is a display.
        bool unavailable = true;
#ifdef GLYPHEX_HAVE_SDL
        const char* x = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x && *x) || (wayland && *wayland)) {
            std::vector<std::string> lines;
            std::string listing = phonebook_listing(entries);
            // The listing has one newline-ended line per entry, in order, so the index of a chosen
            // line is also the index into entries.
            for (std::size_t at = 0, end; (end = listing.find('\n', at)) != std::string::npos;
                 at = end + 1)
                lines.push_back(listing.substr(at, end - at));
            std::string why;
            int chosen = load_sdl_choose("GLYPHEX: call which board?", lines, unavailable, why);
            if (!why.empty()) std::fprintf(stderr, "glyphex call: no window: %s\n", why.c_str());
            if (!unavailable) {
                // A negative choice ends the command with status 0, like an empty answer at the
                // prompt.
                if (chosen < 0) return 0;
                name = entries[std::size_t(chosen)].name;
            }
        }
#endif
        if (unavailable) {
            std::fputs(phonebook_listing(entries).c_str(), stderr);
            std::fprintf(stderr, "glyphex call: name the board to call: glyphex call NAME\n");
            return 2;
        }
    }
    if (name.empty()) {
        // Asked on the terminal, before the PC starts.
        std::fputs(phonebook_listing(entries).c_str(), stdout);
        std::printf("Call which board (number or name, Enter for none)? ");
        // The prompt ends without a newline, so it is flushed by hand before the wait for input.
        std::fflush(stdout);
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) return 0;
        name = line;
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' '))
            name.pop_back();
        if (name.empty()) return 0;
        // One to five digits are a position in the list, counted from 1; the length limit keeps
        // std::stoul within range. A longer run of digits is looked up as a name. A board called
        // "1984" is therefore picked here by its list number, while on the command line the same
        // digits are its name.
        if (name.find_first_not_of("0123456789") == std::string::npos && name.size() < 6) {
            std::size_t n = std::stoul(name);
            if (n < 1 || n > entries.size()) {
                std::fprintf(stderr, "glyphex call: there is no board %s\n", name.c_str());
                return 2;
            }
            // Back to a name, so that all the ways of choosing meet in find_entry; names are
            // unique, so it finds this same entry.
            name = entries[n - 1].name;
        }
    }
    const PhonebookEntry* entry = find_entry(entries, name, error);
    if (!entry) {
        std::fprintf(stderr, "glyphex call: %s\n", error.c_str());
        return 2;
    }
    args = entry_options(*entry);
    // The remaining arguments go after the entry's own options. If the scan used up everything, i
    // equals given.size() and nothing is added.
    args.insert(args.end(), given.begin() + std::ptrdiff_t(i), given.end());
    return -1;
}
