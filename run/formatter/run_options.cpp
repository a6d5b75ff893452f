/*
 * Defines the one option set, which starts at the struct's defaults until the front end fills it.
 */
#include "run/formatter/run_options.h"

RunOptionSet RunOptions;
