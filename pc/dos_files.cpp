#include "pc/dos.h"
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

FILE* dos_fopen(Pc& pc, const char* name, const char* mode) {
    pc_note_activity(pc);
    std::string path(name);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path.c_str(), mode);
}

int dos_getc(Pc& pc, FILE* stream) {
    pc_note_activity(pc);
    return std::getc(stream);
}

void dos_fputc(Pc& pc, int byte, FILE* stream) {
    pc_note_activity(pc);
    std::putc(byte, stream);
}

std::size_t dos_fwrite(Pc& pc, const void* data, std::size_t size, FILE* stream) {
    pc_note_activity(pc);
    return std::fwrite(data, 1, size, stream);
}

int dos_fflush(Pc&, FILE* stream) {
    return std::fflush(stream);
}

int dos_fclose(Pc&, FILE* stream) {
    return std::fclose(stream);
}
