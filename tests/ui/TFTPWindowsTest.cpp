/*
 * Exercises the FTP windows. These are the status dialog with its progress bar, detail lines and
 * buttons; the connection dialog that edits a TFTPClient and tests a connection; and the file
 * manager window that lists, sorts, downloads, uploads and deletes. Servers are either a real
 * PyFtpServer rooted in a temporary folder, or a ScriptedFtpServer that replays fixed expected
 * commands and replies, so the commands a client sends can be checked. Prompts are recorded, the
 * file pickers are lambdas, and Prepare gives each client a local peer, short timeouts and an
 * event pump.
 */
#include "ftp/TFTPClient.h"
#include "platform/TDriveTypes.h"
#include "settings/TBackupFile.h"
#include "support/TListMountTable.h"
#include "support/TRecordingPrompts.h"
#include "support/TestFiles.h"
#include "support/ftp/FtpTestServers.h"
#include "ui/ftp/TFTPDlgIndy.h"
#include "ui/ftp/TFTPDownloadDlg.h"
#include "ui/ftp/TFTPFileList.h"
#include "ui/ftp/TFTPStatusDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace QuarvoTest;

namespace {

// Collects the text of each recorded prompt in the order shown.
QStringList Texts(const TRecordingPrompts &prompts)
{
    QStringList texts;
    for (const TPrompt &p : prompts.Shown)
        texts << p.Text;
    return texts;
}

// Reads column 0, the name, of each top-level row from top to bottom, so the result reflects the
// displayed sort order.
QStringList RowNames(const TFTPDownloadDlg &dlg)
{
    QStringList names;
    for (int i = 0; i < dlg.ListViewExt1->topLevelItemCount(); ++i)
        names << dlg.ListViewExt1->topLevelItem(i)->text(0);
    return names;
}

// Each name must match exactly one row. The current item follows each selected name without
// changing the selection, so after the loop it is the last name given.
void Select(TFTPDownloadDlg &dlg, const QStringList &names)
{
    dlg.ListViewExt1->clearSelection();
    for (const QString &name : names) {
        const auto found = dlg.ListViewExt1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        found.first()->setSelected(true);
        // NoUpdate moves only the current item; without it, setCurrentItem would replace the
        // selection built so far.
        dlg.ListViewExt1->setCurrentItem(found.first(), 0, QItemSelectionModel::NoUpdate);
    }
}

// A client that lets the window repaint while it waits and gives up quickly on a dead peer.
void Prepare(TFTPClient &client, int port)
{
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    client.SetUsername(QStringLiteral("backup"));
    client.SetPassword(QStringLiteral("geheim"));
    client.SetPassive(true);
    client.SetConnectTimeout(5000);
    client.SetReplyTimeout(10000);
    // Events are processed while the client waits, so the status window repaints and button clicks
    // reach their handlers during a transfer.
    client.ProcessMessages = [] { QCoreApplication::processEvents(); };
}

} // namespace

