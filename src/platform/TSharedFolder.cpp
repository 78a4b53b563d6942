/*
 * Checks and sets the ownership and modes that make a folder shared by one group, using POSIX
 * calls on paths encoded with QFile::encodeName. Prepare, which only root may run, sets up the
 * folder and its settings file. Share and NewFileMode are static and work from a stat of the
 * folder itself, so they need no group name. A file put into the folder takes the folder's group,
 * and gets mode 0660 only when the folder has the shared layout.
 */
#include "platform/TSharedFolder.h"

#include <QFile>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

TSharedFolder::TSharedFolder(QString folder, QString group)
    : FFolder(std::move(folder))
    , FGroup(std::move(group))
{}

bool TSharedFolder::Accessible() const
{
    // access checks the real user and group ids, not the effective ones.
    return ::access(Native(FFolder).constData(), R_OK | W_OK | X_OK) == 0;
}

bool TSharedFolder::IsMember() const
{
    const group *entry = ::getgrnam(FGroup.toLocal8Bit().constData());
    if (entry == nullptr)
        return false;
    const gid_t gid = entry->gr_gid;
    // The effective gid may be missing from the supplementary list, so it is tested on its own.
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // The list can change between the two calls. Only the got entries actually returned are
    // compared, and a failure (-1) compares none.
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

bool TSharedFolder::Prepare(const QString &fileName) const
{
    if (::geteuid() != 0)
        return false;
    const group *entry = ::getgrnam(FGroup.toLocal8Bit().constData());
    if (entry == nullptr)
        return false;
    const QByteArray folder = Native(FFolder);
    // Every step is tried even after a failure. Writing the call before "&& ok" keeps
    // short-circuiting from skipping it, while ok records any failure.
    bool ok = ::chown(folder.constData(), 0, entry->gr_gid) == 0;
    // Mode 02770 is setgid plus rwx for owner and group, with nothing for others.
    ok = ::chmod(folder.constData(), 02770) == 0 && ok;
    const QByteArray file = Native(FFolder + u'/' + fileName);
    struct stat st
    {
    };
    // A settings file that does not exist yet is not an error; only the folder is prepared then.
    if (::stat(file.constData(), &st) == 0) {
        // A uid of -1 leaves the file's owner unchanged.
        ok = ::chown(file.constData(), static_cast<uid_t>(-1), entry->gr_gid) == 0 && ok;
        ok = ::chmod(file.constData(), 0660) == 0 && ok;
    }
    return ok;
}

void TSharedFolder::Share(const QString &path)
{
    const QByteArray file = Native(path);
    const QByteArray folder = Native(path.left(path.lastIndexOf(u'/')));
    struct stat st
    {
    };
    // A folder that cannot be examined leaves the file untouched.
    if (::stat(folder.constData(), &st) != 0)
        return;
    // A member may hand the file to a group of their own; the result is not checked, as for the move itself.
    (void)::chown(file.constData(), static_cast<uid_t>(-1), st.st_gid);
    (void)::chmod(file.constData(), NewFileMode(QFile::decodeName(folder)));
}

bool TSharedFolder::GroupExists() const
{
    return ::getgrnam(FGroup.toLocal8Bit().constData()) != nullptr;
}

void TSharedFolder::CreateSystemGroup(const QString &group)
{
    // execute waits for groupadd to finish; its exit code is discarded.
    QProcess::execute(QStringLiteral("groupadd"), {QStringLiteral("--system"), group});
}

mode_t TSharedFolder::NewFileMode(const QString &folder)
{
    struct stat st
    {
    };
    // A folder that cannot be examined gives the owner-only mode.
    if (::stat(Native(folder).constData(), &st) != 0)
        return 0600;
    // For example, mode 02770 counts as shared and gives 0660. Mode 0770 lacks setgid and 02775
    // lets others read, so both give 0600.
    const bool shared = (st.st_mode & S_ISGID) != 0 && (st.st_mode & S_IRWXG) == S_IRWXG && (st.st_mode & S_IRWXO) == 0;
    return shared ? 0660 : 0600;
}
