// The preference file's text: every entry is read or named, nothing throws.
#include "FuzzRun.h"
#include "platform/prefs/PrefsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, PrefsValue> values;
  std::vector<std::string> skipped;
  std::string error;
  ParsePrefsText(FuzzText(data, size), values, error, skipped);
  return 0;
}
