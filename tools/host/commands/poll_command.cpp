// dvp-host poll: the variables become the driver's cyclic read list; the
// communication thread reports each pass with the values it ended with, and
// a pass is printed while the next one runs.
#include "tools/host/presentation/csv_table.h"
#include "tools/host/commands/image_fetch.h"
#include "tools/host/presentation/live_screen.h"
#include "tools/host/presentation/output.h"
#include "tools/host/presentation/pass_outcome.h"
#include "tools/host/commands/session.h"
#include "tools/host/presentation/status_text.h"
#include "tools/host/presentation/terminal_view.h"
#include "tools/host/presentation/view_keys.h"

#include <atomic>
#include <csignal>

namespace dvphost {

namespace {

std::atomic<bool> g_interrupted{false};

extern "C" void OnInterrupt(int)
{
    g_interrupted.store(true);
}

// The pass the record ends, its exchanges counted over the whole poll; true
// when a job of it failed or the link was lost.
bool NoteNextPass(const PassRecord &record, bool multiStation, PassReport &pass)
{
    ++pass.pass;
    pass.scanMs = record.scanMs;
    pass.goodExchanges += record.goodExchanges;
    pass.failedExchanges += record.failedExchanges;
    pass.offScanExchanges += record.offScanExchanges;
    pass.started = record.started;
    pass.time = record.ended;
    pass.linkLoss = record.linkLoss;
    return ApplyPass(record, multiStation, pass.variables);
}

// The live view on a terminal, or lines that scroll where the terminal
// takes no cursor movements, or JSON or CSV.
class PollPrinter {
public:
    PollPrinter(const HostOptions &options, const ReportStyle &style)
        : options_(options), style_(style),
          view_(options.variables, style, PeerName(options.link), QDateTime::currentDateTime())
    {
        controls_.started = QDateTime::currentDateTime();
        controls_.unicode = OutputTakesUnicode();
        live_ = !options.json && !options.csv && OutputIsTerminal() && screen_.enter();
    }

    bool pass(const PassReport &pass)
    {
        if (options_.json)
            return PrintJson(PassJson(pass, style_));
        if (options_.csv)
            return PrintLines({CsvRow(pass, style_)});
        if (!live_)
            return PrintLines(PassLines(pass, style_) + QStringList{QString()});
        view_.notePass(pass);
        return draw(true);
    }

    // During a pass: a request out, what came of it, a reopen that failed.
    void lineEvent(const CommEvent &event)
    {
        if (!live_)
            return;
        if (event.kind == CommEvent::Sending)
            view_.noteSending(event.sending);
        else if (event.kind == CommEvent::Exchanged)
            view_.noteExchange(event.exchange, event.values, QDateTime::currentDateTime());
        else if (event.kind == CommEvent::ReopenFailed)
            view_.noteReopenFailed(event.error, event.nextTry);
    }

    // A link event is a line of its own; CSV output keeps to its rows: the
    // event goes to standard error there.
    bool linkEvent(const QString &lossReason, const QDateTime &nextTry)
    {
        const QDateTime now = QDateTime::currentDateTime();
        if (options_.json)
            return PrintJson(LinkEventJson(lossReason, now));
        if (options_.csv) {
            PrintError(LinkEventLine(lossReason));
            return true;
        }
        if (!live_)
            return PrintLines({LinkEventLine(lossReason)});
        if (lossReason.isEmpty())
            view_.noteLinkRestored(now);
        else
            view_.noteLinkLost(lossReason, now, nextTry);
        return draw(true);
    }

    // After each event and between them: the keys, a resize, the clocks of
    // the screen. False once the user quits.
    bool idle()
    {
        if (!live_)
            return true;
        bool changed = screen_.size() != size_;
        for (const ViewKey key : keys_.decode(screen_.pendingKeys())) {
            changed = true;
            switch (key) {
            case ViewKey::Quit: return false;
            case ViewKey::ToggleTrends: controls_.trends = !controls_.trends; break;
            case ViewKey::ToggleSigned: controls_.signedBeside = !controls_.signedBeside; break;
            case ViewKey::NextPage: move(ViewMove::NextPage); break;
            case ViewKey::PreviousPage: move(ViewMove::PreviousPage); break;
            case ViewKey::FirstPage: move(ViewMove::FirstPage); break;
            case ViewKey::LastPage: move(ViewMove::LastPage); break;
            case ViewKey::NextStation: move(ViewMove::NextStation); break;
            case ViewKey::PreviousStation: move(ViewMove::PreviousStation); break;
            }
        }
        return draw(changed);
    }

