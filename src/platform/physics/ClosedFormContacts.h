#pragma once
// Contacts in closed form for shape pairs Bullet would otherwise hand to its general convex
// search (capsule and box). The engine's world registers them unless the project turns them
// off (closedFormContacts); a raw Bullet world that is to do the same work (the physics
// benchmark's) registers them too.

class btCollisionDispatcher;

void RegisterClosedFormContacts(btCollisionDispatcher& dispatcher);
