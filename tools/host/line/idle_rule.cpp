#include "tools/host/line/idle_rule.h"

namespace dvphost {

IdleStep IdleRule::nullAnswer(unsigned long long epoch)
{
    if (nullAnswers_++ == 0)
        emptySince_ = epoch;
    return {nullAnswers_ == 2, nullAnswers_ >= 2};
}

void IdleRule::afterNullAnswer(unsigned long long epoch)
{
    if (epoch != emptySince_)
        nullAnswers_ = 0;
}

void IdleRule::frameAnswer()
{
    nullAnswers_ = 0;
}

} // namespace dvphost
