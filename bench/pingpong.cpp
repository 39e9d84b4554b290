// The loopback reference of the end-to-end benchmark: the fewest system calls
// a request of 17 characters and a reply of 51 (a read of 10 words) can take
// between two processes, with nothing of the driver, Qt or the simulator.
//
//   dvp-pingpong serve PORT      answer every line with a reply of the words
//                                it asks (dvp-host varies the count);
//                                0 picks a free port; prints "port N", then
//                                "requests N" after each connection closes
//   dvp-pingpong client PORT N [CLIENTS]
//                                N exchanges on each of CLIENTS connections
//                                at once; prints "exchanges E seconds S"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Modbus ASCII: ':' + hex of the message + hex of its LRC + CR LF.
std::string AsciiFrame(const unsigned char *message, int size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string frame = ":";
    unsigned sum = 0;
    for (int i = 0; i < size; ++i) {
        sum += message[i];
        frame += digits[message[i] >> 4];
        frame += digits[message[i] & 15];
    }
    const unsigned lrc = (0x100 - (sum & 0xFF)) & 0xFF;
    frame += digits[lrc >> 4];
    frame += digits[lrc & 15];
    frame += "\r\n";
    return frame;
}

// Station 1, read holding registers from D0 (0x1000), 10 words.
std::string ReadRequest()
{
    const unsigned char message[] = {1, 3, 0x10, 0x00, 0x00, 10};
    return AsciiFrame(message, int(sizeof message));
}

constexpr int kMostWords = 125;

std::string ReadReply(int words)
{
    unsigned char message[3 + 2 * kMostWords] = {1, 3, static_cast<unsigned char>(2 * words)};
    return AsciiFrame(message, 3 + 2 * words);
}

// The words a read request asks for (the hex digits 9 to 12 of its frame),
// 10 for anything else.
int WordsAsked(const std::string &request)
{
    const int words =
        request.size() >= 13 ? int(std::strtol(request.substr(9, 4).c_str(), nullptr, 16)) : 0;
    return words >= 1 && words <= kMostWords ? words : 10;
}

void NoDelay(int socket)
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool SendAll(int socket, const std::string &bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, 0);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

int Serve(int port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || listen(listener, 16) != 0) {
        std::perror("dvp-pingpong: listen");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    std::printf("port %d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);

    std::string replies[kMostWords + 1];
    for (int words = 1; words <= kMostWords; ++words)
        replies[words] = ReadReply(words);
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        NoDelay(connection);
        long requests = 0;
        char buffer[512];
        std::string request;
        for (;;) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            // One reply per line end: a request arrives whole or in pieces.
            for (ssize_t i = 0; i < n; ++i) {
                request += buffer[i];
                if (buffer[i] == '\n') {
                    ++requests;
                    SendAll(connection, replies[WordsAsked(request)]);
                    request.clear();
                }
            }
        }
        close(connection);
        std::printf("requests %ld\n", requests);
        std::fflush(stdout);
    }
}

// N exchanges on one connection; false when the peer went away.
bool Exchanges(int port, long count)
{
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (connect(connection, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("dvp-pingpong: connect");
        return false;
    }
    NoDelay(connection);
    const std::string request = ReadRequest();
    char buffer[512];
    for (long i = 0; i < count; ++i) {
        if (!SendAll(connection, request))
            return false;
        bool lineEnd = false;
        while (!lineEnd) {
            const ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            lineEnd = std::memchr(buffer, '\n', size_t(n)) != nullptr;
        }
    }
    close(connection);
    return true;
}

int Client(int port, long count, int clients)
{
    const auto begin = std::chrono::steady_clock::now();
    for (int c = 0; c < clients; ++c)
        if (fork() == 0)
            _exit(Exchanges(port, count) ? 0 : 1);
    int failed = 0;
    for (int c = 0; c < clients; ++c) {
        int status = 0;
        wait(&status);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::printf("exchanges %ld seconds %.6f\n", count * clients, seconds);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0)
        return Serve(std::atoi(argv[2]));
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "client") == 0)
        return Client(std::atoi(argv[2]), std::atol(argv[3]), argc == 5 ? std::atoi(argv[4]) : 1);
    std::fprintf(stderr, "usage: dvp-pingpong serve PORT | client PORT N [CLIENTS]\n");
    return 2;
}
