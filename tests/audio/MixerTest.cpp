#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/GameSystems.h"
#include "kit/AudioKit.h"
#include "kit/OutputPaths.h"
#include "kit/TempFolder.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {
using Mixer = RecordedTest;

// The object stays inactive until the clip and the flag are set, so activation finds both in
// place. With playOnAwake the source is already playing when this returns.
AudioSource* MakeSource(const std::shared_ptr<AudioClip>& clip, bool playOnAwake = false) {
  auto* o = SceneObject::Create("Speaker");
  o->SetActive(false);
  auto* s = o->AddComponent<AudioSource>();
  s->SetClip(clip);
  s->SetPlayOnAwake(playOnAwake);
  o->SetActive(true);
  return s;
}
}  // namespace

// The 90 frames fall into three halves of a second: before Play, the tone, and the silence after
// its end.
TEST_F(Mixer, APlayedClipIsHeardForItsLengthThenSilence) {
  StartRecording();
  AudioSource* s = MakeSource(Tone("beep", 0.5f, 0.5f));
  engine->Frames(30);
  EXPECT_FALSE(s->IsPlaying());
  s->Play();
  EXPECT_TRUE(s->IsPlaying());
  engine->Frames(60);
  EXPECT_FALSE(s->IsPlaying());
  FinishRecording();
  EXPECT_NEAR(RecordedSeconds(), 1.5, 1e-3);
  EXPECT_EQ(Peak(0.0, 0.5), 0.0f);
  EXPECT_NEAR(Peak(0.5, 1.0), 0.5f, 0.01f);
  EXPECT_EQ(Peak(1.0, 1.5), 0.0f);
}

TEST_F(Mixer, MutedAndQuietSourcesKeepTheirPlace) {
  StartRecording();
  AudioSource* s = MakeSource(Tone("long", 2.0f, 0.8f));
  s->SetMute(true);
  s->Play();
  engine->Frames(30);
  EXPECT_TRUE(s->IsPlaying());
  // A muted source still advances: after 30 frames it stands at 0.5 s, so unmuting continues from
  // there rather than from the start.
  EXPECT_NEAR(s->Time(), 0.5f, 1e-3f);
  s->SetMute(false);
  s->SetVolume(0.5f);
  engine->Frames(30);
  s->SetVolume(1.0f);
  engine->Frames(30);
  s->SetVolume(0.0f);
  engine->Frames(30);
  FinishRecording();
  EXPECT_EQ(Peak(0.0, 0.5), 0.0f);
  // Each change ramps over one frame; the rest of the second holds the new volume.
  EXPECT_NEAR(Peak(0.52, 1.0), 0.4f, 0.01f);
  EXPECT_NEAR(Peak(1.02, 1.5), 0.8f, 0.01f);
  EXPECT_EQ(Peak(1.52, 2.0), 0.0f);
}

// The player's levels act on every source of their bus, on top of the source's own volume,
// from the next block; the other bus is left as it is.
TEST_F(Mixer, BusLevelsScaleTheirOwnSourcesOnly) {
  StartRecording();
  AudioSource* sound = MakeSource(Tone("sound", 2.0f, 0.8f));
  sound->SetVolume(0.5f);
  sound->Play();
  engine->Frames(30);
  AudioSource::SetBusVolume(AudioSource::Bus::Music, 0.0f);
  engine->Frames(30);
  AudioSource::SetBusVolume(AudioSource::Bus::Sounds, 0.5f);
  engine->Frames(30);
  FinishRecording();
  EXPECT_NEAR(Peak(0.0, 0.5), 0.4f, 0.01f);
  EXPECT_NEAR(Peak(0.52, 1.0), 0.4f, 0.01f);
  EXPECT_NEAR(Peak(1.02, 1.5), 0.2f, 0.01f);
}

TEST_F(Mixer, OneShotsOverlapTheClipAndStopEndsThemAll) {
  // Starts fall on whole periods of the tones (20 frames = 147 periods), so peaks add up.
  StartRecording();
  AudioSource* s = MakeSource(Tone("bed", 5.0f, 0.2f));
  s->SetLoop(true);
  s->Play();
  engine->Frames(20);
  // The second argument scales the shot, so this one adds 0.2 x 2 = 0.4 to the bed's 0.2.
  s->PlayOneShot(Tone("shot", 0.25f, 0.2f), 2.0f);
  engine->Frames(20);
  EXPECT_TRUE(s->IsPlaying());
  // This shot would last a whole second, but Stop comes six frames later and must cut it off
  // together with the bed.
  s->PlayOneShot(Tone("shot", 1.0f, 0.2f));
  engine->Frames(6);
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  engine->Frames(14);
  FinishRecording();
  EXPECT_NEAR(Peak(0.0, 0.33), 0.2f, 0.01f);
  // The first shot starts at 0.333 s and ends at 0.583 s, the second starts at 0.667 s, and Stop
  // falls at 0.767 s. The windows stay just inside these moments.
  EXPECT_NEAR(Peak(0.34, 0.58), 0.6f, 0.01f);
  EXPECT_NEAR(Peak(0.59, 0.66), 0.2f, 0.01f);
  EXPECT_NEAR(Peak(0.67, 0.76), 0.4f, 0.01f);
  EXPECT_EQ(Peak(0.77, 1.0), 0.0f);
}

