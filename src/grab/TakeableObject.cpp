// Placeholder until the real type lands; replace wholesale.
#include "grab/TakeableObject.h"

REGISTER_COMPONENT(TakeableObject, "TakeableObject");
