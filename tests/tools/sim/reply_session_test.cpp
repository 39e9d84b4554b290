#include "tools/sim/reply_session.h"

#include "sim_frames.h"
#include "tools/sim/line_pacing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace dvpsim {
namespace {

using test::Ascii;

// A connection whose bytes have all arrived at once; its replies are noted
// with the client's name, in the order they went out.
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
    ReplySession::Sender sender(QString &order, QChar name)
    {
        return [this, &order, name](const QByteArray &frame) {
            order += name;
            sent.append(frame);
            sentAtNs.append(MonotonicNowNs());
            return true;
        };
    }
};

class ReplySessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "sim_tests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    // Runs the event loop until `done` or a generous time is up.
    static void RunUntil(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        look.start(1);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!done())
            loop.exec();
    }

    const QByteArray request = Ascii("010310000001");
};

TEST_F(ReplySessionTest, AClientThatSendsWithoutPauseLetsTheOthersIn)
{
    SimOptions options;
    LineService service(options);
    QString order;
    FakeClient busy, other;
    for (int i = 0; i < 10; ++i)
        busy.waiting += request;
    other.waiting = request;
    QObject owner;
    ReplySession busySession(service, "busy", busy.source(), busy.sender(order, 'b'), &owner);
    ReplySession otherSession(service, "other", other.source(), other.sender(order, 'o'), &owner);
    busySession.readable();
    otherSession.readable();
    RunUntil([&] { return order.size() == 11; });
    EXPECT_EQ(order, QStringLiteral("bbbbobbbbbb"));
}

TEST_F(ReplySessionTest, PacedRepliesGoOutNoSoonerThanTheirLineTime)
{
    SimOptions options;
    options.lineRate = 9600;
    LineService service(options);
    QString order;
    FakeClient client;
    client.waiting = request + request;
    QObject owner;
    ReplySession session(service, "c", client.source(), client.sender(order, 'c'), &owner);
    const qint64 arrivedNs = MonotonicNowNs();
    session.readable();
    RunUntil([&] { return order.size() == 2; });
    ASSERT_EQ(order, QStringLiteral("cc"));
    const int replyLength = 15; // :0103020000FA and CR LF
    const qint64 pairNs = 1000 * ReplyDelayUs(0, 9600, int(request.size()), replyLength);
    // The second request waits behind the first reply, as on a line.
    EXPECT_GE(client.sentAtNs.at(0) - arrivedNs, pairNs);
    EXPECT_GE(client.sentAtNs.at(1) - client.sentAtNs.at(0), pairNs);
}

TEST_F(ReplySessionTest, EchoGoesFirstAndTheCopyAfterTheReply)
{
    SimOptions options;
    options.faults.echo = true;
    options.faults.duplicateProbability = 1;
    options.faults.duplicateMaxMs = 10;
    LineService service(options);
    QString order;
    FakeClient client;
    client.waiting = request;
    QObject owner;
    ReplySession session(service, "c", client.source(), client.sender(order, 'c'), &owner);
    session.readable();
    // The echo and the reply go at once; the copy waits for a timer of its own.
    const QByteArray reply = Ascii("0103020000");
    EXPECT_EQ(client.sent, (QList<QByteArray>{request, reply}));
    RunUntil([&] { return order.size() == 3; });
    EXPECT_EQ(client.sent, (QList<QByteArray>{request, reply, reply}));
}

TEST_F(ReplySessionTest, CharactersUpToASecondApartMakeOneFrame)
{
    SimOptions options;
    LineService service(options);
    QString order;
    FakeClient client;
    QObject owner;
    ReplySession session(service, "c", client.source(), client.sender(order, 'c'), &owner);
    // A sleep, not the event loop: a loaded machine under wine leaves a
    // looping timer unfired for seconds, a sleep oversleeps by little.
    const auto arriveAfter = [&](int ms, const QByteArray &bytes) {
        QThread::msleep(ulong(ms));
        client.waiting += bytes;
        session.readable();
    };
    // Well past the half second the simulator used to allow, and far enough
    // under the second that a busy machine's late wake-up stays under it.
    client.waiting = request.left(7);
    session.readable();
    arriveAfter(700, request.mid(7));
    EXPECT_EQ(client.sent, QList<QByteArray>{Ascii("0103020000")});

    // Past a second the start is dropped; the next frame is answered.
    client.sent.clear();
    client.waiting = request.left(7);
    session.readable();
    arriveAfter(1100, request.mid(7));
    arriveAfter(0, request);
    RunUntil([&] { return !client.sent.isEmpty(); });
    EXPECT_EQ(client.sent, QList<QByteArray>{Ascii("0103020000")});
}

} // namespace
} // namespace dvpsim
