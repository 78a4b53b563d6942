#include "app/cli/TRunCommand.h"
#include "platform/TDataFolders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

const char *const Usage = "Aufruf: quarvo-backup-cli [--ini PFAD] [--yes] run SATZ\n";

// The settings file in use when none is named: the current user's, else the one for all users.
QString DefaultIni()
{
    const TDataFolders folders;
    const QString user = folders.UserDataDir() + QStringLiteral("/Backup.ini");
    return QFileInfo::exists(user) ? user : folders.CommonDataDir() + QStringLiteral("/Backup.ini");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString ini;
    bool yes = false;
    while (!args.isEmpty() && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        if (option == u"--ini" && !args.isEmpty()) {
            ini = args.takeFirst();
        } else if (option == u"--yes") {
            yes = true;
        } else {
            std::fputs(Usage, stderr);
            return 2;
        }
    }
    if (args.size() == 2 && args.first() == u"run")
        return TRunCommand::Execute(ini.isEmpty() ? DefaultIni() : ini, args.at(1), yes);
    std::fputs(Usage, args.isEmpty() ? stdout : stderr);
    return args.isEmpty() ? 0 : 2;
}
