#include "pc/dos.h"
#include "pc/pc.h"
#include "pc/sauce.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A read stream of a file whose reads end after a number of bytes (Pc::art), and the
// descriptor behind each such stream, for dos_same_file.
struct LimitedRead {
    int fd;
    uint64_t left;
};
std::map<FILE*, int>& limited_descriptors() {
    static std::map<FILE*, int> streams;
    return streams;
}

ssize_t limited_read(void* cookie, char* buffer, std::size_t size) {
    auto* r = static_cast<LimitedRead*>(cookie);
    if (size > r->left) size = std::size_t(r->left);
    if (size == 0) return 0;
    ssize_t n;
    while ((n = read(r->fd, buffer, size)) < 0 && errno == EINTR) {
    }
    if (n > 0) r->left -= uint64_t(n);
    return n;
}

int limited_close(void* cookie) {
    auto* r = static_cast<LimitedRead*>(cookie);
    int status = close(r->fd);
    delete r;
    return status;
}

FILE* open_limited(int fd, uint64_t bytes) {
    auto* r = new LimitedRead{fd, bytes};
    cookie_io_functions_t io{limited_read, nullptr, nullptr, limited_close};
    FILE* f = fopencookie(r, "rb", io);
    if (!f) {
        delete r;
        return nullptr;
    }
    limited_descriptors()[f] = fd;
    return f;
}

// The file to view opened for reading: its SAUCE fields become the view's caption, for the
// front ends' titles. Looked at each time it is opened (it may have changed between plays).
void note_view_fields(Pc& pc, int fd, const struct stat& st) {
    ViewStatus& v = pc.view;
    struct stat vs;
    if (v.file.empty() || !S_ISREG(st.st_mode) || stat(v.file.c_str(), &vs) != 0 ||
        vs.st_dev != st.st_dev || vs.st_ino != st.st_ino)
        return;
    SauceScan scan;
    std::string error;
    int saved = errno;
    bool read = scan_sauce_descriptor(fd, v.file, scan, error);
    errno = saved;
    std::size_t slash = v.file.rfind('/');
    v.caption = read && scan.found
                    ? sauce_caption(scan.record,
                                    slash == std::string::npos ? v.file : v.file.substr(slash + 1))
                    : std::string();
}

int descriptor_of(FILE* f) {
    auto found = limited_descriptors().find(f);
    return found != limited_descriptors().end() ? found->second : fileno(f);
}
} // namespace

FILE* dos_fopen(Pc& pc, const char* name, const char* mode) {
    pc_note_activity(pc);
    std::string path(name);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    int flags;
    const std::string m(mode);
    if (m == "rb")
        flags = O_RDONLY;
    else if (m == "wb")
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (m == "ab")
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else if (m == "r+b")
        flags = O_RDWR;
    else {
        errno = EINVAL;
        return nullptr;
    }
    // Never waits in the open: a FIFO that no program reads is refused (ENXIO) rather than
    // waited for. No child program gets the file.
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return nullptr;
    }
    int probe = -1;
    if (S_ISFIFO(st.st_mode) && (flags & O_ACCMODE) == O_RDONLY) {
        // A FIFO opened for reading with no program writing to it: its first read would wait
        // for one. Refused, as the open of a file that is not there.
        unsigned char byte;
        ssize_t n;
        while ((n = read(fd, &byte, 1)) < 0 && errno == EINTR) {
        }
        if (n == 0) {
            close(fd);
            errno = ENXIO;
            return nullptr;
        }
        if (n == 1) probe = byte;
    }
    // Reads and writes wait as they do on any file (a FIFO's writer may be slow).
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (flags == O_RDONLY) note_view_fields(pc, fd, st);
    const ArtLimit& art = pc.art;
    bool limited = art.set && flags == O_RDONLY && uint64_t(st.st_dev) == art.device &&
                   uint64_t(st.st_ino) == art.inode;
    FILE* f = limited ? open_limited(fd, art.bytes) : fdopen(fd, mode);
    if (!f) {
        int e = errno;
        close(fd);
        errno = e;
        return nullptr;
    }
    if (probe >= 0) ungetc(probe, f);
    return f;
}

bool dos_same_file(FILE* a, FILE* b) {
    struct stat sa, sb;
    if (!a || !b || fstat(descriptor_of(a), &sa) != 0 || fstat(descriptor_of(b), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::size_t dos_fwrite(Pc& pc, const void* data, std::size_t size, FILE* stream) {
    pc_note_activity(pc);
    return std::fwrite(data, 1, size, stream);
}

int dos_fflush(Pc&, FILE* stream) {
    return std::fflush(stream);
}

int dos_fclose(Pc&, FILE* stream) {
    limited_descriptors().erase(stream);
    return std::fclose(stream);
}

bool dos_ftruncate(Pc& pc, FILE* stream, long size) {
    pc_note_activity(pc);
    std::fflush(stream);
    return ftruncate(fileno(stream), off_t(size)) == 0;
}

long dos_fsize(Pc&, FILE* stream) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0) return -1;
    return long(st.st_size);
}

bool dos_replace_open(Pc& pc, const char* name, DosReplacement& out, bool in_place) {
    out = DosReplacement{};
    std::string path(name);
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (exists && S_ISREG(st.st_mode)) {
        // A link is followed: the file it names is the one replaced.
        if (char* real = realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    if (!exists || S_ISREG(st.st_mode)) {
        std::string temp = path + ".XXXXXX";
        int fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd >= 0) {
            mode_t mask = umask(0);
            umask(mask);
            fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
            out.stream = fdopen(fd, "wb");
            if (!out.stream) {
                close(fd);
                unlink(temp.c_str());
                return false;
            }
            out.temp = temp;
            out.target = path;
            return true;
        }
        if (!exists || !in_place) return false;
    }
    out.stream = dos_fopen(pc, path.c_str(), "wb");
    out.target = path;
    return out.stream != nullptr;
}

bool dos_replace_commit(Pc& pc, DosReplacement& r) {
    if (!r.stream) return false;
    bool ok = std::fflush(r.stream) == 0 && !std::ferror(r.stream);
    if (ok && !r.temp.empty()) ok = fsync(fileno(r.stream)) == 0;
    int e = errno;
    ok = dos_fclose(pc, r.stream) == 0 && ok;
    r.stream = nullptr;
    if (!r.temp.empty()) {
        if (ok && rename(r.temp.c_str(), r.target.c_str()) != 0) {
            e = errno;
            ok = false;
        }
        if (!ok) unlink(r.temp.c_str());
    }
    if (!ok) errno = e;
    return ok;
}
