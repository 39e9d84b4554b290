#include <dvp_driver.h>

int main()
{
    return QueryFinishFlag() == 1 ? 0 : 1;
}
