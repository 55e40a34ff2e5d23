#include "grab/ItemPosTag.h"
