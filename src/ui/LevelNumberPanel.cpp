/*
 * Writes the level number into a label at start and after each level change, by way of a text
 * template.
 */
#include "ui/LevelNumberPanel.h"

#include "flow/Progress.h"

namespace {
// Doubled braces come out single: "Level {0}" with 4 gives "Level 4", while "{{0}}" gives "{0}". A
// lone brace is copied as it is.
std::string FormatFirst(const std::string& format, const std::string& value) {
  std::string out;
  for (size_t i = 0; i < format.size();) {
    if (format.compare(i, 3, "{0}") == 0) {
      out += value;
      i += 3;
    } else if (format.compare(i, 2, "{{") == 0 || format.compare(i, 2, "}}") == 0) {
      out += format[i];
      i += 2;
    } else {
      out += format[i++];
    }
  }
  return out;
}
}  // namespace

void LevelNumberPanel::Start() {
  Progress::LevelChanged->Subscribe(this, &LevelNumberPanel::UpdateLabel);
  UpdateLabel();
}

void LevelNumberPanel::OnDestroy() { Progress::LevelChanged->Unsubscribe(this, &LevelNumberPanel::UpdateLabel); }

void LevelNumberPanel::UpdateLabel() {
  // Widened before the 1 is added, so the largest 32-bit index cannot overflow.
  _label->SetText(FormatFirst(_template, std::to_string(static_cast<long long>(Progress::CurrentLevelIndex()) + 1)));
}

void LevelNumberPanel::Reflect(TypeBuilder<LevelNumberPanel>& t) {
  t.Field("_label", &LevelNumberPanel::_label).Required().Field("_template", &LevelNumberPanel::_template);
}
