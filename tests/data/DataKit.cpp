/*
 * Binds data-file field names to members of the test components, and keeps one event list, shared
 * by all recorders, to which their lifecycle callbacks append.
 */
#include "DataKit.h"

namespace tests {

void Tuning::Reflect(RecordBuilder<Tuning>& b) { b.Field("gain", &Tuning::gain).Field("steps", &Tuning::steps); }

void Probe::Reflect(TypeBuilder<Probe>& t) {
  // SameObject() qualifies the field just before it, so it must stay directly after _self.
  t.Field("_speed", &Probe::_speed)
      .Field("_count", &Probe::_count)
      .Field("_label", &Probe::_label)
      .Field("_offset", &Probe::_offset)
      .Field("_tint", &Probe::_tint)
      .Field("_target", &Probe::_target)
      .Field("_other", &Probe::_other)
      .Field("_self", &Probe::_self)
      .SameObject()
      .Field("_anchor", &Probe::_anchor)
      .Field("_fx", &Probe::_fx)
      .Field("_mesh", &Probe::_mesh)
      .Field("_onHit", &Probe::_onHit)
      .Field("_tuning", &Probe::_tuning)
      .Field("_list", &Probe::_list)
      .Method("Hit", &Probe::Hit);
}
TEST_COMPONENT(Probe, "Tests.Probe");

std::vector<std::string>& Recorder::Events() {
  // Built on first call and kept between tests, so a test clears it before counting events.
  static std::vector<std::string> events;
  return events;
}

// Object A with peer B records "A:Create peer=B"; without a peer, "A:Create".
void Recorder::OnCreate() {
  // The peer is set before any creation callback: references are resolved first.
  Events().push_back(Name() + ":Create" + (_peer ? " peer=" + _peer->Name() : std::string()));
}

void Recorder::Reflect(TypeBuilder<Recorder>& t) { t.Field("_peer", &Recorder::_peer); }
TEST_COMPONENT(Recorder, "Tests.Recorder");

}  // namespace tests
