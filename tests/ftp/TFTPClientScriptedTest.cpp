// The client against a scripted peer: login sequences, odd replies, aborts, broken connections, time-outs.

#include "ftp/TFTPClient.h"
#include "platform/EQuarvoError.h"
#include "support/ftp/FtpTestServers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using QuarvoTest::ScriptedFtpServer;

// Makes gtest print QString values as quoted text in failure messages.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A step in which the peer sends text without waiting for a command, such as the greeting.
QJsonObject Send(const QString &text)
{
    return {{QStringLiteral("send"), text}};
}

// The step's other keys come from extra, and "expect" overwrites any key of that name there. An
// empty reply leaves the "reply" key out, for steps whose answer is described by extra keys such
// as "pasv".
QJsonObject Expect(const QString &command, const QString &reply, const QJsonObject &extra = {})
{
    QJsonObject step = extra;
    step[QStringLiteral("expect")] = command;
    if (!reply.isEmpty())
        step[QStringLiteral("reply")] = reply;
    return step;
}

// The usual reply to each verb of a login.
QString ReplyTo(const QString &command)
{
    // The 331 to USER is what makes the client go on with PASS.
    if (command.startsWith(QLatin1String("USER ")))
        return QStringLiteral("331 Password required");
    if (command.startsWith(QLatin1String("PASS ")))
        return QStringLiteral("230 Logged in");
    if (command.startsWith(QLatin1String("TYPE ")))
        return QStringLiteral("200 Type set");
    return QStringLiteral("200 OK");
}

// What the client asks once logged in (the peer announces UTF8), ending with the transfer type.
QStringList AfterLogin(const QString &type = QStringLiteral("TYPE I"))
{
    return {QStringLiteral("FEAT"), QStringLiteral("OPTS UTF8 ON"), type};
}

// The reply steps must follow the same order as AfterLogin, since tests compare what the peer
// received against AfterLogin.
QJsonArray AfterLoginSteps(const QString &type = QStringLiteral("TYPE I"))
{
    QJsonArray steps = QuarvoTest::FeatureSteps();
    steps << Expect(type, ReplyTo(type));
    return steps;
}

// The type parameter lets a client set to ASCII end its login with TYPE A instead of TYPE I.
QJsonArray LoginScript(const QStringList &login, const QString &type = QStringLiteral("TYPE I"))
{
    QJsonArray steps{Send(QStringLiteral("220 Scripted peer ready"))};
    for (const QString &command : login)
        steps << Expect(command, ReplyTo(command));
    for (const QJsonValue &step : AfterLoginSteps(type))
        steps << step;
    return steps;
}

QJsonArray StandardLogin()
{
    return LoginScript({QStringLiteral("USER bob"), QStringLiteral("PASS pw")});
}

// The commands of StandardLogin().
constexpr qsizetype StandardLoginLength = 5;

// Credentials match StandardLogin; the five-second time-outs make a broken exchange fail within
// seconds instead of hanging the test.
void Configure(TFTPClient &client, int port)
{
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(port);
    client.SetUsername(QStringLiteral("bob"));
    client.SetPassword(QStringLiteral("pw"));
    client.SetConnectTimeout(5000);
    client.SetReplyTimeout(5000);
}

void ConnectPassive(TFTPClient &client, int port)
{
    Configure(client, port);
    client.SetPassive(true);
    client.Connect();
}

// Only EQuarvoError is caught, so any other exception still fails the test. The "(no error)" text
// lets EXPECT_EQ show that nothing was thrown at all.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EQuarvoError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

struct LoginCase
{
    // Shown through SCOPED_TRACE so a failing case can be identified.
    const char *Name;
    // One of the fpcm… firewall kinds.
    int ProxyType;
    bool FirewallHost; // connect to the firewall (the peer) instead of the server
    // Empty in the cases whose firewall needs no login of its own.
    const char *FirewallUser;
    const char *FirewallPassword;
    int ServerPort;       // the server's port as told to the firewall
    const char *Commands; // of the login, separated by "|"
};

// The parameter is an index into LoginCases.
class LoginSequence : public ::testing::TestWithParam<int>
{
};

