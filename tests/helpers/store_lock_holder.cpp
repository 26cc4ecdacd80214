// Another process for the lock's test: given a folder, takes the profile's lock there and says
// "held" (or "busy" when another process has it) and keeps it until it is killed; given
// nothing, only waits to be killed.
#include "platform/storage/StoreLock.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace sorvane;

int main(int argc, char **argv)
{
    std::optional<StoreLock> lock;
    if (argc >= 2) {
        lock = StoreLock::acquire(QString::fromLocal8Bit(argv[1]), std::chrono::milliseconds(0));
        std::puts(lock ? "held" : "busy");
        std::fflush(stdout);
    }
    for (;;)
        ::pause();
}