TEST(FTPStatusDlg, ProgressLinesAndClosing)
{
    TFTPStatusDlg status;
    status.ShowStatus();

    // Work of 250 out of a begin size of 1000 gives 25 percent.
    status.ClientWorkBegin(1000);
    status.ClientWork(250);
    EXPECT_EQ(status.ProgressBar1->value(), 25);
    status.ClientWorkEnd();
    EXPECT_EQ(status.ProgressBar1->value(), 100);
    status.ClientStatus(ftpReady, QStringLiteral("Transfer complete"));
    EXPECT_EQ(status.ProgressBar1->value(), 0) << "the next status event resets a full bar";

    // A download reports no size: without a range the bar waits for the end.
    status.SetProgressRange(0);
    // With a range of 0 the bar stays at 0 however much work is reported.
    status.ClientWorkBegin(0);
    status.ClientWork(5000);
    EXPECT_EQ(status.ProgressBar1->value(), 0);
    // Once the range is 10000, 5000 worked gives 50 percent.
    status.SetProgressRange(10000);
    status.ClientWork(5000);
    EXPECT_EQ(status.ProgressBar1->value(), 50);

    // The empty line adds nothing, the reply is split at CRLF into two lines, and the transfer
    // status adds no line; only the earlier ready status text precedes them.
    status.AddLine(QString());
    status.AddLine(QStringLiteral("226 eins\r\nzwei\r\n"));
    status.ClientStatus(ftpTransfer, QStringLiteral("Starting FTP transfer"));
    EXPECT_EQ(status.DetailLines(),
              (QStringList{QStringLiteral("Transfer complete"), QStringLiteral("226 eins"), QStringLiteral("zwei")}));

    // Hiding the details shrinks the window to the top of the memo; showing them again makes it
    // reach the memo's bottom edge plus a 5-pixel margin.
    status.ButtonDetails->click();
    EXPECT_FALSE(status.DetailsShown());
    EXPECT_EQ(status.ButtonDetails->text(), QStringLiteral("&Details ->"));
    EXPECT_EQ(status.height(), status.Memo1->geometry().top());
    status.ButtonDetails->click();
    EXPECT_EQ(status.height(), status.Memo1->geometry().bottom() + 1 + 5);

    bool cancelled = false;
    status.OnCancel = [&] { cancelled = true; };
    QTest::keyClick(&status, Qt::Key_Escape);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(status.isVisible()) << "Esc cancels, it does not close";

    // Close resets the window for its next use: details and status text cleared, Cancel enabled
    // again, while the range set above stays at 10000.
    status.ButtonCancel->setEnabled(false);
    status.SetStatusText(QStringLiteral("läuft"));
    status.ButtonClose->click();
    EXPECT_FALSE(status.isVisible());
    EXPECT_TRUE(status.DetailLines().isEmpty());
    EXPECT_TRUE(status.LabelStatus->text().isEmpty());
    EXPECT_TRUE(status.ButtonCancel->isEnabled());
    EXPECT_EQ(status.ProgressRange(), 10000);
}

TEST(FTPDlgIndy, LoadsSavesAndRefusesBadInput)
{
    TRecordingPrompts prompts;
    TFTPStatusDlg status;
    TFTPClient client;
    client.SetHost(QStringLiteral("ftp.example.org"));
    client.SetPort(2121);
    client.SetUsername(QStringLiteral("anna"));
    // A site-type proxy with host, port 8021, user and password, which the dialog shows as combo
    // index 1.
    client.SetProxySettings(
        {fpcmSite, QStringLiteral("fw.local"), 8021, QStringLiteral("fwuser"), QStringLiteral("x")});

    TFTPDlgIndy dlg(prompts, status);
    dlg.LoadFromClient(client);
    EXPECT_EQ(dlg.EditPort->text(), QStringLiteral("2121"));
    EXPECT_TRUE(dlg.CheckBoxFW->isChecked());
    EXPECT_TRUE(dlg.EditFWAdress->isEnabled());
    EXPECT_EQ(dlg.ComboBoxFWType->currentIndex(), 1);

    // Unchecking the firewall clears every firewall setting, and its port is not even read.
    dlg.CheckBoxFW->click();
    EXPECT_FALSE(dlg.EditFWPort->isEnabled());
    dlg.EditFWPort->setText(QStringLiteral("kaputt"));
    // accept validates the fields and writes them back into the client given to LoadFromClient.
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(client.ProxySettings().Host.isEmpty());
    EXPECT_EQ(client.ProxySettings().ProxyType, fpcmNone);
    EXPECT_EQ(client.ProxySettings().Port, 0);
    EXPECT_TRUE(prompts.Shown.isEmpty());

    struct Case
    {
        QString Port, FWPort;
        int FWType;
        QString Message;
    };
    // Each case has exactly one bad field: a port with a letter, a firewall port with a letter, or
    // no firewall type selected (index -1).
    const Case cases[] = {
        {QStringLiteral("21x"), QStringLiteral("0"), 0, QStringLiteral("'21x' ist kein gültiger Integerwert")},
        {QStringLiteral("21"), QStringLiteral("80a"), 0, QStringLiteral("'80a' ist kein gültiger Integerwert")},
        {QStringLiteral("21"), QStringLiteral("8021"), -1, QStringLiteral("Ungültiger Firewalltyp")},
    };
    for (const Case &c : cases) {
        TFTPClient target;
        TFTPDlgIndy bad(prompts, status);
        bad.LoadFromClient(target);
        bad.EditPort->setText(c.Port);
        // target starts without a proxy, so this click turns the firewall fields on.
        bad.CheckBoxFW->click();
        bad.EditFWPort->setText(c.FWPort);
        bad.ComboBoxFWType->setCurrentIndex(c.FWType);
        // The prompts are cleared and the result reset before each accept, so the checks see only
        // this case.
        prompts.Shown.clear();
        bad.setResult(QDialog::Rejected);
        bad.accept();
        EXPECT_NE(bad.result(), QDialog::Accepted) << c.Message.toStdString();
        ASSERT_EQ(prompts.Shown.size(), 1);
        EXPECT_EQ(prompts.Shown.first().Text, c.Message);
        EXPECT_EQ(prompts.Shown.first().Kind, TPromptKind::Error);
    }
}

