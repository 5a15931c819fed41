#include "fliptx/files.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

bool same_node(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FILE* open_input_file(const char* name) {
    FILE* f = fopen(name, "rb");
    if (f == nullptr) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

FILE* open_output_file(const char* name, FILE* input, OutputStatus* status) {
    struct stat in_st, out_st;
    // Only a regular file can be the victim of its own truncation; devices and pipes such as
    // /dev/null may well be read and written at once.
    if (fstat(fileno(input), &in_st) == 0 && S_ISREG(in_st.st_mode) && stat(name, &out_st) == 0 &&
        same_node(in_st, out_st)) {
        *status = OutputStatus::IsInput;
        return nullptr;
    }
    FILE* f = fopen(name, "wb");
    *status = f != nullptr ? OutputStatus::Opened : OutputStatus::Failed;
    return f;
}

bool same_file(FILE* input, FILE* out) {
    struct stat in_st, out_st;
    return fstat(fileno(input), &in_st) == 0 && S_ISREG(in_st.st_mode) &&
           fstat(fileno(out), &out_st) == 0 && same_node(in_st, out_st);
}
