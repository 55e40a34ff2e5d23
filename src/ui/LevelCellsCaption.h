#pragma once
// A line under the level cells that says what they are, the first time they show, and
// again, once, each time the row changes its length (a new group of levels begins). It goes
// a while after the level has started; the preference store remembers what was said.

#include <cstdint>
#include <string>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"

class LevelProgressBar;
class Text;

class LevelCellsCaption : public Behaviour {
 public:
  static constexpr const char* SeenKey = "SeenLevelCells";
  static constexpr const char* RowKey = "SeenLevelRow";
  bool Showing() const { return _showing; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<LevelCellsCaption>& t);

 private:
  void Consider();
  void Hide();

  Ref<LevelProgressBar> _bar;
  Ref<Text> _label;
  std::string _firstText = "Each square is a level: fill the row for a bonus";
  // "{0}" stands for the number of levels in the new row.
  std::string _newRowText = "A new row: {0} levels to the next bonus";
  // Seconds it stays once the level has started.
  float _stayAfterStart = 3;

  bool _showing = false;
  bool _started = false;
  float _sinceStart = 0;
  int32_t _cells = 0;
};