// Worked examples: UserPass sends the user, firewall user and host joined by "@" in one USER, and
// "pw@fwpw" as PASS, but only "pw" when the firewall password is empty. UserSite with server port
// 2121 appends ":2121" to the host. Each kind with an empty firewall user leaves out the
// firewall's USER and PASS.
std::vector<LoginCase> LoginCases()
{
    return {
        {"UserSite", fpcmUserSite, true, "fw", "fwpw", 21, "USER fw|PASS fwpw|USER bob@ftp.example.org|PASS pw"},
        {"UserSiteOtherPort", fpcmUserSite, true, "fw", "fwpw", 2121,
         "USER fw|PASS fwpw|USER bob@ftp.example.org:2121|PASS pw"},
        {"Site", fpcmSite, true, "fw", "fwpw", 21, "USER fw|PASS fwpw|SITE ftp.example.org|USER bob|PASS pw"},
        {"SiteNoFirewallUser", fpcmSite, true, "", "", 21, "SITE ftp.example.org|USER bob|PASS pw"},
        {"Open", fpcmOpen, true, "fw", "fwpw", 21, "USER fw|PASS fwpw|OPEN ftp.example.org|USER bob|PASS pw"},
        {"OpenNoFirewallUser", fpcmOpen, true, "", "", 21, "OPEN ftp.example.org|USER bob|PASS pw"},
        {"UserPass", fpcmUserPass, true, "fw", "fwpw", 21, "USER bob@fw@ftp.example.org|PASS pw@fwpw"},
        {"UserPassNoFirewallPassword", fpcmUserPass, true, "fw", "", 21, "USER bob@fw@ftp.example.org|PASS pw"},
        {"Transparent", fpcmTransparent, true, "fw", "fwpw", 21, "USER fw|PASS fwpw|USER bob|PASS pw"},
        {"TransparentNoFirewallUser", fpcmTransparent, true, "", "", 21, "USER bob|PASS pw"},
    };
}

TEST_P(LoginSequence, SendsTheKindsCommands)
{
    const LoginCase c = LoginCases().at(size_t(GetParam()));
    SCOPED_TRACE(c.Name);
    // Splits the login commands into the exact lines the peer must receive, in order.
    const QStringList login = QString::fromLatin1(c.Commands).split(QLatin1Char('|'));
    ScriptedFtpServer peer(LoginScript(login));
    ASSERT_NE(peer.Port(), 0);
    const int port = peer.Port();
    TFTPClient client;
    Configure(client, c.FirewallHost ? c.ServerPort : port);
    if (c.FirewallHost)
        client.SetHost(QStringLiteral("ftp.example.org"));
    TFTPProxySettings proxy;
    proxy.ProxyType = c.ProxyType;
    proxy.Host = c.FirewallHost ? QStringLiteral("127.0.0.1") : QString();
    proxy.Port = c.FirewallHost ? port : 0;
    proxy.UserName = QString::fromLatin1(c.FirewallUser);
    proxy.Password = QString::fromLatin1(c.FirewallPassword);
    client.SetProxySettings(proxy);
    client.Connect();
    EXPECT_TRUE(client.IsConnected());
    client.Disconnect();
    EXPECT_EQ(peer.Received(), login + AfterLogin());
}

// One test instance for each index of LoginCases.
INSTANTIATE_TEST_SUITE_P(Kinds, LoginSequence, ::testing::Range(0, int(LoginCases().size())));

TEST(TFTPClientScripted, DirectConnectionKeepsLoginKind)
{
    // A firewall kind without firewall host: the peer is the server itself and hears user@host:port.
    // The peer answers every USER with 331, so the exact text is checked from what it recorded.
    QJsonArray steps{Send(QStringLiteral("220 ready")),
                     Expect(QStringLiteral("USER"), QStringLiteral("331 Password required")),
                     Expect(QStringLiteral("PASS pw"), QStringLiteral("230 Logged in"))};
    for (const QJsonValue &step : AfterLoginSteps())
        steps << step;
    ScriptedFtpServer peer(steps);
    ASSERT_NE(peer.Port(), 0);
    TFTPClient client;
    Configure(client, peer.Port());
    client.ProxySettings().ProxyType = fpcmUserSite;
    client.Connect();
    client.Disconnect();
    EXPECT_EQ(peer.Received(),
              QStringList({QStringLiteral("USER bob@127.0.0.1:%1").arg(peer.Port()), QStringLiteral("PASS pw")}) +
                  AfterLogin());
}

// A 230 or 232 to USER already means logged in, so the client must go straight on without sending
// PASS.
TEST(TFTPClientScripted, UserAcceptedWithoutPassword)
{
    for (const QString &reply : {QStringLiteral("230 Welcome"), QStringLiteral("232 Welcome, security ok")}) {
        QJsonArray steps{Send(QStringLiteral("220 ready")), Expect(QStringLiteral("USER bob"), reply)};
        for (const QJsonValue &step : AfterLoginSteps())
            steps << step;
        ScriptedFtpServer peer(steps);
        TFTPClient client;
        Configure(client, peer.Port());
        client.Connect();
        client.Disconnect();
        EXPECT_EQ(peer.Received(), QStringList{QStringLiteral("USER bob")} + AfterLogin());
    }
}

