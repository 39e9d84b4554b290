#include "tools/sim/sim_options.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace dvpsim {
namespace {

ParsedCommandLine Parse(const QStringList &arguments)
{
    return ParseSimCommandLine(QStringList{QStringLiteral("dvp-sim")} + arguments);
}

TEST(SimOptionsTest, DefaultsAreLoopbackTcpAndTheSerialLineOfThePlc)
{
    const ParsedCommandLine parsed = Parse({});
    ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << parsed.text.toStdString();
    const SimOptions &o = parsed.options;
    EXPECT_EQ(o.link, LinkKind::Tcp);
    EXPECT_EQ(o.tcpHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.tcpPort, 5020);
    EXPECT_EQ(o.line.baud, 9600);
    EXPECT_EQ(o.line.parity, 'E');
    EXPECT_EQ(o.line.dataBits, 7);
    EXPECT_EQ(o.line.stopBits, 1);
    EXPECT_EQ(o.stations, QList<int>{1});
    EXPECT_EQ(o.maxClients, 16);
    EXPECT_EQ(o.idleDropS, 180);
    EXPECT_FALSE(o.animate || o.log || o.faults.echo);
    EXPECT_EQ(o.faults.duplicateProbability, 0);
    EXPECT_EQ(o.faults.lateProbability, 0);
}

TEST(SimOptionsTest, ReadsEveryOption)
{
    const ParsedCommandLine parsed = Parse({"--serial",      "/dev/ttyUSB0",
                                            "--baud",        "19200",
                                            "--parity",      "n",
                                            "--data-bits",   "8",
                                            "--stop-bits",   "2",
                                            "--stations",    "1,3,3,2,5-7",
                                            "--drop",        "0.5",
                                            "--corrupt",     "0.25",
                                            "--exception",   "1",
                                            "--delay",       "20",
                                            "--seed",        "7",
                                            "--line-rate",   "9600",
                                            "--log",         "--animate",
                                            "--max-clients", "3",
                                            "--idle-drop",   "5",
                                            "--echo",        "--duplicate",
                                            "0.75:20",       "--late",
                                            "0.125:3000"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << parsed.text.toStdString();
    const SimOptions &o = parsed.options;
    EXPECT_EQ(o.link, LinkKind::Serial);
    EXPECT_EQ(o.serialDevice, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(o.line.baud, 19200);
    EXPECT_EQ(o.line.parity, 'N');
    EXPECT_EQ(o.line.dataBits, 8);
    EXPECT_EQ(o.line.stopBits, 2);
    EXPECT_EQ(o.stations, (QList<int>{1, 3, 2, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(o.faults.dropProbability, 0.5);
    EXPECT_DOUBLE_EQ(o.faults.corruptProbability, 0.25);
    EXPECT_DOUBLE_EQ(o.faults.exceptionProbability, 1.0);
    EXPECT_EQ(o.delayMs, 20);
    EXPECT_EQ(o.faults.seed, 7u);
    EXPECT_EQ(o.lineRate, 9600);
    EXPECT_EQ(o.maxClients, 3);
    EXPECT_EQ(o.idleDropS, 5);
    EXPECT_TRUE(o.log && o.animate && o.faults.echo);
    EXPECT_DOUBLE_EQ(o.faults.duplicateProbability, 0.75);
    EXPECT_EQ(o.faults.duplicateMaxMs, 20);
    EXPECT_DOUBLE_EQ(o.faults.lateProbability, 0.125);
    EXPECT_EQ(o.faults.lateMaxMs, 3000);

    // A copy comes within 10 ms unless told otherwise.
    const ParsedCommandLine plain = Parse({"--duplicate", "1"});
    ASSERT_EQ(plain.outcome, ParseOutcome::Run) << plain.text.toStdString();
    EXPECT_DOUBLE_EQ(plain.options.faults.duplicateProbability, 1.0);
    EXPECT_EQ(plain.options.faults.duplicateMaxMs, 10);
}

TEST(SimOptionsTest, ReadsTcpEndpoints)
{
    const struct {
        const char *argument;
        const char *host;
        int port;
    } cases[] = {
        {"6000", "127.0.0.1", 6000},     {"0.0.0.0:502", "0.0.0.0", 502},
        {"localhost:7", "127.0.0.1", 7}, {"[::1]:9", "::1", 9},
        {"0", "127.0.0.1", 0},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine parsed = Parse({"--tcp", c.argument});
        ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << c.argument;
        EXPECT_EQ(parsed.options.tcpHost, QString::fromLatin1(c.host)) << c.argument;
        EXPECT_EQ(parsed.options.tcpPort, c.port) << c.argument;
    }
}

TEST(SimOptionsTest, ReadsStartValues)
{
    const ParsedCommandLine parsed =
        Parse({"--stations", "1,2", "--set", "D100=5", "--set", "x17=1", "--set", "CV200=100000",
               "--set", "TV5=-1", "--set", "CV199=0x10", "--set", "2:M1536=1", "--set", "C5=1",
               "--set", "CV255=4294967295"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::Run) << parsed.text.toStdString();
    const struct {
        int station;
        Area area;
        int index;
        uint32_t value;
    } expected[] = {
        {0, Area::D, 100, 5},       {0, Area::X, 15, 1},
        {0, Area::CV32, 0, 100000}, {0, Area::TV, 5, 0xFFFF},
        {0, Area::CV, 199, 16},     {2, Area::M, 1536, 1},
        {0, Area::C, 5, 1},         {0, Area::CV32, 55, 0xFFFFFFFF},
    };
    const QList<InitialValue> &values = parsed.options.initialValues;
    ASSERT_EQ(int(values.size()), int(std::size(expected)));
    for (int i = 0; i < int(values.size()); ++i) {
        EXPECT_EQ(values[i].station, expected[i].station) << i;
        EXPECT_EQ(values[i].area, expected[i].area) << i;
        EXPECT_EQ(values[i].index, expected[i].index) << i;
        EXPECT_EQ(values[i].value, expected[i].value) << i;
    }

    PlcLine line{{1, PlcMemory()}, {2, PlcMemory()}};
    ApplyInitialValues(line, values);
    EXPECT_EQ(line[1].value(Area::D, 100), 5u);
    EXPECT_EQ(line[2].value(Area::D, 100), 5u);
    EXPECT_FALSE(line[1].bit(Area::M, 1536));
    EXPECT_TRUE(line[2].bit(Area::M, 1536));
}

// The same sentences as dvp-host's: --OPTION "VALUE": why.
TEST(SimOptionsTest, UsageErrorsNameTheBadArgumentAndWhy)
{
    const struct {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{"--tcp", "70000"}, "--tcp \"70000\": the port must be 0 to 65535"},
        {{"--tcp", "nohost:5"}, "--tcp \"nohost:5\": listen on an IP address or localhost"},
        {{"--tcp", "5", "--serial", "/dev/ttyS0"}, "--tcp and --serial exclude each other"},
        {{"--baud", "0"}, "--baud \"0\": expected a number from 50 to 4000000"},
        {{"--parity", "X"}, "--parity \"X\": expected N, E or O"},
        {{"--data-bits", "6"}, "--data-bits \"6\": expected a number from 7 to 8"},
        {{"--stop-bits", "3"}, "--stop-bits \"3\": expected a number from 1 to 2"},
        {{"--flow", "rts"}, "--flow \"rts\": expected none, hardware or software"},
        {{"--stations", "0"}, "--stations \"0\": expected stations 1 to 247"},
        {{"--stations", "1,,2"}, "--stations \"1,,2\": expected stations 1 to 247"},
        {{"--stations", "5-2"}, "--stations \"5-2\": the range 5-2 runs backwards"},
        {{"--drop", "1.5"}, "--drop \"1.5\": expected a number from 0 to 1"},
        {{"--corrupt", "x"}, "--corrupt \"x\": expected a number from 0 to 1"},
        {{"--delay", "-1"}, "--delay \"-1\": expected a number from 0 to 3600000"},
        {{"--seed", "-1"}, "--seed \"-1\": expected a whole number from 0"},
        {{"--line-rate", "0"}, "--line-rate \"0\": expected a number from 1 to 4000000"},
        {{"--max-clients", "0"}, "--max-clients \"0\": expected a number from 1 to"},
        {{"--idle-drop", "0"}, "--idle-drop \"0\": expected a number from 1 to 86400"},
        {{"--duplicate", "2"},
         "--duplicate \"2\": expected P[:MS], a number from 0 to 1 and milliseconds from 0 to "
         "3600000"},
        {{"--duplicate", "1:-1"}, "--duplicate \"1:-1\": expected P[:MS]"},
        {{"--duplicate", "1:5:5"}, "--duplicate \"1:5:5\": expected P[:MS]"},
        {{"--late", "0.5"}, "--late \"0.5\": expected P:MS, a number from 0 to 1 and milliseconds"},
        {{"--late", "x:100"}, "--late \"x:100\": expected P:MS"},
        {{"--late", "1:3600001"}, "--late \"1:3600001\": expected P:MS"},
        {{"--set", "X8=1"}, "--set \"X8=1\": \"X8\": X numbers are octal, X0 to X377"},
        {{"--set", "D10000=1"}, "--set \"D10000=1\": \"D10000\": D runs from D0 to D9999"},
        {{"--set", "M5=2"}, "--set \"M5=2\": \"2\": a point takes 0 or 1"},
        {{"--set", "D1=70000"},
         "--set \"D1=70000\": \"70000\" does not fit 16 bits (-32768 to 65535)"},
        {{"--set", "CV200=4294967296"},
         "--set \"CV200=4294967296\": \"4294967296\" does not fit 32 bits"},
        {{"--set", "CV256=1"}, "--set \"CV256=1\": \"CV256\": CV runs from CV0 to CV255"},
        {{"--set", "Q1=1"}, "--set \"Q1=1\": unknown device \"Q\""},
        {{"--set", "3:D1=1"}, "--set \"3:D1=1\": expected a station of --stations"},
        {{"--set", "D1"}, "--set \"D1\": expected [STATION:]VAR=VALUE"},
        {{"extra"}, "unexpected argument \"extra\""},
        {{"--nope"}, "Unknown option 'nope'"},
    };
    for (const auto &c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(parsed.outcome, ParseOutcome::UsageError) << shown;
        EXPECT_TRUE(parsed.text.startsWith(QString::fromLatin1(c.message)))
            << shown << ": " << parsed.text.toStdString();
    }
}

TEST(SimOptionsTest, HelpDocumentsEveryOption)
{
    // The help text names the program, which Qt 5 takes from the application.
    int argc = 1;
    char name[] = "dvp-sim";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const ParsedCommandLine parsed = Parse({"--help"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::Help);
    EXPECT_EQ(Parse({"--version"}).outcome, ParseOutcome::Version);
    for (const char *option :
         {"--tcp",       "--serial",    "--baud", "--parity",    "--data-bits",   "--stop-bits",
          "--flow",      "--stations",  "--set",  "--animate",   "--drop",        "--corrupt",
          "--exception", "--delay",     "--seed", "--line-rate", "--max-clients", "--log",
          "--echo",      "--duplicate", "--late", "--idle-drop"})
        EXPECT_TRUE(parsed.text.contains(QLatin1String(option))) << option;
}

} // namespace
} // namespace dvpsim
