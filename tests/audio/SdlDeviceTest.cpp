/*
 * Runs a looping tone through a windowed engine, with the audio going to a raw file in a temporary
 * folder, then reads that file back as floats and checks its loudest sample. The driver variables,
 * the engine's lifetime and the reading have to happen in that order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/GameSystems.h"
#include "kit/AudioKit.h"
#include "kit/TempFolder.h"
#include "platform/audio/AudioSource.h"

// The window's output path, through SDL's file-writing driver so no sound card is needed.
TEST(SdlDevice, TheMixReachesTheDevice) {
  TempFolder folder("sdl_device");
  const std::string raw = folder.File("mix.raw");
  // Set before the engine exists, because SDL picks its driver and output file when audio is
  // opened.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    EngineOptions options;
    options.headless = false;
    Engine engine(options);
    AddGameSystems(engine);
    Scene* s = engine.Scenes().CreateScene("Device");
    engine.Scenes().SetActiveScene(s);
    auto* source = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
    ASSERT_TRUE(engine.GetSystem<AudioMixer>().HasDevice());
    source->SetLoop(true);
    source->SetClip(Tone("tone", 0.5f, 0.5f));
    source->Play();
    // About a third of a second of real time passes here, since the device takes samples at its
    // own pace, not by frame count.
    for (int i = 0; i < 20; ++i) {
      engine.Frame(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  // The engine went out of scope above, so its output is finished before the file is read.
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> samples;
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
  std::filesystem::remove(raw);
  float peak = 0;
  for (float x : samples) peak = std::max(peak, std::fabs(x));
  EXPECT_NEAR(peak, 0.5f, 0.01f) << samples.size() << " samples written";
}