// Both kinds throw before any command is sent. The last two status reports, 3 and 4, are the
// Disconnecting and Disconnected seen in StatusTextsOfConnectAndDisconnect, so the client closes
// the connection it opened.
TEST(TFTPClientScripted, UnsupportedFirewallKindsFailAndDisconnect)
{
    const std::pair<int, QString> cases[] = {
        {fpcmHttpProxyWithFtp, QStringLiteral("Command not supported.")},
        {fpcmCustomProxy, QStringLiteral("OnCustomFTPProxy required but not assigned")},
    };
    for (const auto &[kind, message] : cases) {
        ScriptedFtpServer peer(QJsonArray{Send(QStringLiteral("220 ready"))});
        TFTPClient client;
        Configure(client, peer.Port());
        client.ProxySettings().ProxyType = kind;
        QStringList states;
        client.OnStatus = [&](TFTPStatus status, const QString &) { states << QString::number(status); };
        EXPECT_EQ(ErrorOf([&] { client.Connect(); }), message);
        EXPECT_FALSE(client.IsConnected());
        // Takes only the last two reports, since the earlier ones depend on how far the connect
        // got.
        EXPECT_EQ(states.mid(states.size() - 2), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
        EXPECT_TRUE(peer.Received().isEmpty());
    }
}

// The 331 reply names otp-md5 with sequence 99 and seed TeSt, so the client must answer with a
// one-time response made from the password instead of the password itself. The script accepts any
// PASS; the exact six-word line is checked afterwards as the second received command.
TEST(TFTPClientScripted, OneTimePasswordChallenge)
{
    QJsonArray steps{
        Send(QStringLiteral("220 ready")),
        Expect(QStringLiteral("USER bob"), QStringLiteral("331 Response to otp-md5 99 TeSt required for skey.")),
        Expect(QStringLiteral("PASS"), QStringLiteral("230 Logged in"))};
    for (const QJsonValue &step : AfterLoginSteps())
        steps << step;
    ScriptedFtpServer peer(steps);
    TFTPClient client;
    Configure(client, peer.Port());
    client.SetPassword(QStringLiteral("This is a test."));
    client.Connect();
    client.Disconnect();
    EXPECT_EQ(peer.Received().value(1), QStringLiteral("PASS BAIL TUFT BITS GANG CHEF THY"));
}

// Both the greeting and the rejection are multi-line replies. The error keeps each line's text
// without the codes, joined by a newline.
TEST(TFTPClientScripted, RejectedPasswordEndsConnectWithServerText)
{
    ScriptedFtpServer peer(
        QJsonArray{Send(QStringLiteral("220-Welcome\n220 ready")),
                   Expect(QStringLiteral("USER bob"), QStringLiteral("331 Password required")),
                   Expect(QStringLiteral("PASS pw"), QStringLiteral("530-Login incorrect.\n530 Try again."))});
    TFTPClient client;
    Configure(client, peer.Port());
    EXPECT_EQ(ErrorOf([&] { client.Connect(); }), QStringLiteral("Login incorrect.\nTry again."));
    EXPECT_FALSE(client.IsConnected());
}

// The second Disconnect adds no status report, so the list ends with one Disconnecting and one
// Disconnected.
TEST(TFTPClientScripted, StatusTextsOfConnectAndDisconnect)
{
    ScriptedFtpServer peer(StandardLogin());
    TFTPClient client;
    Configure(client, peer.Port());
    QStringList events;
    client.OnStatus = [&](TFTPStatus status, const QString &text) {
        events << QStringLiteral("%1 %2").arg(status).arg(text);
    };
    client.Connect();
    client.Disconnect();
    client.Disconnect(); // nothing when not connected
    EXPECT_EQ(events, (QStringList{QStringLiteral("0 Resolving hostname 127.0.0.1."),
                                   QStringLiteral("1 Connecting to 127.0.0.1."), QStringLiteral("2 Connected."),
                                   QStringLiteral("7 Connection established"), QStringLiteral("3 Disconnecting."),
                                   QStringLiteral("4 Disconnected.")}));
}

TEST(TFTPClientScripted, ListingOverPasvReplyWithoutParentheses)
{
    QJsonArray steps = StandardLogin();
    steps << Expect(QStringLiteral("TYPE A"), QStringLiteral("200 Type set"))
          << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("bare")}})
          << Expect(QStringLiteral("LIST"), QStringLiteral("150 Here it comes"),
                    {{QStringLiteral("data"), QStringLiteral("-rw-r--r-- 1 bob staff 1234 Mar 01 2024 B0000.zip\r\n")},
                     {QStringLiteral("then"), QStringLiteral("226 Done")}})
          << Expect(QStringLiteral("TYPE I"), QStringLiteral("200 Type set"));
    ScriptedFtpServer peer(steps);
    TFTPClient client;
    ConnectPassive(client, peer.Port());
    QStringList lines;
    client.ListDirectory(lines);
    client.Disconnect();
    EXPECT_EQ(lines, QStringList{QStringLiteral("-rw-r--r-- 1 bob staff 1234 Mar 01 2024 B0000.zip")});
    ASSERT_EQ(client.Entries().size(), 1u);
    EXPECT_EQ(client.Entries()[0].Name, QStringLiteral("B0000.zip"));
    EXPECT_EQ(client.Entries()[0].Size, 1234);
    EXPECT_EQ(peer.Received().mid(StandardLoginLength),
              (QStringList{QStringLiteral("TYPE A"), QStringLiteral("PASV"), QStringLiteral("LIST"),
                           QStringLiteral("TYPE I")}));
}

