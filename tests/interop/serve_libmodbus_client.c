/* A small Modbus TCP client on libmodbus (Debian's libmodbus-dev) against
 * dvp-host serve in front of dvp-sim started by serve_compiled_clients.py
 * with D0=1234, D1=5, M1=1, X2=1, CV200=70000 and station 2's D0=99: every
 * function code, writes read back, each exception, 32 clients at once and a
 * client that leaves in the middle of a write.
 *
 * Usage: serve_libmodbus_client PORT; prints one line per check and exits 0
 * when every check holds. */
#include <modbus.h>

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { D0 = 0x1000, M0 = 0x0800, Y0 = 0x0500, X0 = 0x0400, C200 = 0x0EC8 };

static int port;
static int failures;

static void check(int ok, const char *what)
{
    printf("%s %s\n", ok ? "ok" : "FAIL", what);
    if (!ok)
        failures++;
}

static modbus_t *connect_to(int unit)
{
    modbus_t *context = modbus_new_tcp("127.0.0.1", port);
    if (!context || modbus_connect(context) != 0) {
        fprintf(stderr, "cannot connect: %s\n", modbus_strerror(errno));
        exit(1);
    }
    modbus_set_slave(context, unit);
    modbus_set_response_timeout(context, 5, 0);
    return context;
}

static void reads(modbus_t *context)
{
    uint16_t words[4] = {0};
    uint8_t bits[4] = {0};
    check(modbus_read_registers(context, D0, 2, words) == 2 && words[0] == 1234 && words[1] == 5,
          "03 D0 D1");
    check(modbus_read_bits(context, M0, 4, bits) == 4 && !bits[0] && bits[1] && !bits[2],
          "01 M0 to M3");
    check(modbus_read_input_bits(context, X0, 4, bits) == 4 && !bits[1] && bits[2] && !bits[3],
          "02 X0 to X3");
    /* 70000 = 0x00011170, high word first. */
    check(modbus_read_registers(context, C200, 2, words) == 2 && words[0] == 1 &&
              words[1] == 0x1170,
          "03 CV200 as two registers");
    modbus_set_slave(context, 2);
    check(modbus_read_registers(context, D0, 1, words) == 1 && words[0] == 99, "unit 2");
    modbus_set_slave(context, 255);
    check(modbus_read_registers(context, D0, 1, words) == 1 && words[0] == 1234,
          "unit 255 is the default station");
    modbus_set_slave(context, 1);
}

static void writes(modbus_t *context)
{
    uint16_t words[3] = {0};
    uint8_t bits[4] = {0};
    const uint16_t values[3] = {11, 22, 33};
    const uint8_t points[4] = {1, 0, 1, 1};
    check(modbus_write_register(context, D0 + 10, 0xBEEF) == 1, "06 D10");
    check(modbus_write_registers(context, D0 + 20, 3, values) == 3, "10 D20 to D22");
    check(modbus_write_bit(context, Y0 + 1, 1) == 1, "05 Y1");
    check(modbus_write_bits(context, M0 + 20, 4, points) == 4, "0F M20 to M23");
    check(modbus_read_registers(context, D0 + 10, 1, words) == 1 && words[0] == 0xBEEF,
          "D10 read back");
    check(modbus_read_registers(context, D0 + 20, 3, words) == 3 && words[0] == 11 &&
              words[1] == 22 && words[2] == 33,
          "D20 to D22 read back");
    check(modbus_read_bits(context, M0 + 20, 4, bits) == 4 && bits[0] && !bits[1] && bits[2] &&
              bits[3],
          "M20 to M23 read back");
    check(modbus_read_bits(context, Y0 + 1, 1, bits) == 1 && bits[0], "Y1 read back");
}

static void expect_exception(int result, int code, const char *what)
{
    char line[128];
    snprintf(line, sizeof line, "%s: exception %02X (%s)", what, code,
             result == -1 ? modbus_strerror(errno) : "answered");
    check(result == -1 && errno == MODBUS_ENOBASE + code, line);
}

static void exceptions(modbus_t *context)
{
    uint16_t words[2];
    expect_exception(modbus_read_input_registers(context, 0, 1, words), MODBUS_EXCEPTION_ILLEGAL_FUNCTION,
                     "04");
    expect_exception(modbus_read_registers(context, D0 + 4095, 2, words),
                     MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS, "past D4095");
    expect_exception(modbus_read_registers(context, C200, 1, words),
                     MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE, "half a 32-bit counter");
    /* libmodbus sends no unit from 248 to 254, which get 0A. */
    modbus_set_slave(context, 9);
    expect_exception(modbus_read_registers(context, D0, 1, words), MODBUS_EXCEPTION_GATEWAY_TARGET,
                     "station 9, silent");
    modbus_set_slave(context, 1);
}

static void *poll_many(void *arg)
{
    const long index = (long)arg;
    modbus_t *context = connect_to(1 + (int)(index % 2));
    uint16_t words[10];
    long wrong = 0;
    for (int i = 0; i < 25; ++i) {
        if (modbus_read_registers(context, D0, 10, words) != 10 ||
            words[0] != (index % 2 ? 99 : 1234))
            wrong++;
    }
    modbus_close(context);
    modbus_free(context);
    return (void *)wrong;
}

static void many_clients(void)
{
    pthread_t threads[32];
    long wrong = 0;
    for (long i = 0; i < 32; ++i)
        pthread_create(&threads[i], NULL, poll_many, (void *)i);
    for (int i = 0; i < 32; ++i) {
        void *result;
        pthread_join(threads[i], &result);
        wrong += (long)result;
    }
    check(wrong == 0, "32 clients, 25 reads each");
}

static void leaves_mid_transaction(void)
{
    modbus_t *leaving = connect_to(1);
    /* 10 to D40: one register, 7777; no answer is waited for. */
    const uint8_t raw[] = {1, 0x10, 0x10, 0x28, 0x00, 0x01, 0x02, 0x1E, 0x61};
    modbus_send_raw_request(leaving, raw, sizeof raw);
    modbus_close(leaving);
    modbus_free(leaving);
    modbus_t *context = connect_to(1);
    uint16_t word = 0;
    for (int i = 0; i < 100 && word != 7777; ++i) {
        if (modbus_read_registers(context, D0 + 40, 1, &word) != 1)
            break;
        usleep(50000);
    }
    check(word == 7777, "a write whose client left still reaches the PLC");
    modbus_close(context);
    modbus_free(context);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    port = atoi(argv[1]);
    modbus_t *context = connect_to(1);
    reads(context);
    writes(context);
    exceptions(context);
    modbus_close(context);
    modbus_free(context);
    many_clients();
    leaves_mid_transaction();
    return failures == 0 ? 0 : 1;
}
