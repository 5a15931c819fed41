/*
 * Turns the state of the line, or of the file being viewed, into toned pieces of text for one
 * strip. status_strip() chooses a name, a state and the keys, then fits them to the width in a
 * fixed order: it adds the help key if there is room, shortens the name, shortens the state, and
 * cuts what is left over from the right. line_state() and key_list() supply the wording, and the
 * two key tables let both front ends share it. Nothing is remembered between calls, so the caller
 * passes in the current moment.
 */
#include "frontends/common/status_strip.h"
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;

// Shortened texts keep at least this much of themselves.
constexpr std::size_t ADDRESS_KEPT = 16;
constexpr std::size_t STATE_KEPT = 12;
const char* const SHORTENED = "..";

// Printable ASCII only: the strip is drawn with the PC font and written to any terminal.
std::string printable(const std::string& text) {
    std::string out;
    // Bytes outside ASCII fail this test whether char is signed or not, and a UTF-8 character
    // becomes one '?' for each of its bytes.
    for (char c : text) out += c >= ' ' && c < 127 ? c : '?';
    return out;
}

void shorten(std::string& text, std::size_t over, std::size_t kept) {
    if (over == 0 || text.size() <= kept) return;
    // With kept at 16 and over at 5, a text of 30 becomes 23 characters and "..", 25 in all; one
    // of 18 stops at 16, so the caller may still be over its width. kept must be at least 2 to
    // leave room for the dots.
    std::size_t keep = text.size() > over + kept ? text.size() - over : kept;
    if (keep < text.size()) text = text.substr(0, keep - 2) + SHORTENED;
}

std::string line_state(const LineStatus& st, Clock::time_point now, StripTone& tone) {
    bool modem = st.address == "modem";
    // Connected counts up to now, while Closed measures to ended_at, so the time shown after a
    // call stands still. None returns an empty text and leaves tone as it was.
    switch (st.phase) {
    case LinePhase::Opening:
        tone = StripTone::Busy;
        return modem ? "command mode (AT)" : "connecting";
    case LinePhase::Connected:
        tone = StripTone::Good;
        return (modem ? "online " : "connected ") + online_time(now - st.connected_at);
    case LinePhase::Closed: {
        tone = StripTone::Bad;
        std::string text = st.hung_up ? "hung up" : "closed: " + st.why;
        if (st.had_call) text += " after " + online_time(st.ended_at - st.connected_at);
        return text;
    }
    case LinePhase::None:
        break;
    }
    return {};
}

std::string key_list(const StripKeys& k,
                     const std::vector<std::pair<std::string, const char*>>& keys) {
    std::string out = k.lead;
    for (std::size_t i = 0; i < keys.size(); ++i)
        out += (i ? k.sep : "") + keys[i].first + " " + keys[i].second;
    return out;
}
} // namespace

const StripKeys& window_strip_keys() {
    // The values follow the member order of StripKeys: lead, sep, menu, leave, hang_up, reconnect,
    // help. All are strings, so a swapped pair would still compile.
    static const StripKeys keys{"", "  ", "F10", "Alt-F10", "F12", "Shift-F12", "Shift-F11"};
    return keys;
}

const StripKeys& terminal_strip_keys() {
    static const StripKeys keys{"Ctrl-\\ ", ", ", "0", "a 0", "h", "r", "?"};
    return keys;
}

bool strip_shown(const Pc& pc) {
    return pc.serial.status.phase != LinePhase::None || !pc.view.file.empty();
}

bool strip_clock_runs(const Pc& pc) {
    return pc.serial.status.phase == LinePhase::Connected;
}

std::string online_time(Clock::duration d) {
    long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    // A negative duration shows as 00:00. Otherwise 125 seconds gives 02:05 and 3725 gives
    // 1:02:05.
    if (s < 0) s = 0;
    char text[32];
    if (s < 3600)
        std::snprintf(text, sizeof text, "%02lld:%02lld", s / 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

std::vector<StripPart> status_strip(const Pc& pc, Clock::time_point now, const StripKeys& k,
                                    std::size_t width) {
    std::vector<StripPart> parts;
    if (!strip_shown(pc)) return parts;
    // The same place in the list holds the menu key in an emulation loop and the exit key
    // elsewhere.
    bool in_loop = pc.keyboard.use == KeyboardUse::Text;
    std::pair<std::string, const char*> way =
        in_loop ? std::pair(k.menu, "menu") : std::pair(k.leave, "exit");
    StripPart name, state, keys{{}, StripTone::Key};
    std::string with_help; // the keys and the help key after them
    const LineStatus& st = pc.serial.status;
    if (st.phase != LinePhase::None) {
        name.text = printable(st.address);
        state.text = printable(line_state(st, now, state.tone));
        std::vector<std::pair<std::string, const char*>> list{way};
        if (st.phase != LinePhase::Closed) list.emplace_back(k.hang_up, "hang up");
        list.emplace_back(k.reconnect, "reconnect");
        keys.text = key_list(k, list);
        list.emplace_back(k.help, "keys");
        with_help = key_list(k, list);
    } else {
        // The file, and its art's SAUCE fields when it has them.
        name.text = printable(pc.view.caption.empty() ? pc.view.file
                                                      : pc.view.file + " - " + pc.view.caption);
        if (pc.view.ended) {
            state = {"played to its end", StripTone::Good};
        } else {
            state.tone = StripTone::Busy;
            state.text = pc.baud ? "playing at " + std::to_string(pc.baud) + " bit/s"
                                 : "playing as fast as it can";
        }
        keys.text = key_list(k, {way});
        with_help = key_list(k, {way, {k.help, "keys"}});
    }
    // Too long: the address first, then the state's reason, then the keys are cut.
    auto length = [&] { return name.text.size() + 2 + state.text.size() + 3 + keys.text.size(); };
    // The help key only where it fits whole, before anything is shortened.
    if (length() - keys.text.size() + with_help.size() <= width) keys.text = with_help;
    // length() is worked out afresh for each step, so the state gives up only what the name could
    // not. At width 60, a length of 70 with a name of 30 cuts the name to 20 and leaves the state
    // whole.
    if (length() > width) shorten(name.text, length() - width, ADDRESS_KEPT);
    if (length() > width) shorten(state.text, length() - width, STATE_KEPT);
    // The two blank parts are the 2 and 3 that length() counts; changing one without the other
    // would upset the fit.
    parts = {name, {"  "}, state, {"   "}, keys};
    std::size_t left = width;
    for (StripPart& p : parts) {
        // Once the width is used up, later parts become empty but stay in the list, so a strip
        // that is shown has five parts.
        if (p.text.size() > left) p.text.resize(left);
        left -= p.text.size();
    }
    return parts;
}

std::string strip_text(const std::vector<StripPart>& parts) {
    std::string out;
    for (const StripPart& p : parts) out += p.text;
    return out;
}
