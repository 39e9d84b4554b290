#include "tools/host/driver_api.h"

namespace dvphost {

namespace {

template <typename Function>
bool Resolve(QLibrary &library, const char *name, Function &function, QString &error)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function)
        return true;
    error = QString("driver %1 has no export %2").arg(library.fileName(), QLatin1String(name));
    return false;
}

bool ResolveAll(QLibrary &library, DriverApi &api, QString &error)
{
    return Resolve(library, "SetComInfo", api.setComInfo, error)
        && Resolve(library, "RegistCallBackFuncIntf", api.registerCallback, error)
        && Resolve(library, "ComCommunication", api.comCommunication, error)
        && Resolve(library, "DataCom", api.dataCom, error)
        && Resolve(library, "AddListOnceReadVar", api.addListOnceReadVar, error)
        && Resolve(library, "ReCreatReadVarList", api.reCreateReadVarList, error)
        && Resolve(library, "GetRegisterData", api.getRegisterData, error)
        && Resolve(library, "SetRegisterData", api.setRegisterData, error);
}

} // namespace

QStringList DefaultDriverPaths(const QString &executableDir)
{
    return {executableDir + QStringLiteral("/dvpdriver"),
            executableDir + QStringLiteral("/" DVP_DRIVER_DIR_FROM_BIN "/dvpdriver")};
}

bool LoadDriver(const QString &path, const QString &executableDir, QLibrary &library,
                DriverApi &api, QString &error)
{
    const QStringList candidates =
        path.isEmpty() ? DefaultDriverPaths(executableDir) : QStringList{path};
    QStringList failures;
    for (const QString &candidate : candidates) {
        // The defaults name the library as its runtime package installs it
        // (libdvpdriver.so.1, or dvpdriver.dll where there is no version).
        if (path.isEmpty())
            library.setFileNameAndVersion(candidate, DVP_DRIVER_SOVERSION);
        else
            library.setFileName(candidate);
        if (library.load())
            return ResolveAll(library, api, error);
        failures.append(library.errorString());
    }
    error = QString("cannot load the driver: %1").arg(failures.join(QStringLiteral("; ")));
    return false;
}

} // namespace dvphost
