#pragma once
// Registers every component type, asset loader and data requirement of the game, folder by
// folder in layer order. Every program that reads levels calls it first (the game, the level
// checker and report, the browser build, the fuzzers and benchmarks). Safe to call twice.

void RegisterAllComponents();
