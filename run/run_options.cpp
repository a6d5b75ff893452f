/*
 * Defines the global RunOptions, a default-constructed RunOptionSet.
 */
#include "run/run_options.h"

RunOptionSet RunOptions;
