#pragma once
// Private to the device module (includes the JSON library): the local outbox every
// analytics SDK stand-in keeps, one JSON object per line, the way such SDKs hold events
// until they can send them. Lives in the player's data folder so a player or tester can
// read what the game reported.

#include <nlohmann/json.hpp>
#include <string>

namespace device {
// PersistentDataPath()/analytics/<fileName>.
std::string OutboxPath(const std::string& fileName);
// Appends {"time": seconds, "utc": text, "op": op, ...fields}. The folder is created when
// missing; a file that cannot be written is reported once per run and the record dropped.
void AppendToOutbox(const std::string& fileName, const std::string& op,
                    nlohmann::json fields = nlohmann::json::object());
}  // namespace device
