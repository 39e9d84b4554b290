#include "tools/host/line/driver_api.h"

namespace dvphost {

namespace {

template <typename Function>
bool Resolve(QLibrary &library, const char *name, Function &function, QString &error)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function)
        return true;
    error = QString("has no export %1").arg(QLatin1String(name));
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
        if (library.load()) {
            if (ResolveAll(library, api, error))
                return true;
            // Named as the user gave it: Qt's own names may add a prefix or suffix.
            error = path.isEmpty() ? QString("driver %1 %2").arg(library.fileName(), error)
                                   : QString("--driver \"%1\": %2, so it is not the driver "
                                             "library")
                                         .arg(path, error);
            return false;
        }
        failures.append(library.errorString());
    }
    const QString why = failures.join(QStringLiteral("; "));
    error = path.isEmpty() ? QString("cannot load the driver: %1").arg(why)
                           : QString("--driver \"%1\": cannot load it: %2").arg(path, why);
    return false;
}

} // namespace dvphost
