/*
 * Registers the audio components and clip assets once per process: the static's initializer runs
 * on the first call, later calls skip it.
 */
#include "platform/audio/Registration.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Registry.h"

// Defined beside the sound file decoders.
void RegisterAudioClipAssets();

void RegisterAudioComponents() {
  static const bool done = [] {
    RegisterComponent<AudioSource>("AudioSource");
    RegisterComponent<AudioListener>("AudioListener");
    RegisterAudioClipAssets();
    return true;
  }();
  (void)done;
}