TEST(FTPDlgIndy, ActionStoresIntoTheSetOnlyOnOK)
{
    QTemporaryDir dir;
    WriteBytes(dir.filePath(QStringLiteral("Backup.ini")), "[Main]\r\n");
    TListMountTable mounts;
    TDriveTypes drives(mounts);
    TRecordingPrompts prompts;
    TBackupFile set;
    set.SetPrompts(&prompts);
    set.SetDriveTypes(&drives);
    set.SetFileName(dir.filePath(QStringLiteral("Backup.ini")));
    set.SetFTPHost(QStringLiteral("alt.example.org"));
    set.SetFTPDirectory(QStringLiteral("/alt"));
    TFTPStatusDlg status;
    TFTPClient client;

    // Builds an exec callback that checks the set's values reached the dialog, changes the host,
    // directory and firewall, and then ends with accept or reject.
    auto edit = [](int result) {
        return [result](TFTPDlgIndy &dlg) {
            EXPECT_EQ(dlg.EditHost->text(), QStringLiteral("alt.example.org"));
            EXPECT_EQ(dlg.Directory(), QStringLiteral("/alt"));
            EXPECT_FALSE(dlg.CheckBoxFW->isChecked());
            dlg.EditHost->setText(QStringLiteral("neu.example.org"));
            dlg.SetDirectory(QStringLiteral("/neu"));
            dlg.CheckBoxFW->click();
            dlg.EditFWAdress->setText(QStringLiteral("fw"));
            dlg.EditFWPort->setText(QStringLiteral("8021"));
            dlg.ComboBoxFWType->setCurrentIndex(3);
            if (result == QDialog::Accepted)
                dlg.accept();
            else
                dlg.reject();
            return dlg.result();
        };
    };
    // Rejected leaves the set's FTP values as they were.
    EXPECT_FALSE(TFTPDlgIndy::ExecuteForSet(nullptr, set, client, prompts, status, edit(QDialog::Rejected)));
    EXPECT_EQ(set.FTPHost(), QStringLiteral("alt.example.org"));
    EXPECT_EQ(set.FTPDirectory(), QStringLiteral("/alt"));

    // Accepted stores host, directory, proxy host and port, and firewall type; combo index 3 is
    // stored as fpcmUserPass.
    EXPECT_TRUE(TFTPDlgIndy::ExecuteForSet(nullptr, set, client, prompts, status, edit(QDialog::Accepted)));
    EXPECT_EQ(set.FTPHost(), QStringLiteral("neu.example.org"));
    EXPECT_EQ(set.FTPDirectory(), QStringLiteral("/neu"));
    EXPECT_EQ(set.FTPProxy(), QStringLiteral("fw"));
    EXPECT_EQ(set.FTPProxyPort(), 8021);
    EXPECT_EQ(set.FTPFWType(), int(fpcmUserPass));
}