// A one-shot at twice the pitch is over in half the time; one at half the pitch takes twice
// as long; a source with variation plays a repeated sound differently each time.
TEST_F(Mixer, PitchedOneShotsChangeLengthAndVariationChangesEachRepeat) {
  StartRecording();
  AudioSource* s = MakeSource(nullptr);
  s->PlayOneShotAt(Tone("up", 0.5f, 0.4f), 1.0f, 2.0f);
  engine->Frames(30);
  s->PlayOneShotAt(Tone("down", 0.25f, 0.4f), 1.0f, 0.5f);
  engine->Frames(60);
  s->SetVariation(0.2f, 0.5f);
  for (int i = 0; i < 4; ++i) {
    s->PlayOneShot(Tone("again", 0.25f, 0.5f));
    engine->Frames(30);
  }
  FinishRecording();
  EXPECT_GT(Peak(0.0, 0.24), 0.35f);
  EXPECT_EQ(Peak(0.26, 0.5), 0.0f);
  EXPECT_GT(Peak(0.5, 0.99), 0.35f);
  EXPECT_EQ(Peak(1.01, 1.5), 0.0f);
  std::vector<float> peaks;
  for (int i = 0; i < 4; ++i) peaks.push_back(Peak(1.5 + 0.5 * i, 2.0 + 0.5 * i));
  for (float p : peaks) {
    EXPECT_LE(p, 0.5f);
    EXPECT_GE(p, 0.24f);
  }
  EXPECT_NE(peaks[0], peaks[1]);
  EXPECT_NE(peaks[1], peaks[2]);
}

// Four items breaking in one frame each play the same sound: the copies after the first play
// quieter, so together they stay within 1.6 times one (in phase here, the worst case), where
// at full volume they would sum to four times one. Another clip at the same moment, and the
// same clip a moment later, play in full.
TEST_F(Mixer, CopiesOfOneClipStartedTogetherShareTheirHeadroom) {
  StartRecording();
  auto hit = Tone("hit", 0.25f, 0.2f);
  auto other = Tone("other", 0.25f, 0.2f);
  std::vector<AudioSource*> items;
  for (int i = 0; i < 4; ++i) items.push_back(MakeSource(nullptr));
  for (AudioSource* s : items) s->PlayOneShot(hit);
  engine->Frames(30);
  items[0]->PlayOneShot(hit);
  items[1]->PlayOneShot(other);
  engine->Frames(30);
  for (AudioSource* s : items) s->PlayOneShot(hit);
  engine->Frames(30);
  FinishRecording();
  const float together = Peak(0.0, 0.24);
  EXPECT_GT(together, 0.2f * 1.3f) << "the crowd is still heard as more than one";
  EXPECT_LT(together, 0.2f * 1.6f);
  EXPECT_NEAR(Peak(0.5, 0.74), 0.4f, 0.01f) << "two clips add up in full";
  EXPECT_NEAR(Peak(1.0, 1.24), together, 0.01f) << "a later crowd is treated the same";
}