    // A view that ran its passes to the end leaves the last one on the
    // screen, as lines; one the user left goes without a trace.
    bool end(const PassReport &last, bool passesDone)
    {
        const bool wasLive = live_;
        screen_.leave();
        live_ = false;
        return !wasLive || !passesDone || PrintLines(PassLines(last, style_));
    }

private:
    // A key or a resize is shown at once; the line's events, which may come
    // by the hundred a second, at most every kRedrawMs; an unchanged screen
    // is not sent again.
    bool draw(bool atOnce)
    {
        const QDateTime now = QDateTime::currentDateTime();
        if (!atOnce && drawn_.isValid() && drawn_.msecsTo(now) < kRedrawMs)
            return true;
        drawn_ = now;
        size_ = screen_.size();
        controls_.now = now;
        const ViewScreen screen = LayOutView(view_, size_, controls_);
        const bool same = screen.lines == shown_.lines;
        shown_ = screen;
        return same || screen_.draw(shown_.lines);
    }

    static constexpr int kRedrawMs = 50;

    // From the screen last drawn, as the user saw it.
    void move(ViewMove where) { controls_.firstElement = MovedFirstElement(shown_, where); }

    const HostOptions &options_;
    ReportStyle style_;
    PollView view_;
    ViewControls controls_;
    LiveScreen screen_;
    KeyDecoder keys_;
    bool live_ = false;
    ScreenSize size_;
    ViewScreen shown_;
    QDateTime drawn_;
};

} // namespace

std::function<PassValues()> PollValues(const DriverApi &api, const HostOptions &options)
{
    return [&api, &options] {
        PassValues values;
        values.reserve(int(options.variables.size()));
        for (const Variable &variable : options.variables)
            values.append(FetchValues(api, variable, options.style.wordOrder));
        return values;
    };
}

int RunPoll(Session &session)
{
    const HostOptions &options = session.options;
    PassReport pass;
    pass.variables = UnreadReports(options.variables);
    // Appended to a file that holds rows already, the rows go on under its header.
    const CsvOpening opening =
        options.csv ? OpenCsvTable(CsvHeader(pass.variables, session.style)) : CsvOpening::Open;
    if (opening == CsvOpening::Refused)
        return kExitUsage;
    bool outputOpen = opening == CsvOpening::Open;
    QList<ReadVarItem> items = ReadItems(options.variables);
    session.api.reCreateReadVarList(&items);
    session.loop.announceWork();
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    PollPrinter printer(options, session.style);
    bool anyGivenUp = false;
    bool quit = false;
    while (outputOpen && !quit && !g_interrupted.load()) {
        CommEvent event;
        if (!TakeEvent(session.loop, event)) {
            quit = !printer.idle();
            continue;
        }
        if (event.kind == CommEvent::LinkLost || event.kind == CommEvent::LinkRestored) {
            const QString reason = event.kind == CommEvent::LinkLost ? event.error : QString();
            anyGivenUp = anyGivenUp || event.kind == CommEvent::LinkLost;
            outputOpen = printer.linkEvent(reason, event.nextTry);
            continue;
        }
        if (event.kind != CommEvent::PassDone) {
            printer.lineEvent(event);
            quit = !printer.idle();
            continue;
        }
        anyGivenUp = NoteNextPass(event.pass, options.multiStation, pass) || anyGivenUp;
        outputOpen = printer.pass(pass);
        quit = !printer.idle();
        if (!outputOpen || (options.cycles > 0 && pass.pass >= options.cycles))
            break;
        session.loop.passConsumed();
    }
    const bool passesDone = options.cycles > 0 && pass.pass >= options.cycles;
    outputOpen = printer.end(pass, passesDone) && outputOpen;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // A reader that closed the output (| head) has seen what it wanted.
    if (!outputOpen)
        return kExitOk;
    if (passesDone && !pass.linkLoss.isEmpty())
        PrintError(QString("%1 passes done, the last with the link lost: %2")
                       .arg(pass.pass)
                       .arg(pass.linkLoss));
    return anyGivenUp ? kExitExchangeFailed : kExitOk;
}

} // namespace dvphost