// With the transfer type already ASCII, the login ends in TYPE A and the listing sends no TYPE
// commands. Taking from StandardLoginLength - 1 starts the check at that last login command.
TEST(TFTPClientScripted, AsciiListingIsNotFramedByTypeCommands)
{
    QJsonArray steps = LoginScript({QStringLiteral("USER bob"), QStringLiteral("PASS pw")}, QStringLiteral("TYPE A"));
    steps << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("paren")}})
          << Expect(QStringLiteral("LIST"), QStringLiteral("125 Go"),
                    {{QStringLiteral("data"), QStringLiteral("B0000.zip\r\nB0001.zip\r\n")},
                     {QStringLiteral("then"), QStringLiteral("250 Done")}});
    ScriptedFtpServer peer(steps);
    TFTPClient client;
    Configure(client, peer.Port());
    client.SetPassive(true);
    client.SetTransferType(ftASCII);
    client.Connect();
    QStringList lines;
    client.ListDirectory(lines);
    client.Disconnect();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("B0000.zip"), QStringLiteral("B0001.zip")}));
    EXPECT_EQ(peer.Received().mid(StandardLoginLength - 1),
              (QStringList{QStringLiteral("TYPE A"), QStringLiteral("PASV"), QStringLiteral("LIST")}));
}

// What the server announces after the login decides how names travel: UTF-8 where it announces UTF8 (whatever it
// answers to OPTS UTF8 ON), Windows-1252 otherwise. The name the listing showed must then name that very file.
struct EncodingCase
{
    const char *Name;
    // The complete FEAT reply the peer sends.
    const char *FeatReply;
    const char *OptsReply; // nullptr: the client must not send OPTS UTF8 ON
    // Whether names must travel as UTF-8, which is also the peer's decoding after the "encoding"
    // step.
    bool Utf8;
};

// Prints only the case name in gtest's parameter output.
void PrintTo(const EncodingCase &c, std::ostream *out)
{
    *out << c.Name;
}

class NameEncoding : public ::testing::TestWithParam<EncodingCase>
{
};

