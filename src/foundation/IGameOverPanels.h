#pragma once
// Where the level logic finds the game-over panels of the user-interface scene. The panels
// live above the level logic, so it looks them up through this rather than by their type.

#include "foundation/IGameOverPresenter.h"

class IGameOverPanels {
 public:
  virtual ~IGameOverPanels() = default;
  virtual IGameOverPresenter* WinPanel() const = 0;
  virtual IGameOverPresenter* LosePanel() const = 0;
  virtual IGameOverPresenter* AddItemsPanel() const = 0;
};
