#pragma once
// The level map: one cell per level of the sequence with its number and best stars. A cell
// of a level reached in the sequence (or after a won one) plays that level; winning it leads
// back to the player's place in the sequence, so Continue keeps the fixed order and its
// wrap. While the map is open the level stands still (its object's ModalPanel).
//
// "Watch" turns the map to the kept best runs: a cell of a level with one kept plays it back
// (the others are locked meanwhile); a kept run from another build or data says so on the map
// and is not played.

#include <string>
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
  // Plays this cell's level (when unlocked), or watches its best run in the map's watch
  // mode, and closes the map.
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
  // Between picking a level to play and picking a best run to watch.
  void ToggleWatch();
  bool Watching() const { return _watching; }
  // A line under the cells (why a run cannot be watched); empty hides it.
  void ShowMessage(const std::string& text);
  static void Reflect(TypeBuilder<LevelMapPanel>& t);

 private:
  void RefreshCells();

  std::vector<Ref<LevelMapCell>> _cells;
  Ref<SceneObject> _watchButton;  // optional: shown where best runs are kept
  Ref<Text> _watchLabel;          // optional: the watch button's label
  Ref<SceneObject> _closeButton;  // optional: centred when the watch button is not shown
  float _closeX = 0;
  bool _closeXKept = false;
  Ref<Text> _message;     // optional
  bool _watching = false;
};
