#pragma once
// The lose panel: restarts the level when it closes.

#include "ui/BaseGameOverPanel.h"

class YouLosePanel : public BaseGameOverPanel {
 public:
  static void Reflect(TypeBuilder<YouLosePanel>& t);

 protected:
  void OnShowCompleted() override {}
  void OnHideCompleted() override;
};
