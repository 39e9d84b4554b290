/* The anchor of dvp-host serve's rate: a minimal Modbus TCP server on
 * libmodbus that answers every request from memory, any number of clients
 * at once, in one thread.
 *
 *   dvp-modbus-memory-server PORT    0 picks a free port; prints "port N" */
#include <modbus.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    modbus_t *context = modbus_new_tcp("127.0.0.1", atoi(argv[1]));
    modbus_mapping_t *memory = modbus_mapping_new(0x10000, 0x10000, 0x10000, 0x10000);
    const int listener = modbus_tcp_listen(context, 64);
    if (!context || !memory || listener < 0) {
        fprintf(stderr, "cannot listen\n");
        return 1;
    }
    struct sockaddr_in bound;
    socklen_t size = sizeof bound;
    getsockname(listener, (struct sockaddr *)&bound, &size);
    printf("port %d\n", ntohs(bound.sin_port));
    fflush(stdout);
    fd_set open;
    FD_ZERO(&open);
    FD_SET(listener, &open);
    int highest = listener;
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    for (;;) {
        fd_set ready = open;
        if (select(highest + 1, &ready, NULL, NULL, NULL) < 0)
            return 1;
        for (int fd = 0; fd <= highest; ++fd) {
            if (!FD_ISSET(fd, &ready))
                continue;
            if (fd == listener) {
                const int client = accept(listener, NULL, NULL);
                if (client >= 0) {
                    FD_SET(client, &open);
                    highest = client > highest ? client : highest;
                }
                continue;
            }
            modbus_set_socket(context, fd);
            const int length = modbus_receive(context, query);
            if (length > 0) {
                modbus_reply(context, query, length, memory);
            } else if (length < 0) {
                close(fd);
                FD_CLR(fd, &open);
            }
        }
    }
}
