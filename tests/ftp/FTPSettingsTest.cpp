/*
 * Tests the two bridges between a backup record's FTP keys and a TFTPClient. ApplyFTPSettings
 * loads the selected set into the client; StoreFTPSettings writes the client back into the
 * selected set. Describe flattens the whole client into one line, so each check covers every field
 * at once.
 */
#include "ftp/FTPSettings.h"
#include "ftp/TFTPClient.h"
#include "settings/TBackupFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Makes gtest print QString values as quoted text in failure messages.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The passwords are included so that a value left over from an earlier set also shows up in the
// line.
QString Describe(const TFTPClient &client)
{
    const TFTPProxySettings &p = client.ProxySettings();
    return QStringLiteral("%1:%2 %3/%4 passive=%5 fw=%6 %7:%8 %9/%10")
        .arg(client.Host())
        .arg(client.Port())
        .arg(client.Username(), client.Password())
        .arg(client.Passive())
        .arg(p.ProxyType)
        .arg(p.Host)
        .arg(p.Port)
        .arg(p.UserName, p.Password);
}

// The second set stores only a host, a firewall kind and a firewall user. Even so, after the full
// set was applied, the client must show port 21, passive on, kind 0 and empty firewall fields.
// Keys missing from a set are therefore reset, not kept, and firewall fields count only when
// FTPProxy is set.
TEST(FTPSettings, ApplyLeavesNothingOfThePreviousSet)
{
    QTemporaryDir dir;
    TBackupFile record;
    record.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    record.SelectSet(QStringLiteral("Mit Firewall"));
    record.SetFTPHost(QStringLiteral("ftp.example.org"));
    record.SetFTPPort(2121);
    record.SetFTPUser(QStringLiteral("bob"));
    record.SetFTPPassword(QStringLiteral("pw"));
    record.SetFTPPassive(false);
    record.SetFTPProxy(QStringLiteral("fw.example.org"));
    record.SetFTPProxyPort(8021);
    record.SetFTPFWType(fpcmUserPass);
    record.SetFTPFWUser(QStringLiteral("fw"));
    record.SetFTPFWPassword(QStringLiteral("fwpw"));
    record.SelectSet(QStringLiteral("Ohne Firewall"));
    record.SetFTPHost(QStringLiteral("127.0.0.1"));
    record.SetFTPFWType(fpcmOpen); // without FTPProxy none of these counts
    record.SetFTPFWUser(QStringLiteral("alt"));

    TFTPClient client;
    record.SelectSet(QStringLiteral("Mit Firewall"));
    ApplyFTPSettings(record, client);
    EXPECT_EQ(Describe(client),
              QStringLiteral("ftp.example.org:2121 bob/pw passive=0 fw=4 fw.example.org:8021 fw/fwpw"));
    record.SelectSet(QStringLiteral("Ohne Firewall"));
    ApplyFTPSettings(record, client);
    EXPECT_EQ(Describe(client), QStringLiteral("127.0.0.1:21 / passive=1 fw=0 :0 /"));
}

// The record starts with a proxy host and a directory. Storing a client without proxy host or port
// clears those keys and the firewall password, but leaves FTPDirectory as it was.
TEST(FTPSettings, StoreWritesEveryKeyButTheDirectory)
{
    QTemporaryDir dir;
    TBackupFile record;
    record.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    record.SelectSet(QStringLiteral("Daten"));
    record.SetFTPDirectory(QStringLiteral("/sicherungen"));
    record.SetFTPProxy(QStringLiteral("alt.example.org"));

    TFTPClient client;
    client.SetHost(QStringLiteral("ftp.example.org"));
    client.SetPort(990);
    client.SetUsername(QStringLiteral("bob"));
    client.SetPassword(QStringLiteral("pw"));
    client.SetPassive(true);
    client.ProxySettings().ProxyType = fpcmSite;
    client.ProxySettings().UserName = QStringLiteral("fw");
    StoreFTPSettings(client, record);

    EXPECT_EQ(record.FTPHost(), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(record.FTPPort(), 990);
    EXPECT_EQ(record.FTPUser(), QStringLiteral("bob"));
    EXPECT_EQ(record.FTPPassword(), QStringLiteral("pw"));
    EXPECT_TRUE(record.FTPPassive());
    EXPECT_EQ(record.FTPProxy(), QString());
    EXPECT_EQ(record.FTPProxyPort(), 0);
    EXPECT_EQ(record.FTPFWType(), int(fpcmSite));
    EXPECT_EQ(record.FTPFWUser(), QStringLiteral("fw"));
    EXPECT_EQ(record.FTPFWPassword(), QString());
    EXPECT_EQ(record.FTPDirectory(), QStringLiteral("/sicherungen"));
}

} // namespace
