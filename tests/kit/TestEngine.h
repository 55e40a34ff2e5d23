#pragma once
// A fresh headless engine per test: every test starts a new run with its own static state.

#include <gtest/gtest.h>

#include <memory>

#include "kit/TestLayers.h"
#include "platform/core/Engine.h"

class EngineTest : public ::testing::Test {
 protected:
  // The preference store stays in memory, so tests neither see nor change the player's file;
  // a test that wants a file gives one with Prefs::SetPath.
  void SetUp() override {
    engine = std::make_unique<Engine>(Options());
    PrepareTestRun();
    AddSystems(*engine);
  }
  void TearDown() override { engine.reset(); }
  virtual EngineOptions Options() { return {}; }
  // The game's own systems; a fixture that needs fewer or set-up before them says so here.
  virtual void AddSystems(Engine& e) { AddTestSystems(e); }
  // An empty scene made active, for objects created in code.
  Scene* MakeScene(const std::string& name = "Test") {
    Scene* s = engine->Scenes().CreateScene(name);
    engine->Scenes().SetActiveScene(s);
    return s;
  }
  std::unique_ptr<Engine> engine;
};
