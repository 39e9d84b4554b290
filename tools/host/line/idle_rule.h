// When the communication thread may take every list for empty. The driver
// answers null once when it resets its write and once-read bursts with work
// still waiting, so only a second null answer in a row means there is
// nothing left to send.
#pragma once

namespace dvphost {

struct IdleStep {
    bool reportIdle = false; // every request announced up to emptySince() is served
    bool wait = false;       // until new work is announced
};

class IdleRule {
public:
    // A null answer of ComCommunication, asked at work epoch `epoch`.
    IdleStep nullAnswer(unsigned long long epoch);
    // After a null answer, with the epoch as it is now: work announced since
    // the first null answer starts the count again.
    void afterNullAnswer(unsigned long long epoch);
    void frameAnswer();
    unsigned long long emptySince() const { return emptySince_; }

private:
    int nullAnswers_ = 0;
    unsigned long long emptySince_ = 0;
};

} // namespace dvphost