// The "encoding" step switches the peer's own decoding after the feature exchange. The list,
// rename, delete and upload then each send the name in that code page. The upload needs no TYPE
// command because the listing already switched back to TYPE I. The DELE reply holds an umlaut too,
// so LastReplyText checks the decoding of incoming text as well.
TEST_P(NameEncoding, TheListedNameFindsTheSameFile)
{
    const EncodingCase c = GetParam();
    const QString listed = QStringLiteral("Sicherung-März.zip");
    const QString renamed = QStringLiteral("Sicherung-März-alt.zip");
    QJsonArray steps{Send(QStringLiteral("220 ready")),
                     Expect(QStringLiteral("USER bob"), ReplyTo(QStringLiteral("USER bob"))),
                     Expect(QStringLiteral("PASS pw"), ReplyTo(QStringLiteral("PASS pw"))),
                     Expect(QStringLiteral("FEAT"), QString::fromLatin1(c.FeatReply))};
    if (c.OptsReply)
        steps << Expect(QStringLiteral("OPTS UTF8 ON"), QString::fromLatin1(c.OptsReply));
    steps << QJsonObject{{QStringLiteral("encoding"), c.Utf8 ? QStringLiteral("utf-8") : QStringLiteral("cp1252")}}
          << Expect(QStringLiteral("TYPE I"), ReplyTo(QStringLiteral("TYPE I")))
          << Expect(QStringLiteral("TYPE A"), ReplyTo(QStringLiteral("TYPE A")))
          << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("paren")}})
          << Expect(QStringLiteral("LIST"), QStringLiteral("150 Here it comes"),
                    {{QStringLiteral("data"), QString(QStringLiteral("-rw-r--r-- 1 bob staff 10 Mar 01 2024 ") +
                                                      listed + QStringLiteral("\r\n"))},
                     {QStringLiteral("then"), QStringLiteral("226 Done")}})
          << Expect(QStringLiteral("TYPE I"), ReplyTo(QStringLiteral("TYPE I")))
          << Expect(QStringLiteral("RNFR"), QStringLiteral("350 Ready for destination name"))
          << Expect(QStringLiteral("RNTO"), QStringLiteral("250 Renamed"))
          << Expect(QStringLiteral("DELE"), QStringLiteral("250 ") + renamed + QStringLiteral(" gelöscht"))
          << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("paren")}})
          << Expect(QStringLiteral("STOR"), QStringLiteral("150 Ok to send"),
                    {{QStringLiteral("upload"), true}, {QStringLiteral("then"), QStringLiteral("226 Stored")}});
    ScriptedFtpServer peer(steps);
    ASSERT_NE(peer.Port(), 0);
    QTemporaryDir dir;
    QFile local(dir.filePath(QStringLiteral("neu.zip")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("zehn Bytes");
    local.close();

    TFTPClient client;
    ConnectPassive(client, peer.Port());
    QStringList lines;
    client.ListDirectory(lines);
    ASSERT_EQ(client.Entries().size(), 1u);
    const QString name = client.Entries()[0].Name;
    EXPECT_EQ(name, listed);
    // The name is used exactly as parsed from the listing, so any mismatch in decoding would show
    // up in RNFR.
    client.RenameRemoteFile(name, renamed);
    client.DeleteRemoteFile(renamed);
    EXPECT_EQ(client.LastReplyText(), renamed + QStringLiteral(" gelöscht"));
    client.Upload(local.fileName(), listed);
    client.Disconnect();

    // The peer decodes what it receives in its own code page, so a name in the other one would not read right.
    const QStringList received = peer.Received();
    const qsizetype rnfr = received.indexOf(QStringLiteral("RNFR ") + listed);
    ASSERT_GE(rnfr, 0) << received.join(u'\n').toStdString();
    EXPECT_EQ(received.mid(rnfr), (QStringList{QStringLiteral("RNFR ") + listed, QStringLiteral("RNTO ") + renamed,
                                               QStringLiteral("DELE ") + renamed, QStringLiteral("PASV"),
                                               QStringLiteral("STOR ") + listed, QStringLiteral("DATA 10")}));
    // "ä" is two bytes in UTF-8 and one byte in Windows-1252.
    const QByteArray umlaut = c.Utf8 ? QByteArray("\xC3\xA4") : QByteArray("\xE4");
    // The raw bytes of the RNFR line, at the same index as in the decoded list.
    EXPECT_EQ(peer.ReceivedBytes().value(rnfr), QByteArray("RNFR Sicherung-M") + umlaut + QByteArray("rz.zip"));
    EXPECT_EQ(received.contains(QStringLiteral("OPTS UTF8 ON")), c.OptsReply != nullptr);
}

// The lowercase "utf8" case shows that the feature is recognised in any case. Its refused OPTS
// reply shows that the announcement alone decides on UTF-8. The last four cases announce no UTF8,
// so the client sends no OPTS and uses Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Servers, NameEncoding,
    ::testing::Values(EncodingCase{"UTF8Announced", "211-Features:\n MDTM\n UTF8\n211 End", "200 UTF8 set to on", true},
                      EncodingCase{"UTF8AnnouncedOptsRefused", "211-Features:\n utf8\n211 End", "501 Invalid argument.",
                                   true},
                      EncodingCase{"FeaturesWithoutUTF8", "211-Features:\n MDTM\n SIZE\n211 End", nullptr, false},
                      EncodingCase{"SingleLineFeatures", "211 No features", nullptr, false},
                      EncodingCase{"FeatUnknown", "500 Unknown command.", nullptr, false},
                      EncodingCase{"FeatRefused", "502 Command not implemented.", nullptr, false}),
    [](const ::testing::TestParamInfo<EncodingCase> &param) { return std::string(param.param.Name); });

