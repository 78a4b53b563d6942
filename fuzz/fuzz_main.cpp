// One libFuzzer program per target; QUARVO_FUZZ_TARGET names the entry point (see build.sh).
#include "FuzzTargets.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QuarvoFuzz::QUARVO_FUZZ_TARGET(data, size);
    return 0;
}
