#pragma once
// What the fuzz targets of the line share: a listening socket on 127.0.0.1 of the target's
// own, for the line to call.
#include "fuzz_support.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// The listener, made once for the whole run; its port in port.
inline int loopback_listener(int& port) {
    static int fd = -1, bound_port = 0;
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        FUZZ_CHECK(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 64) == 0);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        bound_port = ntohs(a.sin_port);
    }
    port = bound_port;
    return fd;
}
