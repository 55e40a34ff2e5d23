/*
 * Checks that physics components can be created by type name and filled from parsed data, as a
 * level loader would do it. Value plays the parsed file and Context the loader, both cut down to
 * what plain fields need. Load looks up the type in the registry, attaches a new component and
 * reads the fields by name between BeginConstruction and EndConstruction. The test then reads the
 * settings back through the getters and steps the world to see them take effect.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "kit/PhysicsKit.h"
#include "platform/core/Registry.h"
#include "platform/physics/Joint.h"

namespace {
using LevelData = PhysicsTest;

// Just enough of a parsed file for field readers: numbers, booleans and arrays.
class Value : public DataNode {
 public:
  // Decides which of the other members counts; the factories below set it together with the
  // matching one, and a default Value is Null.
  Kind kind = Kind::Null;
  double number = 0;
  bool flag = false;
  std::vector<Value> items;
  static Value Num(double d) {
    Value v;
    v.kind = Kind::Number;
    v.number = d;
    return v;
  }
  static Value Bool(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.flag = b;
    return v;
  }
  static Value Vec(float x, float y, float z) {
    Value v;
    v.kind = Kind::Array;
    v.items = {Num(x), Num(y), Num(z)};
    return v;
  }
  Kind GetKind() const override { return kind; }
  bool AsBool() const override { return flag; }
  double AsNumber() const override { return number; }
  // True when dropping the fraction changes nothing: 112 passes, 0.5 becomes 0 and fails. The
  // number has to fit into a long long.
  bool IsInteger() const override { return number == static_cast<long long>(number); }
  long long AsInt() const override { return static_cast<long long>(number); }
  std::string AsString() const override { return ""; }
  size_t Size() const override { return items.size(); }
  // The index is not checked, so callers must stay below Size().
  const DataNode& At(size_t i) const override { return items[i]; }
  // Lookup by key finds nothing, so fields that need a nested object cannot be fed from a Value.
  const DataNode* Get(const std::string&) const override { return nullptr; }
  std::vector<std::string> Keys() const override { return {}; }
};

class Context : public LoadContext {
 public:
  std::vector<std::string> errors;
  // Errors are only collected here; Load fails the test if there are some once the fields are
  // read.
  void Error(const std::string& what) override { errors.push_back(what); }
  // The resolve callbacks are never called and the loads return null, so fields that refer to
  // objects, components or assets do not belong in the maps given to Load.
  void ResolveObject(const std::string&, std::function<void(SceneObject*)>) override {}
  void ResolveComponent(const std::string&, const std::string&, std::function<void(Component*)>) override {}
  SceneObject* LoadTemplate(const std::string&) override { return nullptr; }
  std::shared_ptr<Asset> LoadAsset(std::type_index, const std::string&) override { return nullptr; }
  Component* Current() override { return nullptr; }
};

// Creates a registered component by name and reads the given fields into it.
Component* Load(SceneObject* o, const std::string& type, const std::map<std::string, Value>& fields) {
  const TypeInfo* ti = Registry::Get().Find(type);
  // EXPECT with an explicit return, because ASSERT can only be used in functions that return void.
  // Leaving here, before BeginConstruction, also keeps the begin and end calls paired.
  EXPECT_TRUE(ti) << type;
  if (!ti) return nullptr;
  engine().BeginConstruction();
  Component* c = o->AttachComponent(ti->create());
  Context ctx;
  for (auto& [name, v] : fields) {
    // An unknown name fails the test but does not leave the loop, so EndConstruction is still
    // reached and the remaining fields are checked too.
    const FieldInfo* f = ti->FindField(name);
    EXPECT_TRUE(f) << type << "." << name;
    if (f) {
      EXPECT_TRUE(f->Read(c, v, ctx)) << type << "." << name;
    }
  }
  EXPECT_TRUE(ctx.errors.empty()) << type;
  // Comes after the fields are read, so that construction ends with the component already
  // configured.
  engine().EndConstruction({o});
  return c;
}
}  // namespace

TEST_F(LevelData, ComponentsAreConfiguredByName) {
  SceneObject* o = SceneObject::Create("Limb");
  auto* box = static_cast<BoxCollider*>(
      Load(o, "BoxCollider",
           {{"size", Value::Vec(1, 2, 3)}, {"center", Value::Vec(0, 1, 0)}, {"isTrigger", Value::Bool(false)}}));
  // Loaded after the box on the same object; the last check of the test shows that the collider
  // still finds this body.
  auto* rb = static_cast<RigidBody*>(Load(o, "RigidBody",
                                          {{"mass", Value::Num(4)},
                                           {"drag", Value::Num(0.5)},
                                           {"angularDrag", Value::Num(2)},
                                           {"useGravity", Value::Bool(false)},
                                           {"isKinematic", Value::Bool(true)},
                                           {"detectCollisions", Value::Bool(false)},
                                           {"constraints", Value::Num(112)}}));
  SceneObject* other = SceneObject::Create("Other");
  auto* sphere = static_cast<SphereCollider*>(Load(other, "SphereCollider", {{"radius", Value::Num(0.3)}}));
  auto* cap = static_cast<CapsuleCollider*>(
      Load(other, "CapsuleCollider",
           {{"radius", Value::Num(0.2)}, {"height", Value::Num(1.5)}, {"direction", Value::Num(2)}}));
  auto* mesh = static_cast<MeshCollider*>(Load(other, "MeshCollider", {{"convex", Value::Bool(false)}}));
  auto* joint = static_cast<CharacterJoint*>(Load(o, "CharacterJoint",
                                                  {{"anchor", Value::Vec(0, 0.5f, 0)},
                                                   {"axis", Value::Vec(0, 1, 0)},
                                                   {"swingAxis", Value::Vec(1, 0, 0)},
                                                   {"lowTwistLimit", Value::Num(-10)},
                                                   {"highTwistLimit", Value::Num(30)},
                                                   {"swing1Limit", Value::Num(45)},
                                                   {"swing2Limit", Value::Num(15)},
                                                   {"enableCollision", Value::Bool(true)}}));
  // A failed Load gives null, which the static_casts keep, so the test stops here instead of
  // reading through a null pointer.
  ASSERT_TRUE(box && rb && sphere && cap && mesh && joint);
  EXPECT_TRUE(box->Size() == Vector3(1, 2, 3));
  EXPECT_TRUE(box->Center() == Vector3(0, 1, 0));
  EXPECT_FLOAT_EQ(rb->Mass(), 4);
  EXPECT_FLOAT_EQ(rb->Drag(), 0.5f);
  EXPECT_FLOAT_EQ(rb->AngularDrag(), 2);
  EXPECT_FALSE(rb->UseGravity());
  EXPECT_TRUE(rb->IsKinematic());
  EXPECT_FALSE(rb->DetectCollisions());
  // 112 is 16 + 32 + 64, three flags in one number, which must match the enum's combined value.
  EXPECT_EQ(rb->Constraints(), RigidbodyConstraints::FreezeRotation);
  EXPECT_FLOAT_EQ(sphere->Radius(), 0.3f);
  EXPECT_FLOAT_EQ(cap->Height(), 1.5f);
  EXPECT_EQ(cap->Direction(), 2);
  EXPECT_FALSE(mesh->Convex());
  EXPECT_FLOAT_EQ(joint->HighTwistLimit(), 30);
  EXPECT_FLOAT_EQ(joint->Swing2Limit(), 15);
  EXPECT_TRUE(joint->EnableCollision());
  // Only asks whether the field is registered; no value is read into it.
  EXPECT_TRUE(Registry::Get().Find("HingeJoint")->FindField("limits"));
  // Configured values are live once the objects are: a kinematic body stays put.
  Step(10);
  // Compared exactly, not within a tolerance: ten steps must not move the body at all.
  EXPECT_TRUE(o->GetTransform()->Position() == Vector3());
  EXPECT_EQ(box->AttachedRigidbody(), rb);
}
