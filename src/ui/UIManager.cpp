/*
 * Returns the panels linked through Reflect as IGameOverPresenter pointers; that conversion needs
 * their full types, hence the panel includes.
 */
#include "ui/UIManager.h"

#include "ui/AddItemsPanel.h"
#include "ui/YouLosePanel.h"
#include "ui/YouWinPanel.h"

IGameOverPresenter* UIManager::WinPanel() const { return _winPanel.Get(); }
IGameOverPresenter* UIManager::LosePanel() const { return _losePanel.Get(); }
IGameOverPresenter* UIManager::AddItemsPanel() const { return _addItemsPanel.Get(); }

void UIManager::Reflect(TypeBuilder<UIManager>& t) {
  // Of the three links, only the add-items one is not marked required.
  t.Field("_winPanel", &UIManager::_winPanel)
      .Required()
      .Field("_losePanel", &UIManager::_losePanel)
      .Required()
      .Field("_addItemsPanel", &UIManager::_addItemsPanel);
}
