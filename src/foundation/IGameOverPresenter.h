#pragma once
// What the level logic asks of a game-over panel: to appear and to go away.

class IGameOverPresenter {
 public:
  virtual ~IGameOverPresenter() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};
