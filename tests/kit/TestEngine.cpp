#include "kit/TestEngine.h"
