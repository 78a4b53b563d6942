#pragma once

class TCustomBackupFile;
class TFTPClient;

// Configures the client from the current set's FTP keys. Without FTPProxy the client is left with no firewall at all,
// so nothing of a set applied before remains in it. FTPDirectory is the callers' business.
void ApplyFTPSettings(const TCustomBackupFile &set, TFTPClient &client);

// Writes the client's connection settings into the current set, unconditionally; FTPDirectory is not touched.
void StoreFTPSettings(const TFTPClient &client, TCustomBackupFile &set);
