// One connection to the line: cuts its bytes into frames and answers them
// one at a time, each reply after its delay, in the order of the requests.
#pragma once

#include "tools/sim/frame_splitter.h"
#include "tools/sim/line_service.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

namespace dvpsim {

class ReplySession : public QObject {
public:
    using Sender = std::function<void(const QByteArray &)>;

    ReplySession(LineService &service, const QString &peer, Sender send, QObject *parent);

    void receive(const QByteArray &bytes);

private:
    void answerPending();

    LineService &service_;
    QString peer_;
    Sender send_;
    FrameSplitter splitter_;
    QElapsedTimer sinceLastBytes_;
    bool replying_ = false;
};

} // namespace dvpsim
