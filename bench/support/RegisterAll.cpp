// Every benchmark program registers the game's component types before its main runs, as the
// game does first thing; a benchmark's own file then needs no registration line.
#include "app/Registration.h"

static const bool s_registered = (RegisterAllComponents(), true);
