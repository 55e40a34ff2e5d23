#pragma once
// A fresh headless engine per test: every test starts a new run with its own static state.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine = std::make_unique<Engine>(Options()); }
  void TearDown() override { engine.reset(); }
  virtual EngineOptions Options() { return {}; }
  // An empty scene made active, for objects created in code.
  Scene* MakeScene(const std::string& name = "Test") {
    Scene* s = engine->Scenes().CreateScene(name);
    engine->Scenes().SetActiveScene(s);
    return s;
  }
  std::unique_ptr<Engine> engine;
};
