#pragma once
// What a test program holds depends on the libraries it links (tests/CMakeLists.txt):
// kit/TestLayers.cpp, built into each, registers the component types of those libraries before
// any test runs, and gives fixtures the engine systems of those libraries.

#include "platform/core/Registry.h"

class Engine;

// Before a fixture's engine gets its systems: the preference store, where linked, stays in
// memory, so tests neither see nor change the player's file.
void PrepareTestRun();
// The game's systems (app/GameSystems.cpp) where the program links the game; below it, those
// of the linked libraries, in the same order.
void AddTestSystems(Engine& engine);

// Registers a test's own component type, from a static initialiser in the test program.
#define TEST_COMPONENT_CAT2(a, b) a##b
#define TEST_COMPONENT_CAT(a, b) TEST_COMPONENT_CAT2(a, b)
#define TEST_COMPONENT(Type, Name) \
  static const bool TEST_COMPONENT_CAT(s_test_component_, __LINE__) = (RegisterComponent<Type>(Name), true)
