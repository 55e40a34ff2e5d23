// The one rule by which a released item leaves: the controller throws by it, the bot aims by it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "grab/ThrowRule.h"

namespace {
struct Case {
  std::string name;
  Vector3 item;
  std::optional<Vector3> hit;
  // Where the item must be thrown at.
  Vector3 target;
  // What the line of sight meets is an enemy.
  bool enemy = false;
};
}  // namespace

TEST(ThrowRuleTest, TheItemGoesAtTheHitOrFarDownTheLineOfSightAtItsOwnSpeed) {
  // The eye at (0, 2, 0) looks along +z; the item is held below and to the left of it.
  const Vector3 eye(0, 2, 0);
  const Vector3 forward(0, 0, 1);
  const Vector3 held(-1, 1, 3);
  const Vector3 far = eye + forward * ThrowRule::ForwardAimDistance;
  const Case cases[] = {
      {"a hit well ahead", held, Vector3(4, 0, 30), Vector3(4, 0, 30)},
      {"a hit exactly at the least aiming distance", held, Vector3(0, 2, 10), Vector3(0, 2, 10)},
      {"a hit just short of it", held, Vector3(0, 2, 9.99f), far},
      {"a hit beside the eye", held, Vector3(3, 0, 1), far},
      {"nothing on the line of sight", held, std::nullopt, far},
      {"a hit beyond the far point", held, Vector3(0, 2, 500), Vector3(0, 2, 500)},
      {"the item on the line of sight", Vector3(0, 2, 3), std::nullopt, far},
      {"an enemy just short of the least aiming distance", held, Vector3(0, 2, 9.99f), Vector3(0, 2, 9.99f), true},
      {"an enemy at the foot of the tower", held, Vector3(0.5f, 0, 3.5f), Vector3(0.5f, 0, 3.5f), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (float speed : {0.0f, 20.0f, 35.5f}) {
      const ThrowAim aim = ThrowRule::Aim(eye, forward, c.item, speed, c.hit, c.enemy);
      const Vector3 expected = (c.target - c.item).Normalized();
      EXPECT_NEAR(aim.direction.x, expected.x, 1e-6f);
      EXPECT_NEAR(aim.direction.y, expected.y, 1e-6f);
      EXPECT_NEAR(aim.direction.z, expected.z, 1e-6f);
      EXPECT_NEAR(aim.direction.Magnitude(), 1.0f, 1e-6f);
      // The speed is the item's whatever the aim: a change of velocity, not scaled by mass.
      EXPECT_EQ(aim.speed, speed);
    }
  }
}

TEST(ThrowRuleTest, TheLeastAimingDistanceIsMeasuredFromTheEyeNotTheItem) {
  // The hit is 12 from the eye but only 6 from an item held well forward: it is aimed at.
  const Vector3 eye(0, 0, 0);
  const Vector3 hit(0, 0, 12);
  const ThrowAim aim = ThrowRule::Aim(eye, {0, 0, 1}, {0, -1, 6}, 20, hit);
  const Vector3 expected = (hit - Vector3(0, -1, 6)).Normalized();
  EXPECT_NEAR(aim.direction.y, expected.y, 1e-6f);
  EXPECT_NEAR(aim.direction.z, expected.z, 1e-6f);
}
