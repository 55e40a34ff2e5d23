/*
 * Switches gravity on an IThrowable's body around a throw; Root must not be null, since both
 * functions dereference it.
 */
#include "grab/ITakeableExtensions.h"

#include "platform/physics/RigidBody.h"

void ITakeableExtensions::Take(IThrowable* target) { target->Root()->SetUseGravity(false); }

void ITakeableExtensions::Throw(IThrowable* target, Vector3 direction) {
  RigidBody* root = target->Root();
  root->SetUseGravity(true);
  root->AddForce(direction * target->ThrowForce(), ForceMode::Impulse);
}
