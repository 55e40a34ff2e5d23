/*
 * Splits one pause callback into two events, chosen by its flag.
 */
#include "services/ApplicationPauseListener.h"

void ApplicationPauseListener::OnApplicationPause(bool paused) {
  if (paused)
    Paused.Invoke();
  else
    Resumed.Invoke();
}
