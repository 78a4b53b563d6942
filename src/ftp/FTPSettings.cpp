/*
 * Copies FTP connection settings between a backup set and a client in both directions, one set key
 * per client property. Applying resets the proxy when the set names none; storing writes every
 * proxy field as it is.
 */
#include "ftp/FTPSettings.h"

#include "ftp/TFTPCertificatePin.h"
#include "ftp/TFTPClient.h"
#include "settings/TCustomBackupFile.h"

void ApplyFTPSettings(const TCustomBackupFile &set, TFTPClient &client)
{
    client.SetHost(set.FTPHost());
    client.SetPort(set.FTPPort());
    client.SetUsername(set.FTPUser());
    client.SetPassword(set.FTPPassword());
    client.SetPassive(set.FTPPassive());
    client.SetUseTLS(set.FTPTLS());
    // The fingerprint goes straight into the client's pin object.
    client.CertificatePin().Pinned = set.FTPTLSFingerprint();
    TFTPProxySettings proxy; // no firewall unless the set names one
    const QString proxyHost = set.FTPProxy();
    // Port, type and credentials are read only together with a host, so firewall keys left over
    // without FTPProxy have no effect.
    if (!proxyHost.isEmpty()) {
        proxy.Host = proxyHost;
        proxy.Port = set.FTPProxyPort();
        proxy.ProxyType = set.FTPFWType();
        proxy.UserName = set.FTPFWUser();
        proxy.Password = set.FTPFWPassword();
    }
    client.SetProxySettings(proxy);
}

void StoreFTPSettings(const TFTPClient &client, TCustomBackupFile &set)
{
    const TFTPProxySettings &proxy = client.ProxySettings();
    set.SetFTPHost(client.Host());
    set.SetFTPPort(client.Port());
    set.SetFTPUser(client.Username());
    set.SetFTPPassword(client.Password());
    set.SetFTPPassive(client.Passive());
    set.SetFTPTLS(client.UseTLS());
    set.SetFTPTLSFingerprint(client.CertificatePin().Pinned);
    // An empty host is stored too, and ApplyFTPSettings reads it back as no firewall.
    set.SetFTPProxy(proxy.Host);
    set.SetFTPProxyPort(proxy.Port);
    set.SetFTPFWType(proxy.ProxyType);
    set.SetFTPFWUser(proxy.UserName);
    set.SetFTPFWPassword(proxy.Password);
}
