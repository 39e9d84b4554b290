#include "support/host_fixture.h"

#include <cstring>
#include <string>

namespace {

class CommunicationCycleTest : public HostFixture {
protected:
    void Fill(int writes, int onceReads, int readBlocks)
    {
        for (int i = 0; i < writes; ++i)
            ASSERT_GT(AddWrite(DevD, 100 + i, QByteArray(2, char(i)), 1), 0);
        for (int i = 0; i < onceReads; ++i)
            ASSERT_GT(AddOnceRead(DevD, 200 + i, 1, 0, i), 0);
        QList<ReadVarItem> items;
        for (int i = 0; i < readBlocks; ++i)
            items.append(Item(DevD, QString::number(1000 * i), 2));
        if (!items.isEmpty())
            Rebuild(items);
    }

    // One letter per call: the kind of job served, '-' when nothing was sent.
    std::string ServiceOrder(int calls)
    {
        std::string order;
        for (const ExchangeResult &exchange : RunExchanges(calls)) {
            if (!exchange.sent)
                order += '-';
            else
                order += exchange.jobKind == JobWrite ? 'W'
                    : exchange.jobKind == JobOnceRead ? 'O'
                                                      : 'R';
        }
        return order;
    }
};

TEST_F(CommunicationCycleTest, ServesWritesThenOnceReadsThenOneReadBlockInBursts)
{
    struct Case {
        int writes;
        int onceReads;
        int readBlocks;
        const char *order;
    } const cases[] = {
        {0, 0, 0, "---"},       {7, 0, 0, "WWWWW-WW-"}, {12, 12, 2, "WWWWWOOOOORWWWWWOOOOORWWOOR"},
        {6, 0, 2, "WWWWWRWRR"}, {0, 6, 1, "OOOOOROR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        RenewDriver();
        Fill(c.writes, c.onceReads, c.readBlocks);
        EXPECT_EQ(ServiceOrder(int(std::strlen(c.order))), c.order);
    }
}

TEST_F(CommunicationCycleTest, PendingFrameIsHandedOutAgainWhateverIsQueued)
{
    Fill(0, 0, 1);
    const ComFrame *pending = driver->ComCommunication();
    ASSERT_NE(pending, nullptr);
    const QByteArray sent = pending->frame;
    Fill(1, 1, 0);
    info.FrameVariant = 1;
    EXPECT_EQ(driver->ComCommunication(), pending);
    EXPECT_EQ(pending->frame, sent);
    EXPECT_EQ(driver->jobKind(), JobCyclicRead);
    EXPECT_EQ(driver->frameQueueSize(), 1);

    // A rejected reply leaves it at the head for the resend.
    QByteArray garbage("nonsense");
    ASSERT_EQ(driver->DataCom(&garbage, pending->replyLength)->status, StatusResendPending);
    EXPECT_EQ(driver->ComCommunication(), pending);
}

TEST_F(CommunicationCycleTest, FrameVariantIsReadWhenAJobStarts)
{
    Fill(0, 0, 1);
    const ExchangeResult ascii = Exchange();
    info.FrameVariant = 1;
    const ExchangeResult binary = Exchange();
    ASSERT_TRUE(ascii.sent && binary.sent);
    EXPECT_EQ(ascii.request.at(0), ':');
    EXPECT_EQ(binary.request.size(), 22);
    EXPECT_EQ(binary.request.at(0), 22);
}

// A read block's frames are built once and handed out pass after pass; every
// setting they depend on still takes effect when it did before.
TEST_F(CommunicationCycleTest, KeptFramesFollowTheSettings)
{
    const QByteArray toStation1(":010310000001EB\r\n");
    Plc(1).setValue(dvpsim::Area::D, 0, 0x1111);
    Plc(2).setValue(dvpsim::Area::D, 0, 0x2222);
    Rebuild({Item(DevD, QStringLiteral("0"), 1)});
    EXPECT_EQ(Exchange().request, toStation1);

    // What a host does to the entry it was handed reaches no later frame.
    ComFrame *handed = driver->ComCommunication();
    ASSERT_NE(handed, nullptr);
    handed->frame[1] = 'X';
    QByteArray reply = dvpsim::Answer(line, toStation1);
    ASSERT_EQ(driver->DataCom(&reply, int32_t(reply.size()))->status, 1);
    EXPECT_EQ(Exchange().request, toStation1);

    // The frame variant at the next job, both ways.
    info.FrameVariant = 1;
    EXPECT_EQ(Exchange().request.size(), 22);
    info.FrameVariant = 0;
    EXPECT_EQ(Exchange().request, toStation1);

    // Another request tag: the block's replies are only checked until the
    // tag is back.
    info.RequestTag = 5;
    Plc(1).setValue(dvpsim::Area::D, 0, 0x3333);
    EXPECT_EQ(Exchange().result.status, 100);
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), Words({0x1111}));
    info.RequestTag = 0;
    EXPECT_EQ(Exchange().result.status, 1);
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), Words({0x3333}));

    // The station at the next rebuild.
    info.Station = 2;
    EXPECT_EQ(Exchange().request, toStation1);
    Rebuild({Item(DevD, QStringLiteral("0"), 1)});
    EXPECT_EQ(Exchange().request, QByteArray(":020310000001EA\r\n"));
    EXPECT_EQ(Get(DevD, QStringLiteral("0"), 1), Words({0x2222}));
}

TEST_F(CommunicationCycleTest, BinaryWriteCountsItsOwnFrame)
{
    // A split read abandoned with none of its two frames answered.
    info.RetryLimit = 0;
    Rebuild({Item(DevD, QStringLiteral("4090"), 10)});
    DropNextReply();
    ASSERT_EQ(Exchange().result.status, StatusNothingReceived + 1);
    ASSERT_EQ(info.JobFrameCount, 2);

    info.FrameVariant = 1;
    ASSERT_EQ(AddWrite(DevD, 0, Words({0x1234}), 1), 1);
    ASSERT_NE(driver->ComCommunication(), nullptr);
    EXPECT_EQ(info.JobFrameCount, 1);
    EXPECT_EQ(info.CompletedFrameCount, 0);
    EXPECT_EQ(Exchange().result.status, StatusAccepted);
    EXPECT_TRUE(driver->writeListSnapshot().isEmpty());
    EXPECT_EQ(Exchange().jobKind, JobCyclicRead); // the write is not sent again
    EXPECT_EQ(Plc().value(dvpsim::Area::D, 0), 0x1234u);
}

} // namespace