TEST_F(Mixer, LoopingDelayedAndAwakeSources) {
  StartRecording();
  AudioSource* looped = MakeSource(Tone("loop", 0.25f, 0.3f));
  looped->SetLoop(true);
  looped->Play();
  engine->Frames(60);
  EXPECT_TRUE(looped->IsPlaying());
  EXPECT_NEAR(looped->Time(), 0.0f, 1e-3f);  // four whole turns
  looped->Stop();

  AudioSource* delayed = MakeSource(Tone("later", 0.25f, 0.3f));
  delayed->PlayDelayed(0.5f);
  // A source waiting for its delay already counts as playing, while its position stays at 0 until
  // the delay is over.
  EXPECT_TRUE(delayed->IsPlaying());
  engine->Frames(30);
  EXPECT_NEAR(delayed->Time(), 0.0f, 1e-6f);
  engine->Frames(30);

  AudioSource* awake = MakeSource(Tone("awake", 0.25f, 0.3f), true);
  EXPECT_TRUE(awake->IsPlaying());
  // Deactivated before any frame has passed, so this source adds nothing to the recording.
  awake->GetObject()->SetActive(false);
  EXPECT_FALSE(awake->IsPlaying());
  awake->Play();  // an inactive source does not play
  EXPECT_FALSE(awake->IsPlaying());
  engine->Frames(30);
  FinishRecording();

  EXPECT_NEAR(Peak(0.0, 1.0), 0.3f, 0.01f);
  EXPECT_EQ(Peak(1.0, 1.5), 0.0f);
  // The delayed source was started at 1.0 s with a delay of 0.5 s, so its quarter second begins at
  // 1.5 s.
  EXPECT_NEAR(Peak(1.5, 1.75), 0.3f, 0.01f);
  EXPECT_EQ(Peak(1.76, 2.5), 0.0f);
}

