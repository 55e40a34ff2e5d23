#pragma once
// A part of the engine that takes a turn in the frame. Systems are added when the game or a
// test starts (Engine::AddSystem) and live as long as the engine.

class Component;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Frame step 3: after the behaviours' PhysicsUpdate of one fixed step.
  virtual void FixedStep(float dt) {}
  // Frame step 4: deliver this frame's input.
  virtual void ProcessInput() {}
  // Frame step 8: draw.
  virtual void Render() {}
  // Frame end, after deferred destruction.
  virtual void EndFrame() {}
  // The whole of a frame while the application is paused and does not run in the background:
  // nothing else runs, so game time, physics, routines and animation stand still. A system
  // that reads the window reads it here (to see the pause end) and may draw the still frame.
  virtual void PausedFrame() {}
  // A component is about to be destroyed; drop anything that points at it.
  virtual void OnComponentDestroyed(Component* c) {}
  // Lower runs first within each step.
  virtual int Order() const { return 0; }
};
