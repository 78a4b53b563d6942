/*
 * Answers reads of one machine key from a registry export file: every read goes through Value,
 * which parses the file again whenever its modification time or size differs from the last parse,
 * then looks the key up as given and, failing that, below Wow6432Node. The typed readers turn the
 * raw TRegistryValue into a string, integer, flag or byte block.
 */
#include "settings/TRegistrySave.h"

#include "platform/EQuarvoError.h"
#include "platform/Windows1252.h"
#include "settings/TRegistryExport.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>

TRegistrySave::TRegistrySave() = default;
TRegistrySave::~TRegistrySave() = default;

void TRegistrySave::SetFileName(const QString &path)
{
    FFileName = path;
    // Drops the parsed export, so the next read parses the new file.
    FExport.reset();
}

const TRegistryValue *TRegistrySave::Value(const QString &name) const
{
    const QFileInfo info(FFileName);
    // A missing file also drops the cache, so a file that reappears is parsed afresh.
    if (FFileName.isEmpty() || !info.isFile()) {
        FExport.reset();
        return nullptr;
    }
    if (!FExport || info.lastModified() != FParsedModified || info.size() != FParsedSize) {
        auto parsed = std::make_unique<TRegistryExport>();
        // A file that fails to parse reads like a machine without the key.
        if (!parsed->LoadFromFile(FFileName)) {
            FExport.reset();
            return nullptr;
        }
        FExport = std::move(parsed);
        FParsedModified = info.lastModified();
        FParsedSize = info.size();
    }
    // A 32-bit program on 64-bit Windows finds its machine-wide key below Wow6432Node.
    for (const QString &path :
         {FKeyPath, QString(FKeyPath).replace(QStringLiteral("Software\\"), QStringLiteral("Software\\Wow6432Node\\"),
                                              Qt::CaseInsensitive)}) {
        // The first path whose key exists decides: if the plain key exists, a value missing there
        // returns null without trying Wow6432Node.
        if (FExport->HasMachineKey(path))
            return FExport->MachineValue(path, name);
    }
    return nullptr;
}

bool TRegistrySave::KeyExists() const
{
    // Called only to load or refresh FExport; the value it returns is not needed.
    Value(QString());
    if (!FExport)
        return false;
    return FExport->HasMachineKey(FKeyPath) ||
           FExport->HasMachineKey(QString(FKeyPath).replace(
               QStringLiteral("Software\\"), QStringLiteral("Software\\Wow6432Node\\"), Qt::CaseInsensitive));
}

QString TRegistrySave::ReadString(const QString &name) const
{
    const TRegistryValue *value = Value(name);
    if (!value)
        return QString();
    // Throws only for a value that exists with another type; a missing value gave the empty string
    // above.
    if (value->RegType != TRegistryValue::String && value->RegType != TRegistryValue::ExpandString)
        throw EQuarvoError(QStringLiteral("Ungültiger Datentyp für '%1'").arg(name));
    QString text;
    // Quoted text is used as is; hexadecimal bytes are decoded in the encoding their file used.
    if (value->IsText)
        text = value->Text;
    else if (value->Utf16)
        text = QStringDecoder(QStringDecoder::Utf16LE)(value->Data);
    else
        text = Windows1252::Decode(value->Data);
    // Stored strings end with a terminating zero; nothing after it belongs to the text.
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

bool TRegistrySave::ReadBool(const QString &name) const
{
    return ReadInteger(name, 0) != 0;
}

int TRegistrySave::ReadInteger(const QString &name, int defaultValue) const
{
    const TRegistryValue *value = Value(name);
    if (!value || value->RegType != TRegistryValue::DWord || value->Data.size() != 4)
        return defaultValue;
    quint32 number = 0;
    // Assembles the little-endian bytes, e.g. 02 01 00 00 gives 258; numbers above 0x7FFFFFFF come
    // out negative.
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | static_cast<quint8>(value->Data.at(i));
    return static_cast<int>(number);
}

bool TRegistrySave::ReadBinary(const QString &name, QByteArray &buffer, int size) const
{
    const TRegistryValue *value = Value(name);
    // A value longer than Size is refused; Buffer only grows when shorter than the value, and
    // bytes beyond the value keep their contents.
    if (!value || (value->RegType != TRegistryValue::Binary && value->RegType != TRegistryValue::None) ||
        value->Data.size() > size)
        return false;
    if (buffer.size() < value->Data.size())
        buffer.resize(value->Data.size());
    std::memcpy(buffer.data(), value->Data.constData(), static_cast<size_t>(value->Data.size()));
    return true;
}
