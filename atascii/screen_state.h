#pragma once
// The ATASCII screen's state as a whole, saved and put back for a front end's undo: the
// adapter (its registers and 16 KiB) and the record's fields the Atari screen depends on (the
// cells, the cursor, inverse, tab stops, margins, the block cursor setting). Open files, the
// dump's place in its file and the settings' names are no part of it.
#include "core/glyphex.h"
#include "pc/pc.h"

class AtasciiScreenState final : public MachineState {
  public:
    explicit AtasciiScreenState(Glyphex& g) : g_(g) {}
    // Only while the ATASCII loop runs (it keeps all of its state in the record) on the
    // graphics screen.
    bool savable(const Pc& pc) const override;
    std::size_t size() const override;
    void save(const Pc& pc, uint8_t* out) const override;
    void restore(Pc& pc, const uint8_t* in) override;

  private:
    Glyphex& g_;
};
