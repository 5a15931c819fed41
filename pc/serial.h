#pragma once
// The PC's serial port in the shape of the BIOS serial services (INT 14h): send a byte,
// receive a byte, read the status. Behind it sits a host line (pc/line.h); the port is
// serviced at the keyboard polls and at the front end's waits, never waiting itself.
#include "pc/line.h"
#include <cstdint>
#include <memory>
#include <string>

struct Pc;

// Line status (AH of the services).
constexpr uint8_t SERIAL_DATA_READY = 0x01;     // a received byte waits
constexpr uint8_t SERIAL_TRANSMIT_EMPTY = 0x20; // the port takes a byte to send
constexpr uint8_t SERIAL_TIMED_OUT = 0x80;      // the byte could not be sent, or none came
// Modem status (AL of the status service).
constexpr uint8_t SERIAL_CLEAR_TO_SEND = 0x10;
constexpr uint8_t SERIAL_DATA_SET_READY = 0x20;
constexpr uint8_t SERIAL_CARRIER_DETECT = 0x80;

struct SerialStatus {
    uint8_t line = 0;
    uint8_t modem = 0;
};

// The most bytes the port holds in each direction: the host is read no further ahead, and
// what is typed beyond this while the host does not read is refused (with a report).
constexpr std::size_t SERIAL_RECEIVE_LIMIT = 64 * 1024;
constexpr std::size_t SERIAL_SEND_LIMIT = 1024 * 1024;

struct SerialPort {
    std::unique_ptr<LineBackend> line; // nullptr: no line, or it has closed
    ByteQueue received;
    ByteQueue to_send;
    LineTerminal terminal;
    bool opened = false;     // a line was opened in this run
    bool started = false;    // an emulation loop has named its terminal: the line is serviced
    uint64_t delivered = 0;  // bytes the program has taken
    unsigned idle_turns = 0; // key polls since the host last had nothing to say
    // A text the headless script waits for in what the program takes, and the tail of it.
    std::string watch;
    std::string watch_tail;
    bool watch_seen = false;
    bool refused_reported = false;
    bool slow_reported = false;
};

// 01h: queue one byte for the host. SERIAL_TIMED_OUT when there is no line or the port is
// full (the host has stopped reading).
uint8_t serial_send(Pc& pc, uint8_t byte);
// 02h without the wait: the next received byte, or -1 when none waits.
int serial_receive(Pc& pc);
// 03h: line and modem status.
SerialStatus serial_status(const Pc& pc);

// For the host entry: put a line behind the port. It is left alone until the first emulation
// loop names its terminal, so that the far end learns the terminal in use.
void serial_attach(Pc& pc, std::unique_ptr<LineBackend> line);
// An emulation loop started: the line hears of its terminal (telnet's terminal type and size,
// the program's terminal, the modem's line ends) and is serviced from now on.
void serial_set_terminal(Pc& pc, const LineTerminal& terminal);
// Move bytes between the port and the host without waiting; a line that closes is reported
// to the front end and taken away. Bytes that move count as the program's work.
void serial_service(Pc& pc);
// The keyboard poll's share of the service: cheap while nothing flows.
void serial_poll_service(Pc& pc);
// What a front end that sleeps should also wake for.
LineWait serial_wait(const Pc& pc);
// At the end of the run: give the host what was typed for it, waiting at most ms for it to
// take it.
void serial_drain(Pc& pc, int ms);
