/*
 * Builds the table of keys that a front end shows, first as a list of entries and then as text.
 * Window and terminal each have a builder that picks the way out by the keyboard's present use,
 * puts it first and adds the front end's own keys after it; own_keys_lines lays out either list in
 * two columns. add_window_drawing_keys has to run between the two steps, since it changes the list
 * and counts on the entry that shows the table being last.
 */
#include "frontends/common/own_keys.h"
#include <algorithm>

namespace {
// KeyboardUse::Text stands for an emulation loop here; with any other use the tables offer Alt-F10
// alone as the way out.
bool in_loop(const Pc& pc) {
    return pc.keyboard.use == KeyboardUse::Text;
}
} // namespace

std::vector<OwnKey> window_own_keys(const Pc& pc) {
    std::vector<OwnKey> keys;
    // own is false in these entries and they go in first, because own_keys_lines puts its heading
    // before the first entry whose own is true.
    if (in_loop(pc))
        keys.insert(keys.end(),
                    {{"F10", "back to the menu", false}, {"then Alt-F10", "leave GLYPHEX", false}});
    else
        keys.push_back({"Alt-F10", "leave GLYPHEX", false});
    // own is left at its default of true here. Keep the entry that shows the table last:
    // add_window_drawing_keys inserts just before it.
    keys.insert(keys.end(),
                {
                    {"F11", "fit the picture to the window, and back"},
                    {"Alt-Enter", "full screen, and back"},
                    {"PrtSc", "save the picture as glyphex-NNNN.png"},
                    {"Shift-Ins", "paste the clipboard's text"},
                    {"F12", "hang the line up"},
                    {"Shift-F12", "reconnect the line"},
                    {"Ctrl-F12", "download a file (Ctrl-Shift-F12: upload)"},
                    {"Esc", "(while a file goes) cancel the transfer"},
                    {"PgUp/PgDn", "with Shift: a page back, on in the history (wheel: 3 rows)"},
                    {"Ctrl-F11", "empty the history (the rows scrolled off the top)"},
                    {"Shift-F11", "show these keys"},
                });
    return keys;
}

std::vector<OwnKey> terminal_own_keys(const Pc& pc) {
    std::vector<OwnKey> keys;
    if (in_loop(pc))
        keys.insert(keys.end(), {{"Ctrl-\\ 0", "F10: back to the menu", false},
                                 {"then Ctrl-\\ a 0", "Alt-F10: leave GLYPHEX", false}});
    else
        keys.push_back({"Ctrl-\\ a 0", "Alt-F10: leave GLYPHEX", false});
    keys.insert(keys.end(),
                {
                    {"Ctrl-\\ 1 ... 0", "F1 ... F10"},
                    {"Ctrl-\\ s, c or a, digit", "Shift-, Ctrl- or Alt-F1 ... F10"},
                    {"Ctrl-\\ ! @ # ... )", "Shift-F1 ... Shift-F10"},
                    {"Ctrl-\\ c, arrow", "Ctrl and an arrow, Home, End, PgUp, PgDn"},
                    {"Ctrl-\\ m, key", "the key with Alt"},
                    {"Ctrl-\\ b, t or Ctrl-\\", "Ctrl-Break, Shift-Tab, Ctrl-\\ itself"},
                    {"Ctrl-\\ h or F12", "hang the line up"},
                    {"Ctrl-\\ r or Shift-F12", "reconnect the line"},
                    {"Ctrl-\\ d or u", "download, upload (or Ctrl-, Ctrl-Shift-F12)"},
                    {"Esc or Ctrl-\\ c", "(while a file goes) cancel the transfer"},
                    {"Shift-PgUp, PgDn", "page back, on in the history (Ctrl-\\ [ ] too)"},
                    {"Ctrl-\\ x", "empty the history (the rows scrolled off the top)"},
                    {"terminal's paste", "typed as the screen takes it"},
                    {"Ctrl-\\ ? or Shift-F11", "show these keys"},
                });
    return keys;
}

std::vector<std::string> own_keys_lines(const std::vector<OwnKey>& keys, const std::string& name,
                                        std::size_t width) {
    // One width serves both groups, so their descriptions line up: a widest key text of 23
    // characters starts them all at offset 2 + 23 + 2 = 27.
    std::size_t column = 0;
    for (const OwnKey& k : keys) column = std::max(column, k.keys.size());
    std::vector<std::string> lines{"Keys of this screen:"};
    bool own = false;
    for (const OwnKey& k : keys) {
        // The heading goes in once, and not at all when no entry has own set.
        if (k.own && !own) {
            own = true;
            lines.insert(lines.end(), {"", "Keys of the " + name + " (the PC never gets them):"});
        }
        lines.push_back("  " + k.keys + std::string(column - k.keys.size() + 2, ' ') + k.what);
    }
    lines.insert(lines.end(), {"", "Any key closes this table."});
    // Long lines are cut, not wrapped, so the number of lines does not depend on width.
    for (std::string& line : lines)
        if (line.size() > width) line.resize(width);
    return lines;
}

void add_window_drawing_keys(const Pc& pc, std::vector<OwnKey>& keys) {
    std::vector<OwnKey> mine{{"Alt-F11", "the glyph palette beside the picture, and back"}};
    if (in_loop(pc) && pc.video.mode == 4)
        mine.insert(mine.end(),
                    {{"mouse", "click: the cursor there; drag: select a block"},
                     {"Ctrl-Shift-", "C copy, X cut, V paste, F fill, H flip, Z undo, Y redo"}});
    // The test for an empty list is needed because end() - 1 is not valid there.
    keys.insert(keys.empty() ? keys.end() : keys.end() - 1, mine.begin(), mine.end());
}
