/*
 * Checks data files against the JSON schema that BuildDataSchema writes, in both directions: good
 * files must match and files broken on purpose must not. A file's place in its folder picks the
 * schema definition through KindOf, Matches runs a small recursive Validator on it, and the errors
 * gathered become the text of a failed expectation. A Validator keeps its errors from call to
 * call, so Matches makes a new one for each document.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "DataKit.h"
#include "platform/data/Schema.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {
// A validator of the part of JSON Schema that the schema writer emits. Any other keyword is a
// failure, so the schema cannot grow checks that this test does not understand.
class Validator {
 public:
  explicit Validator(const Json& root) : _root(root) {}
  std::vector<std::string> errors;

  // Applies each keyword of one schema node to the value and calls itself for nested nodes. In the
  // loops the nested call stands before && ok, so later parts are still checked after a failure
  // and more than the first problem is listed. Keywords meant for another kind of value are passed
  // over: minItems says nothing about a string, which is left to type.
  bool Validate(const Json& s, const Json& v, const std::string& at) {
    bool ok = true;
    for (auto it = s.begin(); it != s.end(); ++it) {
      const std::string& k = it.key();
      const Json& a = it.value();
      if (k == "$schema" || k == "title" || k == "description" || k == "$defs") continue;
      if (k == "$ref") {
        std::string ref = a.get<std::string>();
        if (ref.rfind("#/", 0) != 0) return Fail(at, "non-local $ref " + ref);
        // The reference #/$defs/sceneFile loses its # and becomes the JSON pointer
        // /$defs/sceneFile, looked up from the schema's root and not from the current node. If
        // there is no such entry, at throws.
        ok = Validate(_root.at(Json::json_pointer(ref.substr(1))), v, at) && ok;
      } else if (k == "type") {
        bool any = false;
        // A type may be one name or a list of names, so a single name is wrapped in a list; one
        // match is enough.
        for (auto& t : a.is_array() ? a : Json::array({a})) any = any || IsType(v, t.get<std::string>());
        if (!any) ok = Fail(at, "type " + a.dump());
      } else if (k == "const") {
        if (v != a) ok = Fail(at, "const " + a.dump());
      } else if (k == "enum") {
        if (std::find(a.begin(), a.end(), v) == a.end()) ok = Fail(at, "enum");
      } else if (k == "properties") {
        if (!v.is_object()) continue;
        for (auto p = a.begin(); p != a.end(); ++p)
          if (v.contains(p.key())) ok = Validate(p.value(), v[p.key()], at + "/" + p.key()) && ok;
      } else if (k == "additionalProperties") {
        if (!v.is_object()) continue;
        // Only keys that this node's properties do not list are judged here. If properties holds
        // name alone and additionalProperties is false, a value with name and speed fails with
        // "unexpected key speed".
        const Json& props = s.contains("properties") ? s["properties"] : Json::object();
        for (auto p = v.begin(); p != v.end(); ++p) {
          if (props.contains(p.key())) continue;
          if (a.is_boolean())
            ok = (a.get<bool>() || Fail(at, "unexpected key " + p.key())) && ok;
          else
            ok = Validate(a, p.value(), at + "/" + p.key()) && ok;
        }
      } else if (k == "required") {
        if (!v.is_object()) continue;
        for (auto& r : a)
          if (!v.contains(r.get<std::string>())) ok = Fail(at, "missing " + r.get<std::string>());
      } else if (k == "items") {
        if (!v.is_array()) continue;
        for (size_t i = 0; i < v.size(); ++i) ok = Validate(a, v[i], at + "/" + std::to_string(i)) && ok;
      } else if (k == "minItems" || k == "maxItems") {
        if (!v.is_array()) continue;
        bool fits = k == "minItems" ? v.size() >= a.get<size_t>() : v.size() <= a.get<size_t>();
        if (!fits) ok = Fail(at, k);
      } else if (k == "minimum" || k == "maximum" || k == "exclusiveMinimum") {
        if (!v.is_number()) continue;
        double x = v.get<double>(), b = a.get<double>();
        bool fits = k == "minimum" ? x >= b : k == "maximum" ? x <= b : x > b;
        if (!fits) ok = Fail(at, k);
      } else if (k == "pattern") {
        // A match anywhere in the string is enough, as in JSON Schema, so a pattern needs its own
        // ^ and $ to cover the whole text.
        if (v.is_string() && !std::regex_search(v.get<std::string>(), std::regex(a.get<std::string>())))
          ok = Fail(at, "pattern");
      } else if (k == "anyOf") {
        bool any = false;
        for (auto& alt : a) {
          // Each alternative gets its own Validator, so the errors of one that does not fit stay
          // out of this list when a later one matches.
          Validator inner(_root);
          if (inner.Validate(alt, v, at)) {
            any = true;
            break;
          }
        }
        if (!any) ok = Fail(at, "no alternative of anyOf matches");
      } else {
        ADD_FAILURE() << "the schema uses keyword " << k << " that this validator does not know";
        ok = false;
      }
    }
    return ok;
  }

 private:
  static bool IsType(const Json& v, const std::string& t) {
    if (t == "object") return v.is_object();
    if (t == "array") return v.is_array();
    if (t == "string") return v.is_string();
    if (t == "number") return v.is_number();
    // A number written as 3.0 is parsed as floating point and does not count as an integer here.
    if (t == "integer") return v.is_number_integer() || v.is_number_unsigned();
    if (t == "boolean") return v.is_boolean();
    if (t == "null") return v.is_null();
    return false;
  }
  bool Fail(const std::string& at, const std::string& what) {
    // The path grows by one step per level, so a wrong name in a scene's first object is reported
    // at /objects/0/name.
    errors.push_back((at.empty() ? "/" : at) + ": " + what);
    return false;
  }
  // Held by reference, so the schema must outlive the validator.
  const Json& _root;
};

Json ReadJson(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}

// The schema definition a data file is written against, by where it lies; empty: not ours.
std::string KindOf(const std::string& rel) {
  if (rel == "build.json") return "buildFile";
  if (rel == "project.json") return "projectFile";
  if (rel == "resources.json") return "resourcesFile";
  if (rel.rfind("scenes/", 0) == 0) return "sceneFile";
  if (rel.rfind("templates/", 0) == 0) return "templateFile";
  if (rel.rfind("materials/", 0) == 0) return "materialFile";
  if (rel.rfind("sprites/", 0) == 0) return "spriteFile";
  if (rel.rfind("themes/", 0) == 0) return "themeFile";
  return "";
}

bool Matches(const Json& schema, const std::string& kind, const Json& doc, std::string& why) {
  Validator v(schema);
  // The walk starts from a schema with a single $ref, so kind must be the name of an entry in
  // $defs.
  bool ok = v.Validate(Json{{"$ref", "#/$defs/" + kind}}, doc, "");
  why.clear();
  for (auto& e : v.errors) why += e + "\n";
  return ok;
}

void ExpectFolderValid(const Json& schema, const std::string& root, const std::vector<std::string>& skip = {}) {
  int checked = 0;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".json") continue;
    // KindOf compares prefixes such as scenes/, so it needs a path relative to the root and with
    // forward slashes.
    std::string rel = e.path().lexically_relative(root).generic_string();
    std::string kind = KindOf(rel);
    if (kind.empty() || std::find(skip.begin(), skip.end(), rel) != skip.end()) continue;
    std::string why;
    EXPECT_TRUE(Matches(schema, kind, ReadJson(e.path()), why)) << root << "/" << rel << " as " << kind << ":\n" << why;
    ++checked;
  }
  // Without this, a folder with no recognised file would pass with nothing checked.
  EXPECT_GT(checked, 0) << root;
}
}  // namespace

TEST(Schema, EveryDataFileValidatesAgainstTheKeptAndTheCurrentSchema) {
  Json kept = ReadJson("data/schema.json");
  Json current = Json::parse(BuildDataSchema());
  ExpectFolderValid(kept, "data");
  ExpectFolderValid(current, "data");
  // The loader's own fixtures, which use the test-only types, and which a broken material
  // (a checker-free asset) is left out of.
  ExpectFolderValid(current, kGoodData, {"materials/bad.json"});
  // Editors see the root: scene and template files.
  Validator root(current);
  EXPECT_TRUE(root.Validate(current, ReadJson("data/scenes/Sample.json"), "")) << root.errors.size();
}

TEST(Schema, RefusesWhatTheLoaderRefuses) {
  Json schema = Json::parse(BuildDataSchema());
  const char* files[] = {
      "scenes/unknown_type.json", "scenes/unknown_field.json", "scenes/wrong_value.json", "scenes/unknown_key.json",
      "scenes/bad_layer.json",    "scenes/no_objects.json",    "templates/list.json",     "project.json"};
  for (const char* f : files) {
    std::string why;
    // Any mismatch is enough; which keyword refused the file is not checked.
    EXPECT_FALSE(Matches(schema, KindOf(f), ReadJson(fs::path(kBrokenData) / f), why)) << f;
  }
  std::string why;
  // This is the file that the test above leaves out of the good folder.
  EXPECT_FALSE(Matches(schema, "materialFile", ReadJson(fs::path(kGoodData) / "materials/bad.json"), why));
}
