// Placeholder until the real type lands; replace wholesale.
#include "enemies/Enemy.h"

void Enemy::StartMove() {}
void Enemy::Stop() {}

REGISTER_COMPONENT(Enemy, "Enemy");