TEST(FTPDlgIndy, ConnectionTestShowsTheListingOrTheRefusal)
{
    QTemporaryDir root;
    WriteBytes(root.filePath(QStringLiteral("B0000.zip")), "PK");
    PyFtpServer server(root.path());
    // A port of 0 means the server did not start; its error output is printed.
    ASSERT_NE(server.Port(), 0) << server.Errors().toStdString();

    TRecordingPrompts prompts;
    TFTPStatusDlg status;
    TFTPClient edited;
    Prepare(edited, server.Port());
    TFTPDlgIndy dlg(prompts, status);
    dlg.LoadFromClient(edited);

    // The test connects a temporary client built from the dialog fields. It lists the directory
    // into the status details and shows one success prompt.
    dlg.ButtonTest->click();
    EXPECT_EQ(Texts(prompts), QStringList{QStringLiteral("Verbindungstest erfolgreich")});
    EXPECT_TRUE(status.isVisible());
    const QStringList lines = status.DetailLines();
    EXPECT_TRUE(lines.filter(QStringLiteral("B0000.zip")).size() == 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Connection established")));
    EXPECT_EQ(status.Client(), nullptr) << "the temporary client is gone";
    EXPECT_TRUE(dlg.OKBtn->isEnabled());

    status.CloseStatus();
    prompts.Shown.clear();
    // For a directory that does not exist there is no success prompt, and the server's refusal
    // appears in the details instead.
    dlg.SetDirectory(QStringLiteral("/gibt-es-nicht"));
    dlg.ButtonTest->click();
    EXPECT_TRUE(prompts.Shown.isEmpty());
    EXPECT_TRUE(status.DetailLines().contains(QStringLiteral("No such file or directory.")))
        << status.DetailLines().join(u'\n').toStdString();
    EXPECT_EQ(edited.Host(), QStringLiteral("127.0.0.1")) << "the test leaves the edited client alone";
}

TEST(FTPDlgIndy, ConnectionTestWithoutDirectorySendsNoCwd)
{
    // The greeting is followed by USER answered with 230, so the login needs no password step.
    const QJsonArray login{QJsonObject{{QStringLiteral("send"), QStringLiteral("220 hallo")}},
                           QJsonObject{{QStringLiteral("expect"), QStringLiteral("USER backup")},
                                       {QStringLiteral("reply"), QStringLiteral("230 ok")}}};
    // Lists, in order, the commands of a test with no directory set: binary type, NOOP, ASCII
    // type, passive mode, LIST with one data line, then binary type again.
    const QJsonArray script{
        QJsonObject{{QStringLiteral("expect"), QStringLiteral("TYPE I")},
                    {QStringLiteral("reply"), QStringLiteral("200 ok")}},
        QJsonObject{{QStringLiteral("expect"), QStringLiteral("NOOP")},
                    {QStringLiteral("reply"), QStringLiteral("200 ok")}},
        QJsonObject{{QStringLiteral("expect"), QStringLiteral("TYPE A")},
                    {QStringLiteral("reply"), QStringLiteral("200 ok")}},
        QJsonObject{{QStringLiteral("expect"), QStringLiteral("PASV")},
                    {QStringLiteral("pasv"), QStringLiteral("paren")}},
        QJsonObject{{QStringLiteral("expect"), QStringLiteral("LIST")},
                    {QStringLiteral("reply"), QStringLiteral("150 hier")},
                    {QStringLiteral("data"), QStringLiteral("-rw-r--r-- 1 u g 2 Jan 01 2024 eins.zip\r\n")},
                    {QStringLiteral("then"), QStringLiteral("226 fertig")}},
        QJsonObject{{QStringLiteral("expect"), QStringLiteral("TYPE I")},
                    {QStringLiteral("reply"), QStringLiteral("200 ok")}},
    };
    ScriptedFtpServer server(QuarvoTest::Session(login, script));
    ASSERT_NE(server.Port(), 0);
    TRecordingPrompts prompts;
    TFTPStatusDlg status;
    TFTPClient edited;
    Prepare(edited, server.Port());
    TFTPDlgIndy dlg(prompts, status);
    dlg.LoadFromClient(edited);
    dlg.ButtonTest->click();
    EXPECT_EQ(Texts(prompts), QStringList{QStringLiteral("Verbindungstest erfolgreich")});
    const QStringList received = server.Received();
    // Confirms that the client sent no CWD.
    EXPECT_TRUE(received.filter(QStringLiteral("CWD")).isEmpty()) << received.join(u'\n').toStdString();
    EXPECT_TRUE(received.contains(QStringLiteral("LIST")));
}

TEST(FTPDownloadDlg, SizeTextAndPlainNames)
{
    // Sizes are given in whole kilobytes and never below 1: 0 and 1023 give 1; 1600 / 1024 = 1.56
    // gives 2; 5000000 / 1024 = 4882.8 gives 4.883 with a thousands dot.
    EXPECT_EQ(TFTPDownloadDlg::SizeText(0), QStringLiteral("1 KB"));
    EXPECT_EQ(TFTPDownloadDlg::SizeText(1023), QStringLiteral("1 KB"));
    EXPECT_EQ(TFTPDownloadDlg::SizeText(1600), QStringLiteral("2 KB"));
    EXPECT_EQ(TFTPDownloadDlg::SizeText(5000000), QStringLiteral("4.883 KB"));
    // Dot names, either kind of separator and the empty name are refused; a name that merely
    // starts with two dots is allowed.
    for (const char *bad : {".", "..", "a/b", "..\\x", "../x", ""})
        EXPECT_FALSE(TFTPDownloadDlg::IsPlainFileName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(TFTPDownloadDlg::IsPlainFileName(QStringLiteral("B0001.zip")));
    EXPECT_TRUE(TFTPDownloadDlg::IsPlainFileName(QStringLiteral("..versteckt")));
}

// Puts five entries on a real server: two archives whose extensions differ in case, an empty file,
// and two directories with one file each. The folder and file pickers return whatever Folder and
// Files hold when they are called, so each test sets these before it triggers an action.
class FileManager : public ::testing::Test
{
protected:
    QTemporaryDir Root;
    QTemporaryDir Local;
    std::unique_ptr<PyFtpServer> Server;
    TRecordingPrompts Prompts;
    TFTPStatusDlg Status;
    TFTPClient Client;
    std::unique_ptr<TFTPDownloadDlg> Dlg;
    QString Folder;
    QStringList Files;

    void SetUp() override
    {
        WriteBytes(Root.filePath(QStringLiteral("B0001.zip")), QByteArray(1600, 'b'));
        WriteBytes(Root.filePath(QStringLiteral("a0000.ZIP")), QByteArray(3000, 'a'));
        WriteBytes(Root.filePath(QStringLiteral("leer.txt")), QByteArray());
        WriteBytes(Root.filePath(QStringLiteral("Ziel/drin.txt")), "drin");
        WriteBytes(Root.filePath(QStringLiteral("altes/x.txt")), "x");
        Server = std::make_unique<PyFtpServer>(Root.path());
        ASSERT_NE(Server->Port(), 0) << Server->Errors().toStdString();
        Prepare(Client, Server->Port());
        Dlg = std::make_unique<TFTPDownloadDlg>(Prompts, Status);
        Dlg->SelectFolder = [this](QWidget *, const QString &) -> std::optional<QString> { return Folder; };
        Dlg->SelectFiles = [this](QWidget *, const QString &) { return Files; };
        Dlg->SetClient(Client);
        Dlg->show();
    }

    void Connect()
    {
        // Connecting worked when the button turns into the disconnect button; on failure, the
        // status details are printed.
        Dlg->ButtonConnect->click();
        ASSERT_EQ(Dlg->ButtonConnect->text(), QStringLiteral("&Trennen"))
            << Status.DetailLines().join(u'\n').toStdString();
    }
};

TEST_F(FileManager, ListsSortsAndOpensDirectories)
{
    EXPECT_FALSE(Dlg->ActionUpload->isEnabled());
    Connect();
    // Directories come first, then files by name without regard to case, so a0000.ZIP comes before
    // B0001.zip.
    EXPECT_EQ(RowNames(*Dlg), (QStringList{QStringLiteral("Ziel"), QStringLiteral("altes"), QStringLiteral("a0000.ZIP"),
                                           QStringLiteral("B0001.zip"), QStringLiteral("leer.txt")}));
    EXPECT_EQ(Dlg->LabelDirectory->text(), QStringLiteral("/"));
    EXPECT_TRUE(Dlg->ActionUpload->isEnabled());
    EXPECT_TRUE(Dlg->ListViewExt1->DropAllowed());
    const auto found = Dlg->ListViewExt1->findItems(QStringLiteral("B0001.zip"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QTreeWidgetItem *b = found.first();
    // 1600 bytes shows as 2 KB, and column 5 holds the permissions in three groups.
    EXPECT_EQ(b->text(1), QStringLiteral("2 KB"));
    EXPECT_EQ(b->text(5), QStringLiteral("rw- r-- r--"));
    EXPECT_FALSE(b->text(2).isEmpty());

    // By size: directories still come first, then 0, 1600 and 3000 bytes.
    Dlg->SortBy(TFTPDownloadDlg::ColSize);
    EXPECT_EQ(RowNames(*Dlg), (QStringList{QStringLiteral("Ziel"), QStringLiteral("altes"), QStringLiteral("leer.txt"),
                                           QStringLiteral("B0001.zip"), QStringLiteral("a0000.ZIP")}));
    Dlg->SortBy(TFTPDownloadDlg::ColName);
    EXPECT_EQ(RowNames(*Dlg).at(2), QStringLiteral("a0000.ZIP"));

    // The first selected row decides: a directory first disables download and delete.
    Select(*Dlg, {QStringLiteral("Ziel"), QStringLiteral("leer.txt")});
    EXPECT_FALSE(Dlg->ActionDownload->isEnabled());
    EXPECT_FALSE(Dlg->ActionDelete->isEnabled());
    Select(*Dlg, {QStringLiteral("leer.txt")});
    EXPECT_TRUE(Dlg->ActionDownload->isEnabled());

    Select(*Dlg, {QStringLiteral("Ziel")});
    // Opening a directory row changes into it and lists it again, and the label shows the new
    // path.
    Dlg->OpenFocusedRow();
    EXPECT_EQ(RowNames(*Dlg), QStringList{QStringLiteral("drin.txt")});
    EXPECT_EQ(Dlg->LabelDirectory->text(), QStringLiteral("/Ziel"));

    // A second click disconnects, empties the list and disables upload.
    Dlg->ButtonConnect->click();
    EXPECT_EQ(Dlg->ButtonConnect->text(), QStringLiteral("&Verbinden"));
    EXPECT_EQ(Dlg->ListViewExt1->topLevelItemCount(), 0);
    EXPECT_FALSE(Dlg->ActionUpload->isEnabled());
    EXPECT_FALSE(Client.IsConnected());
}

TEST_F(FileManager, DownloadAsksBeforeOverwritingAndGoesOn)
{
    Connect();
    Folder = Local.path();
    WriteBytes(Local.filePath(QStringLiteral("B0001.zip")), "alt");
    Select(*Dlg, {QStringLiteral("B0001.zip"), QStringLiteral("a0000.ZIP")});
    // No to the overwrite question skips only B0001.zip; a0000.ZIP is downloaded anyway.
    Prompts.Answers = {pbNo};
    Dlg->ActionDownload->trigger();
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_EQ(Prompts.Shown.first().Text, QStringLiteral("Die Datei ") + Local.filePath(QStringLiteral("B0001.zip")) +
                                              QStringLiteral(" existiert bereits. Soll sie überschrieben werden?"));
    EXPECT_EQ(ReadBytes(Local.filePath(QStringLiteral("B0001.zip"))), QByteArray("alt"));
    EXPECT_EQ(ReadBytes(Local.filePath(QStringLiteral("a0000.ZIP"))), QByteArray(3000, 'a'));
    EXPECT_TRUE(Status.DetailLines().contains(QStringLiteral("Download B0001.zip 1600 bytes")));
    EXPECT_EQ(Status.ProgressRange(), 0);

    // a0000.ZIP now exists locally too, so both files ask before overwriting and two Yes answers
    // are queued.
    Prompts.Answers = {pbYes, pbYes};
    Dlg->ActionDownload->trigger();
    EXPECT_EQ(ReadBytes(Local.filePath(QStringLiteral("B0001.zip"))), QByteArray(1600, 'b'));
    EXPECT_TRUE(Dlg->ButtonConnect->isEnabled()) << "the busy frame gives the controls back";
}

TEST_F(FileManager, RefusesServerNamesThatAreNotPlainFileNames)
{
    // A name with two dots and a backslash is stored on the server but is not a plain file name
    // for the download.
    WriteBytes(Root.filePath(QStringLiteral("..\\boese.zip")), "evil");
    Connect();
    Folder = Local.path() + QStringLiteral("/in");
    QDir().mkpath(Folder);
    // The bad name sits between two good ones, so the test shows that it is skipped while the rest
    // still download.
    Select(*Dlg, {QStringLiteral("leer.txt"), QStringLiteral("..\\boese.zip"), QStringLiteral("B0001.zip")});
    Dlg->ActionDownload->trigger();
    EXPECT_TRUE(Status.DetailLines().contains(
        QStringLiteral("Der Name \"..\\boese.zip\" ist kein gültiger Dateiname und wird nicht heruntergeladen.")));
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/B0001.zip")));
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/leer.txt")));
    // Exactly the two good files arrive in the chosen subfolder, and none reach its parent.
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(Local.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(FileManager, UploadsAndDeletes)
{
    Connect();
    WriteBytes(Local.filePath(QStringLiteral("neu.zip")), "neu");
    // The file picker returns this single path; uploading puts it in the server root and adds its
    // row.
    Files = {Local.filePath(QStringLiteral("neu.zip"))};
    Dlg->ActionUpload->trigger();
    EXPECT_EQ(ReadBytes(Root.filePath(QStringLiteral("neu.zip"))), QByteArray("neu"));
    EXPECT_FALSE(Dlg->ListViewExt1->findItems(QStringLiteral("neu.zip"), Qt::MatchExactly).isEmpty());

    WriteBytes(Local.filePath(QStringLiteral("gezogen.txt")), "drop");
    // Dropping a local path uploads it the same way the picker route does.
    Dlg->ListViewExt1->OnDropFile(Local.filePath(QStringLiteral("gezogen.txt")));
    EXPECT_EQ(ReadBytes(Root.filePath(QStringLiteral("gezogen.txt"))), QByteArray("drop"));

    // A file and a directory: the file goes, the server's refusal for the directory is reported.
    Select(*Dlg, {QStringLiteral("altes"), QStringLiteral("neu.zip")});
    Prompts.Shown.clear();
    // No to the confirmation deletes nothing; the Yes that follows deletes.
    Prompts.Answers = {pbNo};
    QTest::keyClick(Dlg->ListViewExt1, Qt::Key_Delete);
    EXPECT_TRUE(QFile::exists(Root.filePath(QStringLiteral("neu.zip"))));
    Prompts.Answers = {pbYes};
    QTest::keyClick(Dlg->ListViewExt1, Qt::Key_Delete);
    EXPECT_EQ(Texts(Prompts),
              (QStringList(2, QStringLiteral("Sollen die markierten Dateien wirklich gelöscht werden?"))));
    EXPECT_FALSE(QFile::exists(Root.filePath(QStringLiteral("neu.zip"))));
    EXPECT_TRUE(QDir(Root.filePath(QStringLiteral("altes"))).exists());
    const QStringList lines = Status.DetailLines();
    const qsizetype at = lines.lastIndexOf(QStringLiteral("Delete altes"));
    ASSERT_GE(at, 0);
    ASSERT_LT(at + 1, lines.size());
    // The line after "Delete altes" is the server's reply, not a delete of another entry.
    EXPECT_TRUE(lines.at(at + 1).startsWith(QStringLiteral("Delete ")) == false) << "a refusal follows";
    EXPECT_TRUE(Dlg->ListViewExt1->findItems(QStringLiteral("neu.zip"), Qt::MatchExactly).isEmpty());
}

TEST_F(FileManager, CancelAbortsTheTransferAndClosingDisconnects)
{
    // 64 MiB keeps the transfer running after its first bytes reach the disk, so the cancel lands
    // in the middle of it.
    WriteBytes(Root.filePath(QStringLiteral("gross.bin")), QByteArray(64 * 1024 * 1024, 'g'));
    Connect();
    EXPECT_TRUE(Status.OnCancel != nullptr);
    Folder = Local.path();
    Select(*Dlg, {QStringLiteral("gross.bin")});
    const QString local = Local.filePath(QStringLiteral("gross.bin"));
    bool clicked = false;
    // The pump clicks Cancel once, as soon as the local file holds any bytes.
    Client.ProcessMessages = [&] {
        QCoreApplication::processEvents();
        if (!clicked && QFileInfo(local).size() > 0) {
            clicked = true;
            Status.ButtonCancel->click(); // routed to the window's cancel
        }
    };
    Dlg->ActionDownload->trigger();
    EXPECT_TRUE(Client.LastTransferAborted());
    EXPECT_TRUE(clicked);
    // The partial file is shorter than the full size, and the window stays open after the cancel.
    EXPECT_LT(QFileInfo(local).size(), 64 * 1024 * 1024);
    EXPECT_TRUE(Dlg->isVisible());
    Client.ProcessMessages = [] { QCoreApplication::processEvents(); };

    // Closing the window disconnects, hides the status dialog and clears its cancel hook.
    Dlg->close();
    EXPECT_FALSE(Client.IsConnected());
    EXPECT_FALSE(Status.isVisible());
    EXPECT_TRUE(Status.OnCancel == nullptr);
}

TEST(FTPDownloadDlg, DotDotGoesUpAndDotAndLinksAreHidden)
{
    auto step = [](const char *expect, const char *reply) {
        return QJsonObject{{QStringLiteral("expect"), QString::fromLatin1(expect)},
                           {QStringLiteral("reply"), QString::fromLatin1(reply)}};
    };
    auto list = [](const char *lines) {
        return QJsonObject{{QStringLiteral("expect"), QStringLiteral("LIST")},
                           {QStringLiteral("reply"), QStringLiteral("150 hier")},
                           {QStringLiteral("data"), QString::fromLatin1(lines)},
                           {QStringLiteral("then"), QStringLiteral("226 fertig")}};
    };
    const QJsonObject pasv{{QStringLiteral("expect"), QStringLiteral("PASV")},
                           {QStringLiteral("pasv"), QStringLiteral("paren")}};
    const QJsonArray login{QJsonObject{{QStringLiteral("send"), QStringLiteral("220 hallo")}},
                           step("USER backup", "230 ok")};
    // The listing holds ".", "..", a symbolic link and a file, and only ".." and a.zip are shown.
    // Opening ".." sends CWD with the current directory plus "/..", after three PWD queries.
    const QJsonArray script{
        step("TYPE I", "200 ok"),
        step("NOOP", "200 ok"),
        step("PWD", "257 \"/home\""),
        step("TYPE A", "200 ok"),
        pasv,
        list("drwxr-xr-x 2 u g 0 Jan 01 2024 .\r\n"
             "drwxr-xr-x 2 u g 0 Jan 01 2024 ..\r\n"
             "lrwxrwxrwx 1 u g 5 Jan 01 2024 zeiger -> a.zip\r\n"
             "-rw-r--r-- 1 u g 5 Jan 01 2024 a.zip\r\n"),
        step("TYPE I", "200 ok"),
        step("PWD", "257 \"/home\""),
        step("PWD", "257 \"/home\""),
        step("PWD", "257 \"/home\""),
        step("CWD /home/..", "250 ok"),
        step("TYPE A", "200 ok"),
        pasv,
        list("drwxr-xr-x 2 u g 0 Jan 01 2024 home\r\n"),
        step("TYPE I", "200 ok"),
        step("PWD", "257 \"/\""),
    };
    ScriptedFtpServer server(QuarvoTest::Session(login, script));
    ASSERT_NE(server.Port(), 0);
    TRecordingPrompts prompts;
    TFTPStatusDlg status;
    TFTPClient client;
    Prepare(client, server.Port());
    TFTPDownloadDlg dlg(prompts, status);
    dlg.SetClient(client);
    dlg.ButtonConnect->click();
    EXPECT_EQ(RowNames(dlg), (QStringList{QStringLiteral(".."), QStringLiteral("a.zip")}))
        << status.DetailLines().join(u'\n').toStdString();
    Select(dlg, {QStringLiteral("..")});
    dlg.OpenFocusedRow();
    EXPECT_EQ(RowNames(dlg), QStringList{QStringLiteral("home")});
    // The PWD reply after the change, "/", becomes the directory label.
    EXPECT_EQ(dlg.LabelDirectory->text(), QStringLiteral("/"));
    dlg.close();
    EXPECT_TRUE(server.Received().contains(QStringLiteral("CWD /home/..")));
}
