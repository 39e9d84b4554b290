// The public header as a Windows host includes it (the import side; the DLL
// builds the export side): the record layouts 32-bit Qt 5 hosts share and
// the C calling convention of the exports.
#include "dvp_driver.h"

#include <type_traits>

static_assert(sizeof(void *) == 4, "a 32-bit target");
static_assert(sizeof(VarRequest) == 60, "VarRequest layout");
static_assert(sizeof(ComFrame) == 92, "ComFrame layout");
static_assert(offsetof(ComFrame, request) == 20, "ComFrame layout");
static_assert(std::is_same<decltype(&SetComInfo), void(__cdecl *)(ComInfo *)>::value,
              "exports use the C calling convention");
