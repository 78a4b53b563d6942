#pragma once

// The priority classes of a backup run, as stored in a set, mapped onto the nice value of the process.
namespace ProcessPriority {

constexpr int Normal = 32;
constexpr int Idle = 64;
constexpr int High = 128;
constexpr int Realtime = 256;

// The nice value for a class, or false for a value outside the four classes (the priority stays).
bool NiceOf(int priorityClass, int *nice);

// Sets the nice value of the program's process. A raise the system refuses is ignored.
void Set(int priorityClass);

} // namespace ProcessPriority