// The peer announces no UTF8, so names go as Windows-1252, which has no "Ł". Delete, rename and
// upload must each refuse before sending anything. The NOOP that follows is the next command the
// peer sees after the four login commands, so the exchange is still in step.
TEST(TFTPClientScripted, NamesTheServersCodePageCannotHoldAreNotSent)
{
    QJsonArray steps{Send(QStringLiteral("220 ready")),
                     Expect(QStringLiteral("USER bob"), ReplyTo(QStringLiteral("USER bob"))),
                     Expect(QStringLiteral("PASS pw"), ReplyTo(QStringLiteral("PASS pw")))};
    for (const QJsonValue &step : QuarvoTest::FeatureSteps(false))
        steps << step;
    steps << Expect(QStringLiteral("TYPE I"), ReplyTo(QStringLiteral("TYPE I")))
          << Expect(QStringLiteral("NOOP"), ReplyTo(QStringLiteral("NOOP")));
    ScriptedFtpServer peer(steps);
    ASSERT_NE(peer.Port(), 0);
    QTemporaryDir dir;
    QFile local(dir.filePath(QStringLiteral("neu.zip")));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.close();

    TFTPClient client;
    ConnectPassive(client, peer.Port());
    const QString refused = QStringLiteral("Der Name Łódź.zip enthält das Zeichen Ł, das der FTP-Server nicht "
                                           "darstellen kann (er verwendet Windows-1252 statt UTF-8).");
    EXPECT_EQ(ErrorOf([&] { client.DeleteRemoteFile(QStringLiteral("Łódź.zip")); }), refused);
    EXPECT_EQ(ErrorOf([&] { client.RenameRemoteFile(QStringLiteral("a.zip"), QStringLiteral("Łódź.zip")); }), refused);
    EXPECT_EQ(ErrorOf([&] { client.Upload(local.fileName(), QStringLiteral("Łódź.zip")); }), refused);
    client.SendNoop(); // the connection is still in step
    client.Disconnect();
    EXPECT_EQ(peer.Received().mid(4), QStringList{QStringLiteral("NOOP")}); // after USER, PASS, FEAT, TYPE I
}

// "hold" keeps the data connection open without sending. The 300 ms reply time-out also bounds how
// long the data may stall; the message gives it with a decimal comma. The client ends up
// disconnected.
TEST(TFTPClientScripted, StalledDataConnectionTimesOut)
{
    QJsonArray steps = StandardLogin();
    steps << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("paren")}})
          << Expect(QStringLiteral("RETR B0000.zip"), QStringLiteral("150 Opening"), {{QStringLiteral("hold"), true}});
    ScriptedFtpServer peer(steps);
    QTemporaryDir dir;
    TFTPClient client;
    ConnectPassive(client, peer.Port());
    client.SetReplyTimeout(300);
    EXPECT_EQ(ErrorOf([&] { client.Download(QStringLiteral("B0000.zip"), dir.filePath(QStringLiteral("B0000.zip"))); }),
              QStringLiteral("Die FTP-Datenübertragung steht seit 0,3 Sekunden still (Zeitüberschreitung)."));
    EXPECT_FALSE(client.IsConnected());
}

