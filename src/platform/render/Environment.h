#pragma once
// The setting of a level: sky gradient, fog, sun and ambient light, and the materials that
// stand in for the shared ground, path and border materials. A level picks one by name with
// an EnvironmentTheme component; levels without one get the default look ("meadow").
//
// Theme files, data/themes/<name>.json:
//   {"skyTop": [r,g,b], "skyHorizon": [r,g,b], "fog": [r,g,b], "fogStart": 40, "fogEnd": 160,
//    "sunDirection": [x,y,z], "sunColor": [r,g,b], "ambientSky": [r,g,b],
//    "ambientGround": [r,g,b], "rimColor": [r,g,b], "saturation": 1.2, "sunSize": 3, "clouds": 0.5,
//    "outlineColor": [r,g,b], "outlineWidth": 3,
//    "materials": {"materials/ground.json": "materials/x.json"}}

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

class Material;

class EnvironmentSettings : public Asset {
 public:
  std::string name = "meadow";
  Color skyTop{0.33f, 0.55f, 0.86f, 1};
  Color skyHorizon{0.78f, 0.86f, 0.93f, 1};
  Color fog{0.74f, 0.83f, 0.92f, 1};
  float fogStart = 45;
  float fogEnd = 170;
  // The way the sunlight travels (from the sun towards the ground).
  Vector3 sunDirection{0.35f, -0.8f, 0.45f};
  Color sunColor{1.0f, 0.95f, 0.85f, 1};
  Color ambientSky{0.45f, 0.52f, 0.62f, 1};
  Color ambientGround{0.32f, 0.29f, 0.24f, 1};
  // The light on figures' rims (materials with a rim).
  Color rimColor{1.0f, 0.97f, 0.9f, 1};
  // The dark line around figures and items (materials with a rim): its colour, and its width
  // in pixels on a screen 1920 pixels tall (thinner on smaller screens; 0: none).
  Color outlineColor{0.09f, 0.07f, 0.1f, 1};
  float outlineWidth = 4;
  // Colour strength of the lit picture: 1 as lit, more for a livelier palette.
  float saturation = 1;
  // The sun's disc in the sky, degrees across (0: none), and the share of sky under clouds.
  float sunSize = 0;
  float clouds = 0;
  // Shared materials drawn as others in this setting (the level's own material first).
  std::vector<std::pair<std::shared_ptr<Material>, std::shared_ptr<Material>>> materials;

  // The material to draw in place of `m` (itself when the theme has no stand-in).
  const Material* Resolve(const Material* m) const;
};

// The names level files may give (each has its file data/themes/<name>.json).
const std::vector<std::string>& EnvironmentThemeNames();

// A theme chosen by name, loaded with the level file so that a missing or broken theme file
// is reported with the level.
struct ThemeChoice {
  std::string name;
  std::shared_ptr<EnvironmentSettings> settings;
};

template <>
struct FieldCodec<ThemeChoice> {
  static bool Read(const DataNode& n, ThemeChoice& v, LoadContext& ctx);
  static void Copy(const ThemeChoice& s, ThemeChoice& d, const CloneContext&) { d = s; }
  static std::string Schema();
};

class EnvironmentTheme : public Behaviour {
 public:
  static void Reflect(TypeBuilder<EnvironmentTheme>& t);

  const std::string& Theme() const { return _theme.name; }
  // Loads data/themes/<name>.json; an unknown or broken theme is logged and keeps the last.
  void SetTheme(const std::string& name);
  const EnvironmentSettings* Settings() const { return _theme.settings.get(); }

  // The settings of the first active theme among the loaded scenes, else the default look.
  static const EnvironmentSettings& Current();
  // Whether a loaded scene chose a theme (else the camera's background stays plain).
  static bool AnyActive();

  void OnEnable() override;
  void OnDisable() override;

 private:
  ThemeChoice _theme;
};
