#include "foundation/ILevelManager.h"

namespace {
// Set once from a static initialiser of the level logic; it never changes during a run.
ILevelManager::Factory g_factory = nullptr;
}  // namespace

std::unique_ptr<ILevelManager> ILevelManager::Create() { return g_factory ? g_factory() : nullptr; }

void ILevelManager::SetFactory(Factory factory) { g_factory = factory; }
