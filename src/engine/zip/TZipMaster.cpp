#include "engine/zip/TZipMaster.h"

#include "engine/zip/TZipSpanMedium.h"

#include <zip.h>

class TZipMaster::TImpl
{
public:
    std::shared_ptr<TZipSpanMedium> Medium = std::make_shared<TZipDiskMedium>();
};

TZipMaster::TZipMaster()
    : FImpl(std::make_unique<TImpl>())
{}

TZipMaster::~TZipMaster() = default;

void TZipMaster::SetSpanMedium(std::shared_ptr<TZipSpanMedium> medium)
{
    FImpl->Medium = std::move(medium);
}

int TZipMaster::Add()
{
    FCancelled = false;
    return 0;
}

int TZipMaster::Test()
{
    FCancelled = false;
    return 0;
}

void TZipMaster::Cancel()
{
    FCancelled = true;
}

int TZipMaster::DeleteStoredFiles()
{
    return 0;
}

int TZipMaster::DllVersion()
{
    const QStringList parts = QString::fromLatin1(zip_libzip_version()).split(QLatin1Char('.'));
    int version = 0;
    for (int i = 0; i < 3; ++i)
        version = version * 100 + (i < parts.size() ? parts[i].toInt() : 0);
    return version;
}
