#include "tools/sim/reply_session.h"

#include "sim_frames.h"
#include "tools/sim/line_pacing.h"
#include "virtual_session_clock.h"

#include <gtest/gtest.h>

namespace dvpsim {
namespace {

using test::Ascii;
using test::VirtualSessionClock;

constexpr qint64 kMs = VirtualSessionClock::kMs;

// A connection whose bytes the test hands over; its replies are noted with
// the client's name and the clock's time, in the order they went out.
struct FakeClient {
    QByteArray waiting;
    QList<qint64> sentAtNs;
    QList<QByteArray> sent;

    ReplySession::Source source()
    {
        return [this](qint64 most) {
            const QByteArray taken = waiting.left(int(most));
            waiting.remove(0, int(taken.size()));
            return taken;
        };
    }
    ReplySession::Sender sender(QString &order, QChar name, const SessionClock &clock)
    {
        return [this, &order, name, &clock](const QByteArray &frame) {
            order += name;
            sent.append(frame);
            sentAtNs.append(clock.nowNs());
            return true;
        };
    }
};

class ReplySessionTest : public ::testing::Test {
protected:
    ReplySessionTest() : service(options) {}

    // A session of its own for client, on the test's clock.
    std::unique_ptr<ReplySession> SessionFor(FakeClient &client, QChar name)
    {
        return std::make_unique<ReplySession>(service, QString(name), client.source(),
                                              client.sender(order, name, clock), clock, nullptr);
    }
    // Bytes arrive on the connection at the clock's time.
    static void Arrive(FakeClient &client, ReplySession &session, const QByteArray &bytes)
    {
        client.waiting += bytes;
        session.readable();
    }

    SimOptions options;
    LineService service;
    VirtualSessionClock clock;
    QString order;
    const QByteArray request = Ascii("010310000001");
    const QByteArray reply = Ascii("0103020000");
};

TEST_F(ReplySessionTest, AClientThatSendsWithoutPauseLetsTheOthersIn)
{
    FakeClient busy, other;
    for (int i = 0; i < 10; ++i)
        busy.waiting += request;
    other.waiting = request;
    auto busySession = SessionFor(busy, 'b');
    auto otherSession = SessionFor(other, 'o');
    busySession->readable();
    otherSession->readable();
    clock.runAll();
    EXPECT_EQ(order, QStringLiteral("bbbbobbbbbb"));
}

TEST_F(ReplySessionTest, PacedRepliesGoOutAtTheirLineTime)
{
    options.lineRate = 9600;
    LineService paced(options);
    FakeClient client;
    ReplySession session(paced, "c", client.source(), client.sender(order, 'c', clock), clock,
                         nullptr);
    clock.advanceTo(5 * kMs);
    Arrive(client, session, request + request);
    EXPECT_TRUE(client.sent.isEmpty());
    clock.runAll();
    ASSERT_EQ(order, QStringLiteral("cc"));
    const qint64 pairNs = 1000 * ReplyDelayUs(0, 9600, int(request.size()), int(reply.size()));
    // The second request waits behind the first reply, as on a line.
    EXPECT_EQ(client.sentAtNs, (QList<qint64>{5 * kMs + pairNs, 5 * kMs + 2 * pairNs}));
}

TEST_F(ReplySessionTest, EchoGoesFirstAndTheCopyAfterTheReply)
{
    options.faults.echo = true;
    options.faults.duplicateProbability = 1;
    options.faults.duplicateMaxMs = 10;
    LineService faulty(options);
    FakeClient client;
    ReplySession session(faulty, "c", client.source(), client.sender(order, 'c', clock), clock,
                         nullptr);
    Arrive(client, session, request);
    // The echo and the reply go at once; the copy waits for a call of its own.
    EXPECT_EQ(client.sent, (QList<QByteArray>{request, reply}));
    clock.runAll();
    EXPECT_EQ(client.sent, (QList<QByteArray>{request, reply, reply}));
    EXPECT_LE(client.sentAtNs.at(2), 10 * kMs);
}

TEST_F(ReplySessionTest, CharactersUpToASecondApartMakeOneFrame)
{
    const struct {
        const char *name;
        qint64 gapMs;
        QList<QByteArray> sent; // after the rest and one more whole request
    } gaps[] = {
        {"well past the half second once allowed", 700, {Ascii("0103020000"), Ascii("0103020000")}},
        {"a second to the millisecond", 1000, {Ascii("0103020000"), Ascii("0103020000")}},
        {"past a second: the start is dropped", 1001, {Ascii("0103020000")}},
    };
    for (const auto &gap : gaps) {
        SCOPED_TRACE(gap.name);
        FakeClient client;
        order.clear();
        auto session = SessionFor(client, 'c');
        Arrive(client, *session, request.left(7));
        clock.advanceBy(gap.gapMs * kMs);
        Arrive(client, *session, request.mid(7));
        Arrive(client, *session, request);
        clock.runAll();
        EXPECT_EQ(client.sent, gap.sent);
    }
}

TEST_F(ReplySessionTest, IdleTimeCountsFromTheLastBytes)
{
    FakeClient client;
    auto session = SessionFor(client, 'c');
    clock.advanceBy(300 * kMs);
    EXPECT_EQ(session->idleMs(), 300);
    Arrive(client, *session, request.left(3));
    clock.advanceBy(40 * kMs);
    EXPECT_EQ(session->idleMs(), 40);
}

} // namespace
} // namespace dvpsim
