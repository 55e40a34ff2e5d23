#pragma once
// The level map: one cell per level of the sequence with its number and best stars. A cell
// of a level reached in the sequence (or after a won one) plays that level; winning it leads
// back to the player's place in the sequence, so Continue keeps the fixed order and its
// wrap. While the map is open the level stands still (its object's ModalPanel).

#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class LevelMapPanel;

class LevelMapCell : public Behaviour {
 public:
  // Shows the level's number, stars and whether it can be picked.
  void Refresh();
  // Plays this cell's level (when unlocked) and closes the map.
  void Play();
  int Index() const { return _index; }
  static void Reflect(TypeBuilder<LevelMapCell>& t);

 private:
  int _index = 0;
  Ref<Button> _button;
  Ref<Image> _background;
  Ref<Text> _label;
  Ref<Image> _star1, _star2, _star3;
  Ref<LevelMapPanel> _panel;
};

class LevelMapPanel : public Behaviour {
 public:
  void OnEnable() override;
  void Close();
  static void Reflect(TypeBuilder<LevelMapPanel>& t);

 private:
  std::vector<Ref<LevelMapCell>> _cells;
};
