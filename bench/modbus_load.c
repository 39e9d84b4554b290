/* A Modbus TCP load on libmodbus: CLIENTS connections at once, each reading
 * the given blocks of holding registers in turn, back to back, for SECONDS.
 *
 *   dvp-modbus-load PORT CLIENTS SECONDS ADDRESS:COUNT...
 *
 * prints "requests N errors E seconds S median_us M p99_us P": the requests
 * answered with values, those answered otherwise, and the time from each
 * request to its answer over all clients. */
#include <modbus.h>

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMaxBlocks = 16, kMaxLatencies = 4000000 };

static int port, blocks, seconds;
static int addresses[kMaxBlocks], counts[kMaxBlocks];
static double *latencies;
static long latencyCount, errors;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void *run_client(void *arg)
{
    modbus_t *context = modbus_new_tcp("127.0.0.1", port);
    uint16_t words[125];
    long index = (long)arg, failed = 0;
    if (!context || modbus_connect(context) != 0) {
        fprintf(stderr, "cannot connect: %s\n", modbus_strerror(errno));
        exit(1);
    }
    modbus_set_slave(context, 1);
    modbus_set_response_timeout(context, 5, 0);
    const double end = now() + seconds;
    for (long step = index; now() < end; ++step) {
        const int block = (int)(step % blocks);
        const double began = now();
        const int got = modbus_read_registers(context, addresses[block], counts[block], words);
        const double took = now() - began;
        if (got != counts[block]) {
            failed++;
            continue;
        }
        pthread_mutex_lock(&lock);
        if (latencyCount < kMaxLatencies)
            latencies[latencyCount++] = took;
        pthread_mutex_unlock(&lock);
    }
    pthread_mutex_lock(&lock);
    errors += failed;
    pthread_mutex_unlock(&lock);
    modbus_close(context);
    modbus_free(context);
    return NULL;
}

static int by_value(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s PORT CLIENTS SECONDS ADDRESS:COUNT...\n", argv[0]);
        return 2;
    }
    port = atoi(argv[1]);
    const int clients = atoi(argv[2]);
    seconds = atoi(argv[3]);
    for (int i = 4; i < argc && blocks < kMaxBlocks; ++i, ++blocks) {
        if (sscanf(argv[i], "%i:%d", &addresses[blocks], &counts[blocks]) != 2)
            return 2;
    }
    latencies = malloc(sizeof(double) * kMaxLatencies);
    pthread_t threads[256];
    const double began = now();
    for (long i = 0; i < clients && i < 256; ++i)
        pthread_create(&threads[i], NULL, run_client, (void *)i);
    for (int i = 0; i < clients && i < 256; ++i)
        pthread_join(threads[i], NULL);
    const double took = now() - began;
    qsort(latencies, (size_t)latencyCount, sizeof(double), by_value);
    const double median = latencyCount ? latencies[latencyCount / 2] : 0;
    const double p99 = latencyCount ? latencies[latencyCount * 99 / 100] : 0;
    printf("requests %ld errors %ld seconds %.3f median_us %.1f p99_us %.1f\n", latencyCount,
           errors, took, median * 1e6, p99 * 1e6);
    return 0;
}
