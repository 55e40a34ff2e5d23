// The analytics credentials file's text.
#include "FuzzRun.h"
#include "platform/device/AnalyticsCredentials.h"

// Parses the bytes as credentials text with an engine alive; the result is dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRun run;
  AnalyticsCredentials::FromFileText(FuzzText(data, size), "credentials.json");
  return 0;
}
