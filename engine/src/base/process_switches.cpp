/*
 * Holds the one set of switches that callers share by reference.
 */
#include "engine/process_switches.h"

namespace engine {

ProcessSwitches& processSwitches()
{
    static ProcessSwitches switches;
    return switches;
}

} // namespace engine
