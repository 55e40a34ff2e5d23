/*
 * Registers a marker component that has no fields or behaviour of its own.
 */
#include "grab/ItemPosTag.h"

REGISTER_COMPONENT(ItemPosTag, "ItemPosTag");
