// The SSH line's module (glyphex-ssh.so): its one exported entry.
#include "line/ssh_module.h"

extern "C" __attribute__((visibility("default"))) const SshModule* glyphex_ssh_module() {
    static const SshModule table{.make = make_ssh_line};
    return &table;
}
