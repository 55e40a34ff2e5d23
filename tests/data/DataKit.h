#pragma once
// The data tests' kit: component types that only these tests register, to exercise every
// kind of field, and a fresh engine with the level-data loader over a fixture folder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/data/LevelData.h"
#include "platform/render/Mesh.h"

namespace tests {

struct Tuning {
  float gain = 1;
  std::vector<int> steps;
  static void Reflect(RecordBuilder<Tuning>& b);
};

class Probe : public Behaviour {
 public:
  float _speed = 0;
  int _count = 0;
  std::string _label;
  Vector3 _offset;
  Color _tint = Color::white();
  Ref<SceneObject> _target;
  Ref<Probe> _other;
  Ref<Probe> _self;  // filled from the same object when left out
  Ref<Transform> _anchor;
  Ref<SceneObject> _fx;
  std::shared_ptr<Mesh> _mesh;
  EventHook _onHit;
  Tuning _tuning;
  std::vector<Ref<Probe>> _list;

  int hits = 0;
  float lastHit = -1;
  void Hit(float v) {
    ++hits;
    lastHit = v;
  }
  static void Reflect(TypeBuilder<Probe>& t);
};

// Records its lifecycle callbacks, in order, as "Object:Callback".
class Recorder : public Behaviour {
 public:
  Ref<SceneObject> _peer;
  static std::vector<std::string>& Events();
  void OnCreate() override;
  void OnEnable() override { Events().push_back(Name() + ":Enable"); }
  void Start() override { Events().push_back(Name() + ":Start"); }
  void OnDisable() override { Events().push_back(Name() + ":Disable"); }
  static void Reflect(TypeBuilder<Recorder>& t);
};

}  // namespace tests

inline const std::string kGoodData = "tests/fixtures/data/good";
inline const std::string kBrokenData = "tests/fixtures/data/broken";

class DataTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Log::SetEcho(false, false);
    UseData(kGoodData);
  }
  void UseData(const std::string& root) {
    AssetStore::SetDataRoot(root);
    LevelData::Install(*engine);
  }
};
