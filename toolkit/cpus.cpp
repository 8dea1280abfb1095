#include "toolkit/cpus.h"

#include <cerrno>
#include <sched.h>
#include <thread>

namespace orvo {

unsigned UsableCpuCount()
{
    // a machine of more CPUs than a cpu_set_t holds needs a larger set
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
        cpu_set_t *set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const bool known = sched_getaffinity(0, size, set) == 0;
        const int count = known ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (known)
            return count > 0 ? unsigned(count) : 1u;
        if (errno != EINVAL)
            break;
    }
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1u;
}

}   // namespace orvo
