// The driver's exports, loaded at run time and resolved by their plain
// names, as an HMI host loads it.
#pragma once

#include "dvp_driver.h"

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace dvphost {

struct DriverApi {
    decltype(&::SetComInfo) setComInfo = nullptr;
    decltype(&::RegistCallBackFuncIntf) registerCallback = nullptr;
    decltype(&::ComCommunication) comCommunication = nullptr;
    decltype(&::DataCom) dataCom = nullptr;
    decltype(&::AddListOnceReadVar) addListOnceReadVar = nullptr;
    decltype(&::ReCreatReadVarList) reCreateReadVarList = nullptr;
    decltype(&::GetRegisterData) getRegisterData = nullptr;
    decltype(&::SetRegisterData) setRegisterData = nullptr;
};

// Where to look when no --driver is given: beside the executable (the build
// tree), then in the library directory of an installation.
QStringList DefaultDriverPaths(const QString &executableDir);

// Loads path (or the first default that loads) into library and resolves
// every export; false with a sentence naming the library and what failed.
bool LoadDriver(const QString &path, const QString &executableDir, QLibrary &library,
                DriverApi &api, QString &error);

} // namespace dvphost
