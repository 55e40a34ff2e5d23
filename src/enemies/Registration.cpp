#include "enemies/Registration.h"

#include "enemies/DestroyableEntity.h"
#include "enemies/Enemy.h"
#include "enemies/EnemyHealth.h"
#include "enemies/EnemyMaterial.h"
#include "enemies/EnemyWave.h"
#include "enemies/ExplodableHandler.h"
#include "enemies/Player.h"
#include "enemies/RagdollEntity.h"
#include "platform/core/Registry.h"

void RegisterEnemiesComponents() {
  static const bool done = [] {
    RegisterComponent<DestroyableEntity>("DestroyableEntity");
    RegisterComponent<Enemy>("Enemy");
    // A level is won when its last enemy falls: one without any never ends.
    Registry::Get().RequireInLevels({typeid(Enemy)});
    RegisterComponent<EnemyHealth>("EnemyHealth");
    RegisterComponent<EnemyMaterial>("EnemyMaterial");
    RegisterComponent<EnemyWave>("EnemyWave");
    RegisterComponent<ExplodableHandler>("ExplodableHandler");
    RegisterComponent<Player>("Player");
    // Levels are played from the player's place.
    Registry::Get().RequireInLevels({typeid(Player)});
    RegisterComponent<RagdollEntity>("RagdollEntity");
    return true;
  }();
  (void)done;
}