// In active mode the client sends PORT with its own address, 127,0,0,1, followed by the port. The
// peer records the uploaded size as "DATA 100000". OnWorkBegin must report write mode with the
// full size (-2 marks a wrong mode), and the last OnWork count must reach that size.
TEST(TFTPClientScripted, ActiveUploadSendsPortAndData)
{
    QJsonArray steps = StandardLogin();
    steps << Expect(QStringLiteral("PORT"), QStringLiteral("200 PORT ok"), {{QStringLiteral("port"), true}})
          << Expect(QStringLiteral("STOR up.bin"), QStringLiteral("150 Ok to send"),
                    {{QStringLiteral("upload"), true}, {QStringLiteral("then"), QStringLiteral("226 Stored")}});
    ScriptedFtpServer peer(steps);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("up.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'x'));
    file.close();

    TFTPClient client;
    Configure(client, peer.Port());
    client.SetPassive(false);
    client.Connect();
    qint64 begun = -1;
    qint64 last = -1;
    client.OnWorkBegin = [&](TWorkMode mode, qint64 expected) { begun = mode == wmWrite ? expected : -2; };
    client.OnWork = [&](TWorkMode, qint64 count) { last = count; };
    client.Upload(file.fileName(), QString()); // empty remote name: the local file's name
    client.Disconnect();
    const QStringList received = peer.Received();
    ASSERT_EQ(received.size(), StandardLoginLength + 3);
    EXPECT_TRUE(received[StandardLoginLength].startsWith(QLatin1String("PORT 127,0,0,1,")));
    EXPECT_EQ(received.mid(StandardLoginLength + 1),
              (QStringList{QStringLiteral("STOR up.bin"), QStringLiteral("DATA 100000")}));
    EXPECT_EQ(begun, 100000);
    EXPECT_EQ(last, 100000);
}

// ProcessMessages runs while the client waits, and its third call aborts the running download. The
// peer answers ABOR with two replies, 426 and 226, and the client must consume both. Otherwise the
// following CWD would read a stale reply instead of its own 250 "Directory changed". The handler
// is cleared before CWD so nothing aborts that command.
TEST(TFTPClientScripted, AbortDuringDownloadKeepsRepliesPaired)
{
    QJsonArray steps = StandardLogin();
    steps << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("paren")}})
          << Expect(QStringLiteral("RETR big.zip"), QStringLiteral("150 Opening"), {{QStringLiteral("hold"), true}})
          << Expect(QStringLiteral("ABOR"), QStringLiteral("426 Transfer aborted\n226 ABOR successful"))
          << QJsonObject{{QStringLiteral("close_data"), true}}
          << Expect(QStringLiteral("CWD backups"), QStringLiteral("250 Directory changed"));
    ScriptedFtpServer peer(steps);
    QTemporaryDir dir;
    TFTPClient client;
    ConnectPassive(client, peer.Port());
    QStringList events;
    client.OnStatus = [&](TFTPStatus status, const QString &text) {
        events << QStringLiteral("%1 %2").arg(status).arg(text);
    };
    int pumps = 0;
    client.ProcessMessages = [&] {
        if (++pumps == 3)
            client.AbortTransfer();
    };
    client.Download(QStringLiteral("big.zip"), dir.filePath(QStringLiteral("big.zip")));
    EXPECT_TRUE(client.LastTransferAborted());
    EXPECT_EQ(events, (QStringList{QStringLiteral("6 Starting FTP transfer"), QStringLiteral("7 Transfer complete"),
                                   QStringLiteral("8 Transfer aborted")}));
    client.ProcessMessages = nullptr;
    client.ChangeDirectory(QStringLiteral("backups"));
    EXPECT_EQ(client.LastReplyText(), QStringLiteral("Directory changed"));
    client.Disconnect();
    EXPECT_EQ(peer.Received().mid(StandardLoginLength),
              (QStringList{QStringLiteral("PASV"), QStringLiteral("RETR big.zip"), QStringLiteral("ABOR"),
                           QStringLiteral("CWD backups")}));
}

// The first wait already aborts, so RETR never goes out: only PASV precedes ABOR. The script
// expects a NOOP after ABOR that the test never asks for, so the abort itself brings it about; PWD
// comes from CurrentDirectory.
TEST(TFTPClientScripted, AbortBeforeTheDataFlowsSendsNoTransferCommand)
{
    QJsonArray steps = StandardLogin();
    steps << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("paren")}})
          << Expect(QStringLiteral("ABOR"), QStringLiteral("225 Nothing to abort"))
          << Expect(QStringLiteral("NOOP"), QStringLiteral("200 NOOP ok"))
          << Expect(QStringLiteral("PWD"), QStringLiteral("257 \"/\" is current"));
    ScriptedFtpServer peer(steps);
    QTemporaryDir dir;
    TFTPClient client;
    ConnectPassive(client, peer.Port());
    client.ProcessMessages = [&] { client.AbortTransfer(); };
    client.Download(QStringLiteral("B0000.zip"), dir.filePath(QStringLiteral("B0000.zip")));
    client.ProcessMessages = nullptr;
    EXPECT_TRUE(client.LastTransferAborted());
    EXPECT_EQ(client.CurrentDirectory(), QStringLiteral("/"));
    client.Disconnect();
    EXPECT_EQ(peer.Received().mid(StandardLoginLength), (QStringList{QStringLiteral("PASV"), QStringLiteral("ABOR"),
                                                                     QStringLiteral("NOOP"), QStringLiteral("PWD")}));
}

