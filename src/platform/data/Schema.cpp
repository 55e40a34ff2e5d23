/*
 * Builds the text of a JSON Schema for the data files, with the component parts taken from the
 * types in the registry. Small helpers make schema fragments, and BuildDataSchema stores them by
 * name under "$defs", where they point at each other through DefRef. Those references let an entry
 * contain further entries without endless nesting. The root accepts a scene or a template file;
 * the build, project, resources, material, theme and sprite schemas sit beside them as definitions
 * of their own.
 */
#include "platform/data/Schema.h"

#include "platform/core/Registry.h"
#include "platform/data/JsonText.h"

namespace {
// The name is not checked here, so it must match a key that BuildDataSchema puts in `defs`;
// otherwise the reference points at nothing.
Json DefRef(const std::string& def) { return Json{{"$ref", "#/$defs/" + def}}; }
Json Type(const char* t) { return Json{{"type", t}}; }

Json Numbers(int minCount, int maxCount) {
  return Json{{"type", "array"}, {"items", Type("number")}, {"minItems", minCount}, {"maxItems", maxCount}};
}

// Each character of `names` is one property, and the first `required` of them must be present.
// NamedNumbers("rgba", 3) demands r, g and b and leaves a optional.
Json NamedNumbers(const std::string& names, size_t required) {
  Json props = Json::object();
  Json req = Json::array();
  for (size_t i = 0; i < names.size(); ++i) {
    props[std::string(1, names[i])] = Type("number");
    if (i < required) req.push_back(std::string(1, names[i]));
  }
  return Json{{"type", "object"}, {"properties", props}, {"required", req}, {"additionalProperties", false}};
}

// A field's schema as its codec describes it; a codec with broken text gets an open schema.
Json FieldSchema(const FieldInfo& f) {
  Json j;
  std::string error;
  // An empty schema accepts any value, so one codec's unreadable text loosens its own field and
  // leaves the rest of the schema usable.
  if (!ParseJsonText(f.Schema(), j, error)) return Json::object();
  // Limits are added only when the type is the single string "number"; a list of types or another
  // type name passes through unchanged. The is_object test comes first because the text may parse
  // to something without keys.
  auto type = j.is_object() ? j.find("type") : j.end();
  if (type != j.end() && type->is_string() && *type == "number") {
    if (f.hasAtLeast) j["minimum"] = f.atLeast;
    if (f.hasAtMost) j["maximum"] = f.atMost;
    // "exclusiveMinimum" rejects the limit itself, while "minimum" and "maximum" accept theirs:
    // with atLeast 0 the value 0 passes, with moreThan 0 it fails.
    if (f.hasMoreThan) j["exclusiveMinimum"] = f.moreThan;
  }
  return j;
}

// Serves two places. A component needs "type", fixed to this type's name, so that it fits only its
// own branch of the list; an override is already keyed by type name and goes without it. Unknown
// fields are refused in both.
Json FieldsOf(const TypeInfo& ti, bool withType) {
  Json props = Json::object();
  if (withType) props["type"] = Json{{"const", ti.name}};
  props["enabled"] = Type("boolean");
  std::vector<const FieldInfo*> all;
  ti.AllFields(all);
  // Assignment by name means a field called "enabled" or "type" would replace the entry set above,
  // and of two fields with one name the later wins.
  for (auto* f : all) props[f->name] = FieldSchema(*f);
  Json s{{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
  if (withType) s["required"] = Json::array({"type"});
  return s;
}
}  // namespace

// Describes the registry as it stands at the call, so types registered afterwards are absent from
// the result.
std::string BuildDataSchema() {
  const auto& types = Registry::Get().All();
  Json names = Json::array();
  // The same `create` test guards the loop over components below; keep the two alike so that
  // references can name exactly the types that components can have.
  for (auto& [name, ti] : types)
    if (ti->create) names.push_back(name);

  Json defs = Json::object();
  // Vectors may be written as a list or by name: [1, 2] and {"x": 1, "y": 2} both fit.
  defs["vector2"] = Json{{"anyOf", Json::array({Numbers(2, 2), NamedNumbers("xy", 2)})}};
  defs["vector3"] = Json{{"anyOf", Json::array({Numbers(3, 3), NamedNumbers("xyz", 3)})}};
  defs["color"] = Json{{"description", "red, green, blue and optional alpha in [0, 1]"},
                       {"anyOf", Json::array({Numbers(3, 4), NamedNumbers("rgba", 3)})}};
  // An empty "enum" would match no value at all, so with no types a plain string is accepted
  // instead.
  Json typeName = names.empty() ? Type("string") : Json{{"enum", names}};
  // A reference is null, an id with an optional type, or a template path. Both object forms are
  // closed, so "ref" and "template" cannot appear together.
  defs["reference"] =
      Json{{"description", "an object or component of this file by id, or a template's root"},
           {"anyOf", Json::array({Type("null"),
                                  Json{{"type", "object"},
                                       {"properties", Json{{"ref", Type("string")}, {"type", typeName}}},
                                       {"required", Json::array({"ref"})},
                                       {"additionalProperties", false}},
                                  Json{{"type", "object"},
                                       {"properties", Json{{"template", Type("string")}}},
                                       {"required", Json::array({"template"})},
                                       {"additionalProperties", false}}})}};
  // "arg" is optional and limited to a number, a boolean or a string; the schema does not check
  // that the method exists on the target.
  defs["hook"] =
      Json{{"description", "calls of registered methods, made when the event is raised"},
           {"type", "array"},
           {"items", Json{{"type", "object"},
                          {"properties", Json{{"target", DefRef("reference")},
                                              {"method", Type("string")},
                                              {"arg", Json{{"type", Json::array({"number", "boolean", "string"})}}}}},
                          {"required", Json::array({"target", "method"})},
                          {"additionalProperties", false}}}};
  // No part is required, so a transform may give just a position.
  defs["transform"] = Json{
      {"type", "object"},
      {"properties", Json{{"position", DefRef("vector3")}, {"euler", DefRef("vector3")}, {"scale", DefRef("vector3")}}},
      {"additionalProperties", false}};

  Json components = Json::array();
  Json overrides = Json::object();
  for (auto& [name, ti] : types) {
    if (!ti->create) continue;
    components.push_back(FieldsOf(*ti, true));
    overrides[name] = FieldsOf(*ti, false);
  }
  // "anyOf" must hold at least one schema, so with no types this falls back to an object that has
  // a "type".
  defs["component"] =
      components.empty() ? Json{{"type", "object"}, {"required", Json::array({"type"})}} : Json{{"anyOf", components}};
  defs["override"] = Json{{"description", "field values set on the copy's root components, by type"},
                          {"type", "object"},
                          {"properties", overrides},
                          {"additionalProperties", false}};
  // Properties shared by objects and copies. It is a bare property map, not a schema, so each kind
  // can add its own keys before being wrapped.
  Json common{{"$schema", Type("string")},
              {"id", Json{{"type", "string"}, {"description", "names the object for references in this file"}}},
              {"name", Type("string")},
              {"active", Type("boolean")},
              {"transform", DefRef("transform")},
              {"children", Json{{"type", "array"}, {"items", DefRef("entry")}}}};
  Json object = common;
  // The range matches the 32 layers of ProjectSettings.
  object["layer"] = Json{{"type", "integer"}, {"minimum", 0}, {"maximum", 31}};
  object["components"] = Json{{"type", "array"}, {"items", DefRef("component")}};
  defs["object"] = Json{{"type", "object"}, {"properties", object}, {"additionalProperties", false}};
  Json copy = common;
  copy["template"] = Json{{"type", "string"}, {"description", "the template file copied"}};
  copy["override"] = DefRef("override");
  // Requiring "template" separates the two kinds: {"template": "templates/x.json"} fails as an
  // object, which has no such key, and {"name": "A"} fails as a copy.
  defs["copy"] = Json{{"type", "object"},
                      {"properties", copy},
                      {"required", Json::array({"template"})},
                      {"additionalProperties", false}};
  defs["entry"] = Json{{"anyOf", Json::array({DefRef("object"), DefRef("copy")})}};

  // "objects" is required here and unknown to entries, so a file cannot fit both the scene and the
  // template branch of the root.
  defs["sceneFile"] = Json{{"type", "object"},
                           {"properties", Json{{"$schema", Type("string")},
                                               {"objects", Json{{"type", "array"}, {"items", DefRef("entry")}}}}},
                           {"required", Json::array({"objects"})},
                           {"additionalProperties", false}};
  defs["templateFile"] = DefRef("entry");
  // Covers the shape only; empty and repeated scene names are left to ReadBuildList.
  defs["buildFile"] =
      Json{{"type", "object"},
           {"properties", Json{{"$schema", Type("string")},
                               {"scenes", Json{{"type", "array"},
                                               {"items", Type("string")},
                                               {"description", "scene names; the build index is the position"}}}}},
           {"required", Json::array({"scenes"})},
           {"additionalProperties", false}};
  // Each row must be exactly 32 characters of 0 or 1. That the matrix mirrors itself and that
  // layer names are unique is not expressed here; ReadSettings reports both.
  defs["projectFile"] = Json{
      {"type", "object"},
      {"properties", Json{{"$schema", Type("string")},
                          {"layers", Json{{"type", "array"}, {"items", Type("string")}, {"maxItems", 32}}},
                          {"collisionMatrix", Json{{"type", "array"},
                                                   {"description", "row a, character b: 1 when layers a and b collide"},
                                                   {"items", Json{{"type", "string"}, {"pattern", "^[01]{32}$"}}},
                                                   {"minItems", 32},
                                                   {"maxItems", 32}}},
                          {"queriesHitTriggers", Type("boolean")},
                          {"fixedStep", Json{{"type", "number"}, {"exclusiveMinimum", 0}, {"maximum", 1}}},
                          {"closedFormContacts", Type("boolean")}}},
      {"additionalProperties", false}};
  // Keys are free names here, so "additionalProperties" carries the schema of their values, a path
  // or a list of paths, where the other file kinds refuse unknown keys.
  defs["resourcesFile"] =
      Json{{"type", "object"},
           {"properties", Json{{"$schema", Type("string")}}},
           {"additionalProperties",
            Json{{"anyOf", Json::array({Type("string"), Json{{"type", "array"}, {"items", Type("string")}}})}}}};
  // Nothing is required, and "texture" may be null as well as a string.
  defs["materialFile"] = Json{{"type", "object"},
                              {"properties", Json{{"$schema", Type("string")},
                                                  {"name", Type("string")},
                                                  {"color", DefRef("color")},
                                                  {"texture", Json{{"type", Json::array({"string", "null"})}}},
                                                  {"tiling", Json{{"type", "number"}, {"minimum", 0}}},
                                                  {"shine", Json{{"type", "number"}, {"minimum", 0}}},
                                                  {"rim", Json{{"type", "number"}, {"minimum", 0}}},
                                                  {"glow", Json{{"type", "number"}, {"minimum", 0}}},
                                                  {"castsShadows", Type("boolean")}}},
                              {"additionalProperties", false}};
  // Kept as a property map so the loop below can add the color keys before the theme schema is
  // wrapped around it.
  Json themeProps{{"$schema", Type("string")},
                  {"fogStart", Type("number")},
                  {"fogEnd", Type("number")},
                  {"saturation", Json{{"type", "number"}, {"minimum", 0}}},
                  {"sunSize", Json{{"type", "number"}, {"minimum", 0}}},
                  {"clouds", Json{{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
                  {"outlineWidth", Json{{"type", "number"}, {"minimum", 0}}},
                  {"sunDirection", DefRef("vector3")},
                  {"materials", Json{{"type", "object"},
                                     {"description", "shared material path -> the material drawn instead"},
                                     {"additionalProperties", Type("string")}}}};
  for (const char* c : {"skyTop", "skyHorizon", "fog", "sunColor", "ambientSky", "ambientGround", "rimColor",
                        "outlineColor"})
    themeProps[c] = DefRef("color");
  defs["themeFile"] = Json{{"type", "object"}, {"properties", themeProps}, {"additionalProperties", false}};
  // Only the texture is required. A "rect" needs exactly four numbers, and "pixelsPerUnit" must be
  // above zero.
  defs["spriteFile"] = Json{{"type", "object"},
                            {"properties", Json{{"$schema", Type("string")},
                                                {"texture", Type("string")},
                                                {"rect", Numbers(4, 4)},
                                                {"pixelsPerUnit", Json{{"type", "number"}, {"exclusiveMinimum", 0}}},
                                                {"pivot", DefRef("vector2")}}},
                            {"required", Json::array({"texture"})},
                            {"additionalProperties", false}};

  // Only scenes and templates are matched from the root; another kind of file has to be checked
  // against its own definition, such as "#/$defs/buildFile".
  Json root{{"$schema", "https://json-schema.org/draft/2020-12/schema"},
            {"title", "Level data: scene and template files"},
            {"anyOf", Json::array({DefRef("sceneFile"), DefRef("templateFile")})},
            {"$defs", defs}};
  return root.dump(2) + "\n";
}
