#pragma once
// The number of CPUs this thread may run on: its affinity set (taskset,
// a container's or a CI runner's CPU limit), not every core of the machine.
// Threads are sized by it, so a process held to two CPUs starts two workers.

namespace orvo {

unsigned UsableCpuCount();

}   // namespace orvo
