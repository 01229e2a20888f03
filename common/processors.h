// The processors this process may run on, for sizing its thread pools.
#ifndef COMMON_PROCESSORS_H
#define COMMON_PROCESSORS_H

// The processors of the process's affinity mask (as `taskset` sets it),
// else the machine's; at least 1.
unsigned usable_processors();

#endif
