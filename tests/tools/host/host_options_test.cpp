#include "tools/host/commands/host_options.h"

#include "dvp_driver.h"

#include <gtest/gtest.h>

namespace dvphost {
namespace {

ParsedCommandLine Parse(const QStringList &arguments)
{
    return ParseCommandLine(QStringList{QStringLiteral("dvp-host")} + arguments);
}

// The line and the station are the PLC's factory setting for Modbus ASCII;
// the rest is the defaults record's, the times following --timeout.
TEST(HostOptionsTest, DefaultsAreThePlcsAsciiFactorySettingsAndTheRecords)
{
    const ParsedCommandLine parsed = Parse({"--serial", "/dev/ttyS0", "read", "D100"});
    ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << parsed.text.toStdString();
    const HostOptions &o = parsed.options;
    EXPECT_FALSE(o.link.tcp);
    EXPECT_EQ(o.link.device, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(o.link.line.baud, 9600);
    EXPECT_EQ(o.link.line.parity, 'E');
    EXPECT_EQ(o.link.line.dataBits, 7);
    EXPECT_EQ(o.link.line.stopBits, 1);
    EXPECT_EQ(o.link.line.flow, dvptools::FlowControl::None);
    EXPECT_EQ(o.station, 1);
    const HostOptions defaults;
    EXPECT_GT(defaults.link.timeoutMs, 0);
    EXPECT_EQ(o.link.timeoutMs, defaults.link.timeoutMs);
    EXPECT_EQ(o.link.settleMs, defaults.link.timeoutMs);
    EXPECT_EQ(o.link.longestWaitMs, 3 * defaults.link.timeoutMs);
    EXPECT_EQ(o.blockLength, defaults.blockLength);
    EXPECT_EQ(o.retryLimit, defaults.retryLimit);
    EXPECT_EQ(o.link.stripEcho, defaults.link.stripEcho);
    EXPECT_EQ(o.style.wordOrder, WordOrder::LowFirst);
    EXPECT_FALSE(o.binary || o.multiStation || o.json || o.link.log);
}

TEST(HostOptionsTest, ReadsFlowControlWordOrderAndTheFrameLog)
{
    const ParsedCommandLine parsed = Parse({"--serial", "/dev/ttyS0", "--flow", "hardware",
                                            "--word-order", "high", "--log", "read", "D0/f32"});
    ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << parsed.text.toStdString();
    EXPECT_EQ(parsed.options.link.line.flow, dvptools::FlowControl::Hardware);
    EXPECT_EQ(parsed.options.style.wordOrder, WordOrder::HighFirst);
    EXPECT_TRUE(parsed.options.link.log);
    EXPECT_EQ(parsed.options.variables.at(0).type, ValueType::F32);
    EXPECT_EQ(Parse({"--serial", "/dev/ttyS0", "--flow", "software", "read", "D0"})
                  .options.link.line.flow,
              dvptools::FlowControl::Software);
}

TEST(HostOptionsTest, AVariableWithItsOwnStationSwitchesToMultiStation)
{
    const ParsedCommandLine parsed =
        Parse({"poll", "D0:4", "--tcp", "10.0.0.7:502", "--station", "5", "M0@2", "--cycles", "3",
               "--interval", "50", "--binary", "--block", "8", "--retries", "0"});
    ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << parsed.text.toStdString();
    const HostOptions &o = parsed.options;
    EXPECT_EQ(o.command, Command::Poll);
    EXPECT_TRUE(o.link.tcp);
    EXPECT_EQ(o.link.host, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(o.link.port, 502);
    EXPECT_TRUE(o.multiStation);
    ASSERT_EQ(o.variables.size(), 2);
    EXPECT_EQ(o.variables.at(0).station, 5); // the default station filled in
    EXPECT_EQ(o.variables.at(1).station, 2);
    EXPECT_EQ(o.cycles, 3);
    EXPECT_EQ(o.intervalMs, 50);
    EXPECT_TRUE(o.binary);
    EXPECT_EQ(o.blockLength, 8);
    EXPECT_EQ(o.retryLimit, 0);
}

TEST(HostOptionsTest, TheSettleTimeFollowsTheTimeOutUnlessGiven)
{
    const struct {
        QStringList arguments;
        int settleMs;
    } cases[] = {
        {{"--timeout", "300"}, 300},
        {{"--settle", "50", "--timeout", "300"}, 50},
        {{"--settle", "0"}, 0},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine parsed =
            Parse(c.arguments + QStringList{"--tcp", "h:1", "read", "D0"});
        ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << parsed.text.toStdString();
        EXPECT_EQ(parsed.options.link.settleMs, c.settleMs) << c.arguments.join(' ').toStdString();
    }
}

TEST(HostOptionsTest, TheLongestWaitFollowsTheTimeOutAndEchoesAreLookedFor)
{
    const struct {
        QStringList arguments;
        int longestWaitMs;
        int lineRate;
        bool stripEcho;
    } cases[] = {
        {{"--timeout", "300"}, 900, 0, true},
        {{"--timeout", "300", "--echo", "auto"}, 900, 0, true},
        {{"--max-wait", "5000", "--line-rate", "1200", "--echo", "off"}, 5000, 1200, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ParsedCommandLine parsed =
            Parse(c.arguments + QStringList{"--tcp", "h:1", "read", "D0"});
        ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << parsed.text.toStdString();
        EXPECT_EQ(parsed.options.link.longestWaitMs, c.longestWaitMs);
        EXPECT_EQ(parsed.options.link.lineRate, c.lineRate);
        EXPECT_EQ(parsed.options.link.stripEcho, c.stripEcho);
    }
}

TEST(HostOptionsTest, OfflineBackOffDefaultsAndZeroKeepsStationsOnScan)
{
    const struct {
        QStringList arguments;
        int retryMs;
        int maxMs;
    } cases[] = {
        {{}, 1000, 30000},
        {{"--offline-retry", "0"}, 0, 30000},
        {{"--offline-retry", "250", "--offline-max", "250"}, 250, 250},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine parsed =
            Parse(c.arguments + QStringList{"--tcp", "h:1", "read", "D0"});
        ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << parsed.text.toStdString();
        EXPECT_EQ(parsed.options.offline.retryMs, c.retryMs) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.options.offline.maxMs, c.maxMs) << c.arguments.join(' ').toStdString();
    }
}

TEST(HostOptionsTest, TcpTargetsGiveTheHostAsTheSocketTakesIt)
{
    const struct {
        const char *target;
        const char *host;
        int port;
    } cases[] = {
        {"10.0.0.7:502", "10.0.0.7", 502},
        {"localhost:5020", "localhost", 5020},
        {"::1:5020", "::1", 5020},
        {"[::1]:5020", "::1", 5020},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine parsed = Parse({"--tcp", c.target, "read", "D0"});
        ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << c.target;
        EXPECT_EQ(parsed.options.link.host, QString::fromLatin1(c.host)) << c.target;
        EXPECT_EQ(parsed.options.link.port, c.port) << c.target;
    }
}

TEST(HostOptionsTest, WritesKeepTheirValuesAndDefaultStation)
{
    const ParsedCommandLine parsed =
        Parse({"--tcp", "h:1", "--station", "3", "write", "D100=1,2", "Y0=1"});
    ASSERT_EQ(parsed.outcome, ParsedCommandLine::Run) << parsed.text.toStdString();
    ASSERT_EQ(parsed.options.writes.size(), 2);
    EXPECT_EQ(parsed.options.writes.at(0).values, (QVector<qint64>{1, 2}));
    EXPECT_EQ(parsed.options.writes.at(1).variable.station, 3);
    EXPECT_FALSE(parsed.options.multiStation);
}

TEST(HostOptionsTest, UsageErrorsNameTheBadArgument)
{
    const struct {
        QStringList arguments;
        const char *words;
    } cases[] = {
        {{"--tcp", "h:1"}, "no command"},
        {{"--tcp", "h:1", "fetch", "D0"}, "fetch"},
        {{"read", "D0"}, "--tcp HOST:PORT or --serial"},
        {{"--tcp", "h:1", "--serial", "/dev/x", "read", "D0"}, "exclude"},
        {{"--tcp", "nohost", "read", "D0"}, "nohost"},
        {{"--tcp", "h:70000", "read", "D0"}, "h:70000"},
        {{"--tcp", "h:1", "read"}, "at least one variable"},
        {{"--tcp", "h:1", "write"}, "VAR=VALUE"},
        {{"--tcp", "h:1", "read", "X8"}, "X8"},
        {{"--tcp", "h:1", "--station", "abc", "read", "D0"}, "--station \"abc\""},
        {{"--tcp", "h:1", "--block", "0", "read", "D0"}, "--block \"0\""},
        {{"--tcp", "h:1", "--block", "1", "read", "CV200"}, "--block 1"},
        {{"--tcp", "h:1", "--binary", "poll", "D0", "CV200:2"}, "--binary cannot read 32-bit"},
        {{"--tcp", "h:1", "--timeout", "-5", "read", "D0"}, "--timeout"},
        {{"--tcp", "h:1", "--settle", "-1", "read", "D0"}, "--settle \"-1\""},
        {{"--serial", "/dev/x", "--parity", "X", "read", "D0"}, "--parity \"X\""},
        {{"--serial", "/dev/x", "--data-bits", "9", "read", "D0"}, "--data-bits"},
        {{"--tcp", "h:1", "--cycles", "2", "read", "D0"}, "poll only"},
        {{"--tcp", "h:1", "--hex", "--signed", "read", "D0"}, "exclude"},
        {{"--tcp", "h:1", "--frobnicate", "read", "D0"}, "frobnicate"},
        {{"--serial", "/dev/x", "--flow", "rts", "read", "D0"}, "--flow \"rts\""},
        {{"--tcp", "h:1", "--word-order", "big", "read", "D0"}, "--word-order \"big\""},
        {{"--tcp", "h:1", "--station"}, "station"},
        {{"--tcp", "h:1", "--offline-retry", "-1", "read", "D0"}, "--offline-retry \"-1\""},
        {{"--tcp", "h:1", "--offline-max", "0", "read", "D0"}, "--offline-max \"0\""},
        {{"--tcp", "h:1", "--offline-retry", "5000", "--offline-max", "2000", "read", "D0"},
         "--offline-max 2000 is shorter than --offline-retry 5000"},
        {{"--tcp", "h:1", "--timeout", "1000", "--max-wait", "500", "read", "D0"},
         "--max-wait 500 is shorter than --timeout 1000"},
        {{"--serial", "/dev/x", "--line-rate", "1200", "read", "D0"}, "its --baud"},
        {{"--tcp", "h:1", "--echo", "on", "read", "D0"}, "--echo \"on\""},
        {{"--tcp", "h:1", "--listen", "127.0.0.1:5020", "poll", "D0"}, "apply to serve only"},
        {{"--tcp", "h:1", "--map", "read", "D0"}, "apply to serve only"},
        {{"--tcp", "h:1", "--csv", "serve", "D0"}, "--csv"},
        {{"--tcp", "h:1", "serve", "--listen", "127.0.0.1:70000"}, "--listen"},
        {{"--tcp", "h:1", "serve", "--max-clients", "0"}, "--max-clients \"0\""},
        {{"--tcp", "h:1", "serve", "--max-age", "0"}, "--max-age \"0\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ParsedCommandLine parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.outcome, ParsedCommandLine::Error);
        EXPECT_TRUE(parsed.text.contains(QLatin1String(c.words))) << parsed.text.toStdString();
    }
}

TEST(HostOptionsTest, ServeListensOnLoopbackPort5020AndNeedsNoVariables)
{
    const ParsedCommandLine plain = Parse({"--tcp", "h:1", "serve"});
    ASSERT_EQ(plain.outcome, ParsedCommandLine::Run) << plain.text.toStdString();
    const ServeSettings &serve = plain.options.serve;
    EXPECT_EQ(plain.options.command, Command::Serve);
    EXPECT_EQ(serve.listenHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(serve.listenPort, 5020);
    EXPECT_TRUE(serve.learn);
    EXPECT_FALSE(serve.printMap);
    EXPECT_EQ(serve.maxAgeMs, 0) << "from the scan time";

    const ParsedCommandLine given = Parse(
        {"--tcp", "h:1", "serve", "D0:10", "--listen", "[::1]:1502", "--no-learn", "--max-age",
         "2500", "--max-clients", "70", "--idle-drop", "5", "--status-every", "0"});
    ASSERT_EQ(given.outcome, ParsedCommandLine::Run) << given.text.toStdString();
    EXPECT_EQ(given.options.serve.listenHost, QStringLiteral("::1"));
    EXPECT_EQ(given.options.serve.listenPort, 1502);
    EXPECT_FALSE(given.options.serve.learn);
    EXPECT_EQ(given.options.serve.maxAgeMs, 2500);
    EXPECT_EQ(given.options.serve.maxClients, 70);
    EXPECT_EQ(given.options.serve.idleDropSeconds, 5);
    EXPECT_EQ(given.options.serve.statusSeconds, 0);
    EXPECT_EQ(given.options.variables.size(), 1);
    EXPECT_EQ(Parse({"--tcp", "h:1", "serve", "--listen", "1502"}).options.serve.listenHost,
              QStringLiteral("127.0.0.1"));

    // The map needs no link.
    const ParsedCommandLine map = Parse({"serve", "--map"});
    ASSERT_EQ(map.outcome, ParsedCommandLine::Run) << map.text.toStdString();
    EXPECT_TRUE(map.options.serve.printMap);
}

} // namespace
} // namespace dvphost
