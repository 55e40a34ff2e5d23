#pragma once
// The engine parts the game runs with. Added once, when a run starts, so nothing is created
// behind a caller's back by the first lookup.

class Engine;

// Input, physics, sound, vibration, the social SDK and the preference flush. Add the window
// first when there is one, so it draws before the mixer's turn.
void AddGameSystems(Engine& engine);
