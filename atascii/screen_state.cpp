/*
 * Copies the emulation's screen state to and from one flat buffer of fixed size, with no tags or
 * lengths between the parts. save and restore walk the same five parts in the same order, so a
 * change to one must be matched in the other and in STATE_BYTES. The caller's buffer must hold
 * size() bytes.
 */
#include "atascii/screen_state.h"
#include <cstring>
#include <type_traits>

namespace {
// memcpy is defined only for trivially copyable types, so a member such as a std::string added to
// these stops the build here.
static_assert(std::is_trivially_copyable_v<CgaRegisters>);
static_assert(std::is_trivially_copyable_v<TerminalState>);
static_assert(std::is_trivially_copyable_v<AtasciiScreen>);

// The parts in the order they are saved.
constexpr std::size_t STATE_BYTES = sizeof(CgaRegisters) + VIDEO_MEMORY_SIZE +
                                    sizeof(TerminalState) + sizeof(AtasciiScreen) + sizeof(int16_t);
} // namespace

bool AtasciiScreenState::savable(const Pc& pc) const {
    return g_.term.graphics_screen == 1 && pc.video.mode == 4;
}

std::size_t AtasciiScreenState::size() const {
    return STATE_BYTES;
}

void AtasciiScreenState::save(const Pc& pc, uint8_t* out) const {
    std::memcpy(out, static_cast<const CgaRegisters*>(&pc.video), sizeof(CgaRegisters));
    out += sizeof(CgaRegisters);
    std::memcpy(out, pc.video.memory, VIDEO_MEMORY_SIZE);
    out += VIDEO_MEMORY_SIZE;
    std::memcpy(out, &g_.term, sizeof(TerminalState));
    out += sizeof(TerminalState);
    std::memcpy(out, &g_.atascii, sizeof(AtasciiScreen));
    out += sizeof(AtasciiScreen);
    std::memcpy(out, &g_.settings.graphics_cursor, sizeof(int16_t));
}

void AtasciiScreenState::restore(Pc& pc, const uint8_t* in) {
    // The generation only ever grows, so that every front end sees that the picture changed.
    uint64_t generation = pc.video.generation;
    std::memcpy(static_cast<CgaRegisters*>(&pc.video), in, sizeof(CgaRegisters));
    // Set after the registers are copied, so that no saved value can take the count back: 12
    // before the restore gives 13.
    pc.video.generation = generation + 1;
    in += sizeof(CgaRegisters);
    std::memcpy(pc.video.memory, in, VIDEO_MEMORY_SIZE);
    in += VIDEO_MEMORY_SIZE;
    std::memcpy(&g_.term, in, sizeof(TerminalState));
    in += sizeof(TerminalState);
    std::memcpy(&g_.atascii, in, sizeof(AtasciiScreen));
    in += sizeof(AtasciiScreen);
    std::memcpy(&g_.settings.graphics_cursor, in, sizeof(int16_t));
    ++pc.activity;
}