TEST_F(Mixer, TheSameRunRecordsTheSameSamples) {
  auto run = [this](std::vector<float>& out) {
    // Each run gets its own engine, and the previous one is already gone: it is reset before the
    // first run and at the end of each.
    engine = std::make_unique<Engine>();
    AddGameSystems(*engine);
    StartRecording();
    AudioSource* s = MakeSource(Tone("a", 0.3f, 0.4f));
    s->Play();
    engine->Frames(10);
    s->PlayOneShot(Tone("b", 0.2f, 0.3f), 0.7f);
    s->SetVolume(0.6f);
    engine->Frames(20);
    FinishRecording();
    // The mix has two channels stored in turn, hence twice the number of samples. They are copied
    // out so that both runs can be compared afterwards.
    out.assign(_mix->Data(), _mix->Data() + _mix->Samples() * 2);
    engine.reset();
  };
  engine.reset();
  std::vector<float> first, second;
  run(first);
  run(second);
  // Two empty recordings would compare equal and prove nothing.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

// A mix nobody hears (headless, nothing recorded) is not made, but the sources must move on
// exactly as if it were: the game reads what plays, where, and when it ends.
TEST_F(Mixer, AnUnheardMixMovesEverySourceAsAHeardOneDoes) {
  // An action runs before the frames of its own step. The mute therefore falls after frame 7, and
  // the replay after frame 18, where the 0.3 s tone has just run out.
  struct Step {
    int frames;
    std::function<void(std::vector<AudioSource*>&)> act;
  };
  auto track = AssetStore::Load<AudioClip>("sounds/music_pursuit.ogg");
  ASSERT_TRUE(track && track->Streamed());
  const std::vector<Step> script = {
      {0,
       [&](std::vector<AudioSource*>& s) {
         s.push_back(MakeSource(Tone("short", 0.3f)));  // ends on its own
         s.push_back(MakeSource(Tone("loop", 0.25f)));  // wraps round
         s.push_back(MakeSource(Tone("later", 0.2f)));  // waits for its delay
         s.push_back(MakeSource(track));                // decoded by its voice when heard
         s[0]->Play();
         s[1]->SetLoop(true);
         s[1]->Play();
         s[2]->PlayDelayed(0.35f);
         s[3]->SetLoop(true);
         s[3]->Play();
         // Starting 0.2 s before the end makes the streamed track wrap after about 12 frames, well
         // within the script.
         s[3]->SetTime(track->Length() - 0.2f);
       }},
      {7, [](std::vector<AudioSource*>& s) { s[0]->PlayOneShot(Tone("shot", 0.15f), 0.5f); }},
      {11, [](std::vector<AudioSource*>& s) { s[1]->SetMute(true); }},
      {13, [](std::vector<AudioSource*>& s) { s[0]->Play(); }},
      {40, [](std::vector<AudioSource*>& s) { s[1]->Stop(); }},
      {10, [](std::vector<AudioSource*>&) {}},
  };
  // What the game can read of every source after every frame.
  auto run = [&](bool heard) {
    // Both runs start from a new engine, so neither inherits sources or a frame count from the
    // other.
    engine.reset();
    engine = std::make_unique<Engine>();
    AddGameSystems(*engine);
    if (heard)
      StartRecording();
    else
      MakeScene();
    std::vector<AudioSource*> sources;
    std::vector<std::string> seen;
    for (const Step& step : script) {
      step.act(sources);
      for (int f = 0; f < step.frames; ++f) {
        engine->Frame();
        // The mixer's own count is part of each line, so it too must advance when nothing is
        // mixed.
        std::string line = std::to_string(engine->GetSystem<AudioMixer>().MixedFrames());
        for (AudioSource* s : sources)
          line += " " + std::to_string(s->IsPlaying()) + std::to_string(s->PlayingOneShot("shot")) + ":" +
                  std::to_string(s->Time());
        seen.push_back(line);
      }
    }
    if (heard) FinishRecording();
    return seen;
  };
  const std::vector<std::string> heard = run(true);
  const std::vector<std::string> unheard = run(false);
  // The steps add up to 7 + 11 + 13 + 40 + 10 = 81 frames. Checking the size also ensures that the
  // loop below compares something.
  ASSERT_EQ(heard.size(), 81u);
  for (size_t i = 0; i < heard.size(); ++i) EXPECT_EQ(heard[i], unheard[i]) << "frame " << i + 1;
  EXPECT_GT(Peak(0.0, 0.3), 0.4f) << "the heard run should have been mixed";
}

TEST_F(Mixer, DestroyedSourcesLeaveTheMix) {
  StartRecording();
  AudioSource* s = MakeSource(Tone("gone", 2.0f, 0.5f));
  s->Play();
  engine->Frames(6);
  // The tone has 1.9 s left to play here, so silence from 0.1 s on can come only from the
  // destruction.
  engine->Destroy(s->GetObject());
  engine->Frames(6);
  FinishRecording();
  EXPECT_GT(Peak(0.0, 0.1), 0.4f);
  EXPECT_EQ(Peak(0.1, 0.2), 0.0f);
}

TEST_F(Mixer, RecordingToAnUnwritablePathLogsOneLine) {
  MakeScene();
  Log::Clear();
  EXPECT_FALSE(engine->GetSystem<AudioMixer>().RecordTo("/nonexistent-dir/x.wav"));
  ASSERT_EQ(Log::ErrorCount(), 1);
  EXPECT_TRUE(Log::Contains("/nonexistent-dir/x.wav"));
  EXPECT_FALSE(engine->GetSystem<AudioMixer>().Recording());
  // The engine must keep stepping after the failed attempt.
  engine->Frames(2);
}

// A recording goes only into a regular file (or a new one), written under a temporary name and
// renamed into place when it stops: a FIFO would block the mix for ever, and a folder or a
// device is left as it was. A file-size limit fails the recording with its reason, instead of
// ending the game by a signal.
TEST_F(Mixer, RecordingsGoOnlyIntoRegularFilesThroughATemporaryFile) {
  MakeScene();
  TempFolder dir("record");
  std::vector<outputkit::NotAFile> cases = {
      {"a new file", [](const std::string&) {}, ""},
      {"an old file", [](const std::string& p) { std::ofstream(p) << "old"; }, ""},
  };
  for (const auto& c : outputkit::NotRegularFiles()) cases.push_back(c);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path() / (std::string(c.name) + ".wav");
    c.make(path);
    const auto before = std::filesystem::symlink_status(path).type();
    Log::Clear();
    AudioMixer& mixer = engine->GetSystem<AudioMixer>();
    const bool expectWritten = std::string(c.why).empty();
    EXPECT_EQ(mixer.RecordTo(path), expectWritten);
    engine->Frames(4);
    std::string error;
    EXPECT_TRUE(mixer.StopRecording(&error)) << error;
    if (expectWritten) {
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
      EXPECT_GT(std::filesystem::file_size(path), 44u);
    } else {
      EXPECT_TRUE(Log::Contains(path + ": cannot be written: " + c.why)) << Log::Entries().back().text;
      EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().string().find(".tmp-") != std::string::npos) left.push_back(e.path().string());
    EXPECT_EQ(left, std::vector<std::string>{});
  }

  // 64 KiB at most: the recording stops there and says why.
  const std::string path = dir.Path() / "limited.wav";
  AudioMixer& mixer = engine->GetSystem<AudioMixer>();
  std::string error;
  {
    outputkit::FileSizeLimit limit(64 << 10);
    ASSERT_TRUE(limit.Set());
    ASSERT_TRUE(mixer.RecordTo(path));
    engine->Frames(60);
    EXPECT_FALSE(mixer.StopRecording(&error));
  }
  EXPECT_NE(error.find(path + ": write failed (File too large)"), std::string::npos) << error;
}

