/*
 * Builds the user and shared data folder paths from two base folders by appending a fixed vendor
 * folder, the product name and the version. Each time a path is requested it creates the folder
 * with mkpath.
 */
#include "platform/TDataFolders.h"

#include "platform/ProgramVersion.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString Folder(const QString &base)
{
    const QString path = base + u"/Quarvo/" + ProgramVersion::ProductName() + u'/' + ProgramVersion::ProductVersion();
    QDir().mkpath(path);
    return path;
}

} // namespace

TDataFolders::TDataFolders()
    : TDataFolders(UserBase(), QStringLiteral("/var/lib"))
{}

TDataFolders::TDataFolders(const QString &userBase, const QString &commonBase)
    : FUserBase(userBase)
    , FCommonBase(commonBase)
{}

QString TDataFolders::UserBase()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString TDataFolders::UserDataDir() const
{
    return Folder(FUserBase);
}

QString TDataFolders::CommonDataDir() const
{
    return Folder(FCommonBase);
}
