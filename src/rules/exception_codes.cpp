#include "rules/exception_codes.h"

namespace dvp {

namespace {

const ExceptionCode *Find(int code)
{
    for (const ExceptionCode &row : kExceptionCodes) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

} // namespace

const char *ExceptionName(int code)
{
    const ExceptionCode *row = Find(code);
    return row ? row->name : "unknown";
}

bool IsFinalException(int code)
{
    const ExceptionCode *row = Find(code);
    return row && row->outcome == ExceptionOutcome::Final;
}

} // namespace dvp
