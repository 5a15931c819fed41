#pragma once
// The one C entry of the SSH line's module (glyphex-ssh.so, libssh and line/ssh.cpp): a table
// with the maker of SSH lines. What the maker calls of the line and the PC is the executable's.
#include "line/backends.h"
#include <cstddef>

struct SshModule {
    // Raised when the table's shape or meaning changes; with the size below it turns away a
    // module built from other sources than the executable.
    static constexpr unsigned ABI = 1;
    unsigned abi = ABI;
    std::size_t settings_size = sizeof(SshSettings);
    std::unique_ptr<LineBackend> (*make)(const std::string& user, const std::string& host,
                                         const std::string& port,
                                         const SshSettings& settings) = nullptr;
};

#define GLYPHEX_SSH_ENTRY "glyphex_ssh_module"
extern "C" using SshModuleEntry = const SshModule * ();
