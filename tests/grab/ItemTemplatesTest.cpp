/*
 * Spawns the item templates from their JSON files into one scene and drives each through a first
 * frame, a take, a throw and a hit. The outline shows whether the item is held, and the Disabling
 * event marks its use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grab/ExplodableObject.h"
#include "grab/ItemSounds.h"
#include "grab/SlowableObject.h"
#include "grab/TakeableObject.h"
#include "kit/ItemKit.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/data/LevelData.h"
#include "platform/render/Outline.h"
#include "platform/render/ParticleEffect.h"

using namespace itemkit;

namespace {
using ItemTemplates = TemplateScene;
}  // namespace

// Every item template is complete: its parts are wired, and taken and thrown at a wall it
// flies, is used on the hit and shows its destroy effect; the explosive barrel goes.
TEST_F(ItemTemplates, EachItemIsTakenThrownAndUsedOnAHit) {
  struct Case {
    const char* path;
    // Decides two checks: whether the item is an ExplodableObject, and whether its use switches it
    // off.
    bool explodes;
  } cases[] = {
      {"templates/items/crate.json", false},           {"templates/items/ball.json", false},
      {"templates/items/brick.json", false},           {"templates/items/ice_block.json", false},
      {"templates/items/explosive_barrel.json", true},
  };
  // The near face is at z = 9.75 and spans x from -4 to 4. The items start at x = -3 to 3 in steps
  // of 1.5, so each has its own lane to the wall.
  StaticBox("Wall", {0, 2, 10}, {8, 4, 0.5f});
  float x = -3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SceneObject* o = Spawn(c.path, {x, 2, 0});
    x += 1.5f;
    ASSERT_NE(o, nullptr);
    auto* item = o->GetComponent<TakeableObject>();
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->GetRigidbody(), nullptr);
    EXPECT_NE(item->GetCollider(), nullptr);
    EXPECT_GT(item->ThrowForce(), 0);
    EXPECT_EQ(dynamic_cast<ExplodableObject*>(item) != nullptr, c.explodes);
    auto* sounds = o->GetComponentInChildren<ItemSounds>();
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(sounds->Source(), nullptr);
    engine->Frame();
    EXPECT_EQ(item->Sounds(), sounds);
    EXPECT_FALSE(o->GetComponent<Outline>()->Enabled());

    int used = 0;
    item->Disabling.Subscribe([&used](TakeableObject*) { ++used; });
    item->Take();
    EXPECT_TRUE(o->GetComponent<Outline>()->Enabled());
    item->Throw({0, 0, 1});
    EXPECT_FALSE(o->GetComponent<Outline>()->Enabled());
    // Stops at the first use, so the effect is looked for before the item falls away from it.
    ASSERT_TRUE(engine->RunUntil([&] { return used > 0; }, 120));
    EXPECT_EQ(o->ActiveSelf(), !c.explodes);
    // Effects of earlier items may still be playing, so one close to this item is searched for
    // instead of counting them.
    bool effectHere = false;
    for (ParticleEffect* fx : engine->FindAllActive<ParticleEffect>())
      effectHere |= Vector3::Distance(fx->GetTransform()->Position(), o->GetTransform()->Position()) < 1.5f;
    EXPECT_TRUE(effectHere);
  }
}
