// A sound server that never answers: it listens on the socket it is given, takes every
// connection, reads and drops what the client sends, and keeps each connection open until it
// is killed, as a server that hangs after accepting would.
//   intro-silent-server SOCKET
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    sockaddr_un address{};
    if (argc != 2 || std::strlen(argv[1]) >= sizeof address.sun_path) {
        std::fprintf(stderr, "usage: intro-silent-server SOCKET (a path of under %zu bytes)\n",
                     sizeof address.sun_path);
        return 2;
    }
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        listen(listener, 16) < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<pollfd> sockets = {{listener, POLLIN, 0}};
    for (;;) {
        if (poll(sockets.data(), sockets.size(), -1) < 0) continue;
        for (size_t i = sockets.size(); i-- > 1;) {
            char dropped[4096];
            if ((sockets[i].revents & (POLLIN | POLLHUP)) != 0 &&
                read(sockets[i].fd, dropped, sizeof dropped) <= 0) {
                close(sockets[i].fd); // the client gave up
                sockets.erase(sockets.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if ((sockets[0].revents & POLLIN) != 0) {
            int client = accept(listener, nullptr, nullptr);
            if (client >= 0) sockets.push_back({client, POLLIN, 0});
        }
    }
}
