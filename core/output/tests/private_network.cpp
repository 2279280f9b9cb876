#include "core/output/tests/private_network.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

bool enter_private_network(std::string& why) {
    static bool entered = false;
    if (entered) return true;
    if (unshare(CLONE_NEWNET) != 0) {
        why = std::string("cannot make a private network namespace (needs root): ") + std::strerror(errno);
        return false;
    }
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
    if (s >= 0) ::close(s);
    if (!up) {
        why = std::string("cannot bring up loopback in the private namespace: ") + std::strerror(errno);
        return false;
    }
    entered = true;
    return true;
}
