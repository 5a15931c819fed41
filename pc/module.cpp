#include "pc/module.h"
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The folder of the running executable, read from the kernel so that neither the current
// folder nor the environment decides it; empty with the reason when it cannot be read.
std::string executable_folder(std::string& why) {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        why = std::string("cannot read /proc/self/exe: ") + std::strerror(errno);
        return {};
    }
    std::string exe(path, std::size_t(n));
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) {
        why = "cannot tell the folder of " + exe;
        return {};
    }
    return exe.substr(0, slash + 1);
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
} // namespace

void* load_module_entry(const char* file, const char* entry, std::string& why) {
    std::string folder = executable_folder(why);
    if (folder.empty()) return nullptr;
    // An install keeps the modules in PREFIX/lib/glyphex/ beside PREFIX/bin/; the build tree
    // next to the executable.
    std::string parent = folder.substr(0, folder.rfind('/', folder.size() - 2) + 1);
    std::string installed = (parent.empty() ? folder : parent) + "lib/glyphex/" + file;
    std::string beside = folder + file;
    std::string path = exists(installed) ? installed : beside;
    if (!exists(path)) {
        why = std::string("the module ") + file + " is missing (looked for " + installed + " and " +
              beside + ")";
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        why = "the module " + path + " did not load: " + (error ? error : "unknown error");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(handle, entry);
    if (!address) {
        const char* error = dlerror();
        why = "the module " + path + " has no entry " + entry + ": " +
              (error ? error : "unknown error");
        return nullptr;
    }
    return address;
}
