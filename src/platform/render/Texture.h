// Placeholder until the real type lands; replace wholesale.
#pragma once

#include "platform/core/Registry.h"

class Sprite : public Asset {};