// ABOR with no transfer still gets a 225 reply. The path read from the quoted 257 reply proves
// that the ABOR and NOOP replies were consumed before PWD.
TEST(TFTPClientScripted, AbortWithoutTransferLeavesNoStrayReply)
{
    QJsonArray steps = StandardLogin();
    steps << Expect(QStringLiteral("ABOR"), QStringLiteral("225 No transfer to abort"))
          << Expect(QStringLiteral("NOOP"), QStringLiteral("200 NOOP ok"))
          << Expect(QStringLiteral("PWD"), QStringLiteral("257 \"/home/bob\" is the current directory"));
    ScriptedFtpServer peer(steps);
    TFTPClient client;
    Configure(client, peer.Port());
    client.Connect();
    client.AbortTransfer();
    EXPECT_EQ(client.CurrentDirectory(), QStringLiteral("/home/bob"));
    client.Disconnect();
}

// The peer sends part of the file, closes the data connection and replies 426. The exception
// carries that reply's text without its code, and the control connection stays usable, as the NOOP
// shows.
TEST(TFTPClientScripted, DroppedDataConnectionRaisesServerText)
{
    QJsonArray steps = StandardLogin();
    steps << Expect(QStringLiteral("PASV"), QString(), {{QStringLiteral("pasv"), QStringLiteral("paren")}})
          << Expect(QStringLiteral("RETR B0000.zip"), QStringLiteral("150 Opening"),
                    {{QStringLiteral("drop"), QStringLiteral("partial")},
                     {QStringLiteral("then"), QStringLiteral("426 Connection closed; transfer aborted.")}})
          << Expect(QStringLiteral("NOOP"), QStringLiteral("200 still here"));
    ScriptedFtpServer peer(steps);
    QTemporaryDir dir;
    TFTPClient client;
    ConnectPassive(client, peer.Port());
    EXPECT_EQ(ErrorOf([&] { client.Download(QStringLiteral("B0000.zip"), dir.filePath(QStringLiteral("x"))); }),
              QStringLiteral("Connection closed; transfer aborted."));
    EXPECT_TRUE(client.IsConnected());
    client.SendNoop();
    client.Disconnect();
}

// "silent" makes the peer take CWD x and never answer. After 300 ms the client gives up and
// disconnects, so later commands fail with "Not connected.". At least two ProcessMessages calls
// show the wait did not block.
TEST(TFTPClientScripted, SilentServerTimesOutAndDisconnects)
{
    QJsonArray steps = StandardLogin();
    steps << QJsonObject{{QStringLiteral("expect"), QStringLiteral("CWD x")}, {QStringLiteral("silent"), true}};
    ScriptedFtpServer peer(steps);
    TFTPClient client;
    Configure(client, peer.Port());
    client.Connect();
    client.SetReplyTimeout(300);
    int pumps = 0;
    client.ProcessMessages = [&] { ++pumps; };
    EXPECT_EQ(ErrorOf([&] { client.ChangeDirectory(QStringLiteral("x")); }),
              QStringLiteral("Der FTP-Server hat nicht innerhalb von 0,3 Sekunden geantwortet (Zeitüberschreitung)."));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_GE(pumps, 2); // the caller's messages kept running while it waited
    EXPECT_EQ(ErrorOf([&] { client.SendNoop(); }), QStringLiteral("Not connected."));
}

// "hangup" makes the peer close the control connection after reading NOOP, so the client sees the
// connection end instead of a reply.
TEST(TFTPClientScripted, ServerClosingControlConnection)
{
    QJsonArray steps = StandardLogin();
    steps << QJsonObject{{QStringLiteral("expect"), QStringLiteral("NOOP")}, {QStringLiteral("hangup"), true}};
    ScriptedFtpServer peer(steps);
    TFTPClient client;
    Configure(client, peer.Port());
    client.Connect();
    EXPECT_EQ(ErrorOf([&] { client.SendNoop(); }), QStringLiteral("Connection Closed Gracefully."));
    EXPECT_FALSE(client.IsConnected());
}

// Both early checks fail without any connection. The empty destination name is rejected because
// the local name is empty too, so none can be derived from it.
TEST(TFTPClientScripted, ErrorsWithoutServer)
{
    TFTPClient client;
    EXPECT_EQ(ErrorOf([&] { client.SendNoop(); }), QStringLiteral("Not connected."));
    EXPECT_EQ(ErrorOf([&] { client.Upload(QString(), QString()); }),
              QStringLiteral("The destination filename can not be empty"));

    QTcpServer probe; // a port nobody listens on any more
    // Port 0 lets the system pick a free port; closing the server right after leaves that port
    // with no listener, so the connect is refused. The message carries the system error number and
    // its text.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    Configure(client, port);
    EXPECT_EQ(ErrorOf([&] { client.Connect(); }), QStringLiteral("Socket Error # 111\nConnection refused."));
    EXPECT_FALSE(client.IsConnected());
}

} // namespace
