#pragma once
// The emulated IBM PC: CGA, keyboard buffer, bell and clock, with the front end that plays
// monitor, keyboard and speaker. The BIOS and DOS services are free functions over it.
#include "pc/adapter.h"
#include "pc/frontend.h"
#include "pc/scrollback.h"
#include "pc/serial.h"
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int KEYBOARD_BUFFER_KEYS = 15;

// What the program reads the keyboard for, so that a front end knows where pasted text may be
// typed. A real keyboard cannot paste; this is the one thing a front end's paste asks of it.
enum class KeyboardUse : uint8_t {
    Commands, // single keys that choose what happens (a menu): nothing pasted is typed
    Line,     // a line of input: pasted characters are typed, its line end is left to the user
    Text,     // text for a screen or a host: pasted text is typed as it stands
};

struct KeyboardBuffer {
    // (character byte, scan code) pairs; the BIOS buffer holds 15 keys.
    uint8_t chars[KEYBOARD_BUFFER_KEYS] = {};
    uint8_t scans[KEYBOARD_BUFFER_KEYS] = {};
    // The key came from a paste, not from a key typed by hand.
    bool pasted[KEYBOARD_BUFFER_KEYS] = {};
    int head = 0;
    int count = 0;
    KeyboardUse use = KeyboardUse::Commands;
};

// A file given on the command line to view (glyphex FILE), for what the front ends show off
// the emulated screen: its name, its SAUCE fields, and whether the program's dump has played
// it to its end.
struct ViewStatus {
    std::string file; // empty: no file to view in this run
    bool ended = false;
    // The file's SAUCE fields in a line ("Title by Author / Group, 1994-05-02"), set when the
    // program opens the file: empty while it has not, or when the file has no record.
    std::string caption;
};

// A file whose reads end after so many bytes: the art of a file with a SAUCE record, which
// the program's dump plays without the record. Matched by the file itself (device and
// inode), whatever name the program opens it by.
struct ArtLimit {
    bool set = false;
    uint64_t device = 0, inode = 0;
    uint64_t bytes = 0;
};

// The state of the machine and of the program on it that the screen depends on, saved and put
// back whole so that a front end can step back over the keys the program took (undo). The
// program's entry registers one; files the program has written are no part of it.
class MachineState {
  public:
    virtual ~MachineState() = default;
    // Whether the program is where its state can be saved and put back now: between two keys
    // of a loop whose state lives in the record.
    virtual bool savable(const Pc& pc) const = 0;
    // Bytes of one saved state.
    virtual std::size_t size() const = 0;
    virtual void save(const Pc& pc, uint8_t* out) const = 0;
    virtual void restore(Pc& pc, const uint8_t* in) = 0;
};

// Told of each key the program takes, before the program acts on it.
class KeyWatch {
  public:
    virtual ~KeyWatch() = default;
    virtual void before_take(Pc& pc, uint8_t ch, uint8_t scan) = 0;
};

struct Pc {
    VideoAdapter video;
    KeyboardBuffer keyboard;
    Frontend* frontend = nullptr;
    uint64_t beeps = 0;
    // Milliseconds of the PC's clock that delays have taken.
    uint64_t clock_ms = 0;
    // Bumped by any work a program does that is not a keyboard poll (screen writes, file reads
    // and writes through DOS); empty polls with no change between them are idle.
    uint64_t activity = 0;
    uint64_t last_idle_activity = ~uint64_t{0};
    // The serial port and the host line behind it.
    SerialPort serial;
    // Bits a second at which shown bytes are paced (10 bits a byte); 0 unpaced.
    uint32_t baud = 0;
    uint64_t pace_remainder = 0;
    ViewStatus view;
    ArtLimit art;
    // The rows scrolled off the top of the screen (pushed by the video BIOS scroll). A mode set
    // or a clear of the screen keeps them: only pc_clear_scrollback empties it.
    Scrollback scrollback;
    // Registered by the program's entry and by a front end's undo history; none by default.
    MachineState* machine_state = nullptr;
    KeyWatch* key_watch = nullptr;
};

// A line is open: typed keys go to it. Cheap, for every loop step.
inline bool serial_line_open(const Pc& pc) {
    return pc.serial.line != nullptr;
}
// Received bytes wait to be taken (they may outlive the line that sent them).
inline bool serial_has_input(const Pc& pc) {
    return !pc.serial.received.empty();
}
// 02h of the serial port without the wait: the next received byte, or -1 when none waits.
// Inline: a loop on a line takes every byte through it.
inline int serial_receive(Pc& pc) {
    SerialPort& s = pc.serial;
    if (s.received.empty()) return -1;
    ++s.delivered;
    uint8_t byte = s.received.pop();
    if (s.observer) s.observer->taken(byte);
    return byte;
}
// n received bytes taken at once (at most those waiting), as n calls of serial_receive would.
inline void serial_take(Pc& pc, std::size_t n) {
    SerialPort& s = pc.serial;
    if (n > s.received.size()) n = s.received.size();
    s.delivered += n;
    if (s.observer)
        for (std::size_t i = 0; i < n; ++i) s.observer->taken(s.received.front()[i]);
    s.received.drop(n);
}
// One byte has been shown: with a baud rate set, the PC's clock waits the time the byte takes
// on the line, ten bits of it.
void pc_pace_byte_at_baud(Pc& pc);
inline void pc_pace_byte(Pc& pc) { // inline: the loops call it once a dump byte
    if (pc.baud != 0) pc_pace_byte_at_baud(pc);
}

// Sound the bell once: counted and handed to the front end.
void pc_bell(Pc& pc);
// A notice off the emulated screen, through the front end (standard error without one).
void pc_notice(Pc& pc, const std::string& text);
// The program's dump has read the end of the file named dump_name. When that is the file to
// view, it has played to its end: the front ends say so, once.
inline void pc_dump_ended(Pc& pc, const std::string& dump_name) {
    ViewStatus& v = pc.view;
    if (v.file.empty() || v.ended || dump_name != v.file) return;
    v.ended = true;
    pc_notice(pc, v.file + " has played to its end");
}
// Note work that is not visible on screen (file traffic), so the polls around it are not idle.
inline void pc_note_activity(Pc& pc) {
    ++pc.activity;
}
// Video memory for a program that writes the frame buffer directly (mode 4 graphics); inline,
// as the screen's drawing asks for it at every glyph.
inline uint8_t* pc_video_memory(Pc& pc) {
    ++pc.video.generation;
    return pc.video.memory;
}
// Empty the history of rows scrolled off the screen, at the user's request.
inline void pc_clear_scrollback(Pc& pc) {
    pc.scrollback.clear();
}
