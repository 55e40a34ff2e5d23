// Placeholder until the real type lands; replace wholesale.
#include "grab/Taker.h"

REGISTER_COMPONENT(Taker, "Taker");