TEST_F(Mixer, LoudClustersAreLimitedBelowFullScaleAndQuietSoundsPassUntouched) {
  StartRecording();
  // Four loud tones at once sum to 2.8; alone afterwards, one quiet tone.
  std::vector<AudioSource*> loud;
  // The tones are alike and start together, so their peaks coincide and the sum reaches 4 x 0.7.
  for (int i = 0; i < 4; ++i) loud.push_back(MakeSource(Tone("loud" + std::to_string(i), 0.5f, 0.7f)));
  for (AudioSource* s : loud) s->Play();
  engine->Frames(60);
  AudioSource* quiet = MakeSource(Tone("quiet", 0.5f, 0.3f));
  quiet->Play();
  engine->Frames(60);
  FinishRecording();
  const float ceiling = 0.8913f;  // -1 dBFS
  EXPECT_LE(Peak(0.0, 0.5), ceiling);
  // Together with the limit above, this shows that the cluster is held near the ceiling and not
  // simply turned far down.
  EXPECT_GT(Peak(0.0, 0.5), 0.85f) << "the cluster should sound at the ceiling";
  // After the limiter's release the quiet tone comes through at its own level.
  EXPECT_NEAR(Peak(1.3, 1.5), 0.3f, 0.01f);
}

// A looping track streamed by its voice runs from its end straight on into its start: the
// recording holds the track's own samples across the seam, and the step there is no bigger
// than the music's steps around it.
TEST_F(Mixer, StreamedMusicLoopsWithoutAClick) {
  auto track = AssetStore::Load<AudioClip>("sounds/music_pursuit.ogg");
  ASSERT_TRUE(track);
  ASSERT_TRUE(track->Streamed());
  std::string error;
  // A second copy, loaded directly from the resolved file, serves as the reference for the
  // streamed playback.
  auto whole = AudioClip::LoadFile(AssetStore::Resolve("sounds/music_pursuit.ogg", error), "whole", error);
  ASSERT_TRUE(whole) << error;
  const float* expected = whole->Data();
  const long long total = whole->Samples();

  StartRecording();
  AudioSource* s = MakeSource(track);
  s->SetLoop(true);
  s->Play();
  s->SetTime(track->Length() - 0.25f);
  // The position is read back from the source and rounded to a sample, so the comparison starts
  // where playback really does.
  const long long start = std::llround(static_cast<double>(s->Time()) * AudioClip::kSampleRate);
  engine->Frames(30);
  FinishRecording();

  const long long seam = total - start;
  // The seam comes about 0.25 s into a recording of 0.5 s. These checks make sure that at least
  // 1000 samples lie on either side of it.
  ASSERT_GT(seam, 1000);
  ASSERT_LT(seam + 1000, _mix->Samples());
  float seamStep = 0, otherSteps = 0;
  for (long long k = 0; k < _mix->Samples(); ++k) {
    // The index wraps at the track's length, so past the seam the expected samples come from its
    // start.
    const float want = expected[(start + k) % total];
    // The tolerance is one and a half steps of 16-bit sound, and both channels must carry the same
    // sample.
    ASSERT_NEAR(_mix->Data()[2 * k], want, 1.5f / 32768) << "frame " << k;
    ASSERT_NEAR(_mix->Data()[2 * k + 1], want, 1.5f / 32768) << "frame " << k;
    if (k == 0) continue;
    // The step into sample k is measured from sample k - 1, so the join itself is the step at k ==
    // seam. Two samples on either side are counted with it, and the remaining steps give the
    // music's own largest step.
    float& largest = std::llabs(k - seam) <= 2 ? seamStep : otherSteps;
    largest = std::max(largest, std::fabs(_mix->Data()[2 * k] - _mix->Data()[2 * k - 2]));
  }
  EXPECT_LE(seamStep, otherSteps);
}

// This test uses no fixture, so it makes its own engine and sets the data folder itself.
TEST(GameSoundLevels, NoSoundCarriesAnOffset) {
  Engine engine;
  AssetStore::SetDataRoot("data");
  for (const char* path : {"sounds/music_pursuit.ogg", "sounds/music_rampage.ogg", "sounds/win.ogg", "sounds/lose.ogg",
                           "sounds/explosion.ogg", "sounds/hit.ogg"}) {
    auto clip = AssetStore::Load<AudioClip>(path);
    ASSERT_TRUE(clip) << path;
    double sum = 0;
    // Samples are counted per channel, so the product covers the whole buffer.
    const long long n = clip->Samples() * clip->Channels();
    for (long long i = 0; i < n; ++i) sum += clip->Data()[i];
    // A waveform centred on zero averages out to nearly 0; a mean of 0.002 or more, in either
    // direction, counts as an offset.
    EXPECT_LT(std::fabs(sum / static_cast<double>(n)), 0.002) << path;
  }
}
