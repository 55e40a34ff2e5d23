/*
 * Lets level data set an image's fields, with its two enums written as names or indexes. Reflect
 * lists the fields, and the FieldCodec specialisations supply reading, copying and schema text for
 * the enums through two shared helpers.
 */
#include "platform/ui/Image.h"

#include <string>

#include "platform/render/Texture.h"

// Image modes read by name in level files ("imageType": "Filled"); a plain index works too.
namespace {
// Names must match exactly, including case. An index must be a whole number from 0 to N-1, which
// keeps the cast within the table. On failure v is left as it was and the error lists the accepted
// names.
template <class E, size_t N>
bool ReadEnumName(const DataNode& n, E& v, const char* const (&names)[N], LoadContext& ctx) {
  if (n.Is(DataNode::Kind::String)) {
    std::string s = n.AsString();
    for (size_t i = 0; i < N; ++i)
      if (s == names[i]) {
        v = static_cast<E>(i);
        return true;
      }
  } else if (n.Is(DataNode::Kind::Number) && n.IsInteger() && n.AsInt() >= 0 && n.AsInt() < static_cast<long long>(N)) {
    v = static_cast<E>(n.AsInt());
    return true;
  }
  std::string all;
  for (size_t i = 0; i < N; ++i) all += (i ? ", " : "") + std::string(names[i]);
  ctx.Error("expected one of " + all);
  return false;
}
// Names "A" and "B" give {"enum":["A","B"]}. They are inserted unescaped, so a name must not
// contain quotes or backslashes.
template <size_t N>
std::string EnumSchema(const char* const (&names)[N]) {
  std::string s = R"({"enum":[)";
  for (size_t i = 0; i < N; ++i) s += (i ? ",\"" : "\"") + std::string(names[i]) + "\"";
  return s + "]}";
}
// A name's position is cast straight to the enum value, so the order here must follow Image::Type,
// and kFillNames that of Image::FillMethod.
const char* const kTypeNames[] = {"Simple", "Sliced", "Tiled", "Filled"};
const char* const kFillNames[] = {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"};
}  // namespace

template <>
struct FieldCodec<Image::Type> {
  static bool Read(const DataNode& n, Image::Type& v, LoadContext& ctx) { return ReadEnumName(n, v, kTypeNames, ctx); }
  static void Copy(const Image::Type& s, Image::Type& d, const CloneContext&) { d = s; }
  static std::string Schema() { return EnumSchema(kTypeNames); }
};
template <>
struct FieldCodec<Image::FillMethod> {
  static bool Read(const DataNode& n, Image::FillMethod& v, LoadContext& ctx) {
    return ReadEnumName(n, v, kFillNames, ctx);
  }
  static void Copy(const Image::FillMethod& s, Image::FillMethod& d, const CloneContext&) { d = s; }
  static std::string Schema() { return EnumSchema(kFillNames); }
};

void Image::Reflect(TypeBuilder<Image>& t) {
  ReflectGraphic(t);
  t.Field("sprite", &Image::_sprite)
      .Field("imageType", &Image::_type)
      .Field("fillMethod", &Image::_fillMethod)
      .Field("fillOrigin", &Image::_fillOrigin)
      .Field("fillClockwise", &Image::_fillClockwise)
      .Field("fillAmount", &Image::_fillAmount)
      .Field("preserveAspect", &Image::_preserveAspect);
}
