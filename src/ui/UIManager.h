#pragma once
// Hands the game-over panels of the user-interface scene to the level logic, which only
// ever shows or hides them.

#include "foundation/IGameOverPanels.h"
#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class YouWinPanel;
class YouLosePanel;
class AddItemsPanel;

class UIManager : public Behaviour, public IGameOverPanels {
 public:
  IGameOverPresenter* WinPanel() const override;
  IGameOverPresenter* LosePanel() const override;
  IGameOverPresenter* AddItemsPanel() const override;

  static void Reflect(TypeBuilder<UIManager>& t);

 private:
  Ref<YouWinPanel> _winPanel;
  Ref<YouLosePanel> _losePanel;
  Ref<::AddItemsPanel> _addItemsPanel;
};
